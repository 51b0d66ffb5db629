// Damages a good PGC information table (two PGCs over the stock menus' blocks, with commands,
// programs and a cell command), a menu language unit table of two units holding those PGCs, or the
// PGC list's project record and feeds it to the readers. The IFO reader
// must never read outside the bytes it is given; whatever it accepts must write back at the size it
// reports and read again. Whatever the record reader accepts must save and load again; whatever
// either refuses must say so through the sink. Whatever is accepted, the structure checker walks
// (links, commands and cell-command numbers of damaged PGCs).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "fuzz/driver/FuzzSupport.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

struct Material {
  CVobData* data = nullptr;
  std::vector<std::uint8_t> table;
  std::vector<std::uint8_t> units;
  std::string record;
};

// The domain: a copy of the stock menus' source list, and a PGC list over it. One domain serves
// every input: Clear empties the PGCs and drops the blank blocks a reader added for missing cells.
struct Domain {
  explicit Domain(CVobData* data) : blocks(nullptr), pgcs(1, nullptr, NODE_LANGUAGE_UNIT), units(nullptr) {
    data->CopyBlocksTo(blocks);
    blocks.MakeBlockIndexMap(save);
    blocks.MakeIndexBlockMap(load);
    own = blocks.GetBlockCount();
  }
  void Clear() {
    pgcs.RemoveAll();
    units.RemoveAll();
    while (blocks.GetBlockCount() > own) blocks.RemoveBlock(blocks.GetBlockCount() - 1u, false);
  }
  CAngleBlockList blocks;
  std::uint32_t own = 0;
  CPgcList pgcs;
  CLanguageUnitList units;
  CBlockIndexMap save;
  CIndexBlockMap load;
};

Material* MakeMaterial() {
  auto* m = new Material;
  CVobData::CreateStockMaterial();
  CVobCell* stock = CVobData::GetStockCell(4);
  if (!stock || !stock->GetVobData()) return m;
  m->data = stock->GetVobData();
  Domain d(m->data);
  if (d.blocks.GetBlockCount() == 0) return m;
  for (int p = 0; p < 2; ++p) {
    CPgc& pgc = *d.pgcs.GetPgc(d.pgcs.Add(std::make_unique<CPgc>(1, &d.pgcs)));
    pgc.Fields().category = std::uint8_t(0x83 + p);
    pgc.GetPreCommands().Add(CCommandBytes(0x71, 0, 0, 1, 0, 5, 0, 0));
    pgc.GetCellCommands().Add(CCommandBytes(0x20, 0x04, 0, 0, 0, 0, 0, 1));
    CDynArray<std::uint8_t> angles;
    angles.Add(0);
    for (std::uint32_t b = 0; b < d.blocks.GetBlockCount(); ++b)
      pgc.GetBlocks().Add(std::make_unique<CPgcBlock>(1, 0, b ? 0 : 255, b ? 1 : 0, d.blocks.GetBlock(b), angles, &pgc));
    pgc.GetProgramMap().Add(0);
  }
  CFlagSink sink;
  m->table.assign(d.pgcs.GetIfoSize(), 0);
  d.pgcs.WriteIfo(sink, m->table.data(), m->table.size());
  CMemoryOutStream out;
  d.pgcs.Save(sink, out, d.save);
  m->record = out.GetBytes();
  for (const char* language : {"en", "fr"}) {
    CLanguageUnit* unit = d.units.AddLanguageUnit();
    unit->SetLanguageCode(static_cast<std::uint16_t>((language[0] << 8) | language[1]));
    for (std::uint32_t i = 0; i < d.pgcs.GetCount(); ++i) unit->Add(d.pgcs.GetPgc(i)->Clone(unit));
  }
  m->units.assign(d.units.GetIfoSize(), 0);
  d.units.WriteIfo(sink, m->units.data(), m->units.size());
  return m;
}

