// Import, export, merge, project load and save on the test discs, through the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/ExportFolderLock.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/LongOperation.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "DvdGui/structure/PgcProgramsView.h"
#include "DvdGui/structure/PgcView.h"
#include "DvdGui/structure/VtsTitlesView.h"
#include "Shared/LogCtrl.h"
#include "controls/TreeListCtrl.h"
#include "platform/File.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ExportTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/ScopedBindMount.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CancelOnShow;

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

// While it lives, every message box lets the action run first (what happens while the user reads
// it), then is answered as before.
class WhileABoxShows {
public:
  explicit WhileABoxShows(std::function<void()> action) {
    m_previous = CMessageBox::SetAnswerer([this, action = std::move(action)](const CMessageBoxRequest& request) {
      action();
      return m_previous(request);
    });
  }
  ~WhileABoxShows() { CMessageBox::SetAnswerer(std::move(m_previous)); }
  WhileABoxShows(const WhileABoxShows&) = delete;
  WhileABoxShows& operator=(const WhileABoxShows&) = delete;

private:
  CMessageBox::Answerer m_previous;
};

using testsupport::PickedFolder;
using testsupport::VobuAddressesWithoutNavPack;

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
  // How many times the log pane shows the text.
  int LogCount(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
  }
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
  void PressWithCtrl(Qt::Key key) { testsupport::PressWithCtrl(app.GetMainWnd(), key); }
  bool NoProgressWindowShown() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<CProgressWnd*>(w) && w->isVisible()) return false;
    return true;
  }

  std::string PaneHeaderOf(const std::string& text) const {
    return testsupport::PaneHeaderOf(*app.GetMainWnd()->GetLogPane(), text);
  }
  std::string FileHeaderOf(const std::string& text) const {
    return testsupport::FileHeaderOf(*app.GetMainWnd()->GetLogPane(), text);
  }

  // A copy of pal_simple at scratch/<folder>/VIDEO_TS; the copy's folder.
  fs::path CopiedDisc(const std::string& folder) {
    const fs::path disc = scratch / folder / "VIDEO_TS";
    fs::create_directories(disc);
    for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple")))
      fs::copy_file(entry.path(), disc / entry.path().filename());
    return disc;
  }

  // What a user has before the disc changes behind a project's back: a copy of a disc at
  // scratch/<folder>, imported, scanned, saved as project and closed. The copy's VIDEO_TS folder;
  // empty (with the failure reported) when any step fails.
  fs::path SavedProjectOfACopiedDisc(const fs::path& project, const std::string& folder = "disc") {
    const fs::path disc = CopiedDisc(folder);
    CDvdDoc* doc = app.ImportDvd(Folder(disc));
    if (!doc || !WaitForScans(doc) || !doc->DoSave(project.string())) {
      ADD_FAILURE() << "the copied disc was not imported, scanned and saved";
      return {};
    }
    doc->OnCloseDocument();
    CVobData::ReleaseUnused();
    return disc;
  }

  // pal_menus imported and saved at path, in a folder made for it that holds nothing else; the
  // project, or null (with the failure said) when either fails.
  CDvdDoc* SavedProjectInAFolderOfItsOwn(const fs::path& path) {
    fs::create_directories(path.parent_path());
    CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
    if (!doc || !doc->DoSave(path.string())) {
      ADD_FAILURE() << "pal_menus was not imported and saved";
      return nullptr;
    }
    return doc;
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
  // The folder holds what the project is: nothing to update, before the step's undo or after it.
  EXPECT_FALSE(doc->CanUpdateExport());
  EXPECT_FALSE(app.GetMainWnd()->ExecuteCommand(ID_UPDATE_EXPORT));
  doc->OnUndo();
  EXPECT_TRUE(doc->GetModel()->IsModified());
  EXPECT_EQ(testsupport::DiscEdits(doc), titles + 1);
  EXPECT_FALSE(doc->CanUpdateExport());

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

// "Update export" (Ctrl+U) over the folder of the last export and "Export modified files" (Ctrl+M)
// into it write what a whole export of the project writes, file for file, also where an earlier
// export laid a title set out otherwise than its source (a stream it left out) and the later one does
// not write that title set again, and after more edits than the revisions kept, which trim the
// exported revision away; libdvdread finds a NAV pack at every VOBU address of the result.
TEST_F(LongOperationsTest, UpdateExportAndExportModifiedFilesWriteWhatAWholeExportWrites) {
  app.GetMainWnd()->show();
  CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path updated = scratch / "updated";
  fs::create_directories(updated);
  ASSERT_TRUE(DeleteDomainTracksFrom(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
  {
    PickedFolder picked(updated);
    PressWithCtrl(Qt::Key_E);
  }
  ASSERT_TRUE(fs::exists(updated / "VIDEO_TS.IFO"));
  ASSERT_EQ(doc->GetLastExportFolder(), updated.string());

  struct Step {
    const char* name;
    std::function<bool(CDvd&)> edit;
    Qt::Key key;
    std::vector<std::string> kept;  // VOBs of the domains the edit did not change: not written again
  };
  const Step steps[] = {
      {"Update export after title set 2 lost its audio",
       [](CDvd& dvd) { return DeleteDomainTracksFrom(dvd.GetVts(1)->GetTitleBlocks(), TrackKind::kAudio, 0); },
       Qt::Key_U,
       {"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB"}},
      {"Export modified files after the VMG menus were made stills",
       [](CDvd& dvd) { return ConvertMenusToStill(dvd.GetVmg()); },
       Qt::Key_M,
       {"VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}},
      {"Export modified files after more edits than the revisions kept",
       [&](CDvd&) {
         for (int i = 0; i <= LoadOptions().revisionsToKeep; ++i)
           testsupport::EditDisc(doc, "add title");
         const std::vector<std::string> kept = Revisions(doc);
         return std::find(kept.begin(), kept.end(), "export") == kept.end();  // the exported revision is gone
       },
       Qt::Key_M,
       {"VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}},
      {"Update export after them",
       [&](CDvd&) {
         testsupport::EditDisc(doc, "add title");
         return doc->CanUpdateExport();
       },
       Qt::Key_U,
       {"VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.edit(testsupport::DiscOf(doc)));
    const auto written = fs::last_write_time(updated / "VIDEO_TS.IFO");
    std::map<std::string, std::optional<platform::FileIdentity>> kept;
    for (const std::string& name : step.kept)
      kept[name] = platform::GetPathIdentity((updated / name).string(), false);
    {
      PickedFolder picked(updated);
      PressWithCtrl(step.key);
    }
    ASSERT_NE(fs::last_write_time(updated / "VIDEO_TS.IFO"), written) << "nothing was exported";
    for (const std::string& name : step.kept)
      EXPECT_TRUE(kept[name] == platform::GetPathIdentity((updated / name).string(), false)) << name << " was written again";
    const fs::path whole = testsupport::ExportRevision(doc, scratch / ("whole" + std::to_string(++n))) / "VIDEO_TS";
    EXPECT_EQ(testsupport::FilesThatDiffer(updated, whole), std::vector<std::string>());
    EXPECT_EQ(VobuAddressesWithoutNavPack(updated), std::vector<std::string>());
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// A disc whose three cells lie in three VOBs that continue in time: every export numbers them as the
// cells 1 to 3 of one VOB. "Update export" (Ctrl+U) and "Export modified files" (Ctrl+M) with the
// titles unchanged leave the title VOB of the last export as it is (the same file, not written
// again), with the disc unchanged (the bypass option turned) and after an edit of the VMG alone; the
// folder holds what a whole export writes. An update cancelled at once leaves that VOB too, so that
// the modified files of the same edit can be exported into the folder afterwards.
TEST_F(LongOperationsTest, UpdatesKeepTheTitleVobOfADiscWhoseCellsTheExportNumbersAnew) {
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 3;
  shape.vobusPerCell = 4;
  shape.vobuSectors = 4;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(scratch / "source", shape));
  app.GetMainWnd()->show();
  CDvdDoc* doc = testsupport::ImportScanned(app, Folder(scratch / "source/VIDEO_TS"));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks().GetBlock(2)->GetCell(0)->GetVobId(), 3u);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  {
    PickedFolder picked(out);
    PressWithCtrl(Qt::Key_E);
  }
  ASSERT_EQ(doc->GetLastExportFolder(), out.string());
  const fs::path titles = out / "VTS_01_1.VOB";

  struct Case {
    const char* name;
    std::function<void()> change;
    Qt::Key key;
    bool cancelled;
  };
  const bool bypass = LoadOptions().bypassHiddenParts;
  const Case cases[] = {
      {"Update export, the disc unchanged and the bypass option turned",
       [&] { platform::WriteProfileInt(kOptionsSection, "ABP", bypass ? 0 : 1); }, Qt::Key_U, false},
      {"Update export after an edit of the VMG", [&] { testsupport::EditDisc(doc, "add title"); }, Qt::Key_U, false},
      {"Update export after an edit of the VMG, cancelled", [&] { testsupport::EditDisc(doc, "add title"); }, Qt::Key_U,
       true},
      {"Export modified files after that edit", [] {}, Qt::Key_M, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const std::optional<platform::FileIdentity> before = platform::GetPathIdentity(titles.string(), false);
    ASSERT_TRUE(before.has_value());
    const std::optional<platform::FileIdentity> vmg = platform::GetPathIdentity((out / "VIDEO_TS.IFO").string(), false);
    {
      std::optional<CancelOnShow> cancel;
      if (c.cancelled) cancel.emplace("Exporting DVD ... ");
      PickedFolder picked(out);
      PressWithCtrl(c.key);
    }
    const std::optional<platform::FileIdentity> now = platform::GetPathIdentity(titles.string(), false);
    EXPECT_TRUE(now && now->IsSameUnchanged(*before)) << "the title VOB was written again or removed";
    if (c.cancelled) continue;
    ASSERT_NE(platform::GetPathIdentity((out / "VIDEO_TS.IFO").string(), false), vmg) << "nothing was exported";
    const fs::path whole = testsupport::ExportRevision(doc, scratch / ("whole" + std::to_string(++n))) / "VIDEO_TS";
    EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
    EXPECT_EQ(VobuAddressesWithoutNavPack(out), std::vector<std::string>());
  }
}

// "Update export" (Ctrl+U) after the option "Bypass hidden parts before export" alone was turned, on
// a disc with a hidden block of a title PGC that the bypass leads past: the folder holds what a whole
// export with the option as it is now writes, whichever way it was turned. The bypass gives the PGCs
// cell commands, which the IFOs hold: the VOBs of the last export stay as they are.
TEST_F(LongOperationsTest, UpdateExportAfterTheBypassOptionTurnedWritesTheDiscAsTheOptionSays) {
  struct Case {
    const char* name;
    bool bypassBefore;
  };
  const Case cases[] = {{"bypass turned off", true}, {"bypass turned on", false}};
  app.GetMainWnd()->show();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WriteProfileInt(kOptionsSection, "ABP", c.bypassBefore ? 1 : 0);
    CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
    ASSERT_NE(doc, nullptr);
    // A block between two without cell commands: the bypass links past it from the one before.
    CDvd& dvd = testsupport::DiscOf(doc);
    CPgc* pgc = nullptr;
    std::uint32_t set = 0, hidden = 0;
    for (std::uint32_t i = 0; i < dvd.GetVtsCount() && !pgc; ++i)
      for (std::uint32_t p = 0; p < dvd.GetVts(i)->GetPgcs().GetCount() && !pgc; ++p) {
        CPgc& title = *dvd.GetVts(i)->GetPgcs().GetPgc(p);
        for (std::uint32_t b = 1; b + 1 < title.GetBlockCount() && !pgc; ++b)
          if (title.GetBlock(b - 1)->GetCommandNumber() == 0 && title.GetBlock(b)->GetCommandNumber() == 0)
            pgc = &title, set = i + 1, hidden = b;
      }
    ASSERT_NE(pgc, nullptr);
    ASSERT_TRUE(HideBlock(*pgc->GetBlock(hidden)->GetAngleBlock()));
    const fs::path out = scratch / ("out" + std::to_string(++n));
    fs::create_directories(out);
    {
      PickedFolder picked(out);
      PressWithCtrl(Qt::Key_E);
    }
    ASSERT_EQ(doc->GetLastExportFolder(), out.string());
    const fs::path ifo = out / FormatText("VTS_%02u_0.IFO", set);
    const std::vector<std::uint8_t> ifoBefore = testsupport::ReadFileBytes(ifo);
    std::map<std::string, std::optional<platform::FileIdentity>> vobs;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
      if (entry.path().extension() == ".VOB")
        vobs[entry.path().filename().string()] = platform::GetPathIdentity(entry.path().string(), false);

    platform::WriteProfileInt(kOptionsSection, "ABP", c.bypassBefore ? 0 : 1);
    ASSERT_TRUE(doc->CanUpdateExport());
    PressWithCtrl(Qt::Key_U);
    EXPECT_TRUE(testsupport::ReadFileBytes(ifo) != ifoBefore) << "the title set's IFO was not written anew";
    const fs::path whole = scratch / ("whole" + std::to_string(n));
    fs::create_directories(whole);
    ASSERT_TRUE(doc->ExportDvd(whole.string(), nullptr, false));
    EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
    for (const auto& [name, identity] : vobs)
      EXPECT_TRUE(identity && identity == platform::GetPathIdentity((out / name).string(), false))
          << name << " was written again";
    EXPECT_EQ(VobuAddressesWithoutNavPack(out), std::vector<std::string>());
    doc->OnCloseDocument();
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// "Update export" (Ctrl+U) after a block's still time was turned on, or off, in a menu whose buttons
// highlight ends before the cell does: a still holds the highlight to its end, which the NAV packs of
// the block's cells carry, so the menu VOB is written anew and the folder holds what a whole export
// writes.
TEST_F(LongOperationsTest, UpdateExportWritesTheMenuWhoseBlocksStillTimeTurned) {
  app.GetMainWnd()->show();
  const struct {
    const char* name;
    std::uint8_t exported, updated;  // the block's still time at the export and at the update
  } cases[] = {{"turned off", 10, 0}, {"turned on", 0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
    ASSERT_NE(doc, nullptr);
    CDvd& dvd = testsupport::DiscOf(doc);
    // A menu block of buttons played by one PGC block.
    std::vector<CAngleBlockList*> menus{&dvd.GetVmg().GetMenuBlocks()};
    for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) menus.push_back(&dvd.GetVts(i)->GetMenuBlocks());
    CPgcBlock* player = nullptr;
    CButtonSet* buttons = nullptr;
    for (CAngleBlockList* list : menus)
      for (std::uint32_t b = 0; b < list->GetBlockCount() && !player; ++b) {
        CAngleBlock& block = *list->GetBlock(b);
        CDynArray<CPgcBlock*> users;
        block.CollectUsers(users);
        if (users.GetCount() != 1 || block.GetCell(0)->GetButtonSets().GetCount() == 0) continue;
        CButtonSet& set = *block.GetCell(0)->GetButtonSets()[0];
        if (set.GetButtonCount() > 0) player = users[0], buttons = &set;
      }
    ASSERT_NE(player, nullptr);
    buttons->SetHighlightEnd(9000);
    buttons->SetModified();
    CPgc& pgc = *player->GetOwningPgc();
    std::uint32_t index = 0;
    while (pgc.GetBlock(index) != player) ++index;
    CPgcBlockAttributes still;
    still.stillTime = c.exported;
    if (player->GetStillTime() != c.exported) {
      ASSERT_TRUE(EditPgcBlockAttributes(pgc, {index}, still));
    }
    const fs::path out = scratch / "out" / c.name;
    fs::create_directories(out);
    {
      PickedFolder picked(out);
      PressWithCtrl(Qt::Key_E);
    }
    ASSERT_EQ(doc->GetLastExportFolder(), out.string());

    still.stillTime = c.updated;
    ASSERT_TRUE(EditPgcBlockAttributes(pgc, {index}, still));
    ASSERT_TRUE(doc->CanUpdateExport());
    PressWithCtrl(Qt::Key_U);
    const fs::path whole = scratch / "whole" / c.name;
    fs::create_directories(whole);
    ASSERT_TRUE(doc->ExportDvd(whole.string(), nullptr, false));
    EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
    doc->OnCloseDocument();
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// "Update export" (Ctrl+U) follows the last export whatever number of old revisions the user keeps
// (none among them): after "Export DVD" (Ctrl+E) an edit offers it, and it writes the edit into the
// folder of that export, after which nothing is left to update until the next edit.
TEST_F(LongOperationsTest, UpdateExportIsOfferedAfterAnEditWithAnyNumberOfRevisionsKept) {
  app.GetMainWnd()->show();
  const auto offered = [&] {
    CCmdUI update(ID_UPDATE_EXPORT);
    app.GetMainWnd()->UpdateCommand(update);
    return update.m_enabled;
  };
  for (int keep : {0, 1, 10}) {
    SCOPED_TRACE("revisions kept: " + std::to_string(keep));
    platform::WriteProfileInt(kOptionsSection, "REV", keep);
    app.GetServices().ApplyOptions();
    CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
    ASSERT_NE(doc, nullptr);
    const fs::path out = scratch / ("kept" + std::to_string(keep));
    fs::create_directories(out);
    {
      PickedFolder picked(out);
      PressWithCtrl(Qt::Key_E);
    }
    ASSERT_EQ(doc->GetLastExportFolder(), out.string());
    EXPECT_FALSE(offered());
    for (const char* edit : {"add title", "add another title"}) {
      SCOPED_TRACE(edit);
      testsupport::EditDisc(doc, edit);
      ASSERT_TRUE(offered());
      const auto written = fs::last_write_time(out / "VIDEO_TS.IFO");
      PressWithCtrl(Qt::Key_U);
      EXPECT_NE(fs::last_write_time(out / "VIDEO_TS.IFO"), written) << "nothing was exported";
      const fs::path whole =
          testsupport::ExportRevision(doc, scratch / ("whole" + std::to_string(keep) + edit)) / "VIDEO_TS";
      EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
      EXPECT_FALSE(offered());
    }
    doc->OnCloseDocument();
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// "Update export" (Ctrl+U) over a folder that another project's export took since ("Remove these
// files?" answered Yes): the VOBs it would keep are gone or are the other disc's, so it is refused
// with a box that names the first of them, and the other disc stays as it was.
TEST_F(LongOperationsTest, UpdateExportIsRefusedOverAnotherProjectsExport) {
  app.GetMainWnd()->show();
  CDvdDoc* first = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(first, nullptr);
  const fs::path shared = scratch / "shared";
  fs::create_directories(shared);
  {
    PickedFolder picked(shared);
    first->OnExportDvd();
  }
  ASSERT_EQ(first->GetLastExportFolder(), shared.string());
  CDvdDoc* second = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(second, nullptr);
  boxes.Push(MessageBoxAnswer::Yes);
  {
    PickedFolder picked(shared);
    second->OnExportDvd();
  }
  ASSERT_EQ(testsupport::LsdvdReport(shared), testsupport::LsdvdReport(testsupport::DiscDir("pal_simple")));
  const auto before = FolderBytes(shared);
  const std::size_t shown = boxes.Texts().size();

  first->GetDvdView()->GetParentFrame()->ActivateFrame();
  ASSERT_TRUE(DeleteDomainTracksFrom(testsupport::DiscOf(first).GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
  ASSERT_TRUE(first->CanUpdateExport());
  PressWithCtrl(Qt::Key_U);
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), shown + 1);
  const std::string named = (shared / "VTS_01_0.VOB").string() + " is not there";
  EXPECT_NE(texts.back().find(named), std::string::npos) << texts.back();
  EXPECT_EQ(FolderBytes(shared), before);
  EXPECT_EQ(first->GetLastExportFolder(), shared.string());  // refused before it wrote a file
  EXPECT_EQ(VobuAddressesWithoutNavPack(shared), std::vector<std::string>());
}

// An export refused before it wrote any file keeps the last export: its folder, where the next
// "Export DVD" (Ctrl+E) starts, and its record, so that "Update export" (Ctrl+U) writes the edits
// into it once the cause is gone. Refused while another export holds the folder's lock (also when
// that export writes the folder's files meanwhile: the refused one changed none of them), and when
// the question about another folder's disc files is answered Cancel; an export cancelled after it
// removed the old disc files of the folder forgets it.
TEST_F(LongOperationsTest, AnExportRefusedBeforeItWroteKeepsTheLastExport) {
  app.GetMainWnd()->show();
  CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path last = scratch / "last";
  fs::create_directories(last);
  {
    PickedFolder picked(last);
    PressWithCtrl(Qt::Key_E);
  }
  ASSERT_EQ(doc->GetLastExportFolder(), last.string());
  const fs::path other = testsupport::CopyDisc("pal_simple", scratch / "other");
  struct Case {
    const char* name;
    std::function<void()> refuse;
    std::string says;  // how the last box begins
    bool keeps;
  };
  const Case cases[] = {
      {"Update export while another export holds the folder's lock",
       [&] {
         platform::CFolderLock held;
         ASSERT_TRUE(held.Take(last.string(), kExportLockName));
         PressWithCtrl(Qt::Key_U);
       },
       "Another export is writing into " + last.string() + ".", true},
      {"Update export while another export holds the folder's lock and writes its VMG anew",
       [&] {
         platform::CFolderLock held;
         ASSERT_TRUE(held.Take(last.string(), kExportLockName));
         WhileABoxShows othersWrite([&] {
           fs::copy_file(last / "VIDEO_TS.IFO", last / "VIDEO_TS.IFO.new");
           fs::rename(last / "VIDEO_TS.IFO.new", last / "VIDEO_TS.IFO");
         });
         PressWithCtrl(Qt::Key_U);
       },
       "Another export is writing into " + last.string() + ".", true},
      {"Export DVD into another folder, its disc files' question answered Cancel",
       [&] {
         boxes.Push(MessageBoxAnswer::Cancel);
         PickedFolder picked(other);
         PressWithCtrl(Qt::Key_E);
       },
       "There are *.ifo, *.bup or *.vob files in the destination directory.", true},
      {"Export DVD into the folder, cancelled once its disc files were removed",
       [&] {
         boxes.Push(MessageBoxAnswer::Yes);
         CancelOnShow cancel("Exporting DVD ... ");
         PickedFolder picked(last);
         PressWithCtrl(Qt::Key_E);
       },
       "The export was cancelled.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::EditDisc(doc, "add title");
    c.refuse();
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back().rfind(c.says, 0), 0u) << boxes.Texts().back();
    EXPECT_EQ(doc->GetLastExportFolder(), c.keeps ? last.string() : "");
    CCmdUI update(ID_UPDATE_EXPORT);
    app.GetMainWnd()->UpdateCommand(update);
    EXPECT_EQ(update.m_enabled, c.keeps);
    if (!c.keeps) continue;
    std::string started;
    {
      testsupport::ServiceValue<CAppServices::FolderPicker> asked(&CAppServices::folderPicker,
                                                                  [&](const std::string&, const std::string& start) {
                                                                    started = start;
                                                                    return std::string();
                                                                  });
      PressWithCtrl(Qt::Key_E);
    }
    EXPECT_EQ(started, last.string());
    const std::size_t shown = boxes.Texts().size();
    const auto written = fs::last_write_time(last / "VIDEO_TS.IFO");
    PressWithCtrl(Qt::Key_U);
    EXPECT_NE(fs::last_write_time(last / "VIDEO_TS.IFO"), written) << "nothing was exported";
    EXPECT_EQ(boxes.Texts().size(), shown);
  }
}

// Export modified files (Ctrl+M) in a revision undone to before the last export (an edit between the
// two exports changed the titles of title set 1): the folder then holds what a whole export of that
// revision writes, the titles of title set 1 written again, the menus the last export wrote kept as
// they were.
TEST_F(LongOperationsTest, ExportModifiedFilesInARevisionUndoneToBeforeTheExportWritesThatRevision) {
  app.GetMainWnd()->show();
  CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  ASSERT_TRUE(DeleteDomainTracksFrom(testsupport::DiscOf(doc).GetVts(1)->GetTitleBlocks(), TrackKind::kAudio, 0));
  {
    PickedFolder picked(out);
    PressWithCtrl(Qt::Key_E);
  }
  ASSERT_TRUE(DeleteDomainTracksFrom(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
  PressWithCtrl(Qt::Key_U);
  ASSERT_EQ(doc->GetRevisionCount(), 5);
  ASSERT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  for (int i = 0; i < 3; ++i) PressWithCtrl(Qt::Key_Z);
  ASSERT_EQ(doc->GetCurrentRevision(), 1);
  ASSERT_TRUE(doc->GetModel()->IsModified());
  std::map<std::string, std::optional<platform::FileIdentity>> kept;
  for (const char* name : {"VIDEO_TS.VOB", "VTS_01_0.VOB"})
    kept[name] = platform::GetPathIdentity((out / name).string(), false);
  const std::vector<std::uint8_t> titles = testsupport::ReadFileBytes(out / "VTS_01_1.VOB");
  {
    PickedFolder picked(out);
    PressWithCtrl(Qt::Key_M);
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_NE(testsupport::ReadFileBytes(out / "VTS_01_1.VOB"), titles);
  for (const auto& [name, identity] : kept)
    EXPECT_TRUE(identity && identity == platform::GetPathIdentity((out / name).string(), false))
        << name << " was written again";
  const fs::path whole = testsupport::ExportRevision(doc, scratch / "whole") / "VIDEO_TS";
  EXPECT_EQ(testsupport::FilesThatDiffer(out, whole), std::vector<std::string>());
}

// While another export writes into a folder (it holds the folder's lock), an export there is refused
// with a box that names the folder, before the question about the disc files there: nothing of them
// is removed.
TEST_F(LongOperationsTest, AnExportIntoAFolderAnotherExportWritesIsRefused) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  const fs::path busy = testsupport::CopyDisc("pal_menus", scratch / "busy");
  const auto before = FolderBytes(busy);
  platform::CFolderLock other;
  ASSERT_TRUE(other.Take(busy.string(), kExportLockName));
  {
    PickedFolder picked(busy);
    doc->OnExportDvd();
  }
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
  EXPECT_EQ(texts[0].rfind("Another export is writing into " + busy.string() + ".", 0), 0u) << texts[0];
  other.Release();
  EXPECT_EQ(FolderBytes(busy), before);
  EXPECT_EQ(doc->GetLastExportFolder(), "");
}

// An export whose folder is renamed while it runs, after which another export makes a new folder of
// the old name and takes its lock, lets go of its own lock without removing the other's: it is
// refused where the other writes, writes nothing there, and the other's lock file stays, still held;
// the renamed folder keeps no lock file. Where its lock file in the renamed folder was removed by
// hand meanwhile and a third export took that folder, the third's lock file stays too, still held:
// the export removes the lock file it made, not whatever file bears that name now.
TEST_F(LongOperationsTest, AnExportWhoseFolderWasRenamedLeavesTheLockOfTheNewFolderAlone) {
  app.GetMainWnd()->show();
  ASSERT_NE(app.ImportDvd(Folder(testsupport::DiscDir("pal_simple"))), nullptr);
  struct Case {
    const char* name;
    bool retaken;  // the lock file in the renamed folder removed by hand, and the folder taken by a third
  };
  const Case cases[] = {
      {"renamed", false},
      {"renamed, its lock file removed and the folder taken by a third export", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = scratch / ("out" + std::to_string(++n));
    const fs::path renamed = scratch / ("renamed" + std::to_string(n));
    fs::create_directories(out);
    const fs::path lockFile = out / kExportLockName;
    const fs::path renamedLockFile = renamed / kExportLockName;
    platform::CFolderLock other, third;
    std::optional<platform::FileIdentity> othersFile, thirdsFile;
    const std::size_t shown = boxes.Texts().size();
    {
      // The window shows once the export holds the folder's lock, before it writes.
      OnShow rename("Exporting DVD ... ", [&](CProgressWnd*) {
        fs::rename(out, renamed);
        fs::create_directory(out);
        ASSERT_TRUE(other.Take(out.string(), kExportLockName));
        othersFile = platform::GetPathIdentity(lockFile.string(), false);
        if (!c.retaken) return;
        fs::remove(renamedLockFile);
        ASSERT_TRUE(third.Take(renamed.string(), kExportLockName));
        thirdsFile = platform::GetPathIdentity(renamedLockFile.string(), false);
      });
      PickedFolder picked(out);
      PressWithCtrl(Qt::Key_E);
    }
    ASSERT_TRUE(othersFile.has_value());
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_GT(texts.size(), shown);
    EXPECT_EQ(texts[shown].rfind("Another export is writing into " + out.string() + ".", 0), 0u) << texts[shown];
    EXPECT_EQ(platform::GetPathIdentity(lockFile.string(), false), othersFile);
    platform::CFolderLock fourth;
    EXPECT_FALSE(fourth.Take(out.string(), kExportLockName));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << "only the lock file";
    if (c.retaken) {
      ASSERT_TRUE(thirdsFile.has_value());
      EXPECT_EQ(platform::GetPathIdentity(renamedLockFile.string(), false), thirdsFile);
      EXPECT_FALSE(fourth.Take(renamed.string(), kExportLockName));
    } else {
      EXPECT_FALSE(fs::exists(renamedLockFile));
    }
  }
}

// Export All gives each project a folder of its own, told by what it is and not by its name: two
// projects saved as disc.qvp in two folders go to disc and disc-2, and so do Disc.qvp and disc.qvp
// where "disc" is the folder "Disc" by another name (as on a destination that ignores case; here a
// link); neither is asked to remove what the other wrote.
TEST_F(LongOperationsTest, ExportAllGivesProjectsOfOneNameAFolderEach) {
  const char* discs[] = {"pal_simple", "pal_menus"};
  struct Case {
    const char* name;
    const char* projects[2];
    const char* folders[2];
    bool linked;  // "disc" leads to "Disc" before the command
  };
  const Case cases[] = {
      {"one name", {"disc.qvp", "disc.qvp"}, {"disc", "disc-2"}, false},
      {"names one folder by another name", {"Disc.qvp", "disc.qvp"}, {"Disc", "disc-2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvdDoc* docs[2] = {};
    for (int i = 0; i < 2; ++i) {
      docs[i] = app.ImportDvd(Folder(testsupport::DiscDir(discs[i])));
      ASSERT_NE(docs[i], nullptr);
      fs::create_directories(scratch / c.name / discs[i]);
      ASSERT_TRUE(docs[i]->DoSave((scratch / c.name / discs[i] / c.projects[i]).string()));
    }
    const fs::path out = scratch / c.name / "all";
    fs::create_directories(out);
    if (c.linked) fs::create_directory_symlink(out / "Disc", out / "disc");
    {
      PickedFolder picked(out);
      ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_EXPORT_ALL));
    }
    EXPECT_TRUE(boxes.Texts().empty()) << testing::PrintToString(boxes.Texts());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(testsupport::LsdvdReport(out / c.folders[i]), testsupport::LsdvdReport(testsupport::DiscDir(discs[i])));
    for (CDvdDoc* doc : docs) doc->OnCloseDocument();
  }
}

// A source VOB cut or overwritten after the import, while the project is open: the export fails and
// its log names the file and says what happened to it, where the NAV packs of the cells are read.
TEST_F(LongOperationsTest, AnExportFromACutOrOverwrittenSourceNamesTheFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& vob, std::uintmax_t size)> change;
    const char* says;  // after "VOB file <path>"
  };
  const Case cases[] = {
      {"cut", [](const fs::path& vob, std::uintmax_t size) { fs::resize_file(vob, size / 2 / 2048 * 2048); },
       " bytes now, which end before its sector "},
      {"overwritten with zeros",
       [](const fs::path& vob, std::uintmax_t size) {
         testsupport::WriteFileBytes(vob, std::vector<std::uint8_t>(size, 0));
       },
       " holds only zeros at its sector "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path disc = scratch / ("source" + std::to_string(n)) / "VIDEO_TS";
    const fs::path out = scratch / ("out" + std::to_string(n++));
    fs::create_directories(disc);
    fs::create_directories(out);
    for (const auto& entry : fs::directory_iterator(testsupport::DiscDir("pal_simple")))
      fs::copy_file(entry.path(), disc / entry.path().filename());
    CDvdDoc* doc = app.ImportDvd(Folder(disc));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitForScans(doc));
    const fs::path vob = disc / "VTS_01_1.VOB";
    c.change(vob, fs::file_size(vob));
    {
      PickedFolder picked(out);
      doc->OnExportDvd();
    }
    const std::string all = Log();
    const std::string log = all.substr(all.rfind("Export dvd(" + out.string() + ")"));
    const std::size_t at = log.find("Can't read NAV pack: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("VOB file " + vob.string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(doc->GetLastExportFolder(), "");
    doc->OnCloseDocument();
  }
}

// An error another part of the program logged outside the export (a thumbnail that does not
// decode), before it or while its window shows, is no failure of the export: the whole disc is
// written and the log keeps the foreign error.
TEST_F(LongOperationsTest, AnExportSucceedsAfterAnErrorLoggedOutsideIt) {
  struct Case {
    const char* name;
    bool before;  // else while the export's progress window shows
  };
  int logged = 0;
  for (const Case c : {Case{"logged before", true}, Case{"logged meanwhile", false}}) {
    SCOPED_TRACE(c.name);
    ++logged;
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
    EXPECT_EQ(LogCount("videoDecoder.Init failed"), logged);
    ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_FILE_CLOSE));
    testsupport::ProcessDeferredDeletes();
  }
}

// A decoder error that another thread logs (a thumbnail of a disc whose video does not decode),
// before an operation or while its progress window shows, is no problem of a save, an open, an
// import or an export: each succeeds without the problems box, and the log keeps the error.
TEST_F(LongOperationsTest, ADecoderErrorLoggedByAnotherThreadBringsNoProblemsBox) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(WaitForScans(doc));
  const fs::path project = scratch / "p.qvp";
  ASSERT_TRUE(doc->DoSave(project.string()));
  auto logFromThread = [] {
    std::thread thumbnail([] { AppServices().LogError("videoDecoder.Init failed"); });
    thumbnail.join();
  };
  int run = 0;
  struct Case {
    const char* name;
    const char* window;  // the title of the operation's progress window
    std::function<bool()> run;
  };
  const Case cases[] = {
      {"save", "Saving project ... ", [&] { return doc->DoSave(project.string()); }},
      {"open", "Reading project ... ",
       [&] {
         // A copy: the saved file is the open project's own, which opening would only activate.
         const fs::path copy = scratch / FormatText("copy%d.qvp", run);
         fs::copy_file(project, copy);
         return app.OpenDocumentFile(copy.string()) != nullptr;
       }},
      {"import", "Importing DVD ... ",
       [&] { return app.ImportDvd(Folder(testsupport::DiscDir("pal_simple"))) != nullptr; }},
      {"export", "Exporting DVD ... ",
       [&] {
         const fs::path out = scratch / FormatText("out%d", run);
         fs::create_directories(out);
         return doc->RunExport(out.string(), false, false, false);
       }},
  };
  for (const Case& c : cases) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (before ? ", logged before" : ", logged meanwhile"));
      ++run;
      if (before) logFromThread();
      OnShow meanwhile(c.window, [&](CProgressWnd*) {
        if (!before) logFromThread();
      });
      EXPECT_TRUE(c.run());
      EXPECT_EQ(BoxCount(CLogCtrl::kProblemsText), 0) << boxes.Texts().front();
      QCoreApplication::processEvents();  // the lines of the other thread reach the pane
      EXPECT_EQ(LogCount("videoDecoder.Init failed"), run);
    }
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
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Can't export disk to source directory: " + source.string() +
                                                     " holds " + (source / "VIDEO_TS.BUP").string() +
                                                     ", a file the disc is read from."});
  EXPECT_EQ(FolderBytes(source), before);
  EXPECT_TRUE(doc->GetLastExportFolder().empty());
}

// A folder that is a source folder reached by another path (a symbolic link, a bind mount), or the
// folder a source VOB links into reached so, is refused by the export commands before the question
// about old files is asked: the box names the folder and the source file, and every source file
// stays, byte for byte. Export DVD, Export test DVD and Export All meet the same rule.
TEST_F(LongOperationsTest, ExportIntoASourceFolderByAnotherPathAsksNothingAndRemovesNothing) {
  // The title VOB lives in "store" and the disc folder links to it.
  const fs::path disc = testsupport::CopyDisc("pal_simple", scratch / "disc" / "VIDEO_TS");
  const fs::path store = scratch / "store";
  fs::create_directories(store);
  fs::rename(disc / "VTS_01_1.VOB", store / "VTS_01_1.VOB");
  fs::create_symlink(store / "VTS_01_1.VOB", disc / "VTS_01_1.VOB");
  CDvdDoc* doc = app.ImportDvd(Folder(disc));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(app.ImportDvd(Folder(testsupport::DiscDir("pal_menus"))), nullptr);
  doc->GetDvdView()->GetParentFrame()->ActivateFrame();
  const auto discBytes = FolderBytes(disc);
  const auto storeBytes = FolderBytes(store);

  fs::create_directory_symlink(disc, scratch / "discLink");
  fs::create_directory_symlink(store, scratch / "storeLink");
  const testsupport::ScopedBindMount discBind(disc, scratch / "discBind");
  const testsupport::ScopedBindMount storeBind(store, scratch / "storeBind");
  // Export All writes each project into a folder named after it: the first one's is the store.
  fs::create_directories(scratch / "all");
  const std::string name = fs::path(doc->GetTitle()).stem().string();
  fs::create_directory_symlink(store, scratch / "all" / name);

  const std::string vob = (fs::canonical(store) / "VTS_01_1.VOB").string();
  const auto holds = [&](const fs::path& folder, const std::string& file) {
    return "Can't export disk to source directory: " + folder.string() + " holds " + file +
           ", a file the disc is read from";
  };
  struct Case {
    const char* name;
    std::uint32_t command;
    fs::path folder;  // what the folder picker answers
    fs::path refused;  // the folder the export is refused for
    std::string box;
    bool mounted;
  };
  const std::string discFile = (disc / "VIDEO_TS.BUP").string();
  const std::string linkedVob = vob + ", a file the disc is read from (as " + (disc / "VTS_01_1.VOB").string() + ").";
  const Case cases[] = {
      {"Export DVD, a link to the source folder", ID_EXPORT_DVD, scratch / "discLink", scratch / "discLink",
       holds(scratch / "discLink", discFile), true},
      {"Export DVD, a bind mount of the source folder", ID_EXPORT_DVD, scratch / "discBind", scratch / "discBind",
       holds(scratch / "discBind", discFile), discBind.IsMounted()},
      {"Export DVD, a link to the folder of a linked VOB", ID_EXPORT_DVD, scratch / "storeLink",
       scratch / "storeLink", "Can't export disk to source directory: " + (scratch / "storeLink").string() +
                                  " holds " + linkedVob, true},
      {"Export DVD, a bind mount of the folder of a linked VOB", ID_EXPORT_DVD, scratch / "storeBind",
       scratch / "storeBind", "Can't export disk to source directory: " + (scratch / "storeBind").string() +
                                  " holds " + linkedVob, storeBind.IsMounted()},
      {"Export test DVD, a bind mount of the source folder", ID_EXPORT_TEST_DVD, scratch / "discBind",
       scratch / "discBind", holds(scratch / "discBind", discFile), discBind.IsMounted()},
      {"Export test DVD, a link to the folder of a linked VOB", ID_EXPORT_TEST_DVD, scratch / "storeLink",
       scratch / "storeLink", "Can't export disk to source directory: " + (scratch / "storeLink").string() +
                                  " holds " + linkedVob, true},
      {"Export All, the folder of a linked VOB as the project's", ID_EXPORT_ALL, scratch / "all",
       scratch / "all" / name, "Can't export disk to source directory: " + (scratch / "all" / name).string() +
                                   " holds " + linkedVob, true},
  };
  if (!discBind.IsMounted() || !storeBind.IsMounted()) std::puts("bind mounts not permitted: those cases left out");
  for (const Case& c : cases) {
    if (!c.mounted) continue;
    SCOPED_TRACE(c.name);
    PickedFolder picked(c.folder);
    boxes.Push(MessageBoxAnswer::Yes);  // were the old files asked about, Yes would remove the source's
    const std::size_t before = boxes.Texts().size();
    EXPECT_TRUE(app.GetMainWnd()->ExecuteCommand(c.command));
    const auto shown = boxes.Texts();
    // Export All follows the refusal with the box that says which projects were left unexported.
    const bool exportAll = c.command == ID_EXPORT_ALL;
    ASSERT_EQ(shown.size(), before + (exportAll ? 2 : 1)) << testing::PrintToString(shown);
    EXPECT_EQ(shown[before].rfind(c.box, 0), 0u) << shown[before];
    if (exportAll) {
      EXPECT_EQ(shown.back().rfind("Export All stopped: ", 0), 0u) << shown.back();
    }
    EXPECT_EQ(FolderBytes(disc), discBytes);
    EXPECT_EQ(FolderBytes(store), storeBytes);
    EXPECT_TRUE(fs::is_symlink(disc / "VTS_01_1.VOB"));
    EXPECT_FALSE(fs::exists(c.refused / "VIDEO_TS.IFO.part"));
  }
}

// A hard link of a source VOB in the chosen folder is a second name of the file, not the file the
// disc reads: it is asked about and replaced like any old file, and the source keeps its bytes.
TEST_F(LongOperationsTest, AHardLinkOfASourceVobInTheFolderIsReplacedAndTheSourceKept) {
  const fs::path disc = testsupport::CopyDisc("pal_simple", scratch / "disc" / "VIDEO_TS");
  CDvdDoc* doc = app.ImportDvd(Folder(disc));
  ASSERT_NE(doc, nullptr);
  const auto before = FolderBytes(disc);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  fs::create_hard_link(disc / "VTS_01_1.VOB", out / "VTS_01_1.VOB");
  {
    PickedFolder picked(out);
    boxes.Push(MessageBoxAnswer::Yes);
    EXPECT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_EXPORT_DVD));
  }
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().front().rfind("There are *.ifo, *.bup or *.vob files in the destination directory.", 0), 0u)
      << boxes.Texts().front();
  EXPECT_EQ(FolderBytes(disc), before);
  EXPECT_EQ(fs::hard_link_count(disc / "VTS_01_1.VOB"), 1u);
  EXPECT_EQ(testsupport::LsdvdReport(out), testsupport::LsdvdReport(disc));
}

// A source folder renamed or moved while its project is open (as a file manager does) is still the
// source: Update export, Export DVD, Export modified files after an edit, Export test DVD and Export
// All into it by its new name are refused with a box that names it, nothing is asked or removed, and
// every source byte stays.
TEST_F(LongOperationsTest, ExportsIntoTheSourceFolderByItsNewNameAreRefused) {
  CMainFrame* frame = app.GetMainWnd();
  frame->show();
  fs::path place = CopiedDisc("disc");
  CDvdDoc* doc = app.ImportDvd(Folder(place));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(app.ImportDvd(Folder(testsupport::DiscDir("pal_menus"))), nullptr);
  doc->GetDvdView()->GetParentFrame()->ActivateFrame();
  const auto before = FolderBytes(place);
  // A key where the application delivers it, its main window active.
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame, key, modifiers);
  };
  // An export recorded into "out", then an edit: Update export is offered for "out".
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  {
    PickedFolder picked(out);
    press(Qt::Key_E, Qt::ControlModifier);
  }
  ASSERT_EQ(doc->GetLastExportFolder(), out.string());
  testsupport::EditDisc(doc, "add title");
  ASSERT_TRUE(doc->CanUpdateExport());
  ASSERT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();

  const fs::path renamed = scratch / "renamed";
  // Export All writes each project into a folder named after it: the first one's is the source's.
  const fs::path all = scratch / "all";
  const fs::path own = all / fs::path(doc->GetTitle()).stem();
  struct Case {
    const char* name;
    fs::path place;   // where the source folder is moved first
    fs::path picked;  // what the folder picker answers
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"Update export, the source moved where the last export was", out, out, Qt::Key_U, Qt::ControlModifier},
      {"Export DVD", renamed, renamed, Qt::Key_E, Qt::ControlModifier},
      {"Export modified files", renamed, renamed, Qt::Key_M, Qt::ControlModifier},
      {"Export test DVD", renamed, renamed, Qt::Key_T, Qt::ControlModifier},
      {"Export All", own, all, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.place != place) {
      fs::remove_all(c.place);
      fs::create_directories(c.place.parent_path());
      fs::rename(place, c.place);
      place = c.place;
    }
    boxes.Push(MessageBoxAnswer::Yes);  // were the old files asked about, Yes would remove the source's
    const std::size_t shownBefore = boxes.Texts().size();
    {
      PickedFolder picked(c.picked);
      press(c.key, c.modifiers);
    }
    const auto shown = boxes.Texts();
    ASSERT_GT(shown.size(), shownBefore);
    const std::string refusal =
        "Can't export disk to source directory: " + place.string() + " holds " + place.string() + "/";
    EXPECT_EQ(shown[shownBefore].rfind(refusal, 0), 0u) << shown[shownBefore];
    EXPECT_EQ(FolderBytes(place), before);
  }
}

// A source folder renamed while its project is open is the source by its new name and by a link to
// it, not by its old one: a new folder made at the old name, empty or with another disc copied into
// it, takes the export (Ctrl+E), and every source byte stays.
TEST_F(LongOperationsTest, TheOldNameOfARenamedSourceTakesTheExport) {
  app.GetMainWnd()->show();
  const fs::path old = CopiedDisc("a");
  ASSERT_NE(app.ImportDvd(Folder(old)), nullptr);
  fs::rename(scratch / "a", scratch / "b");
  const fs::path source = scratch / "b" / "VIDEO_TS";
  fs::create_directory_symlink(source, scratch / "link");
  const auto before = FolderBytes(source);
  struct Case {
    const char* name;
    std::function<void()> make;
    bool asked;  // about the disc files there
  };
  const Case cases[] = {
      {"a new empty folder", [&] { fs::create_directories(old); }, false},
      {"another disc copied there", [&] { testsupport::CopyDisc("pal_menus", old); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scratch / "a");
    c.make();
    std::size_t shown = boxes.Texts().size();
    if (c.asked) boxes.Push(MessageBoxAnswer::Yes);
    {
      PickedFolder picked(old);
      PressWithCtrl(Qt::Key_E);
    }
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), shown + (c.asked ? 1 : 0)) << testing::PrintToString(texts);
    if (c.asked) {
      EXPECT_EQ(texts.back().rfind("There are *.ifo, *.bup or *.vob files", 0), 0u) << texts.back();
    }
    EXPECT_EQ(testsupport::LsdvdReport(old), testsupport::LsdvdReport(source));
    for (const fs::path& refused : {source, scratch / "link"}) {
      shown = boxes.Texts().size();
      {
        PickedFolder picked(refused);
        PressWithCtrl(Qt::Key_E);
      }
      texts = boxes.Texts();
      ASSERT_EQ(texts.size(), shown + 1) << testing::PrintToString(texts);
      EXPECT_EQ(texts.back().rfind("Can't export disk to source directory: " + refused.string() + " holds ", 0), 0u)
          << texts.back();
    }
    EXPECT_EQ(FolderBytes(source), before);
  }
}

// Another disc copied over a deleted one while a project reads the old files: importing the folder
// into a second project reads the disc there now, not the first project's open files. The import
// says nothing, and the export is the new disc's own.
TEST_F(LongOperationsTest, AFolderWhoseDiscWasReplacedIsImportedFromItsNewFiles) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "test disc not built";
  const fs::path folder = CopiedDisc("disc");
  ASSERT_NE(app.ImportDvd(Folder(folder)), nullptr);
  fs::remove_all(folder);
  testsupport::CopyDisc("pal_languages", folder);
  CDvdDoc* second = app.ImportDvd(Folder(folder));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  {
    PickedFolder picked(out);
    second->OnExportDvd();
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_EQ(testsupport::LsdvdReport(out), testsupport::LsdvdReport(testsupport::DiscDir("pal_languages")));
}

// The folder that holds the source's folder (discs/name/VIDEO_TS exported into discs) takes the
// export: the program's check and the model's agree, the disc is written there whole, and the source
// stays as it was.
TEST_F(LongOperationsTest, ExportIntoTheFolderAroundTheSourceWritesTheDisc) {
  const fs::path discs = scratch / "discs";
  const fs::path source = testsupport::CopyDisc("pal_menus", discs / "name" / "VIDEO_TS");
  CDvdDoc* doc = app.ImportDvd(Folder(source));
  ASSERT_NE(doc, nullptr);
  const auto before = FolderBytes(source);
  {
    PickedFolder picked(discs);
    doc->OnExportDvd();
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_EQ(testsupport::LsdvdReport(discs), testsupport::LsdvdReport(source));
  EXPECT_EQ(FolderBytes(source), before);
  EXPECT_EQ(doc->GetLastExportFolder(), discs.string());
}

// An export the model refuses gives its reason in the problems box, after the summary: here an
// older disc's VIDEO_TS.IFO that cannot be removed (a folder of that name in lower case).
TEST_F(LongOperationsTest, ARefusedExportGivesItsReasonInTheBox) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  const fs::path out = scratch / "out";
  fs::create_directories(out / "video_ts.ifo" / "inside");
  {
    PickedFolder picked(out);
    doc->OnExportDvd();
  }
  ASSERT_EQ(BoxCount(CLogCtrl::kProblemsText), 1);
  const std::string reason =
      std::string(CLogCtrl::kProblemsText) + "\n\nCan't remove " + (out / "video_ts.ifo").string() + ": ";
  EXPECT_EQ(boxes.Texts().back().rfind(reason, 0), 0u) << boxes.Texts().back();
  EXPECT_FALSE(fs::exists(out / "VIDEO_TS.VOB"));
  EXPECT_TRUE(doc->GetLastExportFolder().empty());
}

// What the user is told after an operation with problems: each box in its order (the problems box
// gives the lines that name the file and the reason, not the first line logged), and the Log pane
// shows those lines under the operation's own header, as the log file does. An export that was
// cancelled or refused never says the disc was written.
TEST_F(LongOperationsTest, TheBoxesSayWhatHappenedOnceAndTheLineThatExplains) {
  // A next PGC that does not exist: players may refuse the disc, the export writes it as it is.
  auto addProblem = [](CDvdDoc* doc) { testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0)->Fields().next = 9; };
  auto exportTo = [](CDvdDoc* doc, const fs::path& out) {
    fs::create_directories(out);
    PickedFolder picked(out);
    doc->OnExportDvd();
  };
  // The VOBU of the title VOB's data set in the middle of the file: its NAV pack's sector.
  auto middleNavSector = [](CDvdDoc* doc) {
    const CVobData* data = testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData();
    return data->GetVobuSectors()[data->GetVobuSectors().GetCount() / 2];
  };
  const std::string problems = std::string(CLogCtrl::kProblemsText) + "\n\n";
  const std::string problem = "The disc has 1 problem(s) that players may refuse.";
  struct Case {
    const char* name;
    // Runs the operation on the copy of a disc; returns the header its messages come under.
    std::function<std::string(const fs::path& disc, const fs::path& vob, const fs::path& out)> run;
    std::vector<std::string> boxes;  // the start of each box shown; %v stands for the title VOB
    std::string line;                // a line of the last box and of the log (under the header); %v as above
    bool saysWritten;                // the log says the disc was written as it is
  };
  const Case cases[] = {
      {"a title VOB cut before the import",
       [&](const fs::path& disc, const fs::path& vob, const fs::path&) {
         fs::resize_file(vob, fs::file_size(vob) / 2 / 2048 * 2048);
         app.ImportDvd(Folder(disc));
         return std::string("Importing DVD...");
       },
       {problems + "Recovering C_ADT & VOBU_ADMAP tables.\nThe IFO's tables do not fit VOB file %v: "},
       "The IFO's tables do not fit VOB file %v: ", false},
      {"a title VOB cut during the export",
       [&](const fs::path& disc, const fs::path& vob, const fs::path& out) {
         CDvdDoc* doc = app.ImportDvd(Folder(disc));
         EXPECT_TRUE(WaitForScans(doc));
         const std::uint32_t nav = middleNavSector(doc);
         OnShow cut("Exporting DVD ... ", [&](CProgressWnd*) { fs::resize_file(vob, (nav + 1) * 2048ull); });
         exportTo(doc, out);
         return "Export dvd(" + out.string() + ")...";
       },
       {problems + "Can't "}, "VOB file %v holds ", false},
      {"an export refused on a disc with problems",
       [&](const fs::path& disc, const fs::path&, const fs::path& out) {
         CDvdDoc* doc = app.ImportDvd(Folder(disc));
         addProblem(doc);
         fs::create_directories(out / "video_ts.ifo" / "inside");
         exportTo(doc, out);
         return "Export dvd(" + out.string() + ")...";
       },
       {problems + "Can't remove "}, "Can't remove ", false},
      {"an export cancelled on a disc with problems",
       [&](const fs::path& disc, const fs::path&, const fs::path& out) {
         CDvdDoc* doc = app.ImportDvd(Folder(disc));
         addProblem(doc);
         CancelOnShow cancel("Exporting DVD ... ");
         exportTo(doc, out);
         return "Export dvd(" + out.string() + ")...";
       },
       {"The export was cancelled. "}, "The export was cancelled. ", false},
      {"an export of a disc with problems",
       [&](const fs::path& disc, const fs::path&, const fs::path& out) {
         CDvdDoc* doc = app.ImportDvd(Folder(disc));
         addProblem(doc);
         exportTo(doc, out);
         return "Export dvd(" + out.string() + ")...";
       },
       {problems + problem + "\nVTS 1/PGC 1:NextPgc >> Invalid NextPGC destination"}, problem, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(n++);
    const fs::path disc = CopiedDisc(folder);
    const fs::path vob = disc / "VTS_01_1.VOB";
    auto withVob = [&](std::string text) {
      if (auto at = text.find("%v"); at != std::string::npos) text.replace(at, 2, vob.string());
      return text;
    };
    const std::size_t shown = boxes.Texts().size();
    const std::string header = c.run(disc, vob, scratch / folder / "out");
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), shown + c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i)
      EXPECT_EQ(texts[shown + i].rfind(withVob(c.boxes[i]), 0), 0u) << texts[shown + i];
    const std::string& last = texts.back();
    EXPECT_NE(last.find(withVob(c.line)), std::string::npos) << last;
    // The line in the log, whole: the box's line that holds the case's line.
    const std::size_t at = last.rfind('\n', last.find(withVob(c.line))) + 1;
    const std::string line = last.substr(at, last.find('\n', at) - at);
    EXPECT_EQ(PaneHeaderOf(line), header) << Log();
    EXPECT_EQ(FileHeaderOf(line), header);
    const std::string log = Log();
    EXPECT_EQ(log.find("written as it is") != std::string::npos, c.saysWritten) << log;
    for (CDocument* doc : app.GetDocuments()) doc->OnCloseDocument();
    CVobData::ReleaseUnused();
    app.GetMainWnd()->GetLogPane()->OnClearLog();
  }
}

// Export All stops at a project whose export fails, and says which projects were exported, which one
// was not and which were skipped, after the failed export's own box.
TEST_F(LongOperationsTest, ExportAllThatStopsSaysWhatWasExportedAndWhatWasSkipped) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(app.ImportDvd(Folder(testsupport::DiscDir("pal_simple"))), nullptr);
  const fs::path out = scratch / "all";
  fs::create_directories(out / "project2" / "video_ts.ifo" / "inside");
  {
    PickedFolder picked(out);
    ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_EXPORT_ALL));
  }
  const std::string stopped = "Export All stopped: project2 was not exported to " + (out / "project2").string() + ".";
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind(std::string(CLogCtrl::kProblemsText) + "\n\nCan't remove ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], stopped + "\nExported: project1.\nNot exported, skipped: project3.");
  EXPECT_TRUE(fs::exists(out / "project1" / "VIDEO_TS.IFO"));
  EXPECT_FALSE(fs::exists(out / "project3"));
  EXPECT_EQ(PaneHeaderOf(stopped), "Export All");
  EXPECT_EQ(FileHeaderOf(stopped), "Export All");
}

