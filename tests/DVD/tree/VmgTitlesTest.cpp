// The disc-wide title table: TT_SRPT read and written back on the test discs, the resolution of VMG
// titles, and their renumbering when title sets or titles go.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/VmgTitles.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// Byte offset in VMGI_MAT of the sector of TT_SRPT.
constexpr std::size_t kIfoTitleSearchTable = 0xC4;

// A disc of title sets with the given numbers of titles; each renumbering the VMG table asks of
// the root is recorded.
class Disc : public CDvdRootBase {
public:
  explicit Disc(std::initializer_list<int> titlesPerSet) : vmg(NODE_VMG, this), table(&vmg) {
    for (int titles : titlesPerSet) {
      auto set = std::make_unique<pgctest::TitleSetOwner>();
      set->SetParent(this);
      pgctest::AddPgc(*set->pgcs);
      for (int t = 0; t < titles; ++t) set->titles->AddTitle(CChapter{0, 0});
      sets.push_back(std::move(set));
    }
  }
  bool IsEditable() const override { return true; }
  void BeginChange(CDvdNode*, const char*, const std::string&) override {}
  void EndChange(CDvdNode*) override {}
  void NotifyNodeChanged(CDvdNode*) override {}
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) override {
    renumbered.push_back({kind, first, delta, limit});
    return true;
  }
  std::uint16_t GetChildCount() const override { return static_cast<std::uint16_t>(sets.size() + 1); }
  CDvdNode* GetChild(int i) const override {
    if (i == 0) return const_cast<CDvdNode*>(&vmg);
    return i - 1 < int(sets.size()) ? sets[std::size_t(i - 1)].get() : nullptr;
  }

  struct Renumbering {
    std::uint8_t kind;
    std::uint16_t first;
    int delta;
    std::uint16_t limit;
    bool operator==(const Renumbering&) const = default;
  };
  CDvdNode vmg;
  CVmgTitles table;
  std::vector<std::unique_ptr<pgctest::TitleSetOwner>> sets;
  std::vector<Renumbering> renumbered;
};

std::vector<CVmgTitleEntry> Entries(const CVmgTitles& table) {
  std::vector<CVmgTitleEntry> entries;
  for (std::uint32_t i = 0; i < table.GetCount(); ++i) entries.push_back(table.GetEntry(i));
  return entries;
}

}  // namespace

