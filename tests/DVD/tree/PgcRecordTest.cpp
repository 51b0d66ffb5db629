// Project records of PGC lists, PGCs, command groups and block lists: round trips over the test
// discs' PGCs, every older version from hand-made bytes, and the damaged records that are refused.
#include <gtest/gtest.h>

#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian record bytes, written field by field.
struct Record {
  // Every append method returns the record itself, so a whole layout can be chained in the order
  // the loader reads it.
  Bytes b;
  Record& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // The low byte goes first: 0x1234 is stored as 0x34, 0x12.
  Record& u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
  Record& fill(std::size_t n, std::uint8_t v = 0) {
    b.insert(b.end(), n, v);
    return *this;
  }
  Record& add(const Bytes& other) {
    b.insert(b.end(), other.begin(), other.end());
    return *this;
  }
};

// A command group record of the given version with n commands (command i ends in byte i + 1).
Bytes GroupRecord(std::uint8_t version, std::uint16_t n) {
  // Header of version, a zero byte and a 16-bit count, then 8 bytes per command. The count always
  // matches the commands that follow, so a refusal is never due to a short record.
  Record r;
  r.u8(version).u8(0).u16(n);
  for (std::uint16_t i = 0; i < n; ++i) {
    r.fill(7).u8(static_cast<std::uint8_t>(i + 1));
    // From version 2 each command is followed by its breakpoint byte. Only the first command gets
    // a 1, which lets a test tell a breakpoint that was read (1) from the default of an older
    // record (0).
    if (version >= 2) r.u8(i == 0 ? 1 : 0);
  }
  return r.b;
}

// One entry of a block list record. The defaults play angle 0 of the angle block with index 0 and
// name no cell command.
struct BlockSpec {
  std::uint16_t angleBlock = 0;
  std::uint8_t command = 0;
  std::vector<std::uint8_t> angles = {0};
};

// Builds the block list layout of versions 2 to 4. Version 3 adds the counted angle list and
// version 4 one more byte after the command number, so a version 2 block takes 5 bytes and a
// version 4 block with one angle takes 8.
Bytes BlockListRecord(std::uint8_t version, const std::vector<BlockSpec>& blocks) {
  Record r;
  r.u8(version).u8(0).u16(static_cast<std::uint16_t>(blocks.size()));
  for (const BlockSpec& s : blocks) {
    r.u8(0).u8(0).u8(s.command);
    if (version >= 4) r.u8(0);
    r.u16(s.angleBlock);
    if (version >= 3) {
      // The count is written even for an empty list, so a spec with no angles yields a well-formed
      // record with a count of 0.
      r.u8(static_cast<std::uint8_t>(s.angles.size()));
      for (std::uint8_t a : s.angles) r.u8(a);
    }
  }
  return r.b;
}

// The choices a test can vary in a PGC record. The defaults describe a record that loads: one
// block, one cell command and one program starting at block 0. A test changes just the field it is
// about.
struct PgcSpec {
  std::uint8_t version = 5;
  std::uint8_t menu = 0;
  std::uint8_t category = 0;
  std::uint16_t audioCount = 2;       // version 1
  std::uint16_t subpictureCount = 1;  // version 1
  std::uint16_t cellCommands = 1;
  std::vector<BlockSpec> blocks = {{}};
  std::vector<std::uint8_t> programs = {0};
};

// Writes the PGC layout of the requested version, with nested group and block list records of the
// versions that belong to it. The order of the writes is the file format, so a new field has to go
// in at its exact place and behind a version check.
Bytes PgcRecord(const PgcSpec& s) {
  Record r;
  r.u8(s.version).u8(0).u8(25).u8(s.menu).u8(s.category).u16(0x1234).fill(4, 0x11);
  if (s.version <= 1) {
    r.u16(s.audioCount);
    // Version 1 lists only the streams in use, here with the numbers 3, 5, 7 and so on, so that a
    // mixed-up order shows.
    for (std::uint16_t i = 0; i < s.audioCount; ++i) r.u8(static_cast<std::uint8_t>(3 + 2 * i));
    r.u16(s.subpictureCount);
    for (std::uint16_t i = 0; i < s.subpictureCount; ++i) r.u8(1).u8(2).u8(3).u8(4);
  } else {
    // From version 2 the tables have a fixed size: 8 audio entries of 2 bytes and 32 sub-picture
    // entries of 5 bytes. Only the first entry of each is filled in.
    r.u8(3).u8(1).fill(7 * 2);
    r.u8(1).u8(2).u8(3).u8(4).u8(1).fill(31 * 5);
  }
  r.u16(2).u16(0).u16(0).u8(0);
  // The still time exists from version 4. A value other than 0 tells a byte that was read from the
  // default.
  if (s.version >= 4) r.u8(7);
  r.fill(64, 0x10);
  const std::uint8_t groupVersion = s.version >= 2 ? 2 : 1;
  // Pre commands with one entry, then an empty post group. The cell command group follows from
  // version 3 only.
  r.add(GroupRecord(groupVersion, 1)).add(GroupRecord(groupVersion, 0));
  if (s.version >= 3) r.add(GroupRecord(groupVersion, s.cellCommands));
  // Nested versions move on their own: PGC versions 1 and 2 hold block lists of version 2, PGC
  // versions 3 and 4 hold version 3, and PGC version 5 holds version 4.
  const std::uint8_t blockVersion = s.version >= 5 ? 4 : s.version >= 3 ? 3 : 2;
  r.add(BlockListRecord(blockVersion, s.blocks));
  r.u16(static_cast<std::uint16_t>(s.programs.size()));
  for (std::uint8_t p : s.programs) r.u8(p);
  return r.b;
}

