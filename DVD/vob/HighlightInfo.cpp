/*
 * Gets and sets single fields inside raw big-endian highlight bytes, and converts the 24-byte
 * colour table to and from brace text. Several fields share a byte, so the bit-field setters merge
 * the new bits under a mask and leave the neighbouring bits alone. Lookup by group and button
 * number is turned into a flat index using the stored group count, then passes the bounds check of
 * GetButtonEntry. The text readers parse into local buffers and copy out only after the closing
 * brace, and the file functions at the end wrap them and report failures to the sink.
 */
#include "DVD/vob/HighlightInfo.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "Shared/BraceText.h"
#include "Shared/ByteOrder.h"
#include "Shared/FileFailure.h"
#include "Shared/MessageSink.h"
#include "platform/ReplacingFile.h"

// ---- CButtonInfo ----

std::uint16_t CButtonInfo::GetStartX() const {
  // The upper six bits come from byte 0 and the lower four from byte 1: 300 is 0x12C, held as 0x12
  // and 0xC, and (0x12 << 4) | 0xC gives 300 again.
  return static_cast<std::uint16_t>(((m_bytes[0] & 0x3F) << 4) | (m_bytes[1] >> 4));
}

std::uint16_t CButtonInfo::GetEndX() const {
  return static_cast<std::uint16_t>(((m_bytes[1] & 0x03) << 8) | m_bytes[2]);
}

std::uint16_t CButtonInfo::GetStartY() const {
  return static_cast<std::uint16_t>(((m_bytes[3] & 0x3F) << 4) | (m_bytes[4] >> 4));
}

std::uint16_t CButtonInfo::GetEndY() const {
  return static_cast<std::uint16_t>(((m_bytes[4] & 0x03) << 8) | m_bytes[5]);
}

void CButtonInfo::SetStartX(std::uint16_t v) {
  // The mask 0xC0 keeps the colour scheme, which shares this byte.
  m_bytes[0] = static_cast<std::uint8_t>((m_bytes[0] & 0xC0) | ((v >> 4) & 0x3F));
  // Keeping the low nibble preserves the top bits of end x, so the start and end setters can run
  // in either order.
  m_bytes[1] = static_cast<std::uint8_t>((m_bytes[1] & 0x0F) | ((v & 0x0F) << 4));
}

void CButtonInfo::SetEndX(std::uint16_t v) {
  // For 719 (0x2CF) the low two bits here become 2 and the next byte 0xCF; 0xFC keeps the low
  // nibble of start x.
  m_bytes[1] = static_cast<std::uint8_t>((m_bytes[1] & 0xFC) | ((v >> 8) & 0x03));
  m_bytes[2] = static_cast<std::uint8_t>(v);
}

void CButtonInfo::SetStartY(std::uint16_t v) {
  // Here 0xC0 preserves the auto action mode.
  m_bytes[3] = static_cast<std::uint8_t>((m_bytes[3] & 0xC0) | ((v >> 4) & 0x3F));
  m_bytes[4] = static_cast<std::uint8_t>((m_bytes[4] & 0x0F) | ((v & 0x0F) << 4));
}

void CButtonInfo::SetEndY(std::uint16_t v) {
  m_bytes[4] = static_cast<std::uint8_t>((m_bytes[4] & 0xFC) | ((v >> 8) & 0x03));
  m_bytes[5] = static_cast<std::uint8_t>(v);
}

void CButtonInfo::SetCommandBytes(const std::uint8_t command[8]) { std::memcpy(m_bytes + 10, command, 8); }

// ---- CHighlightInfo ----

void CHighlightInfo::Clear() { std::memset(GetBytes(), 0, kSize); }

