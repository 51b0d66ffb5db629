/*
 * Checks the splitter bar from its creation to the end of a drag. Create takes the orientation
 * from the shape of the rectangle and sets the thickness itself, and SetRange limits where a drag
 * may end. A press starts tracking; on release the bar moves and its parent gets one SPLN_MOVED
 * notice with the offset and the new position. CSplitParent keeps those notices for the tests to
 * read.
 */
#include "controls/SplitterBar.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <vector>

namespace {

class CSplitParent : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override {
    // The code is checked before the cast, because only a SPLN_MOVED header is known to be the
    // start of an NMSPLITTER. The record is copied, since the sender's one need not outlive the
    // call.
    if (header->code == SPLN_MOVED) notices.push_back({id, *reinterpret_cast<NMSPLITTER*>(header)});
    return 0;
  }
  struct Notice {
    std::uintptr_t id;
    NMSPLITTER record;
  };
  std::vector<Notice> notices;
};

TEST(SplitterBar, OrientationComesFromTheRectangleAndTheBarIsFivePixelsThick) {
  struct Case {
    const char* name;
    QRect rect;
    int orientation;
    QSize size;
  };
  // The given thickness is not kept: 4 becomes 5, and the 20 by 20 square becomes 20 by 5, as only
  // a rectangle taller than wide makes a vertical bar.
  const Case cases[] = {
      {"taller than wide: vertical", QRect(100, 0, 4, 300), CSplitterBar::kVertical, QSize(5, 300)},
      {"wider than tall: horizontal", QRect(0, 50, 300, 4), CSplitterBar::kHorizontal, QSize(300, 5)},
      {"a square counts as horizontal", QRect(0, 0, 20, 20), CSplitterBar::kHorizontal, QSize(20, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSplitParent parent;
    auto* bar = new CSplitterBar;
    ASSERT_TRUE(bar->Create(0x50000000, c.rect, &parent, 118));
    EXPECT_EQ(bar->GetOrientation(), c.orientation);
    EXPECT_EQ(bar->size(), c.size);
    // The cursor shows the direction of the drag, which runs across the bar: a vertical bar moves
    // left and right.
    EXPECT_EQ(bar->cursor().shape(), c.orientation == CSplitterBar::kVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  }
}

// A drag of a vertical bar at x 100 (centre 102) inside a 600-pixel parent.
TEST(SplitterBar, ReleaseMovesTheBarWithinItsRangeAndNotifiesTheParent) {
  struct Case {
    const char* name;
    bool setRange;
    int dragTo;  // parent x the mouse is released at
    int offset;
    int position;
  };
  // The range limits the centre of the bar and not its left edge. Released at 250, the offset is
  // 250 - 102 = 148 and the bar goes to 248. At 590 the centre stops at 560, which gives 458 and
  // 558; at 10 it stops at 93, which gives -9 and 91. Without a range the notice is still sent,
  // with offset 0.
  const Case cases[] = {
      {"inside the range", true, 250, 148, 248},
      {"past the maximum stops at the limit", true, 590, 458, 558},
      {"below the minimum stops at the limit", true, 10, -9, 91},
      {"before SetRange the bar stays and reports 0", false, 250, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSplitParent parent;
    parent.resize(600, 300);
    auto* bar = new CSplitterBar;
    ASSERT_TRUE(bar->Create(0x50000000, QRect(100, 0, 4, 300), &parent, 118));
    if (c.setRange) bar->SetRange(93, 560);
    parent.show();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 150));
    EXPECT_TRUE(bar->IsTracking());
    // Mouse points are relative to the bar, so its x of 100 is taken off. The same point serves
    // for the release, because the bar itself stays in place until then.
    QTest::mouseMove(bar, QPoint(c.dragTo - 100, 150));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(c.dragTo - 100, 150));
    EXPECT_FALSE(bar->IsTracking());
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].id, 118u);
    EXPECT_EQ(parent.notices[0].record.hdr.window, bar);
    EXPECT_EQ(parent.notices[0].record.offset, c.offset);
    EXPECT_EQ(parent.notices[0].record.position, c.position);
    EXPECT_EQ(bar->x(), c.position);
  }
}

TEST(SplitterBar, AHorizontalBarMovesUpAndDown) {
  CSplitParent parent;
  parent.resize(300, 400);
  auto* bar = new CSplitterBar;
  ASSERT_TRUE(bar->Create(0x50000000, QRect(0, 100, 300, 4), &parent, 7));
  bar->SetRange(50, 300);
  parent.show();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(150, 2));
  QTest::mouseMove(bar, QPoint(150, 60));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150, 60));
  ASSERT_EQ(parent.notices.size(), 1u);
  // The press at y 2 of the bar is 102 in the parent and the release at 60 is 160. The offset is
  // 58, and the bar goes from 100 to 158, inside its range.
  EXPECT_EQ(parent.notices[0].record.offset, 58);
  EXPECT_EQ(parent.notices[0].record.position, 158);
  EXPECT_EQ(bar->geometry(), QRect(0, 158, 300, 5));
}

}  // namespace
