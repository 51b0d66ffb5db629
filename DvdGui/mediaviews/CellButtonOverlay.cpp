// The cell view's button overlay: the current button set, selection and hover, the tip, and the
// buttons and links drawn over the picture.
#include "DvdGui/mediaviews/CellButtonOverlay.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdio>
#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/ButtonsView.h"
#include "DvdGui/mediaviews/CellPlayback.h"
#include "DvdGui/mediaviews/CellView.h"
#include "controls/FolderTabBar.h"
#include "controls/TreeListTipWnd.h"

namespace {

// Draws a menu's buttons over a picture and handles their selection, hover and links. The tab
// bar's current tab names the button set that painting, hit testing and selection work with.
// SyncButtonSet picks that tab from the current VOBU, works out the display group and ends in
// SelectButton, which updates the list, the picture and the owner. Button rectangles are stored in
// picture coordinates, so painting maps them to the screen and hit testing maps the mouse back.
// The selected or hovered index can outlast a change of set, so the methods that paint or follow
// links check it against the button count first.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The format must take exactly one int; text beyond 63 characters is cut off.
std::string Printf(const char* format, int a) {
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

// The closed 8-point outline of a link arrow with its tip at (x, y), pointing in the direction.
QPolygon BuildLinkArrow(int a, int b, int c, int direction, QPoint tip) {
  // Pairs of (across, along) measured from the tip: a is the head's half width and also its
  // length, b the shaft's half width, c the whole length. With 5, 3, 9 and BUTTON_UP the head runs
  // from the tip to 5 pixels below it, and the shaft, 6 pixels wide, goes on down to 9.
  const int offsets[8][2] = {{0, 0}, {a, a}, {b, a}, {b, c}, {-b, c}, {-b, a}, {-a, a}, {0, 0}};
  QPolygon arrow;
  for (const auto& o : offsets) {
    int along = o[1];
    int across = o[0];
    switch (direction) {
      case BUTTON_UP: arrow << QPoint(tip.x() + across, tip.y() + along); break;
      case BUTTON_DOWN: arrow << QPoint(tip.x() + across, tip.y() - along); break;
      case BUTTON_LEFT: arrow << QPoint(tip.x() + along, tip.y() + across); break;
      default: arrow << QPoint(tip.x() - along, tip.y() + across); break;
    }
  }
  return arrow;
}

// The offset of a move in a direction, with y growing downwards. It has no unit of its own:
// DrawLinkArrows uses it for picture pixels as well as for screen pixels.
QPoint Step(int direction, int distance) {
  switch (direction) {
    case BUTTON_LEFT: return {-distance, 0};
    case BUTTON_RIGHT: return {distance, 0};
    case BUTTON_UP: return {0, -distance};
    default: return {0, distance};
  }
}

}  // namespace

// Until this has run m_tip is null, and SetFont, ShowTip and HideTip do nothing.
void CCellButtonOverlay::CreateTip() {
  m_tip = new CTreeListTipWnd;
  m_tip->Create(&m_view);
}

void CCellButtonOverlay::SetFont(const QFont& font) {
  if (m_tip) m_tip->SetFont(&font);
}

// The display group and the visibility stay as they are; SyncButtonSet works out the group anew.
void CCellButtonOverlay::Reset() {
  m_hoveredButton = -1;
  m_selectedButton = 0;
}

// ---------------------------------------------------------------------------------------------------
// The button set and the selection

CButtonSet* CCellButtonOverlay::GetCurrentButtonSet() const {
  const CVobCell* cell = m_view.GetCell();
  const CFolderTabBar* tabs = m_view.GetTabBar();
  if (!cell || !tabs) return nullptr;
  const auto& sets = cell->GetButtonSets();
  const int index = tabs->GetCurSel();
  // The tab's index is also the index into the cell's sets, so no second index has to be kept in
  // step. No tab selected (a negative index) or a tab past the last set gives null.
  return index >= 0 && static_cast<std::uint32_t>(index) < sets.GetCount() ? sets[index] : nullptr;
}

void CCellButtonOverlay::SyncButtonSet(bool force, const CButtonsViewState* state) {
  CVobCell* cell = m_view.GetCell();
  CFolderTabBar* tabs = m_view.GetTabBar();
  m_displayGroup = 0;
  int setIndex = -1;
  if (cell && cell->GetButtonSets().GetCount() > 0) {
    const auto& sets = cell->GetButtonSets();
    const int vobu = m_view.GetCurrentVobu();
    setIndex = 0;
    // The last set that starts at or before the current VOBU wins, which relies on the sets being
    // ordered by first VOBU. With sets starting at 0, 40 and 90, VOBU 50 gives index 1. If none
    // starts early enough, set 0 stays.
    for (std::uint32_t i = 0; i < sets.GetCount(); ++i)
      if (sets[i]->GetFirstVobu() <= vobu) setIndex = static_cast<int>(i);
    tabs->SetCurSel(setIndex);
    const CButtonSet* set = sets[setIndex];
    if (set->GetButtonCount() > 0) {
      // The first button stands for the whole set here. Other buttons may have fewer groups, so
      // the code that reads a button's group compares m_displayGroup with its group count first.
      const int group = set->GetButton(0)->FindGroup(m_view.GetDisplayMode() ? 1 : 0);
      m_displayGroup = group < 0 ? 0 : group;
    }
  }
  if (tabs) tabs->update();
  CButtonsView* list = m_view.GetButtonsView();
  if (list && setIndex >= 0) {
    CButtonSet* set = cell->GetButtonSets()[setIndex];
    // Without force a list that already shows this set is left alone, so playback within one set
    // does not reload it.
    if (force || list->GetButtonSet() != set) list->SetButtonSet(set, state);
  }
  m_hoveredButton = -1;
  // If the new set is too short for the old index, SelectButton returns early and m_selectedButton
  // keeps its value past the end. Its readers have to check the range.
  SelectButton(m_selectedButton, false);
}

// An index outside the current set changes nothing and sends no notice.
void CCellButtonOverlay::SelectButton(int index, bool byUser) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_view.GetCell() || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount()) return;
  m_selectedButton = index;
  CButtonsView* list = m_view.GetButtonsView();
  // A list that already stands on this button is not told again.
  if (list && list->GetSelectedButton() != index) list->SelectButton(index);
  m_view.Redraw();
  m_view.NotifyOwner(byUser ? CVN_BUTTON_CHOSEN : CVN_BUTTON_SELECTED);
}

