// The debugger frame drives the player: a run through commands that are not shown, a navigation loop
// that breaks the run without holding up the interface, the step buttons and the history list, the
// remote keys, the commands while running, a question that breaks the run before it is asked, and a
// run that says why it stopped.
#include "DvdGui/debugger/DbgFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "DVD/commands/CommandGroup.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/debugger/BreakPointsDlg.h"
#include "DvdGui/debugger/PlaybackHistoryCtrl.h"
#include "DvdGui/debugger/PlaybackHistoryDlg.h"
#include "DvdGui/debugger/PlaybackLocationDlg.h"
#include "DvdGui/debugger/RegistersWnd.h"
#include "DvdGui/debugger/RemoteButton.h"
#include "DvdGui/debugger/RemoteDlg.h"
#include "DvdGui/debugger/SystemRegistersWnd.h"
#include "DvdGui/framework/CmdUI.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "DvdGui/structure/PgcView.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/navplayer/NavPlayerTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

class TestFrame : public CDbgFrame {
public:
  using CDbgFrame::AskUser;
  using CDbgFrame::CDbgFrame;
};

void StoreActions(int command, int cell) {
  platform::WriteProfileInt("Settings", "DBG_BP_CMD", command);
  platform::WriteProfileInt("Settings", "DBG_BP_CELL", cell);
}

// Runs the event loop until done() or the deadline; false at the deadline. The deadline only guards
// against a hang: a run under ThreadSanitizer on a loaded machine took more than 10 s.
template <typename Done>
bool Pump(Done done, int deadlineMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

bool Enabled(CDbgFrame& frame, std::uint32_t id) {
  CCmdUI ui(id);
  frame.OnCmdMsg(id, &ui);
  return ui.m_enabled;
}

// First Play jumps to title 1, whose one cell plays and whose post command links to its own PGC
// (a post command may not use LinkTopPGC itself).
struct LoopDisc {
  LoopDisc() {
    CPgc& pgc = disc.AddTitlePgc(1);
    pgc.GetPostCommands().Add(cmdtest::Link(INSTR_LINK_PGC, 1));
    disc.AddTitle(0);
    disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  }
  navtest::Disc disc;
};

// The running program whose debugger plays cells through a preview that reaches their end when
// asked (with programPreview, through the program's own preview player that the project windows
// share), asks for no "Player Settings" and breaks after every step; gone with its projects.
struct DebuggingApp {
  explicit DebuggingApp(bool programPreview = false) {
    platform::WriteProfileInt("Settings", "DSD_SH", 0);
    StoreActions(STEP_BREAK, STEP_BREAK);
    if (!programPreview)
      factory.emplace(&CAppServices::dbgFrameFactory, [this] { return std::make_unique<TestFrame>(&port); });
    app = std::make_unique<CDvdGuiApp>();
  }
  ~DebuggingApp() {
    boxes.Push(MessageBoxAnswer::No);
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  // A new project of the test disc, its window shown; null when it did not open.
  CDvdDoc* Open(const char* disc) {
    auto* doc = dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile(""));
    CProgressWndSink progress;
    if (!doc || !doc->ImportFolder(testsupport::DiscDir(disc).string(), progress)) return nullptr;
    doc->GetDvdView()->OnUpdate(nullptr, 0);
    return doc;
  }
  // The debugger of the project, started with F5 through the active main window; null when none.
  CDbgFrame* Debug(CDvdDoc* doc) {
    CMainFrame* main = app->GetMainWnd();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main)) return nullptr;
    QTest::keyClick(main, Qt::Key_F5);
    return doc->GetDebugFrame();
  }
  // The program started, a new project of the test disc and its debugger started; null when one
  // of them did not open.
  CDbgFrame* DebugDisc(const char* disc) {
    if (!app->InitInstance({"quillmoor"})) return nullptr;
    CDvdDoc* doc = Open(disc);
    return doc ? Debug(doc) : nullptr;
  }
  // A key of the debugger's remote, clicked as the user clicks it.
  static void Press(CDbgFrame& frame, std::int32_t code) {
    QTest::mouseClick(frame.GetRemotePane()->GetKey(code), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Go (F5 through the main window) until the player waits for input, when Go is disabled; the state
  // that waits, null when the player does not wait.
  const CNavPlayerState* GoToTheWait(CDbgFrame& frame) {
    for (int i = 0; i < 200 && Enabled(frame, ID_DEBUG_GO); ++i) QTest::keyClick(app->GetMainWnd(), Qt::Key_F5);
    const CNavPlayerState* state = frame.GetCurrentState();
    return state && state->waitingForInput ? state : nullptr;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  mediatest::CFakePort port;
  std::optional<testsupport::ServiceValue<CAppServices::DbgFrameFactory>> factory;
  std::unique_ptr<CDvdGuiApp> app;
};

}  // namespace

TEST(DbgFrameTest, ALoopBreaksTheRunWithoutHoldingUpTheInterface) {
  testsupport::SettingsSandbox settings;
  StoreActions(STEP_DONT_SHOW, STEP_FASTFORWARD);
  LoopDisc d;
  mediatest::CFakePort port;
  TestFrame frame(&port);
  frame.GetPlayer().Start(d.disc.Dvd(), d.disc.settings);

  // The interface thread's own timer keeps its pace while the run goes round the loop.
  QElapsedTimer clock;
  qint64 last = 0, longestGap = 0;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, clock.elapsed() - last);
    last = clock.elapsed();
  });
  clock.start();
  beat.start(50);
  frame.Run();
  // The preview reaches the end of each cell it fast-forwards.
  ASSERT_TRUE(Pump([&] {
    if (port.IsPlaying()) port.EndOfStream();
    return !frame.IsRunning();
  }));
  beat.stop();
  EXPECT_TRUE(frame.GetPlayer().IsLoopFound());
  // A blocking pause after the found loop would hold the interface for 2 s; the pace itself depends
  // on the machine's load, so the bound stays well clear of it.
  RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
  EXPECT_LT(longestGap, 1000);
  EXPECT_LT(clock.elapsed(), 8000) << "the run ends on the loop";
  // The last new state is shown: the post command whose link would play the cell again.
  ASSERT_NE(frame.GetCurrentState(), nullptr);
  EXPECT_EQ(frame.GetCurrentState()->location.m_fieldId, LOC_POST);
  EXPECT_EQ(frame.GetLocationPane()->GetVisibleView(), frame.GetLocationPane()->GetCommandList());
  EXPECT_FALSE(frame.IsTimerActive());
  // Go again meets the same loop at once.
  const std::int32_t count = frame.GetPlayer().GetStateCount();
  frame.Run();
  ASSERT_TRUE(Pump([&] {
    if (port.IsPlaying()) port.EndOfStream();
    return !frame.IsRunning();
  }));
  EXPECT_EQ(frame.GetPlayer().GetStateCount(), count);
}

