// Title sets: every title set of every test disc read and exported (libdvdread opens what we write,
// the BUP is the IFO, the source folder is never written), the reader's checks on damaged IFOs, the
// layout of an empty title set, a cancelled export and the project record.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes and modification times of every file under a folder.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& folder) {
  // Keyed by path, so the order in which the folder is walked does not matter, and comparing two
  // snapshots shows added and removed files as well as changed ones.
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
  return files;
}

int TitleSetCount(const std::string& disc) {
  int n = 0;
  while (fs::exists(testsupport::DiscDir(disc) / testsupport::IfoName(n + 1))) ++n;
  return n;
}

// ReadIfo and Export are given their folder as text with a closing slash; the tests here build it
// through this one function.
std::string FolderText(const fs::path& folder) { return folder.string() + "/"; }

// Cancels at its first question.
struct CancellingProgress : CProgressSink {
  bool IsCancelled() override { return true; }
};

class VtsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
};

// Each title set is read, exported to a temporary folder and opened there by libdvdread, next to
// libdvdread's view of the source. The test compares counts and table sizes, then checks the facts
// handed to the VMG against the disc's own title table.
TEST_F(VtsTest, EveryTestDiscTitleSetReadsAndExportsAsLibdvdreadReadsIt) {
  int exported = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    const fs::path source = testsupport::DiscDir(disc);
    // Compared again after the last title set of the disc, so a write by any of the reads or
    // exports in between is noticed.
    const auto before = Snapshot(source);
    testsupport::TempDir out;
    // libdvdread opens a folder by its VMG; the source's serves.
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) fs::copy_file(source / name, out / name);
    const testsupport::DvdReadDisc theirs(source);
    ASSERT_TRUE(theirs);
    for (int n = 1; n <= TitleSetCount(disc); ++n) {
      SCOPED_TRACE(std::string(disc) + " VTS " + std::to_string(n));
      CVts vts(nullptr);
      CMessageSink sink;
      ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(source), std::uint8_t(n), nullptr));
      // Warnings count too: a missing menu VOB gives only a warning and blank cells, and the
      // comparisons below would then be made on substituted material.
      EXPECT_FALSE(sink.m_error || sink.m_warning);
      const std::uint64_t size = vts.Export(sink, FolderText(out.Path()), false, std::uint8_t(n), nullptr, true);
      ASSERT_NE(size, 0u);
      EXPECT_FALSE(sink.m_error);

      const Bytes ifo = testsupport::ReadFileBytes(out / testsupport::IfoName(n));
      EXPECT_EQ(ifo.size(), vts.GetIfoSize());
      // In a name such as VTS_01_0.IFO the extension starts at character 9, so replacing three
      // characters there gives the name of the BUP.
      EXPECT_EQ(testsupport::ReadFileBytes(out / testsupport::IfoName(n).replace(9, 3, "BUP")), ifo);
      // The returned size covers all the files of the title set: the IFO twice, as IFO and BUP,
      // then the menu VOB (part 0) and the title VOBs (parts 1 to 9) as far as they exist.
      std::uint64_t files = 2 * ifo.size();
      for (int part = 0; part <= 9; ++part)
        if (fs::exists(out / testsupport::VobName(n, part))) files += fs::file_size(out / testsupport::VobName(n, part));
      EXPECT_EQ(size, files);
      // The last sector counts from 0, hence the + 1. The ull makes the product 64 bits wide; in
      // 32 bits a title set of 2097152 sectors, which is 4 GiB, would come out as 0.
      EXPECT_EQ((testsupport::MatOf<CVtsiMat>(ifo).GetLastSectorOfTitleSet() + 1) * 2048ull, size);

      const testsupport::IfoHandle original = theirs.Open(n);
      // Opened anew for each title set, once its files are in place, because the output folder
      // gains one title set per round.
      const testsupport::DvdReadDisc written(out.Path());
      const testsupport::IfoHandle ours = written.Open(n);
      // Both handles are dereferenced from here on, so a refusal by libdvdread has to end the
      // test.
      ASSERT_TRUE(original);
      ASSERT_TRUE(ours) << "libdvdread refuses the exported IFO";
      EXPECT_EQ(ours->vts_ptt_srpt->nr_of_srpts, original->vts_ptt_srpt->nr_of_srpts);
      EXPECT_EQ(ours->vts_pgcit->nr_of_pgci_srp, original->vts_pgcit->nr_of_pgci_srp);
      // Our multi-angle disc has a VOB per angle; the export gives the angles of a block one VOB.
      if (std::string(disc) != "multiangle") {
        EXPECT_EQ(ours->vts_c_adt->nr_of_vobs, original->vts_c_adt->nr_of_vobs);
      }
      // As the map holds one entry of fixed size per VOBU, an equal last byte means equally many
      // VOBUs.
      EXPECT_EQ(ours->vts_vobu_admap->last_byte, original->vts_vobu_admap->last_byte);
      // A difference is reported here without ending the test; the check below then keeps a
      // missing menu table from being dereferenced.
      EXPECT_EQ(ours->pgci_ut != nullptr, original->pgci_ut != nullptr);
      if (ours->pgci_ut && original->pgci_ut) {
        EXPECT_EQ(ours->pgci_ut->nr_of_lus, original->pgci_ut->nr_of_lus);
        EXPECT_EQ(ours->menu_c_adt->nr_of_vobs, original->menu_c_adt->nr_of_vobs);
      }
      EXPECT_EQ(ours->vtsi_mat->vts_category, original->vtsi_mat->vts_category);

      // What the VMG's title table takes of this title set: the disc's own entries, and the sizes
      // just written. (The authoring tool marks every title as jumping in all three command kinds;
      // our playback type says which kinds do, so it is not compared.)
      const CTitleSetFacts facts = vts.GetTitleSetFacts();
      // The VMG works out where each title set starts from these three sizes, so together they
      // must give exactly what was written, with the IFO counted twice for its BUP.
      EXPECT_EQ(2 * facts.ifoBytes + facts.menuOutputBytes + facts.titleOutputBytes, size);
      const Bytes vmg = testsupport::ReadFileBytes(source / "VIDEO_TS.IFO");
      // 0xC4 is the offset in VMGI_MAT of the sector number of TT_SRPT, and 2048 bytes make a
      // sector.
      const std::size_t titleTable = std::size_t(GetBigEndian32(vmg.data() + 0xC4)) * 2048;
      std::uint32_t checked = 0;
      for (std::uint16_t k = 0; k < GetBigEndian16(vmg.data() + titleTable); ++k) {
        // Entries of 12 bytes follow a header of 8. Byte 6 of an entry is the title set and byte 7
        // the title within it, both counted from 1.
        const std::uint8_t* entry = vmg.data() + titleTable + 8 + 12 * k;
        if (entry[6] != n) continue;
        SCOPED_TRACE("title " + std::to_string(entry[7]));
        // Must come before the access below, which uses the number less one as its index.
        ASSERT_LE(entry[7], facts.titles.size());
        const CTitleSetFacts::Title& title = facts.titles[entry[7] - 1];
        // The mask leaves only bit 0x40 of the playback type in the comparison; the command bits
        // are left out for the reason given above.
        EXPECT_EQ(title.playbackType & 0x40, entry[0] & 0x40) << "sequential";
        EXPECT_EQ(title.angles, entry[1]);
        EXPECT_EQ(title.chapters, GetBigEndian16(entry + 2));
        EXPECT_EQ(title.parentalMask, GetBigEndian16(entry + 4));
        ++checked;
      }
      // Together with the checks in the loop this shows that the facts hold no title that the
      // disc's own table does not list.
      EXPECT_EQ(checked, facts.titles.size());
      ++exported;
    }
    EXPECT_EQ(Snapshot(source), before) << "the source folder was written";
  }
  if (exported == 0) GTEST_SKIP() << "no test discs";
}

