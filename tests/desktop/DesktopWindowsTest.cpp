// The program's windows on a desktop with a window manager (run through run-on-desktop.sh: a virtual
// X server with openbox): every pop-up and dialog is opened the way the program opens it and its
// geometry is read from the X server once the window manager has framed it. Sizes and placements
// the offscreen platform only holds in the widget must hold here as the user sees them.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/app/AboutDlg.h"
#include "DvdGui/app/ChildFrame.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/MergeDlg.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/app/OptionsSheet.h"
#include "DvdGui/common/CaptionWidth.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/editors/CmdEditDlg.h"
#include "DvdGui/editors/CmdInstructionPanel.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/AngleBlockView.h"
#include "DvdGui/mediaviews/AngleSelectDlg.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/ButtonsView.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/DomainView.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/PgcExtrasDlg.h"
#include "DvdGui/structure/PgcSSSelDlg.h"
#include "DvdGui/structure/PgcView.h"
#include "DvdGui/structure/TtlPgcSelDlg.h"
#include "controls/AutoHidePanes.h"
#include "controls/MessageBox.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

// Where the X server has a window: its client area in screen coordinates, as xwininfo reads it.
QRect XGeometry(const QWidget* window) {
  QProcess info;
  info.start("xwininfo", {"-id", QString::number(window->winId())});
  if (!info.waitForFinished(10000)) return {};
  const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
  auto field = [&](const char* name) {
    const QRegularExpressionMatch m = QRegularExpression(QString(name) + R"(:\s+(-?\d+))").match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// The top of the decoration the window manager has put around the window, as it tells the X server
// (_NET_FRAME_EXTENTS: left, right, top, bottom); 0 while the window is not framed yet.
int XFrameTop(const QWidget* window) {
  QProcess info;
  info.start("xprop", {"-id", QString::number(window->winId()), "_NET_FRAME_EXTENTS"});
  if (!info.waitForFinished(10000)) return 0;
  const QRegularExpressionMatch m = QRegularExpression(R"(=\s*\d+,\s*\d+,\s*(\d+),)")
                                        .match(QString::fromLocal8Bit(info.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Waits until the window manager has mapped and framed the window, then reads it from the server.
// The frame is read from the server too: the widget learns its frame only with a later move or
// resize, which a window the manager frames where it was asked to be may never get.
QRect Shown(QWidget* window) {
  if (!QTest::qWaitForWindowExposed(window, 10000)) return {};
  EXPECT_TRUE(QTest::qWaitFor([&] { return XFrameTop(window) > 0; }, 15000))
      << "no frame around " << window->windowTitle().toStdString();
  return XGeometry(window);
}

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A shot of the whole screen, for a person looking at the windows (QUILLMOOR_DESKTOP_SHOTS=folder).
void Shot(const char* name) {
  const QString folder = qEnvironmentVariable("QUILLMOOR_DESKTOP_SHOTS");
  if (folder.isEmpty()) return;
  QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}

// Runs a template-less pop-up modally; look runs once it is on screen, then the pop-up is cancelled.
template <typename Popup>
QRect ShownModal(Popup& popup, const char* shot, const std::function<void()>& look = {}) {
  QRect seen;
  QTimer::singleShot(0, &popup, [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isVisible(); }, 10000));
    seen = Shown(&popup);
    if (look) look();
    Shot(shot);
    popup.OnCancel();
  });
  popup.DoModal();
  return seen;
}

// Centred on the screen within a few pixels (the window manager may round).
void ExpectCentred(const QRect& r) {
  const QRect screen = ScreenArea();
  EXPECT_NEAR(r.center().x(), screen.center().x(), 4) << r.x() << "," << r.y();
  EXPECT_NEAR(r.center().y(), screen.center().y(), 4) << r.x() << "," << r.y();
}

// Every tab of the view's pane groups shows its whole label inside its tab bar ("V...", "SubPictu..."
// and "Aud..." were what a narrow group showed).
void ExpectTabsWhole(const QWidget& view, const char* name) {
  SCOPED_TRACE(name);
  // The panes and their tab bars belong to the frame around the view.
  const QWidget* frame = &view;
  while (frame && !dynamic_cast<const CDockPaneFrame*>(frame)) frame = frame->parentWidget();
  ASSERT_NE(frame, nullptr);
  int shown = 0;
  for (const QTabBar* tabs : frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!tabs->isVisible()) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      SCOPED_TRACE(tabs->tabText(i).toStdString());
      const QRect tab = tabs->tabRect(i);
      EXPECT_TRUE(tabs->rect().contains(tab)) << tab.x() << "+" << tab.width() << " of " << tabs->width();
      EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
      ++shown;
    }
  }
  EXPECT_GT(shown, 0);
}

class DesktopWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::DiscPresent("multiangle") || !testsupport::DiscPresent("pal_menus"))
      GTEST_SKIP() << "test discs were not built";
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    frame = app.GetMainWnd();
    // The window the start showed is framed first: a request to maximise a window the manager does
    // not handle yet may be lost, and the window then stays at its first size.
    Shown(frame);
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return XGeometry(frame).width() >= ScreenArea().width() - 16; }, 10000))
        << "the main window was not maximised";
  }
  void TearDown() override { testsupport::ProcessDeferredDeletes(); }

  CDvdDoc* Import(const char* disc) { return testsupport::ImportScanned(app, testsupport::DiscDir(disc).string()); }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  CDvdGuiApp app;
  CMainFrame* frame = nullptr;
};

// The data-pool picker and the two block pop-ups open centred at their sizes, the picker wider where
// its folder rows and its preview's play buttons need it, and the picker comes back at the size the
// user left it.
TEST_F(DesktopWindowsTest, BlockPopUpsOpenCentredAtTheirSizesAndComeBackWhereTheyWereLeft) {
  CDvdDoc* doc = Import("multiangle");
  ASSERT_NE(doc, nullptr);
  {
    CDataPoolView picker("Select block", CDataPoolView::kPal, frame);
    const QRect r = ShownModal(picker, "pool-picker", [&] {
      mediatest::ExpectPreviewControlsWhole(picker, picker.GetBrowser()->GetBlockView()->GetCellView());
    });
    EXPECT_GE(r.width(), 600);
    EXPECT_GE(r.height(), 300);
    ExpectCentred(r);
  }
  platform::WriteProfileInt("Settings", "DPV_W", 1100);
  platform::WriteProfileInt("Settings", "DPV_H", 800);
  {
    CDataPoolView picker("Select block", CDataPoolView::kPal, frame);
    EXPECT_EQ(ShownModal(picker, "pool-picker-saved").size(), QSize(1100, 800));
  }
  CVts* vts = testsupport::DiscOf(doc).GetVts(0);
  CDynArray<CAngleBlock*> blocks;
  COwningArray<CDynArray<std::uint8_t>> angles;
  vts->CollectMultiAngleBlocks(blocks, angles);
  ASSERT_GT(blocks.GetCount(), 0u);
  {
    CAngleSelectDlg dialog(blocks, angles, frame);
    const QRect r = ShownModal(dialog, "select-angle");
    EXPECT_EQ(r.size(), QSize(540, 400));
    ExpectCentred(r);
  }
  CDynArray<CAngleBlock*> one;
  one.Add(vts->GetTitleBlocks().GetBlock(0));
  {
    CAngleBlockSelectDlg dialog(one, frame, "Original Preview");
    const QRect r = ShownModal(dialog, "original-preview");
    EXPECT_EQ(r.size(), QSize(540, 400));
    ExpectCentred(r);
  }
}

