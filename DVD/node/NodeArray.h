#pragma once
// What every container node does over its owned children, and the head of its project record.
#include <cstdint>
#include <source_location>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "Shared/DataStream.h"
#include "Shared/DynArray.h"
#include "Shared/MessageSink.h"

// Position of a child in the array (compared as the concrete node), -1 when it is not one.
template <typename T>
int IndexOfNode(const COwningArray<T>& children, const CDvdNode* child) {
  if (!child) return -1;
  const CDvdNode* self = child->SelfConst();
  const std::uint32_t hint = self->GetPlaceHint();
  if (hint < children.GetCount() && static_cast<const CDvdNode*>(children[hint]) == self) return static_cast<int>(hint);
  for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    if (static_cast<const CDvdNode*>(children[i]) == self) {
      self->SetPlaceHint(i);
      return static_cast<int>(i);
    }
  return -1;
}

template <typename T>
bool AnyNodeModified(const COwningArray<T>& children) {
  for (const T* child : children)
    if (child && child->IsModified()) return true;
  return false;
}

template <typename T>
void ClearNodesModified(COwningArray<T>& children) {
  for (T* child : children)
    if (child) child->ClearModified();
}

// The whole walk of each child as a step (CDvdNode::GetWalkSteps), with its place in the array.
template <typename T>
void AppendNodeSteps(COwningArray<T>& children, std::vector<CWalkStep>& steps) {
  for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    if (T* child = children[i]) steps.push_back({child, i});
}

// Lets every child accept the visitor; true when any of them reported.
template <typename T>
bool AcceptNodes(COwningArray<T>& children, CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = false;
  for (std::uint32_t i = 0; i < children.GetCount(); ++i) {
    T* child = children[i];
    if (!child) continue;
    // The checks of a child ask for its place (its number in messages and links): known at once.
    child->SetPlaceHint(i);
    reported |= child->Accept(visitor, problems);
  }
  return reported;
}

// The head of a container node's project record: its version byte, its node flags and a 16-bit count
// of what follows. Reading comes in two steps so that a record of a version the reader does not take
// leaves the node as it was: the version first, then (after the node was emptied) flags and count.
// Each returns false after reporting "Unexpected archive content".
inline bool ReadRecordVersion(CMessageSink& sink, CInStream& in, std::uint8_t minVersion, std::uint8_t maxVersion,
                              std::uint8_t& version, std::source_location where = std::source_location::current()) {
  version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink, where)) return false;
  if (version < minVersion || version > maxVersion) {
    sink.Error(kUnexpectedArchiveContent, where);
    return false;
  }
  return true;
}

inline bool ReadRecordFlagsAndCount(CMessageSink& sink, CInStream& in, std::uint8_t& flags, std::uint16_t& count,
                                    std::source_location where = std::source_location::current()) {
  flags = 0;
  count = 0;
  in.TransferValue(flags);
  in.TransferValue(count);
  return in.CheckOk(sink, where);
}

inline void WriteRecordHead(COutStream& out, std::uint8_t version, std::uint8_t flags, std::uint16_t count) {
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(count);
}
