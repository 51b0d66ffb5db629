#pragma once
// What every container node does over its owned children.
#include <cstdint>

#include "DVD/source/DvdNode.h"
#include "DVD/source/DynArray.h"

// Position of a child in the array (compared as the concrete node), -1 when it is not one.
template <typename T>
int IndexOfNode(const COwningArray<T>& children, const CDvdNode* child) {
  if (!child) return -1;
  const CDvdNode* self = child->SelfConst();
  for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    if (static_cast<const CDvdNode*>(children[i]) == self) return static_cast<int>(i);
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

// Lets every child accept the visitor; true when any of them reported.
template <typename T>
bool AcceptNodes(COwningArray<T>& children, CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = false;
  for (T* child : children)
    if (child) reported |= child->Accept(visitor, problems);
  return reported;
}
