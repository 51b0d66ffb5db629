// "Update export" (Ctrl+U) and "Export modified files" (Ctrl+M) after edits that change what a whole
// export writes, each made through the running program on a test disc: the folder of the last export
// then holds what a whole export of the same state writes, file for file, and libdvdread finds a NAV
// pack at every VOBU address of it.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/CellOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/CmdUI.h"
#include "DvdGui/framework/CommandIds.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ExportTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class UpdateExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "test discs not built";
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    app.GetMainWnd()->show();
  }
  void TearDown() override { testsupport::ProcessDeferredDeletes(); }

  void PressWithCtrl(Qt::Key key) { testsupport::PressWithCtrl(app.GetMainWnd(), key); }
  bool Offered(std::uint32_t command) {
    CCmdUI ui(command);
    app.GetMainWnd()->UpdateCommand(ui);
    return ui.m_enabled;
  }
  // The project exported with Ctrl+E into a new folder of that name; the folder.
  fs::path ExportInto(CDvdDoc* doc, const std::string& name) {
    const fs::path out = scratch / name;
    fs::create_directories(out);
    testsupport::PickedFolder picked(out);
    PressWithCtrl(Qt::Key_E);
    EXPECT_EQ(doc->GetLastExportFolder(), out.string());
    return out;
  }
  // Ctrl+U, or Ctrl+M into the folder, offered and run.
  void Update(Qt::Key key, const fs::path& out) {
    ASSERT_TRUE(Offered(key == Qt::Key_U ? ID_UPDATE_EXPORT : ID_EXPORT_MODIFIED)) << "not offered";
    testsupport::PickedFolder picked(out);
    PressWithCtrl(key);
  }
  // What a whole export of the project's state writes, with the options as they are now.
  fs::path WholeExport(CDvdDoc* doc, const std::string& name) {
    const fs::path whole = scratch / name;
    fs::create_directories(whole);
    return doc->ExportDvd(whole.string(), nullptr, false) ? whole : fs::path();
  }
  void ExpectAsWholeExport(CDvdDoc* doc, const fs::path& out, const std::string& name) {
    const fs::path whole = WholeExport(doc, name);
    ASSERT_FALSE(whole.empty()) << "the whole export failed";
    EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
    EXPECT_EQ(testsupport::VobuAddressesWithoutNavPack(out), std::vector<std::string>());
  }

  // The boxes shown were the problems box of the checker's findings (a deleted title set leaves the
  // VMG menu's buttons pointing nowhere) at most: no export was refused.
  void ExpectNoRefusal() const {
    for (const std::string& text : boxes.Texts())
      EXPECT_EQ(text.rfind("There were problems performing the operation.", 0), 0u) << text;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir scratch;
  CDvdGuiApp app;
};

CDvd& Disc(CDvdDoc* doc) { return testsupport::DiscOf(doc); }
CPgc& TitlePgc(CDvdDoc* doc, std::uint32_t set, std::uint32_t pgc) {
  return *Disc(doc).GetVts(set)->GetPgcs().GetPgc(pgc);
}
CLanguageUnit& MenuUnit(CDvdDoc* doc, std::uint32_t unit) {
  return *Disc(doc).GetVts(0)->GetLanguageUnits().GetUnit(unit);
}

// VTS 1's root menu block, its buttons' highlight ending before the cell does, played by the root
// menu of a second language unit with its still and by the first unit's without: the block's NAV
// packs carry the highlight to the cell's end only while a still plays it.
bool StillOnlyInASecondUnit(CDvdDoc* doc) {
  CPgc& root = *MenuUnit(doc, 0).GetPgc(0);
  CVobCell& cell = *root.GetBlock(0)->GetAngleBlock()->GetCell(0);
  if (cell.GetButtonSets().GetCount() == 0) return false;
  cell.GetButtonSets()[0]->SetHighlightEnd(9000);
  cell.GetButtonSets()[0]->SetModified();
  CLanguageUnit* second = DuplicateLanguageUnit(MenuUnit(doc, 0));
  CPgcBlockAttributes noStill;
  noStill.stillTime = 0;
  return second && SetLanguageCode(*second, ('f' << 8) | 'r') && root.GetBlock(0)->GetStillTime() != 0 &&
         EditPgcBlockAttributes(root, {0}, noStill);
}