// What we write reads back into a title set that writes the same IFO again. Not yet for the
// multi-angle disc: its exported interleaved blocks read back as a PGC of twice the playing time.
TEST_F(VtsTest, ExportedTitleSetReadsBackAndWritesTheSameIfo) {
  int checked = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc) || std::string(disc) == "multiangle") continue;
    for (int n = 1; n <= TitleSetCount(disc); ++n) {
      SCOPED_TRACE(std::string(disc) + " VTS " + std::to_string(n));
      // Two folders, because the second title set is read from the first one: exporting over its
      // own source would destroy the material while it is in use, and the first IFO is still
      // needed for the comparison.
      testsupport::TempDir first, second;
      CVts vts(nullptr);
      CMessageSink sink;
      ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir(disc)), std::uint8_t(n), nullptr));
      ASSERT_NE(vts.Export(sink, FolderText(first.Path()), false, std::uint8_t(n), nullptr, true), 0u);
      CVts back(nullptr);
      ASSERT_TRUE(back.ReadIfo(sink, CParentalTable(), FolderText(first.Path()), std::uint8_t(n), nullptr));
      // The sink is shared by all the steps so far, so this covers the first read and the export
      // as well as the reading back.
      EXPECT_FALSE(sink.m_error || sink.m_warning);
      ASSERT_NE(back.Export(sink, FolderText(second.Path()), false, std::uint8_t(n), nullptr, true), 0u);
      const Bytes again = testsupport::ReadFileBytes(second / testsupport::IfoName(n));
      const Bytes written = testsupport::ReadFileBytes(first / testsupport::IfoName(n));
      // The loop below indexes both files with one counter, so their sizes must agree first.
      ASSERT_EQ(again.size(), written.size());
      // Compared byte by byte and stopped at the first difference, which gives the offset to look
      // up in the IFO's layout; a comparison of whole vectors would print both files instead.
      for (std::size_t i = 0; i < written.size(); ++i)
        if (again[i] != written[i]) {
          ADD_FAILURE() << "written again differs first at byte " << i << ": " << int(again[i]) << " instead of "
                        << int(written[i]);
          break;
        }
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no test discs";
}