// Export All judges each project's folder before it makes it: a folder that would lie inside the
// source, or on a file system without the room, is refused and not made, so the chosen folder stays
// as it was (the source's folder above all).
TEST_F(LongOperationsTest, ARefusedExportAllMakesNoFolder) {
  const fs::path source = testsupport::CopyDisc("pal_simple", scratch / "disc" / "VIDEO_TS");
  for (int i = 0; i < 2; ++i) ASSERT_NE(app.ImportDvd(Folder(source)), nullptr);
  const fs::path roomless = scratch / "roomless";
  fs::create_directories(roomless);
  struct Case {
    const char* name;
    fs::path folder;  // what the folder picker answers
    std::string box;
    std::uint64_t space;
  };
  const Case cases[] = {
      {"the source folder", source,
       "Can't export disk to " + (source / "project1").string() + ": it lies inside " + source.string(),
       std::uint64_t{1} << 40},
      {"a folder without the room", roomless, "Not enough space in " + (roomless / "project1").string(), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = FolderBytes(c.folder);
    const std::size_t shown = boxes.Texts().size();
    {
      testsupport::ServiceValue<CAppServices::FreeSpaceQuery> space(
          &CAppServices::freeSpaceQuery, [&](const std::string&) { return std::optional<std::uint64_t>(c.space); });
      PickedFolder picked(c.folder);
      ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_EXPORT_ALL));
    }
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), shown + 2) << testing::PrintToString(texts);
    EXPECT_EQ(texts[shown].rfind(c.box, 0), 0u) << texts[shown];
    EXPECT_EQ(texts.back().rfind("Export All stopped: project1 was not exported", 0), 0u) << texts.back();
    EXPECT_EQ(FolderBytes(c.folder), before);
    EXPECT_FALSE(fs::exists(c.folder / "project1"));
    EXPECT_FALSE(fs::exists(c.folder / "project2"));
  }
}

