#pragma once
// The records of a program chain in an IFO file (PGCI and its tables) and of a PGC information table
// (PGCIT), held as their stored bytes. Every number is big-endian on disc; each accessor converts the
// one field it touches. Offsets inside a PGC count from the PGC's first byte, offsets inside a PGCIT
// from the table's first byte.
#include <cstddef>
#include <cstdint>

#include "Shared/ByteOrder.h"

// The prohibited user operations word (IFO byte order, UOP 0 in bit 0 of the last byte) with the
// bits the mask selects replaced; the reserved top bits of its first stored byte cleared. True when
// the stored word changed.
inline bool SetMaskedBits(std::uint8_t word[4], const std::uint8_t mask[4], const std::uint8_t bits[4]) {
  std::uint8_t next[4];
  for (int i = 0; i < 4; ++i) next[i] = static_cast<std::uint8_t>((word[i] & ~mask[i]) | bits[i]);
  // Bits 25 to 31 of the field are reserved.
  next[0] &= 0x01;
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    changed = changed || next[i] != word[i];
    word[i] = next[i];
  }
  return changed;
}

// The same for a word held in host order (UOP 0 in bit 0), as the VOB cells keep theirs.
inline bool SetMaskedBits(std::uint32_t& word, std::uint32_t mask, std::uint32_t bits) {
  std::uint8_t stored[4], storedMask[4], storedBits[4];
  PutBigEndian32(stored, word);
  PutBigEndian32(storedMask, mask);
  PutBigEndian32(storedBits, bits);
  const bool changed = SetMaskedBits(stored, storedMask, storedBits);
  word = GetBigEndian32(stored);
  return changed;
}

// PGC_GI, the general information at the start of every PGC.
//   bytes 0-1     reserved
//   byte 2        number of programs
//   byte 3        number of cells
//   bytes 4-7     playback time (BCD hh mm ss ff, frame rate in bits 7-6 of ff)
//   bytes 8-11    prohibited user operations
//   bytes 12-27   audio stream control, 8 x 2: byte 0 bit 7 available, bits 2-0 stream number
//   bytes 28-155  sub-picture stream control, 32 x 4: stream numbers (bits 4-0) for 4:3, wide,
//                 letterbox and pan-scan; bit 7 of the first byte available
//   bytes 156-157 next PGC number
//   bytes 158-159 previous PGC number
//   bytes 160-161 go-up PGC number
//   byte 162      playback mode
//   byte 163      still time
//   bytes 164-227 colour lookup table, 16 x (reserved, Y, Cr, Cb)
//   bytes 228-229 offset of the command table (0 none)
//   bytes 230-231 offset of the program map (0 none)
//   bytes 232-233 offset of the cell playback table C_PBIT (0 none)
//   bytes 234-235 offset of the cell position table C_POSIT (0 none)
class CPgcGeneralInfo {
public:
  static constexpr std::size_t kSize = 236;
  static constexpr int kAudioControls = 8;
  static constexpr int kSubpictureControls = 32;
  static constexpr std::size_t kClutSize = 64;
  // A PGC holds at most this many programs.
  static constexpr std::uint32_t kMaxPrograms = 99;

  std::uint8_t GetProgramCount() const { return m_bytes[2]; }
  void SetProgramCount(std::uint8_t n) { m_bytes[2] = n; }
  std::uint8_t GetCellCount() const { return m_bytes[3]; }
  void SetCellCount(std::uint8_t n) { m_bytes[3] = n; }
  const std::uint8_t* GetPlaybackTime() const { return m_bytes + 4; }
  std::uint8_t* GetPlaybackTime() { return m_bytes + 4; }
  const std::uint8_t* GetUserOperations() const { return m_bytes + 8; }
  std::uint8_t* GetUserOperations() { return m_bytes + 8; }

  // Audio entry i (0-7): its first byte.
  std::uint8_t GetAudioControl(int i) const { return m_bytes[12 + 2 * i]; }
  void SetAudioControl(int i, std::uint8_t v) { m_bytes[12 + 2 * i] = v; }
  // Sub-picture entry i (0-31), byte k (0 4:3, 1 wide, 2 letterbox, 3 pan-scan).
  std::uint8_t GetSubpictureControl(int i, int k) const { return m_bytes[28 + 4 * i + k]; }
  void SetSubpictureControl(int i, int k, std::uint8_t v) { m_bytes[28 + 4 * i + k] = v; }

