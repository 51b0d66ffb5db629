/*
 * Checks the progress window from its making by Create or BeginModal, through range, position and
 * text, to DestroyWindow. BeginModal also disables the owner, which gets its input back when the
 * window is destroyed or cancelled. IsCancelled is the call in which paused work waits: it
 * processes events until something such as a cancel ends the pause. DestroyWindow stores the
 * window's place in the profile and the next Create reads it, so the tests run with sandboxed
 * settings.
 */
#include "controls/ProgressWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/qt/Profile.h"
#include "tests/support/QtTestSupport.h"

namespace {

// Gives each test its own settings and a visible main window of known size and place, against
// which modality and centring are checked.
class ProgressWndTest : public ::testing::Test {
protected:
  ProgressWndTest() {
    owner.resize(800, 600);
    owner.move(100, 80);
    owner.show();
  }
  // Finds a part of the window by its object name. The result is null when the window was made
  // without that part, which the layout test uses to check for missing buttons.
  template <typename T>
  static T* Child(CProgressWnd& wnd, const char* name) {
    return wnd.findChild<T*>(name);
  }

  testsupport::SettingsSandbox settings;
  QMainWindow owner;
};

TEST_F(ProgressWndTest, TitleCarriesTheRoundedPercentageOfTheRange) {
  CProgressWnd wnd;
  ASSERT_TRUE(wnd.Create(&owner, "Exporting DVD ... ", true, true, true));
  struct Case {
    const char* name;
    int lower, upper, position;
    const char* title;
  };
  // The percentage is the position's share of the range: 101 of 200 is 50.5 and shows as 51. An
  // empty or reversed range shows 0 rather than dividing by it, and a position beyond the range is
  // not cut, so 150 of 100 shows as 150%. The two spaces before the bracket are the caption's own
  // last one and the one put in front of the percentage.
  const Case cases[] = {
      {"0..100: the position itself", 0, 100, 37, "Exporting DVD ...  [37%]"},
      {"rounded half up", 0, 200, 101, "Exporting DVD ...  [51%]"},
      {"upper below lower shows 0", 10, 5, 7, "Exporting DVD ...  [0%]"},
      {"upper equal to lower shows 0", 5, 5, 5, "Exporting DVD ...  [0%]"},
      {"beyond the range", 0, 100, 150, "Exporting DVD ...  [150%]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd.SetRange(c.lower, c.upper, 1);
    wnd.SetPos(c.position);
    EXPECT_EQ(wnd.windowTitle().toStdString(), c.title);
  }
  // The bar stays within its range; a hidden window comes back with the next position.
  EXPECT_EQ(Child<QProgressBar>(wnd, CProgressWnd::kBarName)->value(), 100);
  wnd.Hide();
  wnd.SetPos(3);
  EXPECT_TRUE(wnd.isVisible());
}

TEST_F(ProgressWndTest, CallsWithoutAWindowChangeNothing) {
  CProgressWnd wnd;
  EXPECT_EQ(wnd.SetRange(0, 10, 1), 0);
  // Without a window SetPos takes nothing over and answers the last position set while there was
  // one: -1 here, and 42 after the window is destroyed below.
  EXPECT_EQ(wnd.SetPos(5), -1);
  wnd.SetText("ignored");
  EXPECT_FALSE(wnd.isVisible());
  ASSERT_TRUE(wnd.Create(&owner, "Saving project ... ", true, false, false));
  wnd.SetPos(42);
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.SetPos(7), 42);
  EXPECT_EQ(wnd.findChild<QLabel*>(CProgressWnd::kLabelName), nullptr);
  EXPECT_FALSE(wnd.isVisible());
}

TEST_F(ProgressWndTest, LabelShowsItsTextAsGiven) {
  CProgressWnd wnd;
  ASSERT_TRUE(wnd.Create(&owner, "Importing DVD ... ", true, true, true));
  // Percent signs must not be read as format directives, and a text of 2003 characters must not be
  // cut.
  const std::string texts[] = {"50% done", "/discs/100%s%d%n/VIDEO_TS", std::string(2000, 'x') + "end"};
  for (const std::string& text : texts) {
    wnd.SetText(text);
    EXPECT_EQ(Child<QLabel>(wnd, CProgressWnd::kLabelName)->text().toStdString(), text);
  }
}

TEST_F(ProgressWndTest, ButtonsAndBarKeepTheirPlacesInTheRow) {
  struct Case {
    const char* name;
    bool cancel, pause;
  };
  // There is no case with Pause but without Cancel: Pause is placed from Cancel, and the checks
  // below use the Cancel button whenever Pause exists.
  const Case cases[] = {{"both", true, true}, {"no Pause", true, false}, {"neither", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProgressWnd wnd;
    ASSERT_TRUE(wnd.Create(&owner, "Progress", true, c.cancel, c.pause));
    const QRect label = Child<QLabel>(wnd, CProgressWnd::kLabelName)->geometry();
    const QRect bar = Child<QProgressBar>(wnd, CProgressWnd::kBarName)->geometry();
    // The end is worked out as x plus width because QRect::right() lies one pixel further left.
    const int barEnd = bar.x() + bar.width();
    const int labelEnd = label.x() + label.width();
    EXPECT_EQ(label.topLeft(), QPoint(10, 10));
    EXPECT_EQ(label.width(), CProgressWnd::kWidth);
    // The label starts 10 pixels in, and the same margin follows on its right, which makes the 20.
    EXPECT_EQ(wnd.width(), CProgressWnd::kWidth + 20);
    auto* cancel = Child<QPushButton>(wnd, CProgressWnd::kCancelName);
    auto* pause = Child<QPushButton>(wnd, CProgressWnd::kPauseName);
    EXPECT_EQ(cancel != nullptr, c.cancel);
    EXPECT_EQ(pause != nullptr, c.pause);
    if (cancel) {
      EXPECT_EQ(cancel->x() + cancel->width(), labelEnd);
      EXPECT_EQ(cancel->text().toStdString(), " Cancel ");
    }
    if (pause) {
      // The row is laid out from the right: Cancel ends with the label, Pause ends 10 pixels
      // before Cancel, and the bar 10 before Pause. Where Pause is missing the bar keeps 20 pixels
      // from Cancel, and with neither button it stops 20 short of the label's end.
      EXPECT_EQ(pause->x() + pause->width(), cancel->x() - 10);
      EXPECT_EQ(pause->width(), cancel->width());
      EXPECT_EQ(barEnd, pause->x() - 10);
    } else if (cancel) {
      EXPECT_EQ(barEnd, cancel->x() - 20);
    } else {
      EXPECT_EQ(barEnd, labelEnd - 20);
    }
    EXPECT_LE(label.y() + label.height() + 10, bar.y());
    EXPECT_LE(bar.y() + bar.height(), wnd.height());
  }
}

TEST_F(ProgressWndTest, ModalWindowDisablesItsOwnerUntilItGoes) {
  CProgressWnd wnd;
  // BeginModal is given no owner; the window finds the main window of the fixture by itself.
  ASSERT_TRUE(wnd.BeginModal("Reading project ... ", true, true, true));
  EXPECT_TRUE(wnd.IsModal());
  EXPECT_EQ(wnd.GetOwner(), &owner);
  EXPECT_FALSE(owner.isEnabled());
  EXPECT_TRUE(wnd.isEnabled());
  wnd.DestroyWindow();
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_FALSE(wnd.IsModal());
}

TEST_F(ProgressWndTest, EscCancelsOnlyWhereThereIsACancelButton) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "with Cancel" : "without Cancel");
    CProgressWnd wnd;
    ASSERT_TRUE(wnd.BeginModal("Merging projects ... ", true, cancel, false));
    QTest::keyClick(&wnd, Qt::Key_Escape);
    // Without a Cancel button Esc must do nothing, or the user could stop work that offers no way
    // to be cancelled.
    EXPECT_EQ(wnd.IsCancelled(), cancel);
    QApplication::processEvents();
    // A cancelled modal window goes away and gives its owner back; the other one stays.
    EXPECT_EQ(wnd.IsCreated(), !cancel);
    EXPECT_EQ(owner.isEnabled(), cancel);
    // In the round without Cancel the window is still up and the owner still disabled, so it is
    // taken down here.
    wnd.DestroyWindow();
  }
}