// A FIFO named like an output in the destination is asked about like the files there; kept (No),
// the export puts the new file in its place without opening it (an open for writing would wait for
// a reader for ever).
TEST_F(LongOperationsTest, AFifoNamedLikeAnOutputIsAskedAboutAndReplaced) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  ASSERT_EQ(::mkfifo((out / "VTS_01_1.VOB").c_str(), 0644), 0);
  boxes.Push(MessageBoxAnswer::No);
  {
    PickedFolder picked(out);
    doc->OnExportDvd();
  }
  ASSERT_EQ(BoxCount("There are *.ifo, *.bup or *.vob files"), 1);
  EXPECT_NE(boxes.Texts().front().find((out / "VTS_01_1.VOB").string()), std::string::npos) << boxes.Texts().front();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "VTS_01_1.VOB")));
  EXPECT_EQ(testsupport::LsdvdReport(out), testsupport::LsdvdReport(testsupport::DiscDir("pal_simple")));
}

// The log file and the Log pane keep each message under the header of what logged it: a destination
// without the room for a small disc is refused under the export's header, with figures that can be
// read; an edit's warning after it comes under the edit's own name.
TEST_F(LongOperationsTest, TheLogKeepsEachMessageUnderItsOwnHeader) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_simple")));
  ASSERT_NE(doc, nullptr);
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  {
    testsupport::ServiceValue<CAppServices::FreeSpaceQuery> space(
        &CAppServices::freeSpaceQuery, [](const std::string&) { return std::optional<std::uint64_t>(1000); });
    PickedFolder picked(out);
    doc->OnExportDvd();
  }
  ASSERT_EQ(BoxCount("Not enough space in "), 1);
  const std::string refusal = boxes.Texts().back();
  EXPECT_NE(refusal.find(", disk free size - 0 KB."), std::string::npos) << refusal;
  EXPECT_EQ(refusal.find(" 0 Mb"), std::string::npos) << refusal;
  EXPECT_NE(Log().find(refusal), std::string::npos) << Log();

  testsupport::EditDisc(doc, "add title");
  AppServices().LogWarningAndFinish("add title",
                                    "Copy PGC >> Destination streams are different from streams used by program chain");

  // The Log pane shows the same headers as the file.
  for (const std::string& line : {refusal, std::string("Copy PGC >> Destination streams are different")}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(PaneHeaderOf(line), FileHeaderOf(line));
  }
  EXPECT_EQ(FileHeaderOf(refusal), "Export dvd(" + out.string() + ")...");
  EXPECT_EQ(FileHeaderOf("Copy PGC >> Destination streams are different"), "add title");
}

