// Import, export, merge, project load and save on the test discs, through the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/LongOperation.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "Shared/LogCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// Cancels every progress window of the named operation as soon as it shows, before its worker runs.
class CancelOnShow : public QObject {
public:
  explicit CancelOnShow(std::string title) : m_title(std::move(title)) { qApp->installEventFilter(this); }
  ~CancelOnShow() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* wnd = dynamic_cast<CProgressWnd*>(watched);
    if (wnd && event->type() == QEvent::Show && wnd->GetTitle() == m_title && !wnd->IsCancelled()) wnd->OnCancel();
    return false;
  }

private:
  std::string m_title;
};

// Runs an action on every progress window of the named operation as soon as it shows, before its
// worker runs.
class OnShow : public QObject {
public:
  OnShow(std::string title, std::function<void(CProgressWnd*)> action)
      : m_title(std::move(title)), m_action(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~OnShow() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* wnd = dynamic_cast<CProgressWnd*>(watched);
    if (wnd && event->type() == QEvent::Show && wnd->GetTitle() == m_title) m_action(wnd);
    return false;
  }

private:
  std::string m_title;
  std::function<void(CProgressWnd*)> m_action;
};

// Answers the folder question with the given folder while it exists.
class PickedFolder : public testsupport::ServiceValue<CAppServices::FolderPicker> {
public:
  explicit PickedFolder(const fs::path& folder)
      : ServiceValue(&CAppServices::folderPicker,
                     [folder](const std::string&, const std::string&) { return folder.string(); }) {}
};

// Answers every file question with the file of the asked name in the folder.
class PickedFile : public QObject {
public:
  explicit PickedFile(fs::path folder) : m_folder(std::move(folder)) { qApp->installEventFilter(this); }
  ~PickedFile() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    if (dialog && event->type() == QEvent::Show) {
      QTimer::singleShot(0, dialog, [this, dialog] {
        const QString name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(QString::fromStdString((m_folder / name.toStdString()).string()));
        static_cast<QDialog*>(dialog)->accept();
      });
    }
    return false;
  }

private:
  fs::path m_folder;
};

std::map<std::string, std::vector<std::uint8_t>> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path());
  return files;
}

// The log while it lives (in the program's place): the lines it shows, each with whether a worker
// wrote it, that is while the operation that logged it still ran; the program's log shows them too.
class WorkerLog : public CLogCtrl {
public:
  WorkerLog() : m_kept(AppServices().logSink), m_interface(std::this_thread::get_id()) { AppServices().logSink = this; }
  ~WorkerLog() override { AppServices().logSink = m_kept; }
  WorkerLog(const WorkerLog&) = delete;
  WorkerLog& operator=(const WorkerLog&) = delete;

  void AppendText(const char* text, std::uint32_t colour, bool bold) override {
    {
      std::lock_guard<std::mutex> lock(m_linesLock);
      m_lines.push_back({text ? text : "", std::this_thread::get_id() != m_interface});
    }
    if (auto* log = dynamic_cast<CLogCtrl*>(m_kept)) log->AppendText(text, colour, bold);
  }
  // Whether the first line holding the part was written by a worker; false when none holds it.
  bool FromWorker(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_linesLock);
    for (const auto& [line, worker] : m_lines)
      if (line.find(part) != std::string::npos) return worker;
    return false;
  }

private:
  CMessageSink* m_kept;
  std::thread::id m_interface;
  std::mutex m_linesLock;
  std::vector<std::pair<std::string, bool>> m_lines;
};

// What a project file holds of a data set depends on whether its background scan is done.
bool WaitForScans(CDvdDoc* doc) {
  CDynArray<CVobData*> sets;
  testsupport::DiscOf(doc).CollectVobData(sets);
  return QTest::qWaitFor([&] {
    for (CVobData* data : sets)
      if (!data->IsScanned() || data->GetScanState() != kScanIdle) return false;
    return true;
  }, 60000);
}

class LongOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_simple") || !testsupport::DiscPresent("pal_menus"))
      GTEST_SKIP() << "test discs not built";
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  }
  void TearDown() override { testsupport::ProcessDeferredDeletes(); }

  std::string Log() const { return app.GetMainWnd()->GetLogPane()->toPlainText().toStdString(); }
  std::string LastLogLine() const {
    QStringList lines = app.GetMainWnd()->GetLogPane()->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
  }
  int BoxCount(const std::string& text) const {
    int n = 0;
    for (const std::string& shown : boxes.Texts()) n += shown.rfind(text, 0) == 0 ? 1 : 0;
    return n;
  }
  static std::string Folder(const fs::path& path) { return path.string() + "/"; }
  static std::vector<std::string> Revisions(CDvdDoc* doc) {
    std::vector<std::string> names;
    for (int i = 0; i < doc->GetRevisionCount(); ++i) names.push_back(doc->GetRevision(i).description);
    return names;
  }
  bool NoProgressWindowShown() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<CProgressWnd*>(w) && w->isVisible()) return false;
    return true;
  }

  // What a user has before the disc changes behind a project's back: a copy of a disc at
  // scratch/disc, imported, scanned, saved as project and closed. The copy's VIDEO_TS folder; empty
  // (with the failure reported) when any step fails.
  fs::path SavedProjectOfACopiedDisc(const fs::path& project) {
    const fs::path disc = scratch / "disc/VIDEO_TS";
    fs::create_directories(disc);
    for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple")))
      fs::copy_file(entry.path(), disc / entry.path().filename());
    CDvdDoc* doc = app.ImportDvd(Folder(disc));
    if (!doc || !WaitForScans(doc) || !doc->DoSave(project.string())) {
      ADD_FAILURE() << "the copied disc was not imported, scanned and saved";
      return {};
    }
    doc->OnCloseDocument();
    CVobData::ReleaseUnused();
    return disc;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir scratch;
  CDvdGuiApp app;
};

TEST_F(LongOperationsTest, ImportOfADiscFolderAndOfItsParentGivesOneProjectEach) {
  const fs::path videoTs = testsupport::DiscDir("pal_simple");
  const fs::path folders[] = {videoTs, videoTs.parent_path()};
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    const std::size_t before = app.GetDocuments().size();
    CDvdDoc* doc = app.ImportDvd(Folder(folder));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app.GetDocuments().size(), before + 1);
    EXPECT_GE(testsupport::DiscOf(doc).GetVtsCount(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Revisions(doc), std::vector<std::string>{"created"});
    EXPECT_EQ(app.GetLastImportFolder(), Folder(folder));
  }
  // The parent was read from its VIDEO_TS subfolder at once: no failed first attempt in the log.
  EXPECT_EQ(Log().find("Can't open VIDEO_TS.IFO"), std::string::npos) << Log();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(app.GetMainWnd()->isEnabled());
  EXPECT_TRUE(NoProgressWindowShown());
}

TEST_F(LongOperationsTest, CancelledImportLeavesNoProjectAndEndsTheLogWithTheCancel) {
  CancelOnShow cancel("Importing DVD ... ");
  EXPECT_EQ(app.ImportDvd(Folder(testsupport::DiscDir("pal_menus"))), nullptr);
  EXPECT_TRUE(app.GetDocuments().empty());
  EXPECT_EQ(LastLogLine(), "Operation canceled.");
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(app.GetMainWnd()->isEnabled());
  EXPECT_TRUE(NoProgressWindowShown());
}

TEST_F(LongOperationsTest, AFolderThatIsNoDiscShowsTheProblemsBoxOnceAndUsesNoProjectNumber) {
  fs::create_directories(scratch / "empty");
  fs::create_directories(scratch / "parent/VIDEO_TS");
  fs::create_directories(scratch / "garbage/VIDEO_TS");
  testsupport::WriteFileBytes(scratch / "garbage/VIDEO_TS.IFO", std::vector<std::uint8_t>(4096, 0x5A));
  const char* folders[] = {"empty", "parent", "garbage", "missing"};
  int imports = 0;
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(app.ImportDvd(Folder(scratch / name)), nullptr);
    EXPECT_EQ(BoxCount(CLogCtrl::kProblemsText), ++imports);
    EXPECT_TRUE(app.GetDocuments().empty());
  }
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "project1");
}