// The reader's checks, in order and with their texts, on damaged copies of a title set's IFO.
TEST_F(VtsTest, DamagedIfosAreRefusedWithTheReadersError) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "no test discs";
  const Bytes good = testsupport::ReadFileBytes(testsupport::DiscDir("pal_simple") / "VTS_01_0.IFO");
  // The cases are built around the last sector of this very IFO, so that they land just beyond a
  // limit whatever the size of the file.
  const std::uint32_t ifoLast = testsupport::MatOf<CVtsiMat>(good).GetLastSectorOfIfo();
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* error;
  };
  // Makes a damage function out of a change to VTSI_MAT. The change is held by value, since it
  // runs only later, in the loop over the cases.
  auto edit = [](std::function<void(CVtsiMat&)> change) {
    return [=](Bytes& b) { testsupport::EditMat<CVtsiMat>(b, change); };
  };
  // Shorthand for the cases that move just one table to another sector.
  auto table = [&](CVtsiMat::Table t, std::uint32_t sector) {
    return edit([=](CVtsiMat& m) { m.SetTableSector(t, sector); });
  };
  // The reader stops at its first failed check, so a case has to leave the earlier checks
  // satisfied to reach the one it is after. That is why some cases set several fields at once.
  const Case cases[] = {
      {"2047 bytes", [](Bytes& b) { b.resize(2047); }, "Bad file size"},
      {"another identifier", [](Bytes& b) { b[9] = 'M'; }, "Bad file format"},
      {"IFO larger than half the title set", edit([=](CVtsiMat& m) { m.SetLastSectorOfTitleSet(2 * ifoLast - 1); }),
       "vtsi_last_sector*2 <= vts_last_sector"},
      {"doubled IFO last sector wraps in 32 bits",
       edit([](CVtsiMat& m) {
         // Twice 0x80000000 is 0 in 32 bits, and 0 <= 0x10 would pass. The case is refused only if
         // the reader doubles the number in a wider type.
         m.SetLastSectorOfIfo(0x80000000u);
         m.SetLastSectorOfTitleSet(0x10);
       }),
       "vtsi_last_sector*2 <= vts_last_sector"},
      {"VTSI_MAT past the IFO", edit([=](CVtsiMat& m) { m.SetLastByteOfMat((ifoLast + 1) * 2048); }),
       "vtsi_last_byte/SECTOR_SIZE <= vtsi_last_sector"},
      {"menu VOB at the IFO's last sector", edit([=](CVtsiMat& m) { m.SetMenuVobStart(ifoLast); }),
       "vtsm_vobs == 0 || (vtsm_vobs > vtsi_last_sector && vtsm_vobs < vts_last_sector)"},
      {"title VOBs at the title set's last sector",
       edit([](CVtsiMat& m) { m.SetTitleVobStart(m.GetLastSectorOfTitleSet()); }),
       "vtstt_vobs == 0 || (vtstt_vobs > vtsi_last_sector && vtstt_vobs < vts_last_sector)"},
      {"PGCIT one above the IFO's last sector", table(CVtsiMat::kPgcit, ifoLast + 1),
       "vts_pgcit <= vtsi_last_sector"},
      {"title VOBU map one above the IFO's last sector", table(CVtsiMat::kTitleVobuMap, ifoLast + 1),
       "vts_vobu_admap <= vtsi_last_sector"},
      {"PGCIT beyond the file, inside the last sector the IFO announces",
       edit([](CVtsiMat& m) {
         // Each earlier check passes: twice 0x10000 is below 0x30000, no menu VOB is announced,
         // and the title VOBs start at 0x10001, behind the IFO and before the end. Sector 0xFFFF
         // also lies inside the announced IFO, so only the comparison with the file's real length
         // can refuse it.
         m.SetLastSectorOfIfo(0x10000);
         m.SetMenuVobStart(0);
         m.SetTitleVobStart(0x10001);
         m.SetLastSectorOfTitleSet(0x30000);
         m.SetTableSector(CVtsiMat::kPgcit, 0xFFFF);
       }),
       "vts_pgcit: sector 65535 lies past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    // The whole disc is copied and then just the IFO replaced, so that the damage is the one thing
    // wrong with the folder.
    for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple")))
      fs::copy_file(entry.path(), dir / entry.path().filename().string());
    Bytes ifo = good;
    c.damage(ifo);
    testsupport::WriteFileBytes(dir / "VTS_01_0.IFO", ifo);
    CVts vts(nullptr);
    CMessageSink sink;
    EXPECT_FALSE(vts.ReadIfo(sink, CParentalTable(), FolderText(dir.Path()), 1, nullptr));
    // The text must be an error and begin with the expected words; what follows them, such as a
    // file size, need not be spelled out in the case.
    bool found = false;
    for (const CLogMessage* m : sink.GetMessages())
      if (m->type == LOG_ERROR && m->text && m->text->rfind(c.error, 0) == 0) found = true;
    EXPECT_TRUE(found) << "no error starting with " << c.error;
  }
}

