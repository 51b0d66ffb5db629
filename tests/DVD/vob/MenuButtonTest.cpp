// Menu buttons: group attributes, project record, layout text files (.mbl) and their damaged forms,
// and the buttons of the test discs' menus.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "DVD/node/DvdVisitor.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/button.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands for any command that HasJumpCommand counts as a jump.
const CCommandBytes kLinkTopCell2(0x20, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x01);

// A button with n groups and distinct values in each.
CMenuButton* MakeButton(int groups, int seed, int buttonCount) {
  auto* b = new CMenuButton(nullptr);
  b->SetGroupCount(groups);
  for (int g = 0; g < groups; ++g) {
    CButtonGroup& e = b->GetGroup(g);
    // Groups 0, 1 and 2 get the ids 0, 2 and 4.
    e.groupId = static_cast<std::uint8_t>(g == 0 ? 0 : (1 << g));
    // The remainder keeps the scheme within 0 to 3, the range the layout reader accepts.
    e.colorScheme = (seed + g) % 4;
    e.autoAction = static_cast<std::uint8_t>((seed + g) % 2);
    e.command = CCommandBytes(0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, static_cast<std::uint8_t>(0x71 + seed + g));
    // Links run from -1 (none) to buttonCount - 1, so they fit a set of buttonCount buttons. With
    // seed 3, group 2, direction 3 and three buttons, 8 % 4 - 1 gives -1.
    for (int d = 0; d < 4; ++d) e.links[d] = (seed + d + g) % (buttonCount + 1) - 1;
    e.x1 = 10 * seed + g;
    e.y1 = 20 * seed + g;
    // The second corner is 100 right of and 50 below the first, so the rectangle is never inverted
    // and the import takes it.
    e.x2 = 10 * seed + 100 + g;
    e.y2 = 20 * seed + 50 + g;
  }
  return b;
}

// Only the used groups are compared, because a layout text does not carry the unused ones. A
// failed ASSERT leaves this helper but not the calling test.
void ExpectSameButtons(const COwningArray<CMenuButton>& a, const COwningArray<CMenuButton>& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) {
    ASSERT_EQ(a[i]->GetGroupCount(), b[i]->GetGroupCount()) << "button " << i;
    for (int g = 0; g < a[i]->GetGroupCount(); ++g) EXPECT_TRUE(a[i]->GetGroup(g) == b[i]->GetGroup(g)) << i << "/" << g;
  }
}

// Three buttons of 1, 2 and 3 groups whose links stay inside the set.
void MakeThreeButtons(COwningArray<CMenuButton>& buttons) {
  buttons.Add(MakeButton(1, 1, 3));
  buttons.Add(MakeButton(2, 2, 3));
  buttons.Add(MakeButton(3, 3, 3));
}

// The writer checks neither links nor rectangles, which lets the tests below turn invalid buttons
// into text that the reader has to refuse.
std::string LayoutText(const COwningArray<CMenuButton>& buttons) {
  std::ostringstream out;
  EXPECT_TRUE(WriteButtonLayout(buttons, out));
  return out.str();
}

// With all links at -1 the block is valid in a set of any size, so a refusal of text built from it
// comes from the number of blocks.
const char* kGroupBlock =
    "   {\n"
    "      groupId=0\n"
    "      colorScheme=1\n"
    "      autoAction=0\n"
    "      command=0000000000000000\n"
    "      links={-1 -1 -1 -1}\n"
    "      rect={0 0 10 10}\n"
    "   }\n";

std::string ButtonWithGroups(int groups) {
  std::string text = "{\n";
  for (int i = 0; i < groups; ++i) text += kGroupBlock;
  return text + "}\n";
}

}  // namespace

TEST(MenuButton, NewButtonAndReset) {
  CMenuButton b(nullptr);
  EXPECT_EQ(b.GetType(), NODE_BUTTON);
  EXPECT_TRUE(b.IsModified());
  EXPECT_EQ(b.GetGroupCount(), 1);
  // All three groups are looked at although only one is used: the storage is fixed and the unused
  // groups have defined values too.
  for (int g = 0; g < 3; ++g) {
    const CButtonGroup& e = b.GetGroup(g);
    EXPECT_EQ(e.groupId, 0);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(e.links[d], 0);
    EXPECT_EQ(e.x1, 0);
    EXPECT_EQ(e.y1, 0);
    EXPECT_EQ(e.x2, 1);
    EXPECT_EQ(e.y2, 1);
    EXPECT_TRUE(e.command.IsEmpty());
    EXPECT_EQ(e.autoAction, 0);
    EXPECT_EQ(e.colorScheme, 0);
  }
  std::unique_ptr<CMenuButton> source(MakeButton(3, 1, 5));
  // SetFlags replaces the whole flag set, so the modified flag of a new button is gone here. The
  // copy has to show the breakpoint alone, which means that copying does not mark it as modified.
  source->SetFlags(NODE_FLAG_BREAKPOINT);
  // The parent comes from the argument and not from the source, while serial, flags and all three
  // groups are taken over.
  CMenuButton copy(*source, &b);
  EXPECT_EQ(copy.GetParent(), &b);
  EXPECT_EQ(copy.GetSerial(), source->GetSerial());
  EXPECT_EQ(copy.GetFlags(), NODE_FLAG_BREAKPOINT);
  EXPECT_EQ(copy.GetGroupCount(), 3);
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(copy.GetGroup(g) == source->GetGroup(g));
}