  std::uint16_t GetNextPgc() const { return GetBigEndian16(m_bytes + 156); }
  void SetNextPgc(std::uint16_t v) { PutBigEndian16(m_bytes + 156, v); }
  std::uint16_t GetPreviousPgc() const { return GetBigEndian16(m_bytes + 158); }
  void SetPreviousPgc(std::uint16_t v) { PutBigEndian16(m_bytes + 158, v); }
  std::uint16_t GetGoUpPgc() const { return GetBigEndian16(m_bytes + 160); }
  void SetGoUpPgc(std::uint16_t v) { PutBigEndian16(m_bytes + 160, v); }
  std::uint8_t GetPlaybackMode() const { return m_bytes[162]; }
  void SetPlaybackMode(std::uint8_t v) { m_bytes[162] = v; }
  std::uint8_t GetStillTime() const { return m_bytes[163]; }
  void SetStillTime(std::uint8_t v) { m_bytes[163] = v; }
  const std::uint8_t* GetClut() const { return m_bytes + 164; }
  std::uint8_t* GetClut() { return m_bytes + 164; }

  std::uint16_t GetCommandTableOffset() const { return GetBigEndian16(m_bytes + 228); }
  void SetCommandTableOffset(std::uint16_t v) { PutBigEndian16(m_bytes + 228, v); }
  std::uint16_t GetProgramMapOffset() const { return GetBigEndian16(m_bytes + 230); }
  void SetProgramMapOffset(std::uint16_t v) { PutBigEndian16(m_bytes + 230, v); }
  std::uint16_t GetCellPlaybackOffset() const { return GetBigEndian16(m_bytes + 232); }
  void SetCellPlaybackOffset(std::uint16_t v) { PutBigEndian16(m_bytes + 232, v); }
  std::uint16_t GetCellPositionOffset() const { return GetBigEndian16(m_bytes + 234); }
  void SetCellPositionOffset(std::uint16_t v) { PutBigEndian16(m_bytes + 234, v); }

  const std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint8_t* GetBytes() { return m_bytes; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CPgcGeneralInfo) == CPgcGeneralInfo::kSize);

// PGC_CMDT header; the commands follow, 8 bytes each: the pre commands, the post commands, then the
// cell commands.
//   bytes 0-1 number of pre commands
//   bytes 2-3 number of post commands
//   bytes 4-5 number of cell commands
//   bytes 6-7 end address: offset of the table's last byte, 8 + 8 x (all commands) - 1
class CPgcCommandTableHeader {
public:
  static constexpr std::size_t kSize = 8;
  static constexpr std::size_t kCommandSize = 8;

  std::uint16_t GetPreCount() const { return GetBigEndian16(m_bytes); }
  void SetPreCount(std::uint16_t v) { PutBigEndian16(m_bytes, v); }
  std::uint16_t GetPostCount() const { return GetBigEndian16(m_bytes + 2); }
  void SetPostCount(std::uint16_t v) { PutBigEndian16(m_bytes + 2, v); }
  std::uint16_t GetCellCount() const { return GetBigEndian16(m_bytes + 4); }
  void SetCellCount(std::uint16_t v) { PutBigEndian16(m_bytes + 4, v); }
  std::uint16_t GetEndAddress() const { return GetBigEndian16(m_bytes + 6); }
  void SetEndAddress(std::uint16_t v) { PutBigEndian16(m_bytes + 6, v); }

  const std::uint8_t* GetBytes() const { return m_bytes; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CPgcCommandTableHeader) == CPgcCommandTableHeader::kSize);

// C_PBI, one entry of the cell playback table.
//   byte 0      cell category: bits 7-6 block mode, bits 5-4 block type, bit 3 seamless playback,
//               bit 2 interleaved, bit 1 STC discontinuity, bit 0 seamless angle change
//   byte 1      bit 5 restricted; the other bits 0
//   byte 2      cell still time
//   byte 3      cell command number (from 1, 0 none)
//   bytes 4-7   cell playback time (BCD)
//   bytes 8-11  first VOBU start sector
//   bytes 12-15 first ILVU end sector
//   bytes 16-19 last VOBU start sector
//   bytes 20-23 last VOBU end sector
class CCellPlaybackInfo {
public:
  static constexpr std::size_t kSize = 24;

  // Block mode and type as they combine in byte 0 for the cells of an angle block.
  static constexpr std::uint8_t kFirstAngleCell = 0x50;
  static constexpr std::uint8_t kMiddleAngleCell = 0x90;
  static constexpr std::uint8_t kLastAngleCell = 0xD0;
  static constexpr std::uint8_t kSeamless = 0x08;
  static constexpr std::uint8_t kInterleaved = 0x04;
  static constexpr std::uint8_t kStcDiscontinuity = 0x02;
  static constexpr std::uint8_t kSeamlessAngle = 0x01;
  static constexpr std::uint8_t kRestricted = 0x20;

