/*
 * Reads, edits and relocates the PCI and DSI records that a DVD NAV pack carries. ReadFromPack
 * copies a record out of the sector, accessors decode or encode single fields in place, and
 * WriteToPack copies the record back. For relocation, a caller first asks
 * navpack::FurthestReference how far ahead the distances reach, then passes a sector map to
 * CPci::RelocateAngles and CDsi::Relocate. Distances ahead of the pack go through OldToNew and
 * distances behind it through NewToOld, while the marks that stand for no target are kept out of
 * the arithmetic. CDsi hands its angle, search and sync tables to their own classes, which work on
 * their own bytes only.
 */
#include "DVD/vob/NavPack.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DVD/ifo/SectorMap.h"
#include "Shared/ByteOrder.h"
#include "Shared/MpegProgramStream.h"

namespace {

// Sign-magnitude value of magnitudeBits bits below the sign bit at position magnitudeBits.
std::int64_t FromSignMagnitude(std::uint32_t raw, int magnitudeBits) {
  // The bits below the sign hold the plain magnitude, not two's complement. With magnitudeBits 15,
  // raw 0x8005 has mask 0x7FFF and magnitude 5, and the set bit 15 makes the result -5. The result
  // is 64-bit, so a full 31-bit magnitude can be negated without overflow.
  std::uint32_t mask = (std::uint32_t(1) << magnitudeBits) - 1;
  std::int64_t magnitude = raw & mask;
  return (raw >> magnitudeBits) & 1 ? -magnitude : magnitude;
}

std::uint32_t ToSignMagnitude(std::int64_t value, int magnitudeBits) {
  // A magnitude wider than the field loses its high bits, so the caller must keep the distance
  // within magnitudeBits. The mask also stops such a value from setting the sign bit.
  std::uint32_t mask = (std::uint32_t(1) << magnitudeBits) - 1;
  if (value < 0) {
    // Negating in unsigned arithmetic is defined for every input, even the smallest int64, whose
    // positive counterpart does not fit the signed type.
    std::uint64_t magnitude = std::uint64_t(0) - static_cast<std::uint64_t>(value);
    return (std::uint32_t(1) << magnitudeBits) | (static_cast<std::uint32_t>(magnitude) & mask);
  }
  return static_cast<std::uint32_t>(value) & mask;
}

}  // namespace

bool navpack::IsNavPack(const std::uint8_t sector[kSectorSize]) {
  using namespace mpegps;
  // Both packets use the same private stream 2 start code, so the sub-stream bytes are what tell
  // PCI (0x00) from DSI (0x01). All five conditions must hold at their fixed offsets.
  return IsStartCode(sector, kPackStartCode) && IsStartCode(sector + kPciPacketOffset, kPrivateStream2) &&
         sector[kPciSubstreamOffset] == 0x00 && IsStartCode(sector + kDsiPacketOffset, kPrivateStream2) &&
         sector[kDsiSubstreamOffset] == 0x01;
}

bool IsVideoPack(const std::uint8_t sector[kSectorSize]) {
  return mpegps::IsStartCode(sector + mpegps::FirstPacketOffset(sector), mpegps::kVideoStream);
}

// ---- CSeamlessAngleInfo ----

void CSeamlessAngleInfo::Clear() { std::memset(m_bytes, 0, sizeof m_bytes); }

// Entries are 6 bytes apart: the address at 6 * i and the size at 6 * i + 4, so entry 2 has its
// address at 12 and its size at 16. The index is not checked here; it must be 0 to kEntries - 1.
std::uint32_t CSeamlessAngleInfo::GetRawAddress(int i) const { return GetBigEndian32(m_bytes + 6 * i); }
void CSeamlessAngleInfo::SetRawAddress(int i, std::uint32_t raw) { PutBigEndian32(m_bytes + 6 * i, raw); }
std::int64_t CSeamlessAngleInfo::GetAddress(int i) const { return FromSignMagnitude(GetRawAddress(i), 31); }
void CSeamlessAngleInfo::SetAddress(int i, std::int64_t distance) { SetRawAddress(i, ToSignMagnitude(distance, 31)); }
std::uint16_t CSeamlessAngleInfo::GetSize(int i) const { return GetBigEndian16(m_bytes + 6 * i + 4); }
void CSeamlessAngleInfo::SetSize(int i, std::uint16_t size) { PutBigEndian16(m_bytes + 6 * i + 4, size); }

