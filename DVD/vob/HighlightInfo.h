#pragma once
// Highlight information (HLI) of a menu VOBU's presentation control information, its 18-byte button
// entries, the three button colour schemes and their text file form (.mct).
//
// Both records hold the bytes exactly as they stand in the navigation pack (big-endian, bit fields in
// place); every accessor converts the one field it touches, so a record read from a VOB is written
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "DVD/commands/NavCommand.h"

// One button entry of the button table.
//   byte 0: bits 7-6 colour scheme (0 none, 1-3), bits 5-0 start x bits 9-4
//   byte 1: bits 7-4 start x bits 3-0, bits 3-2 reserved, bits 1-0 end x bits 9-8
//   byte 2: end x bits 7-0
//   byte 3: bits 7-6 auto action mode, bits 5-0 start y bits 9-4
//   byte 4: bits 7-4 start y bits 3-0, bits 3-2 reserved, bits 1-0 end y bits 9-8
//   byte 5: end y bits 7-0
//   bytes 6-9: button above, below, left, right (numbers from 1, low 6 bits)
//   bytes 10-17: the button command
class CButtonInfo {
public:
  static constexpr std::size_t kSize = 18;

  // Link positions of the highlight table (the model's buttons number their directions differently).
  enum Link { LINK_UP = 0, LINK_DOWN = 1, LINK_LEFT = 2, LINK_RIGHT = 3 };

  std::uint16_t GetStartX() const;
  std::uint16_t GetEndX() const;
  std::uint16_t GetStartY() const;
  std::uint16_t GetEndY() const;
  // 10-bit values; higher bits of v are dropped.
  void SetStartX(std::uint16_t v);
  void SetEndX(std::uint16_t v);
  void SetStartY(std::uint16_t v);
  void SetEndY(std::uint16_t v);

  bool IsAutoAction() const { return (m_bytes[3] & 0xC0) != 0; }
  void SetAutoAction(bool on) { m_bytes[3] = static_cast<std::uint8_t>((m_bytes[3] & 0x3F) | (on ? 0x40 : 0)); }
  std::uint8_t GetColorScheme() const { return static_cast<std::uint8_t>(m_bytes[0] >> 6); }
  void SetColorScheme(std::uint8_t scheme) {
    m_bytes[0] = static_cast<std::uint8_t>((m_bytes[0] & 0x3F) | ((scheme & 3) << 6));
  }
  // p: LINK_UP..LINK_RIGHT; other p read 0 and change nothing.
  std::uint8_t GetLink(int p) const { return (p >= 0 && p < 4) ? static_cast<std::uint8_t>(m_bytes[6 + p] & 0x3F) : 0; }
  // Stores n & 0x3F and clears the two reserved bits.
  void SetLink(int p, std::uint32_t n) {
    if (p >= 0 && p < 4) m_bytes[6 + p] = static_cast<std::uint8_t>(n & 0x3F);
  }

  const std::uint8_t* GetCommandBytes() const { return m_bytes + 10; }
  void SetCommandBytes(const std::uint8_t command[8]);
  CCommandBytes GetCommand() const { return CCommandBytes(m_bytes + 10); }
  void SetCommand(const CCommandBytes& command) { SetCommandBytes(command.m_bytes); }

  const std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint8_t* GetBytes() { return m_bytes; }

private:
  std::uint8_t m_bytes[kSize] = {};
};
static_assert(sizeof(CButtonInfo) == CButtonInfo::kSize);

// The 694-byte HLI image (PCI byte 96 onwards).
class CHighlightInfo {
public:
  static constexpr std::size_t kSize = 694;
  static constexpr std::size_t kColorTableOffset = 22;
  static constexpr std::size_t kColorTableSize = 24;
  static constexpr std::size_t kButtonTableOffset = 46;
  static constexpr int kMaxButtons = 36;

  // Zero everything (every button command becomes the empty command).
  void Clear();

  // hli_ss: the whole 16-bit status word (the status proper is in the low two bits).
  std::uint16_t GetStatus() const;
  void SetStatus(std::uint16_t v);
  std::uint32_t GetStartPtm() const;
  void SetStartPtm(std::uint32_t v);
  std::uint32_t GetEndPtm() const;
  void SetEndPtm(std::uint32_t v);
  std::uint32_t GetSelectEndPtm() const;
  void SetSelectEndPtm(std::uint32_t v);