// Cascade gives every project window the size a first normal window gets, not its smallest one;
// a merged disc's project comes up like any other project, in front and as large.
TEST_F(DesktopWindowsTest, ProjectWindowsKeepAUsableSizeThroughCascadeAndMerge) {
  CDvdDoc* first = Import("pal_menus");
  CDvdDoc* second = Import("multiangle");
  ASSERT_TRUE(first && second);
  QMdiArea* area = frame->GetMdiArea();
  const QSize room = area->viewport()->size();
  ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_CASCADE));
  QApplication::processEvents();
  Shot("cascade");
  for (QMdiSubWindow* window : area->subWindowList()) {
    EXPECT_GE(window->width(), room.width() / 2);
    EXPECT_GE(window->height(), room.height() / 2);
  }
  CMDIChildWnd* active = frame->MDIGetActive();
  active->showMaximized();
  CDvdDoc* merged = app.MergeDvds({first, second});
  ASSERT_NE(merged, nullptr);
  QApplication::processEvents();
  Shot("merged");
  CMDIChildWnd* shown = frame->MDIGetActive();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetActiveDocument(), merged);
  EXPECT_TRUE(shown->isMaximized());
}

// The Log and History panes slide out wide enough to read a line, showing the lines from their start.
TEST_F(DesktopWindowsTest, LogAndHistoryPanesOpenReadable) {
  ASSERT_NE(Import("pal_menus"), nullptr);
  CAutoHidePanes* panes = frame->GetAutoHidePanes();
  for (QDockWidget* bar : {frame->GetHistoryBar(), frame->GetLogBar()}) {
    SCOPED_TRACE(bar->windowTitle().toStdString());
    ASSERT_TRUE(panes->IsAutoHidden(bar));
    panes->ShowPane(bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    QApplication::processEvents();
    Shot(bar == frame->GetLogBar() ? "log-pane" : "history-pane");
    // Wide enough for a line that names a disc folder.
    EXPECT_GE(bar->width(), bar == frame->GetLogBar() ? 500 : 300);
    panes->HideShownPane();
  }
  EXPECT_EQ(frame->GetLogPane()->horizontalScrollBar()->value(), 0);
}

// The disc tree keeps its names readable when a row deep down is selected, and a PGC's view opens
// with its left pane as wide as it is meant to be; the PGC view's and the domain view's tabs read
// whole.
TEST_F(DesktopWindowsTest, DiscTreeAndPgcViewOpenReadable) {
  CDvdDoc* doc = Import("pal_menus");
  ASSERT_NE(doc, nullptr);
  CDvdView* view = doc->GetDvdView();
  CPgc* pgc = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_NE(view->GetTreeView().SelectNode(pgc), nullptr);
  QApplication::processEvents();
  Shot("pgc-view");
  auto* tree = view->GetTreeView().findChild<CTreeListCtrl*>();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetScrollPosH(), 0);
  // Every name whole ("PGC 1 (Title menu)" cut read "PGC 1 (Title me"), the sizes whole beside them.
  EXPECT_GE(tree->GetColumnWidth(0), tree->GetWidthForAllRows(0));
  EXPECT_GE(tree->GetColumnWidth(1), 100);
  QDockWidget* blocks = nullptr;
  for (QDockWidget* bar : view->findChildren<QDockWidget*>())
    if (bar->objectName() == "Blocks" && bar->isVisible()) blocks = bar;
  ASSERT_NE(blocks, nullptr);
  EXPECT_GE(blocks->width(), 200);
  ExpectTabsWhole(view->GetNodeView().GetPgcView(), "PGC view");
  // A title set's domain view: its track panes are tabs beside the video attributes.
  ASSERT_NE(view->GetTreeView().SelectNode(&testsupport::DiscOf(doc).GetVts(0)->GetPgcs()), nullptr);
  QApplication::processEvents();
  Shot("domain-view");
  ExpectTabsWhole(view->GetNodeView().GetDomainView(), "domain view");
}

