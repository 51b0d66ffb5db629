#pragma once
// The navigation pack of a VOBU: presentation control information (PCI) and data search information
// (DSI), held as the bytes they are in the pack. They are copied in and out with plain byte copies and
// never converted as a whole; each accessor converts the one big-endian field it reads or writes.
//
// Every address in them is a sector distance relative to the NAV pack itself. When the VOB writer
// leaves sectors out of (or inserts sectors into) its output, each distance is translated through the
// writer's sector map, positioned at the NAV pack's source sector.
#include <cstddef>
#include <cstdint>

#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/HighlightInfo.h"
#include "Shared/DvdSector.h"

class CSectorMap;

namespace navpack {

// Layout of a NAV pack: pack header (14 bytes), system header (24), PCI packet (private stream 2,
// sub-stream 0), DSI packet (private stream 2, sub-stream 1).
constexpr std::size_t kSystemHeaderOffset = 0x00E;
constexpr std::size_t kPciPacketOffset = 0x026;
constexpr std::size_t kPciSubstreamOffset = 0x02C;
constexpr std::size_t kPciOffset = 0x02D;
constexpr std::size_t kDsiPacketOffset = 0x400;
constexpr std::size_t kDsiSubstreamOffset = 0x406;
constexpr std::size_t kDsiOffset = 0x407;
constexpr std::size_t kDsiPacketDataSize = 1017;

// The pack begins with a pack header and carries a PCI packet and a DSI packet where a NAV pack does.
bool IsNavPack(const std::uint8_t sector[kSectorSize]);
// The furthest sector ahead of the NAV pack that any of its distances reaches (its angles' and its
// DSI's, CPci::GetFurthestAngleReference and CDsi::GetFurthestReference): where its layout must be
// known before the pack can be relocated.
std::uint32_t FurthestReference(const std::uint8_t sector[kSectorSize]);

}  // namespace navpack

// True when the first packet of the pack (after the header and its stuffing) is the video stream.
bool IsVideoPack(const std::uint8_t sector[kSectorSize]);

// ---- Data search information sub-records ----

// Seamless angle table: 9 entries of a 4-byte sign-magnitude address (bit 31: backward) and a 2-byte
// size in sectors. Address 0 is an empty entry; 0x7FFFFFFF is a marker that no translation or
// reference computation touches.
class CSeamlessAngleInfo {
public:
  static constexpr int kEntries = 9;
  static constexpr std::size_t kSize = 54;

  void Clear();
  // Index of the last entry with a non-zero address + 1; 0 when none.
  int GetCount() const;
  // Some entry has a non-zero address: the VOBU belongs to a seamless multi-angle block.
  bool IsUsed() const;
  std::uint32_t GetRawAddress(int i) const;
  void SetRawAddress(int i, std::uint32_t raw);
  // Signed distance (negative when bit 31 is set).
  std::int64_t GetAddress(int i) const;
  void SetAddress(int i, std::int64_t distance);
  std::uint16_t GetSize(int i) const;
  void SetSize(int i, std::uint16_t size);

  // Largest signed address + size over the entries that are neither 0 nor 0x7FFFFFFF; 0 when none is
  // larger.
  std::uint32_t GetFurthestReference() const;
  void Relocate(const CSectorMap& map);

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CSeamlessAngleInfo) == CSeamlessAngleInfo::kSize);

// True unless the low 30 bits are all ones (the end-of-cell mark). 0 is a used entry.
constexpr bool IsSearchEntryUsed(std::uint32_t value) { return (value & 0x3FFFFFFFu) != 0x3FFFFFFFu; }

// VOBU search information: 42 entries of 4 bytes. Bits 0-29 a sector distance, bit 31 set when the
// target VOBU holds video, bit 30 the standard's second flag.
class CVobuSearchInfo {
public:
  static constexpr int kEntries = 42;
  static constexpr std::size_t kSize = 168;
  // Entry indexes.
  static constexpr int kNextVideo = 0;
  static constexpr int kForwardFirst = 1;   // 240 half-seconds ahead; entries 1..19 go down to 1
  static constexpr int kForwardOne = 19;    // the next half-second step
  static constexpr int kNextVobu = 20;
  static constexpr int kPreviousVobu = 21;
  static constexpr int kBackwardOne = 22;   // entries 22..40 go from 1 up to 240
  static constexpr int kBackwardLast = 40;
  static constexpr int kPreviousVideo = 41;
  static constexpr std::uint32_t kEndOfCell = 0x3FFFFFFFu;
  static constexpr std::uint32_t kEndOfCellVideo = 0xBFFFFFFFu;

  std::uint32_t GetEntry(int i) const;
  void SetEntry(int i, std::uint32_t value);
  static constexpr std::uint32_t Distance(std::uint32_t value) { return value & 0x3FFFFFFFu; }

