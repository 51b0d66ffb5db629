/*
 * Keeps the highlight buttons of a DVD menu as nodes with one to three attribute groups, and moves
 * them between highlight table entries, the binary project record and a brace-delimited text
 * layout. Edits go through setters that share one rule for choosing groups, while queries look at
 * the groups below the group count. The loading and text-reading paths parse into temporaries and
 * assign to the caller's objects after their checks pass, so a refused input leaves the old
 * buttons in place. For layout files, control runs from the file functions through the button list
 * to one button, one group block and its keys.
 */
#include "DVD/vob/button.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>

#include "DVD/node/DvdVisitor.h"
#include "Shared/BraceText.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/FileFailure.h"
#include "Shared/MessageSink.h"
#include "platform/ReplacingFile.h"

// ---- Directions ----

const char* ButtonDirectionName(int d) {
  switch (d) {
    case BUTTON_LEFT: return "left";
    case BUTTON_RIGHT: return "right";
    case BUTTON_UP: return "up";
    case BUTTON_DOWN: return "down";
    // A printable word instead of null lets the result go straight into a formatted message, as
    // the link check in ReadButtonLayout does.
    default: return "err";
  }
}

int OppositeDirection(int d) {
  switch (d) {
    case BUTTON_LEFT: return BUTTON_RIGHT;
    case BUTTON_RIGHT: return BUTTON_LEFT;
    case BUTTON_UP: return BUTTON_DOWN;
    case BUTTON_DOWN: return BUTTON_UP;
    default: return -1;
  }
}

// Left pairs with up and right with down, so applying the function twice gives the starting
// direction again: left (0) to up (2) to left (0).
int PerpendicularDirection(int d) {
  switch (d) {
    case BUTTON_LEFT: return BUTTON_UP;
    case BUTTON_RIGHT: return BUTTON_DOWN;
    case BUTTON_UP: return BUTTON_LEFT;
    case BUTTON_DOWN: return BUTTON_RIGHT;
    default: return -1;
  }
}

// ---- Group entries ----

void CButtonGroup::FromButtonInfo(const CButtonInfo& info, std::uint8_t displayType) {
  groupId = displayType;
  x1 = info.GetStartX();
  y1 = info.GetStartY();
  x2 = info.GetEndX();
  y2 = info.GetEndY();
  command.Set(info.GetCommandBytes());
  autoAction = info.IsAutoAction() ? 1 : 0;
  colorScheme = info.GetColorScheme();
  // The table counts buttons from 1 and uses 0 for no neighbour, the model counts from 0 and uses
  // -1. Link 5 is stored as index 4, and link 0 as -1. The links are named one by one because the
  // two sides order the directions differently.
  links[BUTTON_UP] = info.GetLink(CButtonInfo::LINK_UP) - 1;
  links[BUTTON_DOWN] = info.GetLink(CButtonInfo::LINK_DOWN) - 1;
  links[BUTTON_LEFT] = info.GetLink(CButtonInfo::LINK_LEFT) - 1;
  links[BUTTON_RIGHT] = info.GetLink(CButtonInfo::LINK_RIGHT) - 1;
}

// The group id is not written into the entry, which is why FromButtonInfo has to be given the
// display type separately. The casts to 16 bits do not check the range; CheckMenuButtons is the
// place that holds coordinates to 0-1023.
void CButtonGroup::ToButtonInfo(CButtonInfo& info) const {
  info.SetLink(CButtonInfo::LINK_UP, static_cast<std::uint32_t>(links[BUTTON_UP] + 1));
  info.SetLink(CButtonInfo::LINK_DOWN, static_cast<std::uint32_t>(links[BUTTON_DOWN] + 1));
  info.SetLink(CButtonInfo::LINK_LEFT, static_cast<std::uint32_t>(links[BUTTON_LEFT] + 1));
  info.SetLink(CButtonInfo::LINK_RIGHT, static_cast<std::uint32_t>(links[BUTTON_RIGHT] + 1));
  info.SetStartX(static_cast<std::uint16_t>(x1));
  info.SetEndX(static_cast<std::uint16_t>(x2));
  info.SetStartY(static_cast<std::uint16_t>(y1));
  info.SetEndY(static_cast<std::uint16_t>(y2));
  info.SetCommandBytes(command.m_bytes);
  info.SetAutoAction(autoAction != 0);
  info.SetColorScheme(static_cast<std::uint8_t>(colorScheme));
}

