// The progress an import reports, read from a disc of real size made in the test: the bar rises
// through the whole import in small steps and never goes back, whatever stage is running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/TestSupport.h"

namespace {

// Every percent the bar showed, with the text beside it, in the order shown.
class CRecordingProgress : public CProgressSink {
public:
  struct Shown {
    int percent;
    std::string text;
    double ms;
  };
  void SetText(const std::string& text) override {
    CProgressSink::SetText(text);
    Record();
  }
  void Start(std::uint64_t total) override {
    CProgressSink::Start(total);
    Record();
  }
  void Advance(std::uint64_t amount) override {
    CProgressSink::Advance(amount);
    Record();
  }
  void SetPosition(std::uint64_t position) override {
    CProgressSink::SetPosition(position);
    Record();
  }
  std::vector<Shown> shown;

private:
  void Record() {
    const int percent = m_total == 0 ? 0 : GetPercent();
    if (!shown.empty() && shown.back().percent == percent && shown.back().text == m_text) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    shown.push_back({percent, m_text, ms});
  }
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

TEST(ImportProgress, RisesThroughTheWholeImportInSmallSteps) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  const char* cells = std::getenv("QM_CELLS");
  shape.titleSets = 2;
  shape.cellsPerSet = cells ? static_cast<std::uint32_t>(std::atoi(cells)) : 3000;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  CRecordingProgress progress;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), &progress));
  if (std::getenv("QM_PRINT"))
    for (const auto& s : progress.shown) std::printf("%9.1f ms %3d%% %s\n", s.ms, s.percent, s.text.c_str());
  ASSERT_FALSE(progress.shown.empty());
  int previous = 0, largestStep = 0, steps = 0, atSecondSet = -1;
  for (const auto& s : progress.shown) {
    SCOPED_TRACE(s.text);
    EXPECT_GE(s.percent, previous) << "the bar went back";
    if (s.percent > previous) ++steps;
    largestStep = std::max(largestStep, s.percent - previous);
    previous = s.percent;
    if (atSecondSet < 0 && s.text == "Reading VTS 2.") atSecondSet = s.percent;
  }
  EXPECT_EQ(progress.shown.back().percent, 100);
  // A bar that sat at 0 % through a stage and then jumped fails these.
  EXPECT_GE(steps, 50);
  EXPECT_LE(largestStep, 5);
  // Two title sets of one size: the second starts about half way.
  EXPECT_GE(atSecondSet, 35);
  EXPECT_LE(atSecondSet, 65);
}

}  // namespace
