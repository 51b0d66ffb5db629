#include "DvdGui/app/LogPane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "DvdGui/common/EditNotes.h"
#include "platform/MessageBox.h"
#include "platform/qt/LogFileSlot.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Fragment {
  std::string text;
  QColor colour;
  bool bold;
  bool operator==(const Fragment&) const = default;
};

std::vector<Fragment> Fragments(const QTextBlock& block) {
  std::vector<Fragment> out;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    out.push_back({f.text().toStdString(), f.charFormat().foreground().color(),
                   f.charFormat().fontWeight() == QFont::Bold});
  }
  return out;
}

class LogPaneTest : public ::testing::Test {
protected:
  testsupport::SettingsSandbox sandbox;  // XDG_STATE_HOME in a scratch folder
};

TEST_F(LogPaneTest, KeepsTheLastLinesAndMirrorsEveryLineIntoTheFile) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  ASSERT_EQ(pane.GetLogFilePath(), (sandbox.StateDir() / "QuillmoorPro" / "quillmoor.log").string());
  for (int i = 0; i < 401; ++i) pane.Info(FormatText("line %d", i).c_str(), nullptr);
  EXPECT_EQ(pane.document()->blockCount(), 400);
  EXPECT_EQ(pane.document()->firstBlock().text().toStdString(), "line 1");
  EXPECT_EQ(pane.document()->lastBlock().text().toStdString(), "line 400");
  auto lines = FileLines(pane.GetLogFilePath());
  ASSERT_EQ(lines.size(), 401u);
  EXPECT_EQ(lines.front(), "line 0");

  // Clear Log empties the pane; the file keeps everything.
  pane.OnClearLog();
  EXPECT_TRUE(pane.toPlainText().isEmpty());
  pane.Info("after", nullptr);
  EXPECT_EQ(pane.toPlainText().toStdString(), "after");
  EXPECT_EQ(FileLines(pane.GetLogFilePath()).size(), 402u);
}

TEST_F(LogPaneTest, EachKindHasItsColourAndTheFileTheSameCharacters) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.Error("Bad table", "12:Pgc.cpp");
  pane.Warning("Odd cell", "7:Cell.cpp");
  pane.Info("Note", "3:a.cpp");
  pane.Canceled();
  pane.AppendText("Importing\n", CLogCtrl::kBlack, true);

  const QColor black(0, 0, 0), red(200, 0, 0), orange(255, 128, 0);
  const std::vector<std::vector<Fragment>> expected = {
      {{"Bad table", red, false}, {" (12:Pgc.cpp)", black, false}},
      {{"Odd cell", orange, false}, {" (7:Cell.cpp)", black, false}},
      {{"Note", black, false}},
      {{"Operation canceled.", black, true}},
      {{"Importing", black, true}},
  };
  ASSERT_EQ(pane.document()->blockCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Fragments(pane.document()->findBlockByNumber(static_cast<int>(i))), expected[i]);
  }
  EXPECT_EQ(FileLines(pane.GetLogFilePath()),
            (std::vector<std::string>{"Bad table (12:Pgc.cpp)", "Odd cell (7:Cell.cpp)", "Note", "Operation canceled"}));
}

TEST_F(LogPaneTest, ResetAfterAWarningShowsTheBoxOnce) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.Info("note", nullptr);
  pane.Canceled();
  pane.Reset();
  EXPECT_TRUE(boxes.empty());
  pane.Warning("odd", nullptr);
  pane.Reset();
  pane.Reset();
  EXPECT_EQ(boxes, std::vector<std::string>{std::string(CLogCtrl::kProblemsText) + "\n\nodd"});
}

// Workers log while the interface thread appends, scrolls and trims: nobody waits for anybody
// under the log's lock, every line reaches the file, and the pane ends at its limit.
TEST_F(LogPaneTest, ManyThreadsLogWhileTheInterfaceScrolls) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.resize(400, 200);
  pane.show();
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&pane, &done, t] {
      for (int i = 0; i < kLines; ++i) pane.Error(FormatText("thread %d line %d", t, i).c_str(), "1:x.cpp");
      ++done;
    });
  QScrollBar* bar = pane.verticalScrollBar();
  while (done < kThreads) {
    QApplication::processEvents();
    bar->setValue(bar->maximum() / 2);
    // An interface thread between events, not one that spins: the workers get the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& t : threads) t.join();
  QApplication::processEvents();
  pane.FlushPending();
  EXPECT_EQ(pane.document()->blockCount(), 400);
  EXPECT_EQ(FileLines(pane.GetLogFilePath()).size(), static_cast<std::size_t>(kThreads * kLines));
  EXPECT_EQ(pane.GetMessages().GetCount(), static_cast<std::uint32_t>(kThreads * kLines));
}

// Lines queued by another thread arrive in one batch; only those the pane keeps are inserted.
TEST_F(LogPaneTest, ABatchLongerThanTheLimitKeepsItsLastLines) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.Info("before", nullptr);
  std::thread worker([&pane] {
    for (int i = 0; i < 1000; ++i) pane.Warning(FormatText("line %d", i).c_str(), "2:y.cpp");
  });
  worker.join();
  pane.FlushPending();
  EXPECT_EQ(pane.document()->blockCount(), 400);
  EXPECT_EQ(pane.document()->firstBlock().text().toStdString(), "line 600 (2:y.cpp)");
  EXPECT_EQ(pane.document()->lastBlock().text().toStdString(), "line 999 (2:y.cpp)");
  pane.Info("after", nullptr);
  EXPECT_EQ(pane.document()->lastBlock().text().toStdString(), "after");
  EXPECT_EQ(pane.document()->blockCount(), 400);
}

