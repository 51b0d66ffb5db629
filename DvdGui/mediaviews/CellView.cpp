// The cell view as a window: its children and their layout, the cell it shows, the mouse and the keys
// handed to its parts, and the notices to its owner.
#include "DvdGui/mediaviews/CellView.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "controls/FolderTabBar.h"
#include "controls/SplitterBar.h"
#include "platform/qt/Profile.h"

namespace {

// The 16:9 aspect bits of a cell's domain.
bool IsWideCell(const CVobCell* cell) {
  const auto* block = cell ? cell->GetAngleBlock() : nullptr;
  const CStreamSet* streams = block ? block->GetStreamSet() : nullptr;
  // The video is wide when both bits of the mask are set: 0x4C gives 0x0C and passes, 0x44 gives
  // 0x04 and fails. A null cell, block or stream set counts as not wide.
  return streams && (streams->m_video.m_bytes[0] & 0x0C) == 0x0C;
}

std::string SetTabText(int number, int buttons) {
  // The longest result, with two eleven-character negative numbers, takes 37 characters and the
  // terminator, so 64 bytes hold it.
  char text[64];
  std::snprintf(text, sizeof text, "set %d (%d buttons)", number, buttons);
  return text;
}

// Every cell view alive (interface thread only): the project tells them before its model changes.
std::unordered_set<CCellView*>& LiveCellViews() {
  // The set is built on first use, so it exists by the time the first view enters itself in its
  // constructor.
  static std::unordered_set<CCellView*> views;
  return views;
}

}  // namespace