TEST(DbgFrameTest, CommandsNotShownUpdateOnlyTheHistoryUntilAShownStep) {
  testsupport::SettingsSandbox settings;
  StoreActions(STEP_DONT_SHOW, STEP_BREAK);
  navtest::Disc disc;
  CPgc& title = disc.AddTitlePgc(1);
  for (std::uint16_t i = 1; i <= 5; ++i)
    title.GetPreCommands().Add(CCommandBytes::MakeSet(static_cast<std::uint8_t>(i), SET_ASSIGN, i, true));
  disc.AddTitle(0);
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  mediatest::CFakePort port;
  TestFrame frame(&port);
  frame.GetPlayer().Start(disc.Dvd(), disc.settings);
  frame.Run();
  EXPECT_TRUE(frame.IsRunning());
  EXPECT_TRUE(frame.IsFastStepping());
  EXPECT_EQ(frame.GetLocationPane()->GetNotesText(), "Playback started") << "the location pane shows no step yet";
  EXPECT_EQ(frame.GetHistoryPane()->GetList()->GetItemCount() > 0, true);
  EXPECT_FALSE(Enabled(frame, ID_DEBUG_GO)) << "a second Go while running";
  EXPECT_TRUE(Enabled(frame, ID_DEBUG_BREAK));

  // A preview notice while fast stepping is ignored.
  CCellViewNotify notice;
  notice.hdr.code = CVN_POSITION_CHANGED;
  notice.vobu = 3;
  const std::int32_t before = frame.GetPlayer().GetStateCount();
  frame.OnNotify(CPlaybackLocationDlg::kCellViewId, &notice.hdr);
  EXPECT_EQ(frame.GetPlayer().GetStateCount(), before);

  ASSERT_TRUE(Pump([&] { return !frame.IsRunning(); }));
  EXPECT_FALSE(frame.IsFastStepping());
  EXPECT_EQ(frame.GetCurrentState()->location.m_node->GetType(), NODE_PGC_BLOCK) << "the cell breaks";
  EXPECT_TRUE(frame.GetLocationPane()->IsPreviewShown());
  EXPECT_EQ(frame.GetRegistersPane()->GetValueText(5), " 5 ");
  EXPECT_TRUE(frame.GetRegistersPane()->IsMarkedChanged(5));
  EXPECT_TRUE(Enabled(frame, ID_DEBUG_GO));
}