TEST_F(LogPaneTest, NewLinesDoNotMoveTheViewWhileTheCaretIsEarlier) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.resize(300, 120);
  pane.show();
  for (int i = 0; i < 100; ++i) pane.Info(FormatText("line %d", i).c_str(), nullptr);
  QScrollBar* bar = pane.verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());  // the caret was at the end: the view follows

  // Copy Log without a selection copies everything and puts the caret at the start.
  pane.OnCopyLog();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("line 0\nline 1\n"));
  EXPECT_EQ(pane.textCursor().position(), 0);
  bar->setValue(bar->maximum() / 2);
  const int before = bar->value();
  for (int i = 0; i < 20; ++i) pane.Info("more", nullptr);
  EXPECT_EQ(bar->value(), before);
  EXPECT_EQ(pane.textCursor().position(), 0);

  // Ctrl+C in the pane copies the log even where the window has its own Copy shortcut.
  QApplication::clipboard()->clear();
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("line 0\n"));

  std::unique_ptr<QMenu> menu = pane.CreateLogMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Copy Log to Clipboard\tCtrl+C");
  menu->actions()[1]->trigger();
  EXPECT_TRUE(pane.toPlainText().isEmpty());
}

TEST_F(LogPaneTest, ASecondInstanceWritesItsOwnFileAndThePreviousRunIsKept) {
  const fs::path folder = sandbox.StateDir() / "QuillmoorPro";
  fs::create_directories(folder);
  testsupport::WriteFileBytes(folder / "quillmoor.log", {'o', 'l', 'd', '\n'});
  platform::CLogFileSlot first;
  EXPECT_TRUE(first.IsMain());
  EXPECT_EQ(first.GetPath(), (folder / "quillmoor.log").string());
  EXPECT_EQ(FileLines((folder / "quillmoor.log.1").string()), std::vector<std::string>{"old"});

  CLogPane pane(0);  // the lock is taken: this one writes beside it
  EXPECT_EQ(pane.GetLogFilePath(),
            (folder / ("quillmoor-" + std::to_string(QCoreApplication::applicationPid()) + ".log")).string());
  pane.Info("second", nullptr);
  EXPECT_EQ(FileLines(pane.GetLogFilePath()), std::vector<std::string>{"second"});
  EXPECT_EQ(FileLines((folder / "quillmoor.log.1").string()), std::vector<std::string>{"old"});
}

}  // namespace

namespace {

TEST_F(LogPaneTest, LongLinesAreShownFromTheirStart) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.resize(200, 120);
  pane.show();
  for (int i = 0; i < 3; ++i)
    pane.Info(("a line much longer than the pane is wide, number " + std::to_string(i)).c_str(), nullptr);
  pane.FlushPending();
  QCoreApplication::processEvents();
  EXPECT_GT(pane.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
  // A new size (the pane sliding out, a dragged edge) keeps the lines' starts in view.
  pane.hide();
  pane.resize(140, 100);
  pane.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
}

// An operation's header reaches the file too, with the time it began.
TEST_F(LogPaneTest, OperationHeadersAreWrittenToTheFileWithTheirTime) {
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  pane.Info("before", nullptr);
  pane.Header("Importing DVD...");
  pane.Error("Bad table", nullptr);
  EXPECT_TRUE(pane.toPlainText().contains("Importing DVD..."));
  const std::vector<std::string> lines = FileLines(pane.GetLogFilePath());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Importing DVD\.\.\.)")))
      << lines[2];
  EXPECT_EQ(lines[3], "Bad table");
}

// The notes of a view's command that only noted and changed nothing end the log's operation all the
// same: what is logged next, by anyone, comes under a header of its own, not under the command's,
// and no box comes.
TEST_F(LogPaneTest, NotesThatOnlyNotedEndTheirOperation) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });
  CLogPane pane(CLogPane::kMainFrameLineLimit);
  testsupport::ServiceValue<CMessageSink*> log(&CAppServices::logSink, &pane);
  pane.Header("Importing DVD...");
  pane.FinishOperation(false);
  pane.NameNextMessages("delete chapter");  // as an edit's begin names its messages
  {
    CEditNotes notes("delete chapter");
    notes.Info("Chapter 2 of title 1 lost its program and was removed.");
  }
  pane.Warning("A thumbnail does not decode.", nullptr);
  std::vector<std::string> lines;
  for (const std::string& line : FileLines(pane.GetLogFilePath()))
    if (!line.empty()) lines.push_back(line.starts_with("[") ? "# " + line.substr(line.find("] ") + 2) : line);
  EXPECT_EQ(lines, (std::vector<std::string>{"# Importing DVD...", "# delete chapter",
                                             "Chapter 2 of title 1 lost its program and was removed.", "# Messages",
                                             "A thumbnail does not decode."}));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
