// Feeds damaged VOB material to the table rebuild and block building of memory images, and arbitrary
// bytes to the stream counter table record reader. Whatever happens must end in a data set whose
// tables are consistent, or in an error through the sink.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

// Six sectors: NAV packs of two cells (the second interleaved) and padding packs.
std::vector<std::uint8_t> Template() {
  std::vector<std::uint8_t> bytes(6 * kSectorSize, 0xFF);
  const std::uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  for (int i = 0; i < 6; ++i) {
    std::uint8_t* s = bytes.data() + i * kSectorSize;
    std::memcpy(s, pack, 14);
    if (i % 2 == 0) {
      std::memset(s + 14, 0, kSectorSize - 14);
      const std::uint8_t system[6] = {0, 0, 1, 0xBB, 0, 18};
      std::memcpy(s + 14, system, 6);
      const std::uint8_t pci[7] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0};
      std::memcpy(s + 0x26, pci, 7);
      s[0x2D + 3] = static_cast<std::uint8_t>(i);
      s[0x2D + 27] = 0x40;
      const std::uint8_t dsi[7] = {0, 0, 1, 0xBF, 0x03, 0xFA, 1};
      std::memcpy(s + 0x400, dsi, 7);
      s[0x407 + 25] = 1;
      s[0x407 + 27] = static_cast<std::uint8_t>(1 + i / 4);
      if (i >= 4) s[0x407 + 32] = 0x40;
    } else {
      const std::uint8_t pad[6] = {0, 0, 1, 0xBE, 0x07, 0xEC};
      std::memcpy(s + 14, pad, 6);
    }
  }
  return bytes;
}

void Material(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = Template();
  std::vector<std::uint8_t> image = base;
  // Pairs of (position, value) overwrite bytes; the first byte may cut the image short.
  if (size > 0 && data[0] < 16) image.resize(std::size_t(data[0]) * 700);
  for (std::size_t i = 1; i + 2 < size && !image.empty(); i += 3) {
    std::size_t at = ((std::size_t(data[i]) << 8) | data[i + 1]) * 7 % image.size();
    image[at] = data[i + 2];
  }
  CFlagSink sink;
  CVobData* set = CVobData::CreateFromMemory(sink, image.size(), image.data());
  Check((set != nullptr) == !sink.m_error);
  if (!set) return;
  const CVobuAddressList& vobus = set->GetVobuSectors();
  for (std::uint32_t i = 1; i < vobus.GetCount(); ++i) Check(vobus[i] > vobus[i - 1]);
  std::uint32_t cellVobus = 0;
  const CAngleBlockList& list = set->GetSourceList();
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
    for (std::uint32_t a = 0; a < list.GetBlock(b)->GetAngleCount(); ++a)
      cellVobus += list.GetBlock(b)->GetCell(a)->GetVobuCount();
  Check(cellVobus <= vobus.GetCount());
  CVobData::ReleaseUnused();
}

void CounterRecord(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CStreamCounterTable table;
  CMemoryInStream in(data, size);
  // As for a data set of 4096 VOBUs: longer tables are read past.
  constexpr std::uint32_t kVobus = 4096;
  const bool ok = table.Load(sink, in, nullptr, kVobus);
  Check(table.m_entries.GetCount() <= kVobus);
  Check(ok != sink.m_error);
  if (!ok) return;
  CMemoryOutStream out;
  Check(table.Save(sink, out));
  CStreamCounterTable again;
  CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
  Check(again.Load(sink, back, nullptr, kVobus));
  Check(again.m_entries.GetCount() == table.m_entries.GetCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CounterRecord(data, size);
  // Building data sets costs a temporary file each: one input in eight.
  if (size > 0 && (data[size - 1] & 7) == 0) Material(data, size);
  return 0;
}
