// Opens title sets from files the way the import does: damaged copies of the test discs' title VOBs
// (and of a stock image when the discs are not there), split into parts with gaps and odd sizes,
// under cell and VOBU tables that the input damages, drops or moves. The open runs the table test,
// the recovery and the block building. Whatever happens must end in an error through the sink, or in
// a data set whose tables and cells lie in its files, in order.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/StockImages.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "fuzz/driver/FuzzSupport.h"
#include "platform/File.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

namespace fs = std::filesystem;

// The title material of one seed and the tables its IFO gives it.
struct Seed {
  std::vector<std::uint8_t> vob;
  CCellAddressList cells;
  CVobuAddressList vobus;
};

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The titles of title set vts of a test disc: VTS_nn_1.VOB and the VTS_C_ADT / VTS_VOBU_ADMAP of its
// IFO (their sectors at bytes 0xE0 and 0xE4 of VTSI_MAT). Used only where the test discs are there
// to seed from (a build with the tests).
[[maybe_unused]] bool LoadDiscSeed(const fs::path& videoTs, int vts, Seed& seed) {
  char name[16];
  std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", vts);
  const std::vector<std::uint8_t> ifo = ReadAll(videoTs / name);
  std::snprintf(name, sizeof name, "VTS_%02d_1.VOB", vts);
  seed.vob = ReadAll(videoTs / name);
  if (ifo.size() < 0x100 || seed.vob.empty()) return false;
  CFlagSink sink;
  return ReadCellAddressTable(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE0), seed.cells) &&
         ReadVobuAddressMap(sink, ifo.data(), ifo.size(), GetBigEndian32(ifo.data() + 0xE4), seed.vobus);
}

// A stock image with the tables its own recovery finds: a seed that needs no test discs.
bool LoadStockSeed(Seed& seed) {
  const CStockImage* image = FindStockImage("Merge_2_Pal");
  if (!image) return false;
  seed.vob.assign(image->m_data, image->m_data + image->m_size);
  CFlagSink sink;
  CVobData* data = CVobData::CreateFromMemory(sink, image->m_size, image->m_data);
  if (!data) return false;
  for (const CCellAddress* c : data->GetCellAddresses()) seed.cells.Add(new CCellAddress(*c));
  seed.vobus = data->GetVobuSectors();
  CVobData::ReleaseUnused();
  return true;
}

std::vector<Seed>& Seeds() {
  static std::vector<Seed> seeds = [] {
    std::vector<Seed> made;
#ifdef QUILLMOOR_FIXTURES_DIR
    const fs::path fixtures = QUILLMOOR_FIXTURES_DIR;
    for (auto [disc, vts] : {std::pair{"multiangle", 1}, std::pair{"pal_menus", 2}}) {
      Seed seed;
      if (LoadDiscSeed(fixtures / disc / "VIDEO_TS", vts, seed)) made.push_back(std::move(seed));
    }
#endif
    Seed stock;
    if (LoadStockSeed(stock)) made.push_back(std::move(stock));
    return made;
  }();
  return seeds;
}

// A folder of our own for the parts, removed at exit.
const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = platform::GetTempFolder() + "/QLXfuzzXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) std::abort();
    fs::path made(buffer.data());
    static struct Remover {
      fs::path path;
      ~Remover() {
        std::error_code ec;
        fs::remove_all(path, ec);
      }
    } remover{made};
    return made;
  }();
  return folder;
}