TEST(MenuButton, GroupSettersUniformityAndFindGroup) {
  CMenuButton b(nullptr);
  b.SetGroupCount(2);
  b.SetColorScheme(5, 2);  // no group 5: every used group
  EXPECT_EQ(b.GetGroup(0).colorScheme, 2);
  EXPECT_EQ(b.GetGroup(1).colorScheme, 2);
  EXPECT_EQ(b.GetGroup(2).colorScheme, 0);  // not used: untouched
  EXPECT_TRUE(b.IsColorSchemeUniform());
  b.SetX1(1, 40);
  EXPECT_EQ(b.GetGroup(0).x1, 0);
  EXPECT_EQ(b.GetGroup(1).x1, 40);
  EXPECT_FALSE(b.IsX1Uniform());
  // Group 1 still has its default link 0 in this direction, so the two groups now differ there and
  // nowhere else among the links.
  b.SetLink(0, BUTTON_DOWN, 3);
  EXPECT_FALSE(b.IsLinkUniform(BUTTON_DOWN));
  EXPECT_TRUE(b.IsLinkUniform(BUTTON_UP));
  // A negative group number acts like one past the end: the command goes to every used group.
  b.SetCommand(-1, kLinkTopCell2);
  EXPECT_TRUE(b.IsCommandUniform());
  // Group 1 keeps its x1 of 40, but the uniformity checks look only at the groups in use.
  b.SetGroupCount(1);
  EXPECT_TRUE(b.IsX1Uniform());  // one group is always uniform

  b.SetGroupCount(3);
  // An id is a set of mode bits. FindGroup(2) finds id 6 because 6 & 2 is not zero, and 8 shares
  // no bit with any id. Mode 0 has no bits to share, so it needs the group whose id is 0.
  b.GetGroup(0).groupId = 1;
  b.GetGroup(1).groupId = 0;
  b.GetGroup(2).groupId = 6;
  EXPECT_EQ(b.FindGroup(0), 1);
  EXPECT_EQ(b.FindGroup(2), 2);
  EXPECT_EQ(b.FindGroup(1), 0);
  EXPECT_EQ(b.FindGroup(8), -1);

  // Both axes are inverted, and each one is put in order by itself: 50 and 10 become 10 and 50, 7
  // and 3 become 3 and 7.
  b.GetGroup(2).x1 = 50;
  b.GetGroup(2).x2 = 10;
  b.GetGroup(2).y1 = 7;
  b.GetGroup(2).y2 = 3;
  b.NormalizeRects();
  EXPECT_EQ(b.GetGroup(2).x1, 10);
  EXPECT_EQ(b.GetGroup(2).x2, 50);
  EXPECT_EQ(b.GetGroup(2).y1, 3);
  EXPECT_EQ(b.GetGroup(2).y2, 7);
}

TEST(MenuButton, Directions) {
  const char* names[] = {"left", "right", "up", "down", "err"};
  // In the order left, right, up, down the opposite is d ^ 1 and the perpendicular d ^ 2; right
  // (1) gives left (0) and down (3). Direction 4 is out of range and gives -1. Changing the order
  // of the direction constants would break both tables.
  int opposite[] = {1, 0, 3, 2, -1};
  int perpendicular[] = {2, 3, 0, 1, -1};
  for (int d = 0; d < 5; ++d) {
    EXPECT_STREQ(ButtonDirectionName(d), names[d]);
    EXPECT_EQ(OppositeDirection(d), opposite[d]);
    EXPECT_EQ(PerpendicularDirection(d), perpendicular[d]);
  }
  EXPECT_STREQ(ButtonDirectionName(-1), "err");
}