// Whatever an edit logged and whichever sink its view gave it, its header heads nothing after it, in
// the Log pane as in the log file: a merge after an edit that only noted something has its own
// header, the same edit made again after an undo gets a header of its own, and so does a refusal
// after an edit.
TEST_F(LongOperationsTest, EveryEditsHeaderEndsWithTheEdit) {
  if (!testsupport::DiscPresent("ntsc_menus")) GTEST_SKIP() << "ntsc_menus was not built";
  CMainFrame* frame = app.GetMainWnd();
  const CLogPane& log = *frame->GetLogPane();
  const std::string deletedTitle = "VMG title 3 played title 1 of VTS 2 and was deleted with it; commands that jumped "
                                   "to it name no title now.";
  auto deletedVts = [](int title, int vts) {
    return FormatText("VMG title %d played VTS %d and was deleted with it; commands that jumped to it name no title now.",
                      title, vts);
  };
  // The key goes where the application delivers it, to the focused widget through the main window's
  // shortcuts.
  auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    mediatest::Drain();
  };
  // Del on the title set in the disc tree.
  auto deleteVts = [&](CDvdView* view, CVts* vts) {
    CDvdTreeView& tree = view->GetTreeView();
    tree.SetMode(1);
    ASSERT_NE(tree.SelectNode(vts), nullptr);
    QWidget* list = tree.GetTreeCtrl();
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }));
    key(Qt::Key_Delete, Qt::NoModifier);
  };
  auto titlesCommand = [](CDvdView* view, CVts* vts, int id) {
    CVtsTitlesView* titles = testsupport::ShowFirstTitle(*view, *vts);
    ASSERT_NE(titles, nullptr);
    titles->RunCommand(id);
    mediatest::Drain();
  };
  struct Case {
    const char* name;
    std::function<void(CDvdDoc*, CDvdView*)> steps;
    std::vector<std::string> lines;  // logged by the steps, each header marked "# ", locations left out
    const char* other = nullptr;     // a disc opened before the steps
  };
  const Case cases[] = {
      {"Delete title, then Merge PAL with NTSC",
       [&](CDvdDoc* doc, CDvdView* view) {
         titlesCommand(view, testsupport::DiscOf(doc).GetVts(1), CVtsTitlesView::ID_DELETE_TITLE);
         std::vector<CDvdDoc*> projects;
         for (CDocument* document : app.GetDocuments())
           projects.push_back(dynamic_cast<CDvdDoc*>(document));
         ASSERT_NE(app.MergeDvds(projects), nullptr);
       },
       {"# delete VTS title", deletedTitle, "# Merging projects...",
        "PAL and NTSC disks were merged (disk 1 PAL, disk 2 NTSC); the selection menu is PAL. Players may refuse the "
        "DVD or play parts of it wrongly."},
       "ntsc_menus"},
      {"Delete VTS, Ctrl+Z, Delete VTS (Del in the disc tree)",
       [&](CDvdDoc* doc, CDvdView* view) {
         deleteVts(view, testsupport::DiscOf(doc).GetVts(1));
         key(Qt::Key_Z, Qt::ControlModifier);
         deleteVts(view, testsupport::DiscOf(doc).GetVts(1));
       },
       {"# delete VTS", deletedVts(3, 2), "# delete VTS", deletedVts(3, 2)}},
      {"Delete VTS, then a refused Delete title with PGCs",
       [&](CDvdDoc* doc, CDvdView* view) {
         deleteVts(view, testsupport::DiscOf(doc).GetVts(0));
         titlesCommand(view, testsupport::DiscOf(doc).GetVts(0), CVtsTitlesView::ID_DELETE_TITLE_WITH_PGCS);
       },
       {"# delete VTS", deletedVts(2, 1), deletedVts(1, 1), "# delete VTS title with PGCs",
        "The last title of a title set can't be deleted: delete the title set instead."}},
      {"delete program, Ctrl+Z, delete blocks (Programs pane, keys)",
       [&](CDvdDoc* doc, CDvdView* view) {
         CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
         CPgc* pgc = vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(0)->GetChapter(0).pgc);
         ASSERT_NE(view->GetTreeView().SelectNode(pgc), nullptr);
         CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
         ASSERT_NE(pane, nullptr);
         pane->GetList()->setFocus();
         pane->SelectBlock(2, true);  // program 2's one cell: chapter 2 names it
         key(Qt::Key_Delete, Qt::ControlModifier);
         key(Qt::Key_Z, Qt::ControlModifier);
         pane->GetList()->setFocus();
         pane->SelectBlock(2, true);
         key(Qt::Key_Delete, Qt::NoModifier);
       },
       {"# delete selected programs", "Chapter 2 of title 1 lost its program and was removed.",
        "# delete selected blocks", "Chapter 2 of title 1 lost its program and was removed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvdDoc* doc = testsupport::ImportScanned(app, Folder(testsupport::DiscDir("pal_menus")));
    ASSERT_NE(doc, nullptr);
    if (c.other) {
      ASSERT_NE(app.ImportDvd(Folder(testsupport::DiscDir(c.other))), nullptr);
    }
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ActivateFrame(ShowCommand::Show);
    view->OnUpdate(nullptr, 0);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const std::size_t before = testsupport::FileLines(log).size();
    c.steps(doc, view);
    std::vector<std::string> lines = testsupport::FileLines(log);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())));
    for (std::string& line : lines) line = std::regex_replace(line, std::regex(R"( \(\d+:\w+\.cpp\)$)"), "");
    EXPECT_EQ(lines, c.lines);
    // The pane ends as the file does.
    std::vector<std::string> shown = testsupport::PaneLines(log);
    for (std::string& line : shown) line = std::regex_replace(line, std::regex(R"( \(\d+:\w+\.cpp\)$)"), "");
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(std::min(shown.size(), lines.size())),
                                       shown.end()),
              lines);
    for (CDocument* document : app.GetDocuments()) document->OnCloseDocument();
    testsupport::ProcessDeferredDeletes();
  }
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
  // The headers name the file.
  EXPECT_NE(Log().find("Saving project " + a.string() + "..."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Reading project " + a.string() + "..."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Saving project " + b.string() + "..."), std::string::npos) << Log();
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
  // A project file the user made read-only is not replaced behind its mode.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(doc->DoSave(path.string()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Each box names the file and the reason, and the log gives the same line under the save's header.
  const std::string reasons[] = {std::strerror(EFBIG), std::strerror(EACCES), CArchiveOutStream::kReadOnlyText};
  ASSERT_EQ(boxes.Texts().size(), std::size(reasons));
  for (std::size_t i = 0; i < std::size(reasons); ++i) {
    SCOPED_TRACE(reasons[i]);
    const std::string line = path.string() + ": " + reasons[i];
    EXPECT_EQ(boxes.Texts()[i], "Error saving project\n\n" + line);
    EXPECT_EQ(PaneHeaderOf(line), "Saving project " + path.string() + "...") << Log();
  }
  EXPECT_EQ(testsupport::ReadFileBytes(path), saved);
  EXPECT_TRUE(doc->IsModified());
  // With room again the save goes through.
  EXPECT_TRUE(doc->DoSave(path.string()));
  EXPECT_FALSE(doc->IsModified());
}