  // End-of-cell marks everywhere but in the four entries that link the VOBU to its neighbours
  // (forward 1, next VOBU, previous VOBU, backward 1).
  void SetEndOfCell();
  // Used entries of one direction whose distance exceeds limit become end-of-cell marks.
  void CutForwardAt(std::uint32_t limit);
  void CutBackwardAt(std::uint32_t limit);
  // Largest distance among the used forward entries (next video, the 19 forward, next VOBU).
  std::uint32_t GetFurthestForward() const;
  void RelocateBackward(const CSectorMap& map);
  void RelocateForward(const CSectorMap& map);

private:
  void CutAt(std::uint32_t limit, int video, int first, int last, int vobu);
  void RelocateEntry(int i, std::uint32_t translated, bool video);
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CVobuSearchInfo) == CVobuSearchInfo::kSize);

// Synchronous information: 8 audio offsets of 2 bytes (bit 15 backward, bits 0-14 distance; 0 and
// 0x3FFF mean none), then 32 sub-picture offsets of 4 bytes (bit 31 backward, bits 0-30 distance; 0,
// 0x3FFFFFFF and 0x7FFFFFFF mean none).
class CSyncInfo {
public:
  static constexpr int kAudioStreams = 8;
  static constexpr int kSubpictureStreams = 32;
  static constexpr std::size_t kSize = 144;

  std::uint16_t GetRawAudioOffset(int i) const;
  void SetRawAudioOffset(int i, std::uint16_t raw);
  std::uint32_t GetRawSubpictureOffset(int i) const;
  void SetRawSubpictureOffset(int i, std::uint32_t raw);
  std::int32_t GetAudioOffset(int i) const;
  std::int64_t GetSubpictureOffset(int i) const;
  void SetAudioOffset(int i, std::int32_t distance);
  void SetSubpictureOffset(int i, std::int64_t distance);

  // The offsets of a stream without a pack in reach (0 is a stream that is not there).
  static constexpr std::uint16_t kAudioOffsetOutOfReach = 0x3FFF;
  static constexpr std::uint32_t kSubpictureOffsetOutOfReach = 0x3FFFFFFFu;

  static constexpr bool IsAudioOffsetSet(std::uint16_t raw) { return raw != 0 && raw != kAudioOffsetOutOfReach; }
  static constexpr bool IsSubpictureOffsetSet(std::uint32_t raw) {
    return raw != 0 && raw != kSubpictureOffsetOutOfReach && raw != 0x7FFFFFFFu;
  }

  // Zero the offsets of the streams whose mask bit is clear.
  void ClearAudioExcept(std::uint8_t mask);
  void ClearSubpicturesExcept(std::uint32_t mask);
  std::uint32_t GetFurthestReference() const;
  // Every offset set through the map; one to a pack the map leaves out becomes out of reach.
  void Relocate(const CSectorMap& map);

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CSyncInfo) == CSyncInfo::kSize);

// ---- PCI ----

class CPci {
public:
  static constexpr std::size_t kSize = 979;
  static constexpr std::size_t kGeneralSize = 60;
  static constexpr int kAngles = 9;

  void Clear();
  // Plain byte copies out of and into a 2048-byte NAV pack.
  void ReadFromPack(const std::uint8_t sector[kSectorSize]);
  void WriteToPack(std::uint8_t sector[kSectorSize]) const;
  // Copies only the 60-byte general information.
  void CopyGeneralInfo(const CPci& other);

  // nv_pck_lbn: sector of this NAV pack in the VOB file set of its domain.
  std::uint32_t GetLbn() const;
  void SetLbn(std::uint32_t v);
  std::uint16_t GetCategory() const;
  void SetCategory(std::uint16_t v);
  std::uint32_t GetUopCtl() const;
  void SetUopCtl(std::uint32_t v);
  std::uint32_t GetVobuStartPtm() const;
  void SetVobuStartPtm(std::uint32_t v);
  std::uint32_t GetVobuEndPtm() const;
  void SetVobuEndPtm(std::uint32_t v);
  std::uint32_t GetSequenceEndPtm() const;
  void SetSequenceEndPtm(std::uint32_t v);
  CTimeCode GetCellElapsedTime() const;
  void SetCellElapsedTime(const CTimeCode& t);
  const std::uint8_t* GetIsrc() const { return m_general + 28; }

  // Non-seamless angle table: 9 sign-magnitude addresses (bit 31 backward); 0 and 0x7FFFFFFF are no
  // addresses.
  std::uint32_t GetRawAngleAddress(int i) const;
  void SetRawAngleAddress(int i, std::uint32_t raw);
  // Some entry is not 0 (0x7FFFFFFF counts as set).
  bool HasAngleLinks() const;
  std::int64_t GetAngleAddress(int i) const;
  void SetAngleAddress(int i, std::int64_t distance);
  // Largest forward distance among the entries that are neither 0 nor 0x7FFFFFFF; 0 when none.
  std::uint32_t GetFurthestAngleReference() const;
  // Forward d becomes OldToNew (d), backward -d becomes -NewToOld (d); 0 and 0x7FFFFFFF stay.
  void RelocateAngles(const CSectorMap& map);

  CHighlightInfo& GetHli() { return m_hli; }
  const CHighlightInfo& GetHli() const { return m_hli; }

