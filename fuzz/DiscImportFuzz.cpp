// Imports whole discs whose VMG or title set IFO is damaged: a copy of a test disc in a folder of our
// own, one of its IFO files (and the BUP with it, so that the backup cannot stand in) replaced by the
// input. The input is either a whole IFO (its first byte picks the disc and the file, the rest are the
// bytes; the seeds are the test discs' own IFOs) or, when shorter than a sector, a few byte changes
// and a cut applied to the real file. The import must end in an error through the sink or in a disc
// the structure checker can walk and whose project record loads again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "fuzz/driver/FuzzSupport.h"
#include "platform/File.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Used only where the test discs are there to seed from (a build with the tests).
[[maybe_unused]] Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// One test disc copied into a folder of ours: its VIDEO_TS folder and IFO files with their bytes.
struct Disc {
  fs::path videoTs;
  std::vector<std::string> ifoNames;
  std::vector<Bytes> ifos;
};

struct Material {
  fs::path root;
  std::vector<Disc> discs;
  ~Material() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

Material& GetMaterial() {
  static Material material = [] {
    Material m;
    CVobData::CreateStockMaterial();
#ifdef QUILLMOOR_FIXTURES_DIR
    std::string pattern = platform::GetTempFolder() + "/QLXimportXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) std::abort();
    m.root = buffer.data();
    for (const char* name : {"pal_menus", "ntsc_menus", "multiangle"}) {
      const fs::path source = fs::path(QUILLMOOR_FIXTURES_DIR) / name / "VIDEO_TS";
      std::error_code ec;
      if (!fs::is_directory(source, ec)) continue;
      Disc disc;
      disc.videoTs = m.root / name / "VIDEO_TS";
      fs::create_directories(disc.videoTs, ec);
      fs::copy(source, disc.videoTs, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      if (ec) continue;
      for (const auto& entry : fs::directory_iterator(disc.videoTs, ec))
        if (entry.path().extension() == ".IFO") disc.ifoNames.push_back(entry.path().filename().string());
      std::sort(disc.ifoNames.begin(), disc.ifoNames.end());
      for (const std::string& ifo : disc.ifoNames) disc.ifos.push_back(ReadAll(disc.videoTs / ifo));
      if (!disc.ifos.empty()) m.discs.push_back(std::move(disc));
    }
    // Seeds: each IFO whole, behind the first byte that picks it.
    for (std::size_t d = 0; d < m.discs.size(); ++d)
      for (std::size_t f = 0; f < m.discs[d].ifos.size(); ++f) {
        std::string seed(1, static_cast<char>(d + f * m.discs.size()));
        seed.append(m.discs[d].ifos[f].begin(), m.discs[d].ifos[f].end());
        fuzzsupport::WriteSeed("ifo-" + std::to_string(d) + "-" + m.discs[d].ifoNames[f], seed);
      }
#endif
    return m;
  }();
  return material;
}

// Writes the IFO and its BUP.
void WriteIfo(const Disc& disc, std::size_t file, const Bytes& bytes) {
  fs::path path = disc.videoTs / disc.ifoNames[file];
  WriteAll(path, bytes.data(), bytes.size());
  path.replace_extension(".BUP");
  WriteAll(path, bytes.data(), bytes.size());
}

void Import(const Disc& disc) {
  CFlagSink sink;
  CDvd dvd;
  const bool imported = dvd.ImportFolder(sink, disc.videoTs.string(), nullptr);
  Check(imported || sink.m_error);
  if (imported) {
    // Whatever was accepted is a model the checker walks without reading outside it, and its
    // project record loads again.
    CDvdChecker checker;
    CProblemList problems;
    dvd.Accept(checker, &problems);
    // The sizes an export asks for first, and the checker, take time in proportion to the disc.
    Check(dvd.GetExportSize() > 0 && dvd.GetSourceSize() > 0);
    CMemoryOutStream saved;
    CFlagSink saveSink;
    Check(dvd.Save(saveSink, saved, nullptr));
    CDvd loaded;
    CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
    CFlagSink loadSink;
    Check(loaded.Load(loadSink, in, nullptr));
    Check(loaded.GetVtsCount() == dvd.GetVtsCount());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Material& material = GetMaterial();
  if (material.discs.empty() || size < 1) return 0;
  std::size_t pick = data[0];
  const Disc& disc = material.discs[pick % material.discs.size()];
  const std::size_t file = (pick / material.discs.size()) % disc.ifos.size();
  Bytes bytes;
  if (size > 2048) {
    bytes.assign(data + 1, data + size);
  } else {
    // Byte changes: triples of 16-bit position (scaled to the file) and value; a last odd byte cuts.
    bytes = disc.ifos[file];
    std::size_t i = 1;
    for (; i + 2 < size; i += 3) {
      const std::size_t at = (std::size_t(data[i]) << 8 | data[i + 1]) * bytes.size() / 65536;
      bytes[at] = data[i + 2];
    }
    if (i < size && (data[i] & 0x80)) bytes.resize(bytes.size() * (data[i] & 0x7F) / 128);
  }
  WriteIfo(disc, file, bytes);
  Import(disc);
  WriteIfo(disc, file, disc.ifos[file]);
  CVobData::ReleaseUnused();
  return 0;
}