TEST(MenuButton, CommandFacts) {
  CMenuButton b(nullptr);
  EXPECT_FALSE(b.HasJumpCommand());
  b.SetGroupCount(2);
  b.SetCommand(1, kLinkTopCell2);
  EXPECT_TRUE(b.HasJumpCommand());
  // Set GPRM3 = 5 reads no register but writes general register 3.
  b.SetCommand(0, CCommandBytes(0x71, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00));
  // Register n is bit n, so register 3 gives 1 << 3 = 0x0008. The link command still in group 1
  // adds no bit.
  EXPECT_EQ(b.GetUsedRegisterMask(), 0x0008);
  b.SetGroupCount(1);
  EXPECT_FALSE(b.HasJumpCommand());  // the link is in an unused group
}

namespace {
// Records each field in visiting order and reports a hit only for the colour scheme of group 1.
// That lets the test tell whether Accept passes a hit on, and whether it goes on after one.
struct CountingVisitor : CDvdVisitor {
  std::vector<CFieldRef> seen;
  bool Visit(const CFieldRef& field, CProblemList*) override {
    seen.push_back(field);
    return field.m_fieldId == BUTTON_FIELD_COLOR_SCHEME && field.m_index == 1;
  }
};
}  // namespace

TEST(MenuButton, AcceptVisitsEveryFieldOfTheUsedGroups) {
  CMenuButton b(nullptr);
  b.SetGroupCount(2);
  CountingVisitor v;
  EXPECT_TRUE(b.Accept(v, nullptr));
  // One visit for the button itself and six for each used group: 1 + 2 * 6 = 13, so group 1 takes
  // the indexes 7 to 12. The hit on its colour scheme comes before the last link, so Accept
  // collects the results instead of stopping at the first true.
  ASSERT_EQ(v.seen.size(), 13u);
  EXPECT_TRUE(v.seen[0] == CFieldRef(&b));
  EXPECT_TRUE(v.seen[7] == CFieldRef::OfButton(&b, BUTTON_FIELD_COMMAND, 1));
  EXPECT_TRUE(v.seen[12] == CFieldRef::ButtonLink(&b, 1, 3));
  EXPECT_EQ(v.seen[12].GetButtonGroup(), 1);
  EXPECT_EQ(v.seen[12].GetLinkDirection(), 3u);
  // Group 1 is no longer visited, so no call returns true.
  b.SetGroupCount(1);
  CountingVisitor quiet;
  EXPECT_FALSE(b.Accept(quiet, nullptr));
}

TEST(MenuButtonRecord, LayoutAndRoundTrip) {
  std::unique_ptr<CMenuButton> b(MakeButton(2, 3, 4));
  b->SetFlags(NODE_FLAG_MODIFIED | NODE_FLAG_BREAKPOINT);
  CMemoryOutStream out;
  b->Save(out);
  const std::string& bytes = out.GetBytes();
  // One byte of version, one of flags, four of group count, then three groups of 52 bytes. All
  // three are written whatever the count is, so the size is fixed and the unused group survives a
  // save.
  ASSERT_EQ(bytes.size(), 1u + 1 + 4 + 3 * 52);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[1]), NODE_FLAG_MODIFIED | NODE_FLAG_BREAKPOINT);
  // The length is given because the literal contains zero bytes; without it the string would end
  // after the first character.
  EXPECT_EQ(bytes.substr(2, 4), std::string("\x02\x00\x00\x00", 4));
  // Group 0: id 0, links as 32-bit little-endian, rectangle, command, auto action, scheme at 48.
  const std::uint8_t* g0 = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 6;
  // The four links take the bytes 4 to 19 of a group, the rectangle 20 to 35 and the command 36 to
  // 43. With seed 3, x1 is 10 * 3 = 30 and y1 is 20 * 3 = 60.
  EXPECT_EQ(g0[4], static_cast<std::uint8_t>(b->GetGroup(0).links[0]));
  EXPECT_EQ(g0[20], 30);  // x1
  EXPECT_EQ(g0[24], 60);  // y1
  EXPECT_EQ(0, std::memcmp(g0 + 36, b->GetGroup(0).command.m_bytes, 8));
  EXPECT_EQ(g0[44], b->GetGroup(0).autoAction);
  EXPECT_EQ(g0[48], 3);
  const std::uint8_t* g1 = g0 + 52;
  EXPECT_EQ(g1[0], 2);  // group id of group 1

  CMenuButton back(nullptr);
  CMessageSink sink;
  CMemoryInStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(back.Load(in, sink));
  EXPECT_EQ(back.GetFlags(), NODE_FLAG_MODIFIED | NODE_FLAG_BREAKPOINT);
  EXPECT_EQ(back.GetGroupCount(), 2);
  // The comparison covers group 2 as well, although the button uses only two groups.
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(back.GetGroup(g) == b->GetGroup(g));
  EXPECT_FALSE(sink.m_error);
}