int CSeamlessAngleInfo::GetCount() const {
  // The scan runs from the end, so empty entries below the last used one are counted: with only
  // entries 0 and 3 set the result is 4. The marker 0x7FFFFFFF is not 0 and counts too.
  for (int i = kEntries - 1; i >= 0; --i) {
    if (GetRawAddress(i) != 0) return i + 1;
  }
  return 0;
}

bool CSeamlessAngleInfo::IsUsed() const { return GetCount() != 0; }

namespace {
bool IsAngleAddress(std::uint32_t raw) { return raw != 0 && raw != 0x7FFFFFFFu; }
}  // namespace

std::uint32_t CSeamlessAngleInfo::GetFurthestReference() const {
  std::int64_t furthest = 0;
  for (int i = 0; i < kEntries; ++i) {
    if (!IsAngleAddress(GetRawAddress(i))) continue;
    // Address plus size is the sector just after the unit: address 100 and size 20 cover 100 to
    // 119 and give 120. A unit that ends behind the NAV pack gives a negative sum and loses to the
    // starting 0, which is why the sum and the maximum are signed.
    furthest = std::max(furthest, GetAddress(i) + GetSize(i));
  }
  return static_cast<std::uint32_t>(furthest);
}

// ---- CVobuSearchInfo ----

std::uint32_t CVobuSearchInfo::GetEntry(int i) const { return GetBigEndian32(m_bytes + 4 * i); }
void CVobuSearchInfo::SetEntry(int i, std::uint32_t value) { PutBigEndian32(m_bytes + 4 * i, value); }

void CVobuSearchInfo::SetEndOfCell() {
  SetEntry(kNextVideo, kEndOfCellVideo);
  SetEntry(kPreviousVideo, kEndOfCellVideo);
  // The bounds leave out kForwardOne and kBackwardOne: entries 1 to 18 are marked here and 23 to
  // 40 below, so 19 to 22 keep their values.
  for (int i = kForwardFirst; i < kForwardOne; ++i) SetEntry(i, kEndOfCell);
  for (int i = kBackwardOne + 1; i <= kBackwardLast; ++i) SetEntry(i, kEndOfCell);
}

void CVobuSearchInfo::CutAt(std::uint32_t limit, int video, int first, int last, int vobu) {
  // The limit is inclusive: with limit 500 a distance of 500 stays and 501 is replaced. The mark
  // overwrites the whole entry, flag bits included. Entries already marked are skipped, because
  // their all-ones distance would otherwise exceed the limit.
  auto cut = [&](int i, std::uint32_t mark) {
    std::uint32_t v = GetEntry(i);
    if (IsSearchEntryUsed(v) && Distance(v) > limit) SetEntry(i, mark);
  };
  // The video link has its own mark with bit 31 set, so it cannot share the loop with the other
  // entries.
  cut(video, kEndOfCellVideo);
  for (int i = first; i <= last; ++i) cut(i, kEndOfCell);
  cut(vobu, kEndOfCell);
}

void CVobuSearchInfo::CutForwardAt(std::uint32_t limit) {
  CutAt(limit, kNextVideo, kForwardFirst, kForwardOne, kNextVobu);
}

void CVobuSearchInfo::CutBackwardAt(std::uint32_t limit) {
  CutAt(limit, kPreviousVideo, kBackwardOne, kBackwardLast, kPreviousVobu);
}

std::uint32_t CVobuSearchInfo::GetFurthestForward() const {
  std::uint32_t furthest = 0;
  // The forward entries lie together at indexes 0 to 20, so one loop covers next video, the
  // stepped entries and next VOBU.
  for (int i = kNextVideo; i <= kNextVobu; ++i) {
    std::uint32_t v = GetEntry(i);
    if (IsSearchEntryUsed(v)) furthest = std::max(furthest, Distance(v));
  }
  return furthest;
}

