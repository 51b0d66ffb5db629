// Material of another disc put into First Play, a menu or a title set by every edit that can put it
// there. What a domain's pictures are is one video standard: material of the other standard into a
// domain that holds material is refused, into a domain of its own it stands with the merge's warning.
// Angle blocks play in title domains only. A menu domain declares at most the one audio and one
// sub-picture stream its attribute form holds, and the other streams' packs leave its export. What
// a domain declares follows from all its blocks, whichever edit brought or took them.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DynArray.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/DVD/edit/FirstPlayDiscTest.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class DomainMaterialTest : public dvdtest::FirstPlayDiscTest {
public:
  static CPgc& TitlePgc(CDvd& disc, std::uint32_t vts = 0) { return *disc.GetVts(vts)->GetPgcs().GetPgc(0); }
  // The first block of a title PGC of another disc, kept open for the case.
  const CAngleBlock& TitleBlock(const char* disc, std::uint32_t block) {
    return *TitlePgc(Source(disc)).GetBlock(block)->GetAngleBlock();
  }
  // Another disc, imported once for the case; its copies stay valid while it is open.
  CDvd& Source(const char* disc) {
    sources.push_back(dvdtest::ImportDisc(disc));
    return *sources.back();
  }
  // A blank program in First Play (its block a blank of the VMG's menu domain), for a paste or a
  // replace; silently: the case records its own edit only.
  CAngleBlock* BlankInFirstPlay() {
    PlayFirstPlayCells();
    const int program = AddPgcProgram(FirstPlay());
    if (program < 0) return nullptr;
    const CPgcBlock* block = FirstPlay().GetBlock(FirstPlay().GetBlockCount() - 1);
    return block ? block->GetAngleBlock() : nullptr;
  }

  // The last copied PGC appended by the PGC's own model operation in a step of its domain, as a
  // caller would that asks no command's precondition first.
  static bool AppendWithoutPrecondition(CPgc& pgc) {
    const auto change = CScopedChange::OfDomain(&pgc, "append copied pgc");
    const std::unique_ptr<CPgc> source =
        InstantiateCopiedPgc(*GetCopiedPgc(GetCopiedPgcCount() - 1u), *pgc.GetDomainBlocks(), pgc.GetParent());
    pgc.Append(*source);
    return true;
  }

  std::vector<std::unique_ptr<CDvd>> sources;
  // What the case's command noted (the reason of a refusal before its step).
  std::unique_ptr<CMessageSink> notes;
};

std::string Warnings(const CMessageSink& sink) {
  std::string text;
  for (const CLogMessage* message : sink.GetMessages())
    if (message->type == LOG_WARNING && message->text) text += *message->text + "\n";
  return text;
}

std::string Errors(const CMessageSink& sink) {
  std::string text;
  for (const CLogMessage* message : sink.GetMessages())
    if (message->type == LOG_ERROR && message->text) text += *message->text + "\n";
  return text;
}

}  // namespace