// A failed import's problems box stands alone (its progress window is gone), and the project that
// was active before is active again afterwards.
TEST_F(LongOperationsTest, AFailedImportKeepsTheActiveProjectAndShowsItsBoxWithoutProgress) {
  CDvdDoc* first = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  CDvdDoc* second = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_TRUE(first && second);
  CMainFrame* frame = app.GetMainWnd();
  first->GetDvdView()->GetParentFrame()->ActivateFrame();
  ASSERT_EQ(frame->MDIGetActive()->GetActiveDocument(), first);
  std::vector<bool> progressBehindBox;
  CMessageBox::Answerer previous = CMessageBox::SetAnswerer([&](const CMessageBoxRequest&) {
    progressBehindBox.push_back(!NoProgressWindowShown());
    return MessageBoxAnswer::Ok;
  });
  fs::create_directories(scratch / "empty");
  EXPECT_EQ(app.ImportDvd(Folder(scratch / "empty")), nullptr);
  CMessageBox::SetAnswerer(previous);
  testsupport::ProcessDeferredDeletes();
  EXPECT_EQ(progressBehindBox, std::vector<bool>{false});
  ASSERT_NE(frame->MDIGetActive(), nullptr);
  EXPECT_EQ(frame->MDIGetActive()->GetActiveDocument(), first);
}

// The windows come back as the user left them: a maximised project stays maximised through a failed
// import (whose own project window came and went) and the main title keeps naming it; the main window
// keeps its place and size through a cancelled export, whose two steps both minimise it.
TEST_F(LongOperationsTest, FailedImportsAndCancelledExportsLeaveTheWindowsAsTheyWere) {
  CMainFrame* frame = app.GetMainWnd();
  frame->showNormal();
  frame->setGeometry(120, 90, 900, 640);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  CMDIChildWnd* window = doc->GetDvdView()->GetParentFrame();
  window->ActivateFrame(ShowCommand::Maximized);
  QApplication::processEvents();
  const QRect maximised = window->geometry();
  const QRect placed = frame->geometry();
  ASSERT_TRUE(window->isMaximized());
  ASSERT_TRUE(frame->windowTitle().contains("[project1]")) << frame->windowTitle().toStdString();

  fs::create_directories(scratch / "empty");
  EXPECT_EQ(app.ImportDvd(Folder(scratch / "empty")), nullptr);
  testsupport::ProcessDeferredDeletes();
  EXPECT_EQ(frame->MDIGetActive(), window);
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->geometry(), maximised);
  EXPECT_TRUE(frame->windowTitle().contains("[project1]")) << frame->windowTitle().toStdString();

  {
    CancelOnShow cancel("Exporting DVD ... ");
    PickedFolder picked(scratch.Path());
    doc->OnExportDvd();
  }
  QApplication::processEvents();
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_EQ(frame->geometry(), placed);
  EXPECT_TRUE(window->isMaximized());
}

TEST_F(LongOperationsTest, ExportWritesADiscOthersReadAndAModifiedProjectGainsTheExportStep) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path first = scratch / "first";
  fs::create_directories(first);
  {
    PickedFolder picked(first);
    doc->OnExportDvd();
  }
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
    EXPECT_TRUE(fs::exists(first / name)) << name;
  EXPECT_EQ(testsupport::LsdvdReport(first), testsupport::LsdvdReport(testsupport::DiscDir("pal_menus")));
  // Not modified: no revision, nothing to update.
  EXPECT_EQ(Revisions(doc), std::vector<std::string>{"created"});
  EXPECT_EQ(doc->GetLastExportFolder(), first.string());
  EXPECT_FALSE(doc->CanUpdateExport());

  const std::uint32_t titles = testsupport::DiscEdits(doc);
  testsupport::EditDisc(doc, "add title");
  ASSERT_TRUE(doc->GetModel()->IsModified());
  const fs::path second = scratch / "second";
  fs::create_directories(second);
  {
    PickedFolder picked(second);
    doc->OnExportDvd();
  }
  EXPECT_TRUE(fs::exists(second / "VIDEO_TS.IFO"));
  EXPECT_EQ(Revisions(doc), (std::vector<std::string>{"created", "add title", "export"}));
  EXPECT_FALSE(doc->GetModel()->IsModified());
  EXPECT_TRUE(doc->CanUpdateExport());
  doc->OnUndo();
  EXPECT_TRUE(doc->GetModel()->IsModified());
  EXPECT_EQ(testsupport::DiscEdits(doc), titles + 1);

  // Update export writes what changed since into the same folder.
  testsupport::EditDisc(doc, "add another title");
  ASSERT_TRUE(doc->CanUpdateExport());
  const auto vmgBefore = testsupport::ReadFileBytes(second / "VIDEO_TS.IFO");
  doc->OnUpdateExport();
  EXPECT_NE(testsupport::ReadFileBytes(second / "VIDEO_TS.IFO"), vmgBefore);
  EXPECT_EQ(doc->GetLastExportFolder(), second.string());
  EXPECT_EQ(Revisions(doc).back(), "export");
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_TRUE(app.GetMainWnd()->isEnabled());
}

