/*
 * Starts the whole application in a sandbox of settings and checks what start-up does: signal
 * handling, saved layouts, options and the path given on the command line. Most tests run the
 * application inside the test process, some with a spy that notes which path would be opened and
 * how. Those on termination and on a second start run the built program as a child process that
 * shares the sandbox, since they need its exit code or two instances. Such tests wait for the
 * shell-open channel or for the child's end while keeping this process's events running.
 */
#include "DvdGui/app/DvdGuiApp.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "DVD/vob/VobData.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/CommandIds.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "platform/MessageBox.h"
#include "platform/qt/Profile.h"
#include "platform/qt/Settings.h"
#include "platform/qt/ShellOpenChannel.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// Records how each path would be opened, and the undo depth in force at that moment.
class CSpyApp : public CDvdGuiApp {
public:
  struct Opened {
    std::string how;
    std::string path;
    int revisionsToKeep;
  };
  CDvdDoc* ImportDvd(const std::string& folder) override {
    // The options are read at the moment of the call, which shows whether the stored ones were
    // loaded before the path was opened. No document is made.
    opened.push_back({"import", folder, GetServices().options.revisionsToKeep});
    return nullptr;
  }
  CDocument* OpenProjectFile(const std::string& path) override {
    opened.push_back({"open", path, GetServices().options.revisionsToKeep});
    return nullptr;
  }
  std::vector<Opened> opened;
};

class DvdGuiAppTest : public ::testing::Test {
protected:
  // Runs after a test's local application is gone and clears the deletions it left for the event
  // loop, before the sandbox is destroyed.
  void TearDown() override { testsupport::ProcessDeferredDeletes(); }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::FakeModels models;
};

TEST_F(DvdGuiAppTest, FirstStartShowsTheEmptyMainWindowAndWritesTheLayoutVersions) {
  CDvdGuiApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  CMainFrame* frame = app.GetMainWnd();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmoor Pro");
  EXPECT_EQ(frame->GetMenuResourceId(), IDR_MAINFRAME);
  QStringList menus;
  for (QAction* a : frame->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Tools", "&Help"}));
  EXPECT_TRUE(app.GetDocuments().empty());
  // Read while the application is still running, so the versions must have been written at start
  // and not on closing.
  std::string ini = settings.IniText();
  for (const char* line : {"MF_RVER=3\n", "CF_RVER=2\n", "DBF_RVER=3\n"}) EXPECT_NE(ini.find(line), std::string::npos) << ini;
}

// From its start the program takes a write into a pipe or socket whose reader has gone as a failed
// write (EPIPE), not as the signal that would end it with every open project's unsaved changes.
TEST_F(DvdGuiAppTest, AWriteWhoseReaderHasGoneFailsInsteadOfEndingTheProgram) {
  // The handling of a signal belongs to the whole process, and an application started by an
  // earlier test leaves SIGPIPE ignored. The default is put back so that this start has to change
  // it.
  std::signal(SIGPIPE, SIG_DFL);
  CDvdGuiApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &now), 0);
  ASSERT_EQ(now.sa_handler, SIG_IGN);  // else the write below would end this test program
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  // Cleared so that the EPIPE checked below can only come from this write.
  errno = 0;
  EXPECT_EQ(::write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);
}

