#pragma once
// One undoable change of the model: the begin notice when made, the end notice when it goes away,
// also when the operation in between throws or returns early, so the window that a begin disables
// is always enabled again. The root is found once, at the begin: a node the change takes out of
// the tree still ends the change it began. A node outside any disc makes no notices.
#include <string>

#include "DVD/node/DvdNode.h"

class CScopedChange {
public:
  // The change of the node, placed at the node.
  CScopedChange(CDvdNode* node, const char* name) : CScopedChange(node, name, node->GetPath()) {}
  // The change of `on` (the part the undo step keeps), placed at another node's path: an edit of a
  // whole domain made from one of its blocks, or of the disc made from one of its titles.
  CScopedChange(CDvdNode* on, const char* name, const std::string& place)
      : m_on(on), m_root(on ? on->GetRoot() : nullptr) {
    if (m_root) m_root->BeginChange(m_on, name, place);
  }
  ~CScopedChange() {
    if (m_root) m_root->EndChange(m_on);
  }
  CScopedChange(const CScopedChange&) = delete;
  CScopedChange& operator=(const CScopedChange&) = delete;

  // The change of the node's whole domain (its title set's or the VMG's part), placed at the node.
  static CScopedChange OfDomain(CDvdNode* node, const char* name) {
    return CScopedChange(node->GetDomainOwner(), name, node->GetPath());
  }

private:
  CDvdNode* m_on;
  CDvdRootBase* m_root;
};
