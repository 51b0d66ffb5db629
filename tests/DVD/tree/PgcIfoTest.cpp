// The PGC IFO record and the PGC information table on hand-made bytes over real material: the cells
// are those of the multi-angle test disc's title domain (VOB 1, the 2-angle block of VOBs 2 and 3,
// VOB 4, the 3-angle block of VOBs 5 to 7, VOB 8; cell id 1 each).
#include <gtest/gtest.h>

#include <cstring>

#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PGC made byte by byte, independently of our writer.
struct PgcSpec {
  // Only the values that shift the layout are constructor arguments. Per-cell command numbers,
  // still times, cellTables and programCount are set on the finished object by the few cases that
  // need them.
  PgcSpec(std::vector<std::uint16_t> cells_, std::vector<std::uint8_t> programs_, std::uint16_t pre_ = 0,
          std::uint16_t post_ = 0, std::uint16_t cell_ = 0, int endAddressDelta_ = 0)
      : cells(std::move(cells_)), programs(std::move(programs_)), pre(pre_), post(post_), cell(cell_),
        endAddressDelta(endAddressDelta_) {}
  std::vector<std::uint16_t> cells;      // VOB ids (cell id 1 each)
  std::vector<std::uint8_t> programs;    // program map entries
  std::uint16_t pre = 0, post = 0, cell = 0;
  int endAddressDelta = 0;               // added to the right end address of the command table
  std::vector<std::uint8_t> cellCommandNumbers;  // per cell, 0 when absent
  std::vector<std::uint8_t> stillTimes;          // per cell
  // False leaves both cell table offsets at 0 while byte 2 and byte 3 still store the counts, so
  // the PGC claims cells it has no tables for.
  bool cellTables = true;
  int programCount = -1;  // stored in place of the map's length when not negative
};

// Lays the parts out in a fixed order after the 236-byte header: command table, program map, cell
// playback, cell positions. `at` is the running end of the bytes, and each part stores it as its
// big-endian offset (at 228, 230, 232 and 234) before appending itself. A part that is absent
// keeps offset 0.
Bytes MakePgc(const PgcSpec& s) {
  const std::size_t commands = s.pre + s.post + s.cell;
  std::size_t at = 236;
  Bytes b(at, 0);
  b[2] = static_cast<std::uint8_t>(s.programCount >= 0 ? s.programCount : int(s.programs.size()));
  b[3] = static_cast<std::uint8_t>(s.cells.size());
  if (commands) {
    PutBigEndian16(b.data() + 228, static_cast<std::uint16_t>(at));
    b.resize(at + 8 + 8 * commands, 0);
    PutBigEndian16(b.data() + at, s.pre);
    PutBigEndian16(b.data() + at + 2, s.post);
    PutBigEndian16(b.data() + at + 4, s.cell);
    // The end address counts from the start of the command table and names its last byte: three
    // commands give 8 + 24 - 1 = 31, and a delta of -1 stores 30.
    PutBigEndian16(b.data() + at + 6, static_cast<std::uint16_t>(8 + 8 * commands - 1 + s.endAddressDelta));
    // The numbering runs on through pre, post and cell commands, so a test can tell from the last
    // byte of a command which one it got.
    for (std::size_t i = 0; i < commands; ++i) b[at + 8 + 8 * i + 7] = static_cast<std::uint8_t>(i + 1);  // distinct bytes
    at = b.size();
  }
  if (!s.programs.empty()) {
    PutBigEndian16(b.data() + 230, static_cast<std::uint16_t>(at));
    b.insert(b.end(), s.programs.begin(), s.programs.end());
    // Pads an odd map to an even length, so the cell playback table starts at an even offset;
    // three programs take four bytes. The size expected in SizesOfWrittenPgcsAndTables counts the
    // same pad byte.
    if (s.programs.size() & 1) b.push_back(0);
    at = b.size();
  }
  if (!s.cells.empty() && s.cellTables) {
    PutBigEndian16(b.data() + 232, static_cast<std::uint16_t>(at));
    for (std::size_t c = 0; c < s.cells.size(); ++c) {
      Bytes e(24, 0);
      // The vectors may be shorter than the cell list; cells past their end get 0.
      e[2] = c < s.stillTimes.size() ? s.stillTimes[c] : 0;
      e[3] = c < s.cellCommandNumbers.size() ? s.cellCommandNumbers[c] : 0;
      b.insert(b.end(), e.begin(), e.end());
    }
    at = b.size();
    PutBigEndian16(b.data() + 234, static_cast<std::uint16_t>(at));
    for (std::uint16_t vob : s.cells) {
      // A cell position entry: the VOB id in the first two bytes, high byte first, then a zero
      // byte and the cell id, here 1.
      const std::uint8_t e[4] = {std::uint8_t(vob >> 8), std::uint8_t(vob), 0, 1};
      b.insert(b.end(), e, e + 4);
    }
  }
  return b;
}

