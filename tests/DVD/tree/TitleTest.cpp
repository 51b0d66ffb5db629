// Titles and chapters: VTS_PTT_SRPT read, checked and written back, chapter and title edits with the
// renumbering they bring, and the resolution of titles and chapters.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <vector>

#include "DVD/tree/TitleList.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

using cmdtest::Link;
using cmdtest::Param1;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte offset in VTSI_MAT of the sector of VTS_PTT_SRPT.
constexpr std::size_t kIfoPartOfTitleTable = 0xC8;

// Wrapping the list in a call lets the bytes stand inside an EXPECT_EQ, where the commas of bare
// braces would split the macro's arguments.
Bytes Table(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

// MakeTitleSet must run before Pgc() or Titles(), as owner is null until then. The tests of the
// table bytes alone skip it and use a CTitleList built on nullptr.
class TitleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  // A title set with the given number of title PGCs, each of one block and as many programs.
  void MakeTitleSet(int pgcs, int programs) {
    // A second call destroys the previous title set, so references taken from Pgc() or Titles()
    // before it are dead.
    owner = std::make_unique<pgctest::TitleSetOwner>();
    for (int i = 0; i < pgcs; ++i) {
      CreateBlankBlock(nullptr, owner->blocks, std::uint16_t(i + 1), 1, nullptr);
      CPgc& pgc = pgctest::AddPgc(*owner->pgcs);
      // With programs = 2 the PGC plays its one block twice and gets the map entries 0 and 1, so
      // every program starts at a cell of its own.
      for (int p = 0; p < programs; ++p) {
        pgctest::AddBlock(pgc, owner->blocks.GetBlock(std::uint32_t(i)), 1);
        pgc.GetProgramMap().Add(std::uint8_t(p));
      }
    }
  }
  // Indices count from 0 while the DVD numbers PGCs from 1: Pgc(0) is PGC 1. The pointer isn't
  // checked, so i must stay below the number of PGCs that the set still has.
  CPgc& Pgc(int i) { return *owner->pgcs->GetPgc(std::uint32_t(i)); }
  CTitleList& Titles() { return *owner->titles; }

  std::unique_ptr<pgctest::TitleSetOwner> owner;
};

}  // namespace

TEST_F(TitleTest, PartOfTitleTableBytes) {
  CTitleList list(nullptr);
  CMessageSink sink;
  // 2 titles of 3 and 1 chapters: 8 + 8 + 12 + 4 = 32 bytes, offsets 16 and 28, end address 31; a
  // stored (0, 0) is undefined and written back as (0, 0).
  const Bytes table = Table({0, 2, 0, 0, 0, 0, 0, 31, 0, 0, 0, 16, 0, 0, 0, 28,  //
                             0, 1, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0,                 //
                             0, 2, 0, 1});
  // Chapter counts aren't stored but follow from the offsets at 4 bytes a chapter: title 1 runs
  // from 16 to 28, which makes 3, and title 2 from 28 to the end address 31, which makes 1.
  ASSERT_TRUE(list.ReadIfo(sink, table.data(), table.size()));
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetTitle(0)->GetChapterCount(), 3u);
  EXPECT_EQ(list.GetTitle(0)->GetChapter(2), (CChapter{kUndefinedChapterPart, kUndefinedChapterPart}));
  // The table counts from 1 and CChapter from 0, so the stored (2, 1) is read as (1, 0).
  EXPECT_EQ(list.GetTitle(1)->GetChapter(0), (CChapter{1, 0}));
  EXPECT_EQ(list.GetIfoSize(), 32u);
  // Zeros are needed here, not just any filling: WriteIfo leaves bytes 2 and 3 as they are, and
  // the source table has zeros there.
  Bytes out(list.GetIfoSize(), 0);
  ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
  EXPECT_EQ(out, table);

  // A list without titles: 8 bytes, end address 7.
  CTitleList empty(nullptr);
  // The 0xEE filling shows which bytes WriteIfo touches: the title count and the end address are
  // written, bytes 2 and 3 keep the caller's value.
  Bytes none(empty.GetIfoSize(), 0xEE);
  ASSERT_TRUE(empty.WriteIfo(sink, none.data(), none.size()));
  EXPECT_EQ(none, Table({0, 0, 0xEE, 0xEE, 0, 0, 0, 7}));
  EXPECT_FALSE(list.WriteIfo(sink, out.data(), out.size() - 1)) << "room for the whole table";
}