void CCellButtonOverlay::TakeListSelection(int button) {
  // A negative index keeps the button selected so far.
  if (button >= 0) m_selectedButton = button;
  m_view.Redraw();
}

void CCellButtonOverlay::RefreshButtons(int selected) {
  const CVobCell* cell = m_view.GetCell();
  CFolderTabBar* tabs = m_view.GetTabBar();
  if (!cell || !tabs) return;
  const auto& sets = cell->GetButtonSets();
  // Bounded by both counts, as the tab bar may hold fewer tabs than the cell has sets.
  for (std::uint32_t i = 0; i < sets.GetCount() && static_cast<int>(i) < tabs->GetTabCount(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "set %d (%d buttons)", static_cast<int>(i) + 1,
                  static_cast<int>(sets[i]->GetButtonCount()));
    tabs->GetTab(static_cast<int>(i))->SetText(text);
  }
  tabs->update();
  CButtonSet* set = GetCurrentButtonSet();
  CButtonsView* list = m_view.GetButtonsView();
  if (list && set) {
    // The list's own view state is taken over with just the button replaced, so the rest of what
    // it shows survives the reload.
    CButtonsViewState state = list->GetViewState();
    state.button = selected;
    list->SetButtonSet(set, &state);
  }
  const int count = set ? static_cast<int>(set->GetButtonCount()) : 0;
  // Keeps the index usable after buttons were removed: 7 in a set of 5 becomes 4, and an empty set
  // gives 0.
  m_selectedButton = std::clamp(selected, 0, std::max(0, count - 1));
  if (m_hoveredButton >= count) m_hoveredButton = -1;
  SelectButton(m_selectedButton, false);
  // Needed for an empty set, where SelectButton returns before its own redraw.
  m_view.Redraw();
}

// ---------------------------------------------------------------------------------------------------
// Coordinates

