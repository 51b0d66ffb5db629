// Two inputs of the VOB cells that come from outside: project records of cells (a good record of a
// stock menu cell with a still, damaged byte by byte and cut short, any version byte included, so the
// old layouts are read too) and highlight information read from a NAV pack (any bytes), turned into a
// button set, edited, walked by the structure checker and written back. Accepted records must keep
// the cell's invariants and save again; refused ones must say so through the sink.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DVD/check/DvdChecker.h"
#include "DVD/node/ProblemList.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

struct Material {
  CVobData* data = nullptr;
  CDynArray<CVobData*> vobDataList;
  std::string record;
};

Material* MakeMaterial() {
  Material* m = new Material;
  CVobData::CreateStockMaterial();
  CVobCell* stock = CVobData::GetStockCell(3);  // the PAL menu with three buttons
  if (!stock || !stock->GetVobData()) return m;
  m->data = stock->GetVobData();
  m->vobDataList.Add(m->data);
  CVobCell cell(*stock, nullptr);
  cell.MakeStill();
  CFlagSink sink;
  CMemoryOutStream out;
  if (cell.Save(sink, out, m->vobDataList)) m->record = out.GetBytes();
  return m;
}

void CheckCell(const CVobCell& cell) {
  std::int64_t next = 0;
  for (const CButtonSet* set : cell.GetButtonSets()) {
    Check(set->GetParent() == &cell);
    Check(set->GetButtonCount() <= CHighlightInfo::kMaxButtons);
    Check(set->GetFirstVobu() == next && set->GetVobuCount() > 0);
    next += set->GetVobuCount();
  }
  Check(cell.GetButtonSets().IsEmpty() || next == cell.GetVobuCount());
  Check(cell.GetOutputVobuSectors().GetCount() == cell.GetVobuCount());
}

void FuzzRecord(Material& m, const std::uint8_t* data, std::size_t size) {
  std::string record = m.record;
  // Each triple overwrites one byte: 16-bit position, value.
  for (std::size_t i = 2; i + 2 < size && i < 2 + 3 * 16; i += 3) {
    std::size_t at = (data[i] | (std::size_t(data[i + 1]) << 8)) % record.size();
    record[at] = static_cast<char>(data[i + 2]);
  }
  if (data[1] & 0x80) record.resize(record.size() * (data[1] & 0x7F) / 128);

  CFlagSink sink;
  CVobCell cell(nullptr);
  CMemoryInStream in(record.data(), record.size());
  bool ok = cell.Load(sink, in, m.vobDataList, nullptr);
  Check(ok != sink.m_error);
  if (!ok) return;
  CheckCell(cell);
  // What was accepted can be cut, shown and saved again.
  CDynArray<std::uint8_t> still;
  if (cell.GetStillSource()) cell.GetStillSource()->BuildStillVobu(0, still);
  cell.FindVobuAtOffset(0);
  CMemoryOutStream out;
  Check(cell.Save(sink, out, m.vobDataList));
  CVobCell again(nullptr);
  CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
  Check(again.Load(sink, back, m.vobDataList, nullptr));
  Check(again.GetVobuCount() == cell.GetVobuCount());
  Check(again.GetButtonSets().GetCount() == cell.GetButtonSets().GetCount());
  if (cell.GetVobuCount() > 2) {
    cell.KeepFirstVobus(static_cast<int>(cell.GetVobuCount()) - 1);
    cell.DropVobusBefore(1);
    CheckCell(cell);
  }
}

// The structure checker reads every link, colour scheme, command and forced button of the set.
void WalkWithChecker(CButtonSet& set) {
  CDvdChecker checker;
  CProblemList problems;
  set.Accept(checker, &problems);
}

void FuzzHighlight(const std::uint8_t* data, std::size_t size) {
  CHighlightInfo hli;
  hli.Clear();
  std::memcpy(hli.GetBytes(), data + 2, std::min(size - 2, CHighlightInfo::kSize));
  CFlagSink sink;
  CButtonSet set(0, hli, data[1] * 1000u, nullptr, &sink);
  int groups = hli.GetGroupCount();
  unsigned limit = groups ? 36u / static_cast<unsigned>(groups) : 36u;
  Check(set.GetButtonCount() <= limit);
  Check(set.GetButtonCount() == std::min<unsigned>(hli.GetButtonCount(), limit));
  CHighlightInfo written = hli;
  set.WriteHli(written, data[1] * 1000u, (data[1] & 1) != 0);
  Check(written.GetButtonCount() == set.GetButtonCount());
  // Edits driven by the last bytes of the input.
  for (std::size_t i = 2 + CHighlightInfo::kSize; i + 1 < size && set.GetButtonCount() > 0; i += 2) {
    int count = static_cast<int>(set.GetButtonCount());
    int index = data[i] % count;
    if (data[i + 1] & 0x80) {
      set.MoveButton(index, (data[i + 1] & 0x3F) - 32);
      Check(static_cast<int>(set.GetButtonCount()) == count);
    } else {
      bool hide = (data[i + 1] & 1) != 0;
      set.RemoveButton(index, hide);
      Check(static_cast<int>(set.GetButtonCount()) == (hide ? count : count - 1));
    }
  }
  WalkWithChecker(set);
  set.WriteHli(written, 0, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Material* material = MakeMaterial();
  if (size < 2) return 0;
  if (data[0] & 1) {
    if (!material->record.empty()) FuzzRecord(*material, data, size);
  } else {
    FuzzHighlight(data, size);
  }
  return 0;
}