// Save As onto what is no regular file is refused before anything is written, in the words of a
// project load that meets one: a pipe is neither written into nor waited on (its reader, one that
// leaves after 1,000 bytes or one that never reads, gets nothing, and the program goes on), a socket
// or a folder is not replaced; every target is the test's own. The project stays modified, and
// nothing is made beside the targets. A regular file and a new name save as before.
TEST_F(LongOperationsTest, SaveAsOntoWhatIsNoRegularFileIsRefusedBeforeAnythingIsWritten) {
  CDvdDoc* doc = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(doc, nullptr);
  testsupport::EditDisc(doc, "add title");
  const fs::path folder = scratch / "targets";
  fs::create_directories(folder / "folder.qvp");
  for (const char* pipe : {"leaving.qvp", "unread.qvp", "nobody.qvp"})
    ASSERT_EQ(::mkfifo((folder / pipe).c_str(), 0600), 0);
  const std::string socketPath = (folder / "socket.qvp").string();
  const int listening = testsupport::BindUnixSocket(socketPath);
  ASSERT_GE(listening, 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  testsupport::WriteFileBytes(folder / "old.qvp", {1, 2, 3});
  enum class Reader { None, LeavesAfter1000Bytes, NeverReads };
  struct Case {
    const char* name;
    std::string path;
    Reader reader;
    bool saves;
  };
  const Case cases[] = {
      {"pipe whose reader leaves after 1,000 bytes", (folder / "leaving.qvp").string(), Reader::LeavesAfter1000Bytes,
       false},
      {"pipe whose reader never reads", (folder / "unread.qvp").string(), Reader::NeverReads, false},
      {"pipe nobody reads", (folder / "nobody.qvp").string(), Reader::None, false},
      {"socket", socketPath, Reader::None, false},
      {"folder", (folder / "folder.qvp").string(), Reader::None, false},
      {"regular file", (folder / "old.qvp").string(), Reader::None, true},
      {"new name", (folder / "new.qvp").string(), Reader::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader is at the pipe before the save begins. It reads until it has 1,000 bytes or the save
    // is over, or only holds the pipe open; a save that wrote into the pipe and waited on it would be
    // let go after 10 s, so the test ends either way.
    const int readEnd = c.reader == Reader::None ? -1 : ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_EQ(readEnd >= 0, c.reader != Reader::None);
    std::promise<void> over;
    const std::shared_future<void> saveOver = over.get_future().share();
    std::size_t got = 0;
    std::thread reader;
    if (readEnd >= 0)
      reader = std::thread([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char bytes[1000];
        while (got < sizeof bytes && std::chrono::steady_clock::now() < deadline &&
               saveOver.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
          if (c.reader != Reader::LeavesAfter1000Bytes) continue;
          const ssize_t n = ::read(readEnd, bytes, sizeof bytes - got);
          if (n > 0) got += static_cast<std::size_t>(n);
        }
        ::close(readEnd);
      });
    const std::size_t shown = boxes.Texts().size();
    const bool saved = doc->DoSave(c.path);
    over.set_value();
    if (reader.joinable()) reader.join();
    EXPECT_EQ(saved, c.saves);
    EXPECT_EQ(got, 0u);
    if (c.saves) {
      EXPECT_EQ(boxes.Texts().size(), shown) << testing::PrintToString(boxes.Texts());
      EXPECT_TRUE(fs::is_regular_file(c.path));
      EXPECT_FALSE(doc->IsModified());
      continue;
    }
    EXPECT_EQ(boxes.Texts().size(), shown + 1);
    if (boxes.Texts().size() != shown + 1) continue;
    const std::string line = c.path + ": " + kNotRegularFileText;
    EXPECT_EQ(boxes.Texts().back(), "Error saving project\n\n" + line);
    EXPECT_EQ(PaneHeaderOf(line), "Saving project " + c.path + "...") << Log();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetPathName(), c.path);
  }
  ::close(listening);
  // The targets as they were, and the new file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 7);
  EXPECT_TRUE(fs::is_empty(folder / "folder.qvp"));
  EXPECT_TRUE(fs::is_fifo(folder / "leaving.qvp"));
  EXPECT_TRUE(fs::is_fifo(folder / "unread.qvp"));
  EXPECT_TRUE(fs::is_fifo(folder / "nobody.qvp"));
  EXPECT_TRUE(fs::is_socket(socketPath));
}

// Two windows of one project file, as two instances of the program have them: B saves an edit, then
// A, which read the file before, saves. A's save asks before it replaces B's file (No by default,
// which keeps B's bytes and A's changes unsaved); Yes replaces it, and a later save of A's own file
// asks nothing. A file only read again by another program (its stamp unchanged) asks nothing either.
TEST_F(LongOperationsTest, ASaveOverAFileSavedElsewhereSinceItWasReadAsksFirst) {
  CDvdDoc* imported = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  ASSERT_NE(imported, nullptr);
  const fs::path path = scratch / "P.qvp";
  ASSERT_TRUE(imported->DoSave(path.string()));
  imported->OnCloseDocument();
  auto* a = dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(path.string()));
  ASSERT_NE(a, nullptr);
  // The second instance: a document of its own over the same file.
  auto* b = dynamic_cast<CDvdDoc*>(app.GetDocTemplate()->OpenDocumentFile(path.string()));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  testsupport::EditDisc(b, "edit in B");
  ASSERT_TRUE(b->DoFileSave());
  const auto savedByB = testsupport::ReadFileBytes(path);
  // A's edits differ from B's: two titles where B added one.
  testsupport::EditDisc(a, "edit in A");
  testsupport::EditDisc(a, "another edit in A");
  const std::string question = "P.qvp was changed on disk since it was opened. Replace it?";

  // Saved through the main window's command, as Ctrl+S does.
  a->GetViews().front()->GetParentFrame()->ActivateFrame();
  std::size_t shown = boxes.Texts().size();
  ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_FILE_SAVE));
  ASSERT_EQ(boxes.Texts().size(), shown + 1);
  const CMessageBoxRequest asked = boxes.Boxes().back().request;
  EXPECT_EQ(asked.text, question);
  EXPECT_EQ(asked.buttons, MessageBoxButtons::YesNo);
  EXPECT_EQ(asked.defaultButton, MessageBoxAnswer::No);
  EXPECT_EQ(testsupport::ReadFileBytes(path), savedByB);
  EXPECT_TRUE(a->IsModified());

  boxes.Push(MessageBoxAnswer::Yes);
  ASSERT_TRUE(app.GetMainWnd()->ExecuteCommand(ID_FILE_SAVE));
  EXPECT_EQ(boxes.Texts().size(), shown + 2);
  EXPECT_FALSE(a->IsModified());
  EXPECT_NE(testsupport::ReadFileBytes(path), savedByB);

  // A's own file: saved again without a question. B, which read the file before A replaced it, asks.
  shown = boxes.Texts().size();
  testsupport::EditDisc(a, "second edit in A");
  ASSERT_TRUE(a->DoFileSave());
  std::ifstream(path).get();  // read by someone else: nothing changes
  testsupport::EditDisc(a, "third edit in A");
  ASSERT_TRUE(a->DoFileSave());
  EXPECT_EQ(boxes.Texts().size(), shown);
  testsupport::EditDisc(b, "second edit in B");
  EXPECT_FALSE(b->DoFileSave());
  ASSERT_EQ(boxes.Texts().size(), shown + 1);
  EXPECT_EQ(boxes.Texts().back(), question);
}