// Dialogs open wide enough for their captions; the Command Edit dialog keeps its description box
// whole when an argument row comes.
TEST_F(DesktopWindowsTest, DialogsShowTheirCaptions) {
  CDvdDoc* first = Import("pal_menus");
  CDvdDoc* second = Import("pal_simple");
  ASSERT_TRUE(first && second);
  const QFontMetrics title(QApplication::font());
  auto check = [&](QDialog& dialog, const char* shot) {
    SCOPED_TRACE(dialog.windowTitle().toStdString());
    dialog.show();
    const QRect r = Shown(&dialog);
    Shot(shot);
    // The caption, bold, beside the window menu and the three buttons of the title bar.
    EXPECT_GE(r.width(), std::min(CaptionWidth(dialog.windowTitle()), dialog.maximumWidth()));
    dialog.hide();
  };
  {
    COptionsSheet sheet(COptionsSheet::kCaption, frame);
    check(sheet, "options");
  }
  {
    CAboutDlg about(frame);
    check(about, "about");
  }
  {
    CMergeDlg merge(app.GetDocTemplate(), frame);
    check(merge, "merge");
  }
  {
    CTtlPgcSelDlg select(testsupport::DiscOf(first).GetVts(0)->GetTitles().GetTitle(0), frame);
    check(select, "select-pgcs");
  }
  {
    CPasteAttributesDlg paste(frame);
    check(paste, "paste-attributes");
  }
  {
    const std::uint8_t video[2] = {0, 0};
    CPgcSSSelDlg streams(video, 0x1, CSubpictureControl{}, frame);
    check(streams, "subpicture-streams");
  }
  {
    CPgcExtrasDlg extras(*testsupport::DiscOf(first).GetVts(0)->GetPgcs().GetPgc(0), frame);
    check(extras, "pgc-extras");
  }
  {
    CNavCommand command(DOMAIN_TT);
    command.SetKind(NAV_KIND_JUMP);
    CCmdEditDlg edit(command, 0, frame);
    check(edit, "command-edit");
    edit.show();
    Shown(&edit);
    CCmdInstructionPanel* panel = edit.GetInstructionPanel();
    auto* instructions = panel->findChild<QComboBox*>(QString::number(CCmdInstructionPanel::kInstructionId));
    auto* description = panel->findChild<QWidget*>(QString::number(CCmdInstructionPanel::kDescriptionId));
    ASSERT_TRUE(instructions && description);
    for (int i = 0; i < instructions->count(); ++i) {
      cmdedittest::Choose(instructions, instructions->itemData(i).toInt());
      QApplication::processEvents();
      EXPECT_LE(description->mapTo(panel, QPoint(0, description->height())).y(), panel->height())
          << instructions->itemText(i).toStdString();
    }
    Shot("command-edit-arguments");
  }
}

// Every tab bar of a project window lies inside the window, so each of its tabs can be reached
// (through the bar's scroll buttons when the tabs do not all fit).
void ExpectTabBarsInside(QMdiSubWindow* window, const char* name) {
  SCOPED_TRACE(name);
  const QRect inside = window->widget()->rect();
  int shown = 0;
  for (const QTabBar* tabs : window->widget()->findChildren<QTabBar*>()) {
    if (!tabs->isVisible()) continue;
    const QRect bar(tabs->mapTo(window->widget(), QPoint(0, 0)), tabs->size());
    EXPECT_TRUE(inside.contains(bar)) << tabs->tabText(0).toStdString() << ": " << bar.x() << "," << bar.y() << " "
                                      << bar.width() << "x" << bar.height() << " in " << inside.width() << "x"
                                      << inside.height();
    ++shown;
  }
  EXPECT_GT(shown, 0);
}

// Cascaded or tiled, a project window shows its PGC view's panes inside it: their tab bars end at
// the window's edge, so every tab is in reach (Cell Commands, Extras and CLUT were not).
TEST_F(DesktopWindowsTest, PanesFitTheirWindowInCascadeAndTile) {
  CDvdDoc* first = Import("pal_menus");
  CDvdDoc* second = Import("pal_menus");
  ASSERT_TRUE(first && second);
  for (CDvdDoc* doc : {first, second}) {
    CPgc* menu = testsupport::DiscOf(doc).GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
    ASSERT_NE(doc->GetDvdView()->GetTreeView().SelectNode(menu), nullptr);
  }
  QMdiArea* area = frame->GetMdiArea();
  struct Arrangement {
    const char* name;
    std::uint32_t command;
  };
  for (const Arrangement& a : {Arrangement{"cascade", ID_WINDOW_CASCADE}, Arrangement{"tile", ID_WINDOW_TILE_HORZ}}) {
    ASSERT_TRUE(frame->ExecuteCommand(a.command));
    QApplication::processEvents();
    QTest::qWait(300);
    Shot(a.name);
    for (QMdiSubWindow* window : area->subWindowList()) ExpectTabBarsInside(window, a.name);
  }
}

