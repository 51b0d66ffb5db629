// The PGCs of the test discs: what our reader holds equals what libdvdread reads from the same IFO,
// every table written back is byte-identical, and every title plays as long as lsdvd says.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Our PGC against libdvdread's, field by field.
void ExpectSamePgc(const CPgc& ours, const pgc_t* theirs) {
  // An ASSERT here returns from this helper only, so the calling test goes on with its next PGC
  // after a failure.
  ASSERT_NE(theirs, nullptr);
  const CPgcFields& f = ours.Fields();
  EXPECT_EQ(ours.GetProgramCount(), theirs->nr_of_programs);
  EXPECT_EQ(ours.GetCellCount(), theirs->nr_of_cells);
  for (int i = 0; i < 8; ++i) {
    // Bit 15 of the control word is the available flag and bits 8 to 10 are the stream number:
    // 0x8100 means available, stream 1.
    EXPECT_EQ(f.audio[i].available, (theirs->audio_control[i] >> 15) & 1) << "audio " << i;
    EXPECT_EQ(f.audio[i].stream, (theirs->audio_control[i] >> 8) & 7) << "audio " << i;
  }
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t s = theirs->subp_control[i];
    // Bit 31 is the available flag; the four stream numbers sit in the low five bits of each byte,
    // highest byte first. 0x80010203 is available with streams 0, 1, 2 and 3.
    EXPECT_EQ(f.subpictures[i].available, s >> 31) << "sub-picture " << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f.subpictures[i].streams[k], (s >> (24 - 8 * k)) & 0x1F) << "sub-picture " << i;
  }
  EXPECT_EQ(f.next, theirs->next_pgc_nr);
  EXPECT_EQ(f.previous, theirs->prev_pgc_nr);
  EXPECT_EQ(f.goUp, theirs->goup_pgc_nr);
  EXPECT_EQ(f.playbackMode, theirs->pg_playback_mode);
  EXPECT_EQ(f.stillTime, theirs->still_time);
  for (int i = 0; i < 16; ++i) {
    // Our colour is four separate bytes while libdvdread holds one 32-bit number, so the bytes are
    // packed with the first one on top.
    const std::uint32_t c = (std::uint32_t(f.clut[i][0]) << 24) | (std::uint32_t(f.clut[i][1]) << 16) |
                            (std::uint32_t(f.clut[i][2]) << 8) | f.clut[i][3];
    EXPECT_EQ(c, theirs->palette[i]) << "colour " << i;
  }
  // The command table pointer may be null. The counts then become 0, so the null lists below are
  // never indexed.
  const pgc_command_tbl_t* commands = theirs->command_tbl;
  const CCommandGroup* groups[3] = {&ours.GetPreCommands(), &ours.GetPostCommands(), &ours.GetCellCommands()};
  const std::uint16_t counts[3] = {std::uint16_t(commands ? commands->nr_of_pre : 0),
                                   std::uint16_t(commands ? commands->nr_of_post : 0),
                                   std::uint16_t(commands ? commands->nr_of_cell : 0)};
  const vm_cmd_t* lists[3] = {commands ? commands->pre_cmds : nullptr, commands ? commands->post_cmds : nullptr,
                              commands ? commands->cell_cmds : nullptr};
  for (int g = 0; g < 3; ++g) {
    // This has to stop on a mismatch: the loop below indexes both lists up to the count taken from
    // libdvdread.
    ASSERT_EQ(groups[g]->GetCount(), counts[g]) << "group " << g;
    for (std::uint32_t i = 0; i < counts[g]; ++i)
      EXPECT_EQ(std::memcmp(groups[g]->GetCommand(i).m_bytes, lists[g][i].bytes, 8), 0) << "group " << g << " line " << i + 1;
  }
  // Our program map names a block, libdvdread's names a cell counted from 1. With blocks of 1, 2,
  // 1, 3 and 1 angles, block index 3 starts after four cells, so the other side must say 5.
  for (std::uint32_t p = 0; p < ours.GetProgramCount(); ++p)
    EXPECT_EQ(ours.GetFirstCellOfBlock(ours.GetProgramMap()[p]) + 1, theirs->program_map[p]) << "program " << p + 1;
  // Runs on across all blocks, because libdvdread keeps the cells in one flat array in which every
  // angle takes an entry of its own.
  std::uint32_t c = 0;
  for (const CPgcBlock* block : ours.GetBlocks().GetBlocks()) {
    for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k, ++c) {
      SCOPED_TRACE("cell " + std::to_string(c + 1));
      // Guards the two array reads below in case our blocks hold more cells than libdvdread
      // counted.
      ASSERT_LT(c, theirs->nr_of_cells);
      const CVobCell* cell = block->GetCell(k);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetVobId(), theirs->cell_position[c].vob_id_nr);
      EXPECT_EQ(cell->GetCellId(), theirs->cell_position[c].cell_nr);
      const cell_playback_t& playback = theirs->cell_playback[c];
      // These four values belong to the block on our side, so they are compared again for each
      // angle: every cell of an angle block must carry the same ones in the IFO.
      EXPECT_EQ(block->GetSeamless(), playback.seamless_play);
      EXPECT_EQ(block->GetRestricted(), playback.restricted);
      EXPECT_EQ(block->GetStillTime(), playback.still_time);
      EXPECT_EQ(block->GetCommandNumber(), playback.cell_cmd_nr);
    }
  }
}