// Another writer changes the project file while A's save shows its window (after any question asked
// before the writing): the file in place is judged just before the rename, so A asks then. No keeps
// the other writer's file and A's changes unsaved, with no temporary file left and no error box; Yes
// replaces it. Another instance's save puts a new file in its place; a copy over it (as `cp` or a sync
// client writes) keeps its inode.
TEST_F(LongOperationsTest, AFileChangedWhileTheSaveShowsItsWindowIsAskedAboutAtTheRename) {
  const fs::path folder = scratch / "projects", path = folder / "P.qvp";
  CDvdDoc* imported = SavedProjectInAFolderOfItsOwn(path);
  ASSERT_NE(imported, nullptr);
  imported->OnCloseDocument();
  const auto original = testsupport::ReadFileBytes(path);
  struct Case {
    const char* name;
    bool sameInode;
  };
  for (const Case c : {Case{"another instance's save", false}, Case{"a copy over the file", true}}) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(path, original);
    auto* a = dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(path.string()));
    ASSERT_NE(a, nullptr);
    // The second instance: a document of its own over the same file.
    auto* b = dynamic_cast<CDvdDoc*>(app.GetDocTemplate()->OpenDocumentFile(path.string()));
    ASSERT_NE(b, nullptr);
    testsupport::EditDisc(b, "edit in B");
    testsupport::EditDisc(a, "edit in A");
    testsupport::EditDisc(a, "another edit in A");
    std::optional<platform::FileIdentity> before;
    std::vector<std::uint8_t> others;
    bool landed = false;
    const OnShow meanwhile("Saving project ... ", [&](CProgressWnd*) {
      if (std::exchange(landed, true)) return;
      before = platform::GetPathIdentity(path.string());
      QTimer::singleShot(0, qApp, [&] {
        if (c.sameInode) {
          others = std::vector<std::uint8_t>(original.begin(), original.end() - 1);
          testsupport::WriteFileBytes(path, others);
        } else {
          ASSERT_TRUE(b->DoFileSave());
          others = testsupport::ReadFileBytes(path);
        }
      });
    });
    a->GetViews().front()->GetParentFrame()->ActivateFrame();
    const std::size_t shown = boxes.Texts().size();
    PressWithCtrl(Qt::Key_S);
    ASSERT_TRUE(landed);
    ASSERT_EQ(boxes.Texts().size(), shown + 1) << testing::PrintToString(boxes.Texts());
    const CMessageBoxRequest asked = boxes.Boxes().back().request;
    EXPECT_EQ(asked.text, "P.qvp was changed on disk since it was opened. Replace it?");
    EXPECT_EQ(asked.buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, MessageBoxAnswer::No);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(platform::GetPathIdentity(path.string())->IsSameFile(*before), c.sameInode);
    EXPECT_EQ(testsupport::ReadFileBytes(path), others);
    EXPECT_TRUE(a->IsModified());
    EXPECT_EQ(FolderBytes(folder).size(), 1u);

    boxes.Push(MessageBoxAnswer::Yes);
    PressWithCtrl(Qt::Key_S);
    EXPECT_EQ(boxes.Texts().size(), shown + 2);
    EXPECT_EQ(boxes.Texts().back(), asked.text);
    EXPECT_FALSE(a->IsModified());
    EXPECT_NE(testsupport::ReadFileBytes(path), others);
    EXPECT_EQ(FolderBytes(folder).size(), 1u);
    a->OnCloseDocument();
    b->OnCloseDocument();
    testsupport::ProcessDeferredDeletes();
  }
}

