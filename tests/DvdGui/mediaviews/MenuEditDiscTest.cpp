// Menus of pal_menus edited the way a user edits them in a project window: the buttons of the VMG
// menu added at a click point, edited, deleted, hidden, their commands copied and pasted, the menu
// bypassed. After each edit libdvdread reads the export as edited, and Undo gives back an export
// identical to the one made before.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cstring>
#include <functional>
#include <map>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/vob/ButtonSet.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/BtnDlg.h"
#include "DvdGui/mediaviews/ButtonsView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/PgcView.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/mediaviews/ProjectDiscTest.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// The cell commands of the VMG menu's first PGC, as libdvdread reads them.
std::vector<std::array<std::uint8_t, 8>> MenuCellCommands(const fs::path& folder) {
  // The list stays empty if the disc has no menu language units or the PGC has no command table.
  std::vector<std::array<std::uint8_t, 8>> commands;
  testsupport::ReadIfo(folder, 0, [&](const ifo_handle_t& vmg) {
    if (!vmg.pgci_ut || vmg.pgci_ut->nr_of_lus == 0) return;
    // Only the first language unit and its first PGC are read, the same menu that View() selects.
    const pgc_t* pgc = vmg.pgci_ut->lu[0].pgcit->pgci_srp[0].pgc;
    for (int i = 0; pgc->command_tbl && i < pgc->command_tbl->nr_of_cell; ++i) {
      std::array<std::uint8_t, 8> bytes;
      // The 8 bytes are copied out, so the result does not depend on libdvdread's tables after the
      // callback.
      std::memcpy(bytes.data(), pgc->command_tbl->cell_cmds[i].bytes, 8);
      commands.push_back(bytes);
    }
  });
  return commands;
}

// Drives the project window's own views over an imported disc and judges each edit by what
// libdvdread reads from a new export. SetUp keeps the highlight of the unedited export in before;
// ExportedPci writes a new export and reads the same NAV pack again, so the two can be compared
// button by button.
class MenuEditDiscTest : public mediatest::ProjectDiscTest {
public:
  void SetUp() override {
    // A fatal failure inside Import would only leave Import itself; the wrapper stops SetUp as
    // well, before it reads files that may not exist.
    ASSERT_NO_FATAL_FAILURE(Import("pal_menus"));
    before = mediatest::FirstMenuPci(exported.Path() / "VIDEO_TS" / "VIDEO_TS.VOB");
    // The tests index buttons 0 to 3 of this highlight, so the count is settled first.
    ASSERT_EQ(before.hli.hl_gi.btn_ns, 4);
  }
  void TearDown() override {
    // Copied commands are kept outside the fixture and would otherwise still be there to paste in
    // the next test.
    ClearCopiedCommands();
    ProjectDiscTest::TearDown();
  }

  // The cell view of the VMG menu's PGC as the project window shows it.
  CCellView& View() {
    // View, tree node and cell view are looked up anew on each call, so a step can call View()
    // after an edit or an Undo without relying on an older reference.
    CDvdView* view = doc->GetDvdView();
    view->OnUpdate(nullptr, 0);
    const CPgc* pgc = testsupport::DiscOf(doc).GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
    // An ASSERT needs a function that returns void, so in this one, which returns a reference,
    // only an EXPECT is possible.
    EXPECT_NE(view->GetTreeView().SelectNode(pgc), nullptr);
    CPgcView& pgcView = view->GetNodeView().GetPgcView();
    CCellView* cellView = pgcView.GetBlockView()->GetCellView();
    // Calls posted by the first preview frame have to run before a test clicks into the picture.
    mediatest::Drain();
    return *cellView;
  }
  // This goes through View() and therefore selects the PGC again; the cell shown must have a
  // button set, as the pointer is not checked.
  CButtonSet& Set() { return *View().GetCurrentButtonSet(); }
  // The window point of a picture point.
  QPoint At(CCellView& view, int x, int y) { return {view.PictureToScreenX(x) + 1, view.PictureToScreenY(y) + 1}; }
  void RightClick(CCellView& view, QPoint point, int id) {
    // The choice is queued before the press, because the menu runs its own event loop and the
    // press returns only after the menu has closed.
    mediatest::Choose(id);
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, point);
  }
  pci_t ExportedPci() {
    // The export has to come first: the folder still holds the previous export until then.
    Export();
    return mediatest::FirstMenuPci(exported.Path() / "VIDEO_TS" / "VIDEO_TS.VOB");
  }

  pci_t before{};
};

