#pragma once
// The PGC blocks that play the angle blocks of the domains asked about, found with one notice to
// each domain and kept. A view that shows many blocks asks here: asking each block for its users
// (CAngleBlock::CollectUsers) walks every PGC of the domain once per block, which makes a refresh
// of tens of thousands of blocks cost their number squared. Valid until the model changes; the
// owner makes a new one for each refresh.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/node/DvdNode.h"

class CAngleBlock;
class CVobCell;

// Notice code of Notify: p1 points to a CBlockUserLists that every PGC appends its PGC blocks to, in
// the order of the other notices; sender null.
inline constexpr std::uint32_t kNotifyListBlockUsers = 15;
// Every PGC block that plays each angle block of a domain, from one notice to the domain.
using CBlockUserLists = std::unordered_map<const CDvdNode*, std::vector<CPgcBlock*>>;

class CBlockUserIndex {
public:
  // The first PGC block that plays the block (as CollectUsers lists them), or null when no PGC does.
  CPgcBlock* FirstUser(const CAngleBlock& block);
  // Every PGC block that plays the block, in the order of CollectUsers.
  const std::vector<CPgcBlock*>& Users(const CAngleBlock& block);
  // The colour table of the first PGC that plays the cell's block (CVobCell::GetCellPalette); all
  // zero when none does.
  void GetCellPalette(const CVobCell& cell, CClut& palette);
  // How many notices went to domains (one per domain asked about), for the tests.
  int GetNoticeCount() const { return m_notices; }

private:
  std::unordered_map<const CDvdNode*, CBlockUserMap> m_first;     // by domain owner
  std::unordered_map<const CDvdNode*, CBlockUserLists> m_lists;   // by domain owner, made when asked
  int m_notices = 0;
};

// Notices the PGCs of every domain received so far (CPgc::Notify): the tests check with it that a
// refresh of many blocks asks each PGC a number of times that does not grow with the blocks shown.
std::uint64_t PgcNoticeCount();