// A folder sync that fails after the rename: the save says so, but the new file is in place and the
// project keeps its stamp, so the next save asks nothing about the program's own file.
TEST_F(LongOperationsTest, AFolderSyncThatFailsAfterTheRenameKeepsTheStampOfTheFileInPlace) {
  const fs::path path = scratch / "projects" / "p.qvp";
  CDvdDoc* doc = SavedProjectInAFolderOfItsOwn(path);
  ASSERT_NE(doc, nullptr);
  const auto first = testsupport::ReadFileBytes(path);
  testsupport::EditDisc(doc, "add title");
  {
    testsupport::ScopedReplaceFault fault(platform::CReplacingFile::Step::SyncFolder, EIO);
    EXPECT_FALSE(doc->DoFileSave());
  }
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts().back(), "Error saving project\n\n" + path.string() + ": " + std::strerror(EIO));
  EXPECT_NE(testsupport::ReadFileBytes(path), first);
  testsupport::EditDisc(doc, "add another title");
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_EQ(boxes.Texts().size(), 1u) << testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(doc->IsModified());
}

// The save's last guard: the file written is read back through the project reader before it
// replaces the project file. A model broken behind the edits' back (a block naming a cell command
// its PGC does not have, which the reader refuses) is not saved over the file that opens: the old
// file stays, no temporary file is left, the box gives the reader's reason, and the project stays
// open and modified. Mended, it saves and opens again.
TEST_F(LongOperationsTest, ASaveTheProjectReaderRefusesKeepsTheFileThatOpens) {
  const fs::path folder = scratch / "projects", path = folder / "p.qvp";
  CDvdDoc* doc = SavedProjectInAFolderOfItsOwn(path);
  ASSERT_NE(doc, nullptr);
  const auto saved = testsupport::ReadFileBytes(path);
  testsupport::EditDisc(doc, "add title");
  CPgc& pgc = *testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_GT(pgc.GetBlocks().GetCount(), 0u);
  CPgcBlock& block = *pgc.GetBlocks().GetBlocks()[0];
  const std::uint8_t number = block.GetCommandNumber();
  block.SetCommandNumber(static_cast<std::uint8_t>(pgc.GetCellCommands().GetCount() + 1));
  PressWithCtrl(Qt::Key_S);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  const std::string line = path.string() + ": " + CDvdDoc::kReadBackRefusal + "Unexpected archive content at byte ";
  EXPECT_EQ(boxes.Texts().back().rfind("Error saving project\n\n" + line, 0), 0u) << testing::PrintToString(boxes.Texts());
  EXPECT_EQ(PaneHeaderOf(line), "Saving project " + path.string() + "...") << Log();
  EXPECT_EQ(testsupport::ReadFileBytes(path), saved);
  EXPECT_EQ(FolderBytes(folder).size(), 1u);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(app.GetDocuments().size(), 1u);

  block.SetCommandNumber(number);
  PressWithCtrl(Qt::Key_S);
  EXPECT_EQ(boxes.Texts().size(), 1u) << testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(doc->IsModified());
  doc->OnCloseDocument();
  EXPECT_NE(app.OpenDocumentFile(path.string()), nullptr);
  EXPECT_EQ(boxes.Texts().size(), 1u) << testing::PrintToString(boxes.Texts());
}