// The status fills bytes 0-1 and the three 32-bit times start at 2, 6 and 10, ending just before
// the group bits in byte 14.
std::uint16_t CHighlightInfo::GetStatus() const { return GetBigEndian16(m_head); }
void CHighlightInfo::SetStatus(std::uint16_t v) { PutBigEndian16(m_head, v); }
std::uint32_t CHighlightInfo::GetStartPtm() const { return GetBigEndian32(m_head + 2); }
void CHighlightInfo::SetStartPtm(std::uint32_t v) { PutBigEndian32(m_head + 2, v); }
std::uint32_t CHighlightInfo::GetEndPtm() const { return GetBigEndian32(m_head + 6); }
void CHighlightInfo::SetEndPtm(std::uint32_t v) { PutBigEndian32(m_head + 6, v); }
std::uint32_t CHighlightInfo::GetSelectEndPtm() const { return GetBigEndian32(m_head + 10); }
void CHighlightInfo::SetSelectEndPtm(std::uint32_t v) { PutBigEndian32(m_head + 10, v); }

void CHighlightInfo::SetGroupCount(int n) {
  // A count of 4 wraps to 0, after which GetButtonInfo finds no button. No entries are moved:
  // going from one group to two makes entry 18 the first button of group 1.
  m_head[14] = static_cast<std::uint8_t>((m_head[14] & 0xCF) | ((n & 3) << 4));
}

std::uint8_t CHighlightInfo::GetGroupMode(int k) const {
  switch (k) {
    case 0: return m_head[14] & 0x07;
    case 1: return (m_head[15] >> 4) & 0x07;
    case 2: return m_head[15] & 0x07;
    default: return 0;
  }
}

void CHighlightInfo::SetGroupMode(int k, std::uint8_t type) {
  // Masking before the shift keeps an oversized type from spilling into bit 7 of byte 15 for group
  // 1.
  type &= 0x07;
  switch (k) {
    case 0: m_head[14] = static_cast<std::uint8_t>((m_head[14] & 0xF8) | type); break;
    case 1: m_head[15] = static_cast<std::uint8_t>((m_head[15] & 0x8F) | (type << 4)); break;
    case 2: m_head[15] = static_cast<std::uint8_t>((m_head[15] & 0xF8) | type); break;
    default: break;
  }
}

void CHighlightInfo::SetColorTable(const std::uint8_t table[kColorTableSize]) {
  std::memcpy(m_head + kColorTableOffset, table, kColorTableSize);
}

int CHighlightInfo::GetButtonsPerGroup() const {
  int groups = GetGroupCount();
  // The stored count is two bits wide, so besides the guarded 0 it can only be 1, 2 or 3, and each
  // divides 36 exactly.
  return groups == 0 ? 0 : kMaxButtons / groups;
}

CButtonInfo* CHighlightInfo::GetButtonInfo(int k, int b) {
  return const_cast<CButtonInfo*>(static_cast<const CHighlightInfo*>(this)->GetButtonInfo(k, b));
}

const CButtonInfo* CHighlightInfo::GetButtonInfo(int k, int b) const {
  int groups = GetGroupCount();
  if (groups == 0 || k < 0 || k >= groups) return nullptr;
  int perGroup = kMaxButtons / groups;
  if (b < 1 || b > perGroup) return nullptr;
  // With two groups, k = 1 and b = 3 give 18 + 3 - 1 = 20. The largest case, three groups with k =
  // 2 and b = 12, gives 35, the last entry.
  return GetButtonEntry(k * perGroup + b - 1);
}

CButtonInfo* CHighlightInfo::GetButtonEntry(int i) {
  return const_cast<CButtonInfo*>(static_cast<const CHighlightInfo*>(this)->GetButtonEntry(i));
}

const CButtonInfo* CHighlightInfo::GetButtonEntry(int i) const {
  if (i < 0 || i >= kMaxButtons) return nullptr;
  return &m_buttons[i];
}

// ---- Colour scheme nibbles ----

namespace {

// Byte and nibble of pixel type t in the colour (base 1) or contrast (base 3) half of word m.
std::uint8_t* SchemeByte(std::uint8_t* e, int base, int t, int m) { return e + 4 * m + base - t / 2; }

// Odd pixel types sit in the high nibble and even ones in the low. Colour of type 3 with m = 1 is
// at byte 4 + 1 - 1 = 4, high nibble; type 2 is the low nibble of that byte.
std::uint8_t GetNibble(std::uint8_t byte, int t) { return (t & 1) ? (byte >> 4) : (byte & 0x0F); }

void SetNibble(std::uint8_t& byte, int t, std::uint8_t v) {
  v &= 0x0F;
  byte = (t & 1) ? static_cast<std::uint8_t>((byte & 0x0F) | (v << 4)) : static_cast<std::uint8_t>((byte & 0xF0) | v);
}

// Must hold before SchemeByte is used, since that does no checking; within these limits its
// offsets stay in 0..7.
bool ValidTypeAndMode(int t, int m) { return t >= 0 && t < 4 && (m == 0 || m == 1); }

}  // namespace