// The whole table as written from the model, against the IFO's own bytes. Our multi-angle disc
// marks an STC discontinuity on its first cell only, while every cell of its own VOB gets one when
// written (each angle there is a VOB of its own): with stcPerVob that one bit of the cell categories
// is left out of the comparison. So is the frame rate of a PGC without cells: it plays for no time,
// and the authoring tool gives such PGCs one rate or none at random, where we give the domain's.
void ExpectWrittenBack(const CPgcList& list, const Bytes& ifo, std::size_t at, bool stcPerVob = false) {
  CMessageSink sink;
  Bytes out(list.GetIfoSize(), 0);
  ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
  EXPECT_FALSE(sink.m_warning);
  ASSERT_LE(at + out.size(), ifo.size());
  // The table header stores at byte 4 the offset of the table's last byte, hence the + 1: a table
  // of 512 bytes says 511.
  EXPECT_EQ(GetBigEndian32(ifo.data() + at + 4) + 1, out.size()) << "table size";
  Bytes theirs(ifo.begin() + at, ifo.begin() + at + out.size());
  for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
    // After the 8-byte header comes one 8-byte entry per PGC, whose last four bytes are the PGC's
    // offset from the start of the table. For the second PGC that offset is read at 8 + 8 + 4 =
    // 20.
    const std::size_t pgc = GetBigEndian32(out.data() + 8 + 8 * i + 4);
    // Byte 3 of a PGC is its cell count, and the top two bits of byte 7 are the frame rate of its
    // playback time. They are cleared on both sides only if neither has cells, so a wrong rate on
    // a PGC that plays still fails.
    if (out[pgc + 3] == 0 && theirs[pgc + 3] == 0) out[pgc + 7] &= 0x3F, theirs[pgc + 7] &= 0x3F;
  }
  if (stcPerVob) {
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
      const std::size_t pgc = GetBigEndian32(out.data() + 8 + 8 * i + 4);
      // The 16-bit number at byte 232 of a PGC is the offset of its cell playback table, counted
      // from the PGC. Each entry there takes 24 bytes, and its first byte holds the flag to be
      // masked.
      const std::size_t cells = GetBigEndian16(out.data() + pgc + 232);
      for (std::uint32_t c = 0; c < out[pgc + 3]; ++c) {
        out[pgc + cells + 24 * c] &= ~CCellPlaybackInfo::kStcDiscontinuity;
        theirs[pgc + cells + 24 * c] &= ~CCellPlaybackInfo::kStcDiscontinuity;
      }
    }
  }
  // Only the first difference is reported, since one shifted offset could otherwise produce a
  // failure for nearly every byte after it.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] != theirs[i]) {
      ADD_FAILURE() << "written back differs first at table byte " << i << ": " << int(out[i]) << " instead of "
                    << int(theirs[i]);
      break;
    }
}

struct DomainPgcs {
  std::unique_ptr<pgctest::DomainOwner> owner;
  std::vector<std::unique_ptr<CPgcList>> units;  // language units of a menu domain
};

// Reads one PGCIT of the IFO into a list owned by the domain.
std::unique_ptr<CPgcList> ReadTable(pgctest::DomainOwner& owner, const Bytes& ifo, std::size_t at, bool menu) {
  // The list keeps company with the domain it is given, so callers declare the owner first and it
  // outlives the list.
  auto list = std::make_unique<CPgcList>(menu ? 1 : 0, &owner, menu ? NODE_LANGUAGE_UNIT : NODE_PGC_LIST);
  CMessageSink sink;
  // The owner's blocks must already be filled by CopyBlocksTo, as the cells are looked up there.
  // The size passed is all that is left of the IFO, an upper bound and not the table's own length.
  EXPECT_TRUE(list->ReadIfo(sink, owner.blocks, ifo.data() + at, ifo.size() - at));
  EXPECT_FALSE(sink.m_warning);
  EXPECT_FALSE(sink.m_error);
  return list;
}

