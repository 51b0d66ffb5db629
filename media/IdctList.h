#pragma once
// The registry of inverse DCT variants and the choice of the one every decoder calls.
//
// The registry holds, in a fixed order, the variants the processor can run. At start-up SelectIdct
// installs one: the variant the options name when they name a registered one, else the fastest by
// measurement. The measurement transforms fresh copies of the same realistic blocks for every
// variant (sparse, quantised coefficients of smooth pictures), takes each variant's best of several
// rounds, and treats times within a tenth of the fastest as a tie that the earlier variant in the
// registry wins, so the same machine installs the same variant from run to run. The installed
// transform is then called without a lock by every decoder.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Idct.h"

// Flags of a variant. The low six bits are what it needs of the processor: the feature bits of
// g_cpuFeatures shifted right by two. The next three are its class.
constexpr std::uint32_t kIdctNeedsMmx = 0x01;
constexpr std::uint32_t kIdctNeedsMmxExt = 0x02;
constexpr std::uint32_t kIdctNeedsSse = 0x04;
constexpr std::uint32_t kIdctNeedsSse2 = 0x08;
constexpr std::uint32_t kIdctNeeds3DNow = 0x10;
constexpr std::uint32_t kIdctNeeds3DNowExt = 0x20;
constexpr std::uint32_t kIdctVariant = 0x40;
constexpr std::uint32_t kIdctFloatingPoint = 0x80;
constexpr std::uint32_t kIdctFixedPoint = 0x100;

struct CIdctEntry {
  char name[32];
  IdctInitFn init;  // may be null
  IdctTransformFn transform;
  IdctDeinitFn deinit;  // may be null
  std::uint32_t flags;
};

// The installed variant; null until SelectIdct has run.
extern IdctInitFn g_idctInit;
extern IdctTransformFn g_idctTransform;
extern IdctDeinitFn g_idctDeinit;

class CIdctList {
public:
  // The seven variants in registration order: AMD_x87_iDCT, AMD_3D_NOW_iDCT, FAST_iDCT, MMX_iDCT,
  // Ref_iDCT, Fast_SSE2_iDCT, RefLow_SSE2_iDCT.
  static const std::vector<CIdctEntry>& AllVariants();
  // Whether a processor with this feature word runs a variant with these flags: it needs nothing,
  // or the processor has one of the instruction sets it names (the MMX extensions alone never
  // qualify).
  static bool CanRun(std::uint32_t flags, std::uint32_t cpuFeatures);
  // The registry a processor with this feature word gets.
  static CIdctList ForProcessor(std::uint32_t cpuFeatures);
  // The registry of this process, filled on first use for the running processor.
  static CIdctList& Global();

  // Appends a copy when the processor (probed again) can run the variant.
  bool Register(const CIdctEntry& entry);

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  const CIdctEntry& operator[](int index) const { return m_entries[static_cast<std::size_t>(index)]; }
  // The registered variant of that name, or null.
  const CIdctEntry* Find(const std::string& name) const;

  // Times every registered variant on the timing blocks: the best of `rounds` rounds, in seconds.
  std::vector<double> TimeVariants(int rounds) const;
  // The index of the variant the timing chooses: the first whose time is within a tenth of the
  // fastest; -1 when nothing was timed.
  static int ChooseFastest(const std::vector<double>& seconds);

  // Blocks of coefficients for the timing: count blocks of 64 values.
  static std::vector<std::int16_t> MakeTimingBlocks(int count);

private:
  bool Register(const CIdctEntry& entry, std::uint32_t cpuFeatures);

  std::vector<CIdctEntry> m_entries;
};

// Registers a variant in the global registry; false when the processor cannot run it.
bool RegisterIdct(const CIdctEntry* entry);
// Installs a variant: the registered one named by preferredName when there is one, else the fastest
// by measurement. Every decoder calls it as it is made, on whatever thread: the first call chooses
// under a lock, a later call with a variant installed changes nothing.
void SelectIdct(const std::string& preferredName = std::string());
// Installs the registered variant of that name (calling its init); false when there is none.
bool InstallIdct(const std::string& name);
// Calls the installed variant's deinit; run at exit.
void ReleaseSelectedIdct();