// An error another part of the program logged outside the export (a thumbnail that does not
// decode), before it or while its window shows, is no failure of the export: the whole disc is
// written and the log keeps the foreign error.
TEST_F(LongOperationsTest, AnExportSucceedsAfterAnErrorLoggedOutsideIt) {
  struct Case {
    const char* name;
    bool before;  // else while the export's progress window shows
  };
  for (const Case c : {Case{"logged before", true}, Case{"logged meanwhile", false}}) {
    SCOPED_TRACE(c.name);
    CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
    ASSERT_NE(doc, nullptr);
    const fs::path folder = scratch / c.name;
    fs::create_directories(folder);
    if (c.before) AppServices().logSink->Error("videoDecoder.Init failed", nullptr);
    OnShow meanwhile("Exporting DVD ... ", [&](CProgressWnd*) {
      if (!c.before) AppServices().logSink->Error("videoDecoder.Init failed", nullptr);
    });
    EXPECT_TRUE(doc->RunExport(folder.string(), false, false, true));
    EXPECT_EQ(testsupport::LsdvdReport(folder), testsupport::LsdvdReport(testsupport::DiscDir("pal_menus")));
    EXPECT_EQ(Log().find("Can't write"), std::string::npos) << Log();
    EXPECT_NE(Log().find("videoDecoder.Init failed"), std::string::npos);
    ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_FILE_CLOSE));
    testsupport::ProcessDeferredDeletes();
  }
}

// Import, export and project load and save pause a cell that plays in the preview.
TEST_F(LongOperationsTest, LongOperationsPauseThePreview) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  CVobCell* cell = mediatest::FindCell(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks(),
                                       [](const CVobCell& c) { return c.GetVobuCount() >= 4; });
  ASSERT_NE(cell, nullptr);
  const fs::path project = scratch / "p.qvp", exported = scratch / "export";
  fs::create_directories(exported);
  ASSERT_TRUE(WaitForScans(doc));
  QWidget host;
  CCellView view{false, true};
  ASSERT_TRUE(view.Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, 360, 300), &host, 1089));
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"save", [&] { ASSERT_TRUE(doc->DoSave(project.string())); }},
      {"export", [&] {
         PickedFolder picked(exported);
         doc->OnExportDvd();
       }},
      {"open", [&] {
         // A copy: the saved file is the open project's own, which opening would only activate.
         const fs::path copy = scratch / "copy.qvp";
         fs::copy_file(project, copy);
         ASSERT_NE(app.OpenDocumentFile(copy.string()), nullptr);
       }},
      {"import", [&] {
         PickedFolder picked(testsupport::DiscDir("pal_menus"));
         app.OnImportDvd();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.SetCell(cell);
    view.OnPlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsPlaying(); }, 10000));
    c.run();
    EXPECT_FALSE(CPreviewPort::Global().IsPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.IsPlaying(); }, 10000));
  }
  view.SetCell(nullptr);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// A project that closes stops the previews of its own windows only.
TEST_F(LongOperationsTest, AnotherProjectClosingLeavesThePreviewOpen) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(WaitForScans(doc));
  CVobCell* cell = mediatest::FindCell(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks(),
                                       [](const CVobCell& c) { return c.GetVobuCount() >= 4; });
  ASSERT_NE(cell, nullptr);
  QWidget host;
  CCellView view{false, true};
  ASSERT_TRUE(view.Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, 360, 300), &host, 1089));
  view.SetCell(cell);
  ASSERT_TRUE(view.IsPreviewOpen());

  app.OnFileNew();
  ASSERT_EQ(app.GetDocuments().size(), 2u);
  app.GetDocuments().back()->OnCloseDocument();
  ASSERT_EQ(app.GetDocuments().size(), 1u);
  EXPECT_TRUE(view.IsPreviewOpen());
  view.OnPlay();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.IsPlaying(); }, 10000));
  view.SetCell(nullptr);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