// The disc is opened once for the suite and s_data stays null without it. Each test then builds
// its own domain from the disc's blocks, because a reader may append blank blocks to the domain
// and a later test must not start with them.
class PgcIfoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    CVobData::CreateStockMaterial();
    s_data = pgctest::OpenMultiAngleTitles();
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies can use m_owner without
    // checking it.
    if (!s_data) GTEST_SKIP() << "no multi-angle test disc";
    m_owner = std::make_unique<pgctest::DomainOwner>(false, false);
    s_data->CopyBlocksTo(m_owner->blocks);
  }
  // The list owns the new PGC, so the reference is good only as long as m_owner.
  // SizesOfWrittenPgcsAndTables holds one such reference while it adds a second PGC, which relies
  // on the list not moving the PGCs it already has.
  CPgc& NewPgc() {
    CPgcList& list = *m_owner->pgcs;
    return *list.GetPgc(list.Add(std::make_unique<CPgc>(0, &list)));
  }
  // The result and the sink are checked separately: a read may succeed and still leave warnings.
  bool Read(CPgc& pgc, CMessageSink& sink, const Bytes& bytes) {
    return pgc.ReadIfo(sink, CPgcCategory{0, 0x81, 0}, m_owner->blocks, bytes.data(), bytes.size());
  }
  // The prefix makes the severity part of the comparison, so a warning that turns into an error
  // fails the test even if its words stay the same. A message without text counts as an empty one.
  static std::vector<std::string> Texts(const CMessageSink& sink) {
    std::vector<std::string> texts;
    for (const CLogMessage* m : sink.GetMessages()) texts.push_back((m->type == LOG_ERROR ? "E: " : m->type == LOG_WARNING ? "W: " : "I: ") + m->text.value_or(""));
    return texts;
  }
  static std::vector<std::uint32_t> AngleCounts(const CPgc& pgc) {
    std::vector<std::uint32_t> counts;
    for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) counts.push_back(block->GetAngles().GetCount());
    return counts;
  }

  static inline CVobData* s_data = nullptr;
  std::unique_ptr<pgctest::DomainOwner> m_owner;
};

