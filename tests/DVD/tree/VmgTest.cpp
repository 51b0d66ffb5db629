// The video manager: VIDEO_TS.IFO read from the test discs and written again beside their title sets
// (libdvdread and lsdvd read the result as they read the source), its layout, its sanity checks on
// damaged files, its project record, and a cancelled export that leaves no IFO.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "DVD/ifo/VmgiMat.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vmg.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;
using testsupport::LsdvdReport;
using testsupport::ReadFileBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Byte offset of VTS_CAT in VTSI_MAT.
constexpr std::size_t kVtsCategory = 0x22;

// What the VMG writer needs of a disc's title sets, taken from the title sets' own files: their
// titles as the source TT_SRPT describes them, their sizes, categories and stream attributes.
struct SourceTitleSets {
  // Indexed by title set number less one; the writer is handed this vector as it stands.
  std::vector<CVmgTitleSet> sets;
  // Owns the stream sets that the attributes in the vector above point to, so this struct must
  // outlive each use of that vector.
  std::vector<std::unique_ptr<CStreamSet>> streams;

  // When libdvdread can't open the VMG, the vector stays empty; a caller that compares its size
  // with the title set count of ReadIfo notices.
  explicit SourceTitleSets(const fs::path& videoTs) {
    const testsupport::DvdReadDisc disc(videoTs.parent_path());
    const testsupport::IfoHandle vmgi = disc.Open(0);
    if (!vmgi) return;
    const Bytes vmgIfo = ReadFileBytes(videoTs / "VIDEO_TS.IFO");
    // The table fields of VMGI_MAT count in sectors of 2048 bytes, so the sector number times 2048
    // is the byte offset of TT_SRPT in the file.
    const std::uint8_t* srpt =
        vmgIfo.data() + std::size_t(testsupport::MatOf<CVmgiMat>(vmgIfo).GetTableSector(CVmgiMat::kTitleSearchTable)) * 2048;
    // Sized from the VMG's own count and not from the titles found, so a title set that no title
    // names still gets its facts. The at() below then throws on a title set number beyond that
    // count.
    sets.resize(vmgi->vmgi_mat->vmg_nr_of_title_sets);
    for (int k = 0; k < vmgi->tt_srpt->nr_of_srpts; ++k) {
      const title_info_t& info = vmgi->tt_srpt->title[k];
      auto& titles = sets.at(info.title_set_nr - 1u).facts.titles;
      // Titles of a set may come in any order, so the list only grows: vts_ttn 3 first makes three
      // places, and a later vts_ttn 1 leaves them at three.
      titles.resize(std::max<std::size_t>(titles.size(), info.vts_ttn));
      // The playback type and the parental mask are taken from the raw bytes because the facts
      // hold them as stored. Entries of 12 bytes follow a header of 8, so for the second title (k
      // = 1) they lie at bytes 20 and 24 of the table.
      titles[info.vts_ttn - 1u] = {srpt[8 + 12 * k], info.nr_of_angles, info.nr_of_ptts,
                                   GetBigEndian16(srpt + 12 + 12 * k)};
    }
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const int vts = int(s + 1);
      const Bytes ifo = ReadFileBytes(videoTs / testsupport::IfoName(vts));
      CTitleSetFacts& facts = sets[s].facts;
      facts.ifoBytes = ifo.size();
      facts.menuOutputBytes = testsupport::FileSize(videoTs / testsupport::VobName(vts, 0));
      // Part 0 is the menu VOB, counted on its own above; parts 1 to 9 hold the titles and are
      // added up into one size.
      for (int part = 1; part <= 9; ++part) facts.titleOutputBytes += testsupport::FileSize(videoTs / testsupport::VobName(vts, part));
      auto menu = std::make_unique<CStreamSet>();
      auto title = std::make_unique<CStreamSet>();
      // The last argument tells the menu's attribute block from the title's; the two differ in
      // offset and in size.
      menu->ReadIfo(ifo.data() + kIfoMenuAttributeBlockOffset, kMenuAttributeBlockSize, true);
      title->ReadIfo(ifo.data() + kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize, false);
      // Plain pointers are stored here before the owners are moved away below. Moving a unique_ptr
      // leaves the object where it is, so they stay valid even when the owning vector grows.
      sets[s].attributes = {GetBigEndian32(ifo.data() + kVtsCategory), menu.get(), title.get()};
      streams.push_back(std::move(menu));
      streams.push_back(std::move(title));
    }
  }
};

// Says yes from the first question on, so an export given this sink stops at the first point where
// it asks.
class CancelAtOnce : public CProgressSink {
public:
  bool IsCancelled() override { return true; }
};

class VmgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

// Each test disc's VMG read and exported beside a copy of its title sets: the IFO equals the BUP,
// libdvdread finds the same titles, First Play, menus and address tables, lsdvd reports the same disc,
// and the export leaves the source folder as it was.
TEST_F(VmgTest, TestDiscsExportBesideTheirTitleSets) {
  // Counts the discs really compared, so that a machine without any test disc reports a skip and
  // not a pass.
  int checked = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    SCOPED_TRACE(disc);
    testsupport::TempDir temp;
    // The test works on a copy, so an export that wrote into its source folder would spoil only
    // the copy, and the comparison further down would show it.
    const fs::path source = testsupport::CopyDisc(disc, temp / "source" / "VIDEO_TS");
    const fs::path out = temp / "out" / "VIDEO_TS";
    fs::create_directories(out);
    // Searching from position 0 only makes rfind a test for the prefix. The VIDEO_TS files are
    // left out on purpose: whatever is found under those names later must come from the export.
    for (const auto& entry : fs::directory_iterator(source))
      if (entry.path().filename().string().rfind("VTS_", 0) == 0) fs::copy_file(entry.path(), out / entry.path().filename());
    // Read before the VMG is opened, so a write during reading shows up as well as one during the
    // export.
    const Bytes sourceIfo = ReadFileBytes(source / "VIDEO_TS.IFO");

    CMessageSink sink;
    CVmg vmg(nullptr);
    std::uint32_t titleSets = 0;
    COwningArray<CParentalTable> parental;
    ASSERT_TRUE(vmg.ReadIfo(sink, source.string() + "/", &titleSets, parental, nullptr));
    EXPECT_FALSE(sink.m_error);
    SourceTitleSets sets(source);
    // Stops here if the two readers disagree about the number of title sets, or if libdvdread
    // could not open the source and left the facts empty.
    ASSERT_EQ(titleSets, sets.sets.size());
    ASSERT_GT(vmg.Export(sink, out.string() + "/", false, sets.sets, nullptr, true), 0u);
    EXPECT_FALSE(sink.m_error);

    const Bytes ifo = ReadFileBytes(out / "VIDEO_TS.IFO");
    EXPECT_EQ(ifo, ReadFileBytes(out / "VIDEO_TS.BUP"));
    // GetIfoSize works the size out without writing; it has to agree with the bytes that reach the
    // disc.
    EXPECT_EQ(ifo.size(), vmg.GetIfoSize(sets.sets));
    // memcmp over all 32 bytes covers the zero padding behind the name as well, where a string
    // comparison would stop at the first zero.
    EXPECT_EQ(std::memcmp(testsupport::MatOf<CVmgiMat>(ifo).GetProvider(),
                          "QLVP 1.0.0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32),
              0);
    EXPECT_EQ(ReadFileBytes(source / "VIDEO_TS.IFO"), sourceIfo);

    const testsupport::DvdReadDisc a(source.parent_path());
    const testsupport::DvdReadDisc b(out.parent_path());
    ASSERT_TRUE(a && b);
    // The handles are declared after the two discs, so they are destroyed first, while their discs
    // are still open.
    const testsupport::IfoHandle was = a.Open(0);
    const testsupport::IfoHandle now = b.Open(0);
    ASSERT_TRUE(was && now);
    EXPECT_EQ(now->vmgi_mat->vmg_nr_of_title_sets, was->vmgi_mat->vmg_nr_of_title_sets);
    // Must be an ASSERT: the loop below indexes the written table with the source's count.
    ASSERT_EQ(now->tt_srpt->nr_of_srpts, was->tt_srpt->nr_of_srpts);
    for (int k = 0; k < was->tt_srpt->nr_of_srpts; ++k) {
      EXPECT_EQ(now->tt_srpt->title[k].title_set_nr, was->tt_srpt->title[k].title_set_nr);
      EXPECT_EQ(now->tt_srpt->title[k].vts_ttn, was->tt_srpt->title[k].vts_ttn);
      EXPECT_EQ(now->tt_srpt->title[k].nr_of_ptts, was->tt_srpt->title[k].nr_of_ptts);
    }
    // Either both discs have a First Play PGC or neither has. After this check a test of the
    // source's pointer is enough before both are dereferenced; the command table, menus and
    // address tables below follow the same pattern.
    ASSERT_EQ(now->first_play_pgc != nullptr, was->first_play_pgc != nullptr);
    if (was->first_play_pgc) {
      EXPECT_EQ(now->first_play_pgc->nr_of_cells, was->first_play_pgc->nr_of_cells);
      ASSERT_EQ(now->first_play_pgc->command_tbl != nullptr, was->first_play_pgc->command_tbl != nullptr);
      if (was->first_play_pgc->command_tbl) {
        EXPECT_EQ(now->first_play_pgc->command_tbl->nr_of_pre, was->first_play_pgc->command_tbl->nr_of_pre);
      }
    }
    ASSERT_EQ(now->pgci_ut != nullptr, was->pgci_ut != nullptr);
    if (was->pgci_ut) {
      // The language units of both discs are walked with one index, so their counts must agree
      // before the loop.
      ASSERT_EQ(now->pgci_ut->nr_of_lus, was->pgci_ut->nr_of_lus);
      for (int u = 0; u < was->pgci_ut->nr_of_lus; ++u)
        EXPECT_EQ(now->pgci_ut->lu[u].pgcit->nr_of_pgci_srp, was->pgci_ut->lu[u].pgcit->nr_of_pgci_srp);
    }
    ASSERT_EQ(now->menu_c_adt != nullptr, was->menu_c_adt != nullptr);
    if (was->menu_c_adt) {
      // last_byte grows with the number of entries, so equal values mean equally many cells and
      // VOBUs. The sectors in the entries are not compared here.
      EXPECT_EQ(now->menu_c_adt->last_byte, was->menu_c_adt->last_byte);
      EXPECT_EQ(now->menu_vobu_admap->last_byte, was->menu_vobu_admap->last_byte);
      EXPECT_EQ(testsupport::FileSize(out / "VIDEO_TS.VOB"), testsupport::FileSize(source / "VIDEO_TS.VOB"));
    }
    EXPECT_EQ(LsdvdReport(out.parent_path()), LsdvdReport(source.parent_path()));
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

// A VMG with one title set of three titles and nothing else: VMGI_MAT, TT_SRPT and VTS_ATRT take a
// sector each, every other table field is 0.
TEST_F(VmgTest, SmallestLayoutAndTextDataSectors) {
  CMessageSink sink;
  CVmg vmg(nullptr);
  std::vector<CVmgTitleSet> sets(1);
  sets[0].facts.titles.resize(3);
  // Entries count from 0: title set 0, titles 0 to 2, which the disc calls VTS 1, titles 1 to 3.
  for (std::uint8_t t = 0; t < 3; ++t) vmg.GetVmgTitles().AddEntry({0, t});
  // Both address lists stay empty, as there is no menu material; that is why the menu table fields
  // are expected to be 0 below.
  CCellAddressList cells;
  CVobuAddressList vobus;
  Bytes image;
  ASSERT_TRUE(vmg.WriteIfoImage(sink, image, sets, cells, vobus, 0));
  ASSERT_EQ(image.size(), 3u * 2048);
  const CVmgiMat mat = testsupport::MatOf<CVmgiMat>(image);
  // Sectors count from 0, so an IFO of three sectors ends at sector 2. The BUP doubles that to
  // six, and with no menu VOB the whole VMG ends at sector 5.
  EXPECT_EQ(mat.GetLastSectorOfIfo(), 2u);
  EXPECT_EQ(mat.GetLastSectorOfVmg(), 5u);
  EXPECT_EQ(mat.GetLastByteOfMat(), 1023u);
  EXPECT_EQ(mat.GetTableSector(CVmgiMat::kTitleSearchTable), 1u);
  EXPECT_EQ(mat.GetTableSector(CVmgiMat::kAttributeTable), 2u);
  EXPECT_EQ(mat.GetFirstPlayPgc(), 0u);
  EXPECT_EQ(mat.GetMenuVobs(), 0u);
  for (CVmgiMat::Table t : {CVmgiMat::kMenuUnitTable, CVmgiMat::kParentalTable, CVmgiMat::kTextData,
                            CVmgiMat::kMenuCellTable, CVmgiMat::kMenuVobuMap})
    EXPECT_EQ(mat.GetTableSector(t), 0u) << CVmgiMat::kTableName[t];
  EXPECT_EQ(GetBigEndian16(image.data() + 2048), 3u);
  // The table's last byte counts from its own start: 8 bytes of header and 3 entries of 12 make 44
  // bytes, the last of which is byte 43.
  EXPECT_EQ(GetBigEndian32(image.data() + 2048 + 4), 7u + 36u);

  // Text data of exactly two sectors takes three.
  auto text = std::make_unique<CTextDataBlock>();
  // Header and data together come to exactly 4096 bytes. With the three sectors from above the IFO
  // must then take 3 + 3 = 6 sectors, so a plain rounding up to two sectors for the text would
  // fail here.
  text->m_data.assign(4096 - CTextDataBlock::kHeaderSize, 0x41);
  vmg.SetTextData(std::move(text));
  EXPECT_EQ(vmg.GetIfoSize(sets), 6u * 2048);
}

// Each case changes a sound IFO in one respect, writes it alone into a folder of its own and reads
// it with a fresh CVmg and sink, so no state passes from one case to the next.
TEST_F(VmgTest, DamagedIfosAreRefusedWithTheirReason) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  const Bytes good = ReadFileBytes(testsupport::DiscDir("pal_menus") / "VIDEO_TS.IFO");
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::string error;  // empty: read
  };
  // Built at run time because the reader's message names the size of the file, which depends on
  // the disc at hand.
  const std::string cutShort =
      "tt_srpt: sector 40 lies past the end of the file (" + std::to_string(good.size()) + " bytes)";
  // Turns a change to VMGI_MAT into a change to the file's bytes. The change is captured by value,
  // because the returned function is called long after this one has ended.
  auto edit = [](std::function<void(CVmgiMat&)> change) {
    return [=](Bytes& b) { testsupport::EditMat<CVmgiMat>(b, change); };
  };
  const std::uint32_t lastByte = testsupport::MatOf<CVmgiMat>(good).GetLastByteOfMat();
  const Case cases[] = {
      {"cut to 2047 bytes", [](Bytes& b) { b.resize(2047); }, "Bad file size."},
      {"other identifier", [](Bytes& b) { b[11] = 'S'; }, "Bad file format."},
      {"no title sets", edit([](CVmgiMat& m) { m.SetTitleSetCount(0); }), "No TitleSets specified in VMG"},
      {"VMGI_MAT ends at 340", edit([](CVmgiMat& m) { m.SetLastByteOfMat(340); }), "vmgi_last_byte >= 341"},
      {"First Play at the last byte", edit([=](CVmgiMat& m) { m.SetFirstPlayPgc(lastByte); }),
       "first_play_pgc < vmgi_last_byte"},
      {"TT_SRPT beyond the IFO's sectors",
       edit([](CVmgiMat& m) { m.SetTableSector(CVmgiMat::kTitleSearchTable, 0x100); }), "tt_srpt <= vmgi_last_sector"},
      {"TT_SRPT beyond the bytes read",
       edit([](CVmgiMat& m) {
         // Sector 40 must pass the check against the IFO's last sector, so the fields around it
         // move along: the IFO ends at 40, the menu VOB starts right behind at 41 and the VMG ends
         // far beyond. Only the comparison with the bytes really read can then refuse it.
         m.SetLastSectorOfIfo(40);
         m.SetLastSectorOfVmg(0x10000);
         m.SetMenuVobs(41);
         m.SetTableSector(CVmgiMat::kTitleSearchTable, 40);
       }),
       cutShort},
      {"VMGI_MAT ends at 341 (no First Play)",
       edit([](CVmgiMat& m) {
         // 341 is the smallest end the reader accepts, one above the refused 340. First Play is
         // set to 0, meaning none, since an offset of 341 or more would fail the check against
         // this last byte.
         m.SetLastByteOfMat(341);
         m.SetFirstPlayPgc(0);
       }),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    c.damage(bytes);
    CMessageSink sink;
    CVmg vmg(nullptr);
    std::uint32_t titleSets = 0;
    COwningArray<CParentalTable> parental;
    testsupport::TempDir temp;
    testsupport::WriteFileBytes(temp / "VIDEO_TS.IFO", bytes);
    const bool read = vmg.ReadIfo(sink, temp.Path().string() + "/", &titleSets, parental, nullptr);
    EXPECT_EQ(read, c.error.empty());
    if (!c.error.empty()) {
      // Gathers what the reader did say, so that a failure shows the actual messages and not only
      // the missing one.
      std::string said;
      for (const CLogMessage* m : sink.GetMessages()) said += *m->text + "\n";
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, c.error)) << said;
    }
    // The file the user pointed at is never written.
    EXPECT_EQ(ReadFileBytes(temp / "VIDEO_TS.IFO"), bytes);
  }
  // A folder without the file, and one with it under another case.
  testsupport::TempDir temp;
  CMessageSink sink;
  CVmg vmg(nullptr);
  std::uint32_t titleSets = 0;
  COwningArray<CParentalTable> parental;
  // The same CVmg is used again for the lower-case file below, so this also shows that a failed
  // read does not stand in the way of a later one.
  EXPECT_FALSE(vmg.ReadIfo(sink, (temp / "nowhere").string() + "/", &titleSets, parental, nullptr));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Can't open VIDEO_TS.IFO."));
  testsupport::WriteFileBytes(temp / "video_ts.ifo", good);
  CMessageSink lower;
  EXPECT_TRUE(vmg.ReadIfo(lower, temp.Path().string() + "/", &titleSets, parental, nullptr));
}