  // The whole record as stored.
  const std::uint8_t* GetBytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
  std::uint8_t* GetBytes() { return reinterpret_cast<std::uint8_t*>(this); }

private:
  std::uint8_t m_general[kGeneralSize] = {};
  std::uint8_t m_angles[4 * kAngles] = {};
  CHighlightInfo m_hli;
  [[maybe_unused]] std::uint8_t m_reci[189] = {};  // read and written through GetBytes
};
static_assert(sizeof(CPci) == CPci::kSize);

// ---- DSI ----

class CDsi {
public:
  static constexpr std::size_t kSize = 994;
  static constexpr std::size_t kSeamlessPlaybackSize = 148;

  // Seamless playback category, first byte.
  static constexpr std::uint8_t kCategoryPreUnit = 0x80;
  static constexpr std::uint8_t kCategoryInterleaved = 0x40;
  static constexpr std::uint8_t kCategoryUnitStart = 0x20;
  static constexpr std::uint8_t kCategoryUnitEnd = 0x10;

  void Clear();
  void ReadFromPack(const std::uint8_t sector[kSectorSize]);
  void WriteToPack(std::uint8_t sector[kSectorSize]) const;

  std::uint32_t GetScr() const;
  void SetScr(std::uint32_t v);
  std::uint32_t GetLbn() const;
  void SetLbn(std::uint32_t v);
  // vobu_ea: distance to the last sector of the VOBU.
  std::uint32_t GetVobuEnd() const;
  void SetVobuEnd(std::uint32_t v);
  // vobu_1stref_ea .. vobu_3rdref_ea (i = 0..2); 0 for another i.
  std::uint32_t GetReferenceEnd(int i) const;
  void SetReferenceEnd(int i, std::uint32_t v);
  std::uint16_t GetVobId() const;
  void SetVobId(std::uint16_t v);
  std::uint8_t GetCellId() const { return m_general[27]; }
  void SetCellId(std::uint8_t v) { m_general[27] = v; }
  CTimeCode GetCellElapsedTime() const;
  void SetCellElapsedTime(const CTimeCode& t);

  // Seamless playback information.
  std::uint16_t GetSeamlessCategory() const;
  void SetSeamlessCategory(std::uint16_t v);
  // The VOBU belongs to an interleaved unit (kCategoryInterleaved in the category's first byte).
  bool IsInterleaved() const;
  std::uint32_t GetIlvuEnd() const;
  void SetIlvuEnd(std::uint32_t v);
  std::uint32_t GetNextIlvuStart() const;
  void SetNextIlvuStart(std::uint32_t v);
  std::uint16_t GetNextIlvuSize() const;
  void SetNextIlvuSize(std::uint16_t v);
  std::uint32_t GetVobStartPtm() const;
  void SetVobStartPtm(std::uint32_t v);
  std::uint32_t GetVobEndPtm() const;
  void SetVobEndPtm(std::uint32_t v);
  // Audio gaps of stream s (0..7): field 0 stop time 1, 1 stop time 2, 2 gap length 1, 3 gap length 2.
  std::uint32_t GetAudioGap(int s, int field) const;
  void SetAudioGap(int s, int field, std::uint32_t v);
  void ClearAudioGapsExcept(std::uint8_t mask);

  CSeamlessAngleInfo& GetSeamlessAngles() { return m_angles; }
  const CSeamlessAngleInfo& GetSeamlessAngles() const { return m_angles; }
  CVobuSearchInfo& GetSearchInfo() { return m_search; }
  const CVobuSearchInfo& GetSearchInfo() const { return m_search; }
  CSyncInfo& GetSyncInfo() { return m_sync; }
  const CSyncInfo& GetSyncInfo() const { return m_sync; }

  // Zero what a removed audio stream (clear mask bit) leaves: its audio gaps and its sync offset.
  void DropAudioStreams(std::uint8_t mask);
  void DropSubpictureStreams(std::uint32_t mask);

  // Largest forward sector distance any field refers to (the interleaved unit's end and the next
  // unit's end counted with their last sector): the sectors after the NAV pack whose place in the
  // output must be known before the fields are translated.
  std::uint32_t GetFurthestReference() const;
  // Translates every sector distance through the map (positioned at this NAV pack): general,
  // seamless playback, seamless angles, backward search, forward search, sync offsets.
  void Relocate(const CSectorMap& map);
  void RelocateGeneral(const CSectorMap& map);
  void RelocateSeamlessPlayback(const CSectorMap& map);

  // The whole record as stored.
  const std::uint8_t* GetBytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
  std::uint8_t* GetBytes() { return reinterpret_cast<std::uint8_t*>(this); }

private:
  std::uint8_t m_general[32] = {};
  std::uint8_t m_playback[kSeamlessPlaybackSize] = {};
  CSeamlessAngleInfo m_angles;
  CVobuSearchInfo m_search;
  CSyncInfo m_sync;
  [[maybe_unused]] std::uint8_t m_rest[448] = {};  // read and written through GetBytes
};
static_assert(sizeof(CDsi) == CDsi::kSize);
