/*
 * Finds which PGC blocks play an angle block by sending its domain one notice and keeping the map
 * that the notice fills for later lookups. First users and full user lists are kept apart, so a
 * domain asked about in both ways gets two notices. The palette lookup goes through the first
 * user.
 */
#include "DVD/vob/BlockUserIndex.h"

#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"

CPgcBlock* CBlockUserIndex::FirstUser(const CAngleBlock& block) {
  CDvdNode* owner = block.GetDomainOwner();
  if (!owner) return nullptr;
  // The entry is made before the notice, so a domain without users is remembered as well and not
  // asked again.
  auto [domain, made] = m_first.try_emplace(owner);
  if (made) {
    owner->Notify(nullptr, NOTIFY_MAP_BLOCK_USERS, &domain->second, nullptr);
    ++m_notices;
  }
  const auto found = domain->second.find(static_cast<const CDvdNode*>(&block));
  return found == domain->second.end() ? nullptr : found->second.first;
}

const std::vector<CPgcBlock*>& CBlockUserIndex::Users(const CAngleBlock& block) {
  static const std::vector<CPgcBlock*> kNone;
  CDvdNode* owner = block.GetDomainOwner();
  if (!owner) return kNone;
  auto [domain, made] = m_lists.try_emplace(owner);
  if (made) {
    owner->Notify(nullptr, kNotifyListBlockUsers, &domain->second, nullptr);
    ++m_notices;
  }
  const auto found = domain->second.find(static_cast<const CDvdNode*>(&block));
  return found == domain->second.end() ? kNone : found->second;
}

void CBlockUserIndex::GetCellPalette(const CVobCell& cell, CClut& palette) {
  palette = CClut{};
  const auto* block = dynamic_cast<const CAngleBlock*>(cell.GetParent());
  const CPgcBlock* user = block ? FirstUser(*block) : nullptr;
  if (const CClut* clut = user ? user->GetPalette() : nullptr) palette = *clut;
}
