#include "Shared/LogCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Shared/PassOnSink.h"
#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace {

// The lines of a log file, each header's "[date time] " taken off.
std::vector<std::string> LogFileLines(const std::filesystem::path& path) {
  const auto bytes = testsupport::ReadFileBytes(path);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : bytes) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.starts_with("[") && line.find("] ") != std::string::npos) line.erase(0, line.find("] ") + 2);
    lines.push_back(line);
    line.clear();
  }
  return lines;
}

TEST(LogCtrl, WritesLinesAndShowsProblemBoxOnReset) {
  testsupport::TempDir dir;
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });

  CLogCtrl log;
  ASSERT_TRUE(log.OpenLogFile((dir / "quillmoor.log").string()));
  log.Info("Reading VIDEO_TS.IFO", "1:a.cpp");
  log.Reset();
  EXPECT_TRUE(boxes.empty());  // notes alone are no problem

  log.Error("Bad table size", "12:Pgc.cpp");
  log.Warning("Odd cell", "7:Cell.cpp");
  log.Canceled();
  EXPECT_TRUE(log.m_error && log.m_canceled);
  log.Reset();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(CLogCtrl::kProblemsText) + "\n\nBad table size");
  EXPECT_FALSE(log.m_error || log.m_canceled);
  log.CloseLogFile();

  // What comes after an operation finished goes under a header of its own; the top of the file
  // needs none.
  EXPECT_EQ(LogFileLines(dir / "quillmoor.log"),
            (std::vector<std::string>{"Reading VIDEO_TS.IFO", "", "Messages", "Bad table size (12:Pgc.cpp)",
                                      "Odd cell (7:Cell.cpp)", "Operation canceled"}));
}

// In the log file a message belongs to the header above it: what comes after an operation finished
// (an edit's warning, a thumbnail that does not decode) goes under a header of its own, with the
// edit's name when one was given, never under the last export's.
TEST(LogCtrl, MessagesAfterAnOperationGoUnderTheirOwnHeader) {
  testsupport::TempDir dir;
  testsupport::ScopedMessageBoxHandler handler([](const std::string&, const std::string&, platform::MessageBoxIcon) {});
  CLogCtrl log;
  ASSERT_TRUE(log.OpenLogFile((dir / "quillmoor.log").string()));
  log.Header("Export dvd(/out)...");
  log.Info("Writing VTS 1", nullptr);
  log.FinishOperation(false);
  log.NameNextMessages("add title");
  log.Warning("Copy PGC >> different streams", nullptr);
  log.Warning("second warning of the edit", nullptr);
  log.Reset();
  log.Error("videoDecoder.Init failed", nullptr);
  log.Reset();
  log.NameNextMessages("hide block");
  log.NameNextMessages(std::string());  // the edit's command ended without a message
  log.Info("scan done", nullptr);
  log.CloseLogFile();
  EXPECT_EQ(LogFileLines(dir / "quillmoor.log"),
            (std::vector<std::string>{"", "Export dvd(/out)...", "Writing VTS 1", "", "add title",
                                      "Copy PGC >> different streams", "second warning of the edit", "", "Messages",
                                      "videoDecoder.Init failed", "", "Messages", "scan done"}));
}


// What a log window is asked to show: the text in its colour, the location after it in black.
class CRecordingLog : public CLogCtrl {
public:
  struct Piece {
    std::string text;
    std::uint32_t colour;
    bool bold;
    bool operator==(const Piece&) const = default;
  };
  void AppendText(const char* text, std::uint32_t colour, bool bold) override {
    if (text) pieces.push_back({text, colour, bold});
  }
  std::vector<Piece> pieces;
};

// The lines a log window shows, from its pieces: "\r" taken off, a bold line marked "# ".
std::vector<std::string> ShownLines(const std::vector<CRecordingLog::Piece>& pieces) {
  std::vector<std::string> lines(1);
  bool bold = false;
  for (const CRecordingLog::Piece& piece : pieces)
    for (const char c : piece.text) {
      if (c == '\r') continue;
      if (c != '\n') {
        bold = bold || piece.bold;
        lines.back() += c;
        continue;
      }
      if (bold) lines.back().insert(0, "# ");
      lines.emplace_back();
      bold = false;
    }
  lines.pop_back();
  return lines;
}