void CVobuSearchInfo::RelocateEntry(int i, std::uint32_t translated, bool video) {
  // A video link is always written with bit 31 set and bit 30 clear, whatever it held before.
  // Other entries keep both of their flags, so 0x80000010 translated to 0x0C becomes 0x8000000C.
  // The distance is masked to 30 bits so that it cannot spill into the flags.
  std::uint32_t flags = video ? 0x80000000u : (GetEntry(i) & 0xC0000000u);
  SetEntry(i, flags | (translated & 0x3FFFFFFFu));
}

// ---- CSyncInfo ----

std::uint16_t CSyncInfo::GetRawAudioOffset(int i) const { return GetBigEndian16(m_bytes + 2 * i); }
void CSyncInfo::SetRawAudioOffset(int i, std::uint16_t raw) { PutBigEndian16(m_bytes + 2 * i, raw); }
// The sub-picture table starts after the 8 audio offsets of 2 bytes, hence the 16. Stream 31 ends
// at byte 144, the end of the record.
std::uint32_t CSyncInfo::GetRawSubpictureOffset(int i) const { return GetBigEndian32(m_bytes + 16 + 4 * i); }
void CSyncInfo::SetRawSubpictureOffset(int i, std::uint32_t raw) { PutBigEndian32(m_bytes + 16 + 4 * i, raw); }

std::int32_t CSyncInfo::GetAudioOffset(int i) const {
  return static_cast<std::int32_t>(FromSignMagnitude(GetRawAudioOffset(i), 15));
}

std::int64_t CSyncInfo::GetSubpictureOffset(int i) const { return FromSignMagnitude(GetRawSubpictureOffset(i), 31); }

void CSyncInfo::SetAudioOffset(int i, std::int32_t distance) {
  // Only 15 bits are left for the distance: 40000 would be stored as 7232. Sub-picture offsets
  // have 31 bits.
  SetRawAudioOffset(i, static_cast<std::uint16_t>(ToSignMagnitude(distance, 15)));
}

void CSyncInfo::SetSubpictureOffset(int i, std::int64_t distance) {
  SetRawSubpictureOffset(i, ToSignMagnitude(distance, 31));
}

void CSyncInfo::ClearAudioExcept(std::uint8_t mask) {
  for (int i = 0; i < kAudioStreams; ++i) {
    if (!(mask & (1u << i))) SetRawAudioOffset(i, 0);
  }
}

void CSyncInfo::ClearSubpicturesExcept(std::uint32_t mask) {
  for (int i = 0; i < kSubpictureStreams; ++i) {
    if (!(mask & (std::uint32_t(1) << i))) SetRawSubpictureOffset(i, 0);
  }
}

std::uint32_t CSyncInfo::GetFurthestReference() const {
  std::uint32_t furthest = 0;
  for (int i = 0; i < kAudioStreams; ++i) {
    std::uint16_t raw = GetRawAudioOffset(i);
    // Backward offsets are skipped, as they need nothing known ahead of the NAV pack. The
    // out-of-reach mark must be filtered first: its sign bit is clear, so it would pass for a
    // forward distance of 16383.
    if (IsAudioOffsetSet(raw) && !(raw & 0x8000)) furthest = std::max<std::uint32_t>(furthest, raw & 0x7FFF);
  }
  for (int i = 0; i < kSubpictureStreams; ++i) {
    std::uint32_t raw = GetRawSubpictureOffset(i);
    if (IsSubpictureOffsetSet(raw) && !(raw & 0x80000000u)) furthest = std::max(furthest, raw & 0x7FFFFFFFu);
  }
  return furthest;
}

// ---- CPci ----

void CPci::Clear() { std::memset(GetBytes(), 0, kSize); }

void CPci::ReadFromPack(const std::uint8_t sector[kSectorSize]) {
  // Copying over the object itself works because the members are laid out in pack order without
  // padding; the static_assert on the size guards this. A member added or resized in CPci shifts
  // every field after it.
  std::memcpy(GetBytes(), sector + navpack::kPciOffset, kSize);
}