TEST(MenuButtonRecord, DamagedRecordsAreRefused) {
  std::unique_ptr<CMenuButton> b(MakeButton(1, 1, 2));
  CMemoryOutStream out;
  b->Save(out);
  const std::string good = out.GetBytes();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string v2 = good, count0 = good, count4 = good;
  // Each copy differs from the good record in one byte: the version at 0, or the low byte of the
  // little-endian count at 2. Counts of 0 and 4 lie just outside the valid 1 to 3.
  v2[0] = 2;
  count0[2] = 0;
  count4[2] = 4;
  // A link of group g in direction d (little-endian 32 bits) after the version, flags and count.
  auto withLink = [&](int g, int d, std::uint32_t value) {
    std::string bytes = good;
    // The 6 skips the record's head and the 4 the group id. For group 2, direction 3, with groups
    // of 52 bytes, the link starts at 6 + 104 + 4 + 12 = 126.
    for (int k = 0; k < 4; ++k) bytes[6 + g * CButtonGroup::kRecordSize + 4 + 4 * d + k] = char(value >> (8 * k));
    return bytes;
  };
  // The short record ends inside its second group, so the failure comes after valid data has been
  // read. The last case damages group 2 of a button that uses one group: links of unused groups
  // are checked too. 0xFFFFFFFE is -2 as a signed number.
  Case cases[] = {{"version 2", v2},
                  {"no groups", count0},
                  {"four groups", count4},
                  {"short", good.substr(0, 100)},
                  {"a link past any highlight's buttons", withLink(0, 1, 0x7FFFFFFF)},
                  {"a link one past the highest", withLink(0, 0, CButtonGroup::kMaxLink + 1)},
                  {"a link below none", withLink(2, 3, 0xFFFFFFFE)}};
  for (const auto& c : cases) {
    CMenuButton target(nullptr);
    // A new button starts as modified. With the flags at zero, a Load that stored the record's
    // flags before finding the damage would be noticed.
    target.SetFlags(0);
    CMessageSink sink;
    CMemoryInStream in(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(target.Load(in, sink)) << c.what;
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Unexpected archive content")) << c.what;
    EXPECT_EQ(target.GetGroupCount(), 1) << c.what;
    EXPECT_EQ(target.GetFlags(), 0) << c.what;
  }
  // The highest link a highlight holds, and none, are read.
  CMenuButton target(nullptr);
  CMessageSink sink;
  const std::string highest = withLink(0, 2, CButtonGroup::kMaxLink);
  CMemoryInStream in(highest.data(), highest.size());
  EXPECT_TRUE(target.Load(in, sink));
  EXPECT_EQ(target.GetGroup(0).links[2], CButtonGroup::kMaxLink);
}

TEST(ButtonText, GroupBlockHasTheExactLayout) {
  CButtonGroup g;
  g.groupId = 4;
  g.colorScheme = 2;
  g.autoAction = 1;
  g.command = CCommandBytes(0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71);
  // Links and rectangle corners all have different values, so a changed order in the text would
  // show. Links are written left, right, up, down and the rectangle as x1 y1 x2 y2.
  g.links[BUTTON_LEFT] = -1;
  g.links[BUTTON_RIGHT] = 1;
  g.links[BUTTON_UP] = 2;
  g.links[BUTTON_DOWN] = 3;
  g.x1 = 10;
  g.y1 = 20;
  g.x2 = 110;
  g.y2 = 70;
  std::ostringstream out;
  ASSERT_TRUE(CMenuButton::WriteText(g, out));
  EXPECT_EQ(out.str(),
            "   {\n"
            "      groupId=4\n"
            "      colorScheme=2\n"
            "      autoAction=1\n"
            "      command=0A1B2C3D4E5F6071\n"
            "      links={-1 1 2 3}\n"
            "      rect={10 20 110 70}\n"
            "   }\n");
  CButtonGroup back;
  std::istringstream in(out.str());
  ASSERT_TRUE(CMenuButton::ReadText(back, in));
  EXPECT_TRUE(back == g);
}

TEST(ButtonText, KeysValuesAndDefaults) {
  // The base differs from the reset defaults, so a reader that reset the group before it failed
  // would not pass as having left it unchanged.
  CButtonGroup base;
  base.x1 = 99;
  base.colorScheme = 3;
  // Some failures come only after a valid value: "{ groupId=3" has read its number when the
  // closing brace turns out to be missing. The reader therefore has to collect the values apart
  // from the group and store them at the end.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{ command=0A1B2C3D4E5F6071 }", true},
      {"{ command=0a1b2c3d4e5f6071 }", false},   // lower-case digits
      {"{ command= 0A1B2C3D4E5F6071 }", false},  // blank before the digits
      {"{ command=0A1B2C3D4E5F60 }", false},     // too short
      {"{ COLORSCHEME = 2 }", true},             // keys ignore case
      {"{ colorScheme=4 }", false},
      {"{ colorScheme=-1 }", false},
      {"{ autoAction=2 }", false},
      {"{ autoAction=1 autoAction=0 }", true},  // repeated: the last wins
      {"{ links={1 2 3} }", false},
      {"{ links={1 2 3 4 5} }", false},
      {"{ rect=10 20 30 40 }", false},
      {"{ colour=1 }", false},
      {"{ groupId 3 }", false},
      {"{ groupId=3", false},
      {"groupId=3 }", false},
  };
  for (const auto& c : cases) {
    CButtonGroup g = base;
    std::istringstream in(c.text);
    EXPECT_EQ(CMenuButton::ReadText(g, in), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(g == base) << c.text;  // unchanged on failure
    }
  }

  // A block without keys: rectangle and command start at zero, every other field at the reset defaults.
  CButtonGroup g = base;
  std::istringstream empty("{\n}");
  // The x1 of 99 and the scheme 3 held by g before the call are gone afterwards: reading replaces
  // the whole group and does not merge into it.
  ASSERT_TRUE(CMenuButton::ReadText(g, empty));
  CButtonGroup expected;
  ResetButtonGroup(expected);
  expected.x2 = expected.y2 = 0;
  EXPECT_TRUE(g == expected);
  EXPECT_EQ(g.links[BUTTON_LEFT], 0);

  // 258 is 0x102, so the id keeps 2; unlike colorScheme and autoAction, an id that is too large is
  // cut and not refused.
  std::istringstream caps("{ COLORSCHEME=2 autoAction=1 autoAction=0 groupId=258 }");
  ASSERT_TRUE(CMenuButton::ReadText(g, caps));
  EXPECT_EQ(g.colorScheme, 2);
  EXPECT_EQ(g.autoAction, 0);
  EXPECT_EQ(g.groupId, 2);  // low byte
}