// Creates the stock material once, before the first test of the suite opens any video data.
class PgcDiscTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
};

TEST_F(PgcDiscTest, EveryPgcReadsLikeLibdvdreadAndWritesBackIdentical) {
  auto domains = vobtest::AllDomains();
  if (domains.empty()) GTEST_SKIP() << "no test discs";
  int pgcs = 0;
  for (const auto& d : domains) {
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = vobtest::OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    // Title set 0 stands for the VMG, which has no title PGCs to compare here and so always takes
    // the menu path below.
    const bool vmg = d.vts == 0;
    const bool menu = d.menu || vmg;
    pgctest::DomainOwner owner(vmg, menu);
    data->CopyBlocksTo(owner.blocks);
    const Bytes ifo = testsupport::ReadFileBytes(d.videoTs / d.ifoName);
    // Declared before the handle opened from it, so that it is destroyed after the handle.
    const testsupport::DvdReadDisc reader(d.videoTs);
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle handle = reader.Open(d.vts);
    ASSERT_TRUE(handle);

    if (!menu) {
      ASSERT_NE(handle->vts_pgcit, nullptr);  // ifoOpen reads every table
      const std::size_t at = pgctest::TitlePgcTable(ifo);
      auto list = ReadTable(owner, ifo, at, false);
      ASSERT_EQ(list->GetCount(), handle->vts_pgcit->nr_of_pgci_srp);
      for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        SCOPED_TRACE("title PGC " + std::to_string(i + 1));
        const pgci_srp_t& srp = handle->vts_pgcit->pgci_srp[i];
        // The category and the parental mask stand in the table's entry for the PGC and not in the
        // PGC itself, which is why ExpectSamePgc can't check them.
        EXPECT_EQ(list->GetPgc(i)->Fields().category, srp.entry_id);
        EXPECT_EQ(list->GetPgc(i)->Fields().parentalMask, srp.ptl_id_mask);
        ExpectSamePgc(*list->GetPgc(i), srp.pgc);
        ++pgcs;
      }
      ExpectWrittenBack(*list, ifo, at, d.disc == "multiangle");
      continue;
    }
    // An offset of 0 means that the disc has no First Play PGC.
    if (vmg && pgctest::FirstPlayPgc(ifo)) {
      SCOPED_TRACE("First Play");
      owner.firstPlay = std::make_unique<CPgc>(0, &owner);
      const std::size_t at = pgctest::FirstPlayPgc(ifo);
      // This PGC stands alone, outside any table, so no entry supplies a category and an empty one
      // is passed.
      ASSERT_TRUE(owner.firstPlay->ReadIfo(sink, CPgcCategory{}, owner.blocks, ifo.data() + at, ifo.size() - at));
      ExpectSamePgc(*owner.firstPlay, handle->first_play_pgc);
      Bytes out(owner.firstPlay->GetIfoSize(), 0);
      ASSERT_TRUE(owner.firstPlay->WriteIfo(sink, out.data(), out.size()));
      EXPECT_TRUE(std::equal(out.begin(), out.end(), ifo.begin() + at)) << "First Play PGC written back differs";
      ++pgcs;
    }
    const std::size_t unitTable = pgctest::MenuUnitTable(ifo, vmg);
    // An offset of 0 means a domain without menu PGCs, which is no failure.
    if (unitTable == 0) continue;
    ASSERT_NE(handle->pgci_ut, nullptr);
    const auto tables = pgctest::LanguageUnitTables(ifo, unitTable);
    ASSERT_EQ(tables.size(), handle->pgci_ut->nr_of_lus);
    for (std::size_t u = 0; u < tables.size(); ++u) {
      SCOPED_TRACE("language unit " + std::to_string(u + 1));
      // Each language unit has a complete PGC table of its own, so it gets a fresh list and is
      // read, compared and written back separately.
      auto list = ReadTable(owner, ifo, tables[u], true);
      const pgcit_t* theirs = handle->pgci_ut->lu[u].pgcit;
      ASSERT_EQ(list->GetCount(), theirs->nr_of_pgci_srp);
      for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        SCOPED_TRACE("menu PGC " + std::to_string(i + 1));
        EXPECT_EQ(list->GetPgc(i)->Fields().category, theirs->pgci_srp[i].entry_id);
        ExpectSamePgc(*list->GetPgc(i), theirs->pgci_srp[i].pgc);
        ++pgcs;
      }
      ExpectWrittenBack(*list, ifo, tables[u]);
    }
  }
  // Keeps the test from passing when the loops found next to nothing to compare.
  EXPECT_GT(pgcs, 10);
}