// Each row: the disc, the edit (whose step is the last recorded), and either the reason it is
// refused with or, for an edit that stands, whether it warns of a disc of both standards and what
// the export declares, read by libdvdread, with First Play walked by libdvdnav when it plays cells.
TEST_F(DomainMaterialTest, MaterialOfAnotherShapeIsRefusedOrDeclaredAsItIs) {
  struct Declared {
    int vts;          // 0: the VMG's menus
    bool menu;        // a title set's menus (true) or titles
    int format;       // video_format: 0 NTSC, 1 PAL
    int aspect;       // display_aspect_ratio: 0 4:3, 3 16:9
    int audio;        // declared audio streams
    int subpictures;  // declared sub-picture streams
  };
  struct Case {
    const char* name;
    const char* disc;
    std::function<bool(DomainMaterialTest&)> edit;  // false: the edit did not run
    const char* refusal;                            // the reason of a refused edit, null when it stands
    bool warns;                                     // a disc of both standards
    std::vector<Declared> declared;
    long firstPlayCells;  // cells libdvdnav enters in First Play
  };
  auto appendTitle = [](const char* from, std::uint32_t vts = 0) {
    return [from, vts](DomainMaterialTest& t) {
      CopyPgc(TitlePgc(t.Source(from), vts));
      t.PlayFirstPlayCells();
      return AppendCopiedPgc(t.FirstPlay(), t.notes.get());
    };
  };
  // The same with no command's precondition: the rule holds where the step closes.
  auto appendTitleByModel = [](const char* from) {
    return [from](DomainMaterialTest& t) {
      CopyPgc(TitlePgc(t.Source(from)));
      return AppendWithoutPrecondition(t.FirstPlay());
    };
  };
  // The reasons of the commands' preconditions, given before any step.
  const char* const angles = "holds First Play and the menus, and the copy holds a block of 3 angles";
  const Case cases[] = {
      // Video standards.
      {"NTSC title appended to First Play of a VMG with PAL menus", "pal_menus", appendTitle("ntsc_menus"),
       "holds PAL pictures, and the copy NTSC ones", false, {}, 0},
      {"NTSC title appended by the model to First Play of a VMG with PAL menus", "pal_menus",
       appendTitleByModel("ntsc_menus"), "would play NTSC pictures in a domain of PAL pictures", false, {}, 0},
      {"PAL title appended to a title set's NTSC menu", "ntsc_menus",
       [](auto& t) {
         CopyPgc(TitlePgc(t.Source("pal_simple")));
         return AppendCopiedPgc(*t.dvd->GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(0), t.notes.get());
       },
       "holds NTSC pictures, and the copy PAL ones", false, {}, 0},
      {"NTSC title pasted over a blank of a VMG with PAL menus", "pal_menus",
       [](auto& t) {
         CAngleBlock* blank = t.BlankInFirstPlay();
         CopyBlock(t.TitleBlock("ntsc_menus", 0));
         CDynArray<CAngleBlock*> targets;
         targets.Add(blank);
         return blank && PasteBlocks(targets, GetCopiedBlocks());
       },
       "would play NTSC pictures in a domain of PAL pictures", false, {}, 0},
      {"NTSC title appended to First Play of a VMG without menus", "pal_simple", appendTitle("ntsc_menus"), nullptr,
       true, {{0, true, 0, 0, 1, 1}, {1, false, 1, 0, 1, 0}}, 3},
      {"NTSC title added to a new menu of a title set without menus", "pal_simple",
       [](auto& t) {
         CopyPgc(TitlePgc(t.Source("ntsc_menus")));
         CLanguageUnit* unit = AddMenuLanguageUnit(t.dvd->GetVts(0)->GetLanguageUnits());
         bool differ = false;
         return unit && AddCopiedPgcs(*unit, differ);
       },
       nullptr, true, {{1, true, 0, 0, 1, 1}, {1, false, 1, 0, 1, 0}}, 0},
      {"NTSC title set with menus added to a PAL disc", "pal_simple",
       [](auto& t) {
         CopyTitleSet(*t.Source("ntsc_menus").GetVts(0));
         return AddCopiedTitleSets(*t.dvd) != nullptr;
       },
       nullptr, true, {{1, false, 1, 0, 1, 0}, {2, true, 0, 0, 1, 1}, {2, false, 0, 0, 2, 2}}, 0},
      // Streams past a menu's attribute form: the first declared, the others' packs left out.
      {"title of two audio and two sub-picture streams appended to First Play", "pal_simple", appendTitle("pal_menus"),
       nullptr, false, {{0, true, 1, 0, 1, 1}}, 4},
      {"16:9 title of two audio and three sub-picture streams replacing a blank of First Play", "pal_simple",
       [](auto& t) {
         const CAngleBlock& wide = t.TitleBlock("pal_wide", 0);
         return t.BlankInFirstPlay() && ReplacePgcBlock(t.FirstPlay(), 0, wide);
       },
       nullptr, false, {{0, true, 1, 3, 1, 1}}, 1},
      // Angle blocks, by every road into First Play or a menu.
      {"angles appended to First Play", "pal_simple", appendTitle("multiangle"), angles, false, {}, 0},
      {"angles appended by the model to First Play", "pal_simple", appendTitleByModel("multiangle"),
       "angle blocks play in title domains only", false, {}, 0},
      {"angles added to a new VMG menu", "pal_simple",
       [](auto& t) {
         CopyPgc(TitlePgc(t.Source("multiangle")));
         CLanguageUnit* unit = AddMenuLanguageUnit(t.Vmg().GetLanguageUnits());
         bool differ = false;
         return unit && AddCopiedPgcs(*unit, differ, t.notes.get());
       },
       angles, false, {}, 0},
      // A block of one angle takes no block of more: the blank stays.
      {"angle block pasted over a blank of First Play", "pal_simple",
       [](auto& t) {
         CAngleBlock* blank = t.BlankInFirstPlay();
         CopyBlock(t.TitleBlock("multiangle", 1));
         CDynArray<CAngleBlock*> targets;
         targets.Add(blank);
         return blank && PasteBlocks(targets, GetCopiedBlocks());
       },
       nullptr, false, {{0, true, 1, 0, 0, 0}}, 1},
      {"angle block replacing a blank of First Play from the pool", "pal_simple",
       [](auto& t) {
         const CAngleBlock& multi = t.TitleBlock("multiangle", 1);
         return t.BlankInFirstPlay() && ReplacePgcBlock(t.FirstPlay(), 0, multi);
       },
       nullptr, false, {{0, true, 1, 0, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sources.clear();
    ClearClipboard();
    ImportFresh(c.disc);
    ASSERT_NE(dvd, nullptr);
    notes = std::make_unique<CMessageSink>();
    // A case's preparation (a blank program) may make a step first: the last end notice is the edit's.
    auto recorder = std::make_unique<dvdtest::ChangeRecorder>(*dvd);
    const std::size_t before = recorder->changes.size();
    const bool ran = c.edit(*this);
    const CDvdChange end = recorder->changes.empty() ? CDvdChange{} : recorder->changes.back();
    const bool stepMade = recorder->changes.size() > before && end.kind == CHANGE_END;
    recorder.reset();
    // Refused by its command's precondition (no step, the reason in the notes), or where its step
    // closed (the reason on the end notice, for the listener to take the step back).
    const std::string reason = ran ? end.refusal : Warnings(*notes);
    if (c.refusal) {
      EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
      EXPECT_NE(reason.find("othing was changed."), std::string::npos) << reason;
      continue;
    }
    ASSERT_TRUE(ran && stepMade) << Warnings(*notes);
    EXPECT_EQ(end.refusal, "");
    EXPECT_LE(Vmg().GetMenuBlocks().GetMaxAngleCount(), 1u);
    EXPECT_EQ(end.warning.rfind("WARNING: PAL and NTSC material is on one disc: ", 0) == 0, c.warns) << end.warning;

    testsupport::TempDir temp;
    const fs::path out = temp / "VIDEO_TS";
    fs::create_directories(out);
    CMessageSink sink;
    ASSERT_TRUE(dvd->ExportFolder(sink, out.string(), false, nullptr, true) && !sink.m_error) << Errors(sink);
    const testsupport::DvdReadDisc reader(temp.Path());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader.Open(0));
    for (const Declared& d : c.declared) {
      SCOPED_TRACE(d.vts * 2 + d.menu);
      const testsupport::IfoHandle ifo = reader.Open(d.vts);
      ASSERT_TRUE(ifo);
      const video_attr_t& video = d.vts == 0   ? ifo->vmgi_mat->vmgm_video_attr
                                  : d.menu     ? ifo->vtsi_mat->vtsm_video_attr
                                               : ifo->vtsi_mat->vts_video_attr;
      const int audio = d.vts == 0 ? ifo->vmgi_mat->nr_of_vmgm_audio_streams
                        : d.menu   ? ifo->vtsi_mat->nr_of_vtsm_audio_streams
                                   : ifo->vtsi_mat->nr_of_vts_audio_streams;
      const int subpictures = d.vts == 0 ? ifo->vmgi_mat->nr_of_vmgm_subp_streams
                              : d.menu   ? ifo->vtsi_mat->nr_of_vtsm_subp_streams
                                         : ifo->vtsi_mat->nr_of_vts_subp_streams;
      EXPECT_EQ(video.video_format, d.format);
      EXPECT_EQ(video.display_aspect_ratio, d.aspect);
      EXPECT_EQ(audio, d.audio);
      EXPECT_EQ(subpictures, d.subpictures);
      if (!d.menu) continue;
      // The menu VOB carries no pack of a stream past those declared.
      const vobtest::PackCounts packs = vobtest::CountPacks(testsupport::ReadFileBytes(
          out / (d.vts == 0 ? std::string("VIDEO_TS.VOB") : testsupport::VobName(d.vts, 0))));
      for (std::size_t n = static_cast<std::size_t>(d.audio); n < packs.audio.size(); ++n)
        EXPECT_EQ(packs.audio[n], 0u) << "audio " << n;
      for (std::size_t n = static_cast<std::size_t>(d.subpictures); n < packs.subpictures.size(); ++n)
        EXPECT_EQ(packs.subpictures[n], 0u) << "sub-picture " << n;
    }
    if (c.firstPlayCells == 0) continue;
    const std::vector<std::string> path = testsupport::NavigationPath(temp.Path(), false, 1, 40);
    EXPECT_EQ(std::count_if(path.begin(), path.end(),
                            [](const std::string& line) { return line.rfind("CELL dom=FP ", 0) == 0; }),
              c.firstPlayCells)
        << ::testing::PrintToString(path);
  }
}

// What the VMG's menus declare follows from all the domain's blocks: a 16:9 title block of other
// streams pasted over a blank beside the menu's own material leaves the menu's picture and streams
// declared, and once the pasted block is gone the domain declares what it was read with; pasted
// again, it declares the pasted block's picture once the menu's own block is gone.
TEST_F(DomainMaterialTest, AVmgDeclaresAllItsBlocksBeforeAndAfterAPastedOneGoes) {
  ImportFresh("pal_menus");
  ASSERT_NE(dvd, nullptr);
  const CStreamSet asRead(Vmg().GetMenuBlocks().GetStreamSet());
  ASSERT_EQ(asRead.m_video.GetAspectRatio(), 0);
  ASSERT_EQ(asRead.GetSubpictureCount(), 1u);
  ASSERT_NE(BlankInFirstPlay(), nullptr);
  CAngleBlock* blank = BlankInFirstPlay();
  ASSERT_NE(blank, nullptr);
  CopyBlock(TitleBlock("pal_wide", 0));
  CDynArray<CAngleBlock*> targets;
  targets.Add(blank);
  ASSERT_TRUE(PasteBlocks(targets, GetCopiedBlocks()));
  const CStreamSet& declared = Vmg().GetMenuBlocks().GetStreamSet();
  EXPECT_TRUE(declared.m_video.Equals(asRead.m_video));
  EXPECT_EQ(declared.GetSubpictureCount(), 1u);
  EXPECT_EQ(declared.GetAudioCount(), 1u);

  ASSERT_GE(DeleteProgramsAndBlocks(FirstPlay(), {FirstPlay().GetBlockCount() - 1}, nullptr), 0);
  EXPECT_TRUE(Vmg().GetMenuBlocks().GetStreamSet().Equals(asRead));

  // Pasted over the other blank, it is the domain's first material once the menu's own block goes.
  targets[0] = FirstPlay().GetBlock(FirstPlay().GetBlockCount() - 1)->GetAngleBlock();
  ASSERT_TRUE(PasteBlocks(targets, GetCopiedBlocks()));
  CPgc& menu = *Vmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
  DeleteProgramsAndBlocks(menu, {0}, nullptr);
  ASSERT_EQ(menu.GetBlockCount(), 0u);
  EXPECT_EQ(Vmg().GetMenuBlocks().GetStreamSet().m_video.GetAspectRatio(), 3);
}

// Material of another disc brought into a title domain the user cut to one audio track and gave a
// language: the domain declares what it held and what came, but its track stays cut and keeps the
// language the user set, by each road that brings material.
TEST_F(DomainMaterialTest, ATitleDomainKeepsTheTracksTheUserMadeWhenMaterialComes) {
  const std::function<bool(DomainMaterialTest&)> roads[] = {
      [](auto& t) {
        CopyPgc(TitlePgc(t.Source("pal_simple")));
        return AppendCopiedPgc(TitlePgc(*t.dvd), t.notes.get());
      },
      [](auto& t) { return ReplacePgcBlock(TitlePgc(*t.dvd), 0, t.TitleBlock("pal_simple", 0)); },
  };
  for (const auto& road : roads) {
    ImportFresh("pal_menus");
    ASSERT_NE(dvd, nullptr);
    notes = std::make_unique<CMessageSink>();
    CAngleBlockList& titles = dvd->GetVts(0)->GetTitleBlocks();
    ASSERT_EQ(titles.GetStreamSet().GetAudioCount(), 2u);
    ASSERT_TRUE(DeleteDomainTracksFrom(titles, TrackKind::kAudio, 1));
    std::vector<std::uint8_t> record(titles.GetStreamSet().GetAudio(0)->m_bytes,
                                     titles.GetStreamSet().GetAudio(0)->m_bytes + CAudioAttr::kSize);
    record[0] |= 0x04;  // a language is given
    record[2] = 'd';
    record[3] = 'e';
    ASSERT_TRUE(EditDomainTrack(titles, TrackKind::kAudio, 0, record));
    const std::size_t material = titles.GetMaterial().size();

    ASSERT_TRUE(road(*this)) << Errors(*notes);
    EXPECT_EQ(titles.GetMaterial().size(), material + 1);
    const CStreamSet& declared = titles.GetStreamSet();
    EXPECT_EQ(declared.GetAudioCount(), 1u);
    EXPECT_EQ(declared.GetAudio(0)->GetLanguageCode(), ('d' << 8) | 'e');
    EXPECT_EQ(declared.GetSubpictureCount(), 2u);
    dvd.reset();
    sources.clear();
  }
}