TEST(ButtonText, ButtonBlocksAndTheirLimits) {
  // Two groups written and read back: group count 2, group 2 at the defaults.
  std::unique_ptr<CMenuButton> b(MakeButton(2, 1, 3));
  b->GetGroup(2).x1 = 77;  // held but not used: not written
  std::ostringstream out;
  ASSERT_TRUE(WriteButtonsText(*b, out));
  EXPECT_EQ(out.str().substr(0, 2), "{\n");
  CMenuButton back(nullptr);
  // Without this the new button would already count as modified, and the check after the read
  // would prove nothing.
  back.ClearModified();
  std::uint64_t oldSerial = back.GetSerial();
  std::istringstream in(out.str());
  ASSERT_TRUE(ReadButtonsText(back, in));
  EXPECT_EQ(back.GetGroupCount(), 2);
  EXPECT_TRUE(back.GetGroup(0) == b->GetGroup(0));
  EXPECT_TRUE(back.GetGroup(1) == b->GetGroup(1));
  CButtonGroup defaults;
  ResetButtonGroup(defaults);
  EXPECT_TRUE(back.GetGroup(2) == defaults);
  EXPECT_TRUE(back.IsModified());
  EXPECT_NE(back.GetSerial(), oldSerial);

  // Three group blocks fit; a fourth, or none at all, makes the button fail and leaves it unchanged.
  for (int groups : {0, 4, 7}) {
    CMenuButton target(nullptr);
    // Two groups and an x1 of 5 differ from a new button, so a reader that reset the target before
    // failing would be noticed.
    target.SetGroupCount(2);
    target.GetGroup(1).x1 = 5;
    std::istringstream text(ButtonWithGroups(groups));
    EXPECT_FALSE(ReadButtonsText(target, text)) << groups;
    EXPECT_EQ(target.GetGroupCount(), 2);
    EXPECT_EQ(target.GetGroup(1).x1, 5);
  }
  CMenuButton three(nullptr);
  std::istringstream text(ButtonWithGroups(3));
  ASSERT_TRUE(ReadButtonsText(three, text));
  EXPECT_EQ(three.GetGroupCount(), 3);
}

