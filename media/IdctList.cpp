#include "media/IdctList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "media/CpuFeatures.h"
#include "media/IdctAccuracy.h"
#include "media/Ieee1180Random.h"

IdctInitFn g_idctInit = nullptr;
IdctTransformFn g_idctTransform = nullptr;
IdctDeinitFn g_idctDeinit = nullptr;

namespace {

constexpr std::uint32_t kNeedsMask = 0x3F;
// The instruction-set bits that qualify a variant: all but the MMX extensions.
constexpr std::uint32_t kQualifyingMask = 0x3D;
constexpr int kTimingBlocks = 512;
constexpr int kTimingRounds = 5;
// Times within this fraction of the fastest are a tie.
constexpr double kTieMargin = 0.10;

// Decoders are made on several threads (the preview, each strip's worker): the choice and the
// installation of a variant happen under this lock, once.
std::mutex& InstallLock() {
  static std::mutex lock;
  return lock;
}

void Install(const CIdctEntry& entry) {
  static const bool releaseAtExit = [] { return std::atexit(ReleaseSelectedIdct) == 0; }();
  (void)releaseAtExit;
  g_idctInit = entry.init;
  g_idctTransform = entry.transform;
  g_idctDeinit = entry.deinit;
  if (g_idctInit) g_idctInit();
}

}  // namespace

const std::vector<CIdctEntry>& CIdctList::AllVariants() {
  static const std::vector<CIdctEntry> variants = {
      {"AMD_x87_iDCT", AMD_x87_iDCT_Init, AMD_x87_iDCT, nullptr, 0xC0},
      {"AMD_3D_NOW_iDCT", AMD_3D_NOW_iDCT_Init, AMD_3D_NOW_iDCT, nullptr, 0xD0},
      {"FAST_iDCT", FAST_iDCT_Init, FAST_iDCT, nullptr, 0x140},
      {"MMX_iDCT", nullptr, MMX_iDCT, nullptr, 0x141},
      {"Ref_iDCT", Ref_iDCT_Init, Ref_iDCT, nullptr, 0xC0},
      {"Fast_SSE2_iDCT", nullptr, Fast_SSE2_iDCT, nullptr, 0x148},
      {"RefLow_SSE2_iDCT", RefLow_SSE2_iDCT_Init, RefLow_SSE2_iDCT, nullptr, 0xC8},
  };
  return variants;
}

bool CIdctList::CanRun(std::uint32_t flags, std::uint32_t cpuFeatures) {
  const std::uint32_t cpu = cpuFeatures >> 2;
  return (flags & kNeedsMask) == 0 || (flags & cpu & kQualifyingMask) != 0;
}

bool CIdctList::Register(const CIdctEntry& entry, std::uint32_t cpuFeatures) {
  if (!CanRun(entry.flags, cpuFeatures)) return false;
  m_entries.push_back(entry);
  return true;
}

bool CIdctList::Register(const CIdctEntry& entry) { return Register(entry, DetectCpuFeatures()); }

CIdctList CIdctList::ForProcessor(std::uint32_t cpuFeatures) {
  CIdctList list;
  for (const CIdctEntry& entry : AllVariants()) list.Register(entry, cpuFeatures);
  return list;
}

CIdctList& CIdctList::Global() {
  // Filled on first use rather than by initialisers spread over the files: the order is the
  // table's, whatever order the linker gives the files.
  static CIdctList list = [] {
    CIdctList l;
    for (const CIdctEntry& entry : AllVariants()) l.Register(entry);
    return l;
  }();
  return list;
}

const CIdctEntry* CIdctList::Find(const std::string& name) const {
  for (const CIdctEntry& entry : m_entries)
    if (name == entry.name) return &entry;
  return nullptr;
}

std::vector<std::int16_t> CIdctList::MakeTimingBlocks(int count) {
  // Smooth 8x8 pictures (a random level and slope with a little noise), transformed, quantised with
  // steps that grow with frequency as an encoder's do, and dequantised: most high coefficients are
  // zero, as in real streams.
  CIeee1180Random random(1);
  std::vector<std::int16_t> blocks(static_cast<std::size_t>(count) * 64);
  for (int b = 0; b < count; ++b) {
    const long level = random.Next(200, 200), dx = random.Next(12, 12), dy = random.Next(12, 12);
    std::int16_t samples[64];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        samples[8 * y + x] = static_cast<std::int16_t>(std::clamp(level + dx * x + dy * y + random.Next(6, 6), -256L, 255L));
    std::int16_t* coefficients = blocks.data() + 64 * b;
    CIdctAccuracy::ForwardDct(samples, coefficients);
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        const int step = 8 + 4 * (u + v);
        std::int16_t& c = coefficients[8 * v + u];
        c = static_cast<std::int16_t>(std::lround(double(c) / step) * step);
      }
  }
  return blocks;
}

std::vector<double> CIdctList::TimeVariants(int rounds) const {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::int16_t> master = MakeTimingBlocks(kTimingBlocks);
  std::vector<std::int16_t> work(master.size());
  std::vector<double> seconds;
  for (const CIdctEntry& entry : m_entries) {
    double best = -1;
    try {
      if (entry.init) entry.init();
      for (int round = 0; round < rounds; ++round) {
        // Every round transforms fresh copies of the same blocks.
        std::copy(master.begin(), master.end(), work.begin());
        const Clock::time_point start = Clock::now();
        for (std::size_t b = 0; b < work.size(); b += 64) entry.transform(work.data() + b);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (best < 0 || elapsed < best) best = elapsed;
      }
      if (entry.deinit) entry.deinit();
    } catch (const std::exception&) {
      best = -1;  // a variant that fails is never chosen by its time
    }
    seconds.push_back(best);
  }
  return seconds;
}

int CIdctList::ChooseFastest(const std::vector<double>& seconds) {
  double fastest = -1;
  for (double s : seconds)
    if (s >= 0 && (fastest < 0 || s < fastest)) fastest = s;
  if (fastest < 0) return -1;
  for (std::size_t i = 0; i < seconds.size(); ++i)
    if (seconds[i] >= 0 && seconds[i] <= fastest * (1 + kTieMargin)) return static_cast<int>(i);
  return -1;
}

bool RegisterIdct(const CIdctEntry* entry) { return entry && CIdctList::Global().Register(*entry); }

namespace {

bool InstallLocked(const std::string& name) {
  const CIdctEntry* entry = CIdctList::Global().Find(name);
  if (!entry) return false;
  Install(*entry);
  return true;
}

}  // namespace

bool InstallIdct(const std::string& name) {
  std::lock_guard<std::mutex> lock(InstallLock());
  return InstallLocked(name);
}

void SelectIdct(const std::string& preferredName) {
  std::lock_guard<std::mutex> lock(InstallLock());
  if (g_idctTransform) return;
  if (!preferredName.empty() && InstallLocked(preferredName)) return;
  const CIdctList& list = CIdctList::Global();
  int best = CIdctList::ChooseFastest(list.TimeVariants(kTimingRounds));
  if (best < 0) {
    // Nothing could be timed: the first variant that needs MMX, else the first one.
    best = 0;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list[i].flags & kIdctNeedsMmx) {
        best = i;
        break;
      }
  }
  Install(list[best]);
}

void ReleaseSelectedIdct() {
  if (g_idctDeinit) g_idctDeinit();
}