TEST(DbgFrameTest, StepButtonsHistoryAndRemoteKeysMoveThePlayer) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  StoreActions(STEP_BREAK, STEP_BREAK);
  LoopDisc d;
  mediatest::CFakePort port;
  TestFrame frame(&port);
  frame.GetPlayer().Start(d.disc.Dvd(), d.disc.settings);
  for (int i = 0; i < 3; ++i) frame.Step();
  const std::int32_t count = frame.GetPlayer().GetStateCount();
  ASSERT_GE(count, 3);
  ASSERT_EQ(frame.GetPlayer().GetCurrentIndex(), count - 1);

  NMHDR step;
  auto send = [&](std::uintptr_t id, std::int32_t code) {
    step.code = code;
    return frame.OnNotify(id, &step);
  };
  send(CPlaybackLocationDlg::kPaneId, LOCATION_LAST_STEP);
  EXPECT_EQ(frame.GetPlayer().GetCurrentIndex(), count - 1);
  send(CPlaybackLocationDlg::kPaneId, LOCATION_FIRST_STEP);
  EXPECT_EQ(frame.GetPlayer().GetCurrentIndex(), 0);
  send(CPlaybackLocationDlg::kPaneId, LOCATION_PREVIOUS_STEP);
  EXPECT_EQ(frame.GetPlayer().GetCurrentIndex(), 0) << "clamped at the first state";
  send(CPlaybackLocationDlg::kPaneId, LOCATION_LAST_STEP);
  EXPECT_EQ(frame.GetPlayer().GetCurrentIndex(), count - 1);

  CHistoryNotify pick;
  pick.hdr.code = CPlaybackHistoryCtrl::kGoToState;
  pick.index = 1;
  frame.OnNotify(CPlaybackHistoryCtrl::kListId, &pick.hdr);
  EXPECT_EQ(frame.GetPlayer().GetCurrentIndex(), 1);
  EXPECT_EQ(frame.GetPlayer().GetStateCount(), count) << "going to a state keeps the history";

  // With the command list shown, an arrow key reaches no window; Title still goes to the player.
  frame.GoToStep(0);
  ASSERT_FALSE(frame.GetLocationPane()->IsPreviewShown());
  EXPECT_EQ(frame.GetRemotePane()->SendKey(REMOTE_LEFT), 0);
  EXPECT_FALSE(frame.GetPlayer().RemoteTitleMenu()) << "the disc has no title menu";
  frame.GetRemotePane()->SendKey(REMOTE_TITLE);
  EXPECT_EQ(frame.GetPlayer().GetStateCount(), count);

  // F10 while running leaves run mode.
  StoreActions(STEP_PAUSE_2S, STEP_PAUSE_2S);
  frame.GetBreakPointsPane()->LoadSettings();
  frame.Run();
  ASSERT_TRUE(frame.IsRunning());
  EXPECT_TRUE(Enabled(frame, ID_DEBUG_STEP));
  frame.OnCmdMsg(ID_DEBUG_STEP, nullptr);
  EXPECT_FALSE(frame.IsRunning());
  EXPECT_FALSE(frame.IsTimerActive());
}

// A title of two PGCs linked both ways, a chapter at each program: after the NextPGC link at the end of
// the first and after the remote's Prev back across it, the System Registers pane shows the title,
// PGC and chapter of the cell that plays.
TEST(DbgFrameTest, SystemRegistersFollowLinkedPgcs) {
  testsupport::SettingsSandbox settings;
  StoreActions(STEP_BREAK, STEP_BREAK);
  navtest::Disc disc;
  CPgc& first = disc.AddTitlePgc(2);
  CPgc& second = disc.AddTitlePgc(2);
  first.SetLink(PGC_FIELD_NEXT, 2);
  second.SetLink(PGC_FIELD_PREVIOUS, 1);
  disc.AddTitle(0);
  for (std::uint16_t p = 0; p < 2; ++p) disc.Vts().GetTitles().GetTitle(0)->AddChapter(CChapter{1, p});
  disc.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  mediatest::CFakePort port;
  TestFrame frame(&port);
  frame.GetPlayer().Start(disc.Dvd(), disc.settings);
  for (int i = 0; i < 20 && frame.GetCurrentState()->GetCurrentPgc() != &second; ++i) frame.Step();
  ASSERT_EQ(frame.GetCurrentState()->GetCurrentPgc(), &second);
  // Registers 4 to 7: VMG title, VTS title, PGC, chapter.
  auto shown = [&frame] {
    std::vector<std::string> values;
    for (int i = SPRM_VMG_TITLE; i <= SPRM_CHAPTER; ++i) values.push_back(frame.GetSystemRegistersPane()->GetValueText(i));
    return values;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{" 1 ", " 1 ", " 2 ", " 3 "}));
  frame.GetRemotePane()->SendKey(REMOTE_PREV);
  ASSERT_EQ(frame.GetCurrentState()->GetCurrentPgc(), &first);
  EXPECT_EQ(shown(), (std::vector<std::string>{" 1 ", " 1 ", " 1 ", " 2 "}));
}

