#pragma once
// Menu highlight buttons as nodes of the disc model, their project record and the button layout text
// file (.mbl) through which the buttons of a menu are exported and imported.
//
// A button carries one set of attributes per button group: the highlight information of a menu can
// describe the same buttons up to three times, for different display types of the sub-picture.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/vob/HighlightInfo.h"
#include "Shared/DynArray.h"

class CInStream;
class COutStream;
class CMessageSink;

// Link directions of the model (the highlight table orders them up, down, left, right).
enum ButtonDirection : int {
  BUTTON_LEFT = 0,
  BUTTON_RIGHT = 1,
  BUTTON_UP = 2,
  BUTTON_DOWN = 3,
};

// "left", "right", "up", "down"; "err" for anything else.
const char* ButtonDirectionName(int d);
// 0 <-> 1, 2 <-> 3; -1 for anything else.
int OppositeDirection(int d);
// 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1; -1 for anything else.
int PerpendicularDirection(int d);

// The attributes of a button in one group.
struct CButtonGroup {
  // Size of a group entry in the project record, where it is stored byte for byte:
  //   0 group id, 1-3 padding, 4/8/12/16 links left/right/up/down, 20/24/28/32 rectangle x1 y1 x2 y2,
  //   36-43 command, 44 auto action, 45-47 padding, 48 colour scheme; numbers 32-bit little-endian.
  static constexpr std::size_t kRecordSize = 52;
  // The highest neighbour index a highlight button table can hold (a 6-bit button number less 1); a
  // project record with any other link, or one below -1, is damaged.
  static constexpr std::int32_t kMaxLink = 62;

  // Display-type bits of this group in the highlight button mode (0 for the normal picture).
  std::uint8_t groupId = 0;
  // Index of the neighbour button in the same button set, from 0; -1 none. Indexed by ButtonDirection.
  std::int32_t links[4] = {0, 0, 0, 0};
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 1;
  std::int32_t y2 = 1;
  CCommandBytes command;
  std::uint8_t autoAction = 0;
  // 0 (none) to 3.
  std::int32_t colorScheme = 0;

  // One entry of a highlight button table: rectangle = start/end x and y, links from button numbers
  // (up, down, left, right from 1) to indexes (from 0) in the model's order, command, auto action and
  // colour scheme. The group id is the display type of the entry's group.
  void FromButtonInfo(const CButtonInfo& info, std::uint8_t displayType);
  // The reverse: link n + 1 for index n (so -1 becomes 0, no button); coordinates are 10-bit there.
  void ToButtonInfo(CButtonInfo& info) const;

  void ToRecord(std::uint8_t out[kRecordSize]) const;
  void FromRecord(const std::uint8_t in[kRecordSize]);
  bool operator==(const CButtonGroup& other) const;
};

// Defaults: group id 0, every link 0 (the set's first button), rectangle (0, 0)-(1, 1), empty
// command, no auto action, no colour scheme.
void ResetButtonGroup(CButtonGroup& group);

class CMenuButton : public CDvdNode {
public:
  static constexpr int kMaxGroups = 3;
  static constexpr std::uint8_t kVersion = 1;

  // A blank button (one group at the defaults) under the given button set, marked modified.
  explicit CMenuButton(CDvdNode* parent);
  // Copies type, flags, serial number, group count and the three entries.
  CMenuButton(const CMenuButton& source, CDvdNode* newParent);
  CMenuButton(const CMenuButton&) = delete;
  CMenuButton& operator=(const CMenuButton&) = delete;
  ~CMenuButton() override;

  // One group, all three entries at their defaults; marked modified.
  void Reset();

  int GetGroupCount() const { return m_groupCount; }
  // 1 to 3; other values are clamped.
  void SetGroupCount(int count);
  // g is 0..2.
  CButtonGroup& GetGroup(int g) { return m_groups[g]; }
  const CButtonGroup& GetGroup(int g) const { return m_groups[g]; }

  // Per-group setters: with n below the group count only group n changes, otherwise every group
  // below the group count. None marks the button modified (callers open an undoable change).
  void SetAutoAction(int n, std::uint8_t value);
  void SetColorScheme(int n, std::int32_t value);
  void SetCommand(int n, const CCommandBytes& value);
  void SetX1(int n, std::int32_t value);
  void SetY1(int n, std::int32_t value);
  void SetX2(int n, std::int32_t value);
  void SetY2(int n, std::int32_t value);
  // d: ButtonDirection; other d change nothing.
  void SetLink(int n, int d, std::int32_t value);
  // True when there is at most one group or every group holds group 0's value.
  bool IsAutoActionUniform() const;
  bool IsColorSchemeUniform() const;
  bool IsCommandUniform() const;
  bool IsX1Uniform() const;
  bool IsY1Uniform() const;
  bool IsX2Uniform() const;
  bool IsY2Uniform() const;
  bool IsLinkUniform(int d) const;

