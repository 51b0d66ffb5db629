// Where stored commands lead: every broken reference of a small disc built through the model gives its
// message, and working ones name their target.
#include "DVD/tree/CommandTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/VobData.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"

using cmdtest::Jump;
using cmdtest::Link;
using cmdtest::Special;

namespace {

// A language unit with its language code.
class LanguageUnit : public CPgcList {
public:
  // Packs the two letters into one number, the first in the high byte: "en" gives 0x656E. Both
  // characters are read unchecked, so the text needs at least two.
  LanguageUnit(CDvdNode* parent, const char* language)
      : CPgcList(1, parent, NODE_LANGUAGE_UNIT),
        m_code(static_cast<std::uint16_t>((language[0] << 8) | language[1])) {}
  std::uint16_t GetLanguageCode() const override { return m_code; }

private:
  std::uint16_t m_code;
};

// A title set with title PGCs, titles and one menu language unit.
class TitleSet : public pgctest::TitleSetOwner {
public:
  TitleSet() : menus(std::make_unique<LanguageUnit>(this, "en")) {}
  std::uint16_t GetChildCount() const override { return 3; }
  // The menus come behind the base's children: index 2 is answered here, and other indexes go on
  // to the base. The count above has to stay in step with this.
  CDvdNode* GetChild(int i) const override { return i == 2 ? menus.get() : TitleSetOwner::GetChild(i); }
  std::unique_ptr<LanguageUnit> menus;
};

// A VMG with First Play and two language units.
class Vmg : public pgctest::DomainOwner {
public:
  Vmg() : DomainOwner(true, true), fr(std::make_unique<LanguageUnit>(this, "fr")) {
    pgcs = std::make_unique<LanguageUnit>(this, "en");
    firstPlay = std::make_unique<CPgc>(0, this);
  }
  std::uint16_t GetChildCount() const override { return 3; }
  CDvdNode* GetChild(int i) const override {
    if (i == 0) return pgcs.get();
    if (i == 1) return fr.get();
    return i == 2 ? firstPlay.get() : nullptr;
  }
  std::unique_ptr<LanguageUnit> fr;
};

class Disc : public CDvdRootBase {
public:
  // Both domains are members built without a parent, so they are tied to the root here; this gives
  // a command in one domain a way up to the other.
  Disc() {
    vmg.SetParent(this);
    vts.SetParent(this);
  }
  bool IsEditable() const override { return true; }
  void BeginChange(CDvdNode*, const char*, const std::string&) override {}
  void EndChange(CDvdNode*) override {}
  void NotifyNodeChanged(CDvdNode*) override {}
  std::uint16_t GetChildCount() const override { return 2; }
  // The domains are held by value and so are const in here, hence the casts; the unique_ptr
  // members of the classes above hand out a non-const pointer even from a const method.
  CDvdNode* GetChild(int i) const override {
    if (i == 0) return const_cast<Vmg*>(&vmg);
    return i == 1 ? const_cast<TitleSet*>(&vts) : nullptr;
  }

  Vmg vmg;
  TitleSet vts;
};

class CommandTargetTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  void SetUp() override {
    // VMG: "en" with 5 menu PGCs (the first the title menu), "fr" with 2.
    for (int i = 0; i < 5; ++i) pgctest::AddPgc(*disc.vmg.pgcs);
    disc.vmg.pgcs->GetPgc(0)->Fields().category = 0x82;
    // Two PGCs against five in "en": Jump VMG PGC 3 finds a PGC in the first unit but not in this
    // one, and that is enough to break it.
    for (int i = 0; i < 2; ++i) pgctest::AddPgc(*disc.vmg.fr);
    disc.vmg.fr->GetPgc(0)->Fields().category = 0x82;
    // Title set 1: title PGC 1 of blocks 1 | 2 3 (programs at blocks 0 and 1), title PGC 2; one
    // title of two chapters on PGC 1; a root menu.
    for (int i = 0; i < 3; ++i) CreateBlankBlock(nullptr, disc.vts.blocks, std::uint16_t(i + 1), 1, nullptr);
    CPgc& title = pgctest::AddPgc(*disc.vts.pgcs);
    for (int b = 0; b < 3; ++b) pgctest::AddBlock(title, disc.vts.blocks.GetBlock(std::uint32_t(b)), 1);
    // The map holds the index of each program's first block: program 1 is block 0 alone, and
    // program 2 starts at block 1 and runs on to block 2.
    title.GetProgramMap().Add(0);
    title.GetProgramMap().Add(1);
    pgctest::AddPgc(*disc.vts.pgcs);
    // A chapter is a PGC index and a program index, both counted from 0, so {0, 1} below is the
    // second program of PGC 1.
    disc.vts.titles->AddTitle(CChapter{0, 0});
    disc.vts.titles->GetTitle(0)->AddChapter(CChapter{0, 1});
    pgctest::AddPgc(*disc.vts.menus).Fields().category = 0x83;
  }

