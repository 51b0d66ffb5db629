// Stream masks, sizes and scan control of blocks: the streams the PGCs select through their tracks,
// judged by the display modes of the domain's video attributes; sizes and presence from the counters
// of the scanned material; the exact scan started and stopped through the blocks.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ScanWatch.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DvdReadDisc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct AudioTrack {
  std::uint8_t stream;
  bool available;
};
struct SubpictureTrack {
  std::uint8_t streams[4];  // 4:3, wide, letterbox, pan-scan
  bool available;
};
// One PGC's stream controls, track by track.
struct Controls {
  std::vector<AudioTrack> audio;
  std::vector<SubpictureTrack> subpictures;
};

void SetControls(CPgc& pgc, const Controls& controls) {
  for (std::size_t t = 0; t < controls.audio.size(); ++t) {
    pgc.Fields().audio[t].stream = controls.audio[t].stream;
    pgc.Fields().audio[t].available = controls.audio[t].available ? 1 : 0;
  }
  for (std::size_t t = 0; t < controls.subpictures.size(); ++t) {
    for (int k = 0; k < 4; ++k) pgc.Fields().subpictures[t].streams[k] = controls.subpictures[t].streams[k];
    pgc.Fields().subpictures[t].available = controls.subpictures[t].available ? 1 : 0;
  }
}

class AngleBlockStreamsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