TEST(DbgFrameTest, AQuestionBreaksTheRunBeforeItIsAsked) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  boxes.Push(MessageBoxAnswer::Yes);
  StoreActions(STEP_PAUSE_2S, STEP_BREAK);
  navtest::Disc disc;
  disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(1, SET_ASSIGN, 1, true));
  disc.FirstPlay().GetPreCommands().Add(CCommandBytes::MakeSet(2, SET_ASSIGN, 1, true));
  disc.FirstPlay().AddProgram();
  mediatest::CFakePort port;
  TestFrame frame(&port);
  frame.GetPlayer().Start(disc.Dvd(), disc.settings);
  frame.Run();
  ASSERT_TRUE(frame.IsRunning());
  ASSERT_TRUE(frame.IsTimerActive());
  EXPECT_TRUE(frame.AskUser("Assume that correct password is entered?"));
  EXPECT_FALSE(frame.IsRunning());
  EXPECT_FALSE(frame.IsTimerActive());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Assume that correct password is entered?"});
}

// A run that cannot go on says why, in the shown state's notes and in the main window's status bar:
// a loop (and where it returns to), the end of playback, a wait for input. F5 reaches the debugger as
// the application delivers it, through the main window. Go again on a loop meets it again and says so
// again.
TEST(DbgFrameTest, ARunSaysWhyItStopped) {
  struct Case {
    const char* name;
    const char* disc;
    bool loop;           // title 1's PGC links to itself after its cells
    const char* reason;  // the start of the status text
    bool canGo;
  } cases[] = {
      {"loop", "pal_simple", true, "Loop found: the next step returns to VTS 1/PGC 1/", true},
      {"end", "pal_simple", false, "Playback ended: nothing more to run", false},
      {"wait", "pal_menus", false, "Waiting for user input: a button or a remote key goes on", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!testsupport::DiscPresent(c.disc)) GTEST_SKIP() << c.disc << " was not built";
    CMainFrame* main = nullptr;
    testsupport::SettingsSandbox settings;
    testsupport::MessageBoxAnswers boxes;
    platform::WriteProfileInt("Settings", "DSD_SH", 0);
    StoreActions(STEP_DONT_SHOW, STEP_FASTFORWARD);
    // The debugger plays its cells through a preview that reaches their end when asked.
    mediatest::CFakePort port;
    testsupport::ServiceValue<CAppServices::DbgFrameFactory> factory(
        &CAppServices::dbgFrameFactory, [&port] { return std::make_unique<TestFrame>(&port); });
    auto resting = [&](const std::string& reason) {
      return Pump([&] {
        if (port.IsPlaying()) port.EndOfStream();
        return main->statusBar()->currentMessage().toStdString().rfind(reason, 0) == 0;
      });
    };
    auto app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    main = app->GetMainWnd();
    auto* doc = dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile(""));
    ASSERT_NE(doc, nullptr);
    {
      CProgressWndSink progress;
      ASSERT_TRUE(doc->ImportFolder(testsupport::DiscDir(c.disc).string(), progress));
    }
    doc->GetDvdView()->OnUpdate(nullptr, 0);
    if (c.loop) {
      CCommandGroup& post = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0)->GetPostCommands();
      post.Insert(0, cmdtest::Link(INSTR_LINK_PGC, 1));
    }
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto status = [&] { return main->statusBar()->currentMessage().toStdString(); };

    QTest::keyClick(main, Qt::Key_F5);
    CDbgFrame* frame = doc->GetDebugFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(resting(c.reason)) << status();
    ASSERT_NE(frame->GetCurrentState(), nullptr);
    EXPECT_EQ(frame->GetCurrentState()->notes.back(), status());
    EXPECT_EQ(Enabled(*frame, ID_DEBUG_GO), c.canGo);
    {
      // The history shows whole lines: "States" is as wide as its longest line, and what the pane
      // cannot show is reached by scrolling sideways.
      QCoreApplication::processEvents();
      CPlaybackHistoryCtrl* list = frame->GetHistoryPane()->GetList();
      ASSERT_TRUE(list->isVisible());
      const int longest = list->GetWidthForAllRows(CPlaybackHistoryCtrl::kStatesColumn);
      EXPECT_GT(longest, 0);
      EXPECT_GE(list->GetColumnWidth(CPlaybackHistoryCtrl::kStatesColumn), longest);
      EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), list->GetTotalColumnWidth());
    }
    if (!frame->GetCurrentState()->location.m_node) {
      EXPECT_NE(frame->GetLocationPane()->GetNotesText().find(status()), std::string::npos);
    }
    if (c.loop) {
      const std::int32_t count = frame->GetPlayer().GetStateCount();
      main->statusBar()->clearMessage();
      ASSERT_EQ(status(), "Ready");
      QTest::keyClick(main, Qt::Key_F5);
      EXPECT_TRUE(resting(c.reason)) << status();
      EXPECT_EQ(frame->GetPlayer().GetStateCount(), count);
      const std::vector<std::string>& notes = frame->GetCurrentState()->notes;
      EXPECT_EQ(std::count(notes.begin(), notes.end(), status()), 1) << "said once in the notes";
    }
    // Stopping the debugger gives the status bar back.
    ASSERT_TRUE(main->ExecuteCommand(ID_DEBUG_STOP));
    EXPECT_EQ(status(), "Ready");
    boxes.Push(MessageBoxAnswer::No);
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
}