void CPci::WriteToPack(std::uint8_t sector[kSectorSize]) const {
  std::memcpy(sector + navpack::kPciOffset, GetBytes(), kSize);
}

// The angle table, the highlight information and the remaining bytes of this record keep their own
// content.
void CPci::CopyGeneralInfo(const CPci& other) { std::memcpy(m_general, other.m_general, kGeneralSize); }

// The general fields sit at fixed byte offsets within m_general. The two bytes at offset 6,
// between category and UopCtl, have no accessor and travel only with whole copies.
std::uint32_t CPci::GetLbn() const { return GetBigEndian32(m_general); }
void CPci::SetLbn(std::uint32_t v) { PutBigEndian32(m_general, v); }
std::uint16_t CPci::GetCategory() const { return GetBigEndian16(m_general + 4); }
void CPci::SetCategory(std::uint16_t v) { PutBigEndian16(m_general + 4, v); }
std::uint32_t CPci::GetUopCtl() const { return GetBigEndian32(m_general + 8); }
void CPci::SetUopCtl(std::uint32_t v) { PutBigEndian32(m_general + 8, v); }
std::uint32_t CPci::GetVobuStartPtm() const { return GetBigEndian32(m_general + 12); }
void CPci::SetVobuStartPtm(std::uint32_t v) { PutBigEndian32(m_general + 12, v); }
std::uint32_t CPci::GetVobuEndPtm() const { return GetBigEndian32(m_general + 16); }
void CPci::SetVobuEndPtm(std::uint32_t v) { PutBigEndian32(m_general + 16, v); }
std::uint32_t CPci::GetSequenceEndPtm() const { return GetBigEndian32(m_general + 20); }
void CPci::SetSequenceEndPtm(std::uint32_t v) { PutBigEndian32(m_general + 20, v); }
CTimeCode CPci::GetCellElapsedTime() const { return CTimeCode(m_general + 24); }
// The time code is four bytes copied as they stand; it is not a big-endian number and must not go
// through the integer helpers.
void CPci::SetCellElapsedTime(const CTimeCode& t) { std::memcpy(m_general + 24, t.GetBytes(), 4); }

std::uint32_t CPci::GetRawAngleAddress(int i) const { return GetBigEndian32(m_angles + 4 * i); }
void CPci::SetRawAngleAddress(int i, std::uint32_t raw) { PutBigEndian32(m_angles + 4 * i, raw); }

bool CPci::HasAngleLinks() const {
  for (int i = 0; i < kAngles; ++i) {
    if (GetRawAngleAddress(i) != 0) return true;
  }
  return false;
}

std::int64_t CPci::GetAngleAddress(int i) const { return FromSignMagnitude(GetRawAngleAddress(i), 31); }
void CPci::SetAngleAddress(int i, std::int64_t distance) { SetRawAngleAddress(i, ToSignMagnitude(distance, 31)); }

std::uint32_t CPci::GetFurthestAngleReference() const {
  std::int64_t furthest = 0;
  for (int i = 0; i < kAngles; ++i) {
    // Backward addresses come out negative and never beat the starting 0. The table holds no unit
    // sizes, so the address alone is the reach, unlike in the seamless angle table.
    if (IsAngleAddress(GetRawAngleAddress(i))) furthest = std::max(furthest, GetAngleAddress(i));
  }
  return static_cast<std::uint32_t>(furthest);
}

// ---- CDsi ----

void CDsi::Clear() { std::memset(GetBytes(), 0, kSize); }

void CDsi::ReadFromPack(const std::uint8_t sector[kSectorSize]) {
  std::memcpy(GetBytes(), sector + navpack::kDsiOffset, kSize);
}

void CDsi::WriteToPack(std::uint8_t sector[kSectorSize]) const {
  std::memcpy(sector + navpack::kDsiOffset, GetBytes(), kSize);
}