// The multi-angle title: its interleaved blocks become one PGC block each, with every angle.
TEST_F(PgcDiscTest, MultiAngleBlocksJoinTheirAngles) {
  vobtest::Domain title;
  CVobData* data = pgctest::OpenMultiAngleTitles(&title);
  if (!data) GTEST_SKIP() << "no multi-angle disc";
  pgctest::DomainOwner owner(false, false);
  data->CopyBlocksTo(owner.blocks);
  const Bytes ifo = testsupport::ReadFileBytes(title.videoTs / title.ifoName);
  auto list = ReadTable(owner, ifo, pgctest::TitlePgcTable(ifo), false);
  ASSERT_GE(list->GetCount(), 1u);
  const CPgc& pgc = *list->GetPgc(0);
  std::vector<std::uint32_t> counts;
  for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) counts.push_back(block->GetAngles().GetCount());
  // One entry per block, counting its angles. Their sum is the 8 cells and their largest the 3
  // angles expected below.
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 1, 3, 1}));
  EXPECT_EQ(pgc.GetCellCount(), 8u);
  EXPECT_EQ(pgc.GetMaxAngleCount(), 3u);
  // The blocks before index 3 take 1 + 2 + 1 = 4 cells, so that block covers cells 4 to 6 counted
  // from zero, and cell 5 is its middle angle.
  EXPECT_EQ(pgc.FindBlockOfCell(5), 3);
}

// The same title with the seamless angle table of the three-angle block's first NAV pack emptied:
// the IFO still names the block's cells its angles, and the block is read with all three of them,
// not as three cells of one angle played one after the other over the same sectors. The export
// plays every angle as the source does.
TEST_F(PgcDiscTest, AngleBlockWhoseFirstNavPackAnnouncesNoAnglesKeepsThemAsTheIfoSays) {
  if (!testsupport::DiscPresent("multiangle")) GTEST_SKIP() << "no multi-angle disc";
  testsupport::TempDir temp;
  // The test overwrites a VOB, so it works on a copy and leaves the test disc as it is.
  const std::filesystem::path disc = testsupport::CopyDisc("multiangle", temp / "disc" / "VIDEO_TS");
  std::uint32_t sector = 0;
  {
    // This first import only finds the sector of the NAV pack. Its scope ends before the VOB is
    // rewritten, so nothing read from the intact file reaches the second import.
    CDvd dvd;
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, disc.string(), nullptr));
    const CAngleBlock& block = *dvd.GetVts(0)->GetTitleBlocks().GetBlock(3);
    ASSERT_EQ(block.GetAngleCount(), 3u);
    sector = block.GetCell(0)->GetFirstVobuSector();
  }
  Bytes vob = testsupport::ReadFileBytes(disc / "VTS_01_1.VOB");
  // The sector number is used as an index into the first VOB file of the title set. The check
  // below confirms that a NAV pack really starts there before anything is overwritten.
  std::uint8_t* nav = vob.data() + std::size_t(sector) * kSectorSize;
  ASSERT_TRUE(navpack::IsNavPack(nav));
  // The seamless angle table starts 180 bytes into the DSI data. Only this one pack is changed;
  // the other NAV packs of the block keep their tables.
  std::memset(nav + navpack::kDsiOffset + 180, 0, CSeamlessAngleInfo::kSize);
  testsupport::WriteFileBytes(disc / "VTS_01_1.VOB", vob);

  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, disc.string(), nullptr));
  const CPgc& pgc = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  std::vector<std::uint32_t> counts;
  for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) counts.push_back(block->GetAngles().GetCount());
  // The same counts as for the untouched disc. Had the block been split by its emptied table, the
  // 3 would appear as three entries of 1.
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 1, 3, 1}));
  testsupport::TempDir out;
  std::filesystem::create_directories(out / "VIDEO_TS");
  CMessageSink exported;
  ASSERT_TRUE(dvd.ExportFolder(exported, (out / "VIDEO_TS").string(), false, nullptr, true));
  for (int angle = 1; angle <= 3; ++angle) {
    SCOPED_TRACE("angle " + std::to_string(angle));
    const Bytes played = testsupport::TitleVideo(disc.parent_path(), 1, angle);
    // Two empty results would compare equal, so the source must first be shown to play something.
    ASSERT_FALSE(played.empty());
    // Compared inside EXPECT_TRUE so that a failure doesn't print the video bytes.
    EXPECT_TRUE(testsupport::TitleVideo(out.Path(), 1, angle) == played);
  }
}