TEST_F(TitleTest, DamagedPartOfTitleTablesAreRefused) {
  struct Case {
    const char* name;
    Bytes table;
  };
  // Each table breaks one bound. In 16 bytes, an end address of 256 lies outside, 3 titles need 8
  // + 12 = 20, and a chapter offset of 4 falls into the header. The offsets 20 and 16 both lie
  // within their 24 bytes, so only their order is wrong. In the last one 65,535 titles would need
  // 262,148 bytes where there are 8, and the end address plus one would wrap to 0 in 32 bits.
  const Case cases[] = {
      {"cut short", Table({0, 1, 0, 0, 0})},
      {"end beyond the bytes there are", Table({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 12, 0, 1, 0, 1})},
      {"titles beyond the end", Table({0, 3, 0, 0, 0, 0, 0, 15, 0, 0, 0, 12, 0, 1, 0, 1})},
      {"chapters before the title offsets", Table({0, 1, 0, 0, 0, 0, 0, 15, 0, 0, 0, 4, 0, 1, 0, 1})},
      {"chapters beyond the end", Table({0, 1, 0, 0, 0, 0, 0, 15, 0, 0, 0, 20, 0, 1, 0, 1})},
      {"offsets out of order",
       Table({0, 2, 0, 0, 0, 0, 0, 23, 0, 0, 0, 20, 0, 0, 0, 16, 0, 1, 0, 1, 0, 1, 0, 1})},
      {"a count the size cannot hold", Table({0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTitleList list(nullptr);
    CMessageSink sink;
    EXPECT_FALSE(list.ReadIfo(sink, c.table.data(), c.table.size()));
    EXPECT_TRUE(sink.m_error);
    // A refused table leaves no titles behind, not even those that came before the damage.
    EXPECT_EQ(list.GetCount(), 0u);
  }
}

TEST_F(TitleTest, EveryTestDiscTitleTableReadsLikeLibdvdreadAndWritesBackIdentical) {
  int tables = 0;
  for (const testsupport::IfoFile& ifo : testsupport::AllIfoFiles()) {
    // The VMG's IFO has no VTS_PTT_SRPT, so its bytes at this offset mean something else.
    if (ifo.IsVmg()) continue;
    SCOPED_TRACE(ifo.disc + "/" + ifo.name);
    // The stored value is a sector number counted from the start of the IFO: sector 1 is byte
    // 2048.
    const std::size_t at = std::size_t(GetBigEndian32(ifo.bytes.data() + kIfoPartOfTitleTable)) * 2048;
    // Without this check the size passed to ReadIfo, the file size less the offset, could wrap
    // around to a huge number.
    ASSERT_LT(at, ifo.bytes.size());
    CTitleList list(nullptr);
    CMessageSink sink;
    // The size given is all that remains of the file, usually more than the table, so the end must
    // come from the table's own end address.
    ASSERT_TRUE(list.ReadIfo(sink, ifo.bytes.data() + at, ifo.bytes.size() - at));

    const testsupport::DvdReadDisc dvd(ifo.videoTs);
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle handle = dvd.Open(ifo.titleSet);
    ASSERT_TRUE(handle);
    const vts_ptt_srpt_t* theirs = handle->vts_ptt_srpt;
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(list.GetCount(), theirs->nr_of_srpts);
    for (std::uint32_t t = 0; t < list.GetCount(); ++t) {
      ASSERT_EQ(list.GetTitle(t)->GetChapterCount(), theirs->title[t].nr_of_ptts);
      for (std::uint32_t c = 0; c < list.GetTitle(t)->GetChapterCount(); ++c) {
        // libdvdread keeps the numbers as stored, from 1, while the list counts from 0.
        EXPECT_EQ(list.GetTitle(t)->GetChapter(c).pgc + 1, theirs->title[t].ptt[c].pgcn);
        EXPECT_EQ(list.GetTitle(t)->GetChapter(c).program + 1, theirs->title[t].ptt[c].pgn);
      }
    }

    Bytes out(list.GetIfoSize(), 0);
    ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
    // Only the out.size() bytes of the table are compared; the padding and the tables after it in
    // the IFO are left out.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), ifo.bytes.begin() + at)) << "written back differs";
    ++tables;
  }
  // Without discs the loop checks nothing, and a skip says so where a pass would mislead.
  if (tables == 0) GTEST_SKIP() << "no test discs";
}

TEST_F(TitleTest, DeletingAChapterRenumbersEveryReferenceToTheLaterOnes) {
  MakeTitleSet(2, 4);
  // AddTitle returns the index of the new title. With the loop below, chapters 1 to 4 start at
  // programs 0 to 3 of PGC 1.
  CTitle* title = Titles().GetTitle(Titles().AddTitle(CChapter{0, 0}));
  for (std::uint16_t p = 1; p < 4; ++p) title->AddChapter(CChapter{0, p});
  // Link Chapter 2, 3 and 4 in the title's PGC and in the button of a block it plays; a jump to
  // chapter 3 of title 1 from the other PGC.
  for (std::uint16_t chapter : {2, 3, 4}) Pgc(0).GetPreCommands().Add(Link(INSTR_LINK_CHAPTER, chapter));
  CMenuButton* button = pgctest::AddButton(Pgc(0).GetBlock(0)->GetAngleBlock(), Link(INSTR_LINK_CHAPTER, 4));
  // The chapter of this jump is its second parameter, the title its first. The next jump names
  // title 2 and serves as the control: its chapter 3 must survive edits to title 1.
  Pgc(1).GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 3));
  Pgc(1).GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 2, 3));

  // Index 1 is chapter 2. The link to it becomes 0, as its target is gone, and the links to 3 and
  // 4 drop to 2 and 3.
  ASSERT_TRUE(title->DeleteChapter(1));
  EXPECT_EQ(title->GetChapterCount(), 3u);
  std::vector<std::uint16_t> links;
  for (std::uint32_t i = 0; i < 3; ++i) links.push_back(Param1(Pgc(0).GetPreCommands().GetCommand(i)));
  EXPECT_EQ(links, (std::vector<std::uint16_t>{0, 2, 3}));
  EXPECT_EQ(Param1(button->GetGroup(0).command), 3);
  EXPECT_EQ(CNavCommand(DOMAIN_ANY, Pgc(1).GetPreCommands().GetCommand(0)).Instruction().Param2(), 2);
  EXPECT_EQ(CNavCommand(DOMAIN_ANY, Pgc(1).GetPreCommands().GetCommand(1)).Instruction().Param2(), 3)
      << "a chapter of another title";

  // Inserting at index 1 pushes chapter 2 and those after it up by one, so the links that now say
  // 3 go back to 4.
  title->InsertChapter(1, CChapter{0, 1});
  EXPECT_EQ(Param1(Pgc(0).GetPreCommands().GetCommand(2)), 4);
  EXPECT_EQ(Param1(button->GetGroup(0).command), 4);
}