TEST_F(LongOperationsTest, ExportIntoTheSourceIsRefusedAndTheSourceStaysAsItWas) {
  const fs::path source = testsupport::DiscDir("pal_simple");
  CDvdDoc* doc = app.ImportDvd(Folder(source));
  ASSERT_NE(doc, nullptr);
  const auto before = FolderBytes(source);
  {
    PickedFolder picked(source);
    doc->OnExportDvd();
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Can't export disk to source directory."});
  EXPECT_EQ(FolderBytes(source), before);
  EXPECT_TRUE(doc->GetLastExportFolder().empty());
}

TEST_F(LongOperationsTest, CancelledExportLeavesNoVmgAndForgetsTheFolder) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  CancelOnShow cancel("Exporting DVD ... ");
  {
    PickedFolder picked(scratch.Path());
    doc->OnExportDvd();
  }
  EXPECT_FALSE(fs::exists(scratch / "VIDEO_TS.IFO"));
  EXPECT_TRUE(doc->GetLastExportFolder().empty());
  EXPECT_EQ(Revisions(doc), std::vector<std::string>{"created"});
  EXPECT_TRUE(app.GetMainWnd()->isEnabled());
  EXPECT_TRUE(NoProgressWindowShown());  // Said where the user looks, with what the folder holds now.
  EXPECT_EQ(BoxCount("The export was cancelled. " + scratch.Path().string() +
                     " holds no disc: the files written so far were removed."),
            1);
}

// Closing the program while an export runs asks first, also while it is paused: kept, the paused
// export holds until it is resumed and then writes the whole disc; stopped, the export is cancelled,
// the folder is left without a disc and the program closes, with the cancel in the log.
TEST_F(LongOperationsTest, ClosingDuringAnExportAsksFirst) {
  for (const MessageBoxAnswer answer : {MessageBoxAnswer::No, MessageBoxAnswer::Yes}) {
    const bool stop = answer == MessageBoxAnswer::Yes;
    SCOPED_TRACE(stop ? "stopped" : "kept");
    CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
    ASSERT_NE(doc, nullptr);
    const fs::path out = scratch / (stop ? "stopped" : "kept");
    fs::create_directory(out);
    boxes.Push(answer);
    bool heldWhileAsked = false;
    bool shown = false;
    OnShow pauseAndClose("Exporting DVD ... ", [&](CProgressWnd* wnd) {
      if (std::exchange(shown, true)) return;
      // Paused before its worker starts, the export holds at its first look at the window.
      wnd->OnPause();
      QTimer::singleShot(0, wnd, [&, wnd] {
        app.GetMainWnd()->close();
        heldWhileAsked = CProgressWndSink::IsWorkerRunning() && wnd->IsPaused();
        if (!stop) wnd->OnPause();
      });
    });
    {
      PickedFolder picked(out);
      doc->OnExportDvd();
    }
    EXPECT_TRUE(heldWhileAsked);
    EXPECT_EQ(BoxCount("Exporting DVD is not finished. Stop it and close the program?"), stop ? 2 : 1);
    if (!stop) {
      EXPECT_TRUE(app.GetMainWnd()->isVisible());
      const testsupport::DvdReadDisc reader(out);
      EXPECT_TRUE(reader.Open(0));
      continue;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.GetMainWnd()->isVisible(); }, 10000));
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.IFO"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
    EXPECT_NE(Log().find("The export was cancelled. " + out.string() + " holds no disc"), std::string::npos);
    // The program is closing: no box but the question.
    EXPECT_EQ(BoxCount("The export was cancelled."), 0);
  }
}