int CCellButtonOverlay::ScreenToPictureX(int x) const {
  const CCellPlayback& picture = m_view.Playback();
  // In display mode the playback's picture width is the stretched one, and three quarters of it
  // gives back the width the buttons use: 960 becomes 720.
  const double wb = m_view.GetDisplayMode() ? picture.GetPictureWidth() * 0.75 : picture.GetPictureWidth();
  const int span = picture.GetPictureRect().width();
  // With a width of 720, a picture rectangle 480 wide and its left at 10, x = 250 gives 240 / 480
  // * 720 = 360. Points beside the picture are not clamped and land outside 0 to 720. An empty
  // rectangle gives 0 instead of a division by zero.
  return span > 0 ? static_cast<int>(double(x - picture.GetPictureRect().left()) / span * wb) : 0;
}

int CCellButtonOverlay::ScreenToPictureY(int y) const {
  // The height needs no correction for the display mode, because just the width is stretched.
  const CCellPlayback& picture = m_view.Playback();
  const int span = picture.GetPictureRect().height();
  return span > 0 ? static_cast<int>(double(y - picture.GetPictureRect().top()) / span * picture.GetPictureHeight())
                  : 0;
}

int CCellButtonOverlay::PictureToScreenX(int px) const {
  const CCellPlayback& picture = m_view.Playback();
  const QRect& rect = picture.GetPictureRect();
  const double wb = m_view.GetDisplayMode() ? picture.GetPictureWidth() * 0.75 : picture.GetPictureWidth();
  // The inverse of ScreenToPictureX: 360 of 720 in a rectangle 480 wide at 10 gives 250 again.
  // Both directions must use the same width, or the hover would miss the drawn buttons.
  return wb > 0 ? static_cast<int>(rect.width() * (px / wb) + rect.left()) : rect.left();
}

int CCellButtonOverlay::PictureToScreenY(int py) const {
  const CCellPlayback& picture = m_view.Playback();
  const QRect& rect = picture.GetPictureRect();
  const int height = picture.GetPictureHeight();
  return height > 0 ? static_cast<int>(double(py) / height * rect.height() + rect.top()) : rect.top();
}

QRect CCellButtonOverlay::PictureToScreenRect(int x0, int y0, int x1, int y1) const {
  const int left = PictureToScreenX(x0);
  const int top = PictureToScreenY(y0);
  // QRect built from two points takes both corners as inside, so left 10 and right 250 make a
  // rectangle 241 wide.
  return QRect(QPoint(left, top), QPoint(PictureToScreenX(x1), PictureToScreenY(y1)));
}

QSize CCellButtonOverlay::GetButtonPictureSize() const {
  const CCellPlayback& picture = m_view.Playback();
  const int width = m_view.GetDisplayMode() ? picture.GetPictureWidth() * 3 / 4 : picture.GetPictureWidth();
  const int height = picture.GetPictureHeight();
  // Without a known picture size a full 720 x 576 picture is assumed, so callers get a size they
  // can divide by.
  return width > 0 && height > 0 ? QSize(width, height) : QSize(720, 576);
}

// ---------------------------------------------------------------------------------------------------
// Painting