// References are followed on three paths: by a direct call for a range of programs, through the
// deletion of a program in its PGC, and through the deletion of a whole PGC.
TEST_F(TitleTest, ChaptersFollowDeletedProgramsAndPgcs) {
  MakeTitleSet(3, 6);
  CTitle* title = Titles().GetTitle(Titles().AddTitle(CChapter{1, 0}));
  for (std::uint16_t program : {2, 3, 5}) title->AddChapter(CChapter{1, program});
  title->AddChapter(CChapter{2, 0});
  // The arguments are PGC index 1, the first program concerned and the shift. Programs 2 and 3
  // lose their chapters and 5 becomes 3, while program 0 lies before the range and the last
  // chapter is in another PGC. Only references change here: the PGC still has its six programs.
  title->RenumberProgramReferences(1, 2, -2);
  std::vector<std::uint16_t> programs;
  for (std::uint32_t c = 0; c < title->GetChapterCount(); ++c) programs.push_back(title->GetChapter(c).program);
  // The chapters of the two deleted programs are gone: a chapter without its program would be
  // written as program 0, which players refuse.
  EXPECT_EQ(programs, (std::vector<std::uint16_t>{0, 3, 0}));

  // A program deleted in the PGC reaches the chapters through the title set.
  ASSERT_TRUE(Pgc(1).DeleteProgram(1, false));
  // Program 1 had no chapter of its own, so none goes; the chapter at program 3 moves to 2.
  EXPECT_EQ(title->GetChapter(1).program, 2);
  // Deleting PGC 1 (index 0) moves the chapters' PGCs down.
  owner->pgcs->DeletePgc(0, true, false);
  // The chapters of the former PGC index 1 now name 0, and the one of index 2 names 1.
  EXPECT_EQ(title->GetChapter(0).pgc, 0);
  EXPECT_EQ(title->GetChapter(2).pgc, 1);

  // The only chapter of a title stays, at the program that took the deleted one's place.
  CTitle* single = Titles().GetTitle(Titles().AddTitle(CChapter{0, 1}));
  // Dropping this chapter, as was done above, would leave the title without any.
  single->RenumberProgramReferences(0, 1, -1);
  ASSERT_EQ(single->GetChapterCount(), 1u);
  EXPECT_LT(single->GetChapter(0).program, Pgc(0).GetProgramCount());
}

