#pragma once
// The structure checker's findings on a whole disc from one walk, handed out by node: for any node,
// what the checker reports when it walks that node alone (its Accept), without walking it again. A
// node's walk reaches its descendants and, through its PGC blocks, the cells they play, which belong
// to an angle block and not to the PGC: a finding counts for the node whose walk found it, for that
// node's ancestors, and for every PGC block that plays a cell above it, with the block's ancestors.
// A disc tree of thousands of PGCs so costs one walk instead of one per row.
//
// The findings point into the disc: the disc must not change while they are used.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "DVD/node/ProblemList.h"

class CDvd;
class CDvdNode;

class CDiscProblems {
public:
  explicit CDiscProblems(CDvd& disc);
  CDiscProblems(const CDiscProblems&) = delete;
  CDiscProblems& operator=(const CDiscProblems&) = delete;

  // Every finding of the disc, once, in the order of the disc's walk.
  const CProblemList& GetAll() const { return m_all; }
  // Adds the findings of the node's walk to the list, in the order of the disc's walk; false when
  // the walk finds nothing.
  bool Collect(const CDvdNode& node, CProblemList& problems) const;

private:
  CProblemList m_all;
  // The findings of each node's walk, as indexes into m_all; nodes whose walk finds nothing are absent.
  std::unordered_map<const CDvdNode*, std::vector<std::uint32_t>> m_byNode;
};