// Counts the activations of a window as the window manager hands them out.
class CActivationCounter : public QObject {
public:
  explicit CActivationCounter(QWidget* window) : m_window(window) { window->installEventFilter(this); }
  ~CActivationCounter() override { m_window->removeEventFilter(this); }
  int Count() const { return m_count; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::WindowActivate) ++m_count;
    return false;
  }

private:
  QWidget* m_window;
  int m_count = 0;
};

// A failed import (its progress window takes the activation, the main window is minimised and comes
// back) and Options > OK (a modal sheet) leave the project that was active active, once the window
// manager has made the main window active again and what that activation set going has run.
TEST_F(DesktopWindowsTest, AFailedImportAndOptionsOkKeepTheActiveProject) {
  CDvdDoc* first = Import("pal_menus");
  CDvdDoc* second = Import("pal_simple");
  ASSERT_TRUE(first && second);
  testsupport::TempDir scratch;
  const std::filesystem::path empty = scratch / "empty";
  std::filesystem::create_directories(empty);
  // File > Import DVD is answered with the empty folder.
  testsupport::ServiceValue picker(&CAppServices::folderPicker, CAppServices::FolderPicker(
      [&](const std::string&, const std::string&) { return empty.string(); }));
  struct Step {
    const char* name;
    std::size_t boxes;  // the boxes the step shows: the import's problems box
    std::function<void()> run;
  };
  const Step steps[] = {
      {"failed import (Ctrl+I)", 1, [&] { QTest::keyClick(frame, Qt::Key_I, Qt::ControlModifier); }},
      {"Options > OK", 0,
       [&] {
         QTimer::singleShot(0, [] {
           auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
           ASSERT_NE(sheet, nullptr);
           ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
           sheet->accept();
         });
         ASSERT_TRUE(frame->ExecuteCommand(ID_OPTIONS));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    first->GetDvdView()->GetParentFrame()->ActivateFrame();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_EQ(frame->MDIGetActive()->GetActiveDocument(), first);
    const CActivationCounter activations(frame);
    const std::size_t boxesBefore = boxes.Texts().size();
    step.run();
    // The main window lost the activation to the step's window and has it back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.Count() > 0 && frame->isActiveWindow(); }, 10000));
    // What the activation posted (the area's choice of a window, the restore after it) has run.
    QApplication::processEvents();
    Shot("active-project");
    ASSERT_NE(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(frame->MDIGetActive()->GetActiveDocument(), first);
    EXPECT_EQ(app.GetDocuments().size(), 2u);
    EXPECT_EQ(boxes.Texts().size(), boxesBefore + step.boxes);
  }
}

// The window manager's word on a window: whether it has hidden (minimised) it.
bool XHidden(const QWidget* window) {
  QProcess info;
  info.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_STATE"});
  if (!info.waitForFinished(10000)) return false;
  return QString::fromLocal8Bit(info.readAllStandardOutput()).contains("_NET_WM_STATE_HIDDEN");
}

// Cancels the named operation the way a user does: its progress window is paused as it shows, and
// cancelled once the window manager has put the main window aside.
class CancelWhenAside : public QObject {
public:
  CancelWhenAside(std::string title, QWidget* main) : m_title(std::move(title)), m_main(main) {
    qApp->installEventFilter(this);
  }
  ~CancelWhenAside() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* wnd = dynamic_cast<CProgressWnd*>(watched);
    if (wnd && event->type() == QEvent::Show && wnd->GetTitle() == m_title && !m_seen) {
      m_seen = true;
      wnd->OnPause();
      QPointer<CProgressWnd> progress(wnd);
      auto* poll = new QTimer(this);
      connect(poll, &QTimer::timeout, this, [this, poll, progress] {
        if (!progress || !XHidden(m_main)) return;
        poll->stop();
        progress->OnCancel();
      });
      poll->start(50);
    }
    return false;
  }

private:
  std::string m_title;
  QWidget* m_main;
  bool m_seen = false;
};

// The main window steps aside while an export runs and comes back as the user left it after a
// cancel: maximised stays maximised, a placed window comes back at its place and size.
TEST_F(DesktopWindowsTest, TheMainWindowComesBackAsItWasAfterACancelledExport) {
  CDvdDoc* doc = Import("pal_simple");
  ASSERT_NE(doc, nullptr);
  testsupport::TempDir scratch;
  testsupport::ServiceValue picker(&CAppServices::folderPicker, CAppServices::FolderPicker(
      [&](const std::string&, const std::string&) { return scratch.Path().string(); }));
  struct Case {
    const char* name;
    bool maximized;
  } cases[] = {{"maximised", true}, {"placed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.maximized) {
      frame->showMaximized();
      ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized() && XGeometry(frame).width() > 1200; }, 10000));
    } else {
      frame->showNormal();
      frame->setGeometry(170, 140, 1000, 720);
      ASSERT_TRUE(QTest::qWaitFor([&] { return XGeometry(frame).size() == QSize(1000, 720); }, 10000));
    }
    QTest::qWait(200);
    const QRect before = XGeometry(frame);
    {
      // The cancel's box is a real one, closed once it is on screen.
      const CMessageBox::Answerer answerer = CMessageBox::SetAnswerer({});
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()); box && box->isVisible())
          box->accept();
      });
      closer.start(500);
      CancelWhenAside cancel("Exporting DVD ... ", frame);
      doc->OnExportDvd();
      CMessageBox::SetAnswerer(answerer);
    }
    const auto same = [&] {
      return !frame->isMinimized() && frame->isMaximized() == c.maximized && XGeometry(frame) == before;
    };
    EXPECT_TRUE(QTest::qWaitFor(same, 10000));
    QTest::qWait(300);
    Shot(c.maximized ? "export-cancelled-maximised" : "export-cancelled-placed");
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frame->isMaximized(), c.maximized);
    const QRect after = XGeometry(frame);
    EXPECT_EQ(after, before) << after.x() << "," << after.y() << " " << after.width() << "x" << after.height()
                             << " was " << before.x() << "," << before.y() << " " << before.width() << "x"
                             << before.height();
  }
}