void WritePart(int part, const std::uint8_t* bytes, std::size_t size) {
  char name[16];
  std::snprintf(name, sizeof name, "VTS_01_%d.VOB", part);
  std::ofstream out(Folder() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Reads the input from the front; zeros when it is used up.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t Word() { return Byte() << 8 | Byte(); }
  bool More() const { return at < size; }
};

void OpenTitleSet(const std::uint8_t* data, std::size_t size) {
  std::vector<Seed>& seeds = Seeds();
  if (seeds.empty()) return;
  Reader in{data, size};
  const Seed& seed = seeds[in.Byte() % seeds.size()];
  std::vector<std::uint8_t> vob = seed.vob;
  CCellAddressList cells;
  for (const CCellAddress* c : seed.cells) cells.Add(new CCellAddress(*c));
  CVobuAddressList vobus = seed.vobus;

  // Parts: one to three, cut at sector boundaries or (rarely) a byte off; the middle one may be left
  // out (a gap) or be a folder.
  const std::uint32_t layout = in.Byte();
  const int parts = 1 + static_cast<int>(layout % 3);
  const std::size_t sectors = vob.size() / kSectorSize;
  std::vector<std::size_t> cuts = {0};
  for (int p = 1; p < parts; ++p) {
    std::size_t cut = sectors ? (in.Word() % sectors) * kSectorSize : 0;
    if (layout & 0x80) cut += 1;
    cuts.push_back(std::max(cuts.back(), std::min(cut, vob.size())));
  }
  cuts.push_back(vob.size());

  // Damage: overwritten VOB bytes, and cell and VOBU entries changed, dropped or moved.
  while (in.More()) {
    const std::uint32_t op = in.Byte();
    const std::uint32_t where = in.Word();
    const std::uint32_t value = in.Word();
    switch (op % 6) {
      case 0:
      case 1:
        if (!vob.empty()) vob[(std::size_t(where) * 7 + op) % vob.size()] = static_cast<std::uint8_t>(value);
        break;
      case 2:
        if (cells.GetCount() > 0) {
          CCellAddress& c = *cells[where % cells.GetCount()];
          switch (value % 4) {
            case 0: c.m_vobId = static_cast<std::uint16_t>(value >> 2); break;
            case 1: c.m_cellId = static_cast<std::uint8_t>(value >> 2); break;
            case 2: c.m_firstSector += (value & 4) ? 1 : -1; break;
            default: c.m_lastSector += (value & 4) ? 1 : -1; break;
          }
        }
        break;
      case 3:
        if (cells.GetCount() > 0) cells.RemoveAt(where % cells.GetCount());
        break;
      case 4:
        if (vobus.GetCount() > 0) vobus[where % vobus.GetCount()] += (value & 1) ? 1 : -1;
        break;
      default:
        if (vobus.GetCount() > 0) vobus.RemoveAt(static_cast<std::int32_t>(where % vobus.GetCount()));
        break;
    }
  }

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove_all(entry.path(), ec);
  for (int p = 0; p < parts; ++p) {
    if (parts == 3 && p == 1 && (layout & 0x40)) continue;  // a gap
    if (parts == 3 && p == 1 && (layout & 0x20)) {
      fs::create_directory(Folder() / "VTS_01_2.VOB", ec);  // a part that is a folder
      continue;
    }
    WritePart(p + 1, vob.data() + cuts[p], cuts[p + 1] - cuts[p]);
  }

  CFlagSink sink;
  CVobData* set = CVobData::OpenTitleSet(sink, nullptr, Folder().string() + "/", 1, false, CStreamSet(), cells, vobus,
                                         true, nullptr, false);
  Check((set != nullptr) == !sink.m_error);
  if (set) {
    const std::uint64_t total = set->GetSectorCount();
    const CVobuAddressList& v = set->GetVobuSectors();
    for (std::uint32_t i = 0; i < v.GetCount(); ++i) Check(v[i] < total && (i == 0 || v[i] > v[i - 1]));
    const CCellAddressList& c = set->GetCellAddresses();
    for (std::uint32_t i = 0; i < c.GetCount(); ++i) {
      Check(c[i]->m_firstSector <= c[i]->m_lastSector && c[i]->m_lastSector < total);
      Check(i == 0 || c[i]->m_firstSector == c[i - 1]->m_lastSector + 1);
    }
    // Every cell's VOBUs are VOBUs of the set, each inside one of the cell's pieces.
    const CAngleBlockList& list = set->GetSourceList();
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
      for (std::uint32_t a = 0; a < list.GetBlock(b)->GetAngleCount(); ++a) {
        const CVobCell& cell = *list.GetBlock(b)->GetCell(a);
        for (std::uint32_t k = 0; k < cell.GetVobuCount(); ++k) {
          const std::uint32_t s = cell.GetVobuSectors()[k];
          const int index = set->FindVobuIndex(s);
          Check(index >= 0 && v[static_cast<std::uint32_t>(index)] == s);
          bool inside = false;
          for (const CSectorPair& p : cell.GetSegments()) inside = inside || (p.first <= s && s <= p.last);
          Check(inside);
        }
      }
    }
  }
  CVobData::ReleaseUnused();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each open writes the parts and starts a scan thread: one input in sixteen.
  if (size > 0 && (data[size - 1] & 15) == 0) OpenTitleSet(data, size - 1);
  return 0;
}