TEST(ButtonLayout, FilesRoundTrip) {
  testsupport::TempDir dir;
  COwningArray<CMenuButton> buttons;
  MakeThreeButtons(buttons);
  CMessageSink sink;
  std::string path = (dir / "menu.mbl").string();
  ASSERT_TRUE(ExportButtonLayoutFile(path, buttons, sink));

  CMenuButton parentNode(nullptr);  // stands in for the button set
  CDvdNode* parent = &parentNode;
  COwningArray<CMenuButton> back;
  // The parent passed in is given to the imported buttons; it is not part of the file.
  ASSERT_TRUE(ImportButtonLayoutFile(path, parent, back, sink));
  EXPECT_FALSE(sink.m_error);
  EXPECT_FALSE(sink.m_warning);
  ExpectSameButtons(back, buttons);
  EXPECT_EQ(back[0]->GetParent(), parent);

  // Exporting what was imported gives the same file, byte for byte.
  std::string again = (dir / "again.mbl").string();
  ASSERT_TRUE(ExportButtonLayoutFile(again, back, sink));
  EXPECT_EQ(testsupport::ReadFileBytes(path), testsupport::ReadFileBytes(again));

  // The array still holds the earlier import. Its content is compared once more at the end, so a
  // failed load must not empty it.
  EXPECT_FALSE(ImportButtonLayoutFile((dir / "missing.mbl").string(), parent, back, sink));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Error loading buttons layout from file!"));
  // The directory does not exist, so the file cannot be created and the system's reason is
  // appended to the message.
  const std::string nowhere = (dir / "no" / "such.mbl").string();
  EXPECT_FALSE(ExportButtonLayoutFile(nowhere, buttons, sink));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Error saving buttons layout into file!\n\n" + nowhere + ": " +
                                             std::strerror(ENOENT)));
  ExpectSameButtons(back, buttons);
}

TEST(ButtonLayout, DamagedFilesAreRefusedAndChangeNothing) {
  COwningArray<CMenuButton> good;
  MakeThreeButtons(good);
  const std::string goodText = LayoutText(good);

  COwningArray<CMenuButton> badLink;
  badLink.Add(MakeButton(1, 1, 2));
  badLink.Add(MakeButton(2, 2, 2));
  // The set has two buttons, so index 2 is the first one past its end. The limit is the number of
  // buttons in the file, which is known only once all of them have been read.
  badLink[1]->GetGroup(1).links[BUTTON_UP] = 2;  // only buttons 0 and 1 exist
  COwningArray<CMenuButton> negativeLink;
  negativeLink.Add(MakeButton(1, 1, 1));
  negativeLink[0]->GetGroup(0).links[BUTTON_LEFT] = -2;

  // In the case with the damaged first block, good buttons follow it, yet nothing is imported: the
  // reader does not skip ahead to the next valid button.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"white space only", " \n\t\n"},
      {"first block damaged", "{\n   {\n      colorScheme=9\n   }\n}\n" + goodText},
      {"four groups in the first button", ButtonWithGroups(4)},
      {"button without groups", "{\n}\n"},
      {"link past the last button", LayoutText(badLink)},
      {"link below -1", LayoutText(negativeLink)},
      {"not a layout", "colorScheme=1"},
  };
  for (const auto& c : cases) {
    COwningArray<CMenuButton> current;
    MakeThreeButtons(current);
    // The pointers are kept to show that the array still holds the same objects, and not new
    // buttons with equal values.
    CMenuButton* before[3] = {current[0], current[1], current[2]};
    CMessageSink sink;
    std::istringstream in(c.text);
    EXPECT_FALSE(ReadButtonLayout(in, nullptr, current, sink)) << c.what;
    EXPECT_TRUE(sink.m_error) << c.what;
    ASSERT_EQ(current.GetCount(), 3u) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(current[i], before[i]) << c.what;
    ExpectSameButtons(current, good);
  }
}

TEST(ButtonLayout, DamageAfterGoodButtonsKeepsThoseButtons) {
  COwningArray<CMenuButton> good;
  MakeThreeButtons(good);
  // A fourth button with four group blocks: the three before it are imported, with a warning.
  std::string text = LayoutText(good) + ButtonWithGroups(4);
  COwningArray<CMenuButton> current;
  // The import replaces this button; the result has three buttons, not four.
  current.Add(new CMenuButton(nullptr));
  CMessageSink sink;
  std::istringstream in(text);
  ASSERT_TRUE(ReadButtonLayout(in, nullptr, current, sink));
  EXPECT_FALSE(sink.m_error);
  EXPECT_TRUE(sink.m_warning);
  ExpectSameButtons(current, good);
}

