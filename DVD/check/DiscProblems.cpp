#include "DVD/check/DiscProblems.h"

#include <memory>
#include <unordered_set>

#include "DVD/check/DvdChecker.h"
#include "DVD/check/DvdProblem.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/VobCell.h"

namespace {

using CCellPlayers = std::unordered_map<const CDvdNode*, std::vector<const CPgcBlock*>>;

// The PGC blocks that play each cell, over every PGC of the disc tree.
void CollectCellPlayers(const CDvdNode& node, CCellPlayers& players) {
  if (node.GetType() == NODE_PGC) {
    const auto& pgc = static_cast<const CPgc&>(node);
    for (std::uint32_t b = 0; b < pgc.GetBlockCount(); ++b) {
      const CPgcBlock* block = pgc.GetBlock(b);
      if (!block) continue;
      for (std::uint32_t k = 0; k < block->GetAngleEntryCount(); ++k)
        if (const CVobCell* cell = block->GetCell(k)) players[cell].push_back(block);
    }
  }
  for (int i = 0; i < node.GetChildCount(); ++i)
    if (const CDvdNode* child = node.GetChild(i)) CollectCellPlayers(*child, players);
}

}  // namespace

// The checker, noting for each finding kept the node whose walk made it (the node of the visited
// reference: a check may report on another field, as the titles' check reports on a title).
class CDiscProblems::CRecorder : public CDvdChecker {
public:
  bool Visit(const CFieldRef& field, CProblemList* problems) override {
    std::unique_ptr<CCheckItem> item = Check(field);
    if (!item) return false;
    if (problems && problems->Add(std::move(item))) foundBy.push_back(field.m_node);
    return true;
  }

  std::vector<const CDvdNode*> foundBy;
};

CDiscProblems::CDiscProblems(CDvd& disc) : CDiscProblems(disc, InSlices{}) {
  while (!Continue(std::chrono::steady_clock::duration::max())) {
  }
}

CDiscProblems::CDiscProblems(CDvd& disc, InSlices) : m_disc(disc), m_recorder(std::make_unique<CRecorder>()) {
  CFrame frame{&disc, {}};
  disc.GetWalkSteps(frame.steps);
  m_stack.push_back(std::move(frame));
}

CDiscProblems::~CDiscProblems() = default;

bool CDiscProblems::Continue(std::chrono::steady_clock::duration slice) {
  const auto start = std::chrono::steady_clock::now();
  while (!m_stack.empty()) {
    CFrame& top = m_stack.back();
    if (top.next == top.steps.size()) {
      m_stack.pop_back();
      continue;
    }
    const CWalkStep step = top.steps[top.next++];
    if (step.child) {
      CFrame frame{step.child, {}};
      if (step.child->GetWalkSteps(frame.steps)) {
        // The child's own steps come next; it learns its place in its list first, as in Accept.
        if (step.place != CWalkStep::kNoPlace) step.child->SetPlaceHint(step.place);
        m_stack.push_back(std::move(frame));
        continue;
      }
    }
    top.node->TakeWalkStep(step, *m_recorder, &m_all);
    if (std::chrono::steady_clock::now() - start >= slice) break;
  }
  if (m_stack.empty() && !m_done) {
    IndexFindings();
    m_recorder.reset();
    m_done = true;
  }
  return m_done;
}

void CDiscProblems::IndexFindings() {
  CRecorder& recorder = *m_recorder;
  if (recorder.foundBy.empty()) return;

  CCellPlayers players;
  bool playersKnown = false;
  for (std::uint32_t i = 0; i < recorder.foundBy.size(); ++i) {
    // The nodes whose walk reaches the finding. A chain is inserted whole, so a node met again has
    // its ancestors in already.
    std::unordered_set<const CDvdNode*> reached;
    auto climb = [&](const CDvdNode* node) {
      for (; node; node = node->GetParent())
        if (!reached.insert(node).second) break;
    };
    climb(recorder.foundBy[i]);
    for (const CDvdNode* node = recorder.foundBy[i]; node; node = node->GetParent()) {
      if (node->GetType() != NODE_VOB_CELL) continue;
      if (!playersKnown) {
        CollectCellPlayers(m_disc, players);
        playersKnown = true;
      }
      if (auto found = players.find(node); found != players.end())
        for (const CPgcBlock* block : found->second) climb(block);
    }
    for (const CDvdNode* node : reached) m_byNode[node].push_back(i);
  }
}

bool CDiscProblems::Collect(const CDvdNode& node, CProblemList& problems) const {
  const auto found = m_byNode.find(&node);
  if (found == m_byNode.end()) return false;
  for (std::uint32_t i : found->second) {
    const CCheckItem& item = *m_all.GetItem(i);
    problems.Add(std::make_unique<CDvdProblem>(item.GetField(), item.GetText()));
  }
  return true;
}