// The disc is copied under lower-case names. On a file system that tells case apart, the reader
// then has to search for the IFO and the VOBs and cannot simply open the usual names.
TEST_F(VtsTest, IfoFoundWhateverTheCaseOfItsName) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "no test discs";
  testsupport::TempDir dir;
  for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple"))) {
    std::string name = entry.path().filename().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::copy_file(entry.path(), dir / name);
  }
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(dir.Path()), 1, nullptr));
  // A successful read does not prove this, since a VOB that can't be opened need not fail the
  // read: a missing menu VOB gives only a warning.
  EXPECT_FALSE(sink.m_warning) << "the VOBs were not found";
  EXPECT_EQ(vts.GetTitles().GetCount(), 1u);
  EXPECT_GT(vts.GetTitleBlocks().GetBlockCount(), 0u);

  // The counterpart: title set 2 is not on this disc, and the tolerant search must not offer
  // another file in its place.
  CVts missing(nullptr);
  CMessageSink refused;
  EXPECT_FALSE(missing.ReadIfo(refused, CParentalTable(), FolderText(dir.Path()), 2, nullptr));
  EXPECT_TRUE(refused.m_error);
}

// Without its menu VOB a title set is still read: a warning, the IFO's menu attributes, and menus
// that play blank cells; the titles keep their material.
TEST_F(VtsTest, MissingMenuVobGivesBlankMenus) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "no test discs";
  testsupport::TempDir dir;
  for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_languages")))
    if (entry.path().filename() != "VTS_01_0.VOB") fs::copy_file(entry.path(), dir / entry.path().filename().string());
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(dir.Path()), 1, nullptr));
  EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "Can't open title set menu vob - will substitute blanks."));
  EXPECT_FALSE(sink.m_error);
  const Bytes ifo = testsupport::ReadFileBytes(dir / "VTS_01_0.IFO");
  // The expected attributes are parsed straight from the IFO's menu block, so they do not depend
  // on what the title set made of them without its VOB.
  CStreamSet menuStreams;
  ASSERT_TRUE(menuStreams.ReadIfo(ifo.data() + kIfoMenuAttributeBlockOffset, kMenuAttributeBlockSize, true));
  EXPECT_TRUE(vts.GetMenuBlocks().GetStreamSet().Equals(menuStreams));
  // Ends the test if a unit is missing, because the loop below asks for units 0 and 1 by number.
  ASSERT_EQ(vts.GetLanguageUnits().GetCount(), 2u);
  int blank = 0;
  for (std::uint32_t u = 0; u < 2; ++u) {
    const CLanguageUnit& unit = *vts.GetLanguageUnits().GetUnit(u);
    for (std::uint32_t i = 0; i < unit.GetCount(); ++i)
      for (const CPgcBlock* block : unit.GetPgc(i)->GetBlocks().GetBlocks()) {
        // Stock cells are the blanks that take the place of the missing material; the first cell
        // of each block is looked at.
        EXPECT_TRUE(block->GetCell(0)->IsStock());
        ++blank;
      }
  }
  // The count guards the loop itself, which would pass unnoticed if the menus had no blocks at
  // all: 2 languages with 2 menus each make 4.
  EXPECT_EQ(blank, 4);  // the still and the motion menu of each language
  ASSERT_GT(vts.GetTitleBlocks().GetBlockCount(), 0u);
  // The title VOBs are present, so the substitution must stay confined to the menus.
  EXPECT_FALSE(vts.GetTitleBlocks().GetBlock(0)->GetCell(0)->IsStock());
}