// The constructor makes no tabs, splitter or playback controls; Initialize does. Methods that may
// run in between check the scroll bar or m_tabs for null first.
CCellView::CCellView(bool previewOnly, bool keepAspect, CPreviewPort* port)
    : m_previewOnly(previewOnly),
      m_playback(*this, previewOnly, keepAspect, port),
      m_overlay(*this),
      m_buttonEdits(*this),
      m_cellEdits(*this) {
  setObjectName("Cell View");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Twice a second the timer calls OnTimer(1), which runs the overlay's watch. It is started by
  // SetCell and stopped by StopPreview.
  m_watchTimer.setInterval(500);
  QObject::connect(&m_watchTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
  LiveCellViews().insert(this);
}

CCellView::~CCellView() {
  // The view leaves the list first, so ModelChanging can no longer reach it while its parts are
  // shutting down.
  LiveCellViews().erase(this);
  m_playback.Shutdown();
  // The list in the host's pane goes with the view that receives its notices.
  delete m_buttonsView.data();
}

// Called before the model of root changes. The views showing a cell of that root keep their
// pointer but stop using it for input, timers and the overlay until SetCell gives them a cell
// again.
void CCellView::ModelChanging(const CDvdRootBase* root) {
  for (CCellView* view : LiveCellViews()) {
    // Views without a cell have nothing to lose, and a null root matches no view.
    if (!root || view->m_root != root || !view->m_cell) continue;
    view->m_cellMoved = true;
    view->m_playback.StopStepping();
    view->m_overlay.HideTip();
  }
}

bool CCellView::event(QEvent* event) {
  // The mouse and the keys reach the cell's buttons: not while the cell may be gone.
  if (m_cellMoved) {
    switch (event->type()) {
      case QEvent::MouseMove: case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: case QEvent::KeyPress: case QEvent::KeyRelease:
      case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::ToolTip:
        // Returning true keeps the event from the handlers below, which would use the cell;
        // ignoring it lets Qt offer it to the parent widget.
        event->ignore();
        return true;
      default: break;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // The view's keys come before the main window's shortcuts of the same keys (copy, paste, next
    // pane): Ctrl+C and Ctrl+V copy and paste a button's command, a held F6 hides the overlay.
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad bit is dropped before the exact comparisons, so it does not spoil a match.
    // Ctrl+Shift+C is not claimed here and stays available as a shortcut.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool copyOrPaste = modifiers == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_V);
    if (copyOrPaste || (modifiers == Qt::NoModifier && key->key() == Qt::Key_F6)) {
      // Accepting a ShortcutOverride makes Qt deliver the key to this widget as an ordinary key
      // press, which keyPressEvent then handles.
      event->accept();
      return true;
    }
  }
  return CCustomDrawCtrl::event(event);
}

void CCellView::closeEvent(QCloseEvent* event) {
  m_playback.ClosePlayer();
  CCustomDrawCtrl::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Creation and layout

void CCellView::Initialize() {
  // The controls are created before SetCell and SetViewFont at the end, because SetCell fills the
  // tabs and sets up the scroll bar.
  m_overlay.CreateTip();
  m_playback.CreateControls();
  m_tabs = new CFolderTabBar(kControlRowHeight);
  m_tabs->Create(kVisible, QRect(0, 0, 180, kControlRowHeight), this, kTabsId, CFolderTabBar::kPrevNextArrows);
  m_playback.CreateButtons();
  // The width saved when the splitter was last moved, raised to the minimum if the stored value is
  // smaller.
  m_tabWidth = std::max(kMinimumTabWidth, platform::GetProfileInt("Settings", "VCV_S", kDefaultTabWidth));
  m_splitter = new CSplitterBar;
  m_splitter->Create(kVisible, QRect(0, 0, CSplitterBar::kThickness, kControlRowHeight), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kVertical);
  // Setting no cell brings the parts to their empty state and also starts the watch timer.
  SetCell(nullptr);
  SetViewFont(nullptr);
}

void CCellView::SetViewFont(const QFont* font) {
  // Without a given font the view takes its parent's, and without a parent the application's.
  const QFont chosen = font ? *font : (parentWidget() ? parentWidget()->font() : QApplication::font());
  SetFont(&chosen, false);
  m_overlay.SetFont(chosen);
  m_smallFont = chosen;
  // A QFont has its size in points or in pixels, and the unit not in use reads as -1, so the
  // positive one is reduced. 9 points become 7; 2 points become 1, since zero is not a valid size.
  if (m_smallFont.pointSizeF() > 0)
    m_smallFont.setPointSizeF(std::max(1.0, m_smallFont.pointSizeF() - 2));
  else if (m_smallFont.pixelSize() > 0)
    m_smallFont.setPixelSize(std::max(1, m_smallFont.pixelSize() - 2));
  if (m_buttonsView) m_buttonsView->SetListFont(&chosen);
  Redraw();
}

// Puts the button list into the dock widget and returns 1, or 0 without a dock widget. The list
// object is made once and reused by later calls, and the view deletes it in its destructor.
int CCellView::CreateButtonsPane(QDockWidget* bar) {
  if (!bar) return 0;
  if (!m_buttonsView) m_buttonsView = new CButtonsView;
  m_buttonsView->Create("Buttons", kButtonsListId, bar, this);
  // The old content is read before setWidget replaces it. It is deleted later, from the event
  // loop, unless it is the list itself.
  QWidget* previous = bar->widget();
  bar->setWidget(m_buttonsView.data());
  if (previous && previous != m_buttonsView.data()) previous->deleteLater();
  m_buttonsView->show();
  return 1;
}

QSize CCellView::GetWholeSize() const {
  const int controls = CSplitterBar::kThickness + CCellPlayback::kButtonsWidth + kWholeScrollBarWidth;
  // The height leaves 95 pixels (5 * 19, the width of the buttons) for the picture above the
  // control row.
  return QSize(std::max(m_tabWidth, kMinimumTabWidth) + controls, CCellPlayback::kButtonsWidth + kControlRowHeight);
}

void CCellView::Render() {
  // Before Initialize has created the controls there is nothing to place.
  if (!m_playback.GetScrollBar()) return;
  m_playback.LayoutPicture();
  const int clientWidth = width();
  const int top = height() - kControlRowHeight;
  // The tabs leave at least the minimum width to the controls on their right where the window
  // allows it. The inner max keeps the upper bound from going below 0, which std::clamp does not
  // permit. m_tabWidth itself stays unchanged, so the chosen width returns when the window grows.
  const int tabWidth = std::clamp(m_tabWidth, 0, std::max(0, clientWidth - kMinimumTabWidth));
  m_tabs->setGeometry(0, top, tabWidth, kControlRowHeight);
  const int splitterRight = tabWidth + CSplitterBar::kThickness;
  m_splitter->setGeometry(tabWidth, top, CSplitterBar::kThickness, kControlRowHeight);
  m_splitter->SetRange(kMinimumTabWidth, clientWidth - kMinimumTabWidth);
  m_playback.PlaceControls(splitterRight, top);
  Redraw();
}

// ---------------------------------------------------------------------------------------------------
// The cell

void CCellView::SetCell(CVobCell* cell, const CCellViewState* state) {
  // The list, the tip and the player let go of the old cell while m_cell still points to it; the
  // new cell is stored after that.
  if (m_buttonsView) m_buttonsView->SetButtonSet(nullptr, nullptr);
  m_overlay.HideTip();
  m_playback.ClosePlayer();
  if (m_tabs) m_tabs->SetCurSel(0);
  m_watchTimer.stop();
  m_playback.Reset();
  m_overlay.Reset();
  m_cell = cell;
  // The new pointer is valid, so the input, timers and overlay that ModelChanging held back work
  // again.
  m_cellMoved = false;
  m_wide = cell && IsWideCell(cell) ? 1 : 0;
  // The root is kept beside the cell so that ModelChanging can compare it without touching a cell.
  m_root = cell ? cell->GetRoot() : nullptr;
  // Opening the player waits for its threads, whose events take the playback's lock.
  m_playback.OpenCell();
  // UpdateControls appends one tab per button set, so the old cell's tabs must go first or they
  // would pile up.
  if (m_tabs) m_tabs->RemoveAllTabs();
  UpdateControls();
  // The state is applied after the player is open and the scroll bar has its range, as it seeks
  // and chooses streams. Without a state the defaults apply.
  SetViewState(state ? *state : CCellViewState{});
  SyncButtonSet(true, state ? &state->buttons : nullptr);
  Redraw();
  m_watchTimer.start();
}

void CCellView::UpdateControls() {
  // Adds tabs without removing the old ones; SetCell clears them beforehand. The number comes from
  // the tabs already there, so the first set with 12 buttons reads "set 1 (12 buttons)".
  if (!m_playback.GetScrollBar()) return;
  m_playback.UpdateControls();
  if (m_cell)
    for (const CButtonSet* set : m_cell->GetButtonSets())
      m_tabs->AddTab(SetTabText(m_tabs->GetTabCount() + 1, static_cast<int>(set->GetButtonCount())));
}

void CCellView::SetPaletteStrip(CAngleBlockListExView* strip) { m_paletteStrip = strip; }

void CCellView::FindCellPalette(const CVobCell& cell, CClut& palette) const {
  // The strip's palette comes first; the cell's own is the fallback when there is no strip or it
  // finds none.
  if (!m_paletteStrip || !m_paletteStrip->FindCellPalette(cell, palette)) cell.GetCellPalette(palette);
}

bool CCellView::IsCellEditable() const { return m_cell && m_cell->IsEditable(); }

void CCellView::ShowBlockCellAfterEdit(CAngleBlock* block, int vobu) {
  // The project's refresh after the change may have shown a cell already.
  if (m_cell && block->IndexOfChild(m_cell) >= 0 && m_playback.IsPreviewOpen()) return;
  // Otherwise the block's first cell is shown at the given VOBU, with the default streams and
  // selection.
  CCellViewState state;
  state.vobu = vobu;
  SetCell(block->GetCell(0), &state);
}

// ---------------------------------------------------------------------------------------------------
// View state and notices

CCellViewState CCellView::GetViewState() const {
  CCellViewState state;
  state.vobu = GetCurrentVobu();
  state.button = m_overlay.GetSelectedButton();
  m_playback.SaveStreams(state);
  if (m_buttonsView) state.buttons = m_buttonsView->GetViewState();
  return state;
}

void CCellView::SetViewState(const CCellViewState& state) {
  // The order matters: the seek decides which button set is current, and the button index has a
  // meaning only within that set, so the selection comes last.
  SeekVobu(state.vobu);
  SetPreviewAudio(state.audioStreamId, state.audioSubstreamId, state.audioTrack);
  SetPreviewSubpicture(state.subpictureStream, state.subpictureTrack);
  if (m_buttonsView) m_buttonsView->SetViewState(state.buttons);
  SelectButton(state.button, false);
}

void CCellView::StopPreview() {
  m_playback.Stop();
  m_watchTimer.stop();
}

std::intptr_t CCellView::NotifyOwner(std::int32_t code) {
  // Without a target, or with one that is not a CNotifyReceiver, the result is -1; otherwise it is
  // the receiver's answer.
  auto* target = dynamic_cast<CNotifyReceiver*>(m_notifyTarget.data());
  if (!target) return -1;
  // The notice lives on the stack for the length of this call, so a receiver that needs it later
  // must copy it.
  CCellViewNotify notice;
  notice.hdr.window = this;
  notice.hdr.id = GetDlgCtrlID();
  notice.hdr.code = code;
  notice.vobu = static_cast<std::uint16_t>(m_playback.GetScrollPosition());
  notice.buttonSet = m_tabs ? m_tabs->GetCurSel() : 0;
  notice.button = m_overlay.GetSelectedButton();
  return target->OnNotify(notice.hdr.id, &notice.hdr);
}

void CCellView::OnCommand(int id) {
  // The button commands are tried first, and an id they do not take goes to the cell commands.
  if (!m_buttonEdits.OnCommand(id)) m_cellEdits.OnCommand(id);
}

void CCellView::OnTimer(int id) {
  // Both timers' work uses the cell, so ticks are dropped while it may be gone.
  if (m_cellMoved) return;
  if (id == 2)
    m_playback.OnStepTimer();
  else if (id == 1)
    m_overlay.OnWatchTimer();
}

// ---------------------------------------------------------------------------------------------------
// Painting

void CCellView::Redraw() {
  // The background is drawn into the bitmap at once, while update() just asks Qt for a later paint
  // event.
  DrawBackground();
  update();
}

void CCellView::DrawBackground() {
  QPixmap& background = GetBitmap(0);
  // The bitmap follows the view's size. It is fetched again for the painter, as creating the
  // bitmaps may replace it.
  if (background.isNull() || background.size() != size()) CreateBitmaps(size());
  QPainter dc(&GetBitmap(0));
  dc.fillRect(m_playback.GetFrameRect(), palette().color(QPalette::Window));
  m_playback.DrawFrame(dc, m_smallFont, m_overlay.IsVisible());
  // The overlay draws the cell's buttons, so it is left out while the cell may be gone; DrawFrame
  // copes with that case itself.
  if (!m_cellMoved) m_overlay.Draw(dc, m_smallFont);
}

void CCellView::DrawForeground(QPainter& dc) {
  if (!m_cellMoved) m_overlay.DrawForeground(dc);
}

// ---------------------------------------------------------------------------------------------------
// Mouse and keys

void CCellView::mouseMoveEvent(QMouseEvent* event) {
  m_overlay.UpdateHover(event->position().toPoint());
  CCustomDrawCtrl::mouseMoveEvent(event);
}

void CCellView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // The hover is worked out anew from the click's own position, since the picture or the buttons
  // may have changed since the last mouse move.
  m_overlay.UpdateHover(point);
  setFocus(Qt::MouseFocusReason);
  const int hovered = m_overlay.GetHoveredButton();
  if (event->button() == Qt::LeftButton) {
    if (hovered >= 0) SelectButton(hovered, true);
  } else if (event->button() == Qt::RightButton) {
    m_overlay.SetLastRightClick(point);
    // A right click selects the button under it first, so the menu that mouseReleaseEvent opens
    // finds it selected.
    if (GetPictureRect().contains(point) && hovered >= 0) SelectButton(hovered, true);
  }
}

void CCellView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::RightButton || !GetPictureRect().contains(point)) {
    CCustomDrawCtrl::mouseReleaseEvent(event);
    return;
  }
  const QPoint screen = event->globalPosition().toPoint();
  if (m_overlay.GetHoveredButton() < 0)
    m_cellEdits.ShowContextMenu(screen);
  else
    m_buttonEdits.ShowButtonMenu(screen);
}

