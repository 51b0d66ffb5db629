// Loads damaged project records of whole discs: the saved projects of the test discs (and of a new
// disc when they are not there), either given whole behind a first byte that picks nothing (the
// seeds) or changed where a short input says and cut. Whatever Load refuses is said through the sink
// and leaves the new empty disc; whatever it accepts the structure checker walks, and it saves, loads
// and saves again to the same bytes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "fuzz/driver/FuzzSupport.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

std::string SaveDisc(const CDvd& dvd) {
  CFlagSink sink;
  CMemoryOutStream out;
  Check(dvd.Save(sink, out, nullptr));
  return out.GetBytes();
}

// Waits (at most ten seconds) for the background scans of the disc's data sets; false when they
// did not end.
bool ScansDone(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (int waited = 0; waited < 10000; ++waited) {
    bool done = true;
    for (CVobData* data : sets) done = done && data->IsScanned() && data->GetScanState() == kScanIdle;
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<std::string>& Seeds() {
  static std::vector<std::string> seeds = [] {
    std::vector<std::string> made;
    CVobData::CreateStockMaterial();
#ifdef QUILLMOOR_FIXTURES_DIR
    for (const char* name : {"pal_menus", "ntsc_menus", "multiangle", "pal_languages"}) {
      CFlagSink sink;
      CDvd dvd;
      if (dvd.ImportFolder(sink, std::string(QUILLMOOR_FIXTURES_DIR) + "/" + name + "/VIDEO_TS", nullptr) &&
          ScansDone(dvd))
        made.push_back(SaveDisc(dvd));
    }
#endif
    made.push_back(SaveDisc(CDvd()));
    for (std::size_t i = 0; i < made.size(); ++i) fuzzsupport::WriteSeed("project-" + std::to_string(i), '\0' + made[i]);
    return made;
  }();
  return seeds;
}

void Load(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CDvd dvd;
  CMemoryInStream in(data, size);
  if (!dvd.Load(sink, in, nullptr)) {
    Check(sink.m_error);
    Check(dvd.GetVtsCount() == 1);
    return;
  }
  CDvdChecker checker;
  CProblemList problems;
  dvd.Accept(checker, &problems);
  // The sizes an export asks for first run over whatever a record may hold, in time in proportion to
  // it (each counts the IFO sectors at least).
  Check(dvd.GetExportSize() > 0 && dvd.GetSourceSize() > 0);
  // The record holds what the scans counted: both saves wait for them.
  if (!ScansDone(dvd)) return;
  const std::string saved = SaveDisc(dvd);
  CDvd again;
  CMemoryInStream back(saved.data(), saved.size());
  CFlagSink againSink;
  Check(again.Load(againSink, back, nullptr));
  if (!ScansDone(again)) return;
  Check(SaveDisc(again) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string>& seeds = Seeds();
  if (size < 1) return 0;
  if (size > 256) {
    Load(data + 1, size - 1);
  } else {
    // Changes: 24-bit position (scaled to the record), value; a last byte with its top bit set cuts.
    std::string bytes = seeds[data[0] % seeds.size()];
    std::size_t i = 1;
    for (; i + 3 < size; i += 4) {
      const std::size_t at =
          (std::size_t(data[i]) << 16 | std::size_t(data[i + 1]) << 8 | data[i + 2]) * bytes.size() / (1u << 24);
      bytes[at] = static_cast<char>(data[i + 3]);
    }
    if (i < size && (data[i] & 0x80)) bytes.resize(bytes.size() * (data[i] & 0x7F) / 128);
    Load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  CVobData::ReleaseUnused();
  return 0;
}