// Whatever an operation logged and through whichever sink, the header it opened heads nothing that
// comes after it: an edit's header (opened by its first message under its name) closes when the next
// edit is named or its command's end takes the name back; a long operation's header stays until the
// operation finishes. The window shows the same lines under the same headers as the file.
TEST(LogCtrl, EveryHeaderClosesWithItsOperation) {
  testsupport::ScopedMessageBoxHandler handler([](const std::string&, const std::string&, platform::MessageBoxIcon) {});
  const char* note = "VMG title 3 played title 1 of VTS 2 and was deleted with it";
  struct Case {
    const char* name;
    std::function<void(CLogCtrl&)> steps;
    std::vector<std::string> lines;  // of the file; the window marks the headers with "# "
  };
  const Case cases[] = {
      {"an edit's notes, then the merge names its messages",
       [&](CLogCtrl& l) {
         l.NameNextMessages("delete VTS title");
         l.Info(note, nullptr);
         l.NameNextMessages("Merging projects...");
         l.Warning("PAL and NTSC disks were merged", nullptr);
         l.FinishOperation(false);
       },
       {"", "delete VTS title", note, "", "Merging projects...", "PAL and NTSC disks were merged"}},
      {"the same edit twice, each through the log itself",
       [&](CLogCtrl& l) {
         for (const char* line : {"first", "second"}) {
           l.NameNextMessages("delete VTS");
           l.Info(line, nullptr);
         }
       },
       {"", "delete VTS", "first", "", "delete VTS", "second"}},
      {"a refusal after the command's end took the edit's name back",
       [&](CLogCtrl& l) {
         l.NameNextMessages("delete VTS");
         l.Info(note, nullptr);
         l.NameNextMessages(std::string());
         l.Warning("The last title of a title set can't be deleted.", nullptr);
         l.Info("a thumbnail after it", nullptr);
       },
       {"", "delete VTS", note, "", "Messages", "The last title of a title set can't be deleted.",
        "a thumbnail after it"}},
      {"an edit's note, undo, another edit's note",
       [&](CLogCtrl& l) {
         l.NameNextMessages("delete selected programs");
         l.Info("Chapter 2 went with its program.", nullptr);
         l.NameNextMessages("delete selected blocks");
         l.Info("Chapter 2 went with its program.", nullptr);
       },
       {"", "delete selected programs", "Chapter 2 went with its program.", "", "delete selected blocks",
        "Chapter 2 went with its program."}},
      {"a long operation keeps its header until it finishes",
       [&](CLogCtrl& l) {
         l.Header("Importing DVD...");
         l.Info("Reading VTS 1", nullptr);
         l.NameNextMessages("add title");
         l.NameNextMessages(std::string());
         l.Warning("odd cell", nullptr);
         l.FinishOperation(false);
         l.Info("after it", nullptr);
       },
       {"", "Importing DVD...", "Reading VTS 1", "odd cell", "", "Messages", "after it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    CRecordingLog log;
    ASSERT_TRUE(log.OpenLogFile((dir / "quillmoor.log").string()));
    log.Header("Export dvd(/out)...");
    log.FinishOperation(false);
    c.steps(log);
    log.CloseLogFile();
    std::vector<std::string> lines = LogFileLines(dir / "quillmoor.log");
    ASSERT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);  // the export's header
    EXPECT_EQ(lines, c.lines);
    std::vector<std::string> shown = ShownLines(log.pieces);
    shown.erase(shown.begin(), shown.begin() + 2);
    for (std::size_t i = 1; i < lines.size(); ++i)
      if (lines[i - 1].empty()) lines[i].insert(0, "# ");
    EXPECT_EQ(shown, lines);
  }
}

TEST(LogCtrl, EachMessageKindIsShownInItsColour) {
  using Piece = CRecordingLog::Piece;
  struct Case {
    const char* name;
    void (*log)(CLogCtrl&);
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"error with location", [](CLogCtrl& l) { l.Error("Bad", "3:a.cpp"); },
       {{"Bad", CLogCtrl::kErrorColour, false}, {" (3:a.cpp)", CLogCtrl::kBlack, false}, {"\n", 0, false}}},
      {"error without location", [](CLogCtrl& l) { l.Error("Bad", nullptr); },
       {{"Bad", CLogCtrl::kErrorColour, false}, {"\n", 0, false}}},
      {"warning with location", [](CLogCtrl& l) { l.Warning("Odd", "4:b.cpp"); },
       {{"Odd", CLogCtrl::kWarningColour, false}, {" (4:b.cpp)", CLogCtrl::kBlack, false}, {"\n", 0, false}}},
      {"note hides its location", [](CLogCtrl& l) { l.Info("Note", "5:c.cpp"); },
       {{"Note", CLogCtrl::kBlack, false}, {"\n", 0, false}}},
      {"cancel in bold", [](CLogCtrl& l) { l.Canceled(); }, {{"Operation canceled.\n", CLogCtrl::kBlack, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingLog log;
    c.log(log);
    EXPECT_EQ(log.pieces, c.pieces);
  }
}

// The summary box comes once per operation with problems, never for notes and cancels alone.
TEST(LogCtrl, FinishOperationShowsTheBoxOnceAfterProblems) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });
  CLogCtrl log;
  log.Info("note", nullptr);
  log.Canceled();
  log.Reset();
  EXPECT_TRUE(boxes.empty());
  log.Warning("odd", nullptr);
  log.FinishOperation(false);  // between the import's two attempts: no box, flags cleared
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(log.m_warning);
  log.Warning("odd", nullptr);
  log.Reset();
  log.Reset();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(log.GetMessages().GetCount(), 0u);
}