std::uint32_t CDsi::GetScr() const { return GetBigEndian32(m_general); }
void CDsi::SetScr(std::uint32_t v) { PutBigEndian32(m_general, v); }
std::uint32_t CDsi::GetLbn() const { return GetBigEndian32(m_general + 4); }
void CDsi::SetLbn(std::uint32_t v) { PutBigEndian32(m_general + 4, v); }
std::uint32_t CDsi::GetVobuEnd() const { return GetBigEndian32(m_general + 8); }
void CDsi::SetVobuEnd(std::uint32_t v) { PutBigEndian32(m_general + 8, v); }

// An index outside 0 to 2 reads as 0, the same value as a reference that is not there, and the
// setter ignores it. Without the check a larger index would run into the fields that follow.
std::uint32_t CDsi::GetReferenceEnd(int i) const { return (i >= 0 && i < 3) ? GetBigEndian32(m_general + 12 + 4 * i) : 0; }

void CDsi::SetReferenceEnd(int i, std::uint32_t v) {
  if (i >= 0 && i < 3) PutBigEndian32(m_general + 12 + 4 * i, v);
}

std::uint16_t CDsi::GetVobId() const { return GetBigEndian16(m_general + 24); }
void CDsi::SetVobId(std::uint16_t v) { PutBigEndian16(m_general + 24, v); }
CTimeCode CDsi::GetCellElapsedTime() const { return CTimeCode(m_general + 28); }
void CDsi::SetCellElapsedTime(const CTimeCode& t) { std::memcpy(m_general + 28, t.GetBytes(), 4); }

std::uint16_t CDsi::GetSeamlessCategory() const { return GetBigEndian16(m_playback); }
// The category is stored big-endian, so its first byte is the high one: this test equals bit
// 0x4000 of GetSeamlessCategory.
bool CDsi::IsInterleaved() const { return (m_playback[0] & kCategoryInterleaved) != 0; }
void CDsi::SetSeamlessCategory(std::uint16_t v) { PutBigEndian16(m_playback, v); }
std::uint32_t CDsi::GetIlvuEnd() const { return GetBigEndian32(m_playback + 2); }
void CDsi::SetIlvuEnd(std::uint32_t v) { PutBigEndian32(m_playback + 2, v); }
std::uint32_t CDsi::GetNextIlvuStart() const { return GetBigEndian32(m_playback + 6); }
void CDsi::SetNextIlvuStart(std::uint32_t v) { PutBigEndian32(m_playback + 6, v); }
std::uint16_t CDsi::GetNextIlvuSize() const { return GetBigEndian16(m_playback + 10); }
void CDsi::SetNextIlvuSize(std::uint16_t v) { PutBigEndian16(m_playback + 10, v); }
std::uint32_t CDsi::GetVobStartPtm() const { return GetBigEndian32(m_playback + 12); }
void CDsi::SetVobStartPtm(std::uint32_t v) { PutBigEndian32(m_playback + 12, v); }
std::uint32_t CDsi::GetVobEndPtm() const { return GetBigEndian32(m_playback + 16); }
void CDsi::SetVobEndPtm(std::uint32_t v) { PutBigEndian32(m_playback + 16, v); }

std::uint32_t CDsi::GetAudioGap(int s, int field) const {
  if (s < 0 || s >= 8 || field < 0 || field >= 4) return 0;
  // Each stream has 16 bytes, four fields of 4, after the 20 bytes of fixed fields. Stream 2,
  // field 1 is at 20 + 32 + 4 = 56; stream 7, field 3 ends at byte 148, the end of m_playback.
  return GetBigEndian32(m_playback + 20 + 16 * s + 4 * field);
}

void CDsi::SetAudioGap(int s, int field, std::uint32_t v) {
  if (s >= 0 && s < 8 && field >= 0 && field < 4) PutBigEndian32(m_playback + 20 + 16 * s + 4 * field, v);
}

void CDsi::ClearAudioGapsExcept(std::uint8_t mask) {
  for (int s = 0; s < 8; ++s) {
    // A set mask bit keeps the stream: mask 0x05 keeps streams 0 and 2 and zeroes the 16 bytes of
    // each other one.
    if (!(mask & (1u << s))) std::memset(m_playback + 20 + 16 * s, 0, 16);
  }
}