// Each edit after Ctrl+E, then Ctrl+U, and on a fresh import the same with Ctrl+M: the edits a
// title set's number, its streams, its presence or a domain's presence follows from, on pal_menus
// (two title sets; VTS 1 titles select AC-3 and MP2 audio in both PGCs).
TEST_F(UpdateExportTest, TheFolderHoldsWhatAWholeExportWritesAfterEachEdit) {
  struct Row {
    const char* name;
    std::function<bool(CDvdDoc*)> before;  // before Ctrl+E (none: nothing)
    std::function<bool(CDvdDoc*)> edit;
    std::vector<Qt::Key> keys;
  };
  const auto noAudio2In = [](std::uint32_t pgc) {
    return [pgc](CDvdDoc* doc) { return DisablePgcAudioTracks(TitlePgc(doc, 0, pgc), {1}); };
  };
  const bool bypass = LoadOptions().bypassHiddenParts;
  const Row rows[] = {
      {"delete VTS 1 (VTS 2 becomes VTS 1)", nullptr,
       [](CDvdDoc* doc) { return DeleteTitleSet(*Disc(doc).GetVts(0)); }, {Qt::Key_U, Qt::Key_M}},
      {"delete the last VTS", nullptr, [](CDvdDoc* doc) { return DeleteTitleSet(*Disc(doc).GetVts(1)); },
       {Qt::Key_U, Qt::Key_M}},
      {"add copied VTS",
       nullptr,
       [](CDvdDoc* doc) {
         CopyTitleSet(*Disc(doc).GetVts(0));
         return AddCopiedTitleSets(Disc(doc)) != nullptr;
       },
       {Qt::Key_U, Qt::Key_M}},
      {"delete the only menu language unit of VTS 1", nullptr,
       [](CDvdDoc* doc) { return DeleteMenuLanguageUnit(*Disc(doc).GetVts(0)->GetLanguageUnits().GetUnit(0)); },
       {Qt::Key_U, Qt::Key_M}},
      {"paste the audio of a PGC without MP2 over the last one selecting it", noAudio2In(1),
       [](CDvdDoc* doc) { return PastePgcAttributes(TitlePgc(doc, 0, 0), TitlePgc(doc, 0, 1), PASTE_AUDIO); },
       {Qt::Key_U, Qt::Key_M}},
      {"delete the title of the last PGC selecting MP2", noAudio2In(1),
       [](CDvdDoc* doc) { return DeleteVtsTitle(Disc(doc).GetVts(0)->GetTitles(), 0, true, nullptr); },
       {Qt::Key_U, Qt::Key_M}},
      {"undo to before the export, where MP2 is selected again",
       [&](CDvdDoc* doc) {
         return noAudio2In(1)(doc) &&
                PastePgcAttributes(TitlePgc(doc, 0, 0), TitlePgc(doc, 0, 1), PASTE_AUDIO);
       },
       [&](CDvdDoc* doc) {
         PressWithCtrl(Qt::Key_Z);
         PressWithCtrl(Qt::Key_Z);
         return doc->GetModel()->IsModified();
       },
       {Qt::Key_M}},
      {"delete the language unit whose menu played the block as a still", StillOnlyInASecondUnit,
       [](CDvdDoc* doc) { return DeleteMenuLanguageUnit(MenuUnit(doc, 1)); }, {Qt::Key_U, Qt::Key_M}},
      {"delete the menu PGC that played the block as a still", StillOnlyInASecondUnit,
       [](CDvdDoc* doc) { return DeletePgc(*MenuUnit(doc, 1).GetPgc(0)); }, {Qt::Key_U, Qt::Key_M}},
      {"the bypass option turned alone",
       [](CDvdDoc* doc) { return HideBlock(*TitlePgc(doc, 0, 1).GetBlock(1)->GetAngleBlock()); },
       [&](CDvdDoc*) {
         platform::WriteProfileInt(kOptionsSection, "ABP", bypass ? 0 : 1);
         return true;
       },
       {Qt::Key_U, Qt::Key_M}},
  };
  int n = 0;
  for (const Row& row : rows) {
    for (Qt::Key key : row.keys) {
      SCOPED_TRACE(std::string(row.name) + (key == Qt::Key_U ? ", Ctrl+U" : ", Ctrl+M"));
      platform::WriteProfileInt(kOptionsSection, "ABP", bypass ? 1 : 0);
      CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_menus").string() + "/");
      ASSERT_NE(doc, nullptr);
      if (row.before) {
        ASSERT_TRUE(row.before(doc));
      }
      const fs::path out = ExportInto(doc, "out" + std::to_string(++n));
      ASSERT_TRUE(row.edit(doc));
      Update(key, out);
      ExpectAsWholeExport(doc, out, "whole" + std::to_string(n));
      doc->OnCloseDocument();
    }
  }
  platform::WriteProfileInt(kOptionsSection, "ABP", bypass ? 1 : 0);
  ExpectNoRefusal();
}