// Readers refuse a title set whose title table is empty (libdvdread's ifoOpen among them): the export
// of one says so and writes nothing.
TEST_F(VtsTest, ATitleSetWithoutTitlesIsNotWritten) {
  testsupport::TempDir dir;
  CVts vts(nullptr);
  CMessageSink sink;
  // With nothing in it the title set needs only VTSI_MAT, one sector. The size can still be asked
  // for although the export refuses.
  EXPECT_EQ(vts.GetIfoSize(), 2048u);
  // Number 3 is chosen freely, as the object does not know its own number; it comes back in the
  // message below.
  EXPECT_EQ(vts.Export(sink, FolderText(dir.Path()), false, 3, nullptr, true), 0u);
  EXPECT_TRUE(sink.HasMessage(
      LOG_ERROR, "VTS 3 can't be written (players and readers would refuse the title set): it has no titles."));
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The title set's tables on sector boundaries in their fixed order, each taking whole sectors.
TEST_F(VtsTest, TablesFollowEachOtherOnSectorBoundaries) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_languages")), 1, nullptr));
  testsupport::TempDir dir;
  ASSERT_NE(vts.Export(sink, FolderText(dir.Path()), false, 1, nullptr, true), 0u);
  const Bytes ifo = testsupport::ReadFileBytes(dir / "VTS_01_0.IFO");
  // In the order of CVtsiMat::Table, because the loop below uses the table's number as the index.
  // A table added or moved there has to be added or moved here too.
  const std::uint64_t sizes[] = {vts.GetTitles().GetIfoSize(),
                                 vts.GetPgcs().GetIfoSize(),
                                 vts.GetLanguageUnits().GetIfoSize(),
                                 vts.GetPgcs().GetTimeMapSize(),
                                 vts.GetMenuBlocks().GetCellAddressTableSize(),
                                 vts.GetMenuBlocks().GetVobuAddressMapSize(),
                                 vts.GetTitleBlocks().GetCellAddressTableSize(),
                                 vts.GetTitleBlocks().GetVobuAddressMapSize()};
  // Sector 0 is taken by VTSI_MAT, so the first table can start at 1.
  std::uint32_t sector = 1;
  const CVtsiMat mat = testsupport::MatOf<CVtsiMat>(ifo);
  for (int t = 0; t < CVtsiMat::kTableCount; ++t) {
    SCOPED_TRACE(CVtsiMat::kTableName[t]);
    // An empty table has 0 in its field and takes no room, so the next one starts at the sector it
    // would have had.
    EXPECT_EQ(mat.GetTableSector(CVtsiMat::Table(t)), sizes[t] ? sector : 0u);
    // Rounds up to whole sectors: 2048 bytes take 1, 2049 take 2 and 0 take none.
    sector += static_cast<std::uint32_t>((sizes[t] + 2047) / 2048);
  }
  EXPECT_EQ(ifo.size(), sector * 2048u);
  // The menu VOB follows directly behind the IFO, and the title VOBs follow directly behind the
  // menu VOB.
  EXPECT_EQ(mat.GetMenuVobStart(), sector);
  EXPECT_EQ(mat.GetTitleVobStart(),
            sector + fs::file_size(dir / "VTS_01_0.VOB") / 2048);
}

