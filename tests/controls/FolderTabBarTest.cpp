// The folder tab bar: layout, hit tests, selection notices, scrolling arrows and renaming.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/FolderButton.h"
#include "controls/FolderTabBar.h"

namespace {

// Labels measure ten pixels per character, so the tests name the widths they lay out.
class TestTabBar : public CFolderTabBar {
public:
  using CFolderTabBar::CFolderTabBar;

protected:
  // A fixed width makes the layout independent of installed fonts. A tab is its label plus 22
  // pixels, so "aaa" takes 30 + 22 = 52.
  int MeasureLabel(const std::string& label) const override { return static_cast<int>(label.size()) * 10; }
};

struct Notice {
  int code;
  int index;
  std::string text;
};

class Owner : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    // The cast relies on each notice sent to this window being an NMFOLDERTAB that begins with its
    // NMHDR. The text is copied into the record, so it can be checked after the call.
    auto* record = reinterpret_cast<NMFOLDERTAB*>(header);
    notices.push_back({header->code, record->index, record->text});
    return 0;
  }
  std::vector<Notice> notices;
};

class FolderTabBarTest : public testing::Test {
protected:
  // Builds a fresh bar, replacing an earlier one, so a test may call it twice. The label table
  // holds six names, which is the upper limit for count. A failed ASSERT leaves only this
  // function, not the test that called it.
  void Make(int tabStyle, int count = 3) {
    bar = std::make_unique<TestTabBar>(19);
    ASSERT_TRUE(bar->Create(CCustomDrawCtrl::kVisible, tabStyle & CFolderTabBar::kVertical ? QRect(0, 0, 19, 400)
                                                                                          : QRect(0, 0, 400, 19),
                            &owner, 77, tabStyle));
    const char* labels[] = {"aaa", "bbbb", "ccccc", "dd", "ee", "ff"};
    for (int i = 0; i < count; ++i) bar->AddTab(labels[i]);
    owner.show();
  }
  // Sends a press without a release, so the tests using it expect the bar to act on the press
  // itself.
  void Click(Qt::MouseButton button, QPoint at) { QTest::mousePress(bar.get(), button, Qt::NoModifier, at); }

  // Members are destroyed in reverse order, so the bar goes first, while the owner passed to
  // Create still exists. Keep this order.
  Owner owner;
  std::unique_ptr<TestTabBar> bar;
};

TEST_F(FolderTabBarTest, TabsOverlapByEightPixelsInBothDirections) {
  for (int style : {0, CFolderTabBar::kVertical}) {
    SCOPED_TRACE(style);
    Make(style);
    // Each tab starts 8 pixels before the end of the one before: 52 - 8 = 44, then 44 + 40 + 22 =
    // 106, and 106 - 8 = 98.
    const int expected[3][2] = {{0, 52}, {44, 106}, {98, 170}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar->GetTab(i)->Near(), expected[i][0]);
      EXPECT_EQ(bar->GetTab(i)->Far(), expected[i][1]);
    }
    EXPECT_EQ(bar->GetTab(3), nullptr);
    EXPECT_EQ(bar->GetTab(-1), nullptr);
  }
  EXPECT_EQ(bar->GetStyle(), 0);  // vertical: no horizontal bit
}

TEST_F(FolderTabBarTest, HitTestPrefersTheLowerIndexAndFollowsScrolling) {
  Make(CFolderTabBar::kPrevNextArrows);
  EXPECT_EQ(bar->GetStyle(), 0x82);
  EXPECT_EQ(bar->GetArrowsExtent(), 38);  // two 19-pixel squares
  EXPECT_EQ(bar->HitTest(10, 5), -1);     // on the arrows
  EXPECT_EQ(bar->HitTest(38 + 48, 1), 0);  // the overlap of tabs 0 and 1
  EXPECT_EQ(bar->HitTest(38 + 60, 1), 1);
  EXPECT_EQ(bar->HitTest(38 + 200, 5), -1);

  // Tab 1 now starts right after the arrows, so position 44 of the layout sits at x = 38. x = 39
  // is layout position 45, still within tab 0, which ends at 52; x = 58 is position 64 and belongs
  // to tab 1.
  bar->OnScroll(3);
  EXPECT_EQ(bar->GetFirstVisible(), 1);
  EXPECT_EQ(bar->HitTest(39, 1), 0);  // the last pixels of tab 0 right after the arrows
  EXPECT_EQ(bar->HitTest(38 + 20, 5), 1);
}

