#pragma once
// One undoable change of the model: the begin notice when made, the end notice when it goes away,
// also when the operation in between throws, so the window that a begin disables is always enabled
// again.
#include "DVD/node/DvdNode.h"

class CScopedChange {
public:
  CScopedChange(CDvdNode* node, const char* name) : m_node(node) { m_node->BeginChange(name); }
  ~CScopedChange() { m_node->EndChange(); }
  CScopedChange(const CScopedChange&) = delete;
  CScopedChange& operator=(const CScopedChange&) = delete;

private:
  CDvdNode* m_node;
};
