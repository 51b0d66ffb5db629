// Dragging rows between tree-list controls (a feature the panes leave switched off): the notices in
// their order, and the fading row image.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/TreeListCtrl.h"
#include "tests/controls/support/MouseScript.h"
#include "tests/controls/support/RecordingReceiver.h"

using namespace mousescript;

// The alpha is 160 minus the whole part of the distance to the centre at (160, 160), never below
// 0. One pixel off on both axes is a distance of 1.41, cut to 1, so 159; the corner is about 226
// away and gives 0.
TEST(TreeListDrag, RowImageFadesFromTheCentre) {
  struct Case {
    const char* name;
    int i, j;
    int alpha;
  } cases[] = {
      {"centre", 160, 160, 160}, {"three pixels right", 163, 160, 157}, {"3-4-5 triangle", 163, 164, 155},
      {"distance just under 2", 161, 161, 159}, {"edge of the circle", 0, 160, 0}, {"corner", 0, 0, 0},
      {"far corner", 319, 319, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CTreeListCtrl::DragImageAlpha(c.i, c.j), c.alpha);
  }
}

TEST(TreeListDrag, DragBetweenTwoControlsSendsItsNoticesInOrder) {
  RecordingReceiver parent;
  parent.resize(640, 300);
  parent.show();
  // Both controls report to the same parent, so the notices of the two sides end up in one list
  // with their true order. The "from" field tells them apart.
  CTreeListCtrl source, target;
  ASSERT_TRUE(source.Create(0, QRect(0, 0, 300, 250), &parent, 1));
  ASSERT_TRUE(target.Create(0, QRect(320, 0, 300, 250), &parent, 2));
  // Each control gets only its own role: this one can give rows away, the other can only receive
  // them.
  source.SetStyle(TLS_TREE | TLS_HEADER | TLS_DRAGSOURCE);
  target.SetStyle(TLS_TREE | TLS_HEADER | TLS_DROPTARGET);
  for (CTreeListCtrl* c : {&source, &target}) {
    c->InsertColumn("Name", 0x104144, 200);
    for (int i = 0; i < 5; ++i) c->InsertItem("item " + std::to_string(i), 4);
  }
  const int h = source.GetItemHeight();
  // The middle of the second row. Counting from the top of the row area leaves out the header
  // above it.
  const QPoint press(40, source.GetRowArea().top() + h + h / 2);
  Press(source.viewport(), press);
  // Over the target's third row, in the source viewport's coordinates (the source holds the mouse).
  const QPoint overTarget = source.viewport()->mapFromGlobal(
      target.viewport()->mapToGlobal(QPoint(40, target.GetRowArea().top() + 2 * h + h / 2)));
  // Some platforms cannot tell which widget lies under a point. The drop cannot be tested there,
  // so the test is skipped, not failed.
  if (QApplication::widgetAt(source.viewport()->mapToGlobal(overTarget)) == nullptr)
    GTEST_SKIP() << "this platform finds no window under a point";
  // This move stays over the source and only starts the drag; the next one carries it to the
  // target.
  Move(source.viewport(), press + QPoint(0, 20), Qt::LeftButton);
  EXPECT_TRUE(source.IsDragging());
  Move(source.viewport(), overTarget, Qt::LeftButton);
  Release(source.viewport(), overTarget);
  EXPECT_FALSE(source.IsDragging());
  std::vector<int> drags;
  std::vector<RecordedNotice> dragNotices;
  // The drag codes count downwards from TLN_DRAGENTER to TLN_DROP, which is why the comparison
  // looks reversed. Other notices, such as those of the selection, are left out.
  for (const RecordedNotice& n : parent.notices)
    if (n.code == TLN_BEGINDRAG || (n.code <= TLN_DRAGENTER && n.code >= TLN_DROP)) {
      drags.push_back(n.code);
      dragNotices.push_back(n);
    }
  // ASSERT, because the checks below index the first four notices and would read past the end of a
  // shorter list.
  ASSERT_EQ(drags, (std::vector<int>{TLN_BEGINDRAG, TLN_DRAGENTER, TLN_DRAGOVER, TLN_DROP}));
  EXPECT_EQ(dragNotices[0].from, &source);
  EXPECT_EQ(dragNotices[1].from, &target);
  // Visible index 2 is the third row, the one aimed at with 2 * h + h / 2.
  EXPECT_EQ(dragNotices[2].item, target.GetVisibleItemAt(2));
  EXPECT_EQ(dragNotices[3].item, target.GetVisibleItemAt(2));
  // The drop notice also names the control the rows come from, since the receiver otherwise hears
  // only about the target.
  EXPECT_EQ(dragNotices[3].source, &source);
}

TEST(TreeListDrag, ARefusedBeginLeavesNoDrag) {
  RecordingReceiver parent;
  parent.show();
  // An answer of -1 refuses the start of the drag; 0 lets everything else go on as usual.
  parent.answer = [](const RecordedNotice& n) { return n.code == TLN_BEGINDRAG ? -1 : 0; };
  CTreeListCtrl source;
  ASSERT_TRUE(source.Create(0, QRect(0, 0, 300, 250), &parent, 1));
  source.SetStyle(TLS_TREE | TLS_DRAGSOURCE);
  source.InsertColumn("Name", 0x104144, 200);
  source.InsertItem("one");
  // This list has no header, so half a row height from the top is the middle of the first row.
  const QPoint press(40, source.GetItemHeight() / 2);
  Press(source.viewport(), press);
  // Further than the 20 pixels that start a drag in the test above, so only the refusal can
  // explain that none is running.
  Move(source.viewport(), press + QPoint(0, 30), Qt::LeftButton);
  EXPECT_FALSE(source.IsDragging());
  Release(source.viewport(), press + QPoint(0, 30));
}