void CButtonGroup::ToRecord(std::uint8_t out[kRecordSize]) const {
  // Clearing first gives the padding at 1-3 and 45-47 a fixed value, so equal groups produce
  // identical records instead of carrying leftover stack bytes.
  std::memset(out, 0, kRecordSize);
  out[0] = groupId;
  // Offsets follow ButtonDirection: left at 4, right at 8, up at 12, down at 16. Renumbering that
  // enum would change the meaning of stored projects.
  for (int d = 0; d < 4; ++d) PutLittleEndianInt32(out + 4 + 4 * d, links[d]);
  PutLittleEndianInt32(out + 20, x1);
  PutLittleEndianInt32(out + 24, y1);
  PutLittleEndianInt32(out + 28, x2);
  PutLittleEndianInt32(out + 32, y2);
  std::memcpy(out + 36, command.m_bytes, 8);
  out[44] = autoAction;
  PutLittleEndianInt32(out + 48, colorScheme);
}

// Takes the values as they stand and ignores the padding. Load tests the links afterwards with
// LinksNameButtons, so another caller has to do its own checking.
void CButtonGroup::FromRecord(const std::uint8_t in[kRecordSize]) {
  groupId = in[0];
  for (int d = 0; d < 4; ++d) links[d] = GetLittleEndianInt32(in + 4 + 4 * d);
  x1 = GetLittleEndianInt32(in + 20);
  y1 = GetLittleEndianInt32(in + 24);
  x2 = GetLittleEndianInt32(in + 28);
  y2 = GetLittleEndianInt32(in + 32);
  command.Set(in + 36);
  autoAction = in[44];
  colorScheme = GetLittleEndianInt32(in + 48);
}

bool CButtonGroup::operator==(const CButtonGroup& other) const {
  // Compares member by member because the struct may have padding after its single-byte members,
  // whose content is unspecified. The links array consists of plain 32-bit integers without gaps,
  // so memcmp is exact for it.
  return groupId == other.groupId && std::memcmp(links, other.links, sizeof links) == 0 && x1 == other.x1 &&
         y1 == other.y1 && x2 == other.x2 && y2 == other.y2 && command == other.command &&
         autoAction == other.autoAction && colorScheme == other.colorScheme;
}

void ResetButtonGroup(CButtonGroup& group) { group = CButtonGroup(); }

// ---- CMenuButton ----

CMenuButton::CMenuButton(CDvdNode* parent) : CDvdNode(NODE_BUTTON, parent) { Reset(); }

CMenuButton::CMenuButton(const CMenuButton& source, CDvdNode* newParent)
    : CDvdNode(source), m_groupCount(source.m_groupCount) {
  // Set after the base copy so that the given parent wins over whatever the base class took from
  // the source.
  SetParent(newParent);
  // Copies the entries above the group count too, so values held there reappear if the count of
  // the copy is raised later.
  for (int g = 0; g < kMaxGroups; ++g) m_groups[g] = source.m_groups[g];
}

CMenuButton::~CMenuButton() = default;

void CMenuButton::Reset() {
  m_groupCount = 1;
  // Clears all three entries, not just the used one, so that raising the group count after a reset
  // brings up defaults.
  for (auto& group : m_groups) ResetButtonGroup(group);
  SetModified();
}

// Changes the count alone. Entries above it keep their contents, so going from 3 to 1 and back to
// 3 restores the former groups. The button is not marked modified here.
void CMenuButton::SetGroupCount(int count) {
  m_groupCount = count < 1 ? 1 : (count > kMaxGroups ? kMaxGroups : count);
}