// A menu's Buttons list shows each column as wide as what it shows; what the pane cannot show is
// reached by scrolling sideways.
TEST_F(DesktopWindowsTest, TheButtonsPaneShowsWholeColumns) {
  CDvdDoc* doc = Import("pal_menus");
  ASSERT_NE(doc, nullptr);
  CDvdView* view = doc->GetDvdView();
  const CPgc* pgc = testsupport::DiscOf(doc).GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
  ASSERT_NE(view->GetTreeView().SelectNode(pgc), nullptr);
  QDockWidget* pane = nullptr;
  for (QDockWidget* bar : view->findChildren<QDockWidget*>())
    if (bar->windowTitle() == "Buttons") pane = bar;
  ASSERT_NE(pane, nullptr);
  pane->raise();
  auto* buttons = dynamic_cast<CButtonsView*>(pane->widget());
  ASSERT_NE(buttons, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->isVisible() && buttons->GetList()->GetItemCount() > 0; }, 10000));
  QApplication::processEvents();
  Shot("buttons-pane");
  CTreeListCtrl* list = buttons->GetList();
  for (int c = 0; c + 1 < list->GetColumnCount(); ++c) {
    SCOPED_TRACE(list->GetColumnCaption(c));
    EXPECT_GE(list->GetColumnWidth(c), list->GetWidthForAllRows(c));
  }
  EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), list->GetTotalColumnWidth());
  // The pane took the room its columns ask for, up to half the view beside it.
  const auto* panes = qobject_cast<const QMainWindow*>(pane->parentWidget());
  ASSERT_NE(panes, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return pane->width() >= std::min(buttons->sizeHint().width(), panes->width() / 2) - 4; }, 5000))
      << pane->width() << " for " << buttons->sizeHint().width();
}

}  // namespace
