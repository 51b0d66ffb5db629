/*
 * Runs a counted fake operation on a worker thread behind a modal progress window and checks what
 * the window shows and how its buttons act on the worker. RunOnWorker blocks the test body but
 * keeps serving events, so timers set up beforehand look at the window and click its buttons on
 * the interface thread. Atomic flags pass between the two threads: the worker holds at a chosen
 * step until the timer's check has done its part. The last two tests need no worker and check the
 * percentage arithmetic and direct reports.
 */
#include "DvdGui/common/ProgressWndSink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/QtTestSupport.h"

namespace {

// One percent is 100 steps, so step 5000 stands at exactly 50%.
constexpr std::uint64_t kSteps = 10000;

// Counts the paint events of a window.
class PaintCounter : public QObject {
public:
  std::atomic<int> paints{0};
  // Returning false lets the event go on to the window, so counting does not stop the painting.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ProgressWndSinkTest : public ::testing::Test {
protected:
  // BeginModal is given no owner, yet the cancel test expects this window to be disabled by it, so
  // it is shown before each test body.
  ProgressWndSinkTest() {
    owner.resize(640, 480);
    owner.show();
  }

  // The fake operation: 10,000 steps of one unit, a cancel poll before each; hook runs on the
  // worker before step i.
  bool Operation(CProgressWndSink& sink, const std::function<void(std::uint64_t)>& hook = {}) {
    sink.Start(kSteps);
    for (std::uint64_t i = 0; i < kSteps; ++i) {
      if (hook) hook(i);
      if (sink.IsCancelled()) return false;
      sink.Advance(1);
    }
    return true;
  }