std::uint8_t GetSchemeColor(const std::uint8_t e[8], int t, int m) {
  if (!ValidTypeAndMode(t, m)) return 0;
  return GetNibble(*SchemeByte(const_cast<std::uint8_t*>(e), 1, t, m), t);
}

std::uint8_t GetSchemeContrast(const std::uint8_t e[8], int t, int m) {
  if (!ValidTypeAndMode(t, m)) return 0;
  return GetNibble(*SchemeByte(const_cast<std::uint8_t*>(e), 3, t, m), t);
}

void SetSchemeColor(std::uint8_t e[8], int t, int m, std::uint8_t v) {
  if (ValidTypeAndMode(t, m)) SetNibble(*SchemeByte(e, 1, t, m), t, v);
}

void SetSchemeContrast(std::uint8_t e[8], int t, int m, std::uint8_t v) {
  if (ValidTypeAndMode(t, m)) SetNibble(*SchemeByte(e, 3, t, m), t, v);
}

// ---- Colour scheme text ----

bool WriteSchemeText(const std::uint8_t scheme[8], std::ostream& out) {
  out << "   {";
  // Without the cast the stream would print each byte as a character instead of a number.
  for (int i = 0; i < 8; ++i) out << static_cast<unsigned>(scheme[i]) << ' ';
  out << '}';
  return static_cast<bool>(out);
}

bool WriteColorSchemesText(const std::uint8_t table[24], std::ostream& out) {
  out << "{\n";
  for (int i = 0; i < 3; ++i) {
    if (!WriteSchemeText(table + 8 * i, out)) return false;
    out << '\n';
  }
  out << "}\n";
  return true;
}

bool ReadSchemeText(std::uint8_t scheme[8], std::istream& in) {
  if (!ExpectChar(in, '{')) return false;
  // A failure partway leaves the stream where parsing stopped; only the target bytes are
  // protected, not the read position.
  std::uint8_t values[8];
  for (auto& v : values)
    if (!ReadLowByte(in, v)) return false;
  if (!ExpectChar(in, '}')) return false;
  std::memcpy(scheme, values, 8);
  return true;
}

bool ReadColorSchemesText(std::uint8_t table[24], std::istream& in) {
  if (!ExpectChar(in, '{')) return false;
  // If the third scheme is malformed, the first two have already been parsed, but only into this
  // buffer.
  std::uint8_t scratch[24];
  for (int i = 0; i < 3; ++i) {
    if (!ReadSchemeText(scratch + 8 * i, in)) return false;
  }
  if (!ExpectChar(in, '}')) return false;
  std::memcpy(table, scratch, 24);
  return true;
}

bool ImportColorSchemesFile(const std::string& path, std::uint8_t table[24], CMessageSink& sink) {
  std::istringstream in;
  // The table is parsed only if opening succeeded, and both failures give the same message.
  if (!OpenBraceTextFile(path, in) || !ReadColorSchemesText(table, in)) {
    sink.Error("Error importing color table.");
    return false;
  }
  return true;
}

bool ExportColorSchemesFile(const std::string& path, const std::uint8_t table[24], CMessageSink& sink) {
  // Written through a replacing file: a FIFO, a socket or a device named as the target is refused,
  // neither written into, waited on nor replaced, and the message says why.
  std::ostringstream out;
  // The whole text is built in memory first, so a formatting failure returns before the target
  // path is touched.
  if (!WriteColorSchemesText(table, out)) {
    sink.Error("Error exporting color table.");
    return false;
  }
  if (!platform::ReplaceFileContents(path, out.str().data(), out.str().size())) {
    // The reason is taken from errno, so a call inserted between the failed replacement and this
    // line could overwrite it.
    sink.Error(WithFileFailure("Error exporting color table.", path, errno));
    return false;
  }
  return true;
}
