/*
 * Checks that the log control writes its messages to a file, reports problems in one box on reset,
 * and keeps every message when several threads append at once. A scoped handler collects the box
 * texts in a vector instead of showing them.
 */
#include "DVD/source/LogCtrl.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace {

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
  log.Canceled();
  EXPECT_TRUE(log.m_error && log.m_canceled);
  log.Reset();
  // The error and the cancel together raise a single box, and the reset clears both flags.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], CLogCtrl::kProblemsText);
  EXPECT_FALSE(log.m_error || log.m_canceled);
  log.CloseLogFile();

  auto bytes = testsupport::ReadFileBytes(dir / "quillmoor.log");
  // The source position follows an error in parentheses but is left out for a note.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Reading VIDEO_TS.IFO\nBad table size (12:Pgc.cpp)\nOperation canceled.\n");
}

TEST(LogCtrl, ConcurrentAppendsKeepEveryMessage) {
  CLogCtrl log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log] {
      for (int i = 0; i < 500; ++i) log.Info("scan", nullptr);
    });
  for (auto& t : threads) t.join();
  // 4 threads times 500 messages, counted after all have joined.
  EXPECT_EQ(log.GetMessages().GetCount(), 2000u);
}

}  // namespace
