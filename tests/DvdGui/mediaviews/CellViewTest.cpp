// The cell view on a player that answers at once: where the picture goes, which controls a cell
// allows, the notices of playing and stepping, the empty pictures, and the button overlay of a menu.
#include "DvdGui/mediaviews/CellView.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/mediaviews/AngleBlockListView.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "controls/SplitterBar.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

using mediatest::CFakePort;
using mediatest::Drain;

// The notices a host receives.
class CNoticeLog : public QWidget, public CNotifyReceiver {
public:
  // Reads the header as a CCellViewNotify whatever its code is, so this log may only be the target
  // of a sender whose notices all have that type and begin with the NMHDR.
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    codes.push_back(header->code);
    const auto* notice = reinterpret_cast<const CCellViewNotify*>(header);
    buttons.push_back(notice->button);
    return 0;
  }
  // Hands over the codes and leaves the list empty, so each check sees just the notices since the
  // last call. The buttons are not cleared and no longer match the codes by index after it.
  std::vector<int> TakeCodes() { return std::exchange(codes, {}); }
  std::vector<int> codes;
  std::vector<int> buttons;
};

// The view is declared last and therefore destroyed first: it holds a pointer to the port, has the
// log as its notice target and is a child of the host widget.
class CellViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    view = std::make_unique<CCellView>(false, true, &port);
    ASSERT_TRUE(view->Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, 1200, 800), &host, 1089));
    view->SetNotifyTarget(&log);
  }
  // Shows the cell at the given VOBU, lets the pending events run and throws away the notices of
  // opening, so that a test's log starts with its own first action.
  void Show(CVobCell* cell, int vobu = 0) {
    CCellViewState state;
    state.vobu = vobu;
    view->SetCell(cell, &state);
    Drain();
    log.TakeCodes();
  }
  // Fetches the bitmap again on every call, so a pixel read after a change is not taken from an
  // older picture.
  QRgb PixelAt(QPoint p) { return view->GetBitmap(0).toImage().pixel(p); }

  testsupport::SettingsSandbox settings;
  CFakePort port;
  QWidget host;
  CNoticeLog log;
  std::unique_ptr<CCellView> view;
};

// Searches the title blocks of the first title set only. The callers check the result, or ask for
// a single VOBU.
CVobCell* MovingCell(CDvd& dvd, std::uint32_t minimumVobus) {
  return mediatest::FindCell(dvd.GetVts(0)->GetTitleBlocks(),
                             [&](const CVobCell& c) { return c.GetVobuCount() >= minimumVobus; });
}