// The remote's keys where a menu waits for input, clicked as the user clicks them: the title menu
// pal_menus starts in has nowhere to go but its buttons, so every key leaves that wait alone; its
// button 4 (chosen with the arrows and Select) leads to the title set's root menu. There Title, and
// then in the title menu Menu, call the other menu, which plays on: F10, F5 (through the main window)
// and the remote's Select go on from there, and no row of the history and no location row is left
// without its place. Each Go breaks after one step.
TEST(DbgFrameTest, MenuKeysFromAWaitingMenuPlayTheMenuOn) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  DebuggingApp program;
  CDbgFrame* frame = program.DebugDisc("pal_menus");
  ASSERT_NE(frame, nullptr);
  CMainFrame* main = program.app->GetMainWnd();
  auto press = [&](std::int32_t code) { DebuggingApp::Press(*frame, code); };
  auto goToTheWait = [&] { return program.GoToTheWait(*frame) != nullptr; };
  auto placeText = [](const CNavPlayerState& state) {
    std::string text, label;
    state.GetLocationText(text, label);
    return text;
  };
  ASSERT_TRUE(goToTheWait());
  ASSERT_EQ(frame->GetCurrentState()->GetCurrentPgc()->GetDomain(), DOMAIN_VMGM);
  ASSERT_TRUE(frame->GetLocationPane()->IsPreviewShown());
  // In the title menu at the start nothing is there to go to but its buttons (one above the other,
  // the first highlighted): the keys leave the wait as it is and move the highlight only.
  struct Wait {
    const char* name;
    std::int32_t key;
    int highlighted;
  } waits[] = {
      {"Prev: no PrevPGC link", REMOTE_PREV, 1},   {"Next: no NextPGC link", REMOTE_NEXT, 1},
      {"Title: nothing to resume", REMOTE_TITLE, 1}, {"Menu: no title set played", REMOTE_MENU, 1},
      {"Left: its own neighbour", REMOTE_LEFT, 1},   {"Right: its own neighbour", REMOTE_RIGHT, 1},
      {"Up: round to the last", REMOTE_UP, 4},       {"Down: round to the first", REMOTE_DOWN, 1},
      {"Down", REMOTE_DOWN, 2},                      {"Down", REMOTE_DOWN, 3},
      {"Down", REMOTE_DOWN, 4},
  };
  const std::int32_t count = frame->GetPlayer().GetStateCount();
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.name);
    press(w.key);
    EXPECT_EQ(frame->GetPlayer().GetStateCount(), count);
    EXPECT_TRUE(frame->GetCurrentState()->waitingForInput);
    EXPECT_EQ(frame->GetCurrentState()->registers.sprm[SPRM_HIGHLIGHTED_BUTTON], w.highlighted * kButtonUnit);
    EXPECT_FALSE(Enabled(*frame, ID_DEBUG_GO));
  }
  press(REMOTE_SELECT);
  ASSERT_TRUE(goToTheWait());
  ASSERT_EQ(frame->GetCurrentState()->GetCurrentPgc()->GetDomain(), DOMAIN_VTSM);

  struct Case {
    const char* name;
    std::int32_t key;
    const char* note;
    std::uint8_t domain;  // where the called menu waits
  } cases[] = {
      {"Title from the root menu", REMOTE_TITLE, "Start PGC 1 in VMG/Menu en", DOMAIN_VMGM},
      {"Menu from the title menu", REMOTE_MENU, "Start PGC 1 in VTS 1/Menu en", DOMAIN_VTSM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A Down first: the root menu keeps button 2 highlighted for the Select at the end.
    if (c.key == REMOTE_MENU) press(REMOTE_DOWN);
    const std::int32_t before = frame->GetPlayer().GetCurrentIndex();
    press(c.key);
    const CNavPlayerState& called = *frame->GetCurrentState();
    ASSERT_EQ(frame->GetPlayer().GetCurrentIndex(), before + 1);
    EXPECT_TRUE(navtest::HasNote(called, c.note)) << navtest::Joined(called.notes);
    EXPECT_FALSE(called.waitingForInput);
    EXPECT_NE(placeText(called), "undefined (err)");
    EXPECT_EQ(frame->GetLocationPane()->GetLocationText(), "  " + called.location.GetText());
    EXPECT_TRUE(Enabled(*frame, ID_DEBUG_GO));
    EXPECT_TRUE(Enabled(*frame, ID_DEBUG_STEP));
    // F10 and F5 both go on; the menu's own wait ends the road.
    QTest::keyClick(main, Qt::Key_F10);
    EXPECT_EQ(frame->GetPlayer().GetCurrentIndex(), before + 2);
    ASSERT_TRUE(goToTheWait()) << placeText(*frame->GetCurrentState()) << "\n"
                               << navtest::Joined(frame->GetCurrentState()->notes);
    const CNavPlayerState& waiting = *frame->GetCurrentState();
    EXPECT_EQ(waiting.GetCurrentPgc()->GetDomain(), c.domain);
    EXPECT_EQ(placeText(waiting), "block 1 (waiting for user input)");
    EXPECT_TRUE(frame->GetLocationPane()->IsPreviewShown());
  }
  // No state of the session stands at a place without a name.
  for (std::int32_t i = 0; i < frame->GetPlayer().GetStateCount(); ++i)
    EXPECT_NE(placeText(*frame->GetPlayer().GetState(i)), "undefined (err)") << "state " << i;

  // The remote's Select (OK) activates the root menu's highlighted button (the Down before Menu
  // chose button 2): the session goes on into the title.
  const std::int32_t before = frame->GetPlayer().GetCurrentIndex();
  press(REMOTE_SELECT);
  EXPECT_EQ(frame->GetPlayer().GetCurrentIndex(), before + 1);
  EXPECT_TRUE(navtest::HasNote(*frame->GetCurrentState(), "Button 2 activated"))
      << navtest::Joined(frame->GetCurrentState()->notes);
  EXPECT_TRUE(Enabled(*frame, ID_DEBUG_GO));

  ASSERT_TRUE(main->ExecuteCommand(ID_DEBUG_STOP));
}