void CCellView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (m_previewOnly || event->button() != Qt::LeftButton) return;
  // Playback is paused before the hit test, so the button found is not lost to a picture that
  // moves on.
  m_playback.PausePlaying();
  m_overlay.UpdateHover(event->position().toPoint());
  setFocus(Qt::MouseFocusReason);
  const int hovered = m_overlay.GetHoveredButton();
  if (hovered < 0) return;
  SelectButton(hovered, true);
  // The action works on the command target, which here is the button under the mouse; the key
  // handlers use the selected button instead.
  m_overlay.SetCommandTarget(hovered);
  m_buttonEdits.RunButtonAction(event->modifiers());
}

void CCellView::keyPressEvent(QKeyEvent* event) {
  m_overlay.SetCommandTarget(m_overlay.GetSelectedButton());
  switch (event->key()) {
    case Qt::Key_Left: m_overlay.FollowLink(BUTTON_LEFT); return;
    case Qt::Key_Right: m_overlay.FollowLink(BUTTON_RIGHT); return;
    case Qt::Key_Up: m_overlay.FollowLink(BUTTON_UP); return;
    case Qt::Key_Down: m_overlay.FollowLink(BUTTON_DOWN); return;
    case Qt::Key_C:
    case Qt::Key_V:
      // Plain C and V fall through to the base class. This test accepts further modifiers beside
      // Ctrl, unlike the exact one in event().
      if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C)
          m_buttonEdits.OnCopyButtonCommand();
        else
          m_buttonEdits.OnPasteButtonCommand();
        return;
      }
      CCustomDrawCtrl::keyPressEvent(event);
      return;
    case Qt::Key_F6:
      // A held key sends repeated presses; the flag lets the overlay tell them from the first one.
      m_overlay.HideWhileKeyHeld(event->isAutoRepeat());
      return;
    default:
      CCustomDrawCtrl::keyPressEvent(event);
      return;
  }
}