  CPgc& TitlePgc() { return *disc.vts.pgcs->GetPgc(0); }

  // The target of the command placed as the last line of the group.
  CFieldRef Resolve(CCommandGroup& group, const CCommandBytes& command, std::string* message) {
    // Add returns the index of the new line. The command stays in the group, so a later call on
    // the same group finds it one line longer.
    const std::uint32_t line = group.Add(command);
    return command.ResolveTarget(group.MakeCommandRef(line), message);
  }

  Disc disc;
};

}  // namespace

TEST_F(CommandTargetTest, BrokenReferencesSayWhy) {
  CPgc& vmgMenu = *disc.vmg.pgcs->GetPgc(1);
  CPgc& vtsMenu = *disc.vts.menus->GetPgc(0);
  struct Case {
    const char* name;
    CCommandGroup* group;
    CCommandBytes command;
    const char* message;
  };
  const Case cases[] = {
      {"PGC beyond the list", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_PGC, 3),
       "Reference to PGC 3 while there are only 2 Program Chain(s) available."},
      {"deleted PGC", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_PGC, 0), "Reference to invalid PGC. Was it deleted?"},
      {"program beyond the PGC", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_PROGRAM, 3),
       "Reference to program 3 while there are only 2 program(s) available."},
      {"cell beyond the PGC", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_CELL, 4),
       "Reference to block 4 while there are only 3 block(s) available."},
      {"deleted cell", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_CELL, 0), "Reference to invalid cell. Was it deleted?"},
      {"goto line 0 of a cell command", &TitlePgc().GetCellCommands(), Special(INSTR_GOTO_LINE, 0),
       "Reference to invalid command line. Was it deleted?"},
      {"goto beyond the group", &TitlePgc().GetPostCommands(), Special(INSTR_GOTO_LINE, 5),
       "Reference to line 5 while there are only 1 command(s) available in this group."},
      {"title beyond the title set", &TitlePgc().GetPreCommands(), Jump(INSTR_JUMP_VTS_TITLE, 2),
       "Reference to Title 2 while there are only 1 Title(s) available in the VTS."},
      {"chapter beyond the title", &TitlePgc().GetPreCommands(), Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 3),
       "Reference to Chapter 3 while there are only 2 Chapter(s) available in Title 1."},
      {"Link Chapter beyond the title", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_CHAPTER, 3),
       "Reference to Chapter 3 while there are only 2 Chapter(s) available in Title 1."},
      {"Link Chapter outside titles", &vtsMenu.GetPreCommands(), Link(INSTR_LINK_CHAPTER, 1),
       "Invalid command format or command is not allowed in this domain"},
      {"VMG PGC beyond the smaller unit", &vtsMenu.GetPreCommands(), Jump(INSTR_JUMP_VMG_PGC, 3),
       "Reference to VMG PGC 3 while there are only 2 Program Chains available in the VMG \"fr\" LU."},
      {"deleted VMG PGC", &vtsMenu.GetPreCommands(), Jump(INSTR_JUMP_VMG_PGC, 0),
       "Reference to invalid VMG PGC. Was it deleted?"},
      {"removed title set", &vmgMenu.GetPreCommands(), Jump(INSTR_JUMP_VTS_MENU, 255, MENU_ROOT, 1),
       "Reference to VTS 255 while there are only 1 Video Title Sets available."},
      {"same title set from the VMG", &vmgMenu.GetPreCommands(), Jump(INSTR_JUMP_VTS_MENU, 0, MENU_ROOT, 1),
       "Can't \"Jump to same VTS\" from VMG."},
      {"missing menu", &vmgMenu.GetPreCommands(), Jump(INSTR_JUMP_VTS_MENU, 1, MENU_AUDIO, 1),
       "There is no \"audio\" menu in \"en\" Language Unit"},
      {"cell link in pre commands", &TitlePgc().GetPreCommands(), Link(INSTR_LINK_TOP_CELL),
       "Invalid command format or command is not allowed in this domain"},
      {"cell command no block uses", &TitlePgc().GetCellCommands(), Link(INSTR_LINK_NEXT_CELL),
       "Cell command is not assigned to any PGC cell."},
      {"Link PGC in First Play", &disc.vmg.firstPlay->GetPreCommands(), Link(INSTR_LINK_PGC, 1),
       "Invalid command format or command is not allowed in this domain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    const CFieldRef target = Resolve(*c.group, c.command, &message);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(target.m_node, nullptr);
  }
}

