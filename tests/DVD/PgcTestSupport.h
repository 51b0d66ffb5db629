#pragma once
// Helpers of the PGC tests: a stand-in for the title set or VMG that owns a domain (its angle block
// list and its PGC list), and the places of the PGC tables in an IFO image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/VobDataTestSupport.h"

namespace pgctest {

// Owns one domain the way a title set or the VMG does: the domain's angle block list and the PGCs
// that play it; notices sent to it reach the PGCs.
class DomainOwner : public CDvdNode {
public:
  // vmg: the owner is a VMG (menus of the VMG, First Play); menu: the PGC list is a language unit.
  DomainOwner(bool vmg, bool menu)
      : CDvdNode(vmg ? NODE_VMG : NODE_VTS, nullptr),
        blocks(this),
        pgcs(std::make_unique<CPgcList>(menu ? 1 : 0, this, menu ? NODE_LANGUAGE_UNIT : NODE_PGC_LIST)),
        m_menu(menu) {
    blocks.SetMenuList(menu && !vmg);
  }
  CAngleBlockList* GetDomainBlockList(bool menu) const override {
    return menu == m_menu ? const_cast<CAngleBlockList*>(&blocks) : nullptr;
  }
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override {
    pgcs->Notify(sender, code, p1, p2);
    if (firstPlay) firstPlay->Notify(sender, code, p1, p2);
  }
  std::uint16_t GetChildCount() const override { return 1; }
  CDvdNode* GetChild(int i) const override { return i == 0 ? pgcs.get() : nullptr; }

  CAngleBlockList blocks;
  std::unique_ptr<CPgcList> pgcs;
  std::unique_ptr<CPgc> firstPlay;

private:
  bool m_menu;
};

// The title domain of a title set with its titles: the title PGC list and the title list are its
// children, as a title set's are.
class TitleSetOwner : public DomainOwner {
public:
  TitleSetOwner() : DomainOwner(false, false), titles(std::make_unique<CTitleList>(this)) {}
  std::uint16_t GetChildCount() const override { return 2; }
  CDvdNode* GetChild(int i) const override {
    if (i == 0) return pgcs.get();
    return i == 1 ? titles.get() : nullptr;
  }