// A cancel while the VOBs are written leaves nothing of the title set that could pass for a whole one.
TEST_F(VtsTest, CancelledExportLeavesNoIfoOrPartialVobs) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_menus")), 1, nullptr));
  testsupport::TempDir dir;
  CancellingProgress cancel;
  EXPECT_EQ(vts.Export(sink, FolderText(dir.Path()), false, 1, &cancel, true), 0u);
  // A return of 0 alone would not do, as a refused title set gives 0 too; this flag tells that the
  // user stopped the export.
  EXPECT_TRUE(sink.m_canceled);
  EXPECT_TRUE(fs::is_empty(dir.Path())) << "files of the cancelled title set remain";
}

// Reset empties the parental table too, so a title set read again does not keep old countries.
TEST_F(VtsTest, ResetEmptiesEveryMember) {
  // Something is put into the parental table, the category, the titles and the language units
  // first, so that each of them can be seen to go.
  CVts vts(nullptr);
  auto entry = std::make_unique<CParentalEntry>();
  entry->m_country = ParentalCountryCode('D', 'E');
  vts.GetParentalTable().Add(std::move(entry));
  vts.SetCategory(5);
  vts.GetTitles().AddTitle(CChapter{});
  vts.GetLanguageUnits().AddLanguageUnit();
  vts.Reset();
  EXPECT_EQ(vts.GetParentalTable().GetCount(), 0u);
  EXPECT_EQ(vts.GetCategory(), 0u);
  EXPECT_EQ(vts.GetTitles().GetCount(), 0u);
  EXPECT_EQ(vts.GetLanguageUnits().GetCount(), 0u);
  // Only the two fixed children are left. Each language unit would add one more in front of them,
  // as the copied title set with its two languages shows below.
  EXPECT_EQ(vts.GetChildCount(), 2);
  EXPECT_EQ(vts.GetChildName(0), "Program Chains");
  EXPECT_EQ(vts.GetChildName(1), "Titles");
}