TEST_F(LongOperationsTest, TheQuestionAboutOldFilesComesOnce) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  testsupport::WriteFileBytes(scratch / "OLD.VOB", {1, 2, 3});
  boxes.Push(MessageBoxAnswer::No);
  {
    PickedFolder picked(scratch.Path());
    doc->OnExportDvd();
  }
  EXPECT_EQ(BoxCount("There are *.ifo, *.bup or *.vob files"), 1);
  EXPECT_TRUE(fs::exists(scratch / "OLD.VOB"));
  EXPECT_TRUE(fs::exists(scratch / "VIDEO_TS.IFO"));
}

TEST_F(LongOperationsTest, SaveOpenAndSaveAgainGiveTheSameBytes) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path a = scratch / "a.qvp", b = scratch / "b.qvp";
  ASSERT_TRUE(WaitForScans(doc));
  ASSERT_TRUE(doc->DoSave(a.string()));
  doc->OnCloseDocument();
  auto* opened = dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(a.string()));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(Revisions(opened), std::vector<std::string>{"new"});
  EXPECT_FALSE(opened->IsModified());
  ASSERT_TRUE(WaitForScans(opened));
  ASSERT_TRUE(opened->DoSave(b.string()));
  const auto bytesA = testsupport::ReadFileBytes(a), bytesB = testsupport::ReadFileBytes(b);
  ASSERT_EQ(bytesA.size(), bytesB.size());
  for (std::size_t i = 0; i < bytesA.size(); ++i)
    if (bytesA[i] != bytesB[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }
  EXPECT_NE(Log().find("Reading project..."), std::string::npos);
  EXPECT_NE(Log().find("Saving project..."), std::string::npos);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LongOperationsTest, AFailedSaveSaysSoAndKeepsThePreviousFile) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path path = scratch / "p.qvp";
  ASSERT_TRUE(doc->DoSave(path.string()));
  const auto saved = testsupport::ReadFileBytes(path);
  testsupport::EditDisc(doc, "add title");
  {
    // A full disk: the file cannot grow past a few bytes.
    testsupport::ScopedFileSizeLimit full(64);
    ASSERT_TRUE(full.IsSet());
    EXPECT_FALSE(doc->DoSave(path.string()));
  }
  {
    // A folder the program may not write into.
    testsupport::ScopedReplaceFault denied(platform::CReplacingFile::Step::Create, EACCES);
    EXPECT_FALSE(doc->DoSave(path.string()));
  }
  // The file that could not be made is named with the reason; the write that failed logged its own.
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0], "Error saving project");
  EXPECT_EQ(boxes.Texts()[1].rfind("Error saving project\n\n" + path.string() + ": ", 0), 0u) << boxes.Texts()[1];
  EXPECT_EQ(testsupport::ReadFileBytes(path), saved);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(LongOperationsTest, ProjectFilesThatCannotBeReadSayErrorLoadingProject) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path good = scratch / "good.qvp";
  ASSERT_TRUE(doc->DoSave(good.string()));
  doc->OnCloseDocument();
  const auto bytes = testsupport::ReadFileBytes(good);
  testsupport::WriteFileBytes(scratch / "garbage.qvp", std::vector<std::uint8_t>(5000, 0xA7));
  testsupport::WriteFileBytes(scratch / "truncated.qvp",
                              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  ASSERT_EQ(mkfifo((scratch / "fifo.qvp").c_str(), 0600), 0);
  // A file that was read says why in the log; one that could not even be opened says why in the box
  // as well, after its path.
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"garbage.qvp", nullptr},
      {"truncated.qvp", nullptr},
      {"fifo.qvp", "Not a regular file: a FIFO, a device or a folder cannot be a project file"},
      {"missing.qvp", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (scratch / c.name).string();
    EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
    const std::string expected = c.reason ? "Error loading project\n\n" + path + ": " + c.reason : "Error loading project";
    EXPECT_EQ(boxes.Texts().back(), expected);
    if (c.reason) {
      EXPECT_NE(Log().find(path + ": " + c.reason), std::string::npos) << Log();
    }
    EXPECT_TRUE(app.GetDocuments().empty());
  }
}