TEST_F(CommandTargetTest, WorkingReferencesNameTheirTargets) {
  std::string message;
  EXPECT_TRUE(Resolve(TitlePgc().GetPreCommands(), Link(INSTR_LINK_PGC, 2), &message) ==
              disc.vts.pgcs->GetPgc(1)->GetPreCommands().MakeCommandRef(0));
  // The command counts from 1 and the model from 0: Link Cell 3 leads to GetBlock(2), and program
  // 2 and chapter 2 below to index 1.
  EXPECT_TRUE(Resolve(TitlePgc().GetPreCommands(), Link(INSTR_LINK_CELL, 3), &message) ==
              CFieldRef(TitlePgc().GetBlock(2)));
  EXPECT_TRUE(Resolve(TitlePgc().GetPreCommands(), Link(INSTR_LINK_PROGRAM, 2), &message) ==
              CFieldRef::OfPgc(&TitlePgc(), PGC_FIELD_PROGRAM, 1));
  EXPECT_TRUE(Resolve(TitlePgc().GetPreCommands(), Link(INSTR_LINK_CHAPTER, 2), &message) ==
              CFieldRef::Chapter(disc.vts.titles->GetTitle(0), 1));
  CPgc& vmgMenu = *disc.vmg.pgcs->GetPgc(1);
  EXPECT_TRUE(Resolve(vmgMenu.GetPreCommands(), Jump(INSTR_JUMP_FIRST_PLAY), &message) ==
              disc.vmg.firstPlay->GetPreCommands().MakeCommandRef(0));
  EXPECT_TRUE(Resolve(vmgMenu.GetPreCommands(), Jump(INSTR_JUMP_VTS_MENU, 1, MENU_ROOT, 1), &message) ==
              disc.vts.menus->GetPgc(0)->GetPreCommands().MakeCommandRef(0));
  // Both language units have a PGC 2; the target is given in the first of them, "en".
  EXPECT_TRUE(Resolve(disc.vts.menus->GetPgc(0)->GetPreCommands(), Jump(INSTR_JUMP_VMG_PGC, 2), &message) ==
              disc.vmg.pgcs->GetPgc(1)->GetPreCommands().MakeCommandRef(0));
  // A command that leads to its own line resolves to it (the checker reports the loop).
  CCommandGroup& pre = TitlePgc().GetPreCommands();
  const std::uint32_t line = pre.GetCount();
  EXPECT_TRUE(Resolve(pre, Special(INSTR_GOTO_LINE, static_cast<std::uint16_t>(line + 1)), &message) ==
              pre.MakeCommandRef(line));
  EXPECT_EQ(message, "");
}