// lsdvd's length of every title, against the playback time of the title's first PGC.
TEST_F(PgcDiscTest, TitlePlaybackTimeIsLsdvdLength) {
  int titles = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    SCOPED_TRACE(disc);
    const auto videoTs = testsupport::DiscDir(disc);
    if (!std::filesystem::exists(videoTs / "VIDEO_TS.IFO")) continue;
    std::string text;
    ASSERT_EQ(testsupport::RunCommand("lsdvd -Ox '" + videoTs.parent_path().string() + "' 2>/dev/null", &text), 0);
    std::map<int, std::string> lengths;
    // Takes an index only where a length follows it directly, with nothing but white space
    // between, and files the length under the title number.
    std::regex track("<ix>(\\d+)</ix>\\s*<length>([0-9.]+)</length>");
    for (std::sregex_iterator it(text.begin(), text.end(), track), end; it != end; ++it)
      lengths[std::stoi((*it)[1])] = (*it)[2];
    ASSERT_FALSE(lengths.empty());

    const testsupport::DvdReadDisc reader(videoTs);
    const testsupport::IfoHandle vmgi = reader.Open(0);
    ASSERT_TRUE(vmgi);
    const tt_srpt_t* titleTable = vmgi->tt_srpt;
    for (int t = 0; t < titleTable->nr_of_srpts; ++t) {
      SCOPED_TRACE("title " + std::to_string(t + 1));
      // The disc-wide title is resolved in three steps: its title set, its number within that set,
      // and the PGC in which its first chapter starts. The numbers count from 1, hence the - 1 on
      // the array index.
      const int vts = titleTable->title[t].title_set_nr;
      const testsupport::IfoHandle vtsi = reader.Open(vts);
      ASSERT_TRUE(vtsi);
      ASSERT_NE(vtsi->vts_ptt_srpt, nullptr);
      const int pgcn = vtsi->vts_ptt_srpt->title[titleTable->title[t].vts_ttn - 1].ptt[0].pgcn;

      vobtest::Domain d;
      // Finds the title domain of this set on this disc; the menu domain with the same set number
      // is passed over.
      for (const auto& candidate : vobtest::AllDomains())
        if (candidate.disc == disc && candidate.vts == vts && !candidate.menu) d = candidate;
      CMessageSink sink;
      CVobData* data = vobtest::OpenDomain(sink, d, d.videoTs);
      ASSERT_NE(data, nullptr);
      pgctest::DomainOwner owner(false, false);
      data->CopyBlocksTo(owner.blocks);
      const Bytes ifo = testsupport::ReadFileBytes(d.videoTs / d.ifoName);
      auto list = ReadTable(owner, ifo, pgctest::TitlePgcTable(ifo), false);
      // PGC numbers count from 1 while the list counts from 0.
      const CPgc* pgc = list->GetPgc(static_cast<std::uint32_t>(pgcn - 1));
      ASSERT_NE(pgc, nullptr);
      const CTimeCode time = pgc->GetPlaybackTime();
      // Turns the frames into a fraction of a second. At 25 frames, 1 minute 30 seconds and 12
      // frames gives 90 + 0.48, printed as 90.480.
      const double fps = time.IsPal() ? 25.0 : 29.97;
      char ours[32];
      std::snprintf(ours, sizeof ours, "%.3f",
                    time.GetHours() * 3600.0 + time.GetMinutes() * 60.0 + time.GetSeconds() + time.GetFrames() / fps);
      // Compared as text, to the three decimals printed above. A title that lsdvd didn't list
      // yields an empty string here and fails.
      EXPECT_EQ(ours, lengths[t + 1]);
      ++titles;
    }
  }
  // Discs that aren't there are passed over silently, so at least one title must have been
  // compared.
  EXPECT_GT(titles, 0);
}

}  // namespace
