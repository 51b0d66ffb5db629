#include "DVD/vob/NavRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "DVD/ifo/TimeCode.h"

namespace {

// A part of a record: where it lies in the PCI or the DSI, and its length.
struct NavPart {
  bool pci;
  std::uint16_t offset;
  std::uint16_t size;
};

// The recording code (ISRC) of the PCI's general information: 32 bytes that most discs leave zero.
constexpr std::uint16_t kIsrcOffset = 28;
constexpr std::uint16_t kIsrcSize = 32;
static_assert(kIsrcOffset + kIsrcSize == CPci::kGeneralSize);
constexpr std::uint16_t kPciAnglesOffset = CPci::kGeneralSize;
constexpr std::uint16_t kHliOffset = kPciAnglesOffset + 4 * CPci::kAngles;
constexpr std::uint16_t kReciOffset = kHliOffset + CHighlightInfo::kSize;
constexpr std::uint16_t kDsiPlaybackOffset = 32;
constexpr std::uint16_t kDsiAnglesOffset = kDsiPlaybackOffset + CDsi::kSeamlessPlaybackSize;
constexpr std::uint16_t kDsiKeptEnd = kDsiAnglesOffset + CSeamlessAngleInfo::kSize;

constexpr NavPart kParts[] = {
    {true, 0, kIsrcOffset},
    {true, kIsrcOffset, kIsrcSize},
    {true, kPciAnglesOffset, 4 * CPci::kAngles},
    {true, kHliOffset, CHighlightInfo::kSize},
    {true, kReciOffset, CPci::kSize - kReciOffset},
    {false, 0, kDsiPlaybackOffset},
    {false, kDsiPlaybackOffset, CDsi::kSeamlessPlaybackSize},
    {false, kDsiAnglesOffset, CSeamlessAngleInfo::kSize},
};
static_assert(kReciOffset < CPci::kSize && kDsiKeptEnd < CDsi::kSize);

const std::uint8_t* PartOf(const std::uint8_t* nav, const NavPart& part) {
  return nav + (part.pci ? navpack::kPciOffset : navpack::kDsiOffset) + part.offset;
}

// As many zeros as the largest part holds; a part is compared with them in one call, which the
// library does many bytes at a time.
constexpr std::uint8_t kZeros[CHighlightInfo::kSize] = {};
static_assert(std::all_of(std::begin(kParts), std::end(kParts), [](const NavPart& p) { return p.size <= sizeof kZeros; }));

bool AllZero(const std::uint8_t* bytes, std::size_t n) { return std::memcmp(bytes, kZeros, n) == 0; }

// Marks above the bits of the parts: records made without the DSI, and of a pack whose system clock
// reference is zero (the export asks it of every cell's first VOBU, which then needs no read).
constexpr std::uint16_t kPciOnly = 0x8000;
constexpr std::uint16_t kClockStarts = 0x4000;
static_assert(std::size(kParts) < 14);

// The parts of a NAV pack that are not all zeros (bit i: part i), and their bytes in all; of the PCI
// alone (marked kPciOnly) unless withDsi; marked kClockStarts when the pack's clock reference is zero.
std::uint16_t PartsHeld(const std::uint8_t* nav, std::size_t& bytes, bool withDsi = true) {
  std::uint16_t parts = withDsi ? 0 : kPciOnly;
  if (ReadScrBase(nav + 4) == 0 && ReadScrExtension(nav + 4) == 0) parts = static_cast<std::uint16_t>(parts | kClockStarts);
  bytes = 0;
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (!withDsi && !kParts[i].pci) continue;
    if (AllZero(PartOf(nav, kParts[i]), kParts[i].size)) continue;
    parts = static_cast<std::uint16_t>(parts | (1u << i));
    bytes += kParts[i].size;
  }
  return parts;
}

// Where the object goes in storage that starts at offset used: the next place aligned for it.
std::size_t AlignedPlace(std::size_t used) {
  constexpr std::size_t a = alignof(CNavRecords);
  return (used + a - 1) / a * a;
}

// A block of at least that many bytes, not cleared (every byte is written before it is read).
std::shared_ptr<std::max_align_t[]> NewBlock(std::size_t bytes) {
  return std::make_shared_for_overwrite<std::max_align_t[]>((bytes + sizeof(std::max_align_t) - 1) /
                                                            sizeof(std::max_align_t));
}

}  // namespace

std::size_t CNavRecords::StorageFor(const std::uint8_t nav[kSectorSize]) {
  std::size_t bytes = 0;
  PartsHeld(nav, bytes);
  return bytes;
}

CNavRecords::CNavRecords(const std::uint8_t nav[kSectorSize], std::uint16_t parts) : m_parts(parts) {
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(this + 1);
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (!((parts >> i) & 1)) continue;
    std::memcpy(out, PartOf(nav, kParts[i]), kParts[i].size);
    out += kParts[i].size;
  }
}

std::shared_ptr<const CNavRecords> CNavRecords::Make(const std::uint8_t nav[kSectorSize]) {
  std::size_t bytes = 0;
  const std::uint16_t parts = PartsHeld(nav, bytes);
  std::shared_ptr<std::max_align_t[]> block = NewBlock(sizeof(CNavRecords) + bytes);
  return std::shared_ptr<const CNavRecords>(block, ::new (block.get()) CNavRecords(nav, parts));
}

bool CNavRecords::HoldsDsi() const { return !(m_parts & kPciOnly); }

bool CNavRecords::StartsClock() const { return (m_parts & kClockStarts) != 0; }

CPci CNavRecords::GetPci() const {
  CPci pci;
  const std::uint8_t* in = Bytes();
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (!((m_parts >> i) & 1)) continue;
    if (kParts[i].pci) std::memcpy(pci.GetBytes() + kParts[i].offset, in, kParts[i].size);
    in += kParts[i].size;
  }
  return pci;
}

CDsi CNavRecords::GetDsi() const {
  CDsi dsi;
  const std::uint8_t* in = Bytes();
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (!((m_parts >> i) & 1)) continue;
    if (!kParts[i].pci) std::memcpy(dsi.GetBytes() + kParts[i].offset, in, kParts[i].size);
    in += kParts[i].size;
  }
  return dsi;
}

std::shared_ptr<const CNavRecords> CNavRecordPool::Take(const std::uint8_t nav[kSectorSize]) {
  return TakeParts(nav, true);
}

std::shared_ptr<const CNavRecords> CNavRecordPool::TakePci(const std::uint8_t nav[kSectorSize]) {
  return TakeParts(nav, false);
}

std::shared_ptr<const CNavRecords> CNavRecordPool::TakeParts(const std::uint8_t nav[kSectorSize], bool withDsi) {
  std::size_t storage = 0;
  const std::uint16_t parts = PartsHeld(nav, storage, withDsi);
  const std::size_t need = sizeof(CNavRecords) + storage;
  std::size_t at = AlignedPlace(m_used);
  if (!m_block || at + need > kBlockBytes) {
    m_block = NewBlock(kBlockBytes);
    at = 0;
  }
  std::uint8_t* place = reinterpret_cast<std::uint8_t*>(m_block.get()) + at;
  auto* records = ::new (place) CNavRecords(nav, parts);
  m_used = at + need;
  return std::shared_ptr<const CNavRecords>(m_block, records);
}