// Saved layouts of another version go at start; those of the current version stay.
TEST_F(DvdGuiAppTest, StartUpDeletesSavedLayoutsOfAnotherVersion) {
  struct Case {
    const char* name;
    const char* versionValue;
    int stored;  // -1: none
    const char* profile;
    bool kept;
  };
  // The current versions are 2 for CF_RVER and 3 for the other two. CF_RVER governs both CFRMPRGR
  // profiles, DBF_RVER governs DBG and MF_RVER governs QuillmoorPro; a missing value counts as
  // another version.
  const Case cases[] = {
      {"no CF_RVER", "CF_RVER", -1, "CFRMPRGR0", false},
      {"CF_RVER 1", "CF_RVER", 1, "CFRMPRGR0", false},
      {"CF_RVER 1, second pane", "CF_RVER", 1, "CFRMPRGR1", false},
      {"CF_RVER 2", "CF_RVER", 2, "CFRMPRGR0", true},
      {"DBF_RVER 2", "DBF_RVER", 2, "DBG", false},
      {"DBF_RVER 3", "DBF_RVER", 3, "DBG", true},
      {"MF_RVER 2", "MF_RVER", 2, "QuillmoorPro", false},
      {"MF_RVER 3", "MF_RVER", 3, "QuillmoorPro", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sandbox of its own for each case, because every start writes the current versions and the
    // next case would find them.
    testsupport::SettingsSandbox sandbox;
    std::string key = std::string("Docking/Profiles/") + c.profile + "/Bars";
    platform::WriteProfileBinary(key, "State", {1, 2, 3});
    // Only the value under test is stored. The rows that keep a layout therefore also show that
    // the other two versions, though missing, do not delete it.
    if (c.stored >= 0) platform::WriteProfileInt("Settings", c.versionValue, c.stored);
    {
      // The application ends with this block, so the check below sees the settings after start and
      // exit.
      CDvdGuiApp app;
      ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(platform::GetProfileBinary(key, "State", &bytes), c.kept);
    // Done here and not left to TearDown, so that windows of this case are gone before its sandbox
    // is.
    testsupport::ProcessDeferredDeletes();
  }
}

TEST_F(DvdGuiAppTest, StartUpPathIsOpenedByTheRuleWithTheStoredOptions) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "disc" / "VIDEO_TS");
  std::filesystem::create_directories(dir / "My.Disc");
  const std::string d = dir.Path().string();
  struct Case {
    const char* name;
    std::string path;
    std::string how;
    std::string opened;
  };
  // A folder gets a closing slash, and a VOB or IFO file stands for the folder that holds it,
  // whatever the case of its extension. My.Disc is imported because it is a folder on disk,
  // despite its extension. The VOB, IFO and project files are not created here: for them the name
  // decides.
  const std::vector<Case> cases = {
      {"folder", d + "/disc", "import", d + "/disc/"},
      {"no extension", d + "/nothing", "import", d + "/nothing/"},
      {"upper-case VOB", d + "/disc/VIDEO_TS/X.VOB", "import", d + "/disc/VIDEO_TS/"},
      {"lower-case ifo", d + "/disc/VIDEO_TS/x.ifo", "import", d + "/disc/VIDEO_TS/"},
      {"folder with an extension", d + "/My.Disc", "import", d + "/My.Disc/"},
      {"project", d + "/a.qvp", "open", d + "/a.qvp"},
  };
  platform::WriteProfileInt(kOptionsSection, "REV", 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSpyApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor", QString::fromStdString(c.path)}));
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0].how, c.how);
    EXPECT_EQ(app.opened[0].path, c.opened);
    EXPECT_EQ(app.opened[0].revisionsToKeep, 7);
  }
  // With no path on the command line, nothing is opened.
  CSpyApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  EXPECT_TRUE(app.opened.empty());
}

TEST_F(DvdGuiAppTest, SkipBlankFramesTwiceRestoresTheOptionAndItsGlobals) {
  CDvdGuiApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  CMainFrame* frame = app.GetMainWnd();
  // A reference, so the later checks read the value as the command changed it.
  const COptionValues& options = app.GetServices().options;
  ASSERT_TRUE(options.skipBlankFrames);
  ASSERT_TRUE(frame->ExecuteCommand(ID_SKIP_BLANK_FRAMES));
  // The default of -1 tells an entry that was never written from one stored as 0.
  EXPECT_EQ(platform::GetProfileInt(kOptionsSection, "SB", -1), 0);
  EXPECT_FALSE(options.skipBlankFrames);
  EXPECT_FALSE(AppServices().options.skipBlankFrames);  // what the views read
  CCmdUI ui(ID_SKIP_BLANK_FRAMES);
  frame->UpdateCommand(ui);
  EXPECT_EQ(ui.m_check, 0);
  ASSERT_TRUE(frame->ExecuteCommand(ID_SKIP_BLANK_FRAMES));
  EXPECT_EQ(platform::GetProfileInt(kOptionsSection, "SB", -1), 1);
  EXPECT_TRUE(options.skipBlankFrames);
}

TEST_F(DvdGuiAppTest, ResetLayoutWithoutAProjectDeletesTheSavedPaneLayouts) {
  CDvdGuiApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  // Written after the start, since a first start finds no stored versions and would delete these
  // layouts itself.
  for (const char* profile : {"CFRMPRGR0", "CFRMPRGR1", "DBG", "QuillmoorPro"})
    platform::WriteProfileInt(std::string("Docking/Profiles/") + profile + "/Bar0", "Width", 200);
  ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_LAYOUT_RESET));
  // Opened after the command, so that it reads what the reset left behind.
  auto stored = platform::OpenSettings();
  for (const char* gone : {"CFRMPRGR0", "CFRMPRGR1", "DBG"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(stored->contains(QString("Docking/Profiles/%1/Bar0/Width").arg(gone)));
  }
  // The main window's own layout is not among those the reset deletes here.
  EXPECT_TRUE(stored->contains("Docking/Profiles/QuillmoorPro/Bar0/Width"));
  EXPECT_TRUE(app.GetMainWnd()->isVisible());
}

TEST_F(DvdGuiAppTest, AModelBoxRaisedOnAWorkerShowsOnTheInterfaceThread) {
  CDvdGuiApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    platform::ShowMessageBox("Scan", "A VOB file could not be read.", platform::MessageBoxIcon::Warning);
    done = true;
  });
  // Waiting this way keeps the events of this thread running, and the worker's box needs them to
  // be shown. Joining first would block the very thread that has to show it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
  worker.join();
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.text, "A VOB file could not be read.");
  EXPECT_EQ(shown[0].request.caption, "Scan");
  EXPECT_EQ(shown[0].thread, std::this_thread::get_id());
}