// A remote key starts a new run: a menu played again after the keys, with the registers of an earlier
// visit, plays and waits again rather than being reported as a loop. In pal_menus the root menu's
// Title calls the VMG menu, whose button 4 (Up from button 1, then Select) leads back to the root
// menu; the second round repeats the first state for state, and each Go still ends at the menu's wait.
TEST(DbgFrameTest, MenusPlayedAgainAfterTheKeysWaitAgain) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  DebuggingApp program;
  CDbgFrame* frame = program.DebugDisc("pal_menus");
  ASSERT_NE(frame, nullptr);
  CMainFrame* main = program.app->GetMainWnd();
  auto press = [&](std::int32_t code) { DebuggingApp::Press(*frame, code); };
  // The domain of the menu that waits after Go.
  auto goToTheWait = [&]() -> int {
    const CNavPlayerState* state = program.GoToTheWait(*frame);
    EXPECT_FALSE(frame->GetPlayer().IsLoopFound()) << main->statusBar()->currentMessage().toStdString();
    return state && state->GetCurrentPgc() ? state->GetCurrentPgc()->GetDomain() : -1;
  };
  ASSERT_EQ(goToTheWait(), DOMAIN_VMGM);
  press(REMOTE_UP);
  press(REMOTE_SELECT);
  ASSERT_EQ(goToTheWait(), DOMAIN_VTSM);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    press(REMOTE_TITLE);
    ASSERT_EQ(goToTheWait(), DOMAIN_VMGM);
    press(REMOTE_UP);
    press(REMOTE_SELECT);
    ASSERT_EQ(goToTheWait(), DOMAIN_VTSM);
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString().rfind("Loop found", 0), std::string::npos);
  }
  ASSERT_TRUE(main->ExecuteCommand(ID_DEBUG_STOP));
}