  std::unique_ptr<CTitleList> titles;
};

// A domain whose blocks are blank stock cells (VOB ids from 1), played by PGCs of the given list kind.
inline std::unique_ptr<DomainOwner> MakeBlankDomain(bool menu, int blocks) {
  auto owner = std::make_unique<DomainOwner>(false, menu);
  for (int i = 0; i < blocks; ++i) CreateBlankBlock(nullptr, owner->blocks, std::uint16_t(i + 1), 1, nullptr);
  return owner;
}

inline CPgc& AddPgc(CPgcList& list) { return *list.GetPgc(list.Add(std::make_unique<CPgc>(list.IsMenu(), &list))); }

// Appends a PGC block playing the first angles of the angle block.
inline CPgcBlock* AddBlock(CPgc& pgc, CAngleBlock* angleBlock, std::uint32_t angles) {
  CDynArray<std::uint8_t> list;
  for (std::uint32_t a = 0; a < angles; ++a) list.Add(std::uint8_t(a));
  return pgc.GetBlock(pgc.GetBlocks().Add(std::make_unique<CPgcBlock>(1, 0, 0, 0, angleBlock, list, &pgc)));
}

// A button with the command in a new button set of the block's first cell.
inline CMenuButton* AddButton(CAngleBlock* block, const CCommandBytes& command) {
  CVobCell* cell = block->GetCell(0);
  CButtonSet* set = new CButtonSet(cell);
  cell->GetButtonSets().Add(set);
  CMenuButton* button = new CMenuButton(set);
  set->AddButton(button);
  button->SetCommand(0, command);
  return button;
}

// Byte offsets in VTSI_MAT.
inline constexpr std::size_t kIfoLastSector = 0x1C;        // last sector of the IFO
inline constexpr std::size_t kIfoPartOfTitleTable = 0xC8;  // sector of VTS_PTT_SRPT
inline constexpr std::size_t kIfoTitlePgcTable = 0xCC;     // sector of VTS_PGCIT
inline constexpr std::size_t kIfoTimeMapTable = 0xD4;      // sector of VTS_TMAPT

// Puts the table where the VTSI_MAT field points when it fits before the next table, else into
// sectors of its own appended to the IFO image.
inline void ReplaceTable(std::vector<std::uint8_t>& ifo, std::size_t field, const std::vector<std::uint8_t>& table) {
  constexpr std::size_t kSector = 2048;
  const std::size_t at = std::size_t(GetBigEndian32(ifo.data() + field)) * kSector;
  std::size_t next = ifo.size();
  for (std::size_t f = 0xC0; f <= 0xE4; f += 4)
    if (const std::size_t start = std::size_t(GetBigEndian32(ifo.data() + f)) * kSector; start > at && start < next)
      next = start;
  if (at != 0 && at + table.size() <= next) {
    std::fill(ifo.begin() + std::ptrdiff_t(at), ifo.begin() + std::ptrdiff_t(next), 0);
    std::copy(table.begin(), table.end(), ifo.begin() + std::ptrdiff_t(at));
    return;
  }
  ifo.resize((ifo.size() + kSector - 1) / kSector * kSector, 0);
  PutBigEndian32(ifo.data() + field, static_cast<std::uint32_t>(ifo.size() / kSector));
  ifo.insert(ifo.end(), table.begin(), table.end());
  ifo.resize((ifo.size() + kSector - 1) / kSector * kSector, 0);
  PutBigEndian32(ifo.data() + kIfoLastSector, static_cast<std::uint32_t>(ifo.size() / kSector - 1));
}

// Writes the IFO image and its BUP copy into the folder (a reader falls back to the BUP when the IFO
// does not read, so both carry the tables under test).
inline void WriteIfoAndBackup(const std::filesystem::path& folder, const std::string& ifoName,
                              const std::vector<std::uint8_t>& ifo) {
  testsupport::WriteFileBytes(folder / ifoName, ifo);
  std::string bup = ifoName;
  bup.replace(bup.size() - 3, 3, "BUP");
  testsupport::WriteFileBytes(folder / bup, ifo);
}

// Byte offsets of the PGC tables in an IFO image.
inline std::size_t SectorAt(const std::vector<std::uint8_t>& ifo, std::size_t field) {
  return std::size_t(GetBigEndian32(ifo.data() + field)) * 2048;
}
// VTS_PGCIT of a title set.
inline std::size_t TitlePgcTable(const std::vector<std::uint8_t>& ifo) { return SectorAt(ifo, 0xCC); }
// VMGM_PGCI_UT or VTSM_PGCI_UT; 0 when the IFO has none.
inline std::size_t MenuUnitTable(const std::vector<std::uint8_t>& ifo, bool vmg) {
  return SectorAt(ifo, vmg ? 0xC8 : 0xD0);
}
// The First Play PGC of a VMG (a byte offset in VMGI_MAT); 0 when none.
inline std::size_t FirstPlayPgc(const std::vector<std::uint8_t>& ifo) { return GetBigEndian32(ifo.data() + 0x84); }
// The PGCITs of the language units of a PGCI_UT, as offsets in the IFO image.
inline std::vector<std::size_t> LanguageUnitTables(const std::vector<std::uint8_t>& ifo, std::size_t unitTable) {
  std::vector<std::size_t> tables;
  if (unitTable == 0 || unitTable + 8 > ifo.size()) return tables;
  const std::uint16_t units = GetBigEndian16(ifo.data() + unitTable);
  for (std::uint16_t u = 0; u < units && unitTable + 16 + 8 * u <= ifo.size(); ++u)
    tables.push_back(unitTable + GetBigEndian32(ifo.data() + unitTable + 8 + 8 * u + 4));
  return tables;
}

// What a command or a chapter names: an angle block and the angle entry of the PGC block that plays
// it (the block is null for a reference to removed material). A block that loses angles keeps its
// first entry; references to the others name nothing.
struct Target {
  const CAngleBlock* block = nullptr;
  std::uint32_t angle = 0;
  bool operator==(const Target&) const = default;
};

// What Link Cell cell of the PGC names.
inline Target CellTarget(const CPgc& pgc, std::uint16_t cell) {
  if (cell == 0) return {};
  const int b = pgc.FindBlockOfCell(cell - 1u);
  if (b < 0) return {};
  return {pgc.GetBlock(std::uint32_t(b))->GetAngleBlock(), cell - 1u - pgc.GetFirstCellOfBlock(std::uint32_t(b))};
}

// The title domain of a test disc with its blocks copied from the source list and its PGCs as the IFO
// has them; data is null when the domain could not be opened, read false when the PGCs were refused.
struct TitleDomain {
  explicit TitleDomain(const vobtest::Domain& d) {
    CMessageSink sink;
    data = vobtest::OpenDomain(sink, d, d.videoTs);
    if (!data) return;
    data->CopyBlocksTo(owner.blocks);
    const std::vector<std::uint8_t> ifo = testsupport::ReadFileBytes(d.videoTs / d.ifoName);
    const std::size_t table = TitlePgcTable(ifo);
    read = owner.pgcs->ReadIfo(sink, owner.blocks, ifo.data() + table, ifo.size() - table);
  }
  CVobData* data = nullptr;
  bool read = false;
  DomainOwner owner{false, false};
};

// The menus of a title set: its menu block list played by the PGCs of its language units; notices
// sent to it reach every unit.
class MenuDomainOwner : public CDvdNode {
public:
  MenuDomainOwner() : CDvdNode(NODE_VTS, nullptr), blocks(this), units(this) { blocks.SetMenuList(true); }
  CAngleBlockList* GetDomainBlockList(bool menu) const override {
    return menu ? const_cast<CAngleBlockList*>(&blocks) : nullptr;
  }
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override { units.Notify(sender, code, p1, p2); }
  std::uint16_t GetChildCount() const override { return 1; }
  CDvdNode* GetChild(int i) const override { return i == 0 ? const_cast<CLanguageUnitList*>(&units) : nullptr; }