void CCellButtonOverlay::Draw(QPainter& dc, const QFont& font) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_visible || !m_view.GetCell() || !set || m_displayGroup < 0) return;
  dc.setFont(font);
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(Rgb(CCellView::kOutlineColor));
  for (std::uint32_t i = 0; i < set->GetButtonCount(); ++i) {
    const CMenuButton* button = set->GetButton(i);
    // The group came from the first button; a button without that group has no rectangle to draw.
    if (m_displayGroup >= button->GetGroupCount()) continue;
    const CButtonGroup& g = button->GetGroup(m_displayGroup);
    const QRect r = PictureToScreenRect(g.x1, g.y1, g.x2, g.y2);
    const QString number = QString::fromStdString(Printf(" %d ", static_cast<int>(i) + 1));
    // The number's own box is filled first, so the white digits stay readable on any picture.
    const QRect text = QFontMetrics(font).boundingRect(r, Qt::AlignCenter, number);
    dc.fillRect(text, Rgb(CCellView::kOutlineColor));
    dc.setPen(Qt::white);
    dc.drawText(r, Qt::AlignCenter, number);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(Rgb(CCellView::kOutlineColor));
    // A rectangle drawn with a one-pixel pen covers one pixel more than its size, so the right and
    // bottom edges are pulled in to keep the outline within r.
    dc.drawRect(r.adjusted(0, 0, -1, -1));
    if (static_cast<int>(i) == m_selectedButton) {
      dc.setPen(Rgb(CCellView::kSelectionColor));
      // One line just outside and one just inside the outline: the selected button gets a
      // three-pixel frame with the outline colour in the middle.
      dc.drawRect(r.adjusted(-1, -1, 0, 0));
      dc.drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
  // Drawn after the loop so that the arrows lie on top of all the buttons.
  DrawLinkArrows(dc, *set);
}

void CCellButtonOverlay::DrawLinkArrows(QPainter& dc, const CButtonSet& set) {
  const int count = static_cast<int>(set.GetButtonCount());
  if (m_selectedButton < 0 || m_selectedButton >= count || AppServices().options.buttonLinkDisplay == 0) return;
  const CMenuButton* selected = set.GetButton(m_selectedButton);
  if (m_displayGroup >= selected->GetGroupCount()) return;
  dc.setBrush(Qt::NoBrush);
  for (int direction : {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN}) {
    const int link = selected->GetGroup(m_displayGroup).links[direction];
    // Links are indices into the same set. A negative one means no link, and one past the end or
    // to a button without this group has no place to point at.
    if (link < 0 || link >= count || m_displayGroup >= set.GetButton(link)->GetGroupCount()) continue;
    const CButtonGroup& n = set.GetButton(link)->GetGroup(m_displayGroup);
    const int cx = (n.x1 + n.x2) / 2;
    const int cy = (n.y1 + n.y2) / 2;
    const bool horizontal = direction == BUTTON_LEFT || direction == BUTTON_RIGHT;
    QPoint tip;
    const int display = AppServices().options.buttonLinkDisplay;
    if (display == 1) {
      // Stops the tip 3 picture pixels short of the centre. For a left link to a button spanning x
      // 100 to 200 and y 50 to 90 the tip is (153, 70).
      tip = QPoint(cx, cy) - Step(direction, 3);
    } else {
      // Setting 2 puts the tip on the target's far edge, any other value left here on the near
      // one. For the same left link that is (100, 70) or (200, 70).
      const bool farEdge = display == 2;
      int edge;
      switch (direction) {
        case BUTTON_LEFT: edge = farEdge ? n.x1 : n.x2; break;
        case BUTTON_RIGHT: edge = farEdge ? n.x2 : n.x1; break;
        case BUTTON_UP: edge = farEdge ? n.y1 : n.y2; break;
        default: edge = farEdge ? n.y2 : n.y1; break;
      }
      tip = horizontal ? QPoint(edge, cy) : QPoint(cx, edge);
    }
    const QPoint screen(PictureToScreenX(tip.x()), PictureToScreenY(tip.y()));
    dc.setPen(Rgb(CCellView::kArrowColor));
    // A larger arrow one pixel ahead and a smaller one a pixel behind put the arrow colour on both
    // sides of the outline drawn last. Their tails end 10, 8 and 9 pixels behind the tip. The
    // sizes are screen pixels, so the arrows do not scale with the picture.
    dc.drawPolyline(BuildLinkArrow(7, 4, 11, direction, screen + Step(direction, 1)));
    dc.drawPolyline(BuildLinkArrow(3, 2, 7, direction, screen - Step(direction, 1)));
    dc.setPen(Rgb(CCellView::kOutlineColor));
    dc.drawPolyline(BuildLinkArrow(5, 3, 9, direction, screen));
  }
}

void CCellButtonOverlay::DrawForeground(QPainter& dc) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_visible || !set || m_hoveredButton < 0 || static_cast<std::uint32_t>(m_hoveredButton) >= set->GetButtonCount())
    return;
  const CMenuButton* button = set->GetButton(m_hoveredButton);
  if (m_displayGroup >= button->GetGroupCount()) return;
  const CButtonGroup& g = button->GetGroup(m_displayGroup);
  const QRect r = PictureToScreenRect(g.x1, g.y1, g.x2, g.y2);
  dc.save();
  // White combined by exclusive or inverts what lies below. The second fill inverts the middle
  // back, which leaves an inverted frame 5 pixels wide. It must go over a freshly painted picture:
  // run twice on the same pixels, it would cancel itself.
  dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  dc.fillRect(r, Qt::white);
  dc.fillRect(r.adjusted(5, 5, -5, -5), Qt::white);
  dc.restore();
}