// The opened disc data is shared by the whole suite, while each test gets its own owner with
// copied blocks. Both index maps are made from those copies, so an index saved through one map
// leads back to the same block through the other.
class PgcRecordTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    CVobData::CreateStockMaterial();
    s_data = pgctest::OpenMultiAngleTitles(&s_domain);
  }
  // Skipping here also keeps the test body from running, so the bodies can use the owner and the
  // maps without checking for the disc.
  void SetUp() override {
    if (!s_data) GTEST_SKIP() << "no multi-angle test disc";
    m_owner = std::make_unique<pgctest::DomainOwner>(false, false);
    s_data->CopyBlocksTo(m_owner->blocks);
    m_owner->blocks.MakeBlockIndexMap(m_save);
    m_owner->blocks.MakeIndexBlockMap(m_load);
  }
  // Succeeds only if the loader also consumed exactly the whole record. A version branch that
  // reads a field too few would otherwise pass unnoticed.
  bool LoadPgc(CPgc& pgc, CMessageSink& sink, const Bytes& bytes) {
    CMemoryInStream in(bytes.data(), bytes.size());
    return pgc.Load(sink, in, m_load, nullptr) && in.m_byteCount == bytes.size();
  }

  static inline CVobData* s_data = nullptr;
  static inline vobtest::Domain s_domain;
  std::unique_ptr<pgctest::DomainOwner> m_owner;
  CBlockIndexMap m_save;
  CIndexBlockMap m_load;
};

// The title PGCs of the multi-angle disc saved and loaded again write the same IFO table and the
// same record.
TEST_F(PgcRecordTest, DiscPgcListRoundTrips) {
  const Bytes ifo = testsupport::ReadFileBytes(s_domain.videoTs / s_domain.ifoName);
  const std::size_t at = pgctest::TitlePgcTable(ifo);
  CMessageSink sink;
  CPgcList& list = *m_owner->pgcs;
  ASSERT_TRUE(list.ReadIfo(sink, m_owner->blocks, ifo.data() + at, ifo.size() - at));
  // Additions of the test's own, so that the round trip covers a cell command and a breakpoint
  // whatever the disc holds.
  list.GetPgc(0)->GetCellCommands().Add(CCommandBytes(0x20, 0x04, 0, 0, 0, 0, 0, 2));
  CCommandGroup& pre = list.GetPgc(0)->GetPreCommands();
  // Add returns the position of the new command, which is where the breakpoint is set. The last
  // check of the test looks for it at position 0.
  pre.SetBreakpoint(pre.Add(CCommandBytes(0x71, 0, 0, 1, 0, 5, 0, 0)), 1);

  CMemoryOutStream out;
  ASSERT_TRUE(list.Save(sink, out, m_save));
  const std::string& saved = out.GetBytes();
  CPgcList loaded(0, m_owner.get());
  CMemoryInStream in(saved.data(), saved.size());
  ASSERT_TRUE(loaded.Load(sink, in, m_load, nullptr));
  EXPECT_EQ(in.m_byteCount, saved.size());
  EXPECT_FALSE(sink.m_error);

  // Saving the loaded list again must give identical bytes. A field that Save leaves out would not
  // show here, so the IFO tables of both lists are compared as well.
  CMemoryOutStream again;
  ASSERT_TRUE(loaded.Save(sink, again, m_save));
  EXPECT_EQ(again.GetBytes(), saved);
  Bytes a(list.GetIfoSize(), 0), b(loaded.GetIfoSize(), 0);
  ASSERT_TRUE(list.WriteIfo(sink, a.data(), a.size()));
  ASSERT_TRUE(loaded.WriteIfo(sink, b.data(), b.size()));
  EXPECT_EQ(a, b);
  EXPECT_EQ(loaded.GetPgc(0)->GetPreCommands().GetBreakpoint(0), 1);
}