  std::uint8_t GetCategory() const { return m_bytes[0]; }
  void SetCategory(std::uint8_t v) { m_bytes[0] = v; }
  bool IsSeamless() const { return (m_bytes[0] & kSeamless) != 0; }
  bool IsRestricted() const { return (m_bytes[1] & kRestricted) != 0; }
  void SetRestricted(bool on) { m_bytes[1] = on ? kRestricted : 0; }
  std::uint8_t GetStillTime() const { return m_bytes[2]; }
  void SetStillTime(std::uint8_t v) { m_bytes[2] = v; }
  std::uint8_t GetCommandNumber() const { return m_bytes[3]; }
  void SetCommandNumber(std::uint8_t v) { m_bytes[3] = v; }
  const std::uint8_t* GetPlaybackTime() const { return m_bytes + 4; }
  std::uint8_t* GetPlaybackTime() { return m_bytes + 4; }
  std::uint32_t GetFirstVobuStart() const { return GetBigEndian32(m_bytes + 8); }
  void SetFirstVobuStart(std::uint32_t v) { PutBigEndian32(m_bytes + 8, v); }
  std::uint32_t GetFirstIlvuEnd() const { return GetBigEndian32(m_bytes + 12); }
  void SetFirstIlvuEnd(std::uint32_t v) { PutBigEndian32(m_bytes + 12, v); }
  std::uint32_t GetLastVobuStart() const { return GetBigEndian32(m_bytes + 16); }
  void SetLastVobuStart(std::uint32_t v) { PutBigEndian32(m_bytes + 16, v); }
  std::uint32_t GetLastVobuEnd() const { return GetBigEndian32(m_bytes + 20); }
  void SetLastVobuEnd(std::uint32_t v) { PutBigEndian32(m_bytes + 20, v); }

  const std::uint8_t* GetBytes() const { return m_bytes; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CCellPlaybackInfo) == CCellPlaybackInfo::kSize);

// C_POSI, one entry of the cell position table.
//   bytes 0-1 VOB id
//   byte 2    reserved
//   byte 3    cell id
class CCellPositionInfo {
public:
  static constexpr std::size_t kSize = 4;

  std::uint16_t GetVobId() const { return GetBigEndian16(m_bytes); }
  void SetVobId(std::uint16_t v) { PutBigEndian16(m_bytes, v); }
  std::uint8_t GetCellId() const { return m_bytes[3]; }
  void SetCellId(std::uint8_t v) { m_bytes[3] = v; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CCellPositionInfo) == CCellPositionInfo::kSize);

// PGCIT header; n search pointers follow, then the PGCs.
//   bytes 0-1 number of PGCs
//   bytes 2-3 reserved
//   bytes 4-7 end address: offset of the table's last byte
class CPgcInfoTableHeader {
public:
  static constexpr std::size_t kSize = 8;

  std::uint16_t GetPgcCount() const { return GetBigEndian16(m_bytes); }
  void SetPgcCount(std::uint16_t v) { PutBigEndian16(m_bytes, v); }
  std::uint32_t GetEndAddress() const { return GetBigEndian32(m_bytes + 4); }
  void SetEndAddress(std::uint32_t v) { PutBigEndian32(m_bytes + 4, v); }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CPgcInfoTableHeader) == CPgcInfoTableHeader::kSize);

// PGCI_SRP, the search pointer of one PGC in a PGCIT.
//   byte 0    PGC category: title number and entry bit, or menu type and entry bit
//   byte 1    0
//   bytes 2-3 parental management mask
//   bytes 4-7 offset of the PGC from the start of the table
class CPgcSearchPointer {
public:
  static constexpr std::size_t kSize = 8;

  std::uint8_t GetCategory() const { return m_bytes[0]; }
  void SetCategory(std::uint8_t v) { m_bytes[0] = v; }
  std::uint16_t GetParentalMask() const { return GetBigEndian16(m_bytes + 2); }
  void SetParentalMask(std::uint16_t v) { PutBigEndian16(m_bytes + 2, v); }
  std::uint32_t GetPgcOffset() const { return GetBigEndian32(m_bytes + 4); }
  void SetPgcOffset(std::uint32_t v) { PutBigEndian32(m_bytes + 4, v); }

  const std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint8_t* GetBytes() { return m_bytes; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CPgcSearchPointer) == CPgcSearchPointer::kSize);

// The 4 bytes a PGC takes from its list and its search pointer: menu flag, category, parental mask
// (host order).
struct CPgcCategory {
  std::uint8_t menu = 0;
  std::uint8_t category = 0;
  std::uint16_t parentalMask = 0;
};

// From a search pointer, with the menu flag of the list.
CPgcCategory ReadPgcCategory(const CPgcSearchPointer& pointer, std::uint8_t menu);
// Category byte, a zero byte and the mask, into a search pointer.
void WritePgcCategory(const CPgcCategory& category, CPgcSearchPointer& pointer);