TEST_F(TitleTest, FirstChapterMakesItsPgcTheEntryOfAFreePgcOnly) {
  MakeTitleSet(3, 1);
  // The high bit marks an entry PGC and the low seven bits hold the title number, so 0x82 is the
  // entry of title 2.
  Pgc(1).Fields().category = 0x82;  // entry PGC of title 2 already
  const std::uint32_t t = Titles().AddTitle(CChapter{0, 0});
  // The category was free, so the new title 1 took it: 0x80 | 1 = 0x81.
  EXPECT_EQ(Pgc(0).Fields().category, 0x81);
  Titles().GetTitle(t)->AddChapter(CChapter{1, 0});
  EXPECT_EQ(Pgc(1).Fields().category, 0x82);
  std::string message;
  EXPECT_EQ(Titles().ResolveTitle(0, &message).m_node, &Pgc(0));

  // A second PGC marked as the entry of title 1 makes the title ambiguous, and it resolves to
  // nothing rather than to the first one found.
  Pgc(2).Fields().category = 0x81;
  EXPECT_EQ(Titles().ResolveTitle(0, &message).m_node, nullptr);
  EXPECT_EQ(message, "Title 1 has more than one entry PGC.");
  Titles().ResolveTitle(1, &message);
  EXPECT_EQ(message, "Title 2 is requested while there are only 1 Titles in the VTS.");
  // 0x01 still names title 1 but lacks the entry bit, so both PGCs belong to the title and neither
  // starts it.
  Pgc(0).Fields().category = 0x01;
  Pgc(2).Fields().category = 0x01;
  Titles().ResolveTitle(0, &message);
  EXPECT_EQ(message, "Title 1 has no entry PGC set.");
}

TEST_F(TitleTest, ChaptersResolveToTheirProgramsOrSayWhy) {
  MakeTitleSet(2, 2);
  CTitle* title = Titles().GetTitle(Titles().AddTitle(CChapter{1, 1}));
  for (CChapter chapter : {CChapter{kUndefinedChapterPart, 0}, CChapter{5, 0}, CChapter{0, kUndefinedChapterPart},
                           CChapter{0, 7}})
    title->AddChapter(chapter);
  // One text for each chapter in the order added, the valid one first. The messages count from 1,
  // so PGC index 5 is reported as PGC 6 and program index 7 as Program 8. The last text is for
  // index 5, one past the five chapters.
  const char* const expected[] = {
      "",
      "Reference to invalid PGC. Was it deleted?",
      "Reference to PGC 6 while there are only 2 PGC(s) available in the VTS.",
      "Reference to invalid Program. Was it deleted?",
      "Reference to Program 8 while there are only 2 Program(s) available in PGC 1.",
      "Chapter 6 is requested while there are only 5 Chapters in the Title.",
  };
  for (std::uint32_t c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    std::string message;
    const CFieldRef ref = title->ResolveChapter(c, &message);
    EXPECT_EQ(message, expected[c]);
    // A reference and a message exclude each other: a caller may test either one for failure.
    EXPECT_EQ(ref.m_node != nullptr, message.empty());
  }
  // The message pointer may be null. The reference names the PGC and, as its row, the program
  // index 1.
  EXPECT_TRUE(title->ResolveChapter(0, nullptr) == CFieldRef::OfPgc(&Pgc(1), PGC_FIELD_PROGRAM, 1));
}