void CheckWritesBack(Domain& d) {
  CFlagSink sink;
  std::vector<std::uint8_t> out(d.pgcs.GetIfoSize(), 0);
  bool fits = true;
  for (std::uint32_t i = 0; i < d.pgcs.GetCount(); ++i)
    fits = fits && d.pgcs.GetPgc(i)->GetCellCount() <= kMaxPgcCells && d.pgcs.GetPgc(i)->GetProgramCount() <= 255;
  const bool written = d.pgcs.WriteIfo(sink, out.data(), out.size());
  Check(written == fits && written != sink.m_error);
  if (!written) return;
  CPgcList again(1, nullptr, NODE_LANGUAGE_UNIT);
  Check(again.ReadIfo(sink, d.blocks, out.data(), out.size()));
  Check(again.GetIfoSize() == out.size());
}

// The structure checker over what a reader accepted: it reads every field it checks, so damaged
// links, commands and numbers must give problems, never a read outside the model.
void WalkWithChecker(CDvdNode& node) {
  CDvdChecker checker;
  CProblemList problems;
  node.Accept(checker, &problems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Material* material = MakeMaterial();
  if (!material->data || material->table.empty() || size < 2) return 0;
  const bool recordForm = (data[0] & 1) != 0;
  const bool unitForm = !recordForm && (data[0] & 2) != 0;
  const std::vector<std::uint8_t>& table = unitForm ? material->units : material->table;
  std::string bytes = recordForm ? material->record : std::string(table.begin(), table.end());
  // Each further triple overwrites one byte: 16-bit position, value.
  for (std::size_t i = 2; i + 2 < size && i < 2 + 3 * 16; i += 3) {
    std::size_t at = (data[i] | (std::size_t(data[i + 1]) << 8)) % bytes.size();
    bytes[at] = static_cast<char>(data[i + 2]);
  }
  if (data[1] & 0x80) bytes.resize(bytes.size() * (data[1] & 0x7F) / 128);

  static Domain* domain = new Domain(material->data);
  Domain& d = *domain;
  d.Clear();
  CFlagSink sink;
  if (unitForm) {
    // A unit is kept only when read whole; whatever is kept writes back at its size and reads again.
    std::vector<std::uint8_t> table(bytes.begin(), bytes.end());
    bool ok = d.units.ReadIfo(sink, d.blocks, table.data(), table.size());
    Check(ok || sink.m_error);
    WalkWithChecker(d.units);
    std::vector<std::uint8_t> out(d.units.GetIfoSize(), 0);
    CFlagSink writing;
    if (!d.units.WriteIfo(writing, out.data(), out.size())) {
      Check(writing.m_error);
      return 0;
    }
    CLanguageUnitList again(nullptr);
    Check(again.ReadIfo(sink, d.blocks, out.data(), out.size()));
    Check(again.GetIfoSize() == out.size() && again.GetCount() == d.units.GetCount());
    return 0;
  }
  if (!recordForm) {
    // An exact copy, so a read past its end is seen.
    std::vector<std::uint8_t> table(bytes.begin(), bytes.end());
    bool ok = d.pgcs.ReadIfo(sink, d.blocks, table.data(), table.size());
    Check(ok || sink.m_error);
    WalkWithChecker(d.pgcs);
    if (ok) CheckWritesBack(d);
    return 0;
  }
  CMemoryInStream in(bytes.data(), bytes.size());
  bool ok = d.pgcs.Load(sink, in, d.load, nullptr);
  Check(ok != sink.m_error);
  if (!ok) {
    Check(d.pgcs.GetCount() == 0);
    return 0;
  }
  WalkWithChecker(d.pgcs);
  CMemoryOutStream out;
  Check(d.pgcs.Save(sink, out, d.save));
  CPgcList again(1, nullptr, NODE_LANGUAGE_UNIT);
  CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
  Check(again.Load(sink, back, d.load, nullptr));
  Check(again.GetCount() == d.pgcs.GetCount());
  CheckWritesBack(d);
  return 0;
}