// Map entries in the bytes are cell numbers from 1, while the map read holds block indexes from 0.
// In "plain title" the cells 1, 2, 3, 4 form blocks of 1, 2 and 1 angles, so entries 1, 2, 4
// become 0, 1, 2: cell 4 lies in block 2.
TEST_F(PgcIfoTest, ReaderWarningsWordForWord) {
  struct Case {
    const char* name;
    PgcSpec spec;
    bool ok;
    std::vector<std::string> messages;
    // Compared for refused PGCs too, so these two fields also pin down what a failed read leaves
    // in the object.
    std::vector<std::uint8_t> programs;  // block indexes of the map read
    std::vector<std::uint32_t> angles;   // angle entries per block
  };
  PgcSpec shortEnd{{1}, {1}, 1, 1, 1, -1};
  // 100 + 20 + 9 = 129 commands, one more than the limit of 128.
  PgcSpec tooMany{{1}, {1}, 100, 20, 9};
  // The table holds one cell command but the second cell asks for number 2. The reader is to
  // replace that number with 0 and keep the cell.
  PgcSpec badCommand{{1, 4}, {1}, 0, 0, 1};
  badCommand.cellCommandNumbers = {1, 2};
  PgcSpec noCells{{1, 4}, {1}};
  noCells.cellTables = false;
  // Byte 2 says one program, yet the map is empty and its offset stays 0.
  PgcSpec noMap{{1}, {}};
  noMap.programCount = 1;
  // VOBs 5 to 7 are one 3-angle block, so the three cells become a single PGC block with room for
  // one still time and one command number. Cell 2 differs in its command (0 against 1) and cell 3
  // in its still time (9 against 0), which gives one warning each.
  PgcSpec joinedDiffer{{5, 6, 7}, {1}, 0, 0, 1};
  joinedDiffer.cellCommandNumbers = {1, 0, 1};
  joinedDiffer.stillTimes = {0, 0, 9};
  // A bad map entry is dropped with a warning as long as a program remains before it: {1, 0} reads
  // as {0}. When the first entry is bad nothing remains and the PGC is refused. The refused cases
  // keep a map of the stored length filled with zeros, so {7, 1} leaves {0, 0}.
  const std::vector<Case> cases = {
      {"plain title", {{1, 2, 3, 4}, {1, 2, 4}}, true, {}, {0, 1, 2}, {1, 2, 1}},
      {"one single-angle block played twice", {{1, 1}, {1}}, true, {}, {0}, {1, 1}},
      {"command table end one short", shortEnd, true, {"W: PGC Commands Table size is incorrect."}, {0}, {1}},
      {"129 commands", tooMany, true, {"W: Too many commands in PGC (129)"}, {0}, {1}},
      {"cell command beyond the table", badCommand, true,
       {"W: Cell #2 has cell command #2 yet there is only 1 commands available in cells command table. Substituting "
        "with 0."},
       {0},
       {1, 1}},
      {"missing cell", {{1, 9}, {1, 2}}, true,
       {"W: Cell #2 of %p uses vobus (vobID=9, cellID=1) not present in vob file. Substituting blank cell instead."},
       {0, 1},
       {1, 1}},
      {"no cell tables", noCells, false, {"E: No cells found"}, {0}, {}},
      {"programs without a map", noMap, false, {"E: No programs found"}, {0}, {1}},
      {"last program 0", {{1, 4}, {1, 0}}, true, {"W: Last program points to cell with 0 index. Ignore."}, {0}, {1, 1}},
      {"only program 0", {{1, 4}, {0}}, false,
       {"W: Last program points to cell with 0 index. Ignore.", "E: Can't ignore the only program in PGC"}, {0}, {1, 1}},
      {"program past the cells", {{1, 4, 8}, {1, 7}}, true,
       {"W: Program 2 points to non nonexistent cell (7). Ignore rest of the programs."}, {0}, {1, 1, 1}},
      {"first program past the cells", {{1, 4, 8}, {7, 1}}, false,
       {"W: Program 1 points to non nonexistent cell (7). Ignore rest of the programs.",
        "E: Can't ignore the only program in PGC"},
       {0, 0},
       {1, 1, 1}},
      {"entry inside an angle group", {{5, 6, 7}, {1, 2}}, false, {"E: Cell should not start in the middle of angle group"},
       {0, 0}, {3}},
      {"angle cells that differ", joinedDiffer, true,
       {"W: Cell #3 (vobID=7, cellID=1) still time is different from other cells in this angle block. Ignore.",
        "W: Cell #2 (vobID=6, cellID=1) command id is different from other cells in this angle block. Ignore."},
       {0},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    CPgc& pgc = NewPgc();
    EXPECT_EQ(Read(pgc, sink, MakePgc(c.spec)), c.ok);
    auto texts = Texts(sink);
    auto expected = c.messages;
    // %p: the PGC's place, which tells the title set whose VOB files lack a cell.
    for (std::string& text : expected)
      if (auto at = text.find("%p"); at != std::string::npos) text.replace(at, 2, pgc.GetPath());
    // Both sides are sorted, so the test fixes the wording and number of the messages but not
    // their order.
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(std::vector<std::uint8_t>(pgc.GetProgramMap().begin(), pgc.GetProgramMap().end()), c.programs);
    EXPECT_EQ(AngleCounts(pgc), c.angles);
  }
}

// Too many commands only cause a warning; the reader still takes the three counts as stored and
// drops nothing.
TEST_F(PgcIfoTest, CommandsAreReadWhateverTheTableSays) {
  CMessageSink sink;
  CPgc& pgc = NewPgc();
  ASSERT_TRUE(Read(pgc, sink, MakePgc(PgcSpec{{1}, {1}, 100, 20, 9})));
  EXPECT_EQ(pgc.GetPreCommands().GetCount(), 100u);
  EXPECT_EQ(pgc.GetPostCommands().GetCount(), 20u);
  EXPECT_EQ(pgc.GetCellCommands().GetCount(), 9u);
  // Cell command 8 follows 100 pre and 20 post commands, so it is command 128 counted from 0, and
  // MakePgc put 129 in its last byte.
  EXPECT_EQ(pgc.GetCellCommands().GetCommand(8)[7], 129);
}

TEST_F(PgcIfoTest, MissingCellPlaysBlankStockMaterialWithItsIds) {
  CMessageSink sink;
  CPgc& pgc = NewPgc();
  // The substitute is appended to the domain, so its block index equals the count taken before the
  // read.
  const std::uint32_t before = m_owner->blocks.GetBlockCount();
  ASSERT_TRUE(Read(pgc, sink, MakePgc(PgcSpec{{1, 9}, {1}})));
  ASSERT_EQ(m_owner->blocks.GetBlockCount(), before + 1);
  const CVobCell* blank = pgc.GetBlock(1)->GetCell(0);
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(blank->IsStock());
  // The blank cell carries the ids the PGC asked for, VOB 9 and cell 1, although its material is
  // stock.
  EXPECT_EQ(blank->GetVobId(), 9);
  EXPECT_EQ(blank->GetCellId(), 1);
  EXPECT_EQ(pgc.GetBlock(1)->GetAngleBlock(), m_owner->blocks.GetBlock(before));
}

// 129 commands are imported with the warning; the project that holds them opens again.
TEST_F(PgcIfoTest, ImportedCommandsBeyond128AreSavedAndLoadedAgain) {
  CMessageSink sink;
  CPgc& pgc = NewPgc();
  ASSERT_TRUE(Read(pgc, sink, MakePgc(PgcSpec{{1}, {1}, 129, 0, 0})));
  CBlockIndexMap save;
  CIndexBlockMap load;
  // Both maps come from the same domain and are made after the read, since reading can append
  // blocks. An index written by Save therefore leads Load back to the same block.
  m_owner->blocks.MakeBlockIndexMap(save);
  m_owner->blocks.MakeIndexBlockMap(load);
  CMemoryOutStream out;
  ASSERT_TRUE(pgc.Save(sink, out, save));
  CPgc loaded(0, m_owner->pgcs.get());
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, in, load, nullptr));
  EXPECT_EQ(loaded.GetPreCommands().GetCount(), 129u);
  // One sink serves the read, the save and the load, so this covers all three; the warning about
  // 129 commands does not set m_error.
  EXPECT_FALSE(sink.m_error);
}