  // Number of button groups, bits 5-4 of byte 14 (1 to 3 on a valid disc).
  int GetGroupCount() const { return (m_head[14] >> 4) & 3; }
  // Stores n & 3 there and keeps the other bits.
  void SetGroupCount(int n);
  // Display type of group k (0..2); 0 for any other k.
  std::uint8_t GetGroupMode(int k) const;
  // Stores the low 3 bits of type; other k change nothing.
  void SetGroupMode(int k, std::uint8_t type);

  std::uint8_t GetButtonOffset() const { return m_head[16]; }
  void SetButtonOffset(std::uint8_t v) { m_head[16] = v; }
  std::uint8_t GetButtonCount() const { return m_head[17]; }
  void SetButtonCount(std::uint8_t v) { m_head[17] = v; }
  std::uint8_t GetNumericButtonCount() const { return m_head[18]; }
  void SetNumericButtonCount(std::uint8_t v) { m_head[18] = v; }
  std::uint8_t GetForcedSelectButton() const { return m_head[20]; }
  void SetForcedSelectButton(std::uint8_t v) { m_head[20] = v; }
  std::uint8_t GetForcedActionButton() const { return m_head[21]; }
  void SetForcedActionButton(std::uint8_t v) { m_head[21] = v; }

  // The 24-byte colour table: 3 schemes of 8 bytes, scheme n (1..3) at 8 x (n - 1).
  const std::uint8_t* GetColorTable() const { return m_head + kColorTableOffset; }
  std::uint8_t* GetColorTable() { return m_head + kColorTableOffset; }
  void SetColorTable(const std::uint8_t table[kColorTableSize]);

  // Entries per group with the stored group count (36, 18, 12); 0 when the count is 0.
  int GetButtonsPerGroup() const;
  // Button b (from 1) of group k: entry k x (36 / groups) + b - 1. Null when the stored group count
  // is 0, k is not below it, or b lies outside 1..36 / groups, so a damaged HLI cannot lead outside
  // the button table.
  CButtonInfo* GetButtonInfo(int k, int b);
  const CButtonInfo* GetButtonInfo(int k, int b) const;
  // Entry i (0..35) of the button table, whatever the group count; null outside.
  CButtonInfo* GetButtonEntry(int i);
  const CButtonInfo* GetButtonEntry(int i) const;

  // The whole 694-byte image.
  const std::uint8_t* GetBytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
  std::uint8_t* GetBytes() { return reinterpret_cast<std::uint8_t*>(this); }

private:
  // General information (bytes 0-21) and colour table (22-45), then the button table.
  std::uint8_t m_head[kButtonTableOffset] = {};
  CButtonInfo m_buttons[kMaxButtons];
};
static_assert(sizeof(CHighlightInfo) == CHighlightInfo::kSize);

// Colour scheme nibbles. e: the 8 bytes of one scheme; t: pixel type 0..3 (background, pattern,
// emphasis 1, emphasis 2); m: 0 selection colours, 1 action colours. Values are 4-bit.
std::uint8_t GetSchemeColor(const std::uint8_t e[8], int t, int m);
std::uint8_t GetSchemeContrast(const std::uint8_t e[8], int t, int m);
void SetSchemeColor(std::uint8_t e[8], int t, int m, std::uint8_t v);
void SetSchemeContrast(std::uint8_t e[8], int t, int m, std::uint8_t v);

// Colour scheme text (.mct): "{", three scheme lines "   {b0 b1 ... b7 }", "}".
bool WriteSchemeText(const std::uint8_t scheme[8], std::ostream& out);
bool WriteColorSchemesText(const std::uint8_t table[24], std::ostream& out);
// Both leave the target unchanged on any mismatch and issue no message.
bool ReadSchemeText(std::uint8_t scheme[8], std::istream& in);
bool ReadColorSchemesText(std::uint8_t table[24], std::istream& in);

// The import and export commands of a menu's colour schemes, as files. On failure the sink gets
// "Error importing color table." or "Error exporting color table." and the table is unchanged; a
// file that could not be written is named after the text, with the reason (WithFileFailure).
class CMessageSink;
bool ImportColorSchemesFile(const std::string& path, std::uint8_t table[24], CMessageSink& sink);
bool ExportColorSchemesFile(const std::string& path, const std::uint8_t table[24], CMessageSink& sink);