// A seeded run of random edits of many kinds, a few at a time, each round followed by Ctrl+U or
// Ctrl+M into the folder of the first export: after every round the folder holds what a whole export
// writes. A round whose disc no export writes (an edit left a title without cells) is undone.
TEST_F(UpdateExportTest, ARandomRunOfEditsAndUpdatesKeepsTheFolderAWholeExport) {
  // Every step kept, so that a round is told by the revisions it added and undone by as many.
  platform::WriteProfileInt(kOptionsSection, "REV", 1000);
  app.GetServices().ApplyOptions();
  CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_menus").string() + "/");
  ASSERT_NE(doc, nullptr);
  const fs::path out = ExportInto(doc, "out");
  std::mt19937 random(20261218);
  const auto pick = [&](std::uint32_t count) {
    return count == 0 ? 0u : std::uniform_int_distribution<std::uint32_t>(0, count - 1)(random);
  };
  // A domain of the disc: VMG menus, or a title set's menus or titles.
  const auto domain = [&]() -> CAngleBlockList& {
    CDvd& dvd = Disc(doc);
    const std::uint32_t d = pick(1 + 2 * dvd.GetVtsCount());
    if (d == 0) return dvd.GetVmg().GetMenuBlocks();
    CVts& vts = *dvd.GetVts((d - 1) / 2);
    return d % 2 ? vts.GetMenuBlocks() : vts.GetTitleBlocks();
  };
  const auto block = [&]() -> CAngleBlock* {
    CAngleBlockList& blocks = domain();
    return blocks.GetBlock(pick(blocks.GetBlockCount()));
  };
  const std::vector<std::function<void()>> edits = {
      [&] {
        if (CAngleBlock* b = block()) HideBlock(*b);
      },
      [&] {
        if (CAngleBlock* b = block()) RestoreBlock(*b);
      },
      [&] { DeleteDomainTracksFrom(domain(), pick(2) ? TrackKind::kAudio : TrackKind::kSubpicture, pick(2)); },
      [&] {
        CDvd& dvd = Disc(doc);
        CVts& vts = *dvd.GetVts(pick(dvd.GetVtsCount()));
        if (CPgc* pgc = vts.GetPgcs().GetPgc(pick(vts.GetPgcs().GetCount())))
          DisablePgcAudioTracks(*pgc, {pick(2)});
      },
      [&] {
        CAngleBlock* b = block();
        if (b && b->GetAngleCount() == 1 && b->GetCell(0)->GetVobuCount() > 1)
          CutCellAfter(*b->GetCell(0), static_cast<int>(pick(b->GetCell(0)->GetVobuCount() - 1)));
      },
      [&] { ConvertMenusToStill(Disc(doc).GetVmg()); },
      [&] { testsupport::EditDisc(doc, "add title"); },
      [&] {
        CDvd& dvd = Disc(doc);
        if (dvd.GetVtsCount() < 4) {
          CopyTitleSet(*dvd.GetVts(pick(dvd.GetVtsCount())));
          AddCopiedTitleSets(dvd);
        }
      },
      [&] {
        CDvd& dvd = Disc(doc);
        DeleteTitleSet(*dvd.GetVts(pick(dvd.GetVtsCount())));
      },
  };
  int compared = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int before = doc->GetCurrentRevision();
    const std::uint32_t count = 1 + pick(3);
    for (std::uint32_t e = 0; e < count; ++e) edits[pick(static_cast<std::uint32_t>(edits.size()))]();
    if (doc->GetCurrentRevision() == before) continue;
    const fs::path whole = WholeExport(doc, "whole" + std::to_string(round));
    if (whole.empty()) {
      while (doc->GetCurrentRevision() > before) PressWithCtrl(Qt::Key_Z);
      continue;
    }
    Update(round % 3 == 2 ? Qt::Key_M : Qt::Key_U, out);
    EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
    EXPECT_EQ(testsupport::VobuAddressesWithoutNavPack(out), std::vector<std::string>());
    ++compared;
  }
  EXPECT_GE(compared, 10);
  ExpectNoRefusal();
}

// An update cancelled as its window shows, on a disc without VMG menus (pal_simple), names no
// VIDEO_TS.VOB: there is none to name. Nor does the VMG's own export, cancelled where it would write
// its menus, whether the update was stopped before it or on its way.
TEST_F(UpdateExportTest, ACancelledUpdateNamesOnlyWhatItWrote) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "test discs not built";
  CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_simple").string() + "/");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(Disc(doc).GetVmg().GetMenuBlocks().GetBlockCount(), 0u);
  const fs::path out = ExportInto(doc, "out");
  testsupport::EditDisc(doc, "add title");
  {
    testsupport::CancelOnShow cancel("Exporting DVD ... ");
    Update(Qt::Key_U, out);
  }
  const std::string log = app.GetMainWnd()->GetLogPane()->toPlainText().toStdString();
  EXPECT_EQ(log.find("VIDEO_TS.VOB"), std::string::npos) << log;

  CDvd copy(Disc(doc));
  for (const bool onlyModified : {false, true}) {
    CMessageSink cancelled;
    cancelled.m_canceled = true;
    EXPECT_EQ(copy.GetVmg().Export(cancelled, out.string() + "/", onlyModified, {}, nullptr, true), 0u);
    ASSERT_FALSE(cancelled.GetMessages().IsEmpty());
    for (const CLogMessage* m : cancelled.GetMessages()) {
      if (m && m->text) {
        EXPECT_EQ(m->text->find("VIDEO_TS.VOB"), std::string::npos) << *m->text;
      }
    }
  }
}

}  // namespace