// Damaged offsets and counts end in an error, never in a read outside the bytes.
TEST_F(PgcIfoTest, TablesPastTheEndAreRefused) {
  struct Case {
    const char* name;
    std::size_t field;  // offset field of PGC_GI to damage, 0 for none
    std::uint16_t value;
    std::size_t keep;  // bytes handed to the reader
  };
  // The undamaged layout: command table at 236 with two commands (24 bytes), map at 260, cell
  // playback at 262 (48 bytes), cell positions at 310 (8 bytes), 318 bytes in all.
  const Bytes good = MakePgc(PgcSpec{{1, 4}, {1, 2}, 1, 0, 1});
  // Each damage leaves a part that starts or ends past the kept bytes. Keeping 252 bytes cuts off
  // the second command; playback moved to 308 would need to reach 356, and positions moved to 316
  // have 2 of their 8 bytes left.
  const std::vector<Case> cases = {
      {"cut inside PGC_GI", 0, 0, 200},
      {"command table past the end", 228, 0xFFF0, good.size()},
      {"commands cut short", 0, 0, 236 + 8 + 8},
      {"program map past the end", 230, 0xFFFF, good.size()},
      {"cell playback past the end", 232, static_cast<std::uint16_t>(good.size() - 10), good.size()},
      {"cell positions past the end", 234, static_cast<std::uint16_t>(good.size() - 2), good.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    if (c.field) PutBigEndian16(bytes.data() + c.field, c.value);
    // The reader gets exactly the kept bytes in a buffer of their own, so ASan sees any overrun.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.begin() + c.keep);
    CMessageSink sink;
    CPgc& pgc = NewPgc();
    EXPECT_FALSE(pgc.ReadIfo(sink, CPgcCategory{}, m_owner->blocks, exact.data(), exact.size()));
    EXPECT_TRUE(sink.m_error);
  }
}

TEST_F(PgcIfoTest, AngleBlockWritesItsCellCategories) {
  CMessageSink sink;
  CPgc& pgc = NewPgc();
  ASSERT_TRUE(Read(pgc, sink, MakePgc(PgcSpec{{4, 5, 6, 7}, {1, 2}})));
  ASSERT_EQ(AngleCounts(pgc), (std::vector<std::uint32_t>{1, 3}));
  // Angle entries count from 0, so the third one holds 2.
  EXPECT_EQ(pgc.GetBlock(1)->GetAngles()[2], 2);
  Bytes out(pgc.GetIfoSize(), 0);
  ASSERT_TRUE(pgc.WriteIfo(sink, out.data(), out.size()));
  const std::size_t cells = GetBigEndian16(out.data() + 232);
  EXPECT_EQ(out[GetBigEndian16(out.data() + 230) + 1], 2) << "program 2 starts at the block's first cell";
  // The top two bits tell the place in the block (01 first, 10 inside, 11 last) and the next two,
  // 01, mark it as an angle block.
  const std::uint8_t kinds[3] = {0x50, 0x90, 0xD0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Playback entries take 24 bytes each; k + 1 steps over the single-angle cell of VOB 4 in
    // front of the block.
    const std::uint8_t category = out[cells + 24 * (k + 1)];
    EXPECT_EQ(category & 0xF0, kinds[k]);
    EXPECT_NE(category & CCellPlaybackInfo::kInterleaved, 0);
  }
  // A single-angle cell in the same VOB run as the one before it: no block mode, no interleaving.
  EXPECT_EQ(out[cells] & 0xF4, 0);
}

TEST_F(PgcIfoTest, SizesOfWrittenPgcsAndTables) {
  CMessageSink sink;
  CPgc& empty = NewPgc();
  Bytes out(empty.GetIfoSize(), 0xEE);
  std::fill(out.begin(), out.end(), 0);
  ASSERT_EQ(out.size(), 236u);
  ASSERT_TRUE(empty.WriteIfo(sink, out.data(), out.size()));
  for (std::size_t field : {228, 230, 232, 234}) EXPECT_EQ(GetBigEndian16(out.data() + field), 0) << field;

  CPgc& five = NewPgc();
  ASSERT_TRUE(Read(five, sink, MakePgc(PgcSpec{{1, 4, 8, 1, 4}, {1, 3, 5}})));
  // The 236-byte header, three map entries with one pad byte, and 24 + 4 bytes for each of five
  // cells: 380. Without commands there is no command table, not even its 8-byte header.
  EXPECT_EQ(five.GetIfoSize(), 236u + 3 + 1 + 140);

  // Two PGCs of 236 and 380 bytes: pointers at 24 and 260, end address 639.
  CPgcList table(0, m_owner.get());
  table.Add(empty.Clone(&table));
  table.Add(five.Clone(&table));
  Bytes image(table.GetIfoSize(), 0);
  ASSERT_EQ(image.size(), 640u);
  ASSERT_TRUE(table.WriteIfo(sink, image.data(), image.size()));
  EXPECT_EQ(GetBigEndian16(image.data()), 2);
  EXPECT_EQ(GetBigEndian32(image.data() + 4), 639u);
  // The PGC offset is in the last four bytes of each 8-byte pointer, hence 12 and 20.
  EXPECT_EQ(GetBigEndian32(image.data() + 12), 24u);
  EXPECT_EQ(GetBigEndian32(image.data() + 20), 260u);

  CPgcList none(0, m_owner.get());
  Bytes header(none.GetIfoSize(), 0);
  ASSERT_EQ(header.size(), 8u);
  ASSERT_TRUE(none.WriteIfo(sink, header.data(), header.size()));
  EXPECT_EQ(GetBigEndian32(header.data() + 4), 7u);
  EXPECT_FALSE(sink.m_error);
}

// The cell count is one byte of PGC_GI: a PGC of more cells is refused before anything is written.
TEST_F(PgcIfoTest, MoreThan255CellsAreRefused) {
  CPgc& pgc = NewPgc();
  CDynArray<std::uint8_t> angle;
  angle.Add(0);
  // The blocks are added directly, one angle entry each, so 256 blocks make 256 cells. All may
  // play the same material, since only the count matters here.
  for (int i = 0; i < 256; ++i)
    pgc.GetBlocks().Add(std::make_unique<CPgcBlock>(1, 0, 0, 0, m_owner->blocks.GetBlock(0), angle, &pgc));
  pgc.GetProgramMap().Add(0);
  // Room for 256 more cells at 24 + 4 bytes each, so that a short buffer cannot be the reason for
  // the refusal.
  Bytes out(pgc.GetIfoSize() + 256 * 28, 0);
  const Bytes before = out;
  CMessageSink sink;
  EXPECT_FALSE(pgc.WriteIfo(sink, out.data(), out.size()));
  EXPECT_TRUE(sink.m_error);
  EXPECT_EQ(out, before);
}

TEST_F(PgcIfoTest, TableWithARefusedPgcKeepsThePgcsReadSoFar) {
  Bytes first = MakePgc(PgcSpec{{1}, {1}});
  Bytes second = MakePgc(PgcSpec{{1, 4}, {0}});
  Bytes table(8 + 16, 0);
  PutBigEndian16(table.data(), 2);
  PutBigEndian32(table.data() + 12, 24);
  PutBigEndian32(table.data() + 20, static_cast<std::uint32_t>(24 + first.size()));
  table.insert(table.end(), first.begin(), first.end());
  table.insert(table.end(), second.begin(), second.end());
  CMessageSink sink;
  CPgcList list(0, m_owner.get());
  // The first PGC is good and the second has 0 as its only map entry. The list is expected to hold
  // both afterwards: the refused PGC is kept as far as it was read, and the info message gives its
  // number.
  EXPECT_FALSE(list.ReadIfo(sink, m_owner->blocks, table.data(), table.size()));
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Can't ignore the only program in PGC"));
  EXPECT_TRUE(sink.HasMessage(LOG_INFO, "Can't read PGC (2)"));

  struct Case {
    const char* name;
    std::size_t keep;
    std::uint16_t count;
    std::uint32_t offset;
  };
  // The whole table has 584 bytes. A count of 5000 would need 8 + 40000 bytes for the pointers
  // alone, and 0x7FFFFFF0 plus a 236-byte header goes beyond a signed 32-bit integer, so a bounds
  // check must not add in that type.
  for (const Case& c : std::vector<Case>{{"cut header", 6, 2, 24},
                                         {"pointers past the end", table.size(), 5000, 24},
                                         {"PGC past the end", table.size(), 2, 0x7FFFFFF0}}) {
    SCOPED_TRACE(c.name);
    Bytes damaged = table;
    PutBigEndian16(damaged.data(), c.count);
    PutBigEndian32(damaged.data() + 12, c.offset);
    Bytes exact(damaged.begin(), damaged.begin() + c.keep);
    CMessageSink s;
    EXPECT_FALSE(list.ReadIfo(s, m_owner->blocks, exact.data(), exact.size()));
    EXPECT_TRUE(s.m_error);
  }
}

// Search pointers may share one PGC record, as menus on real discs do, but a table whose PGCs would
// take far more than its bytes (thousands of pointers to one record) is refused before it claims the
// memory.
TEST_F(PgcIfoTest, SharedPgcRecordsAreBoundedByTheTableBytes) {
  const Bytes record = MakePgc(PgcSpec{{1, 4, 8, 1, 4}, {1, 3, 5}});
  auto table = [&](std::uint32_t pointers) {
    const std::uint32_t recordAt = 8 + 8 * pointers;
    Bytes bytes(recordAt, 0);
    PutBigEndian16(bytes.data(), static_cast<std::uint16_t>(pointers));
    PutBigEndian32(bytes.data() + 4, static_cast<std::uint32_t>(recordAt + record.size() - 1));
    for (std::uint32_t i = 0; i < pointers; ++i) PutBigEndian32(bytes.data() + 8 + 8 * i + 4, recordAt);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
  };
  // The record has 380 bytes. Three pointers make a table of 412 bytes for 1140 bytes of PGCs,
  // which is accepted; 3000 pointers make 24388 bytes that would unfold into 1140000, about 47
  // times as much.
  for (std::uint32_t pointers : {3u, 3000u}) {
    SCOPED_TRACE(pointers);
    const Bytes bytes = table(pointers);
    CMessageSink sink;
    CPgcList list(0, m_owner.get());
    EXPECT_EQ(list.ReadIfo(sink, m_owner->blocks, bytes.data(), bytes.size()), pointers == 3u);
    EXPECT_EQ(sink.m_error, pointers != 3u);
    EXPECT_LE(list.GetCount(), 3000u);
  }
}

}  // namespace