void CDsi::DropAudioStreams(std::uint8_t mask) {
  ClearAudioGapsExcept(mask);
  m_sync.ClearAudioExcept(mask);
}

void CDsi::DropSubpictureStreams(std::uint32_t mask) { m_sync.ClearSubpicturesExcept(mask); }

namespace {
// The last unit of an interleaved block says "end of interleaving" with all-ones fields; a size of 0
// or all ones gives no length.
constexpr std::uint32_t kNoNextUnit = 0xFFFFFFFFu;
bool IsUnitSize(std::uint32_t size) { return size != 0 && size != 0xFFFFu; }

// The interleaved unit's end and the next unit of the angle are translated with their last sector
// (which may be left out itself): the sector after each must be known. An all-ones unit end (a
// damaged pack) names no sector.
std::uint32_t FurthestUnitReference(const CDsi& dsi) {
  const std::uint32_t end = dsi.GetIlvuEnd();
  // An end of 99 asks for sector 100 to be known. The sum is 64-bit so that adding 1 or a unit
  // size cannot wrap to a small number.
  std::uint64_t furthest = end != kNoNextUnit ? std::uint64_t(end) + 1 : 0;
  const std::uint32_t start = dsi.GetNextIlvuStart();
  if (start != kNoNextUnit) {
    const std::uint32_t size = dsi.GetNextIlvuSize();
    // A next unit at 150 with size 50 ends at 199 and gives 200. When the size gives no length,
    // only the start counts.
    furthest = std::max<std::uint64_t>(furthest, IsUnitSize(size) ? std::uint64_t(start) + size : start);
  }
  // A sum past 32 bits becomes the largest 32-bit value, so an oversized reference still reads as
  // very far ahead instead of wrapping to a near one.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(furthest, std::numeric_limits<std::uint32_t>::max()));
}
}  // namespace

std::uint32_t CDsi::GetFurthestReference() const {
  // Each part returns 0 when it has no forward target, so 0 is neutral in this maximum. The
  // backward search entries are not asked.
  return std::max({GetVobuEnd(), FurthestUnitReference(*this), m_angles.GetFurthestReference(),
                   m_search.GetFurthestForward(), m_sync.GetFurthestReference()});
}

std::uint32_t navpack::FurthestReference(const std::uint8_t sector[kSectorSize]) {
  // The records are read into local copies, so the sector is not changed. Nothing here tests that
  // it is a NAV pack; the caller must know that, for instance from IsNavPack.
  CPci pci;
  pci.ReadFromPack(sector);
  CDsi dsi;
  dsi.ReadFromPack(sector);
  return std::max(pci.GetFurthestAngleReference(), dsi.GetFurthestReference());
}

// ---- Relocation through the sector map ----

namespace {

// The output size of a unit that starts a forward distance start away and holds size sectors:
// from its start to its last sector, both translated (the last inclusively, so that a left-out
// range right after the unit does not shorten it). A unit that reaches outside the material keeps
// its size as it stands, as its distances do.
std::uint32_t ForwardUnitSize(const CSectorMap& map, std::uint32_t start, std::uint32_t size) {
  // The size must be at least 1, which both callers check first. For start 10 and size 5 the last
  // sector is 14; if the map turns 10 into 10 and 14 into 13, the new size is 13 - 10 + 1 = 4.
  const std::uint64_t last = std::uint64_t(start) + size - 1;
  if (last > std::numeric_limits<std::uint32_t>::max() || !map.IsInMaterialForward(start) ||
      !map.IsInMaterialForward(static_cast<std::uint32_t>(last)))
    return size;
  return map.OldToNew(static_cast<std::uint32_t>(last)) - map.OldToNew(start) + 1;
}

// A sign-magnitude distance with its sign bit at signBit: forward distances go through OldToNew,
// backward ones through NewToOld; the sign stays.
std::uint32_t TranslateSignMagnitude(const CSectorMap& map, std::uint32_t raw, int signBit) {
  // For signBit 15 the sign is 0x8000 and sign - 1 is the magnitude mask 0x7FFF. Raw 0x8005
  // therefore becomes 0x8000 with NewToOld(5) below it. The translated distance is masked again so
  // that it cannot change the direction.
  std::uint32_t sign = std::uint32_t(1) << signBit;
  std::uint32_t magnitude = raw & (sign - 1);
  if (raw & sign) return sign | (map.NewToOld(magnitude) & (sign - 1));
  return map.OldToNew(magnitude) & (sign - 1);
}

}  // namespace