TEST_F(CellViewTest, PictureRectangleKeepsTheAspectAndEvenSizes) {
  struct Case {
    const char* name;
    const char* disc;
    std::uint32_t decodedWidth, decodedHeight;
    QSize window;
    // For a 1200 by 800 window the area is 1194 by 775. The wide picture is stretched from 720 to
    // 960 columns and starts at x = 3 + (1194 - 960) / 2 = 120 and y = 3 + (775 - 576) / 2 = 102,
    // rounded down. A window 366 wide leaves 360 columns, which halves a 720 by 576 picture to 360
    // by 288.
    QRect expected;
  };
  // The frame area is the window less the 19-pixel control row, inset by 3 on each side.
  const Case cases[] = {
      {"16:9 at its nominal size, centred", "pal_wide", 720, 576, {1200, 800}, QRect(120, 102, 960, 576)},
      {"4:3 shrunk to a narrow window, centred vertically", "pal_simple", 720, 576, {366, 800}, QRect(3, 246, 360, 288)},
      {"4:3 shrunk to a low window, centred horizontally", "pal_simple", 720, 576, {1200, 313}, QRect(420, 3, 360, 288)},
      {"odd sizes lose a column and a row", "pal_simple", 721, 577, {1200, 800}, QRect(240, 102, 720, 576)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dvd = mediatest::ImportDisc(c.disc);
    ASSERT_TRUE(dvd);
    // The port stands in for the decoder and reports these sizes, so they have to be set before
    // the cell is shown.
    port.width = c.decodedWidth;
    port.height = c.decodedHeight;
    view->resize(c.window);
    Show(MovingCell(*dvd, 1));
    EXPECT_EQ(view->GetPictureRect(), c.expected);
    // Lets go of the cell while its disc still exists; dvd is destroyed at the end of each pass.
    view->SetCell(nullptr);
  }
  auto wide = mediatest::ImportDisc("pal_wide");
  port.width = 720;
  port.height = 576;
  Show(MovingCell(*wide, 1));
  // These give the size on the screen: 960 for a decoded width of 720.
  EXPECT_EQ(view->GetPictureWidth(), 960);
  EXPECT_EQ(view->GetPictureHeight(), 576);
}

TEST_F(CellViewTest, ControlsFollowTheCell) {
  auto dvd = mediatest::ImportDisc("pal_menus");
  ASSERT_TRUE(dvd);
  // A cell cut down to its first VOBU.
  CVobCell* single = MovingCell(*dvd, 2);
  ASSERT_NE(single, nullptr);
  // Cuts a longer cell down, so the test does not need a disc that has a cell of one VOBU.
  single->KeepFirstVobus(1);
  ASSERT_EQ(single->GetVobuCount(), 1u);
  Show(single);
  EXPECT_FALSE(view->GetScrollBar()->isEnabled());
  EXPECT_EQ(view->GetScrollBar()->minimum(), 0);
  // For a single VOBU the bar is disabled but still gets the range 0 to 1, not the count less one
  // that longer cells get.
  EXPECT_EQ(view->GetScrollBar()->maximum(), 1);
  EXPECT_EQ(view->GetScrollBar()->value(), 0);
  for (std::uint32_t id : {CCellView::kRewindId, CCellView::kFastForwardId, CCellView::kGotoStartId,
                           CCellView::kGotoEndId})
    EXPECT_FALSE(view->GetControl(id)->isEnabled()) << id;
  EXPECT_TRUE(view->GetControl(CCellView::kPlayId)->isEnabled());

  CVobCell* moving = MovingCell(*dvd, 3);
  ASSERT_NE(moving, nullptr);
  Show(moving);
  EXPECT_TRUE(view->GetScrollBar()->isEnabled());
  EXPECT_EQ(view->GetScrollBar()->maximum(), static_cast<int>(moving->GetVobuCount()) - 1);
  // With at least three VOBUs, all five controls are on, even at VOBU 0 where there is nothing to
  // rewind to.
  for (std::uint32_t id : {CCellView::kPlayId, CCellView::kRewindId, CCellView::kFastForwardId,
                           CCellView::kGotoStartId, CCellView::kGotoEndId})
    EXPECT_TRUE(view->GetControl(id)->isEnabled()) << id;
  EXPECT_EQ(view->GetViewState().vobu, 0);

  // A player that does not open leaves only the picture's "no video present".
  port.openSucceeds = false;
  // Showing the cell that is already shown opens the player again, which is how the failure
  // reaches the view.
  Show(moving);
  EXPECT_FALSE(view->IsPreviewOpen());
  for (std::uint32_t id : {CCellView::kPlayId, CCellView::kGotoStartId, CCellView::kGotoEndId})
    EXPECT_FALSE(view->GetControl(id)->isEnabled()) << id;
}

TEST_F(CellViewTest, PlayingAndSteppingSendTheirNotices) {
  auto dvd = mediatest::ImportDisc("pal_simple");
  ASSERT_TRUE(dvd);
  CVobCell* cell = MovingCell(*dvd, 6);
  ASSERT_NE(cell, nullptr);
  // VOBUs are numbered from 0, so this is the index of the last one.
  const int last = static_cast<int>(cell->GetVobuCount()) - 1;

  Show(cell);
  view->OnPlay();
  Drain();
  EXPECT_TRUE(view->IsPlaying());
  EXPECT_EQ(view->GetControl(CCellView::kPlayId)->accessibleName(), "Stop");
  // OnPlay is a toggle: the same call that started the player stops it, which is why the button is
  // named "Stop" in between.
  view->OnPlay();
  Drain();
  EXPECT_FALSE(view->IsPlaying());
  EXPECT_EQ(log.TakeCodes(), (std::vector<int>{CVN_STARTED, CVN_STOPPED}));

  // Fast forward from the last-but-one VOBU reaches the last on the first tick, ends on the next.
  Show(cell, last - 1);
  ASSERT_EQ(view->GetCurrentVobu(), last - 1);
  view->OnFastForward();
  EXPECT_EQ(view->GetControl(CCellView::kFastForwardId)->accessibleName(), "Stop");
  // The tick is given by hand, so the test does not wait for a real timer. The new position is
  // known only when the frame has arrived, hence the Drain before it is read.
  view->OnTimer(2);
  Drain();
  EXPECT_EQ(view->GetCurrentVobu(), last);
  view->OnTimer(2);
  Drain();
  EXPECT_FALSE(view->IsStepping());
  EXPECT_EQ(view->GetControl(CCellView::kFastForwardId)->accessibleName(), "Fast Forward");
  // One position notice, for the step to the last VOBU. The second tick finds nothing further and
  // sends the end instead.
  EXPECT_EQ(log.TakeCodes(), (std::vector<int>{CVN_STARTED, CVN_POSITION_CHANGED, CVN_ENDED}));

  // Rewind from VOBU 2 goes to VOBU 0; pressed while fast-forwarding it turns the direction.
  Show(cell, 2);
  view->OnFastForward();
  // Turning round does not end the stepping: there is one CVN_STARTED from fast forward, then the
  // CVN_STOPPED that rewind sends as its own opening notice, and no CVN_ENDED between them.
  view->OnRewind();
  EXPECT_TRUE(view->IsStepping());
  EXPECT_EQ(view->GetControl(CCellView::kFastForwardId)->accessibleName(), "Fast Forward");
  EXPECT_EQ(view->GetControl(CCellView::kRewindId)->accessibleName(), "Stop");
  view->OnTimer(2);
  Drain();
  EXPECT_EQ(view->GetCurrentVobu(), 0);
  // At VOBU 0 this tick has nowhere to go. It ends the stepping at once, so no Drain is needed
  // before the checks.
  view->OnTimer(2);
  EXPECT_FALSE(view->IsStepping());
  EXPECT_EQ(log.TakeCodes(), (std::vector<int>{CVN_STARTED, CVN_STOPPED, CVN_POSITION_CHANGED, CVN_ENDED}));

  // Goto End and Goto Start; a frame at the VOBU already shown sends no position notice.
  view->OnGotoEnd();
  Drain();
  EXPECT_EQ(view->GetCurrentVobu(), last);
  // Adds nothing to the notices expected below, because the last VOBU is already the current one.
  view->SeekVobu(last);
  Drain();
  view->OnGotoStart();
  Drain();
  EXPECT_EQ(view->GetCurrentVobu(), 0);
  // CVN_ENDED and CVN_STOPPED are sent by the commands themselves; the position notice after each
  // of them follows when the frame arrives.
  EXPECT_EQ(log.TakeCodes(), (std::vector<int>{CVN_ENDED, CVN_POSITION_CHANGED, CVN_STOPPED, CVN_POSITION_CHANGED}));

  // The end of the stream, and a close of the preview.
  port.EndOfStream();
  Drain();
  // Closing the preview reports a stop even though the end of the stream was already reported.
  view->StopPreview();
  EXPECT_EQ(log.TakeCodes(), (std::vector<int>{CVN_ENDED, CVN_STOPPED}));
}

TEST_F(CellViewTest, EmptyPicturesSayWhy) {
  // One pixel inside the corner is background, well away from the text in the middle. No cell has
  // been set at this point.
  const QPoint corner = view->GetPictureRect().topLeft() + QPoint(1, 1);
  EXPECT_EQ(PixelAt(corner), qRgb(80, 80, 80));
  auto dvd = mediatest::ImportDisc("pal_simple");
  ASSERT_TRUE(dvd);
  port.openSucceeds = false;
  Show(MovingCell(*dvd, 1));
  // The rectangle is asked for again, as showing a cell may have moved it.
  EXPECT_EQ(PixelAt(view->GetPictureRect().topLeft() + QPoint(1, 1)), qRgb(80, 80, 80));
  // The text itself: light pixels in the middle row of the picture.
  const QImage image = view->GetBitmap(0).toImage();
  const QRect r = view->GetPictureRect();
  // Looks for one pixel brighter than 200, against a background of 80, in the 12 rows around the
  // middle. That proves that something is written there without depending on the font.
  bool light = false;
  for (int x = r.left(); x < r.right() && !light; ++x)
    for (int y = r.center().y() - 6; y < r.center().y() + 6 && !light; ++y) light = qGray(image.pixel(x, y)) > 200;
  EXPECT_TRUE(light);
}

TEST_F(CellViewTest, SplitterKeepsTheTabStripAtLeast57Wide) {
  // 20 lies below the minimum and becomes 57; 240 is taken as it is.
  for (int position : {20, 240}) {
    NMSPLITTER notice;
    notice.hdr.code = SPLN_MOVED;
    notice.position = position;
    view->OnNotify(CCellView::kSplitterId, &notice.hdr);
    const int expected = std::max(57, position);
    EXPECT_EQ(view->GetTabWidth(), expected);
    // The width is in the settings right after the move, and it is the limited one: a move to 20
    // is stored as 57.
    EXPECT_NE(settings.IniText().find("VCV_S=" + std::to_string(expected)), std::string::npos);
  }
}

// The menu of the title set of pal_menus: 3 buttons in a 4:3 picture.
class CellViewOverlayTest : public CellViewTest {
protected:
  void SetUp() override {
    // Has to run first: it creates the view that Show uses at the end.
    CellViewTest::SetUp();
    dvd = mediatest::ImportDisc("pal_menus");
    ASSERT_TRUE(dvd);
    // At least three buttons are needed, as the click test moves two of them and selects the
    // third. The set count is tested before set 0 is touched.
    menu = mediatest::FindCell(dvd->GetVts(0)->GetMenuBlocks(), [](const CVobCell& c) {
      return c.GetButtonSets().GetCount() > 0 && c.GetButtonSets()[0]->GetButtonCount() >= 3;
    });
    ASSERT_NE(menu, nullptr);
    set = menu->GetButtonSets()[0];
    Show(menu);
  }
  // A button can hold several groups, so the rectangle comes from the group the view displays. It
  // is worked out on each call and follows changes to the button and to the window.
  QRect ScreenRect(int button) {
    const CButtonGroup& g = set->GetButton(button)->GetGroup(view->GetDisplayGroup());
    return view->PictureToScreenRect(g.x1, g.y1, g.x2, g.y2);
  }

  std::unique_ptr<CDvd> dvd;
  CVobCell* menu = nullptr;
  CButtonSet* set = nullptr;
};

TEST_F(CellViewOverlayTest, OutlinesAndTheSelectionFrameLieOnTheButtons) {
  const QImage image = view->GetBitmap(0).toImage();
  for (std::uint32_t i = 0; i < set->GetButtonCount(); ++i) {
    SCOPED_TRACE(i);
    const QRect r = ScreenRect(static_cast<int>(i));
    // The outline's left edge, away from the corners the selection frame and arrows may cover.
    EXPECT_EQ(image.pixel(r.left(), r.center().y() + 3), qRgb(255, 0, 0));
    if (i == 0) {
      // Button 0 is selected from the start. Its green frame lies on both sides of the red
      // outline, one pixel outside and one inside.
      EXPECT_EQ(image.pixel(r.left() - 1, r.center().y() + 3), qRgb(0, 255, 0));
      EXPECT_EQ(image.pixel(r.left() + 1, r.center().y() + 3), qRgb(0, 255, 0));
    }
  }
  // F6 held: nothing of the overlay.
  view->setFocus();
  // The overlay is hidden only between this press and the release below, so both have to be sent.
  QTest::keyPress(view.get(), Qt::Key_F6);
  EXPECT_FALSE(view->IsOverlayVisible());
  const QRect r = ScreenRect(0);
  // Needs a new bitmap: the image taken above is a copy from before the key press.
  EXPECT_NE(view->GetBitmap(0).toImage().pixel(r.left(), r.center().y() + 3), qRgb(255, 0, 0));
  QTest::keyRelease(view.get(), Qt::Key_F6);
  EXPECT_TRUE(view->IsOverlayVisible());
  EXPECT_EQ(view->GetBitmap(0).toImage().pixel(r.left(), r.center().y() + 3), qRgb(255, 0, 0));
}

TEST_F(CellViewOverlayTest, ArrowsFollowTheLinksAndSpaceChoosesTheButton) {
  const CButtonGroup& first = set->GetButton(0)->GetGroup(view->GetDisplayGroup());
  for (int direction : {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN}) {
    SCOPED_TRACE(direction);
    // Every direction starts from button 0 again, and the notice this selection may send is
    // dropped.
    view->SelectButton(0, false);
    log.TakeCodes();
    // Indexed by the direction constant, just as the links are, so the keys must stay in the order
    // left, right, up, down.
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    QTest::keyPress(view.get(), keys[direction]);
    const int link = first.links[direction];
    EXPECT_EQ(view->GetSelectedButton(), link < 0 ? 0 : link);
    // A link of 0 points button 0 at itself and changes nothing, so a notice is expected only for
    // links above 0.
    EXPECT_EQ(log.TakeCodes(), link > 0 ? std::vector<int>{CVN_BUTTON_SELECTED} : std::vector<int>{});
  }
  // A link of -1 does nothing.
  const std::int32_t kept = set->GetButton(0)->GetGroup(view->GetDisplayGroup()).links[BUTTON_DOWN];
  set->GetButton(0)->GetGroup(view->GetDisplayGroup()).links[BUTTON_DOWN] = -1;
  view->SelectButton(0, false);
  log.TakeCodes();
  QTest::keyPress(view.get(), Qt::Key_Down);
  EXPECT_EQ(view->GetSelectedButton(), 0);
  EXPECT_TRUE(log.TakeCodes().empty());
  set->GetButton(0)->GetGroup(view->GetDisplayGroup()).links[BUTTON_DOWN] = kept;

  // Space chooses the button and opens it for editing.
  bool edited = false;
  // Prepared before the key is sent, since the dialog is modal and the key event does not return
  // until it is closed. Rejecting it leaves the button as it was.
  mediatest::Answer("Button", [&edited](QDialog& dialog) {
    edited = true;
    dialog.reject();
  });
  // The view acts on the release of the key, so no press is sent.
  QTest::keyRelease(view.get(), Qt::Key_Space);
  EXPECT_EQ(log.TakeCodes(), std::vector<int>{CVN_BUTTON_CHOSEN});
  EXPECT_TRUE(edited);

  // An arrow at the outside edge of the linked button (the default), cyan.
  testsupport::OptionValue<int> links(&COptionValues::buttonLinkDisplay, 3);
  view->SelectButton(0, false);
  int linked = -1;
  int direction = -1;
  // Takes the last direction that leads to another button. 0 would be button 0 itself and a
  // negative link leads nowhere.
  for (int d : {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN})
    if (first.links[d] > 0) linked = first.links[d], direction = d;
  ASSERT_GE(linked, 0);
  const QRect target = ScreenRect(linked);
  const QImage image = view->GetBitmap(0).toImage();
  bool cyan = false;
  // Searches a square of 29 by 29 pixels around the middle of the edge, so the arrow's exact shape
  // and size may change without breaking the test.
  for (int dx = -14; dx <= 14 && !cyan; ++dx)
    for (int dy = -14; dy <= 14 && !cyan; ++dy) {
      // The edge that faces the way the link comes from: a link down arrives at the top of its
      // target, a link to the right at its left side.
      const QPoint edge = direction == BUTTON_DOWN ? QPoint(target.center().x(), target.top())
                          : direction == BUTTON_UP ? QPoint(target.center().x(), target.bottom())
                          : direction == BUTTON_RIGHT ? QPoint(target.left(), target.center().y())
                                                      : QPoint(target.right(), target.center().y());
      cyan = image.pixel(edge + QPoint(dx, dy)) == qRgb(0, 255, 255);
    }
  EXPECT_TRUE(cyan);
}

TEST_F(CellViewOverlayTest, ClicksSelectTheLowerIndexOnASharedEdge) {
  CButtonGroup& a = set->GetButton(0)->GetGroup(view->GetDisplayGroup());
  CButtonGroup& b = set->GetButton(1)->GetGroup(view->GetDisplayGroup());
  // Copies for putting the buttons back, as a and b refer to the groups in the set itself.
  const CButtonGroup keptA = a, keptB = b;
  a.x1 = 100, a.y1 = 100, a.x2 = 200, a.y2 = 200;
  // The right edge of the first button and the left edge of the second are both x = 200, so the
  // point (200, 150) belongs to both.
  b.x1 = 200, b.y1 = 100, b.x2 = 300, b.y2 = 200;
  // Starts from a third button, so that neither result of the click could be there already.
  view->SelectButton(2, false);
  log.TakeCodes();
  const QPoint edge(view->PictureToScreenX(200), view->PictureToScreenY(150));
  // Makes sure the pixel converts back to exactly 200. If scaling rounded it to 199 or 201, only
  // one button would be hit and the test would prove nothing.
  ASSERT_EQ(view->ScreenToPictureX(edge.x()), 200);
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, edge);
  EXPECT_EQ(view->GetSelectedButton(), 0);
  // A click sends the notice of a chosen button, as the space key does, not the
  // CVN_BUTTON_SELECTED of the arrow keys.
  EXPECT_EQ(log.TakeCodes(), std::vector<int>{CVN_BUTTON_CHOSEN});
  a = keptA;
  b = keptB;
}

