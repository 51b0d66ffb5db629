#pragma once
// Compressed audio frames waiting to be decoded, in stream order, each with its presentation time
// (27 MHz units) when its packet carried one, and the number of stereo samples it decodes to.
#include <cstdint>
#include <list>
#include <vector>

struct CAudioFrameNode {
  std::vector<std::uint8_t> bytes;
  std::int64_t presentationTime = 0;
  bool hasTime = false;
  int samples = 0;
};

class CAudioFrameQueue {
public:
  using Iterator = std::list<CAudioFrameNode>::iterator;

  // Appends a copy of the frame.
  void Push(const std::uint8_t* frame, int size, std::int64_t presentationTime, bool hasTime, int samples);
  void PopFront();
  // Unlinks and deletes the node; returns the one after it.
  Iterator Remove(Iterator node);
  void Clear();

  Iterator begin() { return m_frames.begin(); }
  Iterator end() { return m_frames.end(); }
  std::size_t GetCount() const { return m_frames.size(); }
  bool IsEmpty() const { return m_frames.empty(); }

private:
  std::list<CAudioFrameNode> m_frames;
};