// Saved, loaded and saved again, the record is the same and so is the IFO written from it; a record
// of a later version is refused. A failed read leaves no parental entries for a second attempt.
TEST_F(VmgTest, ProjectRecordRoundTrips) {
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    SCOPED_TRACE(disc);
    const fs::path videoTs = testsupport::DiscDir(disc);
    CMessageSink sink;
    CVmg vmg(nullptr);
    std::uint32_t titleSets = 0;
    COwningArray<CParentalTable> parental;
    ASSERT_TRUE(vmg.ReadIfo(sink, videoTs.string() + "/", &titleSets, parental, nullptr));
    // A breakpoint does not come from the IFO, so finding it again after loading shows that the
    // record itself carries it.
    vmg.GetVmgTitles().SetBreakpointAt(0, true);
    // The record holds the data sets' scan state, which the background scan moves on.
    ASSERT_TRUE(vobtest::WaitForScans({&vmg.GetMenuBlocks()}));
    CMemoryOutStream first;
    ASSERT_TRUE(vmg.Save(sink, first, nullptr));

    CVmg loaded(nullptr);
    CMemoryInStream in(first.GetBytes().data(), first.GetBytes().size());
    ASSERT_TRUE(loaded.Load(sink, in, nullptr));
    // Load must consume the whole record; bytes left over would mean that it and Save disagree
    // about the layout.
    EXPECT_EQ(in.m_byteCount, first.GetBytes().size());
    EXPECT_TRUE(loaded.GetVmgTitles().HasBreakpointAt(0));
    CMemoryOutStream second;
    ASSERT_TRUE(loaded.Save(sink, second, nullptr));
    EXPECT_EQ(second.GetBytes(), first.GetBytes());

    SourceTitleSets sets(videoTs);
    CCellAddressList cells1, cells2;
    CVobuAddressList vobus1, vobus2;
    // Each VMG builds the address tables from its own menu blocks, so a block lost or reordered in
    // loading shows in the second image.
    vmg.GetMenuBlocks().BuildAddressTables(cells1, vobus1);
    loaded.GetMenuBlocks().BuildAddressTables(cells2, vobus2);
    Bytes a, b;
    ASSERT_TRUE(vmg.WriteIfoImage(sink, a, sets.sets, cells1, vobus1, 0));
    ASSERT_TRUE(loaded.WriteIfoImage(sink, b, sets.sets, cells2, vobus2, 0));
    EXPECT_EQ(a, b);

    std::string later = first.GetBytes();
    // The version is the first byte of the record, so raising that byte alone turns a good record
    // into one of a later version.
    later[0] = CVmg::kVersion + 1;
    CMemoryInStream laterIn(later.data(), later.size());
    CMessageSink refused;
    EXPECT_FALSE(loaded.Load(refused, laterIn, nullptr));
    EXPECT_TRUE(refused.HasMessage(LOG_ERROR, "Unexpected archive content"));
  }
  CVmg vmg(nullptr);
  // Put in by hand, so that the table has something to lose when Reset is called.
  vmg.GetParentalTable().Add(std::make_unique<CParentalEntry>());
  vmg.Reset();
  EXPECT_TRUE(vmg.GetParentalTable().IsEmpty());
}

// A cancel while VIDEO_TS.VOB is written returns 0 and leaves no VIDEO_TS.IFO or BUP beside it.
TEST_F(VmgTest, CancelledExportWritesNoIfo) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  const fs::path videoTs = testsupport::DiscDir("pal_menus");
  CMessageSink sink;
  CVmg vmg(nullptr);
  std::uint32_t titleSets = 0;
  COwningArray<CParentalTable> parental;
  ASSERT_TRUE(vmg.ReadIfo(sink, videoTs.string() + "/", &titleSets, parental, nullptr));
  // Without menu blocks there would be no VIDEO_TS.VOB to write, and the cancel would not be met
  // where this test wants it.
  ASSERT_GT(vmg.GetMenuBlocks().GetBlockCount(), 0u);
  SourceTitleSets sets(videoTs);
  testsupport::TempDir out;
  CancelAtOnce cancel;
  EXPECT_EQ(vmg.Export(sink, out.Path().string() + "/", false, sets.sets, &cancel, true), 0u);
  EXPECT_TRUE(sink.m_canceled);
  EXPECT_FALSE(fs::exists(out / "VIDEO_TS.IFO"));
  EXPECT_FALSE(fs::exists(out / "VIDEO_TS.BUP"));
}