TEST_F(CellViewTest, WidePictureCoordinatesAreThoseOfTheUnstretchedPicture) {
  auto dvd = mediatest::ImportDisc("pal_wide");
  ASSERT_TRUE(dvd);
  Show(MovingCell(*dvd, 1));
  const QRect r = view->GetPictureRect();
  ASSERT_EQ(r.width(), 960);
  // The 960 columns on the screen stand for 720 in the picture, so a point 480 to the right of the
  // left edge is column 360. Button coordinates therefore do not depend on the aspect.
  EXPECT_EQ(view->ScreenToPictureX(r.left() + r.width()), 720);
  EXPECT_EQ(view->PictureToScreenX(720), r.left() + r.width());
  EXPECT_EQ(view->ScreenToPictureY(r.top() + r.height()), 576);
}

// The entries of the cell pop-up that are enabled, by id.
std::set<int> EnabledEntries(CCellView& view) {
  // Filled by the view but not opened, so the entries can be read without a modal menu. Only the
  // top level is looked at, and entries without a command id are left out.
  QMenu menu;
  view.FillContextMenu(&menu);
  std::set<int> enabled;
  for (QAction* action : menu.actions())
    if (action->isEnabled() && GetMenuCommandId(action) != 0) enabled.insert(GetMenuCommandId(action));
  return enabled;
}