TEST_F(ProgressWndTest, PauseWithoutAPauseButtonNeverWaits) {
  CProgressWnd wnd;
  ASSERT_TRUE(wnd.Create(&owner, "Saving project ... ", true, true, false));
  wnd.OnPause();
  // A wait would pump events until this cancels it, and the call would answer true.
  QTimer::singleShot(5000, &wnd, [&] { wnd.OnCancel(); });
  EXPECT_FALSE(wnd.IsCancelled());
}

TEST_F(ProgressWndTest, CancelWhilePausedEndsTheWait) {
  CProgressWnd wnd;
  ASSERT_TRUE(wnd.BeginModal("Importing DVD ... ", true, true, true));
  QTest::mouseClick(Child<QPushButton>(wnd, CProgressWnd::kPauseName), Qt::LeftButton);
  EXPECT_EQ(Child<QPushButton>(wnd, CProgressWnd::kPauseName)->text().toStdString(), " Resume ");
  // IsCancelled blocks while paused, so the cancel is queued first and arrives from inside the
  // wait.
  QTimer::singleShot(700, &wnd, [&] { wnd.OnCancel(); });
  EXPECT_TRUE(wnd.IsCancelled());
  // The cancelled state lasts: a second call gives the same answer, and no timer is left to end
  // another wait.
  EXPECT_TRUE(wnd.IsCancelled());
}

TEST_F(ProgressWndTest, PositionIsKeptAndAnOffScreenOneCentresTheWindow) {
  {
    CProgressWnd wnd;
    ASSERT_TRUE(wnd.Create(&owner, "Progress", true, true, false));
    // Moved to a place that neither centring nor a default would give, so the stored 40 and 30
    // must come from this window.
    wnd.move(40, 30);
    wnd.DestroyWindow();
  }
  EXPECT_EQ(platform::GetProfileInt("Settings", "X", -1), 40);
  EXPECT_EQ(platform::GetProfileInt("Settings", "Y", -1), 30);
  {
    CProgressWnd wnd;
    ASSERT_TRUE(wnd.Create(&owner, "Progress", true, true, false));
    EXPECT_EQ(wnd.frameGeometry().topLeft(), QPoint(40, 30));
  }
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // Screen columns run from 0 to width - 1, so an x equal to the width is the first one outside.
  // The other two places lie before the top left corner and below the bottom edge.
  const QPoint places[] = {{-1, -1}, {screen.width(), 10}, {10, screen.height() + 5}};
  for (const QPoint& place : places) {
    platform::WriteProfileInt("Settings", "X", place.x());
    platform::WriteProfileInt("Settings", "Y", place.y());
    CProgressWnd wnd;
    ASSERT_TRUE(wnd.Create(&owner, "Progress", true, true, false));
    // Centres are whole pixels, so halving odd sizes may put them one pixel apart in each
    // direction, 2 in all.
    EXPECT_LE((wnd.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2)
        << place.x() << "," << place.y();
  }
}

}  // namespace