template <typename Setter>
void CMenuButton::ForGroups(int n, Setter set) {
  // An n outside the used groups means all of them. With two groups, n = 1 changes the second
  // only, while n = -1 and n = 2 change both. A caller passing a stale index therefore edits every
  // used group instead of none.
  if (n >= 0 && n < m_groupCount) {
    set(m_groups[n]);
    return;
  }
  for (int g = 0; g < m_groupCount; ++g) set(m_groups[g]);
}

template <typename Getter>
bool CMenuButton::IsUniform(Getter get) const {
  // Comparing with group 0 is enough, since values equal to it are equal to one another. With one
  // group the loop does not run and the answer is true.
  for (int g = 1; g < m_groupCount; ++g) {
    if (!(get(m_groups[g]) == get(m_groups[0]))) return false;
  }
  return true;
}

void CMenuButton::SetAutoAction(int n, std::uint8_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.autoAction = value; });
}
void CMenuButton::SetColorScheme(int n, std::int32_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.colorScheme = value; });
}
void CMenuButton::SetCommand(int n, const CCommandBytes& value) {
  ForGroups(n, [&](CButtonGroup& g) { g.command = value; });
}
void CMenuButton::SetX1(int n, std::int32_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.x1 = value; });
}
void CMenuButton::SetY1(int n, std::int32_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.y1 = value; });
}
void CMenuButton::SetX2(int n, std::int32_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.x2 = value; });
}
void CMenuButton::SetY2(int n, std::int32_t value) {
  ForGroups(n, [&](CButtonGroup& g) { g.y2 = value; });
}
void CMenuButton::SetLink(int n, int d, std::int32_t value) {
  // Guards the index into the four links; without it a bad direction would write outside the
  // array.
  if (d < 0 || d > 3) return;
  ForGroups(n, [&](CButtonGroup& g) { g.links[d] = value; });
}

bool CMenuButton::IsAutoActionUniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.autoAction; });
}
bool CMenuButton::IsColorSchemeUniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.colorScheme; });
}
bool CMenuButton::IsCommandUniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.command; });
}
bool CMenuButton::IsX1Uniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.x1; });
}
bool CMenuButton::IsY1Uniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.y1; });
}
bool CMenuButton::IsX2Uniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.x2; });
}
bool CMenuButton::IsY2Uniform() const {
  return IsUniform([](const CButtonGroup& g) { return g.y2; });
}
bool CMenuButton::IsLinkUniform(int d) const {
  // An invalid direction counts as uniform, as there is no value that could differ.
  if (d < 0 || d > 3) return true;
  return IsUniform([d](const CButtonGroup& g) { return g.links[d]; });
}

void CMenuButton::NormalizeRects() {
  for (int g = 0; g < m_groupCount; ++g) {
    CButtonGroup& group = m_groups[g];
    // Puts the smaller coordinate first, which CheckMenuButtons requires: x1 = 40 and x2 = 10
    // become 10 and 40. The axes are handled separately, and equal coordinates stay as they are.
    if (group.x2 < group.x1) std::swap(group.x1, group.x2);
    if (group.y2 < group.y1) std::swap(group.y1, group.y2);
  }
}

int CMenuButton::FindGroup(std::uint8_t mask) const {
  for (int g = 0; g < m_groupCount; ++g) {
    std::uint8_t id = m_groups[g].groupId;
    // A zero mask needs its own case because ANDing with it can never match. Mask 6 finds a group
    // with id 4 (6 & 4 = 4), but a group with id 0 is found by mask 0 alone.
    if ((mask == 0 && id == 0) || (mask & id) != 0) return g;
  }
  return -1;
}

bool CMenuButton::HasJumpCommand() const {
  for (int g = 0; g < m_groupCount; ++g) {
    if (m_groups[g].command.HasLink()) return true;
  }
  return false;
}

std::uint16_t CMenuButton::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  // The union over the used groups: a register counts as used as soon as one group's command
  // refers to it.
  for (int g = 0; g < m_groupCount; ++g) mask |= m_groups[g].command.GetGeneralRegisterMask();
  return mask;
}