TEST_F(CellViewTest, TheCellPopUpOffersTheEditsTheCellAllows) {
  auto simple = mediatest::ImportDisc("pal_simple");
  auto menus = mediatest::ImportDisc("pal_menus");
  auto angles = mediatest::ImportDisc("multiangle");
  ASSERT_TRUE(simple && menus && angles);
  CVobCell* title = MovingCell(*simple, 3);
  CVobCell* menu = mediatest::FindCell(menus->GetVmg().GetMenuBlocks(), [](const CVobCell&) { return true; });
  // The loop ends at the first block with several angles; if there is none, the pointer stays null
  // and the assertion below catches it.
  CVobCell* multi = nullptr;
  for (std::uint32_t b = 0; b < angles->GetVts(0)->GetTitleBlocks().GetBlockCount() && !multi; ++b)
    if (angles->GetVts(0)->GetTitleBlocks().GetBlock(b)->GetAngleCount() > 1)
      multi = angles->GetVts(0)->GetTitleBlocks().GetBlock(b)->GetCell(0);
  ASSERT_TRUE(title && menu && multi);
  const int last = static_cast<int>(title->GetVobuCount()) - 1;
  enum { kCutTo = CCellView::kCutToHereId, kCutFrom = CCellView::kCutFromHereId, kSplit = CCellView::kSplitHereId };
  const int kHide = CCellView::kHideBlockId, kStill = CCellView::kConvertToStillId, kFrame = CCellView::kExportFrameId;
  const int kUops = CCellView::kSetProhibitedOperationsId;
  struct Case {
    const char* name;
    CVobCell* cell;
    int vobu;
    // Both lists are partial: an entry named in neither of them is not checked.
    std::set<int> on, off;
  };
  // "Cut to here" needs a VOBU before the current one, so never at VOBU 0; the title cells of
  // pal_simple have no highlights, so every later VOBU may start the cell.
  const Case cases[] = {
      {"a multi-angle block is hidden, not cut", multi, 1, {kHide, kFrame, kUops}, {kCutTo, kCutFrom, kSplit, kStill}},
      {"a menu cell is not split", menu, 0, {kHide, kStill, kFrame}, {kCutTo, kSplit}},
      {"a title cell at its first VOBU", title, 0, {kCutFrom, kStill}, {kCutTo, kSplit}},
      {"a title cell inside", title, 1, {kCutTo, kCutFrom, kSplit, kStill}, {}},
      {"a title cell at its last VOBU is not cut after it", title, last, {kCutTo}, {kCutFrom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.cell, c.vobu);
    // Confirms that the view opened at the wanted VOBU, on which the entries for cutting and
    // splitting depend.
    ASSERT_EQ(view->GetCurrentVobu(), c.vobu);
    const std::set<int> enabled = EnabledEntries(*view);
    for (int id : c.on) EXPECT_TRUE(enabled.count(id)) << id;
    for (int id : c.off) EXPECT_FALSE(enabled.count(id)) << id;
  }
  // A still is not made a still again; the blank cell of a hidden block is not made one either.
  title->ReplaceWithStill(*title, 1);
  // Shown again so that the view takes up the changed cell.
  Show(title);
  EXPECT_FALSE(EnabledEntries(*view).count(kStill));
  auto* block = static_cast<CAngleBlock*>(menu->GetParent());
  // Hiding gives the block a stock cell in place of the old one, so the view lets go first and the
  // cell is then fetched from the block again, not through menu.
  view->SetCell(nullptr);
  // Comes before Hide, which needs the stock material for the blank cell.
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  ASSERT_TRUE(block->Hide());
  Show(block->GetCell(0));
  ASSERT_TRUE(block->GetCell(0)->IsStock());
  EXPECT_FALSE(EnabledEntries(*view).count(kStill));
  EXPECT_TRUE(EnabledEntries(*view).count(CCellView::kRestoreBlockId));
  // While the debugger runs nothing is edited; the exports stay.
  menus->SetEditable(false);
  const std::set<int> locked = EnabledEntries(*view);
  // The whole set is compared here, so an entry that newly stays enabled while the disc is locked
  // fails the test.
  EXPECT_EQ(locked, (std::set<int>{kFrame, CCellView::kExportButtonsId, CCellView::kShowOriginalId}));
}

// One angle of a block of several is not cut from its commands either: the cell keeps its VOBUs.
TEST_F(CellViewTest, TheCutCommandsLeaveOneAngleOfSeveralWhole) {
  auto angles = mediatest::ImportDisc("multiangle");
  ASSERT_TRUE(angles);
  CAngleBlockList& blocks = angles->GetVts(0)->GetTitleBlocks();
  CVobCell* angle = nullptr;
  for (std::uint32_t b = 0; b < blocks.GetBlockCount() && !angle; ++b)
    if (blocks.GetBlock(b)->GetAngleCount() > 1) angle = blocks.GetBlock(b)->GetCell(1);
  ASSERT_TRUE(angle);
  const std::uint32_t vobus = angle->GetVobuCount();
  // At VOBU 1 of at least three there is one VOBU before and one after, so either cut would have
  // something to remove.
  ASSERT_GE(vobus, 3u);
  for (const int id : {CCellView::kCutToHereId, CCellView::kCutFromHereId}) {
    SCOPED_TRACE(id);
    Show(angle, 1);
    ASSERT_EQ(view->GetCurrentVobu(), 1);
    EXPECT_FALSE(EnabledEntries(*view).count(id));
    // Sent straight to the view, past the disabled menu entry: the command has to refuse by
    // itself.
    view->OnCommand(id);
    EXPECT_EQ(angle->GetVobuCount(), vobus);
    EXPECT_FALSE(angle->IsModified());
  }
  // Lets go of the cell before the disc, a local of this test, is destroyed.
  view->SetCell(nullptr);
}

TEST_F(CellViewTest, ShowOriginalPreviewsTheKeptMaterialAndChangesNothing) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  auto dvd = mediatest::ImportDisc("pal_menus");
  ASSERT_TRUE(dvd);
  CVobCell* menu = mediatest::FindCell(dvd->GetVmg().GetMenuBlocks(), [](const CVobCell&) { return true; });
  auto* block = static_cast<CAngleBlock*>(menu->GetParent());
  ASSERT_TRUE(block->Hide());
  Show(block->GetCell(0));
  // While the debugger runs the original is still shown.
  dvd->SetEditable(false);
  bool shown = false;
  // Set up before the command, which does not return until the dialog is closed. The flag shows
  // afterwards that the dialog really came up; without it the checks inside could be skipped
  // unnoticed.
  mediatest::WhenUp<CAngleBlockSelectDlg>([&](CAngleBlockSelectDlg& dialog) {
    shown = true;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Original Preview");
    ASSERT_EQ(dialog.GetOfferedBlocks().GetCount(), 1u);
    // The offered block holds the kept material, while the block in the disc still has its stock
    // cell.
    EXPECT_FALSE(dialog.GetOfferedBlocks()[0]->GetCell(0)->IsStock());
    dialog.OnCancel();
  });
  view->OnCommand(CCellView::kShowOriginalId);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(block->GetCell(0)->IsStock());
  // The preview has changed neither the hidden block nor the cell in the view.
  EXPECT_EQ(view->GetCell(), block->GetCell(0));
  view->SetCell(nullptr);
}