// The picture's info names the sub-picture stream the preview plays, or none. The debugger and the
// project window play through the program's one preview player: pal_simple has no sub-picture
// stream, so the debugger's picture of its title plays none, and the project window's picture reads
// none too during the session and names no stream that is none after it; in pal_menus the title menu
// plays stream 0, which First Play's "subtitle = 64" turns on.
TEST(DbgFrameTest, ThePictureInfoNamesTheSubpictureStreamPlayedOrNone) {
  struct Case {
    const char* disc;
    const char* subpicture;  // the end of the info text while the debugger's picture plays
  } cases[] = {
      {"pal_simple", "subpicture: none "},
      {"pal_menus", "subpicture: {0xBD:0x20} "},
  };
  auto subpictureOf = [](const CCellView& picture) {
    const std::string text = picture.GetPlayerInfoText();
    const std::size_t at = text.find("subpicture: ");
    return at == std::string::npos ? text : text.substr(at);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disc);
    if (!testsupport::DiscPresent(c.disc)) GTEST_SKIP() << c.disc << " was not built";
    DebuggingApp program(true);
    ASSERT_TRUE(program.app->InitInstance({"quillmoor"}));
    CMainFrame* main = program.app->GetMainWnd();
    CDvdDoc* doc = program.Open(c.disc);
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    view->GetTreeView().SelectNode(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0));
    QCoreApplication::processEvents();
    const CCellView* projectPicture = view->GetNodeView().GetPgcView().GetBlockView()->GetCellView();
    ASSERT_NE(projectPicture, nullptr);

    CDbgFrame* frame = program.Debug(doc);
    ASSERT_NE(frame, nullptr);
    for (int i = 0; i < 50 && !frame->GetLocationPane()->IsPreviewShown(); ++i)
      QTest::keyClick(main, Qt::Key_F10);
    ASSERT_TRUE(frame->GetLocationPane()->IsPreviewShown());
    // The player takes a choice of stream on its own thread.
    const CCellView& shown = *frame->GetLocationPane()->GetCellView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return subpictureOf(shown) == c.subpicture; }, 10000)) << subpictureOf(shown);
    EXPECT_EQ(subpictureOf(*projectPicture), c.subpicture);
    ASSERT_TRUE(main->ExecuteCommand(ID_DEBUG_STOP));
    QCoreApplication::processEvents();
    const std::string after = subpictureOf(*view->GetNodeView().GetPgcView().GetBlockView()->GetCellView());
    EXPECT_TRUE(after == "subpicture: none " || after.rfind("subpicture: {0xBD:0x2", 0) == 0 ||
                after.rfind("subpicture: {0xBD:0x3", 0) == 0)
        << after;
  }
}