TEST_F(AngleBlockStreamsTest, TracksSelectTheStreamsOfTheirDisplayModes) {
  struct Case {
    const char* name;
    std::uint8_t video;  // first video attribute byte of the domain
    std::vector<Controls> pgcs;
    std::uint8_t audioTracks;
    std::uint32_t subpictureTracks;
    std::uint32_t audio, subpictures;
  };
  const SubpictureTrack modes{{1, 2, 3, 4}, true};
  const Case cases[] = {
      {"an unavailable track selects nothing", 0x00, {{{{1, true}, {0, false}}, {}}}, 0x03, 0, 0x02, 0},
      {"PGCs add up", 0x00, {{{{2, true}}, {}}, {{{3, true}}, {}}}, 0x01, 0, 0x0C, 0},
      {"tracks outside the mask", 0x00, {{{{2, true}, {5, true}}, {}}}, 0x02, 0, 0x20, 0},
      {"4:3 plays the 4:3 stream only", 0x00, {{{}, {modes}}}, 0, 0x01, 0, 1u << 1},
      {"16:9 plays wide, letterbox and pan-scan", 0x0C, {{{}, {modes}}}, 0, 0x01, 0, 0x1C},
      {"16:9 without letterbox", 0x0D, {{{}, {modes}}}, 0, 0x01, 0, 0x14},
      {"16:9 without pan-scan", 0x0E, {{{}, {modes}}}, 0, 0x01, 0, 0x0C},
      {"an unavailable sub-picture track", 0x0C, {{{}, {{{1, 2, 3, 4}, false}}}}, 0, 0x01, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto domain = pgctest::MakeBlankDomain(false, 1);
    CAngleBlockList& list = domain->blocks;
    list.GetStreamSet().m_video.m_bytes[0] = c.video;
    list.GetStreamSet().SetAudioCount(2, true);
    list.GetStreamSet().SetSubpictureCount(1, true);
    for (const Controls& controls : c.pgcs) SetControls(pgctest::AddPgc(*domain->pgcs), controls);
    EXPECT_EQ(list.AudioTracksToStreams(c.audioTracks), c.audio);
    EXPECT_EQ(list.SubpictureTracksToStreams(c.subpictureTracks), c.subpictures);
    EXPECT_EQ(list.GetAudioTrackMask(), 0x03);
    EXPECT_EQ(list.GetSubpictureTrackMask(), 0x01u);
  }
}

TEST_F(AngleBlockStreamsTest, MasksAreCachedUntilTheChangeEnds) {
  auto domain = pgctest::MakeBlankDomain(false, 1);
  CAngleBlockList& list = domain->blocks;
  list.GetStreamSet().SetAudioCount(1, true);
  CPgc& pgc = pgctest::AddPgc(*domain->pgcs);
  SetControls(pgc, {{{3, true}}, {}});
  std::uint8_t audio = 0;
  std::uint32_t subpictures = 0;
  CAngleBlock& block = *list.GetBlock(0);
  ASSERT_TRUE(block.GetStreamMasks(audio, subpictures));
  EXPECT_EQ(audio, 0x08);
  SetControls(pgc, {{{4, true}}, {}});
  block.GetStreamMasks(audio, subpictures);
  EXPECT_EQ(audio, 0x08);
  list.InvalidateCache();
  block.GetStreamMasks(audio, subpictures);
  EXPECT_EQ(audio, 0x10);
}

TEST_F(AngleBlockStreamsTest, SourceListsKeepEveryStream) {
  const auto d = testsupport::FindDomain("pal_menus", 1, false);
  if (!d) GTEST_SKIP() << "pal_menus not built";
  CMessageSink sink;
  CVobData* data = vobtest::OpenDomain(sink, *d, d->videoTs);
  ASSERT_NE(data, nullptr);
  CAngleBlockList& source = data->GetSourceList();
  for (std::uint8_t tracks : {0x00, 0x01, 0xFF}) {
    EXPECT_EQ(source.AudioTracksToStreams(tracks), 0xFFFFFFFFu);
    EXPECT_EQ(source.SubpictureTracksToStreams(tracks), 0xFFFFFFFFu);
  }
}

// The menus of an imported disc: the blocks of the VMG and of the title set select the streams that
// their own menu PGCs' controls select, as libdvdread reads them, in every language unit.
TEST_F(AngleBlockStreamsTest, MenuBlocksSelectTheStreamsOfTheMenuPgcs) {
  const std::unique_ptr<CDvd> dvd = dvdtest::ImportDisc("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus not built";
  const testsupport::DvdReadDisc reader(testsupport::DiscDir("pal_menus"));
  ASSERT_TRUE(reader);
  for (int set = 0; set <= 1; ++set) {
    SCOPED_TRACE(set == 0 ? "VMG menus" : "title set 1 menus");
    const testsupport::IfoHandle ifo = reader.Open(set);
    ASSERT_TRUE(ifo);
    const pgci_ut_t* units = ifo->pgci_ut;
    ASSERT_NE(units, nullptr);
    std::uint32_t audio = 0, subpictures = 0;
    for (int u = 0; u < units->nr_of_lus; ++u)
      for (int p = 0; p < units->lu[u].pgcit->nr_of_pgci_srp; ++p) {
        const pgc_t* pgc = units->lu[u].pgcit->pgci_srp[p].pgc;
        for (int t = 0; t < 8; ++t)
          if (pgc->audio_control[t] & 0x8000) audio |= 1u << ((pgc->audio_control[t] >> 8) & 7);
        // Menus are 4:3 here: the 4:3 stream of each track.
        for (int t = 0; t < 32; ++t)
          if (pgc->subp_control[t] & 0x80000000u) subpictures |= 1u << ((pgc->subp_control[t] >> 24) & 31);
      }
    const CAngleBlockList& blocks = set == 0 ? dvd->GetVmg().GetMenuBlocks() : dvd->GetVts(0)->GetMenuBlocks();
    EXPECT_NE(audio, 0u) << "the menus of the test disc have sound";
    EXPECT_EQ(blocks.AudioTracksToStreams(blocks.GetAudioTrackMask()), audio);
    EXPECT_EQ(blocks.SubpictureTracksToStreams(blocks.GetSubpictureTrackMask()), subpictures);
  }
}

// The 16:9 disc: one sub-picture track with a stream per display mode, two audio tracks. The masks
// are those libdvdread reads from the PGC, and the export leaves out what no track selects.
TEST_F(AngleBlockStreamsTest, WideTitleSizesFollowThePgcControls) {
  const auto domain = testsupport::FindDomain("pal_wide", 1, false);
  if (!domain) GTEST_SKIP() << "pal_wide not built";
  pgctest::TitleDomain wide(*domain);
  ASSERT_TRUE(wide.read);
  CAngleBlockList& list = wide.owner.blocks;
  ASSERT_EQ(list.GetStreamSet().m_video.m_bytes[0] & 0x0F, 0x0C) << "16:9, pan-scan and letterbox permitted";

  {
    const testsupport::DvdReadDisc dvd(domain->videoTs.parent_path());
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle ifo = dvd.Open(1);
    ASSERT_TRUE(ifo);
    const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[0].pgc;
    std::uint32_t expected = 0;
    for (int t = 0; t < 32; ++t)
      if (pgc->subp_control[t] & 0x80000000u)
        for (int shift : {16, 8, 0}) expected |= 1u << ((pgc->subp_control[t] >> shift) & 31);
    EXPECT_EQ(expected, 0x07u);
    EXPECT_EQ(list.SubpictureTracksToStreams(list.GetSubpictureTrackMask()), expected);
    EXPECT_EQ(list.AudioTracksToStreams(list.GetAudioTrackMask()), 0x03u);
  }

  list.StartExactScan();
  ASSERT_TRUE(vobtest::WaitFor([&] { return list.IsExactScanComplete(); }));
  EXPECT_EQ(list.GetSubpictureStreamsPresent(), 0x07u);
  const vobtest::PackCounts packs = vobtest::CountPacks(domain->VobBytes());
  bool exact = true;
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE("sub-picture stream " + std::to_string(s));
    EXPECT_EQ(list.GetSubpictureStreamSize(s, exact), std::uint64_t(packs.subpictures[s]) * 2048);
  }
  for (int s = 0; s < 2; ++s) EXPECT_EQ(list.GetAudioStreamSize(s, exact), std::uint64_t(packs.audio[s]) * 2048);
  EXPECT_TRUE(exact);
  std::uint8_t codings[8];
  list.GetAudioCodings(codings);
  EXPECT_NE(codings[0], 255);
  EXPECT_NE(codings[1], 255);
  EXPECT_NE(codings[0], codings[1]);
  for (int s = 2; s < 8; ++s) EXPECT_EQ(codings[s], 255);

  const std::uint64_t full = list.GetExportSize(0xFF, 0xFFFFFFFFu);
  EXPECT_EQ(list.GetExportSize(), full);
  // No letterbox on this disc: the letterbox stream is left out.
  list.GetStreamSet().m_video.m_bytes[0] |= 0x01;
  list.InvalidateCache();
  EXPECT_EQ(list.GetExportSize(), full - std::uint64_t(packs.subpictures[1]) * 2048);
  // The second audio track is switched off.
  wide.owner.pgcs->GetPgc(0)->Fields().audio[1].available = 0;
  list.InvalidateCache();
  EXPECT_EQ(list.GetExportSize(), full - std::uint64_t(packs.subpictures[1] + packs.audio[1]) * 2048);
  std::uint8_t audio = 0;
  std::uint32_t subpictures = 0;
  list.GetBlock(0)->GetStreamMasks(audio, subpictures);
  EXPECT_EQ(audio, 0x01);
  EXPECT_EQ(subpictures, 0x05u);
}

// Sizes asked before the exact scan ends say so; the scan starts and stops through the blocks.
TEST_F(AngleBlockStreamsTest, ExactScanStartsAndStopsOnRequest) {
  testsupport::TempDir tmp;
  const auto path = tmp / "long.vob";
  // Cell 1 of 300 VOBUs, of which the preliminary scan counts the first ten; cell 2 of four, all
  // counted by it.
  Bytes bytes;
  for (const auto& [cellId, vobus] : {std::pair<std::uint8_t, int>{1, 300}, {2, 4}})
    for (int v = 0; v < vobus; ++v) {
      const std::size_t at = bytes.size();
      bytes.resize(at + 6 * 2048);
      vobtest::NavFields f;
      f.lbn = static_cast<std::uint32_t>(at / 2048);
      f.cellId = cellId;
      vobtest::WriteNavPack(bytes.data() + at, f);
      for (int p = 1; p < 6; ++p) vobtest::WritePaddingPack(bytes.data() + at + 2048 * std::size_t(p));
    }
  testsupport::WriteFileBytes(path, bytes);
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  pgctest::DomainOwner owner(false, false);
  data->CopyBlocksTo(owner.blocks);
  CAngleBlockList& list = owner.blocks;
  ASSERT_EQ(list.GetBlockCount(), 2);
  // The watch of the list's data sets answers as the walk of its blocks does, at every stage below,
  // and holds its data set while it is kept.
  const std::uint32_t refs = data->GetRefCount();
  std::optional<CScanWatch> watch(std::in_place, list);
  EXPECT_EQ(data->GetRefCount(), refs + 2);  // once as a first cell's, once as any cell's
  const auto watchAgrees = [&] {
    EXPECT_EQ(watch->IsPreliminaryScanDone(), list.IsPreliminaryScanDone());
    EXPECT_EQ(watch->IsExactScanRunning(), list.IsExactScanRunning());
    EXPECT_EQ(watch->IsExactScanComplete(), list.IsExactScanComplete());
  };
  ASSERT_TRUE(vobtest::WaitFor([&] { return watch->IsPreliminaryScanDone() && data->GetScanState() == kScanIdle; }));
  watchAgrees();

  // The estimate of the first block is not hidden by the exact counts of the second.
  bool exact = true;
  list.GetBlock(1)->GetSubpictureStreamSize(0, exact);
  EXPECT_TRUE(exact);
  list.GetAudioStreamSize(0, exact);
  EXPECT_FALSE(exact);
  exact = true;
  list.GetSubpictureStreamSize(0, exact);
  EXPECT_FALSE(exact);
  EXPECT_FALSE(list.IsExactScanComplete());

  {
    // Paused, the scan reads nothing before the stop arrives: a fast machine would count the whole
    // set between the two requests.
    CVobDataScheduler::CPause pause;
    list.StartExactScan();
    list.StopScan();
    data->StopScan();  // sent behind the posted commands: once answered, they were taken
  }
  EXPECT_FALSE(list.IsExactScanRunning());
  const std::int32_t stoppedAt = data->GetExactScanPosition();
  EXPECT_LT(stoppedAt, static_cast<std::int32_t>(data->GetVobuCount()));
  EXPECT_FALSE(list.IsExactScanComplete());
  watchAgrees();

  list.StartExactScan();
  ASSERT_TRUE(vobtest::WaitFor([&] { return watch->IsExactScanComplete(); }));
  watchAgrees();
  exact = true;
  list.GetAudioStreamSize(0, exact);
  EXPECT_TRUE(exact);
  EXPECT_TRUE(vobtest::WaitFor([&] { return !watch->IsExactScanRunning(); }));
  watchAgrees();
  watch.reset();
  EXPECT_EQ(data->GetRefCount(), refs);
}

TEST_F(AngleBlockStreamsTest, AnEmptyListHasDoneItsPreliminaryScan) {
  pgctest::DomainOwner owner(false, false);
  EXPECT_TRUE(owner.blocks.IsPreliminaryScanDone());
  EXPECT_TRUE(owner.blocks.IsExactScanComplete());
  EXPECT_FALSE(owner.blocks.IsExactScanRunning());
  const CScanWatch watch(owner.blocks);
  EXPECT_TRUE(watch.IsPreliminaryScanDone());
  EXPECT_TRUE(watch.IsExactScanComplete());
  EXPECT_FALSE(watch.IsExactScanRunning());
  std::uint8_t codings[8] = {};
  owner.blocks.GetAudioCodings(codings);
  for (std::uint8_t coding : codings) EXPECT_EQ(coding, 255);
}

// The menus of a title set: a menu block list played by the PGCs of every language unit, and its
// first streams, which a player shows in a menu whatever the PGCs say.
TEST_F(AngleBlockStreamsTest, MenuMasksCoverEveryLanguageUnit) {
  pgctest::MenuDomainOwner owner;
  CreateBlankBlock(nullptr, owner.blocks, 1, 1, nullptr);
  owner.blocks.GetStreamSet().SetSubpictureCount(1, true);
  owner.blocks.GetStreamSet().SetAudioCount(1, true);
  const std::uint8_t streams[2] = {1, 2};
  for (std::uint8_t stream : streams) {
    CLanguageUnit* unit = owner.units.AddLanguageUnit();
    SetControls(pgctest::AddPgc(*unit), {{{stream, true}}, {{{stream, 0, 0, 0}, true}}});
  }
  EXPECT_EQ(owner.blocks.GetPgcContainer(), &owner.units);
  EXPECT_EQ(owner.blocks.SubpictureTracksToStreams(owner.blocks.GetSubpictureTrackMask()), 0x07u);
  EXPECT_EQ(owner.blocks.AudioTracksToStreams(owner.blocks.GetAudioTrackMask()), 0x07u);
}

// The domain's stream masks, which every VOB writer of the domain and every size of it take: a list
// made in the program keeps the streams its PGCs select, a menu its first ones as well, also where
// its attributes declare none; a list read from a disc keeps every stream but those an edit took
// from the PGCs.
TEST_F(AngleBlockStreamsTest, AStreamLeavesTheMasksOnlyWhenAnEditTookItsLastTrack) {
  struct Case {
    const char* name;
    bool menu;
    std::uint32_t audioTracks, subpictureTracks;  // declared by the stream set
    bool read;                                     // kept as the import keeps them
    std::function<void(CPgc&, CStreamSet&)> edit;
    std::uint8_t audio;
    std::uint32_t subpictures;
  };
  const auto none = [](CPgc&, CStreamSet&) {};
  const Case cases[] = {
      {"titles made in the program", false, 2, 1, false, none, 0x03, 0x01},
      {"titles read", false, 2, 1, true, none, 0xFF, 0xFFFFFFFFu},
      {"titles read, audio track 2 disabled", false, 2, 1, true,
       [](CPgc& pgc, CStreamSet&) { pgc.Fields().audio[1].available = 0; }, 0xFD, 0xFFFFFFFFu},
      {"titles read, the sub-picture track deleted", false, 2, 1, true,
       [](CPgc&, CStreamSet& streams) { streams.SetSubpictureCount(0, false); }, 0xFF, 0xFFFFFFFEu},
      {"menus made in the program declaring no stream", true, 0, 0, false, none, 0x01, 0x01},
      {"menus read declaring no stream", true, 0, 0, true, none, 0xFF, 0xFFFFFFFFu},
      {"menus read, their tracks deleted", true, 2, 1, true,
       [](CPgc&, CStreamSet& streams) {
         streams.SetAudioCount(0, false);
         streams.SetSubpictureCount(0, false);
       },
       0xFD, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto titles = pgctest::MakeBlankDomain(false, 1);
    pgctest::MenuDomainOwner menus;
    CreateBlankBlock(nullptr, menus.blocks, 1, 1, nullptr);
    CAngleBlockList& list = c.menu ? menus.blocks : titles->blocks;
    CPgc& pgc = pgctest::AddPgc(c.menu ? *menus.units.AddLanguageUnit() : *titles->pgcs);
    // Audio tracks 1 and 2 play streams 0 and 1; the sub-picture track plays stream 0.
    SetControls(pgc, {{{0, true}, {1, true}}, {{{0, 0, 0, 0}, true}}});
    list.GetStreamSet().SetAudioCount(c.audioTracks, true);
    list.GetStreamSet().SetSubpictureCount(c.subpictureTracks, true);
    if (c.read) list.KeepUnselectedStreams();
    c.edit(pgc, list.GetStreamSet());
    list.InvalidateCache();
    EXPECT_EQ(list.GetAudioStreamMask(), c.audio);
    EXPECT_EQ(list.GetSubpictureStreamMask(), c.subpictures);
    std::uint8_t audio = 0;
    std::uint32_t subpictures = 0;
    list.GetBlock(0)->GetStreamMasks(audio, subpictures);
    EXPECT_EQ(audio, c.audio);
    EXPECT_EQ(subpictures, c.subpictures);
  }
}

// The streams kept as read travel with the list's project record; a record of the version before
// kept none, and the list finds them from its PGCs once they are loaded (a domain read with a block:
// one read without any keeps none).
TEST_F(AngleBlockStreamsTest, TheStreamsKeptAsReadAreSavedWithTheList) {
  const auto read = pgctest::MakeBlankDomain(false, 1);
  SetControls(pgctest::AddPgc(*read->pgcs), {{{0, true}}, {}});
  read->blocks.GetStreamSet().SetAudioCount(1, true);
  read->blocks.KeepUnselectedStreams();
  // The record of the masks alone: the read block goes, the streams kept stay.
  read->blocks.RemoveBlock(0, false);
  CMessageSink sink;
  CMemoryOutStream out;
  ASSERT_TRUE(read->blocks.Save(sink, out, nullptr));
  const std::string current = out.GetBytes();
  // Version 1 had no masks: the 5 bytes before the block count.
  ASSERT_GT(current.size(), 7u);
  std::string older = current;
  older[0] = 1;
  older.erase(older.size() - 2 - 5, 5);

  for (const bool isOlder : {false, true}) {
    SCOPED_TRACE(isOlder ? "version 1" : "current record");
    const std::string& bytes = isOlder ? older : current;
    const auto loaded = pgctest::MakeBlankDomain(false, 0);
    CPgc& pgc = pgctest::AddPgc(*loaded->pgcs);
    SetControls(pgc, {{{0, true}}, {}});
    CMemoryInStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded->blocks.Load(sink, in, nullptr, nullptr));
    EXPECT_EQ(in.m_byteCount, bytes.size());
    EXPECT_EQ(loaded->blocks.GetAudioStreamMask(), isOlder ? 0x01 : 0xFF);
    // The blocks of the disc read come with the rest of the project.
    CreateBlankBlock(nullptr, loaded->blocks, 1, 1, nullptr);
    loaded->blocks.KeepUnselectedStreamsOfOlderRecord();
    EXPECT_EQ(loaded->blocks.GetAudioStreamMask(), 0xFF);
    // Asked again after an edit, it changes nothing: the edit's stream goes.
    pgc.Fields().audio[0].available = 0;
    loaded->blocks.InvalidateCache();
    loaded->blocks.KeepUnselectedStreamsOfOlderRecord();
    EXPECT_EQ(loaded->blocks.GetAudioStreamMask(), 0xFE);
  }
  EXPECT_FALSE(sink.m_error);
}