void CPci::RelocateAngles(const CSectorMap& map) {
  for (int i = 0; i < kAngles; ++i) {
    std::uint32_t raw = GetRawAngleAddress(i);
    // Empty entries and the marker are left alone: translating them could turn them into what
    // looks like a real address.
    if (IsAngleAddress(raw)) SetRawAngleAddress(i, TranslateSignMagnitude(map, raw, 31));
  }
}

void CSeamlessAngleInfo::Relocate(const CSectorMap& map) {
  for (int i = 0; i < kEntries; ++i) {
    std::uint32_t raw = GetRawAddress(i);
    if (!IsAngleAddress(raw)) continue;
    std::uint32_t magnitude = raw & 0x7FFFFFFFu;
    std::uint32_t size = GetSize(i);
    // Without a size there is no last sector to translate, so only the address moves and the size
    // stays 0.
    if (size == 0) {
      SetRawAddress(i, (raw & 0x80000000u) | (TranslateSignMagnitude(map, raw, 31) & 0x7FFFFFFFu));
      continue;
    }
    if (raw & 0x80000000u) {
      // A unit that starts before the material, or ends past it, is kept as it stands.
      if (!map.IsInMaterialBackward(magnitude) || (size > magnitude && !map.IsInMaterialForward(size - magnitude - 1)))
        continue;
      // The unit starts magnitude sectors back and ends size sectors after its start. A unit that
      // reaches past this NAV pack (only in damaged packs) ends ahead of it: that part is forward.
      // The size counts the unit's last sector itself, so it is translated inclusively: a left-out
      // range right after the unit must not shorten it.
      std::uint32_t newStart = map.NewToOld(magnitude);
      std::uint32_t newSize = 0;
      // A unit 10 back with size 4 covers 10 to 7 back, so its last sector is 10 - 4 + 1 = 7 back.
      // With size 13 it covers 10 back to 2 ahead: the last sector is 13 - 10 - 1 = 2 forward, and
      // the size is 10 + 2 plus 1 for the NAV pack's own sector. When nothing is left out, both
      // formulas return the old size.
      if (size <= magnitude)
        newSize = newStart - map.NewToOld(magnitude - size + 1) + 1;
      else
        newSize = newStart + map.OldToNew(size - magnitude - 1) + 1;
      SetRawAddress(i, 0x80000000u | (newStart & 0x7FFFFFFFu));
      SetSize(i, static_cast<std::uint16_t>(newSize));
    } else {
      std::uint32_t newStart = map.OldToNew(magnitude);
      // The size is worked out from the source distance in magnitude, not from newStart, since the
      // map expects source distances.
      std::uint32_t newSize = ForwardUnitSize(map, magnitude, size);
      SetRawAddress(i, newStart & 0x7FFFFFFFu);
      SetSize(i, static_cast<std::uint16_t>(newSize));
    }
  }
}

void CVobuSearchInfo::RelocateBackward(const CSectorMap& map) {
  // The flags are stripped before the map sees the distance, and RelocateEntry puts them back.
  // End-of-cell marks are skipped and stay as they are.
  auto relocate = [&](int i, bool video) {
    std::uint32_t v = GetEntry(i);
    if (IsSearchEntryUsed(v)) RelocateEntry(i, map.NewToOld(Distance(v)), video);
  };
  relocate(kPreviousVideo, true);
  relocate(kPreviousVobu, false);
  for (int i = kBackwardOne; i <= kBackwardLast; ++i) relocate(i, false);
}

