// The disc tree's commands through the program on a test disc with menus: the keys of the tree in a
// project window, an export after each step, and independent readers of the exported disc.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <QTest>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/shell/DvdDoc.h"
#include "DvdGui/shell/DvdGuiApp.h"
#include "DvdGui/shell/DvdTreeView.h"
#include "DvdGui/shell/DvdView.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/shell/ShellTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"

namespace {

namespace fs = std::filesystem;

std::string ProjectBytes(CDvdDoc* doc) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(doc->GetModel()->Save(&sink, &out, nullptr));
  return out.GetBytes();
}

// The current revision written out as a disc (the folder holding VIDEO_TS).
fs::path Export(CDvdDoc* doc, const fs::path& to) {
  std::unique_ptr<CProjectModel> copy = doc->GetModel()->Copy();
  CMessageSink sink;
  fs::create_directories(to / "VIDEO_TS");
  EXPECT_TRUE(dynamic_cast<CDvd*>(copy->GetRoot())->ExportFolder(sink, (to / "VIDEO_TS").string(), false, nullptr, true));
  return to;
}

// Per cell of the title PGCs of title set 1: its playback time in whole seconds and its sectors.
struct Cell {
  int seconds;
  std::uint32_t sectors;
};
std::vector<Cell> TitleCells(const fs::path& disc) {
  std::vector<Cell> cells;
  dvd_reader_t* dvd = DVDOpen(disc.c_str());
  if (!dvd) return cells;
  if (ifo_handle_t* ifo = ifoOpen(dvd, 1)) {
    for (int i = 0; ifo->vts_pgcit && i < ifo->vts_pgcit->nr_of_pgci_srp; ++i) {
      const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[i].pgc;
      for (int c = 0; pgc && c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& cell = pgc->cell_playback[c];
        const dvd_time_t& t = cell.playback_time;
        const int seconds = ((t.hour >> 4) * 10 + (t.hour & 15)) * 3600 + ((t.minute >> 4) * 10 + (t.minute & 15)) * 60 +
                            (t.second >> 4) * 10 + (t.second & 15);
        cells.push_back({seconds, cell.last_sector - cell.first_sector + 1});
      }
    }
    ifoClose(ifo);
  }
  DVDClose(dvd);
  return cells;
}

// The number of menu PGCs of title set 1's first language unit.
int MenuPgcCount(const fs::path& disc) {
  int count = -1;
  dvd_reader_t* dvd = DVDOpen(disc.c_str());
  if (!dvd) return count;
  if (ifo_handle_t* ifo = ifoOpen(dvd, 1)) {
    if (ifo->pgci_ut && ifo->pgci_ut->nr_of_lus > 0) count = ifo->pgci_ut->lu[0].pgcit->nr_of_pgci_srp;
    ifoClose(ifo);
  }
  DVDClose(dvd);
  return count;
}

// The cells a walk entered, each once. The disc's First Play draws a random number, which libdvdnav
// seeds anew at every open, so two walks may take the branches in another order.
std::set<std::string> CellsOf(const std::vector<std::string>& path) {
  std::set<std::string> cells;
  for (const std::string& line : path)
    if (line.rfind("CELL ", 0) == 0) cells.insert(line);
  return cells;
}

TEST(DvdTreeViewCommandsDiscTest, HideRestoreAndDeleteThroughTheTreeReachTheExport) {
  const char* name = "ntsc_menus";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  const fs::path source = testsupport::DiscDir(name).parent_path();
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir scratch;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = app.ImportDvd(testsupport::DiscDir(name).string());
    ASSERT_NE(doc, nullptr);
    CDvd& disc = testsupport::DiscOf(doc);
    ASSERT_TRUE(cmdedittest::WaitForDiscScans(disc));
    const std::string original = ProjectBytes(doc);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    CDvdTreeView& tree = view->GetTreeView();
    tree.SetMode(1);
    QWidget* list = tree.GetTreeCtrl();
    CVts& vts = *disc.GetVts(0);

    // Ctrl+H on the title set: every title cell plays a short blank cell, through the same cells.
    ASSERT_NE(tree.SelectNode(&vts), nullptr);
    QTest::keyClick(list, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(doc->GetRevisionCount(), 2);
    EXPECT_EQ(doc->GetRevision(1).description, "hide all blocks");
    const fs::path hidden = Export(doc, scratch / "hidden");
    const std::vector<Cell> sourceCells = TitleCells(source);
    const std::vector<Cell> hiddenCells = TitleCells(hidden);
    ASSERT_EQ(hiddenCells.size(), sourceCells.size());
    for (std::size_t i = 0; i < hiddenCells.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(hiddenCells[i].seconds, 0);
      EXPECT_LT(hiddenCells[i].sectors, sourceCells[i].sectors);
    }
    EXPECT_EQ(CellsOf(testsupport::NavigationPath(hidden, true, 0, 400)),
              CellsOf(testsupport::NavigationPath(source, true, 0, 400)));

    // Ctrl+Shift+Z brings the material back: lsdvd reads the source's titles, chapters and cells.
    ASSERT_NE(tree.SelectNode(&vts), nullptr);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(doc->GetRevisionCount(), 3);
    EXPECT_EQ(doc->GetRevision(2).description, "restore all blocks");
    const fs::path restored = Export(doc, scratch / "restored");
    EXPECT_EQ(testsupport::LsdvdReport(restored), testsupport::LsdvdReport(source));

    // Delete on the audio menu, which nothing links to: one menu PGC fewer, the same walks.
    CPgc* audioMenu = vts.GetLanguageUnits().GetUnit(0)->GetPgc(1);
    ASSERT_NE(audioMenu, nullptr);
    ASSERT_EQ(audioMenu->GetMenuType(), MENU_AUDIO);
    ASSERT_NE(tree.SelectNode(audioMenu), nullptr);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(doc->GetRevisionCount(), 4);
    EXPECT_EQ(doc->GetRevision(3).description, "delete pgc");
    // The PGC now at its place is selected.
    const CLanguageUnit& unit = *vts.GetLanguageUnits().GetUnit(0);
    EXPECT_EQ(NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()),
              unit.GetPgc(1) ? unit.GetPgc(1) : unit.GetPgc(unit.GetCount() - 1));
    const fs::path deleted = Export(doc, scratch / "deleted");
    EXPECT_EQ(MenuPgcCount(deleted), MenuPgcCount(source) - 1);
    for (bool cyclic : {false, true}) {
      SCOPED_TRACE(cyclic ? "cyclic" : "button 1");
      EXPECT_EQ(CellsOf(testsupport::NavigationPath(deleted, cyclic, 0, 400)),
                CellsOf(testsupport::NavigationPath(source, cyclic, 0, 400)));
    }

    // Undo gives back the project as it was imported.
    doc->OnUndo();
    doc->OnUndo();
    doc->OnUndo();
    EXPECT_EQ(ProjectBytes(doc), original);
  }
  testsupport::ProcessDeferredDeletes();
}

}  // namespace