TEST_F(VtsTest, CopyPlaysCopiesOfTheBlocksWithTheSameIdentity) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_languages")), 1, nullptr));
  CVts copy(vts, nullptr);
  // The copy keeps the serial number and does not draw a new one, so it still counts as the same
  // title set.
  EXPECT_EQ(copy.GetSerial(), vts.GetSerial());
  EXPECT_EQ(copy.GetFlags(), vts.GetFlags());
  EXPECT_EQ(copy.GetCategory(), vts.GetCategory());
  // Two language units and the two fixed children; the menus come first.
  ASSERT_EQ(copy.GetChildCount(), 4);
  EXPECT_EQ(copy.GetChildName(0), "Menus en");
  EXPECT_EQ(copy.GetChildName(1), "Menus fr");
  // Goes from the copy's first menu PGC to the angle block it plays. FindBlock gives a negative
  // number for a block it does not hold, so the two checks show that the copy plays its own block.
  // A pointer left over from the original would be found in vts instead.
  const CAngleBlock* menuBlock = copy.GetLanguageUnits().GetUnit(0)->GetPgc(0)->GetBlock(0)->GetAngleBlock();
  EXPECT_GE(copy.GetMenuBlocks().FindBlock(menuBlock), 0);
  EXPECT_LT(vts.GetMenuBlocks().FindBlock(menuBlock), 0);
  // The same for the titles, whose blocks are held apart from those of the menus.
  const CAngleBlock* titleBlock = copy.GetPgcs().GetPgc(0)->GetBlock(0)->GetAngleBlock();
  EXPECT_GE(copy.GetTitleBlocks().FindBlock(titleBlock), 0);
  EXPECT_EQ(copy.GetIfoSize(), vts.GetIfoSize());
}

TEST_F(VtsTest, ProjectRecordRoundTripsAndOlderVersionsLoad) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_menus")), 1, nullptr));
  vts.ClearModified();
  CMemoryOutStream out;
  ASSERT_TRUE(vts.Save(sink, out, nullptr));
  const std::string saved = out.GetBytes();
  // The record starts with its version, and 3 is the one written now. The cases further down rely
  // on that place when they overwrite the byte.
  EXPECT_EQ(static_cast<std::uint8_t>(saved[0]), 3);

  CVts loaded(nullptr);
  CMemoryInStream in(saved.data(), saved.size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr));
  // The whole record has to be consumed; bytes left over would mean that loading skipped something
  // that saving wrote.
  EXPECT_EQ(in.m_byteCount, saved.size());
  EXPECT_FALSE(sink.m_error);
  loaded.ClearModified();
  // The records of the structure are the same (those of the blocks carry the data sets' scan state,
  // which the background scan moves on).
  auto structure = [&sink](const CVts& v) {
    CBlockIndexMap titleMap, menuMap;
    v.GetTitleBlocks().MakeBlockIndexMap(titleMap);
    v.GetMenuBlocks().MakeBlockIndexMap(menuMap);
    CMemoryOutStream record;
    EXPECT_TRUE(v.GetTitles().Save(sink, record));
    EXPECT_TRUE(v.GetPgcs().Save(sink, record, titleMap));
    EXPECT_TRUE(v.GetLanguageUnits().Save(sink, record, menuMap));
    EXPECT_TRUE(v.GetParentalTable().Save(record));
    return record.GetBytes();
  };
  EXPECT_EQ(structure(loaded), structure(vts));
  EXPECT_EQ(loaded.GetTitleBlocks().GetBlockCount(), vts.GetTitleBlocks().GetBlockCount());
  EXPECT_EQ(loaded.GetMenuBlocks().GetBlockCount(), vts.GetMenuBlocks().GetBlockCount());
  EXPECT_EQ(loaded.GetIfoSize(), vts.GetIfoSize());
  EXPECT_EQ(loaded.GetCategory(), vts.GetCategory());

  // Older records: version 2 gets its title numbers and entry PGCs from the chapters, version 1 has
  // no parental table (the four bytes of its empty count), version 4 is refused.
  for (std::uint32_t i = 0; i < vts.GetPgcs().GetCount(); ++i) vts.GetPgcs().GetPgc(i)->Fields().category = 0;
  // Saved with all the PGC categories set to 0, so a category found after loading must have been
  // worked out by Load and cannot come from the record.
  CMemoryOutStream cleared;
  ASSERT_TRUE(vts.Save(sink, cleared, nullptr));
  struct Case {
    const char* name;
    std::uint8_t version;
    // Bytes taken off the end of the record, where the parental table lies.
    std::size_t cut;
    bool ok;
    std::vector<std::uint8_t> categories;
  };
  // In 0x81 and 0x82 the top bit marks an entry PGC and the rest is the title number, 1 and 2.
  // Version 3 trusts its record, so the zeros stay as they were saved.
  const Case cases[] = {
      {"version 2", 2, 0, true, {0x81, 0x82}},
      {"version 1", 1, 4, true, {0x81, 0x82}},
      {"version 3 keeps what it stored", 3, 0, true, {0x00, 0x00}},
      {"version 4", 4, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = cleared.GetBytes();
    bytes[0] = static_cast<char>(c.version);
    bytes.resize(bytes.size() - c.cut);
    CVts old(nullptr);
    CMessageSink oldSink;
    CMemoryInStream from(bytes.data(), bytes.size());
    ASSERT_EQ(old.Load(oldSink, from, nullptr), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(oldSink.HasMessage(LOG_ERROR, "Unexpected archive content"));
      // A refused record leaves nothing worth comparing, so the checks below are for the accepted
      // versions.
      continue;
    }
    // For version 1 this shows that Load does not ask for the parental table that was cut off; for
    // the others, that it reads it.
    EXPECT_EQ(from.m_byteCount, bytes.size());
    std::vector<std::uint8_t> categories;
    for (std::uint32_t i = 0; i < old.GetPgcs().GetCount(); ++i)
      categories.push_back(old.GetPgcs().GetPgc(i)->Fields().category);
    EXPECT_EQ(categories, c.categories);
  }
}