TEST_F(MenuEditDiscTest, ACommandCopiedAndPastedInTheButtonsListReachesTheExport) {
  CButtonsView* list = View().GetButtonsView();
  ASSERT_NE(list, nullptr);
  // The list counts from 0, so the command of the second button is copied onto the first.
  list->SelectButton(1);
  QTest::keyClick(list->GetList(), Qt::Key_C, Qt::ControlModifier);
  list->SelectButton(0);
  QTest::keyClick(list->GetList(), Qt::Key_V, Qt::ControlModifier);
  const pci_t after = ExportedPci();
  ASSERT_EQ(after.hli.hl_gi.btn_ns, 4);
  EXPECT_EQ(std::memcmp(after.hli.btnit[0].cmd.bytes, before.hli.btnit[1].cmd.bytes, 8), 0);
  // The copied button and the two after it must keep their own commands; only button 0 changes.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(std::memcmp(after.hli.btnit[i].cmd.bytes, before.hli.btnit[i].cmd.bytes, 8), 0);
  ExpectUndoRestores("change button command");
}

TEST_F(MenuEditDiscTest, AButtonAddedAtTheClickPointIsFiftyPixelsSquareAndLinksToItself) {
  CCellView& view = View();
  // The answer is queued before the menu opens the modal dialog, which would block this thread. It
  // looks again every 10 ms until the dialog is up.
  mediatest::Answer("Button", [](QDialog& dialog) { dialog.accept(); });
  RightClick(view, At(view, 40, 500), CCellView::kAddButtonId);
  const pci_t after = ExportedPci();
  ASSERT_EQ(after.hli.hl_gi.btn_ns, 5);
  const btni_t& added = after.hli.btnit[4];
  // The point goes from picture to window and back, and At() adds one pixel, so the position may
  // be off by up to 2. The size must be exactly 50.
  EXPECT_NEAR(added.x_start, 40, 2);
  EXPECT_NEAR(added.y_start, 500, 2);
  EXPECT_EQ(added.x_end - added.x_start, 50u);
  EXPECT_EQ(added.y_end - added.y_start, 50u);
  // The NAV pack counts buttons from 1, so the added button at index 4 links to itself as 5.
  EXPECT_EQ(added.up, 5u);
  EXPECT_EQ(added.down, 5u);
  EXPECT_EQ(added.left, 5u);
  EXPECT_EQ(added.right, 5u);
  ExpectUndoRestores("add button");
}

// A set of 36 buttons, all its highlight holds, takes no further one: the pop-up greys "Add button".
TEST_F(MenuEditDiscTest, AFullSetOffersNoFurtherButton) {
  CCellView& view = View();
  CButtonSet& set = Set();
  // The copies go straight into the set rather than through the menu: 32 of them bring the disc's
  // 4 buttons to 36.
  while (set.GetButtonCount() < static_cast<std::uint32_t>(CHighlightInfo::kMaxButtons))
    set.AddButton(new CMenuButton(*set.GetButton(0), &set));
  // If the menu lacks the entry or the handler stops early, the value stays -1 and the check for 0
  // fails too.
  int offered = -1;  // the entry's state: 1 enabled, 0 greyed
  // Choose() reports a disabled entry as a failure, so this handler only reads the entry's state.
  QTimer::singleShot(0, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (GetMenuCommandId(action) == CCellView::kAddButtonId) offered = action->isEnabled() ? 1 : 0;
    // The menu has to be closed here, or the mouse press that opened it would not return.
    menu->close();
  });
  const QPoint point = At(view, 40, 500);
  QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, point);
  QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, point);
  EXPECT_EQ(offered, 0);
}