std::uint32_t CMenuButton::GetUsedSystemRegisterMask() const {
  std::uint32_t mask = 0;
  for (int g = 0; g < m_groupCount; ++g) mask |= m_groups[g].command.GetSystemRegisterMask();
  return mask;
}

bool CMenuButton::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  // The button itself is visited before its fields. Results are collected with |=, which does not
  // short-circuit, so a reported problem does not stop the later visits. A button with two groups
  // gets 1 + 2 * 6 = 13 visits.
  bool reported = visitor.Visit(CFieldRef(this), problems);
  for (int g = 0; g < m_groupCount; ++g) {
    reported |= visitor.Visit(CFieldRef::OfButton(this, BUTTON_FIELD_COMMAND, static_cast<std::uint32_t>(g)), problems);
    reported |= visitor.Visit(CFieldRef::OfButton(this, BUTTON_FIELD_COLOR_SCHEME, static_cast<std::uint32_t>(g)), problems);
    for (std::uint32_t d = 0; d < 4; ++d) {
      reported |= visitor.Visit(CFieldRef::ButtonLink(this, static_cast<std::uint32_t>(g), d), problems);
    }
  }
  return reported;
}

// ---- Project record ----

void CMenuButton::Save(COutStream& out) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  std::int32_t count = m_groupCount;
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(count);
  // Writes all three entries whatever the count, which keeps the record at a fixed length; Load
  // reads them back as one block of 3 * 52 = 156 bytes.
  for (const auto& group : m_groups) {
    std::uint8_t record[CButtonGroup::kRecordSize];
    group.ToRecord(record);
    out.TransferValue(record);
  }
}

// Tests the range a table can express, not whether the neighbour exists, because a single group
// does not know how many buttons its set has. ReadButtonLayout makes that stricter test for layout
// files.
bool CMenuButton::LinksNameButtons(const CButtonGroup& group) {
  return std::all_of(std::begin(group.links), std::end(group.links),
                     [](std::int32_t link) { return link >= -1 && link <= CButtonGroup::kMaxLink; });
}