TEST_F(CellViewTest, ReplaceWithStillTakesTheFramePickedInADataPool) {
  auto simple = mediatest::ImportDisc("pal_simple");
  ASSERT_TRUE(simple);
  CVobCell* cell = MovingCell(*simple, 3);
  Show(cell, 1);
  // Identifies the data pool by its VOB data, so the row in the picker is looked up and not
  // assumed.
  CVobData* pool = simple->GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData();
  bool picked = false;
  mediatest::WhenUp<CDataPoolView>([&](CDataPoolView& picker) {
    picked = true;
    EXPECT_TRUE(picker.SelectPoolRow(picker.FindPoolRow(pool)));
    picker.GetBrowser()->GetList()->SelectIndex(0, true);
    picker.OnOK();
  });
  view->OnCommand(CCellView::kReplaceWithStillId);
  EXPECT_TRUE(picked);
  EXPECT_NE(cell->GetStillSource(), nullptr);
  // The cell object stays the same and only its content changes, so the view's pointer remains
  // good.
  EXPECT_EQ(view->GetCell(), cell);

  // A frame of an interleaved block is taken too.
  testsupport::MessageBoxAnswers boxes;
  auto angles = mediatest::ImportDisc("multiangle");
  ASSERT_TRUE(angles);
  const CAngleBlockList& multi = angles->GetVts(0)->GetTitleBlocks();
  // The index of the block also serves as its row in the picker's list, so it has to be counted
  // over all blocks, including those with one angle.
  int interleaved = -1;
  for (std::uint32_t i = 0; i < multi.GetBlockCount() && interleaved < 0; ++i)
    if (multi.GetBlock(i)->GetAngleCount() > 1) interleaved = static_cast<int>(i);
  ASSERT_GE(interleaved, 0);
  CVobCell* other = MovingCell(*simple, 3);
  ASSERT_NE(other, nullptr);
  Show(other, 0);
  // Compared with the source after the command, which works whether or not the cell found here
  // already had one.
  const CStillFrameSource* before = other->GetStillSource();
  picked = false;
  mediatest::WhenUp<CDataPoolView>([&](CDataPoolView& picker) {
    picked = true;
    EXPECT_EQ(picker.windowTitle().toStdString(), "Select frame ( PAL )");
    EXPECT_TRUE(picker.SelectPoolRow(picker.FindPoolRow(multi.GetBlock(0)->GetCell(0)->GetVobData())));
    picker.GetBrowser()->GetList()->SelectIndex(interleaved, true);
    picker.OnOK();
    // If the picker refused the frame with a message it would stay open and the test would hang.
    // Cancelling ends it, and the checks below report the message.
    if (!boxes.Texts().empty()) picker.OnCancel();
  });
  view->OnCommand(CCellView::kReplaceWithStillId);
  EXPECT_TRUE(picked);
  // GoogleTest evaluates the streamed part only when the check fails, that is when there is a
  // first text, so front() is not called on an empty list.
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  EXPECT_NE(other->GetStillSource(), before);
  view->SetCell(nullptr);
}

}  // namespace