TEST_F(TitleTest, DeletingATitleWithItsPgcsKeepsSharedPgcs) {
  MakeTitleSet(4, 1);
  // Title 1 plays PGCs 3 and 1, in that order; title 2 plays PGCs 4 and 2.
  const std::uint32_t first = Titles().AddTitle(CChapter{2, 0});
  Titles().GetTitle(first)->AddChapter(CChapter{0, 0});
  Titles().AddTitle(CChapter{3, 0});
  Titles().GetTitle(1)->AddChapter(CChapter{1, 0});
  // Held as pointers because the deletion shifts the indices: PGCs 2 and 4 become 1 and 2.
  CPgc* kept[2] = {&Pgc(1), &Pgc(3)};
  Pgc(1).GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VTS_TITLE, 2));
  // Title 1 lists its PGCs as indices 2 and 0. Taking out index 0 moves the other down to 1, so
  // the deletion can't rely on indices noted beforehand.
  ASSERT_TRUE(Titles().DeleteTitleWithPgcs(0));
  ASSERT_EQ(owner->pgcs->GetCount(), 2u);
  EXPECT_EQ(owner->pgcs->GetPgc(0), kept[0]);
  EXPECT_EQ(owner->pgcs->GetPgc(1), kept[1]);
  ASSERT_EQ(Titles().GetCount(), 1u);
  // The remaining title's chapters follow their PGCs; the title numbers follow the title.
  EXPECT_EQ(Titles().GetTitle(0)->GetChapter(0).pgc, 1);
  // The chapters name indices 3 and 1 before the deletion, 1 and 0 after it, still in the title's
  // own order.
  EXPECT_EQ(Titles().GetTitle(0)->GetChapter(1).pgc, 0);
  EXPECT_EQ(kept[1]->GetTitleNumber(), 1);
  // The jump to title 2 now says 1, since that title moved up.
  EXPECT_EQ(Param1(kept[0]->GetPreCommands().GetCommand(0)), 1);
}

TEST_F(TitleTest, ProjectRecordsRoundTripAndRefuseOtherVersions) {
  MakeTitleSet(2, 2);
  Titles().AddTitle(CChapter{0, 1});
  Titles().AddTitle(CChapter{1, 0});
  Titles().GetTitle(1)->AddChapter(CChapter{kUndefinedChapterPart, kUndefinedChapterPart});
  CMessageSink sink;
  CMemoryOutStream out;
  ASSERT_TRUE(Titles().Save(sink, out));

  CTitleList loaded(nullptr);
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr));
  ASSERT_EQ(loaded.GetCount(), 2u);
  EXPECT_EQ(loaded.GetTitle(0)->GetChapter(0), (CChapter{0, 1}));
  EXPECT_EQ(loaded.GetTitle(1)->GetChapter(1), (CChapter{kUndefinedChapterPart, kUndefinedChapterPart}));

  // The version is the first byte of the record, so changing that byte alone is enough to have it
  // refused. The trace prints it as int because a uint8_t would appear as a character.
  for (std::uint8_t version : {0, 2}) {
    SCOPED_TRACE(int(version));
    std::string bytes = out.GetBytes();
    bytes[0] = static_cast<char>(version);
    CMemoryInStream other(bytes.data(), bytes.size());
    CMessageSink refused;
    EXPECT_FALSE(loaded.Load(refused, other, nullptr));
    EXPECT_TRUE(refused.m_error);
  }
  // A chapter count beyond the record is refused before anything is made of it.
  std::string bytes = out.GetBytes();
  // Ten bytes keep the start of the record and its version, so the refusal comes from the missing
  // data.
  bytes.resize(10);
  CMemoryInStream cut(bytes.data(), bytes.size());
  CMessageSink damaged;
  EXPECT_FALSE(loaded.Load(damaged, cut, nullptr));
  EXPECT_TRUE(damaged.m_error);
}