  CAngleBlockList blocks;
  CLanguageUnitList units;
};

// The title domain of a test disc as a title set holds it: its blocks (copied from the data set),
// title PGCs and titles, read from the IFO image (which the caller keeps to write it back). False
// when a table does not read.
inline bool ReadTitleSet(const testsupport::DiscDomain& d, CVobData& data, TitleSetOwner& owner, std::vector<std::uint8_t>& ifo) {
  constexpr std::size_t kSector = 2048;
  CMessageSink sink;
  data.CopyBlocksTo(owner.blocks);
  ifo = testsupport::ReadFileBytes(d.videoTs / d.ifoName);
  const std::size_t pgcit = std::size_t(GetBigEndian32(ifo.data() + kIfoTitlePgcTable)) * kSector;
  const std::size_t ptt = std::size_t(GetBigEndian32(ifo.data() + kIfoPartOfTitleTable)) * kSector;
  return pgcit < ifo.size() && ptt < ifo.size() &&
         owner.pgcs->ReadIfo(sink, owner.blocks, ifo.data() + pgcit, ifo.size() - pgcit) &&
         owner.titles->ReadIfo(sink, ifo.data() + ptt, ifo.size() - ptt);
}

// The title domain of the multi-angle test disc (cells of VOBs 1 to 8, blocks of 1, 2, 1, 3 and 1
// angles) and its data set; null when the disc was not built.
inline CVobData* OpenMultiAngleTitles(vobtest::Domain* domain = nullptr) {
  for (const auto& d : vobtest::AllDomains())
    if (d.disc == "multiangle" && d.vts == 1 && !d.menu) {
      if (domain) *domain = d;
      CMessageSink sink;
      return vobtest::OpenDomain(sink, d, d.videoTs);
    }
  return nullptr;
}

}  // namespace pgctest