void CVobuSearchInfo::RelocateForward(const CSectorMap& map) {
  // This handles entries 0 to 20 and RelocateBackward entries 21 to 41, so the two touch no common
  // entry and can run in either order.
  auto relocate = [&](int i, bool video) {
    std::uint32_t v = GetEntry(i);
    if (IsSearchEntryUsed(v)) RelocateEntry(i, map.OldToNew(Distance(v)), video);
  };
  relocate(kNextVideo, true);
  relocate(kNextVobu, false);
  for (int i = kForwardFirst; i <= kForwardOne; ++i) relocate(i, false);
}

void CSyncInfo::Relocate(const CSectorMap& map) {
  // A pack the output does not hold (its cell hidden, cut off or not written after this one) cannot
  // be pointed at: the stream has no pack in reach any more.
  auto reaches = [&](std::uint32_t raw, int signBit) {
    const std::uint32_t sign = std::uint32_t(1) << signBit;
    const std::uint32_t magnitude = raw & (sign - 1);
    return (raw & sign) ? map.IsWrittenBackward(magnitude) : map.IsWrittenForward(magnitude);
  };
  for (int i = 0; i < kAudioStreams; ++i) {
    std::uint16_t raw = GetRawAudioOffset(i);
    if (!IsAudioOffsetSet(raw)) continue;
    // Reach is tested on the source distance before translating, because a translated number alone
    // would not show that its target is gone. The stream then gets the out-of-reach mark and not
    // 0, which would say that the stream does not exist.
    SetRawAudioOffset(i, reaches(raw, 15) ? static_cast<std::uint16_t>(TranslateSignMagnitude(map, raw, 15))
                                          : kAudioOffsetOutOfReach);
  }
  for (int i = 0; i < kSubpictureStreams; ++i) {
    std::uint32_t raw = GetRawSubpictureOffset(i);
    if (!IsSubpictureOffsetSet(raw)) continue;
    SetRawSubpictureOffset(i, reaches(raw, 31) ? TranslateSignMagnitude(map, raw, 31) : kSubpictureOffsetOutOfReach);
  }
}

void CDsi::RelocateGeneral(const CSectorMap& map) {
  // The VOBU end is translated whatever its value: here 0 is a real distance, a VOBU that ends
  // with its NAV pack. In the reference ends below, 0 means none and is kept.
  SetVobuEnd(map.OldToNew(GetVobuEnd()));
  for (int i = 0; i < 3; ++i) {
    std::uint32_t v = GetReferenceEnd(i);
    // A reference picture past the material's end (a source cut inside the VOBU) is none.
    if (v != 0) SetReferenceEnd(i, map.IsInMaterialForward(v) ? map.OldToNew(v) : 0);
  }
}

void CDsi::RelocateSeamlessPlayback(const CSectorMap& map) {
  const std::uint32_t end = GetIlvuEnd();
  if (end != kNoNextUnit) SetIlvuEnd(map.OldToNew(end));
  // Start and size are both read before anything is written, because ForwardUnitSize below needs
  // the source start after the field already holds the translated one.
  std::uint32_t start = GetNextIlvuStart();
  std::uint32_t size = GetNextIlvuSize();
  // An all-ones start means that no unit follows, so the size field is left as it is too.
  if (start == kNoNextUnit) return;
  SetNextIlvuStart(map.OldToNew(start));
  if (!IsUnitSize(size)) return;
  SetNextIlvuSize(static_cast<std::uint16_t>(ForwardUnitSize(map, start, size)));
}

void CDsi::Relocate(const CSectorMap& map) {
  // Each step rewrites its fields in place, so this must run once per pack: a second call would
  // translate distances that are already output distances. LBN, SCR and presentation times are not
  // distances and are not touched here; they have their own setters. The PCI angle table needs its
  // own call to CPci::RelocateAngles.
  RelocateGeneral(map);
  RelocateSeamlessPlayback(map);
  m_angles.Relocate(map);
  m_search.RelocateBackward(map);
  m_search.RelocateForward(map);
  m_sync.Relocate(map);
}
