/*
 * Keeps a set of all live references, so that a change to one model empties just those bound to
 * its root.
 */
#include "DVD/node/NodeRef.h"

#include <unordered_set>

#include "DVD/node/DvdNode.h"

namespace {

std::unordered_set<CNodeRefBase*>& LiveRefs() {
  static std::unordered_set<CNodeRefBase*> refs;
  return refs;
}

}  // namespace

CNodeRefBase::CNodeRefBase() { LiveRefs().insert(this); }

CNodeRefBase::~CNodeRefBase() { LiveRefs().erase(this); }

void CNodeRefBase::SetModel(const CDvdNode* node) { m_root = node ? node->GetRoot() : nullptr; }

void CNodeRefBase::ModelChanging(const CDvdRootBase* root) {
  if (!root) return;
  for (CNodeRefBase* ref : LiveRefs())
    if (ref->m_root == root) {
      // Forget must not create or destroy a reference, since that would alter the set under this
      // loop.
      ref->Forget();
      ref->m_root = nullptr;
    }
}