TEST_F(PgcRecordTest, OlderVersionsLoadWithTheirDefaults) {
  CMessageSink sink;
  {
    SCOPED_TRACE("version 1: listed stream controls, no cell commands, no still time, every angle");
    PgcSpec s;
    s.version = 1;
    // Braces for a list of one block that names angle block index 3. The record has no angle list
    // in this version, so the loader has to supply all three angles.
    s.blocks = {{3}};  // the 3-angle block
    CPgc pgc(0, m_owner->pgcs.get());
    ASSERT_TRUE(LoadPgc(pgc, sink, PgcRecord(s)));
    const CPgcFields& f = pgc.Fields();
    EXPECT_EQ(f.audio[0].stream, 3);
    EXPECT_EQ(f.audio[1].stream, 5);
    // Both listed streams must be marked available, though version 1 stores only their numbers;
    // the entries that were not listed stay zero.
    EXPECT_EQ(f.audio[0].available + f.audio[1].available, 2);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(f.audio[i].available + f.audio[i].stream, 0) << i;
    EXPECT_EQ(f.subpictures[0].available, 1);
    EXPECT_EQ(f.subpictures[0].streams[3], 4);
    EXPECT_EQ(f.subpictures[1].available, 0);
    EXPECT_EQ(f.stillTime, 0);
    EXPECT_EQ(pgc.GetCellCommands().GetCount(), 0u);
    EXPECT_EQ(pgc.GetPreCommands().GetBreakpoint(0), 0);
    ASSERT_EQ(pgc.GetBlockCount(), 1u);
    EXPECT_EQ(pgc.GetBlock(0)->GetAngles().GetCount(), 3u);
    // The record holds 0 in both leading bytes of the block, so the 1 expected here is set during
    // loading.
    EXPECT_EQ(pgc.GetBlock(0)->GetSeamless(), 1);
    EXPECT_EQ(pgc.GetBlock(0)->GetParent(), &pgc);
  }
  {
    SCOPED_TRACE("version 3: still time absent, angle list present");
    PgcSpec s;
    s.version = 3;
    // Angle block 3, cell command 1 and only angle 2, so the stored list must win over the
    // every-angle default.
    s.blocks = {{3, 1, {2}}};
    CPgc pgc(0, m_owner->pgcs.get());
    ASSERT_TRUE(LoadPgc(pgc, sink, PgcRecord(s)));
    EXPECT_EQ(pgc.Fields().stillTime, 0);
    EXPECT_EQ(pgc.GetBlock(0)->GetAngles()[0], 2);
    EXPECT_EQ(pgc.GetBlock(0)->GetCommandNumber(), 1);
    EXPECT_EQ(pgc.GetBlock(0)->GetSeamless(), 1);
    EXPECT_EQ(pgc.GetPreCommands().GetBreakpoint(0), 1);
  }
  struct MenuCase {
    std::uint8_t version, menu, category, expected;
  };
  // A version 4 menu PGC gets the top bit added to a category that is not 0: 3 becomes 0x83.
  // Version 5 records, title PGCs and category 0 keep the stored value.
  for (const MenuCase& c : std::vector<MenuCase>{{4, 1, 3, 0x83}, {5, 1, 3, 3}, {4, 0, 3, 3}, {4, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " menu " << int(c.menu));
    PgcSpec s;
    s.version = c.version;
    s.menu = c.menu;
    s.category = c.category;
    CPgc pgc(c.menu, m_owner->pgcs.get());
    ASSERT_TRUE(LoadPgc(pgc, sink, PgcRecord(s)));
    EXPECT_EQ(pgc.Fields().category, c.expected);
    EXPECT_EQ(pgc.Fields().stillTime, 7);
  }
  EXPECT_FALSE(sink.m_error);
}

// Damaged records are refused with "Unexpected archive content", and a refused PGC empties its list.
TEST_F(PgcRecordTest, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    PgcSpec spec;
    bool ok;
  };
  // Starts each case from the good record and applies one change, so a refusal can be put down to
  // that change.
  auto with = [](auto change) {
    PgcSpec s;
    change(s);
    return s;
  };
  // The limits follow from the default spec: with one block, program entry 1 is out of range, and
  // with one cell command, command number 2 is. The stream control cases need version 1, because
  // later versions store no counts for them.
  const std::vector<Case> cases = {
      {"good", PgcSpec{}, true},
      {"129 cell commands load (an imported PGC keeps them)", with([](PgcSpec& s) { s.cellCommands = 129; }), true},
      {"256 cell commands", with([](PgcSpec& s) { s.cellCommands = 256; }), false},
      {"program past the blocks", with([](PgcSpec& s) { s.programs = {0, 1}; }), false},
      {"angle index past the angle block", with([](PgcSpec& s) { s.blocks = {{0, 0, {1}}}; }), false},
      {"no angle entries", with([](PgcSpec& s) { s.blocks = {{3, 0, {}}}; }), false},
      {"ten angle entries", with([](PgcSpec& s) { s.blocks = {{3, 0, std::vector<std::uint8_t>(10, 0)}}; }), false},
      {"cell command past the cell commands", with([](PgcSpec& s) { s.blocks = {{0, 2}}; }), false},
      {"angle block not in the map", with([](PgcSpec& s) { s.blocks = {{999}}; }), false},
      {"nine audio controls", with([](PgcSpec& s) { s.version = 1; s.audioCount = 9; }), false},
      {"33 sub-picture controls", with([](PgcSpec& s) { s.version = 1; s.subpictureCount = 33; }), false},
      {"version 6", with([](PgcSpec& s) { s.version = 6; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record list;
    // A good PGC comes first and the case second. A failure must therefore name PGC 2 and also
    // drop the first one, which had already loaded.
    list.u8(1).u8(0).u8(0).u16(2).add(PgcRecord(PgcSpec{})).add(PgcRecord(c.spec));
    CPgcList pgcs(0, m_owner.get());
    // A new sink for each case, so that a message from an earlier case cannot satisfy the checks.
    CMessageSink sink;
    CMemoryInStream in(list.b.data(), list.b.size());
    EXPECT_EQ(pgcs.Load(sink, in, m_load, nullptr), c.ok);
    EXPECT_EQ(pgcs.GetCount(), c.ok ? 2u : 0u);
    if (!c.ok) {
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
      EXPECT_TRUE(sink.HasMessage(LOG_INFO, "Can't read PGC (2)"));
    }
  }
}

TEST_F(PgcRecordTest, CommandGroupsAndBlockListsRoundTrip) {
  CMessageSink sink;
  CPgc pgc(0, m_owner->pgcs.get());
  // Each command carries its own index in the last byte, so command 199 can be recognised after
  // loading.
  for (int i = 0; i < 200; ++i) pgc.GetPostCommands().Add(CCommandBytes(0, 0, 0, 0, 0, 0, 0, std::uint8_t(i)));
  pgc.GetPostCommands().SetBreakpoint(199, 1);
  CMemoryOutStream out;
  ASSERT_TRUE(pgc.GetPostCommands().Save(sink, out));
  CCommandGroup group(COMMANDS_POST, &pgc);
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(group.Load(sink, in));
  ASSERT_EQ(group.GetCount(), 200u);
  EXPECT_EQ(group.GetCommand(199)[7], 199);
  EXPECT_EQ(group.GetBreakpoint(199), 1);

  for (std::uint32_t b = 0; b < m_owner->blocks.GetBlockCount(); ++b) {
    CDynArray<std::uint8_t> angles;
    // The angles are added in descending order, 2, 1, 0 for a block of three. A loader that sorted
    // them or fell back to the natural order would fail. The test comes before the decrement, so
    // the unsigned counter never enters the body wrapped.
    for (std::uint32_t a = m_owner->blocks.GetBlock(b)->GetAngleCount(); a-- > 0;) angles.Add(std::uint8_t(a));
    pgc.GetBlocks().Add(std::make_unique<CPgcBlock>(b & 1, 1, std::uint8_t(b), 0, m_owner->blocks.GetBlock(b), angles, &pgc));
  }
  CMemoryOutStream blocksOut;
  ASSERT_TRUE(pgc.GetBlocks().Save(sink, blocksOut, m_save));
  CPgcBlockList loaded(&pgc);
  CMemoryInStream blocksIn(blocksOut.GetBytes().data(), blocksOut.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, blocksIn, m_load));
  ASSERT_EQ(loaded.GetCount(), pgc.GetBlockCount());
  for (std::uint32_t b = 0; b < loaded.GetCount(); ++b) {
    SCOPED_TRACE(b);
    const CPgcBlock* x = loaded.GetBlock(b);
    const CPgcBlock* y = pgc.GetBlock(b);
    // Compares pointers: the block was saved as an index and must resolve to the very same angle
    // block.
    EXPECT_EQ(x->GetAngleBlock(), y->GetAngleBlock());
    EXPECT_EQ(std::vector<std::uint8_t>(x->GetAngles().begin(), x->GetAngles().end()),
              std::vector<std::uint8_t>(y->GetAngles().begin(), y->GetAngles().end()));
    EXPECT_EQ(x->GetSeamless(), y->GetSeamless());
    EXPECT_EQ(x->GetStillTime(), y->GetStillTime());
    EXPECT_EQ(x->GetRestricted(), 1);
  }
}

}  // namespace