// Every test disc's TT_SRPT reads as libdvdread reads it, and written back from the sizes of the
// disc's own files it holds the disc's bytes, with each title set starting where its files follow
// those before it.
TEST(VmgTitlesTest, TestDiscTablesReadAndWriteBack) {
  int checked = 0;
  for (const testsupport::IfoFile& ifo : testsupport::AllIfoFiles()) {
    if (!ifo.IsVmg()) continue;
    SCOPED_TRACE(ifo.disc);
    const std::size_t at = std::size_t(GetBigEndian32(ifo.bytes.data() + kIfoTitleSearchTable)) * 2048;
    ASSERT_LT(at, ifo.bytes.size());
    const std::uint8_t* source = ifo.bytes.data() + at;

    CMessageSink sink;
    CVmgTitles table(nullptr);
    ASSERT_TRUE(table.ReadTitleTable(sink, source, ifo.bytes.size() - at));

    const testsupport::DvdReadDisc reader(ifo.videoTs.parent_path());
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle vmgi = reader.Open(0);
    ASSERT_TRUE(vmgi);
    const tt_srpt_t* srpt = vmgi->tt_srpt;
    ASSERT_EQ(table.GetCount(), srpt->nr_of_srpts);
    std::vector<CTitleSetFacts> sets(vmgi->vmgi_mat->vmg_nr_of_title_sets);
    for (std::uint32_t k = 0; k < table.GetCount(); ++k) {
      const title_info_t& info = srpt->title[k];
      EXPECT_EQ(table.GetEntry(k).titleSet + 1, info.title_set_nr);
      EXPECT_EQ(table.GetEntry(k).title + 1, info.vts_ttn);
      auto& titles = sets.at(info.title_set_nr - 1u).titles;
      titles.resize(std::max<std::size_t>(titles.size(), info.vts_ttn));
      titles[info.vts_ttn - 1u] = {source[8 + 12 * k], info.nr_of_angles, info.nr_of_ptts,
                                   GetBigEndian16(source + 12 + 12 * k)};
    }

    for (std::size_t s = 0; s < sets.size(); ++s) {
      const int vts = int(s + 1);
      sets[s].ifoBytes = testsupport::FileSize(ifo.videoTs / testsupport::IfoName(vts));
      sets[s].menuOutputBytes = testsupport::FileSize(ifo.videoTs / testsupport::VobName(vts, 0));
      for (int part = 1; part <= 9; ++part) sets[s].titleOutputBytes += testsupport::FileSize(ifo.videoTs / testsupport::VobName(vts, part));
    }
    const std::uint64_t vmgBytes = 2 * ifo.bytes.size() + testsupport::FileSize(ifo.videoTs / testsupport::VobName(0, 0));
    const std::size_t size = GetTitleTableSize(table.GetCount(), 0);
    std::vector<std::uint8_t> written(size);
    ASSERT_TRUE(table.WriteTitleTable(sink, written.data(), written.size(), vmgBytes, sets));
    // Start sectors follow the files as they lie one after the other (the authoring tool leaves
    // room of its own before the first title set); every other byte is the disc's.
    std::vector<std::uint8_t> expected(source, source + size);
    for (std::uint32_t k = 0; k < table.GetCount(); ++k) {
      std::uint64_t start = vmgBytes;
      for (std::uint8_t s = 0; s < table.GetEntry(k).titleSet; ++s)
        start += 2 * sets[s].ifoBytes + sets[s].menuOutputBytes + sets[s].titleOutputBytes;
      PutBigEndian32(expected.data() + 16 + 12 * k, static_cast<std::uint32_t>(start / 2048));
    }
    EXPECT_EQ(written, expected);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

TEST(VmgTitlesTest, DamagedOrUndefinedEntries) {
  // Two titles announced, one present: refused, nothing appended.
  std::vector<std::uint8_t> cut = {0, 2, 0, 0, 0, 0, 0, 31, 0x40, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  CMessageSink sink;
  CVmgTitles table(nullptr);
  EXPECT_FALSE(table.ReadTitleTable(sink, cut.data(), cut.size()));
  EXPECT_TRUE(sink.m_error);
  EXPECT_EQ(table.GetCount(), 0u);
  EXPECT_FALSE(table.ReadTitleTable(sink, cut.data(), 7));

  // A stored title set 0 reads as undefined; the resolution says so and the table cannot be written.
  std::vector<std::uint8_t> zero = {0, 1, 0, 0, 0, 0, 0, 19, 0x40, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  Disc disc({1});
  ASSERT_TRUE(disc.table.ReadTitleTable(sink, zero.data(), zero.size()));
  EXPECT_EQ(disc.table.GetEntry(0), (CVmgTitleEntry{kUndefinedVmgTitlePart, 0}));
  std::string why;
  EXPECT_EQ(disc.table.ResolveTitle(0, &why).m_node, nullptr);
  EXPECT_EQ(why, "Reference to undefined VTS. Was it deleted?");
  CMessageSink writeSink;
  std::vector<std::uint8_t> out(GetTitleTableSize(1, 1));
  EXPECT_FALSE(disc.table.WriteTitleTable(writeSink, out.data(), out.size(), 0, {CTitleSetFacts{}}));
  EXPECT_TRUE(writeSink.HasMessage(LOG_ERROR, "VMG title 1 refers to an undefined VTS. Was it deleted?"));
}

// The export refuses a VMG title that names nothing, naming it as the VMG titles list does. An entry
// whose title set or title was deleted holds 255 there: it was told as "VTS 256" before, a number
// found nowhere on the disc.
TEST(VmgTitlesTest, AnEntryThatNamesNothingIsNotWrittenAndNamesItsVmgTitle) {
  constexpr std::uint8_t U = kUndefinedVmgTitlePart;
  // Title sets of 2 titles and of 1, as their export wrote them.
  std::vector<CTitleSetFacts> sets(2);
  sets[0].titles.resize(2);
  sets[1].titles.resize(1);
  struct Case {
    const char* name;
    CVmgTitleEntry entry;  // that of VMG title 2; VMG title 1 is sound
    const char* error;
  };
  const Case cases[] = {
      {"title set deleted", {U, 0}, "VMG title 2 refers to an undefined VTS. Was it deleted?"},
      {"title set beyond the disc", {2, 0}, "VMG title 2 refers to VTS 3 while only 2 title sets are available."},
      {"title deleted", {1, U}, "VMG title 2 refers to an undefined title of VTS 2. Was it deleted?"},
      {"title beyond the set", {1, 1}, "VMG title 2 refers to title 2 of VTS 2 while only 1 titles are available."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVmgTitles table(nullptr);
    table.AddEntry({0, 1});
    table.AddEntry(c.entry);
    CMessageSink sink;
    std::vector<std::uint8_t> out(GetTitleTableSize(3, 2));
    EXPECT_FALSE(table.WriteTitleTable(sink, out.data(), out.size(), 0, sets));
    ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
    EXPECT_EQ(sink.GetMessages()[0]->type, LOG_ERROR);
    EXPECT_EQ(sink.GetMessages()[0]->text.value_or(""), c.error);
  }
}

TEST(VmgTitlesTest, ResolutionSaysWhyATitleIsMissing) {
  // Title sets of 2, 0 and 5 titles.
  Disc disc({2, 0, 5});
  struct Case {
    const char* name;
    CVmgTitleEntry entry;
    const char* message;  // null: resolves to the title
  };
  const Case cases[] = {
      {"title 2 of set 1", {0, 1}, nullptr},
      {"title 5 of set 3", {2, 4}, nullptr},
      {"undefined title set", {kUndefinedVmgTitlePart, 0}, "Reference to undefined VTS. Was it deleted?"},
      {"title set beyond the disc", {3, 0}, "Reference to VTS 4 while there are only 3 Video Title Set(s) in this DVD"},
      {"undefined title", {0, kUndefinedVmgTitlePart}, "Reference to undefined title. Was it deleted?"},
      {"title beyond the set", {1, 0}, "Reference to Title 1 in VTS 2 while there are only 0 Title(s) in the VTS"},
  };
  for (const Case& c : cases) disc.table.AddEntry(c.entry);
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string why = "unchanged";
    const CFieldRef ref = disc.table.ResolveTitle(i, &why);
    if (c.message) {
      EXPECT_EQ(ref.m_node, nullptr);
      EXPECT_EQ(why, c.message);
    } else {
      EXPECT_EQ(ref.m_node, disc.sets[c.entry.titleSet]->titles->GetTitle(c.entry.title));
      EXPECT_EQ(why, "unchanged");
    }
  }
  std::string why;
  EXPECT_EQ(disc.table.ResolveTitle(6, &why).m_node, nullptr);
  EXPECT_EQ(why, "Reference to VMG title 7 while there are only 6 title(s)");
  // The table reserves room for the title sets' 7 titles, one sector.
  EXPECT_EQ(GetTitleTableSize(7, 0), 92u);
  // A read disc with more VMG titles than its title sets hold gets room for all of them.
  EXPECT_EQ(GetTitleTableSize(7, 200), 8u + 12u * 200u);
}

TEST(VmgTitlesTest, RenumberingFollowsTitleSetsAndTitles) {
  using E = CVmgTitleEntry;
  constexpr std::uint8_t U = kUndefinedVmgTitlePart;
  const std::vector<E> start = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {U, 0}, {2, U}};
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint16_t first;
    int delta;
    std::uint16_t limit;
    std::vector<E> expected;
  };
  const std::vector<Case> cases = {
      {"title set 2 deleted", REF_TITLE_SET, 2, -1, 0xFFFF, {{0, 0}, {U, 0}, {U, 1}, {1, 0}, {1, 1}, {U, 0}, {1, U}}},
      {"title set inserted before 2", REF_TITLE_SET, 2, +1, 0xFFFF,
       {{0, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {U, 0}, {3, U}}},
      {"title 1 of set 3 deleted", REF_VTS_TITLE, 1, -1, 3, {{0, 0}, {1, 0}, {1, 1}, {2, U}, {2, 0}, {U, 0}, {2, U}}},
      {"title inserted before 2 of set 2", REF_VTS_TITLE, 2, +1, 2,
       {{0, 0}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {U, 0}, {2, U}}},
      {"other kinds change nothing", REF_VMG_TITLE, 1, -1, 0xFFFF, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVmgTitles table(nullptr);
    for (const E& e : start) table.AddEntry(e);
    table.ClearModified();
    EXPECT_EQ(table.Renumber(c.kind, c.first, c.delta, c.limit), c.expected != start);
    EXPECT_EQ(Entries(table), c.expected);
    EXPECT_EQ(table.IsModified(), c.expected != start);
  }
}

TEST(VmgTitlesTest, DeletingAVmgTitleRenumbersTheDiscsCommands) {
  Disc disc({3});
  for (std::uint8_t t = 0; t < 3; ++t) disc.table.AddEntry({0, t});
  disc.table.SetBreakpointAt(2, true);
  ASSERT_TRUE(disc.table.DeleteTitle(0));
  EXPECT_EQ(Entries(disc.table), (std::vector<CVmgTitleEntry>{{0, 1}, {0, 2}}));
  // The breakpoint of the old third title stays with it.
  EXPECT_FALSE(disc.table.HasBreakpointAt(0));
  EXPECT_TRUE(disc.table.HasBreakpointAt(1));
  EXPECT_EQ(disc.renumbered, (std::vector<Disc::Renumbering>{{REF_VMG_TITLE, 1, -1, 0xFFFF}}));
  EXPECT_FALSE(disc.table.DeleteTitle(2));

  disc.table.Notify(nullptr, NOTIFY_CLEAR_BREAKPOINTS, nullptr, nullptr);
  EXPECT_FALSE(disc.table.HasBreakpointAt(1));
}