TEST_F(FolderTabBarTest, SelectionNoticesAndRightClicks) {
  Make(0);
  EXPECT_EQ(bar->SetCurSel(2), 2);
  // An index beyond the three tabs is refused and the selection stays at 2, as the next call
  // shows.
  EXPECT_EQ(bar->SetCurSel(5), -1);
  EXPECT_EQ(bar->SelectTab(2), 2);  // already selected: no notice
  EXPECT_TRUE(owner.notices.empty());

  Click(Qt::LeftButton, QPoint(20, 5));
  Click(Qt::RightButton, QPoint(300, 5));  // between and beyond the tabs
  Click(Qt::RightButton, QPoint(60, 5));
  // The left click gives one notice and the right click beyond the tabs gives one with index -1.
  // The right click on tab 1 gives two, since it selects the tab before it reports the click.
  ASSERT_EQ(owner.notices.size(), 4u);
  EXPECT_EQ(owner.notices[0].code, FTN_TABSELECTED);
  EXPECT_EQ(owner.notices[0].index, 0);
  EXPECT_EQ(owner.notices[1].code, FTN_RIGHTCLICK);
  EXPECT_EQ(owner.notices[1].index, -1);
  EXPECT_EQ(owner.notices[2].code, FTN_TABSELECTED);
  EXPECT_EQ(owner.notices[3].code, FTN_RIGHTCLICK);
  EXPECT_EQ(owner.notices[3].index, 1);
  EXPECT_EQ(bar->GetCurSel(), 1);

  owner.notices.clear();
  // These commands change nothing here but pass their number on as the notice code, together with
  // the selected tab.
  bar->OnCommand(CFolderTabBar::kCommand2);
  bar->OnCommand(CFolderTabBar::kCommand4);
  bar->OnCommand(CFolderTabBar::kCommand5);
  ASSERT_EQ(owner.notices.size(), 3u);
  EXPECT_EQ(owner.notices[0].code, 2);
  EXPECT_EQ(owner.notices[1].code, 4);
  EXPECT_EQ(owner.notices[2].code, 5);
  EXPECT_EQ(owner.notices[2].index, 1);
}

TEST_F(FolderTabBarTest, HeldArrowRepeatsAfterItsDelayAndStopsAtTheLastTab) {
  Make(CFolderTabBar::kPrevNextArrows | CFolderTabBar::kFirstLastArrows, 6);
  CFolderButton* next = bar->GetButton(3);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->autoRepeatDelay(), 500);
  EXPECT_EQ(next->autoRepeatInterval(), 150);

  QElapsedTimer clock;
  clock.start();
  QTest::mousePress(next, Qt::LeftButton);
  QTest::qWait(400);
  // On a busy machine the wait can last longer than 400 ms and the first step may then have
  // happened, so the check runs only if the delay cannot have passed. The clock starts before the
  // press and so never understates the time held.
  const bool early = clock.elapsed() < 490;
  if (early) {
    EXPECT_EQ(bar->GetFirstVisible(), 0);  // nothing before the first delay
  }
  // 500 + 150 * k: four more steps reach the last tab, however long the machine takes for them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->GetFirstVisible() == 5; }, 10000));
  QTest::mouseRelease(next, Qt::LeftButton);
  EXPECT_EQ(bar->GetFirstVisible(), 5);

  // Code 1 jumps to the first tab, 2 steps back and stays at 0 when already there, and 4 jumps to
  // the last tab.
  bar->OnScroll(1);
  EXPECT_EQ(bar->GetFirstVisible(), 0);
  bar->OnScroll(2);
  EXPECT_EQ(bar->GetFirstVisible(), 0);
  bar->OnScroll(4);
  EXPECT_EQ(bar->GetFirstVisible(), 5);
}

TEST_F(FolderTabBarTest, RenameTakesEnterOnlyAndNeedsItsStyle) {
  Make(0);
  QTest::mouseDClick(bar.get(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
  EXPECT_EQ(bar->GetCurSel(), 1);
  EXPECT_EQ(bar->GetRenameEdit(), nullptr);  // without the renaming style a double click selects

  Make(CFolderTabBar::kRenaming);
  struct Case {
    const char* name;
    std::function<void(QLineEdit*)> end;
    bool renamed;
  };
  // Enter has to come last: it changes the label, while the other cases expect "aaa" to be still
  // there. The loss of focus is sent as an event, so the test does not depend on the window system
  // giving the edit real focus.
  const Case cases[] = {
      {"Esc", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, false},
      {"focus lost", [](QLineEdit* e) {
         QFocusEvent out(QEvent::FocusOut);
         QApplication::sendEvent(e, &out);
       }, false},
      {"Enter", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner.notices.clear();
    bar->OnCommand(CFolderTabBar::kRenameCommand);
    QLineEdit* edit = bar->GetRenameEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 39);
    edit->setText("Angle 9");
    // The edit must not be used after this call, because the bar has let go of it by then.
    c.end(edit);
    EXPECT_EQ(bar->GetRenameEdit(), nullptr);
    EXPECT_EQ(bar->GetTab(0)->GetText(), c.renamed ? "Angle 9" : "aaa");
    if (c.renamed) {
      ASSERT_EQ(owner.notices.size(), 1u);
      EXPECT_EQ(owner.notices[0].code, FTN_RENAMED);
      EXPECT_EQ(owner.notices[0].text, "Angle 9");
      // Seven characters make 7 * 10 + 22 = 92.
      EXPECT_EQ(bar->GetTab(0)->Far(), 92);  // laid out again
    } else {
      EXPECT_TRUE(owner.notices.empty());
    }
  }
}

}  // namespace

namespace {

TEST_F(FolderTabBarTest, SelectedTabOpensInTheWindowColour) {
  Make(0);
  // Tab 1 covers 44 to 106 and tab 0 ends at 52, so the point at x = 56 belongs to the selected
  // tab alone.
  bar->SetCurSel(1);
  const QImage image = bar->grab().toImage();
  const QColor base = QApplication::palette().color(QPalette::Base);
  const QColor face = QApplication::palette().color(QPalette::Button);
  // Inside the selected trapezoid, left of its label; inside tab 0 likewise; beyond the tabs.
  EXPECT_EQ(image.pixelColor(44 + 12, 2), base);
  EXPECT_EQ(image.pixelColor(4, 2), face);
  EXPECT_EQ(image.pixelColor(300, 10), face);
}

}  // namespace