TEST_F(VtsTest, RemovingUnusedTitleBlocksClearsTheStreamControls) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_menus")), 1, nullptr));
  const std::uint32_t blocks = vts.GetTitleBlocks().GetBlockCount();
  // The first call must change nothing, since each block is still played by some PGC.
  vts.RemoveUnusedTitleBlocks();
  EXPECT_EQ(vts.GetTitleBlocks().GetBlockCount(), blocks) << "every title block is played";
  // Without PGC blocks nothing is played any more.
  for (std::uint32_t i = 0; i < vts.GetPgcs().GetCount(); ++i) vts.GetPgcs().GetPgc(i)->GetBlocks().RemoveAll();
  // Now that the PGCs are empty, the same call has to remove all the title blocks.
  vts.RemoveUnusedTitleBlocks();
  EXPECT_EQ(vts.GetTitleBlocks().GetBlockCount(), 0u);
  // With no title material left there are no streams to choose from, so each audio and subpicture
  // control of the PGCs must be marked as not available.
  for (std::uint32_t i = 0; i < vts.GetPgcs().GetCount(); ++i) {
    const CPgcFields& f = vts.GetPgcs().GetPgc(i)->Fields();
    for (const auto& audio : f.audio) EXPECT_EQ(audio.available, 0);
    for (const auto& sub : f.subpictures) EXPECT_EQ(sub.available, 0);
  }
  EXPECT_GT(vts.GetMenuBlocks().GetBlockCount(), 0u) << "the menus keep theirs";
}

TEST_F(VtsTest, MinMultiAngleCountOfTheMultiAngleDisc) {
  if (!testsupport::DiscPresent("multiangle")) GTEST_SKIP() << "no test discs";
  CVts vts(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(vts.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("multiangle")), 1, nullptr));
  // Titles count from 0 here, so this is the disc's first title.
  EXPECT_EQ(vts.GetTitleAngleCount(0), 3);
  EXPECT_EQ(vts.GetMinMultiAngleCount(), 3);
  CVts single(nullptr);
  ASSERT_TRUE(single.ReadIfo(sink, CParentalTable(), FolderText(testsupport::DiscDir("pal_simple")), 1, nullptr));
  // Where no title has several angles the result is 0 and not 1, so a caller can tell that there
  // is no multi-angle title at all.
  EXPECT_EQ(single.GetMinMultiAngleCount(), 0);
}

}  // namespace