  // At step 100 waits until clicked (a minute at the most), so that a click of the window lands
  // while the worker still runs, however slow the machine.
  static void WaitAt100(std::uint64_t i, const std::atomic<bool>& clicked) {
    // For every step but 100 the condition fails at once. At i == 100 exactly 100 units have been
    // reported, which is the position the timer checks wait for.
    for (int wait = 0; i == 100 && !clicked && wait < 60000; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Runs check on the interface thread every few milliseconds until it returns true.
  static void Every(QObject* context, const std::function<bool()>& check) {
    // The timer is a child of context and so cannot outlive it. The checks capture locals of the
    // test by reference, so events must not run it after those are gone.
    auto* timer = new QTimer(context);
    // The timer is still emitting its signal when check returns true, hence deleteLater and not a
    // plain delete.
    QObject::connect(timer, &QTimer::timeout, context, [timer, check] {
      if (check()) timer->deleteLater();
    });
    timer->start(2);
  }

  // The cancel test calls this while its sink object still exists, so a window counts only when it
  // is visible.
  static std::vector<CProgressWnd*> ShownProgressWindows() {
    std::vector<CProgressWnd*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<CProgressWnd*>(w); p && p->isVisible()) shown.push_back(p);
    return shown;
  }

  // Declared before owner, so the sandbox is set up before the window and outlives it.
  testsupport::SettingsSandbox settings;
  QMainWindow owner;
};

TEST_F(ProgressWndSinkTest, HalfwayTheTitleReadsFiftyPercent) {
  CProgressWndSink sink;
  ASSERT_TRUE(sink.BeginModal("Importing DVD ... ", true, true, true));
  std::atomic<bool> halfway{false}, seen{false};
  std::string title;
  Every(&sink, [&] {
    if (!halfway) return false;
    title = sink.windowTitle().toStdString();
    // The title may trail the worker's report, so a mismatch returns false and the timer tries
    // again. One of the two spaces comes from the caption's own trailing space.
    if (title != "Importing DVD ...  [50%]") return false;
    seen = true;
    return true;
  });
  bool ok = sink.RunOnWorker([&] {
    return Operation(sink, [&](std::uint64_t i) {
      // The hook runs before Advance, so at i == 5000 the position is 5000 of 10000. Holding the
      // worker here keeps the title from moving on to 51% unseen.
      if (i != kSteps / 2) return;
      halfway = true;
      // Gives up after about 10 seconds; the test then fails on seen and prints the last title
      // read.
      for (int wait = 0; wait < 10000 && !seen; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(seen) << title;
  EXPECT_EQ(sink.GetPosition(), kSteps);
  EXPECT_EQ(sink.windowTitle().toStdString(), "Importing DVD ...  [100%]");
}

TEST_F(ProgressWndSinkTest, CancelEndsTheWorkerForGoodAndGivesTheOwnerBack) {
  CProgressWndSink sink;
  ASSERT_TRUE(sink.BeginModal("Importing DVD ... ", true, true, true));
  EXPECT_FALSE(owner.isEnabled());
  std::atomic<bool> clicked{false};
  Every(&sink, [&] {
    if (sink.GetPosition() < 100) return false;
    QTest::mouseClick(sink.findChild<QPushButton*>(CProgressWnd::kCancelName), Qt::LeftButton);
    // Set after the click, so the released worker meets the cancel at the poll of the same step,
    // with the position still at 100.
    clicked = true;
    return true;
  });
  // After the first steps the worker waits for the click, so the click comes while it runs.
  bool ok = sink.RunOnWorker([&] {
    return Operation(sink, [&](std::uint64_t i) { WaitAt100(i, clicked); });
  });
  // Lets events still queued at the worker's end take effect before the windows are checked.
  QApplication::processEvents();
  EXPECT_FALSE(ok);
  EXPECT_LT(sink.GetPosition(), kSteps);
  EXPECT_TRUE(sink.IsCancelled());
  // Asked twice because a poll must not use up the cancel.
  EXPECT_TRUE(sink.IsCancelled());
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(ShownProgressWindows().empty());
}

TEST_F(ProgressWndSinkTest, PauseHoldsTheWorkerWhileTheWindowRepaintsAndResumeCompletes) {
  CProgressWndSink sink;
  ASSERT_TRUE(sink.BeginModal("Exporting DVD ... ", true, true, true));
  PaintCounter painter;
  sink.installEventFilter(&painter);
  auto* pause = sink.findChild<QPushButton*>(CProgressWnd::kPauseName);
  std::uint64_t heldAt = 0, afterSecond = 0;
  std::atomic<bool> clicked{false};
  int paintsWhilePaused = 0;
  std::string buttonText;
  Every(&sink, [&] {
    if (sink.GetPosition() < 100) return false;
    QTest::mouseClick(pause, Qt::LeftButton);
    // Set after Pause is clicked, so the worker does not run on freely before the pause is in
    // force.
    clicked = true;
    buttonText = pause->text().toStdString();
    QTest::qWait(100);  // a step under way when Pause came ends
    heldAt = sink.GetPosition();
    int before = painter.paints;
    for (int i = 0; i < 10; ++i) {
      // update() merely schedules a paint; the event loop inside qWait delivers it.
      sink.update();
      QTest::qWait(100);
    }
    paintsWhilePaused = painter.paints - before;
    afterSecond = sink.GetPosition();
    // Resumes the worker; while it is held, RunOnWorker cannot return.
    QTest::mouseClick(pause, Qt::LeftButton);
    return true;
  });
  bool ok = sink.RunOnWorker([&] {
    return Operation(sink, [&](std::uint64_t i) { WaitAt100(i, clicked); });
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(buttonText, " Resume ");
  EXPECT_EQ(pause->text().toStdString(), " Pause ");
  // Equal positions about a second apart show that the worker really stood still.
  EXPECT_EQ(afterSecond, heldAt);
  EXPECT_LT(heldAt, kSteps);
  EXPECT_GT(paintsWhilePaused, 0);
  EXPECT_EQ(sink.GetPosition(), kSteps);
}

// A total of zero reads as 100%, fractions round down (one unit short of 2^40 is 99%), and a
// position past the total is not capped at 100: 3 of 2 gives 150. A result too large for int stops
// at its maximum instead of wrapping.
TEST_F(ProgressWndSinkTest, PercentageOfLargeAndOddCounts) {
  struct Case {
    const char* name;
    std::uint64_t position, total;
    int percent;
  };
  const std::uint64_t tera = std::uint64_t{1} << 40;
  const Case cases[] = {
      {"no total yet", 5, 0, 100},
      {"2^40 total, halfway", tera / 2, tera, 50},
      {"2^40 total, almost done", tera - 1, tera, 99},
      {"position past the total", 3, 2, 150},
      {"huge position", ~std::uint64_t{0}, 1, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CProgressWndSink::Percent(c.position, c.total), c.percent);
  }
}

TEST_F(ProgressWndSinkTest, ReportsOnTheInterfaceThreadShowAtOnce) {
  CProgressWndSink sink;
  ASSERT_TRUE(sink.BeginModal("Saving project ... ", true, false, false));
  sink.Advance(7);  // before Start: nothing to measure against
  EXPECT_EQ(sink.windowTitle().toStdString(), "Saving project ...  [100%]");
  sink.Start(std::uint64_t{1} << 40);
  sink.SetPosition((std::uint64_t{1} << 40) / 4);
  // No event loop runs between the report and this check, so a report made on the interface thread
  // must change the title before it returns.
  EXPECT_EQ(sink.windowTitle().toStdString(), "Saving project ...  [25%]");
  sink.SetPosition((std::uint64_t{1} << 40) * 3 / 2);
  EXPECT_EQ(sink.windowTitle().toStdString(), "Saving project ...  [150%]");
  // GetPos returns the percentage, whereas GetPosition returns the units reported.
  EXPECT_EQ(sink.GetPos(), 150);
  // The text holds "% d", which a printf-style format would take for a conversion; it must arrive
  // unchanged.
  sink.SetText("50% done");
  EXPECT_EQ(sink.findChild<QLabel*>(CProgressWnd::kLabelName)->text().toStdString(), "50% done");
  EXPECT_EQ(sink.GetText(), "50% done");
}

}  // namespace