bool CMenuButton::Load(CInStream& in, CMessageSink& sink) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  // The version is tested before anything else is read, since the bytes that follow have this
  // layout only in a record of this version.
  if (!in.m_ok || version != kVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  std::uint8_t flags = 0;
  std::int32_t count = 0;
  std::uint8_t records[kMaxGroups][CButtonGroup::kRecordSize];
  in.TransferValue(flags);
  in.TransferValue(count);
  in.TransferValue(records);
  if (!in.CheckOk(sink)) return false;
  // A count outside 1..3 would lead every user of the groups outside the three entries.
  if (!HoldsGroups(count)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // Decoded into locals so that a bad link in the last entry cannot leave the button half loaded.
  // Entries above the count are tested as well, because a later SetGroupCount can bring them into
  // use.
  CButtonGroup groups[kMaxGroups];
  for (int g = 0; g < kMaxGroups; ++g) {
    groups[g].FromRecord(records[g]);
    if (!LinksNameButtons(groups[g])) {
      sink.Error(kUnexpectedArchiveContent);
      return false;
    }
  }
  // From here on nothing can be refused, so the members are assigned together. The flags come from
  // the record, and SetModified is not called.
  SetFlags(flags);
  m_groupCount = count;
  for (int g = 0; g < kMaxGroups; ++g) m_groups[g] = groups[g];
  return true;
}

void CopyButtonArray(COwningArray<CMenuButton>& target, const COwningArray<CMenuButton>& source) {
  // The copies are collected apart and moved in at the end, so the source is still complete while
  // it is read, even if it is the same array as the target.
  COwningArray<CMenuButton> copies;
  for (std::uint32_t i = 0; i < source.GetCount(); ++i) {
    const CMenuButton* button = source[i];
    copies.Add(std::make_unique<CMenuButton>(*button, button->GetParent()));
  }
  target = std::move(copies);
}

// ---- Text form ----

namespace {

// "{" four integers "}".
bool ReadFour(std::istream& in, std::int32_t out[4]) {
  if (!ExpectChar(in, '{')) return false;
  for (int i = 0; i < 4; ++i) {
    // Reading into a wide value with 32-bit limits refuses a number that does not fit instead of
    // cutting it. The output is filled as reading goes on, so after a failure it may be partly
    // overwritten; callers pass temporaries.
    long long v = 0;
    if (!ReadIntegerIn(in, INT32_MIN, INT32_MAX, v)) return false;
    out[i] = static_cast<std::int32_t>(v);
  }
  return ExpectChar(in, '}');
}

bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The casts matter: tolower is undefined for negative values other than EOF, which a plain
    // char above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string CommandToHex(const CCommandBytes& command) { return BytesToHex(command.m_bytes, 8); }

bool WriteCommandHex(const CCommandBytes& command, std::ostream& out) {
  out << CommandToHex(command);
  return static_cast<bool>(out);
}

bool CommandFromHex(CCommandBytes& command, std::istream& in) {
  char text[16];
  // An unformatted read, so a space or line break counts as one of the 16 characters, and a stream
  // that ends early fails. The buffer has no terminating zero, hence the explicit length passed on
  // for decoding. The command is set only once all digits are accepted.
  if (!in.read(text, 16)) return false;
  std::uint8_t bytes[8];
  if (!HexToBytes(text, bytes, 16)) return false;
  command.Set(bytes);
  return true;
}

bool CMenuButton::WriteText(const CButtonGroup& group, std::ostream& out) {
  out << "   {\n";
  out << "      groupId=" << unsigned(group.groupId) << "\n";
  out << "      colorScheme=" << group.colorScheme << "\n";
  out << "      autoAction=" << unsigned(group.autoAction) << "\n";
  // The digits must follow the equals sign directly, because CommandFromHex does not skip white
  // space.
  out << "      command=";
  WriteCommandHex(group.command, out);
  out << std::endl;
  // Written in index order 0 to 3, so ReadText can read the four numbers straight into the links
  // array. A button with only a right neighbour at index 1 gives links={-1 1 -1 -1}.
  out << "      links={" << group.links[BUTTON_LEFT] << " " << group.links[BUTTON_RIGHT] << " "
      << group.links[BUTTON_UP] << " " << group.links[BUTTON_DOWN] << "}" << std::endl;
  out << "      rect={" << group.x1 << " " << group.y1 << " " << group.x2 << " " << group.y2 << "}\n";
  out << "   }\n";
  return static_cast<bool>(out);
}

bool CMenuButton::ReadText(CButtonGroup& group, std::istream& in) {
  if (!ExpectChar(in, '{')) return false;
  // Keys are gathered here and handed over at the closing brace, so a fault halfway through leaves
  // the caller's group alone. Keys may come in any order, and a repeated key overrides the earlier
  // one.
  CButtonGroup scratch;
  ResetButtonGroup(scratch);
  scratch.x1 = scratch.y1 = scratch.x2 = scratch.y2 = 0;
  std::string token;
  while (!in.fail()) {
    char c = 0;
    if (!PeekChar(in, c)) return false;
    if (c == '}') {
      in.get();
      group = scratch;
      return true;
    }
    ReadToken(in, token);
    long long value = 0;
    if (EqualsNoCase(token, "groupId")) {
      if (!ExpectChar(in, '=') || !ReadInteger(in, value)) return false;
      scratch.groupId = static_cast<std::uint8_t>(value);
    } else if (EqualsNoCase(token, "colorScheme")) {
      if (!ExpectChar(in, '=') || !ReadIntegerIn(in, 0, 3, value)) return false;
      scratch.colorScheme = static_cast<std::int32_t>(value);
    } else if (EqualsNoCase(token, "autoAction")) {
      if (!ExpectChar(in, '=') || !ReadIntegerIn(in, 0, 1, value)) return false;
      scratch.autoAction = value == 1 ? 1 : 0;
    } else if (EqualsNoCase(token, "command")) {
      if (!ExpectChar(in, '=') || !CommandFromHex(scratch.command, in)) return false;
    } else if (EqualsNoCase(token, "links")) {
      // Any 32-bit link is accepted at this point. Whether it names an existing button is known
      // only when the whole file has been read, so ReadButtonLayout decides that.
      if (!ExpectChar(in, '=') || !ReadFour(in, scratch.links)) return false;
    } else if (EqualsNoCase(token, "rect")) {
      std::int32_t rect[4];
      if (!ExpectChar(in, '=') || !ReadFour(in, rect)) return false;
      scratch.x1 = rect[0];
      scratch.y1 = rect[1];
      scratch.x2 = rect[2];
      scratch.y2 = rect[3];
    } else {
      // An unknown key makes the block invalid instead of being skipped, as the length of its
      // value could not be known.
      return false;
    }
  }
  return false;
}

bool WriteButtonsText(const CMenuButton& button, std::ostream& out) {
  out << "{\n";
  // Only used groups are written. Values kept in entries above the count are lost in the text form
  // and come back as defaults.
  for (int g = 0; g < button.GetGroupCount(); ++g) {
    if (!CMenuButton::WriteText(button.GetGroup(g), out)) return false;
  }
  out << "}\n";
  return true;
}

bool ReadButtonsText(CMenuButton& button, std::istream& in) {
  // A fresh button supplies defaults for groups the text does not contain, and takes the groups as
  // they are read, so the real button changes only at the closing brace.
  CMenuButton scratch(button.GetParent());
  if (!ExpectChar(in, '{')) return false;
  int blocks = 0;
  while (!in.fail()) {
    char c = 0;
    if (!PeekChar(in, c)) return false;
    if (c == '}') {
      in.get();
      // A button has at least one group.
      if (blocks == 0) return false;
      // The button takes on the identity of the fresh node, its flags and serial number, but keeps
      // its own parent. All three entries are replaced, so no old group survives above the new
      // count.
      button.SetFlags(scratch.GetFlags());
      button.m_serial = scratch.GetSerial();
      button.m_groupCount = blocks;
      for (int g = 0; g < CMenuButton::kMaxGroups; ++g) button.m_groups[g] = scratch.m_groups[g];
      button.SetModified();
      return true;
    }
    // The model holds three groups; a fourth block cannot be taken.
    if (blocks == CMenuButton::kMaxGroups) return false;
    if (!CMenuButton::ReadText(scratch.m_groups[blocks], in)) return false;
    ++blocks;
  }
  return false;
}

// ---- Layout files ----

bool WriteButtonLayout(const COwningArray<CMenuButton>& buttons, std::ostream& out) {
  // Array order has to be kept: links are indexes into this sequence, and no block carries a
  // number of its own.
  for (std::uint32_t i = 0; i < buttons.GetCount(); ++i) {
    if (!WriteButtonsText(*buttons[i], out)) return false;
  }
  // Flushing brings out errors of buffered output before the stream state is tested.
  out.flush();
  return static_cast<bool>(out);
}

bool CheckMenuButtons(const COwningArray<CMenuButton>& buttons, CMessageSink& sink) {
  const int count = static_cast<int>(buttons.GetCount());
  if (count > CHighlightInfo::kMaxButtons) {
    sink.Error(FormatText("Too many buttons (%d); a menu holds at most %d.", count, CHighlightInfo::kMaxButtons));
    return false;
  }
  // Both ends are allowed, and the corner test below accepts equal corners: (10, 10)-(10, 10)
  // passes, while (20, 0)-(10, 5) is refused because its first corner is right of the second.
  auto inside = [](std::int32_t v) { return v >= 0 && v <= kMaxButtonCoordinate; };
  for (int i = 0; i < count; ++i) {
    for (int g = 0; g < buttons[i]->GetGroupCount(); ++g) {
      const CButtonGroup& group = buttons[i]->GetGroup(g);
      if (inside(group.x1) && inside(group.y1) && inside(group.x2) && inside(group.y2) && group.x1 <= group.x2 &&
          group.y1 <= group.y2)
        continue;
      // Messages count buttons and groups from 1, so index 0 is shown as button 1. The first fault
      // ends the check.
      sink.Error(FormatText("Button %d has the rectangle (%d, %d)-(%d, %d) in group %d; a rectangle lies within "
                            "0-%d with its first corner left of and above the second.",
                            i + 1, group.x1, group.y1, group.x2, group.y2, g + 1, kMaxButtonCoordinate));
      return false;
    }
  }
  return true;
}

bool ReadButtonLayout(std::istream& in, CDvdNode* parent, COwningArray<CMenuButton>& buttons, CMessageSink& sink) {
  COwningArray<CMenuButton> read;
  bool damaged = false;
  for (;;) {
    in >> std::ws;
    // White space is skipped before this test, so a trailing line break ends the file normally
    // instead of looking like a damaged block.
    if (in.peek() == std::char_traits<char>::eof()) break;
    // One button more than a menu holds is enough to refuse the file.
    if (static_cast<int>(read.GetCount()) > CHighlightInfo::kMaxButtons) break;
    auto button = std::make_unique<CMenuButton>(parent);
    if (!ReadButtonsText(*button, in)) {
      // Damage ends the loop but is not yet an error; what becomes of it depends on whether
      // earlier buttons were read and pass the checks below.
      damaged = true;
      break;
    }
    read.Add(std::move(button));
  }
  const int count = static_cast<int>(read.GetCount());
  if (count == 0) {
    sink.Error(damaged ? "The buttons layout file is damaged: no button could be read."
                       : "The buttons layout file holds no button.");
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const CMenuButton& button = *read[i];
    for (int g = 0; g < button.GetGroupCount(); ++g) {
      for (int d = 0; d < 4; ++d) {
        std::int32_t link = button.GetGroup(g).links[d];
        // Tested against the buttons actually read, which matters after damage. If three were
        // read, the valid indexes are 0 to 2, and a link of 3 to a button in the lost part refuses
        // the whole import, with a message naming button 4.
        if (link < -1 || link >= count) {
          sink.Error(FormatText("The buttons layout file is damaged: button %d links %s to button %d, but the "
                                "file holds %d buttons.",
                                i + 1, ButtonDirectionName(d), link + 1, count));
          return false;
        }
      }
    }
  }
  // Comes before the damage warning, so the user is not told that buttons were imported when they
  // are then refused. It also turns away a list that went over the limit in the loop above.
  if (!CheckMenuButtons(read, sink)) return false;
  if (damaged) {
    sink.Warning(FormatText("The buttons layout file is damaged after button %d; the buttons before it were "
                            "imported.",
                            count));
  }
  // The single point where the caller's list changes; every earlier return leaves it as it was.
  buttons = std::move(read);
  return true;
}

bool ExportButtonLayoutFile(const std::string& path, const COwningArray<CMenuButton>& buttons, CMessageSink& sink) {
  // Written through a replacing file: a FIFO, a socket or a device named as the target is refused,
  // neither written into, waited on nor replaced, and the message says why.
  std::ostringstream out;
  // The whole text is built in memory first, so a failure while formatting happens before the
  // target file is touched.
  if (!WriteButtonLayout(buttons, out)) {
    sink.Error("Error saving buttons layout into file!");
    return false;
  }
  // The two str() calls make separate temporaries with the same content. Both live until the call
  // has returned, so the data pointer stays valid during the write.
  if (!platform::ReplaceFileContents(path, out.str().data(), out.str().size())) {
    // errno must still be the one left by the failed replacement, so no other call belongs between
    // the two.
    sink.Error(WithFileFailure("Error saving buttons layout into file!", path, errno));
    return false;
  }
  return true;
}

bool ImportButtonLayoutFile(const std::string& path, CDvdNode* parent, COwningArray<CMenuButton>& buttons,
                            CMessageSink& sink) {
  std::istringstream in;
  if (!OpenBraceTextFile(path, in)) {
    sink.Error("Error loading buttons layout from file!");
    return false;
  }
  // Reading problems are reported in there with their own messages; the general loading error
  // above covers opening only.
  return ReadButtonLayout(in, parent, buttons, sink);
}
