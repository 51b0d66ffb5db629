#pragma once
// A PGC block: one entry of a PGC's block list. It plays an angle block of the PGC's domain and
// chooses which of its angle cells it plays; each chosen angle is one cell of the PGC, so a block with
// three angle entries is three consecutive cells (C_PBI entries) of a multi-angle block.
#include <cstdint>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/DynArray.h"

class CAngleBlock;
class CCellPlaybackInfo;
struct CCommandBytes;
class CPgc;
class CVobCell;

class CPgcBlock : public CDvdNode {
public:
  // The parent is the PGC itself, not its block list. The angle index list is copied.
  CPgcBlock(std::uint8_t seamless, std::uint8_t restricted, std::uint8_t stillTime, std::uint8_t commandNumber,
            CAngleBlock* angleBlock, const CDynArray<std::uint8_t>& angles, CDvdNode* parent);
  CPgcBlock(const CPgcBlock&) = delete;
  CPgcBlock& operator=(const CPgcBlock&) = delete;

  // The rules the load keeps, also kept by every edit (EditLimits.h): a block plays at least one
  // angle and at most kMaxAngles, and every entry names an angle cell its angle block holds.
  static bool PlaysAngleCount(std::uint64_t count);
  static bool NamesAngleOf(std::uint32_t angle, const CAngleBlock& block);

  CPgcBlock* Self() override { return this; }
  const CPgcBlock* SelfConst() const override { return this; }
  // Its own flag, or its angle block's.
  bool IsModified() const override;
  // Clears its own flag and its angle block's (which other PGCs may play too).
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  std::uint32_t GetFirstCellNumber() const override;
  std::uint32_t GetAngleEntryCount() const override { return m_angles.GetCount(); }
  std::uint32_t GetCellCommandNumber() const override { return m_commandNumber; }
  const CClut* GetPalette() const override;

  CPgc* GetPgc() const;
  CPgc* GetOwningPgc() const override { return GetPgc(); }
  CAngleBlock* GetAngleBlock() const { return m_angleBlock; }
  void SetAngleBlockPointer(CAngleBlock* block) { m_angleBlock = block; }
  // Plays the given angle block (shared: not copied) from its first angle; the still time is cleared
  // when that angle is blank stock material.
  void SetSharedAngleBlock(CAngleBlock* block);
  // Shared: plays the given angle block itself. Otherwise plays a private copy (inserted behind) of its
  // current angle block whose content becomes the given block's cells, or blank stock material when
  // none is given; a block of angles without angle links is split into its angles first. Either way
  // it plays the first angle. False, with nothing changed, when blank material cannot be made.
  bool SetAngleBlock(CAngleBlock* block, bool shared, bool removeUnused);
  // Appends the command to the PGC's cell commands and names its line.
  void SetCellCommand(const CCommandBytes& command);
  // Plays a new duplicate of its angle block (inserted right behind it); null when none could be made.
  CAngleBlock* DuplicateAngleBlock();
  const CDynArray<std::uint8_t>& GetAngles() const { return m_angles; }
  CDynArray<std::uint8_t>& GetAngles() { return m_angles; }
  // The angle cell of angle entry k; null when the entry names no cell of the angle block.
  CVobCell* GetCell(std::uint32_t k) const;

  std::uint8_t GetRestricted() const { return m_restricted; }
  void SetRestricted(std::uint8_t v) { m_restricted = v; }
  std::uint8_t GetStillTime() const { return m_stillTime; }
  // A still turned on or off changes the bytes of the cells played too (a still holds their buttons'
  // highlight to its end, in their NAV packs): their angle block is marked modified then.
  void SetStillTime(std::uint8_t v);
  std::uint8_t GetSeamless() const { return m_seamless; }
  void SetSeamless(std::uint8_t v) { m_seamless = v; }
  std::uint8_t GetCommandNumber() const { return m_commandNumber; }
  void SetCommandNumber(std::uint8_t v) { m_commandNumber = v; }

  // Seamless playback from the previous cell cannot be: the first block of its PGC, or the previous
  // block has a still time, a cell command or plays a blank stock cell.
  bool IsSeamlessBlocked() const;
  std::uint8_t GetSeamlessFlag() const { return IsSeamlessBlocked() ? 0 : m_seamless; }
  // Some cell it plays has a button set with at least one button.
  bool HasButtons() const;

  // One C_PBI for angle entry k, from the cell as it will be exported. previousVobId and
  // previousLastSector describe the cell written before it (255 and 0xFFFFFFFF for the first).
  void WriteCellPlayback(CCellPlaybackInfo& out, std::uint32_t k, std::uint16_t previousVobId,
                         std::uint32_t previousLastSector) const;

private:
  std::uint8_t m_restricted;
  std::uint8_t m_stillTime;
  std::uint8_t m_seamless;
  std::uint8_t m_commandNumber;
  CAngleBlock* m_angleBlock;
  CDynArray<std::uint8_t> m_angles;
};