// ---------------------------------------------------------------------------------------------------
// Mouse, keys and the tip

int CCellButtonOverlay::HoverAt(const QPoint& point) const {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_view.GetCell() || !set || m_displayGroup < 0) return -1;
  const int px = ScreenToPictureX(point.x());
  const int py = ScreenToPictureY(point.y());
  for (std::uint32_t i = 0; i < set->GetButtonCount(); ++i) {
    const CMenuButton* button = set->GetButton(i);
    if (m_displayGroup >= button->GetGroupCount()) continue;
    const CButtonGroup& g = button->GetGroup(m_displayGroup);
    // Edges count as inside, and where buttons overlap the one with the lowest index wins.
    if (g.x1 <= px && px <= g.x2 && g.y1 <= py && py <= g.y2) return static_cast<int>(i);
  }
  return -1;
}

void CCellButtonOverlay::UpdateHover(const QPoint& point) {
  const int hovered = HoverAt(point);
  const bool changed = hovered != m_hoveredButton;
  // Stored before the repaint and the tip, as DrawForeground and ShowTip read the member. It is
  // kept up to date while the overlay is hidden, too.
  m_hoveredButton = hovered;
  if (m_visible) {
    if (changed) m_view.repaint();
    if (m_hoveredButton >= 0) {
      ShowTip(point);
      return;
    }
  }
  HideTip();
}

// Expects m_hoveredButton to be a button of the current set that has the display group, as HoverAt
// has just found it; neither is checked here.
void CCellButtonOverlay::ShowTip(const QPoint& point) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_tip || !set) return;
  const CMenuButton* button = set->GetButton(m_hoveredButton);
  const CButtonGroup& g = button->GetGroup(m_displayGroup);
  std::string text = g.autoAction ? "Auto action  |  " : "";
  text += CNavCommand(set->GetCommandDomain(), g.command).GetText();
  m_tip->Show(QRect(point.x() + 5, point.y() - 5, 1, 1), text, 0, true);
}

void CCellButtonOverlay::HideTip() {
  if (m_tip) m_tip->Hide();
}

void CCellButtonOverlay::OnWatchTimer() {
  // Key events go to the widget with the focus, so the release that would call ShowAfterKey may
  // not reach a view that lost it.
  if (!m_visible && !m_view.hasFocus()) {
    m_visible = true;
    m_view.Redraw();
  }
  if (m_hoveredButton < 0 && m_visible) return;
  const QPoint cursor = m_view.mapFromGlobal(QCursor::pos());
  // widgetAt also notices another window lying over the view, where the rectangle test alone would
  // still pass.
  if (QApplication::widgetAt(QCursor::pos()) != &m_view || !m_view.rect().contains(cursor)) {
    m_hoveredButton = -1;
    m_visible = true;
    m_view.Redraw();
    HideTip();
  }
}

void CCellButtonOverlay::FollowLink(int direction) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_view.GetCell() || !set || m_displayGroup < 0 || m_selectedButton < 0 ||
      static_cast<std::uint32_t>(m_selectedButton) >= set->GetButtonCount())
    return;
  const CMenuButton* button = set->GetButton(m_selectedButton);
  if (m_displayGroup >= button->GetGroupCount()) return;
  const int link = button->GetGroup(m_displayGroup).links[direction];
  // The hover and the tip stay when there is no link in this direction.
  if (link < 0) return;
  m_hoveredButton = -1;
  HideTip();
  // A link back to the same button sends no new selection notice.
  if (link != m_selectedButton) SelectButton(link, false);
}

void CCellButtonOverlay::HideWhileKeyHeld(bool autoRepeat) {
  if (!m_visible || autoRepeat) return;
  m_visible = false;
  HideTip();
  // While playing, the arriving frames repaint the view anyway.
  if (!m_view.IsPlaying()) m_view.Redraw();
}

void CCellButtonOverlay::ShowAfterKey() {
  m_visible = true;
  if (!m_view.IsPlaying()) m_view.Redraw();
}