// The read-back opens no VOB file: a project whose disc folder was moved away since it was imported
// still saves, asking for nothing.
TEST_F(LongOperationsTest, TheSavesReadBackOpensNoVobFile) {
  const fs::path disc = CopiedDisc("disc");
  CDvdDoc* doc = app.ImportDvd(Folder(disc));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(WaitForScans(doc));
  const fs::path path = scratch / "p.qvp";
  ASSERT_TRUE(doc->DoSave(path.string()));
  fs::rename(scratch / "disc", scratch / "moved");
  testsupport::EditDisc(doc, "add title");
  int asked = 0;
  testsupport::ScopedMovedFilePrompt prompt([&](const std::string&) { return ++asked, std::string(); });
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(boxes.Texts().empty()) << testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(doc->IsModified());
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
  // Every file gets one box that names it and says why: the errors of a file that was read (one that
  // is no project, one that was cut), the system's reason for one that could not even be opened
  // (which the log shows too). The log's header names the file.
  struct Case {
    const char* name;
    std::string reason;  // whole, or the start of it
  };
  const Case cases[] = {
      {"garbage.qvp",
       "The file is no project file of this program: it does not begin with a project record (its first byte is 167, "
       "a project's is 1 to 2)."},
      {"truncated.qvp", "Unexpected archive content at byte "},
      {"fifo.qvp", "Not a regular file: a FIFO, a device or a folder cannot be a project file"},
      {"missing.qvp", "No such file or directory"},
  };
  std::size_t shown = boxes.Texts().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (scratch / c.name).string();
    EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
    ASSERT_EQ(boxes.Texts().size(), ++shown);
    EXPECT_EQ(boxes.Texts().back().rfind("Error loading project\n\n" + path + ": " + c.reason, 0), 0u)
        << boxes.Texts().back();
    EXPECT_NE(Log().find("Reading project " + path + "..."), std::string::npos) << Log();
    EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
    EXPECT_TRUE(app.GetDocuments().empty());
  }
  EXPECT_NE(Log().find(FormatText(" of the project file's %zu bytes: the file is damaged or cut, or it is no project",
                                  testsupport::ReadFileBytes(scratch / "truncated.qvp").size())),
            std::string::npos)
      << Log();
  EXPECT_EQ(BoxCount(CLogCtrl::kProblemsText), 0);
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

// Projects of both video standards merge into one that says so in the log, under the merge's header,
// with the problems box.
TEST_F(LongOperationsTest, MergeOfPalAndNtscProjectsWarnsInTheLog) {
  CDvdDoc* pal = app.ImportDvd(Folder(testsupport::DiscDir("pal_menus")));
  CDvdDoc* ntsc = app.ImportDvd(Folder(testsupport::DiscDir("ntsc_menus")));
  ASSERT_NE(pal, nullptr);
  ASSERT_NE(ntsc, nullptr);
  ASSERT_EQ(BoxCount(CLogCtrl::kProblemsText), 0);
  ASSERT_NE(app.MergeDvds({pal, ntsc}), nullptr);
  const std::string warning =
      "PAL and NTSC disks were merged (disk 1 PAL, disk 2 NTSC); the selection menu is PAL. Players may refuse the "
      "DVD or play parts of it wrongly.";
  EXPECT_NE(Log().find(warning), std::string::npos) << Log();
  // Under the merge's own header in the pane as in the file, not the last import's.
  EXPECT_EQ(PaneHeaderOf(warning), "Merging projects...");
  EXPECT_EQ(FileHeaderOf(warning), "Merging projects...");
  ASSERT_EQ(BoxCount(CLogCtrl::kProblemsText), 1);
  EXPECT_EQ(boxes.Texts().back(), std::string(CLogCtrl::kProblemsText) + "\n\n" + warning);
}

// A project whose disc was moved: declined, the load names the missing file; found at its new
// place, the project is modified and its next save holds the new place.
TEST_F(LongOperationsTest, AMovedDiscIsAskedForAndItsNewPlaceIsSaved) {
  const fs::path project = scratch / "moved.qvp";
  ASSERT_FALSE(SavedProjectOfACopiedDisc(project).empty());
  fs::rename(scratch / "disc", scratch / "elsewhere");

  boxes.Push(MessageBoxAnswer::No);
  EXPECT_EQ(app.OpenDocumentFile(project.string()), nullptr);
  const std::string first = (scratch / "disc/VIDEO_TS/VTS_01_1.VOB").string();
  EXPECT_EQ(boxes.Texts().back(), "Error loading project\n\n" + project.string() + ": File " + first + " is not found");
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
  EXPECT_EQ(boxes.Texts().back().rfind("Error loading project\n\n" + project.string() + ": VOB file " + vob.string() +
                                           " holds only zeros",
                                       0),
            0u)
      << boxes.Texts().back();
  const std::string log = Log();
  EXPECT_NE(log.find("VOB file " + vob.string() + " holds only zeros"), std::string::npos) << log;
  EXPECT_NE(log.find("The project file was read without fault"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unexpected archive content"), std::string::npos) << log;
  EXPECT_TRUE(app.GetDocuments().empty());
}

// One VOB file of a saved project's disc changed behind its back. The load names that file: moved
// alone, it is asked for by its path with the question of a moved folder (found, only its set goes
// to the new place); of another size or content, it is said to have changed since the project was
// saved, not the project file to be damaged. A failed load ends with one box naming the project
// file and why.
TEST_F(LongOperationsTest, AProjectWhoseVobChangedNamesTheVob) {
  auto moveAway = [](const fs::path& vob) {
    fs::create_directories(vob.parent_path().parent_path() / "away");
    fs::rename(vob, vob.parent_path().parent_path() / "away" / vob.filename());
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& vob)> change;
    std::vector<MessageBoxAnswer> answers;  // to the moved-file question
    bool opens;
    std::string reason;  // the reason the box gives after the project file; %v stands for the VOB file
    std::string logged;  // a line the log holds besides; %v as above
  };
  const Case cases[] = {
      {"moved alone, declined", moveAway, {MessageBoxAnswer::No}, false, "File %v is not found", ""},
      {"moved alone, found", moveAway, {MessageBoxAnswer::Yes}, true, "", ""},
      {"grown", [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) + 2048); }, {}, false,
       "Not all needed vob files are available: VOB file %v changed since the project was saved: it held ", ""},
      {"overwritten",
       [](const fs::path& vob) {
         auto bytes = testsupport::ReadFileBytes(vob);
         std::rotate(bytes.begin(), bytes.begin() + 2048, bytes.end());
         testsupport::WriteFileBytes(vob, bytes);
       },
       {}, false, "VOB file %v changed since the project was saved: no NAV pack of its own is at sector 0", ""},
  };
  auto withVob = [](std::string text, const fs::path& vob) {
    if (auto at = text.find("%v"); at != std::string::npos) text.replace(at, 2, vob.string());
    return text;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "disc" + std::to_string(n++);
    const fs::path project = scratch / (folder + ".qvp");
    const fs::path disc = SavedProjectOfACopiedDisc(project, folder);
    ASSERT_FALSE(disc.empty());
    const fs::path vob = disc / "VTS_01_1.VOB";
    const fs::path away = scratch / folder / "away";
    c.change(vob);
    for (MessageBoxAnswer answer : c.answers) boxes.Push(answer);
    const std::size_t shown = boxes.Texts().size();
    auto* opened = [&] {
      PickedFile picker(away);
      return dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(project.string()));
    }();
    const std::vector<std::string> texts = boxes.Texts();
    std::vector<std::string> expected;
    if (!c.answers.empty()) expected.push_back(FormatText(kMovedFileQuestion, vob.string().c_str()));
    if (!c.opens) expected.push_back("Error loading project\n\n" + project.string() + ": " + withVob(c.reason, vob));
    ASSERT_EQ(texts.size(), shown + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The box gives the first error in full; the case names its beginning.
      const std::string& text = texts[shown + i];
      EXPECT_EQ(text.substr(0, expected[i].size()), expected[i]);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Reading project " + project.string() + "..."), std::string::npos) << log;
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(withVob(c.logged, vob)), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Can't find VTS"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unexpected archive content"), std::string::npos) << log;
    EXPECT_EQ(opened != nullptr, c.opens);
    if (!opened) continue;
    // Found at its new place: the titles are read from there, the project is modified and its next
    // save names the new place.
    EXPECT_TRUE(opened->IsModified());
    ASSERT_TRUE(WaitForScans(opened));
    ASSERT_TRUE(opened->DoSave(project.string()));
    const auto bytes = testsupport::ReadFileBytes(project);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(away.string() + "/"), std::string::npos);
    opened->OnCloseDocument();
  }
}

// A project saved from a disc whose damage the import recovered opens again in a program that has not
// read the disc yet, though its tables fail the table test: the reading recovers them as the import
// did and says so with the same warning, under its own header. Nothing is said to have changed.
TEST_F(LongOperationsTest, AProjectOfADiscTheImportRecoveredOpensAgain) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& vob)> damage;
  };
  const Case cases[] = {
      {"title VOB cut inside a sector", [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) / 2 + 700); }},
      {"first NAV pack naming another sector as its own",
       [](const fs::path& vob) { testsupport::SetNavPackLbn(vob, 0, 0xFFFFFFFF); }},
  };
  const std::string recovering = "Recovering C_ADT & VOBU_ADMAP tables.";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "case" + std::to_string(n++);
    const fs::path disc = CopiedDisc(folder);
    c.damage(disc / "VTS_01_1.VOB");
    CDvdDoc* doc = app.ImportDvd(Folder(disc));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(PaneHeaderOf(recovering), "Importing DVD...") << Log();
    testsupport::EditDisc(doc, "edit");
    const fs::path project = scratch / (folder + ".qvp");
    ASSERT_TRUE(WaitForScans(doc));
    ASSERT_TRUE(doc->DoSave(project.string()));
    doc->OnCloseDocument();
    CVobData::ReleaseUnused();
    app.GetMainWnd()->GetLogPane()->OnClearLog();
    const std::size_t shown = boxes.Texts().size();

    auto* opened = dynamic_cast<CDvdDoc*>(app.OpenDocumentFile(project.string()));
    ASSERT_NE(opened, nullptr) << Log();
    EXPECT_FALSE(opened->IsModified());
    EXPECT_EQ(PaneHeaderOf(recovering), "Reading project " + project.string() + "...") << Log();
    EXPECT_EQ(Log().find("changed since the project was saved"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Can't read VTS"), std::string::npos) << Log();
    // The warnings come in the problems box, as after the import.
    ASSERT_EQ(boxes.Texts().size(), shown + 1);
    EXPECT_EQ(boxes.Texts().back().rfind(CLogCtrl::kProblemsText, 0), 0u) << boxes.Texts().back();
    opened->OnCloseDocument();
    CVobData::ReleaseUnused();
  }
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
