#pragma once
// The structure checker's findings on a whole disc from one walk, handed out by node: for any node,
// what the checker reports when it walks that node alone (its Accept), without walking it again. A
// node's walk reaches its descendants and, through its PGC blocks, the cells they play, which belong
// to an angle block and not to the PGC: a finding counts for the node whose walk found it, for that
// node's ancestors, and for every PGC block that plays a cell above it, with the block's ancestors.
// A disc tree of thousands of PGCs so costs one walk instead of one per row.
//
// The walk may also be taken in slices (InSlices, Continue), so that a caller with a window to keep
// painting gets control back between them; the findings are known once the walk is done.
//
// The findings point into the disc: the disc must not change while they are used, nor between the
// slices of a walk (drop the walk instead: it does not touch the disc when it goes).
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/ProblemList.h"

class CDvd;
class CDvdNode;

class CDiscProblems {
public:
  // Walks the whole disc at once.
  explicit CDiscProblems(CDvd& disc);
  // Walks nothing until Continue is called.
  struct InSlices {};
  CDiscProblems(CDvd& disc, InSlices);
  ~CDiscProblems();
  CDiscProblems(const CDiscProblems&) = delete;
  CDiscProblems& operator=(const CDiscProblems&) = delete;

  // Walks on for about the time given (at least one step: a node's own visit, or the whole walk of a
  // node that is not walked in steps, such as one PGC); true once the walk is done.
  bool Continue(std::chrono::steady_clock::duration slice);
  bool IsDone() const { return m_done; }

  // Once the walk is done: every finding of the disc, once, in the order of the disc's walk.
  const CProblemList& GetAll() const { return m_all; }
  // Adds the findings of the node's walk to the list, in the order of the disc's walk; false when
  // the walk finds nothing.
  bool Collect(const CDvdNode& node, CProblemList& problems) const;

private:
  class CRecorder;
  // A node being walked in steps, and its next step.
  struct CFrame {
    CDvdNode* node;
    std::vector<CWalkStep> steps;
    std::size_t next = 0;
  };
  // Files each finding of the walk under the nodes whose own walk makes it.
  void IndexFindings();

  CDvd& m_disc;
  std::unique_ptr<CRecorder> m_recorder;
  std::vector<CFrame> m_stack;
  bool m_done = false;
  CProblemList m_all;
  // The findings of each node's walk, as indexes into m_all; nodes whose walk finds nothing are absent.
  std::unordered_map<const CDvdNode*, std::vector<std::uint32_t>> m_byNode;
};
