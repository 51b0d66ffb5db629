// Damages good project records of block lists and angle blocks (a source list of the stock merge
// menus, and a two-angle block whose originals name cells of that list) and feeds them to the
// readers. Whatever is accepted must hold at most nine angles with distinct (VOB id, cell id), and
// must write and read back again; whatever is refused must say so through the sink.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "DVD/vob/AngleBlock.h"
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
  CSavedCellMap savedMap;
  CLoadedCellMap loadedMap;
  std::string listRecord;
  std::string blockRecord;
};

Material* MakeMaterial() {
  Material* m = new Material;
  CVobData::CreateStockMaterial();
  CVobCell* stock = CVobData::GetStockCell(2);  // the PAL menu with two buttons
  if (!stock || !stock->GetVobData()) return m;
  m->data = stock->GetVobData();
  m->vobDataList.Add(m->data);
  MakeSavedCellMap(m->vobDataList, m->savedMap);
  MakeLoadedCellMap(m->vobDataList, m->loadedMap);
  CFlagSink sink;
  CMemoryOutStream list;
  m->data->GetSourceList().Save(sink, list, m->data);
  m->listRecord = list.GetBytes();

  CAngleBlock block(nullptr, nullptr, nullptr);
  const CAngleBlockList& source = m->data->GetSourceList();
  for (std::uint16_t vob = 1; vob <= 2 && source.GetBlockCount() > 0; ++vob) {
    CVobCell* cell = new CVobCell(*source.GetBlock(0)->GetCell(0), nullptr);
    cell->SetVobId(vob);
    block.AddAngle(cell, source.GetBlock(0)->GetCell(0));
  }
  CMemoryOutStream out;
  block.Save(sink, out, m->vobDataList, m->savedMap);
  m->blockRecord = out.GetBytes();
  return m;
}

void CheckBlock(const CAngleBlock& block) {
  Check(block.GetAngleCount() <= kMaxAngles);
  Check(block.GetOriginalCount() == block.GetAngleCount());
  std::set<std::pair<int, int>> keys;
  for (const CVobCell* cell : block.GetCells()) {
    Check(cell->GetParent() == &block);
    Check(keys.insert({cell->GetVobId(), cell->GetCellId()}).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Material* material = MakeMaterial();
  if (!material->data || size < 2) return 0;
  const bool listForm = (data[0] & 1) != 0;
  std::string record = listForm ? material->listRecord : material->blockRecord;
  if (record.empty()) return 0;
  // Each further triple overwrites one byte: 16-bit position, value.
  for (std::size_t i = 2; i + 2 < size && i < 2 + 3 * 16; i += 3) {
    std::size_t at = (data[i] | (std::size_t(data[i + 1]) << 8)) % record.size();
    record[at] = static_cast<char>(data[i + 2]);
  }
  if (data[1] & 0x80) record.resize(record.size() * (data[1] & 0x7F) / 128);

  CFlagSink sink;
  CMemoryInStream in(record.data(), record.size());
  if (listForm) {
    CAngleBlockList list(nullptr);
    bool ok = list.Load(sink, in, nullptr, material->data);
    Check(ok != sink.m_error);
    if (!ok) return 0;
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) CheckBlock(*list.GetBlock(b));
    CMemoryOutStream out;
    Check(list.Save(sink, out, material->data));
    CAngleBlockList again(nullptr);
    CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
    Check(again.Load(sink, back, nullptr, material->data));
    Check(again.GetBlockCount() == list.GetBlockCount());
  } else {
    CAngleBlock block(nullptr, nullptr, nullptr);
    bool ok = block.Load(sink, in, material->vobDataList, material->loadedMap, nullptr);
    Check(ok != sink.m_error);
    if (!ok) {
      Check(block.GetAngleCount() == 0);
      return 0;
    }
    CheckBlock(block);
    CMemoryOutStream out;
    Check(block.Save(sink, out, material->vobDataList, material->savedMap));
    CAngleBlock again(nullptr, nullptr, nullptr);
    CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
    Check(again.Load(sink, back, material->vobDataList, material->loadedMap, nullptr));
    Check(again.GetAngleCount() == block.GetAngleCount());
  }
  return 0;
}