void CCellView::keyReleaseEvent(QKeyEvent* event) {
  // A held key also sends repeated releases. Skipping them keeps the overlay hidden until F6 is
  // really let go, and makes Space act once.
  if (event->isAutoRepeat()) return;
  m_overlay.SetCommandTarget(m_overlay.GetSelectedButton());
  if (event->key() == Qt::Key_Space) {
    // The owner hears of the chosen button even in a preview-only view, where the button's own
    // action does not run.
    NotifyOwner(CVN_BUTTON_CHOSEN);
    if (!m_previewOnly) m_buttonEdits.RunButtonAction(event->modifiers());
    return;
  }
  if (event->key() == Qt::Key_F6) {
    m_overlay.ShowAfterKey();
    return;
  }
  CCustomDrawCtrl::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Notices of the children

void CCellView::OnNodeChanged(const CFieldRef& ref) {
  // Follows a change in the model: the view moves to the first button set that contains the
  // changed node, and a changed button is also selected in the list. A change outside the cell's
  // sets leaves the view as it is.
  if (!m_cell) return;
  const auto& sets = m_cell->GetButtonSets();
  for (std::uint32_t i = 0; i < sets.GetCount(); ++i) {
    if (!ref.IsWithin(sets[i])) continue;
    m_playback.MoveTo(sets[i]->GetFirstVobu());
    SyncButtonSet(false, nullptr);
    if (NodeOfClass<CMenuButton>(ref.m_node) && m_buttonsView) {
      const int index = sets[i]->IndexOfChild(ref.m_node);
      // The index is negative when the button is not a direct child of the set, and the list then
      // keeps its selection.
      if (index >= 0) m_buttonsView->SelectButton(index);
    }
    return;
  }
}

void CCellView::OnTabSelected(int index) {
  // The hovered index belonged to the set shown before, so it is cleared before the move. The
  // caller has already checked the cell and the index.
  m_overlay.SetHoveredButton(-1);
  m_playback.MoveTo(m_cell->GetButtonSets()[index]->GetFirstVobu());
  SyncButtonSet(false, nullptr);
}

std::intptr_t CCellView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kTabsId) {
    // The id tells which child sent the notice, and so which larger structure the header begins; a
    // cast is right only within its own branch.
    const auto* notice = reinterpret_cast<const NMFOLDERTAB*>(header);
    if (header->code == FTN_TABSELECTED && m_cell && notice->index >= 0 &&
        static_cast<std::uint32_t>(notice->index) < m_cell->GetButtonSets().GetCount()) {
      OnTabSelected(notice->index);
    } else if (header->code == FTN_RIGHTCLICK) {
      m_buttonEdits.ShowTabMenu(notice->point);
    }
    return 0;
  }
  if (id == kSplitterId && header->code == SPLN_MOVED) {
    const auto* notice = reinterpret_cast<const NMSPLITTER*>(header);
    // The new width is stored at once for later views, then Render limits it to what this window
    // can show.
    m_tabWidth = std::max(kMinimumTabWidth, notice->position);
    platform::WriteProfileInt("Settings", "VCV_S", m_tabWidth);
    Render();
    return 0;
  }
  if (id == kButtonsListId) {
    const auto* notice = reinterpret_cast<const CButtonsViewNotify*>(header);
    if (header->code == BVN_SELCHANGED) {
      m_overlay.TakeListSelection(notice->button);
    } else if (header->code == BVN_COMMAND) {
      // Commands from the list apply to the button named in the notice, so the target is set
      // before the command runs.
      m_overlay.SetCommandTarget(notice->button);
      switch (notice->value) {
        case CButtonsView::kAddButton: m_buttonEdits.OnAddButton(); break;
        case CButtonsView::kEditButton: m_buttonEdits.EditButton(4); break;
        case CButtonsView::kDeleteButton: m_buttonEdits.OnDeleteButton(); break;
        case CButtonsView::kHideButton: m_buttonEdits.OnHideButton(); break;
        case CButtonsView::kCopyCommand: m_buttonEdits.OnCopyButtonCommand(); break;
        case CButtonsView::kPasteCommand: m_buttonEdits.OnPasteButtonCommand(); break;
        case CButtonsView::kOpenDestination: m_buttonEdits.OnOpenDestination(); break;
        case CButtonsView::kOpenDestinationInNewWindow: m_buttonEdits.OnOpenDestinationInNewWindow(); break;
        case CButtonsView::kSetAttributes: m_buttonEdits.OnEditButtonSetAttributes(); break;
        case CButtonsView::kEditCommand:
          if (m_buttonsView)
            m_buttonEdits.EditButtonCommand(m_overlay.GetCommandTarget(), m_buttonsView->GetModeTab(), true);
          break;
        default: break;
      }
    }
    return 0;
  }
  return 0;
}