// What a highlight cannot hold is refused by the import and by SetButtons alike, and the set stays as
// it was. Before, a 37th button made a project that could never be loaded again ("Too many buttons
// (37).") and rectangle corners were cut to their low 10 bits in the highlight.
TEST(ButtonLayout, ButtonsAHighlightCannotHoldAreRefused) {
  // Builds n valid buttons with one group each, whose rectangles span the full 0 to 1023. A
  // refusal can then come only from the count or from the one rectangle that a case changes.
  auto rowOf = [](int n) {
    COwningArray<CMenuButton> row;
    for (int i = 0; i < n; ++i) {
      row.Add(MakeButton(1, 1, n));
      row[i]->GetGroup(0).x1 = 0;
      row[i]->GetGroup(0).y1 = 0;
      row[i]->GetGroup(0).x2 = 1023;
      row[i]->GetGroup(0).y2 = 1023;
    }
    return row;
  };
  // The messages count buttons and groups from 1, so index 1 with group 0 is reported as button 2
  // in group 1. The coordinates include both limits, and a rectangle of a single point is
  // accepted.
  struct Case {
    const char* name;
    int buttons;
    int group;  // the group whose rectangle is set, -1 none
    std::int32_t x1, y1, x2, y2;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"36 buttons", 36, -1, 0, 0, 0, 0, nullptr},
      {"37 buttons", 37, -1, 0, 0, 0, 0, "Too many buttons (37); a menu holds at most 36."},
      {"a point at the corners", 1, 0, 1023, 1023, 1023, 1023, nullptr},
      {"x2 beyond 1023", 2, 0, 0, 0, 1024, 5, "Button 2 has the rectangle (0, 0)-(1024, 5) in group 1"},
      {"negative y1", 2, 0, 5, -1, 9, 9, "Button 2 has the rectangle (5, -1)-(9, 9) in group 1"},
      {"inverted x", 2, 0, 9, 0, 5, 5, "Button 2 has the rectangle (9, 0)-(5, 5) in group 1"},
      {"inverted y in the second group", 2, 1, 0, 9, 5, 5, "Button 2 has the rectangle (0, 9)-(5, 5) in group 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COwningArray<CMenuButton> buttons = rowOf(c.buttons);
    if (c.group >= 0) {
      // The last button gets the changed rectangle, so in the sets of two the check has to go past
      // a valid first button.
      CMenuButton& last = *buttons[buttons.GetCount() - 1];
      last.SetGroupCount(2);
      // The second group starts as a copy of the valid first one; only the rectangle set below can
      // then be the reason for a refusal.
      last.GetGroup(1) = last.GetGroup(0);
      CButtonGroup& g = last.GetGroup(c.group);
      g.x1 = c.x1, g.y1 = c.y1, g.x2 = c.x2, g.y2 = c.y2;
    }
    // Only the beginning of an error has to match, so the message may go on after the rectangle.
    // Without an expected error, the sink must have recorded none.
    auto hasError = [&](const CMessageSink& sink) {
      if (!c.error) return !sink.m_error;
      for (const CLogMessage* m : sink.GetMessages())
        if (m->type == LOG_ERROR && m->text && m->text->find(c.error) == 0) return true;
      return false;
    };

    // The import of a layout file.
    COwningArray<CMenuButton> current;
    current.Add(MakeButton(1, 1, 1));
    CMenuButton* before = current[0];
    CMessageSink importSink;
    std::istringstream in(LayoutText(buttons));
    EXPECT_EQ(ReadButtonLayout(in, nullptr, current, importSink), c.error == nullptr);
    EXPECT_TRUE(hasError(importSink));
    if (c.error) {
      ASSERT_EQ(current.GetCount(), 1u);
      // The same object must still be there, not just one button.
      EXPECT_EQ(current[0], before);
    } else {
      EXPECT_EQ(current.GetCount(), buttons.GetCount());
    }

    // The button set's own replacement.
    CButtonSet set(nullptr);
    set.AddButton(MakeButton(1, 1, 1));
    CMessageSink setSink;
    EXPECT_EQ(set.SetButtons(buttons, setSink), c.error == nullptr);
    EXPECT_TRUE(hasError(setSink));
    // The given array is counted after the call, so SetButtons must leave its buttons in place and
    // work on copies.
    EXPECT_EQ(set.GetButtonCount(), c.error ? 1u : buttons.GetCount());
  }
}

TEST(ButtonLayout, CopyButtonArrayKeepsIdentities) {
  COwningArray<CMenuButton> source;
  MakeThreeButtons(source);
  COwningArray<CMenuButton> target;
  target.Add(new CMenuButton(nullptr));
  CopyButtonArray(target, source);
  ExpectSameButtons(target, source);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The copies are new objects that carry the serials of their sources, and the button the
    // target held before is gone.
    EXPECT_NE(target[i], source[i]);
    EXPECT_EQ(target[i]->GetSerial(), source[i]->GetSerial());
  }
}

// ---- Buttons of the test discs' menus ----