TEST_F(MenuEditDiscTest, EditDeleteHideAndBypassReachTheExportAndUndoGivesItBack) {
  struct Step {
    const char* label;
    std::function<void(MenuEditDiscTest&)> run;
    std::function<void(const pci_t&, const fs::path&)> check;
  };
  // The checks capture this local copy by reference, so it must be declared outside the table and
  // outlive the loop.
  const pci_t b = before;
  // Only the commands are compared, which identifies a button even when its index has changed.
  auto same = [](const btni_t& x, const btni_t& y) { return std::memcmp(x.cmd.bytes, y.cmd.bytes, 8) == 0; };
  const Step steps[] = {
      {"edit button",
       [](MenuEditDiscTest& t) {
         CCellView& view = t.View();
         // The click selects the first button, and the space key then opens the dialog for the
         // selected one.
         QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, t.At(view, 300, 130));
         mediatest::Answer("Button", [](QDialog& dialog) {
           auto& button = static_cast<CBtnDlg&>(dialog);
           static_cast<QLineEdit*>(button.GetControl(CBtnDlg::kLeftId))->setText("210");
           dialog.accept();
         });
         QTest::keyRelease(&view, Qt::Key_Space);
       },
       [&](const pci_t& p, const fs::path&) {
         ASSERT_EQ(p.hli.hl_gi.btn_ns, 4);
         EXPECT_EQ(p.hli.btnit[0].x_start, 210u);
         // Only the left edge was typed, so the right edge must come out as before.
         EXPECT_EQ(p.hli.btnit[0].x_end, b.hli.btnit[0].x_end);
       }},
      {"delete button",
       [](MenuEditDiscTest& t) {
         CCellView& view = t.View();
         t.RightClick(view, t.At(view, 300, 230), CCellView::kDeleteButtonId);
       },
       [&](const pci_t& p, const fs::path&) {
         ASSERT_EQ(p.hli.hl_gi.btn_ns, 3);
         EXPECT_TRUE(same(p.hli.btnit[0], b.hli.btnit[0]));
         // The buttons behind the deleted one move up: old index 2 becomes 1 and old index 3
         // becomes 2.
         EXPECT_TRUE(same(p.hli.btnit[1], b.hli.btnit[2]));
         EXPECT_TRUE(same(p.hli.btnit[2], b.hli.btnit[3]));
       }},
      {"hide button",
       [](MenuEditDiscTest& t) {
         CCellView& view = t.View();
         t.RightClick(view, t.At(view, 300, 230), CCellView::kHideButtonId);
       },
       [&](const pci_t& p, const fs::path&) {
         ASSERT_EQ(p.hli.hl_gi.btn_ns, 4);
         // A hidden button shrinks to at most one pixel in width but keeps its place, so the ones
         // after it keep their numbers, unlike after a deletion.
         EXPECT_LE(p.hli.btnit[1].x_end - p.hli.btnit[1].x_start, 1u);
         EXPECT_TRUE(same(p.hli.btnit[2], b.hli.btnit[2]));
       }},
      {"change button command",
       [](MenuEditDiscTest& t) {
         CCellView& view = t.View();
         // y 330 hits the third button and y 430 the fourth, so the command at index 2 is expected
         // at index 3 as well.
         QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, t.At(view, 300, 330));
         QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
         QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, t.At(view, 300, 430));
         QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
       },
       [&](const pci_t& p, const fs::path&) {
         ASSERT_EQ(p.hli.hl_gi.btn_ns, 4);
         EXPECT_TRUE(same(p.hli.btnit[3], b.hli.btnit[2]));
       }},
      {"bypass menu",
       [](MenuEditDiscTest& t) {
         CCellView& view = t.View();
         // The button under the pointer decides which command replaces the menu; this point lies
         // on the second one.
         t.RightClick(view, t.At(view, 300, 230), CCellView::kBypassMenuId);
       },
       [&](const pci_t& p, const fs::path& folder) {
         // The PGC runs button 2's command as its cell command; the menu shows no buttons.
         EXPECT_EQ(p.hli.hl_gi.btn_ns, 0);
         const auto commands = MenuCellCommands(folder);
         // back() on an empty vector is undefined, so an empty list must end the check here.
         ASSERT_FALSE(commands.empty());
         EXPECT_EQ(std::memcmp(commands.back().data(), b.hli.btnit[1].cmd.bytes, 8), 0);
       }},
  };
  // All steps share one project. Each ends with an Undo back to the first state, so before holds
  // for every step and their order does not matter.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.run(*this);
    mediatest::Drain();
    // ExportedPci() has written the new export by the time the check runs, so the bypass check can
    // read the IFO from the same folder.
    step.check(ExportedPci(), exported.Path() / "VIDEO_TS");
    ExpectUndoRestores(step.label);
  }
}

}  // namespace