TEST_F(CommandTargetTest, CellAndButtonLinksFollowTheBlockThatPlaysThem) {
  std::string message;
  CPgc& pgc = TitlePgc();
  pgc.GetBlock(2)->SetCellCommand(Link(INSTR_LINK_NEXT_CELL));
  const CCommandBytes next = pgc.GetCellCommands().GetCommand(0);
  EXPECT_EQ(next.ResolveTarget(pgc.GetCellCommands().MakeCommandRef(0), &message).m_node, nullptr);
  EXPECT_EQ(message, "NextPGC is not set");
  pgc.GetBlock(2)->SetCommandNumber(0);
  pgc.GetBlock(0)->SetCommandNumber(1);
  EXPECT_TRUE(next.ResolveTarget(pgc.GetCellCommands().MakeCommandRef(0), &message) == CFieldRef(pgc.GetBlock(1)));

  // A button of a block: its PGC's cell commands, and a block no PGC plays.
  CMenuButton* played = pgctest::AddButton(disc.vts.blocks.GetBlock(1), Link(INSTR_LINK_TOP_PROGRAM));
  // Block index 1 is the first of program 2, so Link Top Program from a button in it leads to that
  // same block.
  EXPECT_TRUE(played->GetGroup(0).command.ResolveTarget(CFieldRef(played), &message) ==
              CFieldRef(pgc.GetBlock(1)));
  // The new block joins the title blocks of the set but no PGC, so there are no cell commands in
  // which the goto could find its line.
  CAngleBlock* unused = CreateBlankBlock(nullptr, disc.vts.blocks, 9, 1, nullptr);
  CMenuButton* orphan = pgctest::AddButton(unused, Special(INSTR_GOTO_LINE, 1));
  EXPECT_EQ(orphan->GetGroup(0).command.ResolveTarget(CFieldRef(orphan), &message).m_node, nullptr);
  EXPECT_EQ(message, "Button not used in any PGC.");
}

// A chapter link must fit every title with a chapter in its PGC and leads into the first of them; the
// titles mapped once by PGC give the same verdicts as the walk made for a single command.
TEST_F(CommandTargetTest, ChapterLinksFitEveryTitleThatPlaysTheirPgc) {
  CTitleList& titles = *FindTitleListOf(&disc.vts);
  titles.AddTitle(CChapter{1, 0});  // title 2: PGC 2, then two chapters in PGC 1
  // With these two, title 2 has chapter 1 in PGC 2 and chapters 2 and 3 in PGC 1, while title 1
  // has only two chapters, both in PGC 1.
  titles.GetTitle(1)->AddChapter(CChapter{0, 0});
  titles.GetTitle(1)->AddChapter(CChapter{0, 1});
  pgctest::AddPgc(*disc.vts.pgcs);  // PGC 3: in no title
  const CPgcTitleMap mapped = MapTitlesOfPgcs(&titles);
  struct Case {
    const char* name;
    std::uint32_t pgc;
    std::uint16_t chapter;
    CFieldRef target;
    const char* message;
  };
  // Link Chapter 3 in PGC 1 fits title 2 with its three chapters but not title 1 with two, so it
  // is broken. In PGC 2 the same chapter is fine, as only title 2 has a chapter there. A PGC in no
  // title gives no target and no message either.
  const Case cases[] = {
      {"fits both titles", 0, 2, CFieldRef::Chapter(titles.GetTitle(0), 1), ""},
      {"beyond the first title", 0, 3, CFieldRef(), "Reference to Chapter 3 while there are only 2 Chapter(s) available in Title 1."},
      {"beyond both: the last is named", 0, 4, CFieldRef(), "Reference to Chapter 4 while there are only 3 Chapter(s) available in Title 2."},
      {"the other title's PGC", 1, 3, CFieldRef::Chapter(titles.GetTitle(1), 2), ""},
      {"a PGC in no title", 2, 1, CFieldRef(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandGroup& group = disc.vts.pgcs->GetPgc(c.pgc)->GetPreCommands();
    const CCommandBytes command = Link(INSTR_LINK_CHAPTER, c.chapter);
    const CFieldRef where = group.MakeCommandRef(group.Add(command));
    // The null pointer makes the call walk the titles itself. Its cast gives both entries of the
    // list one type, without which the loop would not compile.
    for (const CPgcTitleMap* map : {static_cast<const CPgcTitleMap*>(nullptr), &mapped}) {
      // Starts with old text, so the cases that expect an empty message also show that
      // ResolveTarget clears it.
      std::string message = "stale";
      EXPECT_TRUE(command.ResolveTarget(where, &message, nullptr, map) == c.target);
      EXPECT_EQ(message, c.message);
    }
  }
}