TEST_F(LongOperationsTest, MergeOfTwoProjectsOpensOneNewProjectAndAFailedOneNone) {
  CDvdDoc* a = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  CDvdDoc* b = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  CDvdDoc* merged = app.MergeDvds({a, b});
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(app.GetDocuments().size(), 3u);
  EXPECT_EQ(merged->GetTitle(), "project3");
  EXPECT_FALSE(merged->GetViews().empty());
  EXPECT_FALSE(merged->IsModified());
  EXPECT_EQ(testsupport::DiscOf(merged).GetVtsCount(),
            testsupport::DiscOf(a).GetVtsCount() + testsupport::DiscOf(b).GetVtsCount() + 1);
  EXPECT_TRUE(boxes.Texts().empty());

  // A model that cannot merge: no project, no number used up, and the log says why.
  {
    testsupport::FakeModels fakes;
    EXPECT_EQ(app.MergeDvds({a, b}), nullptr);
  }
  EXPECT_EQ(app.GetDocuments().size(), 3u);
  EXPECT_EQ(BoxCount(CLogCtrl::kProblemsText), 1);
  EXPECT_TRUE(app.GetMainWnd()->isEnabled());
  CDvdDoc* next = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetTitle(), "project4");
}

// A project whose disc was moved: declined, the load names the missing file; found at its new
// place, the project is modified and its next save holds the new place.
TEST_F(LongOperationsTest, AMovedDiscIsAskedForAndItsNewPlaceIsSaved) {
  const fs::path project = scratch / "moved.qvp";
  ASSERT_FALSE(SavedProjectOfACopiedDisc(project).empty());
  fs::rename(scratch / "disc", scratch / "elsewhere");

  boxes.Push(MessageBoxAnswer::No);
  EXPECT_EQ(app.OpenDocumentFile(project.string()), nullptr);
  EXPECT_EQ(boxes.Texts().back(), "Error loading project");
  EXPECT_NE(Log().find("is not found"), std::string::npos);
  EXPECT_EQ(Log().find("Unexpected archive content"), std::string::npos);

  boxes.Push(MessageBoxAnswer::Yes);
  PickedFile picker(scratch / "elsewhere/VIDEO_TS");
  auto* opened = dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(project.string()));
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->IsModified());
  ASSERT_TRUE(WaitForScans(opened));
  ASSERT_TRUE(opened->DoSave(project.string()));
  EXPECT_FALSE(opened->IsModified());
  const auto bytes = testsupport::ReadFileBytes(project);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find((scratch / "elsewhere/VIDEO_TS").string()), std::string::npos);
  EXPECT_EQ(text.find((scratch / "disc/VIDEO_TS").string()), std::string::npos);
}

// A source VOB overwritten with zeros (its size kept) since the project was saved: the load fails and
// says which VOB file holds what and that the project file was read, not that the project is damaged.
TEST_F(LongOperationsTest, AZeroFilledSourceVobIsNamedNotTheProjectFile) {
  const fs::path project = scratch / "zeroed.qvp";
  const fs::path disc = SavedProjectOfACopiedDisc(project);
  ASSERT_FALSE(disc.empty());
  const fs::path vob = disc / "VTS_01_1.VOB";
  testsupport::WriteFileBytes(vob, std::vector<std::uint8_t>(fs::file_size(vob), 0));

  EXPECT_EQ(app.OpenDocumentFile(project.string()), nullptr);
  EXPECT_EQ(boxes.Texts().back(), "Error loading project");
  const std::string log = Log();
  EXPECT_NE(log.find("VOB file " + vob.string() + " holds only zeros"), std::string::npos) << log;
  EXPECT_NE(log.find("The project file was read without fault"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unexpected archive content"), std::string::npos) << log;
  EXPECT_TRUE(app.GetDocuments().empty());
}

// The reading of a project passes its messages to the log while it runs, so the Log pane shows
// them as they come, not when the reading is over.
TEST_F(LongOperationsTest, AProjectBeingReadLogsWhileItRuns) {
  const fs::path project = scratch / "zeroed.qvp";
  const fs::path disc = SavedProjectOfACopiedDisc(project);
  ASSERT_FALSE(disc.empty());
  const fs::path vob = disc / "VTS_01_1.VOB";
  testsupport::WriteFileBytes(vob, std::vector<std::uint8_t>(fs::file_size(vob), 0));
  WorkerLog log;
  EXPECT_EQ(app.OpenDocumentFile(project.string()), nullptr);
  EXPECT_TRUE(log.FromWorker("holds only zeros")) << Log();
}

}  // namespace