QProcessEnvironment ProgramEnvironment(const testsupport::SettingsSandbox& settings) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The settings file lies one folder below the configuration root, so two steps up from it give
  // the root: for root/folder/file that is root. The child then reads and writes the test's own
  // sandbox.
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.IniPath().parent_path().parent_path().string()));
  // Lets the child run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // The exit code is the question here; leaks inside the system's font and display libraries
  // would end a sanitized program with another one.
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

// The program takes signals before it listens for shell opens: once it answers there, it is up.
bool WaitUntilListening(QProcess& program) {
  // Each round tries to connect for up to 100 ms. A program that has ended also stops the wait, so
  // true does not mean it is listening; a crash at start is reported by the caller's exit checks
  // instead of after a minute.
  QLocalSocket probe;
  bool up = QTest::qWaitFor([&] {
    probe.connectToServer(platform::CShellOpenChannel::Name());
    return probe.waitForConnected(100) || program.state() == QProcess::NotRunning;
  }, 60000);
  probe.abort();
  return up;
}

TEST_F(DvdGuiAppTest, TerminationClosesTheWindowLikeExitAndEndsWithZero) {
  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(settings));
  program.start(QUILLMOOR_APP, {});
  ASSERT_TRUE(program.waitForStarted(20000));
  EXPECT_TRUE(WaitUntilListening(program));
  // On Unix this sends SIGTERM. Sent before the program takes signals, it would end it by the
  // signal's default action, and the exit status would be a crash instead of a normal exit.
  program.terminate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_NE(settings.IniText().find("MF_MX=0"), std::string::npos);  // written by the close
}

// A quit request while the moved-file question of a project load is open: the question counts as
// declined, the load ends without a box, and the program ends.
TEST_F(DvdGuiAppTest, TerminationDuringTheMovedFileQuestionEndsTheProgram) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "test discs not built";
  testsupport::TempDir dir;
  const fs::path disc = dir / "disc/VIDEO_TS";
  fs::create_directories(disc);
  // Works on a copy, because the disc is moved away below and the shared test disc must stay where
  // it is.
  for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple")))
    fs::copy_file(entry.path(), disc / entry.path().filename());
  const std::string project = (dir / "moved.qvp").string();
  {
    // The block closes the disc and the archive before the folder is moved, and leaves a project
    // file that refers to the disc's first place.
    CMessageSink sink;
    CDvd dvd;
    ASSERT_TRUE(dvd.ImportFolder(sink, disc.string() + "/", nullptr));
    CArchiveOutStream out;
    ASSERT_TRUE(out.Open(project, nullptr));
    ASSERT_TRUE(dvd.Save(sink, out, nullptr));
    ASSERT_TRUE(out.Commit(nullptr));
  }
  CVobData::ReleaseUnused();
  // Now the folder stored in the project no longer exists, which makes the load ask for it.
  fs::rename(dir / "disc", dir / "elsewhere");

  QProcess program;
  program.setProcessEnvironment(ProgramEnvironment(settings));
  program.start(QUILLMOOR_APP, {QString::fromStdString(project)});
  ASSERT_TRUE(program.waitForStarted(20000));
  EXPECT_TRUE(WaitUntilListening(program));
  // The question is open in another process, where this test cannot see it, hence a fixed wait.
  // The log check at the end proves that the load got that far.
  QTest::qWait(3000);  // the load reaches the missing disc and asks
  program.terminate();
  // A check that does not leave the test, so that a program which hangs is still killed below and
  // its log still read.
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
  if (program.state() != QProcess::NotRunning) program.kill();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  const auto bytes = testsupport::ReadFileBytes(settings.StateDir() / "QuillmoorPro" / "quillmoor.log");
  const std::string log(bytes.begin(), bytes.end());
  // The first text shows that the missing file was met; the absence of the second shows that the
  // declined question was not taken for a damaged project.
  EXPECT_NE(log.find("is not found"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unexpected archive content"), std::string::npos) << log;
}

TEST_F(DvdGuiAppTest, ASecondStartHandsItsPathToTheRunningInstanceAndEnds) {
  // The spy in this process plays the running instance, and the child started below is the second
  // one.
  CSpyApp app;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  testsupport::TempDir dir;
  const std::string project = (dir / "handed.qvp").string();

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(settings));
  second.start(QUILLMOOR_APP, {"--shell-open", QString::fromStdString(project)});
  ASSERT_TRUE(second.waitForStarted(20000));
  // The running instance lives on this thread and must handle events to answer the child. A
  // blocking wait for the child's end would keep it from answering.
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  // The child may end before the path has been handled here, so its arrival gets a wait of its
  // own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !app.opened.empty(); }, 20000));
  // One more round of events, so that a path delivered twice would show in the count.
  QCoreApplication::processEvents();
  ASSERT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(app.opened[0].how, "open");
  // The project file is never created: the path is handed over as text, and the spy opens nothing.
  EXPECT_EQ(app.opened[0].path, project);
}

}  // namespace
