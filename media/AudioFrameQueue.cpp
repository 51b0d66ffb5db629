/*
 * Keeps compressed audio frames in a linked list in arrival order; new ones join at the back, and
 * one can be dropped anywhere without disturbing iterators to the others.
 */
#include "media/AudioFrameQueue.h"

void CAudioFrameQueue::Push(const std::uint8_t* frame, int size, std::int64_t presentationTime, bool hasTime, int samples) {
  CAudioFrameNode node;
  node.bytes.assign(frame, frame + size);
  node.presentationTime = presentationTime;
  node.hasTime = hasTime;
  node.samples = samples;
  m_frames.push_back(std::move(node));
}

void CAudioFrameQueue::PopFront() {
  if (!m_frames.empty()) m_frames.pop_front();
}

CAudioFrameQueue::Iterator CAudioFrameQueue::Remove(Iterator node) { return m_frames.erase(node); }

void CAudioFrameQueue::Clear() { m_frames.clear(); }