// An operation that reported through its own sink is judged by that sink alone: an error another
// thread logged meanwhile brings no box; the operation's own problems bring the box with the lines
// that explain them. Either way the log's operation ends (flags and kept messages cleared).
TEST(LogCtrl, AnOperationWithItsOwnSinkIsJudgedByItsOwnMessages) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });
  struct Case {
    const char* name;
    void (*report)(CPassOnSink& own);
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"notes only", [](CPassOnSink& own) { own.Info("Writing VMG.", nullptr); }, {}},
      {"a cancel", [](CPassOnSink& own) { own.Canceled(); }, {}},
      {"a warning",
       [](CPassOnSink& own) { own.Warning("odd table", nullptr); },
       {std::string(CLogCtrl::kProblemsText) + "\n\nodd table"}},
      {"errors after a warning",
       [](CPassOnSink& own) {
         own.Warning("odd table", nullptr);
         own.Error("Can't export into /out: the export would replace /out/VTS_01_1.VOB", nullptr);
         own.Error("Can't write VTS 1.", nullptr);
       },
       {std::string(CLogCtrl::kProblemsText) +
        "\n\nCan't export into /out: the export would replace /out/VTS_01_1.VOB\nCan't write VTS 1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    CLogCtrl log;
    CPassOnSink own(&log);
    std::thread thumbnail([&log] { log.Error("videoDecoder.Init failed", nullptr); });
    thumbnail.join();
    c.report(own);
    log.FinishOperation(own, true);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_FALSE(log.m_error || log.m_warning || log.m_canceled);
    EXPECT_EQ(log.GetMessages().GetCount(), 0u);
    // Without the box nothing shows, whatever was reported.
    own.Error("late", nullptr);
    log.FinishOperation(own, false);
    EXPECT_EQ(boxes, c.boxes);
  }
}

// The box explains an operation's problems with its errors, else its warnings, in their order and
// at most a few of them; notes never. The same lines whether the operation reported through the log
// itself (an edit's refusal) or through a sink of its own (a long operation).
TEST(LogCtrl, TheBoxExplainsWithTheErrorsElseTheWarnings) {
  std::vector<std::string> boxes;
  testsupport::ScopedMessageBoxHandler handler(
      [&](const std::string&, const std::string& text, platform::MessageBoxIcon) { boxes.push_back(text); });
  const std::string head = std::string(CLogCtrl::kProblemsText) + "\n\n";
  struct Case {
    const char* name;
    void (*report)(CMessageSink& sink);
    std::string lines;
  };
  const Case cases[] = {
      {"a refusal",
       [](CMessageSink& s) { s.Warning("The last title of a title set can't be deleted.", nullptr); },
       "The last title of a title set can't be deleted."},
      {"warnings that explain together",
       [](CMessageSink& s) {
         s.Info("Reading VTS 1", nullptr);
         s.Warning("Recovering C_ADT & VOBU_ADMAP tables.", nullptr);
         s.Warning("The IFO's tables do not fit VOB file /d/VTS_01_1.VOB: cell 3 ends past the files.", nullptr);
       },
       "Recovering C_ADT & VOBU_ADMAP tables.\n"
       "The IFO's tables do not fit VOB file /d/VTS_01_1.VOB: cell 3 ends past the files."},
      {"an error after warnings",
       [](CMessageSink& s) {
         s.Warning("odd table", nullptr);
         s.Error("Can't read sectors 5 to 9: VOB file /d/VTS_01_1.VOB holds 8192 bytes now", nullptr);
         s.Info("Can't write VTS 1.", nullptr);
       },
       "Can't read sectors 5 to 9: VOB file /d/VTS_01_1.VOB holds 8192 bytes now"},
      {"more errors than are shown",
       [](CMessageSink& s) {
         for (int i = 1; i <= 7; ++i) s.Error(FormatText("fault %d", i).c_str(), nullptr);
       },
       "fault 1\nfault 2\nfault 3\nfault 4\nfault 5\n... and 2 more."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      CLogCtrl log;
      log.Warning("before the operation", nullptr);
      log.Reset();
      boxes.clear();
      c.report(log);
      log.Reset();
      EXPECT_EQ(boxes, std::vector<std::string>{head + c.lines});
    }
    {
      CLogCtrl log;
      CPassOnSink own(&log);
      boxes.clear();
      c.report(own);
      log.FinishOperation(own, true);
      EXPECT_EQ(boxes, std::vector<std::string>{head + c.lines});
    }
  }
}

TEST(LogCtrl, ConcurrentAppendsKeepEveryMessage) {
  CLogCtrl log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log] {
      for (int i = 0; i < 500; ++i) log.Info("scan", nullptr);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(log.GetMessages().GetCount(), 2000u);
}

}  // namespace