// The whole road through the project: Go opens the debugger on the project's disc with the stored
// profile, the disc is locked while it runs, the breakpoints pane lists the disc's marks, and Stop
// unlocks it.
TEST(DbgFrameTest, GoDebugsTheProjectLockedUntilStop) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  platform::WriteProfileInt("Settings", "DSD_SH", 0);
  StoreActions(STEP_DONT_SHOW, STEP_BREAK);
  auto app = std::make_unique<CDvdGuiApp>();
  ASSERT_TRUE(app->InitInstance({"quillmoor"}));
  auto* doc = dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile(""));
  ASSERT_NE(doc, nullptr);
  {
    CProgressWndSink progress;
    ASSERT_TRUE(doc->ImportFolder(testsupport::DiscDir("pal_menus").string(), progress));
  }
  doc->GetDvdView()->OnUpdate(nullptr, 0);
  CDvd& disc = testsupport::DiscOf(doc);
  CPgc& title = *disc.GetVts(0)->GetPgcs().GetPgc(0);
  title.SetFlags(title.GetFlags() | NODE_FLAG_BREAKPOINT);

  doc->Go();
  CDbgFrame* frame = doc->GetDebugFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(title.IsEditable());
  EXPECT_EQ(frame->windowTitle().toStdString(), doc->GetTitle() + " - Debug");
  ASSERT_EQ(frame->GetBreakPointsPane()->GetBreakpointList()->count(), 1);
  EXPECT_EQ(frame->GetBreakPointsPane()->GetBreakpointList()->item(0)->text().toStdString(), title.GetPath());
  ASSERT_TRUE(Pump([&] { return !frame->IsRunning(); }));
  ASSERT_NE(frame->GetCurrentState(), nullptr);
  EXPECT_EQ(frame->GetCurrentState()->location.m_node->GetType(), NODE_PGC_BLOCK) << "the first cell breaks";
  EXPECT_TRUE(boxes.Texts().empty()) << "no \"Player Settings\" when it is not asked for";

  // Locate selects the menu PGC that plays in the disc tree of the project window.
  frame->OnLocate();
  const CProjectViewState located = doc->GetDvdView()->GetViewState();
  ASSERT_FALSE(located.tree.path.IsEmpty());
  EXPECT_EQ(located.tree.path[0], disc.GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0)->GetSerial());

  // "&Clear All" works on the locked disc and the pane follows the change notice.
  frame->GetBreakPointsPane()->GetClearAllButton()->click();
  EXPECT_FALSE(title.HasBreakpoint());
  EXPECT_EQ(frame->GetBreakPointsPane()->GetBreakpointList()->count(), 0);

  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_DEBUG_STOP));
  EXPECT_EQ(doc->GetDebugFrame(), nullptr);
  EXPECT_TRUE(title.IsEditable());
  app.reset();
  testsupport::ProcessDeferredDeletes();
}

// With three projects open, a session started on the third gives back the third project's window
// when it ends, however it ends: Shift+F5 in the debugger, Shift+F5 after going back to the project's
// window, or the debugger window closed. What the user does next (Ctrl+S, Ctrl+E, an edit) acts on
// the project that was debugged. Keys go to the main window, as the application delivers them.
TEST(DbgFrameTest, TheEndOfASessionGivesBackTheDebuggedProjectsWindow) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  DebuggingApp program;
  ASSERT_TRUE(program.app->InitInstance({"quillmoor"}));
  CMainFrame* main = program.app->GetMainWnd();
  std::vector<CDvdDoc*> projects;
  for (int i = 0; i < 3; ++i) {
    projects.push_back(program.Open("pal_menus"));
    ASSERT_NE(projects.back(), nullptr);
  }
  CDvdDoc* debugged = projects[2];
  CMDIChildWnd* window = debugged->GetDvdView()->GetParentFrame();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  auto activeProject = [&]() -> CDocument* {
    CMDIChildWnd* active = main->MDIGetActive();
    return active ? active->GetActiveDocument() : nullptr;
  };

  struct Way {
    const char* name;
    std::function<void(CDbgFrame*)> end;
  };
  const Way ways[] = {
      {"Shift+F5 in the debugger", [&](CDbgFrame*) { QTest::keyClick(main, Qt::Key_F5, Qt::ShiftModifier); }},
      {"Shift+F5 in the project's window",
       [&](CDbgFrame*) {
         window->ActivateFrame();
         ASSERT_EQ(main->MDIGetActive(), window);
         QTest::keyClick(main, Qt::Key_F5, Qt::ShiftModifier);
       }},
      {"the debugger window closed", [&](CDbgFrame* frame) { frame->close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    window->ActivateFrame();
    ASSERT_EQ(activeProject(), debugged);
    QTest::keyClick(main, Qt::Key_F5);
    CDbgFrame* frame = debugged->GetDebugFrame();
    ASSERT_NE(frame, nullptr);
    // Go has shown the place the player stopped at in the project's window: the user goes over to
    // the debugger.
    frame->ActivateFrame();
    ASSERT_EQ(main->MDIGetActive(), frame);
    way.end(frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(debugged->GetDebugFrame(), nullptr);
    EXPECT_EQ(main->MDIGetActive(), window);
    EXPECT_EQ(activeProject(), debugged);
    testsupport::ProcessDeferredDeletes();
    EXPECT_EQ(main->MDIGetActive(), window) << "still after the debugger window is gone";
  }
}
