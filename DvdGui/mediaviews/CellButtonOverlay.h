#pragma once
// The menu's buttons drawn over a cell view's picture: the current button set (the tab), the display
// group, the selected and the hovered button, the selected button's links, the tip with a button's
// command, and the mapping between the view's and the picture's coordinates.
#include <QPoint>
#include <QRect>
#include <QSize>

class CButtonSet;
class CCellView;
class CTreeListTipWnd;
class QFont;
class QPainter;
struct CButtonsViewState;

class CCellButtonOverlay {
public:
  explicit CCellButtonOverlay(CCellView& view) : m_view(view) {}
  CCellButtonOverlay(const CCellButtonOverlay&) = delete;
  CCellButtonOverlay& operator=(const CCellButtonOverlay&) = delete;

  void CreateTip();
  void SetFont(const QFont& font);
  // A new cell: no button hovered, the first selected.
  void Reset();

  // The button set of the current tab, or null.
  CButtonSet* GetCurrentButtonSet() const;
  // Takes the button set of the current VOBU (its tab, its display group, the buttons list; force
  // gives the list the set again) and selects the selected button again.
  void SyncButtonSet(bool force, const CButtonsViewState* state);
  // Selects a button of the current set and tells the view's owner (chosen when byUser).
  void SelectButton(int index, bool byUser);
  // Shows the current set again after an edit: tab labels, the buttons list and the picture.
  void RefreshButtons(int selected);

  // Buttons of a 16:9 cell are placed in the unstretched picture.
  int ScreenToPictureX(int x) const;
  int ScreenToPictureY(int y) const;
  int PictureToScreenX(int px) const;
  int PictureToScreenY(int py) const;
  // x1 and y1 are the right and bottom edges in the picture (inclusive there).
  QRect PictureToScreenRect(int x0, int y0, int x1, int y1) const;
  // The size of the picture the buttons are placed in (a 16:9 cell's unstretched picture).
  QSize GetButtonPictureSize() const;

  // The buttons and the selected button's links over the picture; the hovered button inverted.
  void Draw(QPainter& dc, const QFont& font);
  void DrawForeground(QPainter& dc);

  // The mouse over the picture: the hovered button and its tip.
  void UpdateHover(const QPoint& point);
  void HideTip();
  // The watch timer: the overlay shows again once the view lost the focus, the hover ends once the
  // mouse left the view.
  void OnWatchTimer();
  // An arrow key: the selected button's link in that direction.
  void FollowLink(int direction);
  // F6 held hides the overlay (only the first press, not its repeats); released shows it again.
  void HideWhileKeyHeld(bool autoRepeat);
  void ShowAfterKey();

  bool IsVisible() const { return m_visible; }
  int GetDisplayGroup() const { return m_displayGroup; }
  int GetHoveredButton() const { return m_hoveredButton; }
  void SetHoveredButton(int button) { m_hoveredButton = button; }
  int GetSelectedButton() const { return m_selectedButton; }
  // The buttons list selected a button (no notice: the list told its own).
  void TakeListSelection(int button);
  // The button the pop-up commands and the keys act on.
  int GetCommandTarget() const { return m_commandTarget; }
  void SetCommandTarget(int button) { m_commandTarget = button; }
  // Where a right click last went down, in view coordinates (the place "Add button" uses).
  const QPoint& GetLastRightClick() const { return m_lastRightClick; }
  void SetLastRightClick(const QPoint& point) { m_lastRightClick = point; }

private:
  int HoverAt(const QPoint& point) const;
  void ShowTip(const QPoint& point);
  void DrawLinkArrows(QPainter& dc, const CButtonSet& set);

  CCellView& m_view;
  bool m_visible = true;
  int m_displayGroup = 0;
  int m_hoveredButton = -1;
  int m_selectedButton = 0;
  int m_commandTarget = -1;
  QPoint m_lastRightClick;
  CTreeListTipWnd* m_tip = nullptr;
};