namespace {

using TsvButton = testsupport::ButtonRow;

// buttons.tsv of a disc: (domain, button number) -> rows (one per menu PGC of that domain).
std::multimap<std::pair<std::string, int>, TsvButton> ReadButtonTable(const std::string& disc) {
  std::multimap<std::pair<std::string, int>, TsvButton> rows;
  for (const TsvButton& b : testsupport::ReadButtonTable(disc)) rows.emplace(std::make_pair(b.domain, b.button), b);
  return rows;
}

// VIDEO_TS.VOB holds the VMG menus, VTS_nn_0.VOB the menus of title set n.
std::string MenuDomainOf(const std::string& fileName) {
  if (fileName == "VIDEO_TS.VOB") return "vmgm";
  // "VTS_03_0.VOB" has 12 characters; the part from position 6 must be "_0.VOB", which leaves out
  // the title files such as "VTS_03_1.VOB". The number loses its leading zero, giving "vts3". An
  // empty result means that the file holds no menus.
  if (fileName.size() == 12 && fileName.compare(0, 4, "VTS_") == 0 && fileName.compare(6, 6, "_0.VOB") == 0) {
    return "vts" + std::to_string(std::stoi(fileName.substr(4, 2)));
  }
  return "";
}

}  // namespace

TEST(MenuButtonDiscs, HighlightEntriesBecomeButtonsAndGoBackUnchanged) {
  namespace fs = std::filesystem;
  // With an error code the call returns false for a missing directory instead of throwing.
  std::error_code ec;
  if (!fs::is_directory(testsupport::FixturesDir(), ec)) GTEST_SKIP() << "no test discs";
  // Counts the buttons compared, so that a run which found none ends as skipped and not as passed.
  int checked = 0;
  for (const auto& disc : fs::directory_iterator(testsupport::FixturesDir())) {
    if (!fs::exists(disc.path() / "buttons.tsv")) continue;
    auto table = ReadButtonTable(disc.path().filename().string());
    for (const auto& file : fs::directory_iterator(disc.path() / "VIDEO_TS")) {
      std::string domain = MenuDomainOf(file.path().filename().string());
      if (domain.empty()) continue;
      auto bytes = testsupport::ReadFileBytes(file.path());
      // The file is walked in sectors of 2048 bytes; an incomplete one at the end is not read.
      for (std::size_t pos = 0; pos + 2048 <= bytes.size(); pos += 2048) {
        if (!navpack::IsNavPack(bytes.data() + pos)) continue;
        CPci pci;
        pci.ReadFromPack(bytes.data() + pos);
        const CHighlightInfo& hli = pci.GetHli();
        for (int g = 0; g < hli.GetGroupCount(); ++g) {
          for (int b = 1; b <= hli.GetButtonCount(); ++b) {
            SCOPED_TRACE(file.path().string() + " button " + std::to_string(b));
            const CButtonInfo* info = hli.GetButtonInfo(g, b);
            ASSERT_NE(info, nullptr);
            CButtonGroup group;
            // The mode is passed separately because it stands in the head of the highlight
            // information, not in the 18-byte button entry.
            group.FromButtonInfo(*info, hli.GetGroupMode(g));
            // The authored button: same rectangle, neighbours as indexes in the model's direction order.
            bool found = false;
            auto range = table.equal_range({domain, b});
            for (auto it = range.first; it != range.second && !found; ++it) {
              const TsvButton& t = it->second;
              if (t.x0 != group.x1 || t.y0 != group.y1 || t.x1 != group.x2 || t.y1 != group.y2) continue;
              found = true;
              // The table numbers buttons from 1 and the model from 0, so 1 becomes 0, and a 0 in
              // the table becomes -1, no link.
              EXPECT_EQ(group.links[BUTTON_UP], t.up - 1);
              EXPECT_EQ(group.links[BUTTON_DOWN], t.down - 1);
              EXPECT_EQ(group.links[BUTTON_LEFT], t.left - 1);
              EXPECT_EQ(group.links[BUTTON_RIGHT], t.right - 1);
            }
            EXPECT_TRUE(found) << "no authored button with the rectangle " << group.x1 << "," << group.y1 << " "
                               << group.x2 << "," << group.y2;
            // Written into a blank entry, the button gives the disc's bytes back.
            CHighlightInfo blank;
            blank.Clear();
            // The group count has to be set first: without groups GetButtonInfo returns null, and
            // the count decides which entry belongs to group g and button b.
            blank.SetGroupCount(hli.GetGroupCount());
            group.ToButtonInfo(*blank.GetButtonInfo(g, b));
            EXPECT_EQ(0, std::memcmp(blank.GetButtonInfo(g, b)->GetBytes(), info->GetBytes(), CButtonInfo::kSize));
            // And a layout file carries it unchanged.
            std::ostringstream text;
            ASSERT_TRUE(CMenuButton::WriteText(group, text));
            CButtonGroup back;
            std::istringstream in(text.str());
            ASSERT_TRUE(CMenuButton::ReadText(back, in));
            EXPECT_TRUE(back == group);
            ++checked;
          }
        }
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "the test discs have no menu buttons";
}