  // Swaps x1/x2 and y1/y2 where they are the wrong way round, in every used group.
  void NormalizeRects();
  // First used group whose id matches the display mask (mask 0: id 0; else a common bit); -1 none.
  int FindGroup(std::uint8_t mask) const;
  // Some group's command is a link, jump or call.
  bool HasJumpCommand() const;
  std::uint16_t GetUsedRegisterMask() const;
  std::uint32_t GetUsedSystemRegisterMask() const;

  // Field references: (button, 0, 0); per used group g: command (1, g), colour scheme (2, g),
  // link in direction d (3, g + 256 d).
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  // Project record: version 1, node flags, group count (32-bit), the three 52-byte group entries.
  void Save(COutStream& out) const;
  // "Unexpected archive content" for another version, a group count outside 1..3 or a short record.
  bool Load(CInStream& in, CMessageSink& sink);
  // The rules the load keeps, also kept by every edit (DVD/tree/EditLimits.h): a button has one to
  // kMaxGroups groups, and every link of each of the three entries is -1 (none) to CButtonGroup::kMaxLink.
  static bool HoldsGroups(std::int64_t count) { return count >= 1 && count <= kMaxGroups; }
  static bool LinksNameButtons(const CButtonGroup& group);

  // One group block of a layout file.
  static bool WriteText(const CButtonGroup& group, std::ostream& out);
  // Reads one group block; on false the group is unchanged. Keys a block leaves out keep the
  // defaults of ResetButtonGroup, except the rectangle, which starts at (0, 0)-(0, 0).
  static bool ReadText(CButtonGroup& group, std::istream& in);

private:
  template <typename Setter>
  void ForGroups(int n, Setter set);
  template <typename Getter>
  bool IsUniform(Getter get) const;

  friend bool ReadButtonsText(CMenuButton& button, std::istream& in);

  std::int32_t m_groupCount = 1;
  CButtonGroup m_groups[kMaxGroups];
};

// Replaces the target's buttons by copies of the source's, in order; each copy keeps its source
// button's parent, flags, serial number and groups.
void CopyButtonArray(COwningArray<CMenuButton>& target, const COwningArray<CMenuButton>& source);

// The block of one button: "{", its group blocks, "}".
bool WriteButtonsText(const CMenuButton& button, std::ostream& out);
// Reads the block of one button. Fails (button unchanged) on any syntax error, on a block without a
// group, and on more than three group blocks.
bool ReadButtonsText(CMenuButton& button, std::istream& in);

// The 8 command bytes as 16 upper-case hex digits.
std::string CommandToHex(const CCommandBytes& command);
bool WriteCommandHex(const CCommandBytes& command, std::ostream& out);
// Exactly the next 16 characters, no white space skipped; digits 0-9 and A-F only.
bool CommandFromHex(CCommandBytes& command, std::istream& in);

// The largest coordinate of a button rectangle (the highlight stores 10 bits); a menu's highlight
// holds at most CHighlightInfo::kMaxButtons buttons.
inline constexpr std::int32_t kMaxButtonCoordinate = 1023;
// True when the buttons fit a menu's highlight: at most 36 of them, and in every group a rectangle
// inside 0-1023 whose first corner is neither right of nor below the second. Otherwise an error that
// names the first fault goes to the sink.
bool CheckMenuButtons(const COwningArray<CMenuButton>& buttons, CMessageSink& sink);

// A layout file: the blocks of the buttons of one button set, in order, nothing else.
bool WriteButtonLayout(const COwningArray<CMenuButton>& buttons, std::ostream& out);
// Reads every button block of a layout file. The buttons are replaced only when at least one button
// was read, every link of the buttons read points to one of them (or is -1) and CheckMenuButtons
// accepts them; otherwise an error is reported and the buttons stay as they were. A damaged block after good ones ends the file: the
// buttons before it are taken, with a warning.
bool ReadButtonLayout(std::istream& in, CDvdNode* parent, COwningArray<CMenuButton>& buttons, CMessageSink& sink);
// The export and import commands on files: "Error saving buttons layout into file!" and "Error
// loading buttons layout from file!" when the file cannot be created or written, or opened; a file
// that could not be written is named after the text, with the reason (WithFileFailure).
bool ExportButtonLayoutFile(const std::string& path, const COwningArray<CMenuButton>& buttons, CMessageSink& sink);
bool ImportButtonLayoutFile(const std::string& path, CDvdNode* parent, COwningArray<CMenuButton>& buttons,
                            CMessageSink& sink);
