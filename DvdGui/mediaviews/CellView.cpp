#include "DvdGui/mediaviews/CellView.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/mediaviews/FramePainting.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "DvdGui/shell/InterfaceUtils.h"
#include "DvdGui/shell/Options.h"
#include "controls/FolderTabBar.h"
#include "controls/SplitterBar.h"
#include "controls/TreeListTipWnd.h"
#include "platform/qt/Profile.h"
#include "Shared/DvdSector.h"

namespace {

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The 16:9 aspect bits of a cell's domain.
bool IsWideCell(const CVobCell* cell) {
  const auto* block = cell ? dynamic_cast<const CAngleBlock*>(cell->GetParent()) : nullptr;
  const CStreamSet* streams = block ? block->GetStreamSet() : nullptr;
  return streams && (streams->m_video.m_bytes[0] & 0x0C) == 0x0C;
}

// The PCI's cell elapsed-time frame byte says 25 frames per second with its top bits 01.
double FrameRateOf(const CVobCell& cell) {
  return cell.GetFirstPci().GetCellElapsedTime().IsPal() ? 25.0 : 30.0;
}

std::string Printf(const char* format, int a) {
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

// The closed 8-point outline of a link arrow with its tip at (x, y), pointing in the direction.
QPolygon BuildLinkArrow(int a, int b, int c, int direction, QPoint tip) {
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

QPoint Step(int direction, int distance) {
  switch (direction) {
    case BUTTON_LEFT: return {-distance, 0};
    case BUTTON_RIGHT: return {distance, 0};
    case BUTTON_UP: return {0, -distance};
    default: return {0, distance};
  }
}

}  // namespace

namespace {

// Every cell view alive (interface thread only): the project tells them before its model changes.
std::unordered_set<CCellView*>& LiveCellViews() {
  static std::unordered_set<CCellView*> views;
  return views;
}

}  // namespace

CCellView::CCellView(bool previewOnly, bool keepAspect, CPreviewPort* port)
    : m_keepAspect(keepAspect),
      m_previewOnly(previewOnly),
      m_callback(std::make_unique<CMemberCallback<CPlayerEvent*, CCellView>>(this, &CCellView::OnPlaybackEvent)),
      m_port(port ? *port : CPreviewPort::Global()) {
  setObjectName("Cell View");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  m_watchTimer.setInterval(500);
  m_stepTimer.setInterval(100);
  QObject::connect(&m_watchTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
  QObject::connect(&m_stepTimer, &QTimer::timeout, this, [this] { OnTimer(2); });
  LiveCellViews().insert(this);
}

CCellView::~CCellView() {
  LiveCellViews().erase(this);
  ClosePlayer();
  m_alive = false;
  // The list in the host's pane goes with the view that receives its notices.
  delete m_buttonsView.data();
}

void CCellView::ClosePlayer() {
  if (m_previewOpen) m_port.Close();
  m_previewOpen = false;
}

void CCellView::ModelChanging(const CDvdRootBase* root) {
  for (CCellView* view : LiveCellViews()) {
    if (!root || view->m_root != root || !view->m_cell) continue;
    view->m_cellMoved = true;
    view->StopStepping();
    view->HideTip();
  }
}

bool CCellView::event(QEvent* event) {
  // The mouse and the keys reach the cell's buttons: not while the cell may be gone.
  if (m_cellMoved) {
    switch (event->type()) {
      case QEvent::MouseMove: case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: case QEvent::KeyPress: case QEvent::KeyRelease:
      case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::ToolTip:
        event->ignore();
        return true;
      default: break;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // The view's keys come before the main window's shortcuts of the same keys (copy, paste, next
    // pane): Ctrl+C and Ctrl+V copy and paste a button's command, a held F6 hides the overlay.
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool copyOrPaste = modifiers == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_V);
    if (copyOrPaste || (modifiers == Qt::NoModifier && key->key() == Qt::Key_F6)) {
      event->accept();
      return true;
    }
  }
  return CCustomDrawCtrl::event(event);
}

void CCellView::closeEvent(QCloseEvent* event) {
  ClosePlayer();
  CCustomDrawCtrl::closeEvent(event);
}

QPushButton* CCellView::GetControl(std::uint32_t id) const {
  switch (id) {
    case kPlayId: return m_play;
    case kGotoStartId: return m_gotoStart;
    case kGotoEndId: return m_gotoEnd;
    case kRewindId: return m_rewind;
    case kFastForwardId: return m_fastForward;
    default: return nullptr;
  }
}

bool CCellView::CopyCurrentFrame(CImageBuffer& out) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_currentFrame.IsValid()) return false;
  out.SetFormat(m_currentFrame.GetWidth(), m_currentFrame.GetHeight(), kFormatYuv420, m_currentFrame.GetKind());
  out.ConvertFrom(m_currentFrame);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Creation and layout

void CCellView::Initialize() {
  m_alive = true;
  m_tip = new CTreeListTipWnd;
  m_tip->Create(this);
  m_scrollBar = new QScrollBar(Qt::Horizontal, this);
  m_scrollBar->setObjectName("VOBU");
  m_scrollBar->setGeometry(0, 0, 180, kControlRowHeight);
  m_scrollBar->setPageStep(10);
  CNotifyReceiver::SetControlId(m_scrollBar, kScrollBarId);
  QObject::connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { OnScrolled(value); });
  m_tabs = new CFolderTabBar(kControlRowHeight);
  m_tabs->Create(kVisible, QRect(0, 0, 180, kControlRowHeight), this, kTabsId, CFolderTabBar::kPrevNextArrows);
  struct ButtonDef {
    QPushButton** button;
    std::uint32_t id;
    const char* text;
    QStyle::StandardPixmap icon;
    void (CCellView::*handler)();
  };
  const ButtonDef buttons[] = {
      {&m_play, kPlayId, "Play", QStyle::SP_MediaPlay, &CCellView::OnPlay},
      {&m_gotoStart, kGotoStartId, "Goto Start", QStyle::SP_MediaSkipBackward, &CCellView::OnGotoStart},
      {&m_gotoEnd, kGotoEndId, "Goto End", QStyle::SP_MediaSkipForward, &CCellView::OnGotoEnd},
      {&m_fastForward, kFastForwardId, "Fast Forward", QStyle::SP_MediaSeekForward, &CCellView::OnFastForward},
      {&m_rewind, kRewindId, "Rewind", QStyle::SP_MediaSeekBackward, &CCellView::OnRewind},
  };
  for (const ButtonDef& def : buttons) {
    auto* button = new QPushButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(style()->standardIcon(def.icon));
    button->setIconSize(QSize(13, 13));
    button->setToolTip(def.text);
    button->setAccessibleName(def.text);
    button->setObjectName(def.text);
    CNotifyReceiver::SetControlId(button, def.id);
    const auto handler = def.handler;
    QObject::connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    *def.button = button;
  }
  m_tabWidth = std::max(kMinimumTabWidth, platform::GetProfileInt("Settings", "VCV_S", kDefaultTabWidth));
  m_splitter = new CSplitterBar;
  m_splitter->Create(kVisible, QRect(0, 0, CSplitterBar::kThickness, kControlRowHeight), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kVertical);
  SetCell(nullptr);
  SetViewFont(nullptr);
}

void CCellView::SetViewFont(const QFont* font) {
  const QFont chosen = font ? *font : (parentWidget() ? parentWidget()->font() : QApplication::font());
  SetFont(&chosen, false);
  if (m_tip) m_tip->SetFont(&chosen);
  m_smallFont = chosen;
  if (m_smallFont.pointSizeF() > 0)
    m_smallFont.setPointSizeF(std::max(1.0, m_smallFont.pointSizeF() - 2));
  else if (m_smallFont.pixelSize() > 0)
    m_smallFont.setPixelSize(std::max(1, m_smallFont.pixelSize() - 2));
  if (m_buttonsView) m_buttonsView->SetListFont(&chosen);
  Redraw();
}

int CCellView::CreateButtonsPane(QDockWidget* bar) {
  if (!bar) return 0;
  if (!m_buttonsView) m_buttonsView = new CButtonsView;
  m_buttonsView->Create("Buttons", kButtonsListId, bar, this);
  QWidget* previous = bar->widget();
  bar->setWidget(m_buttonsView.data());
  if (previous && previous != m_buttonsView.data()) previous->deleteLater();
  m_buttonsView->show();
  return 1;
}

QRect CCellView::GetFrameRect() const {
  int right = width();
  int bottom = height() - kControlRowHeight;
  if (right > 2800) right = 0;
  if (bottom > 2800) bottom = 0;
  bottom = std::max(bottom, 0);
  return QRect(0, 0, right, bottom);
}

void CCellView::Render() {
  if (!m_scrollBar) return;
  LayoutPicture();
  const int clientWidth = width();
  const int top = height() - kControlRowHeight;
  const int tabWidth = std::clamp(m_tabWidth, 0, std::max(0, clientWidth - kMinimumTabWidth));
  m_tabs->setGeometry(0, top, tabWidth, kControlRowHeight);
  const int splitterRight = tabWidth + CSplitterBar::kThickness;
  m_splitter->setGeometry(tabWidth, top, CSplitterBar::kThickness, kControlRowHeight);
  m_splitter->SetRange(kMinimumTabWidth, clientWidth - kMinimumTabWidth);
  QPushButton* row[] = {m_gotoStart, m_rewind, m_play, m_fastForward, m_gotoEnd};
  for (int i = 0; i < 5; ++i) row[i]->setGeometry(splitterRight + i * 19, top, 19, kControlRowHeight);
  const int scrollLeft = splitterRight + 95;
  m_scrollBar->setGeometry(scrollLeft, top, std::max(0, clientWidth - scrollLeft), kControlRowHeight);
  Redraw();
}

void CCellView::LayoutPicture() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  QRect frame = GetFrameRect();
  int left = frame.left() + 3;
  int top = frame.top() + 3;
  int right = std::max(left, frame.left() + frame.width() - 3);
  int bottom = std::max(top, frame.top() + frame.height() - 3);
  const int w = m_pictureWidth;
  const int h = m_pictureHeight;
  if (m_keepAspect && w != 0 && h != 0) {
    const int aw = right - left;
    const int ah = bottom - top;
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    if (aw < w || ah < h) {
      const double rx = aw > 0 ? double(w) / aw : 1e9;
      const double ry = ah > 0 ? double(h) / ah : 1e9;
      if (rx < ry) {
        // A hair added: a quotient that is whole in exact arithmetic stays whole.
        const int width = static_cast<int>(aw * (rx / ry) + 1e-9);
        left = cx - width / 2;
        right = left + width;
      } else {
        const int height = static_cast<int>(ah * (ry / rx) + 1e-9);
        top = cy - height / 2;
        bottom = top + height;
      }
    } else {
      left = cx - w / 2;
      right = left + w;
      top = cy - h / 2;
      bottom = top + h;
    }
  }
  if ((bottom - top) % 2) --bottom;
  if ((right - left) % 2) --right;
  m_pictureRect = QRect(left, top, right - left, bottom - top);
  m_displayFrame.SetFormat(m_pictureRect.width(), m_pictureRect.height(), kFormatRgb32, kFrameProgressive);
  m_scaledFrame.SetFormat(m_pictureRect.width(), m_pictureRect.height(), kFormatYuv420, kFrameProgressive);
  CLetterboxParams params;
  params.targetWidth = m_pictureRect.width();
  params.targetHeight = m_pictureRect.height();
  params.letterbox = false;
  params.aspect1 = 0.0;
  params.aspect2 = 1.0;
  m_scaler.Setup(params);
}

// ---------------------------------------------------------------------------------------------------
// The cell

void CCellView::SetCell(CVobCell* cell, const CCellViewState* state) {
  if (m_buttonsView) m_buttonsView->SetButtonSet(nullptr, nullptr);
  HideTip();
  ClosePlayer();
  if (m_tabs) m_tabs->SetCurSel(0);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_watchTimer.stop();
    StopStepping();
    m_playing = false;
    m_hoveredButton = -1;
    m_selectedButton = 0;
    m_cell = cell;
    m_cellMoved = false;
    m_wide = 0;
    m_root = cell ? cell->GetRoot() : nullptr;
    if (cell) m_wide = IsWideCell(cell) ? 1 : 0;
  }
  // Opening the player waits for its threads, whose events take the lock: it runs without it.
  OpenCell();
  if (m_tabs) m_tabs->RemoveAllTabs();
  UpdateControls();
  SetViewState(state ? *state : CCellViewState{});
  SyncButtonSet(true, state ? &state->buttons : nullptr);
  Redraw();
  m_watchTimer.start();
}

void CCellView::OpenCell() {
  m_stream.Open(m_cell, false);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_displayFrame.SetFormat(0, 0, kFormatRgb32, kFrameProgressive);
    m_currentFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
    m_scaledFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
    m_pictureWidth = m_pictureHeight = 0;
  }
  OpenPreview();
  if (m_cell) {
    m_pictureWidth = static_cast<int>(m_port.GetFrameWidth());
    m_pictureHeight = static_cast<int>(m_port.GetFrameHeight());
    if (m_pictureWidth == 0 || m_pictureHeight == 0) {
      m_pictureWidth = 720;
      m_pictureHeight = 480;
    }
    if (m_wide) m_pictureWidth = m_pictureWidth * 4 / 3;
  }
  if (m_play) m_play->setEnabled(m_cell != nullptr);
  LayoutPicture();
}

void CCellView::OpenPreview() {
  ClosePlayer();
  // A view without a cell leaves the program's one player to whichever view plays.
  if (!m_cell) return;
  std::uint8_t palette[64] = {};
  CClut clut{};
  m_cell->GetCellPalette(clut);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 4; ++j) palette[i * 4 + j] = clut[i][j];
  if (m_port.Open(&m_stream, false, palette, m_callback.get())) {
    m_port.SelectAudioStream(m_audioStream[0], m_audioStream[1]);
    m_port.SelectSubpictureStream(static_cast<std::uint8_t>(0x20 + m_subpictureStream));
    m_previewOpen = true;
  }
}

int CCellView::GetVobuCount() const {
  if (!m_cell) return 0;
  return m_cell->GetStillSource() ? 1 : static_cast<int>(m_cell->GetVobuCount());
}

void CCellView::UpdateControls() {
  if (!m_scrollBar) return;
  const bool open = m_previewOpen;
  m_play->setEnabled(open && m_cell);
  m_gotoStart->setEnabled(open);
  m_gotoEnd->setEnabled(open);
  const int count = m_cell ? static_cast<int>(m_cell->GetVobuCount()) : 0;
  const QSignalBlocker block(m_scrollBar);
  if (m_cell && count > 1) {
    m_scrollBar->setRange(0, count - 1);
    m_scrollBar->setEnabled(true);
    const bool moving = open && !m_cell->GetStillSource();
    m_rewind->setEnabled(moving);
    m_fastForward->setEnabled(moving);
  } else {
    m_scrollBar->setRange(0, 1);
    m_scrollBar->setValue(0);
    m_scrollBar->setEnabled(false);
    m_rewind->setEnabled(false);
    m_fastForward->setEnabled(false);
    m_gotoStart->setEnabled(false);
    m_gotoEnd->setEnabled(false);
  }
  m_scrollEnabled = m_scrollBar->isEnabled();
  m_shownVobu = m_scrollBar->value();
  if (m_cell)
    for (const CButtonSet* set : m_cell->GetButtonSets())
      m_tabs->AddTab(Printf("set %d", m_tabs->GetTabCount() + 1) +
                     Printf(" (%d buttons)", static_cast<int>(set->GetButtonCount())));
}

// ---------------------------------------------------------------------------------------------------
// View state and streams

CCellViewState CCellView::GetViewState() const {
  CCellViewState state;
  state.vobu = GetCurrentVobu();
  state.button = m_selectedButton;
  state.audioStreamId = m_audioStream[0];
  state.audioSubstreamId = m_audioStream[1];
  state.subpictureStream = m_subpictureStream;
  state.audioTrack = m_audioTrack;
  state.subpictureTrack = m_subpictureTrack;
  if (m_buttonsView) state.buttons = m_buttonsView->GetViewState();
  return state;
}

void CCellView::SetViewState(const CCellViewState& state) {
  SeekVobu(state.vobu);
  SetPreviewAudio(state.audioStreamId, state.audioSubstreamId, state.audioTrack);
  SetPreviewSubpicture(state.subpictureStream, state.subpictureTrack);
  if (m_buttonsView) m_buttonsView->SetViewState(state.buttons);
  SelectButton(state.button, false);
}

void CCellView::SetPreviewAudio(std::uint8_t streamId, std::uint8_t substreamId, int track) {
  m_audioStream[0] = streamId;
  m_audioStream[1] = substreamId;
  m_audioTrack = track;
  if (m_previewOpen)
    m_port.SelectAudioStream(streamId, substreamId);
  else
    OpenPreview();
}

void CCellView::SetPreviewSubpicture(int stream, int track) {
  m_subpictureStream = stream;
  m_subpictureTrack = track;
  if (m_previewOpen)
    m_port.SelectSubpictureStream(static_cast<std::uint8_t>(0x20 + stream));
  else
    OpenPreview();
}

void CCellView::StopPreview() {
  ClosePlayer();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_watchTimer.stop();
  StopStepping();
}

void CCellView::PausePreview() {
  StopStepping();
  if (m_playing) m_port.Pause();
}

// ---------------------------------------------------------------------------------------------------
// Position

int CCellView::GetCurrentVobu() const {
  return m_scrollBar && m_scrollBar->isEnabled() ? m_scrollBar->value() : 0;
}

void CCellView::SeekVobu(int n) {
  if (!m_cell) return;
  const int count = GetVobuCount();
  n = std::clamp(n & 0xFFFF, 0, std::max(0, count - 1));
  if (!m_previewOpen) OpenPreview();
  if (!m_previewOpen) return;
  const auto& sectors = m_cell->GetVobuSectors();
  if (static_cast<std::uint32_t>(n) >= sectors.GetCount()) return;
  const std::uint64_t offset = static_cast<std::uint64_t>(sectors[n]) * kSectorSize;
  m_port.Seek(m_stream.VobOffsetToStream(offset));
}

int CCellView::VobuAtPosition(std::int64_t position) const {
  if (!m_cell || m_cell->GetVobuCount() == 0) return 0;
  const int last = static_cast<int>(m_cell->GetVobuCount()) - 1;
  if (position < 0) return 0;
  if (static_cast<std::uint64_t>(position) >= m_stream.GetSize()) return last;
  const std::uint64_t offset = m_stream.StreamToVobOffset(static_cast<std::uint64_t>(position));
  if (offset == 0) return 0;
  return std::clamp(m_cell->FindVobuAtOffset(offset), 0, last);
}

std::intptr_t CCellView::NotifyOwner(std::int32_t code) {
  auto* target = dynamic_cast<CNotifyReceiver*>(m_notifyTarget.data());
  if (!target) return -1;
  CCellViewNotify notice;
  notice.hdr.window = this;
  notice.hdr.id = GetDlgCtrlID();
  notice.hdr.code = code;
  notice.vobu = static_cast<std::uint16_t>(m_scrollBar ? m_scrollBar->value() : 0);
  notice.buttonSet = m_tabs ? m_tabs->GetCurSel() : 0;
  notice.button = m_selectedButton;
  return target->OnNotify(notice.hdr.id, &notice.hdr);
}

// ---------------------------------------------------------------------------------------------------
// Playback

void CCellView::OnPlay() {
  StopStepping();
  if (m_playing) {
    m_port.Pause();
    NotifyOwner(CVN_STOPPED);
    return;
  }
  if (!m_previewOpen) OpenPreview();
  if (m_previewOpen) m_port.Play();
}

void CCellView::OnGotoStart() {
  StopStepping();
  SeekVobu(0);
  ResetPlayButton();
  NotifyOwner(CVN_STOPPED);
}

void CCellView::OnGotoEnd() {
  if (!m_cell) return;
  StopStepping();
  SeekVobu(GetVobuCount() - 1);
  ResetPlayButton();
  NotifyOwner(CVN_ENDED);
}

void CCellView::OnFastForward() {
  if (m_stepping && m_forward) {
    StopStepping();
    NotifyOwner(CVN_STOPPED);
  } else {
    StopStepping();
    m_stepping = m_forward = true;
    m_fastForward->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_fastForward->setToolTip("Stop");
    m_fastForward->setAccessibleName("Stop");
    m_stepTimer.start();
    NotifyOwner(CVN_STARTED);
  }
  ResetPlayButton();
}

void CCellView::OnRewind() {
  if (m_stepping && m_backward) {
    StopStepping();
  } else {
    StopStepping();
    m_stepping = m_backward = true;
    m_rewind->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_rewind->setToolTip("Stop");
    m_rewind->setAccessibleName("Stop");
    m_stepTimer.start();
  }
  ResetPlayButton();
  NotifyOwner(CVN_STOPPED);
}

void CCellView::StopStepping() {
  if (!m_stepping) return;
  m_stepping = false;
  m_stepTimer.stop();
  if (!m_fastForward) return;
  if (m_forward) {
    m_fastForward->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    m_fastForward->setToolTip("Fast Forward");
    m_fastForward->setAccessibleName("Fast Forward");
    m_forward = false;
  }
  if (m_backward) {
    m_rewind->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    m_rewind->setToolTip("Rewind");
    m_rewind->setAccessibleName("Rewind");
    m_backward = false;
  }
}

void CCellView::ResetPlayButton() {
  m_playing = false;
  if (!m_play) return;
  m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  m_play->setToolTip("Play");
  m_play->setAccessibleName("Play");
}

void CCellView::OnScrolled(int value) {
  if (value == m_shownVobu) return;
  m_shownVobu = value;
  const bool wasRunning = m_playing || (m_stepping && m_forward);
  StopStepping();
  SeekVobu(value);
  SyncButtonSet(false, nullptr);
  if (wasRunning) NotifyOwner(CVN_STOPPED);
}

void CCellView::OnTimer(int id) {
  if (m_cellMoved) return;
  if (id == 2) {
    if (!m_stepping) return;
    const int c = GetCurrentVobu();
    const int last = GetVobuCount() - 1;
    const int d = m_forward ? std::min(c + 3, last) : (c <= 2 ? 0 : c - 3);
    if (d != c) {
      SeekVobu(d);
    } else {
      StopStepping();
      NotifyOwner(CVN_ENDED);
    }
    return;
  }
  if (id != 1) return;
  if (!m_overlayVisible && !hasFocus()) {
    m_overlayVisible = true;
    Redraw();
  }
  if (m_hoveredButton < 0 && m_overlayVisible) return;
  const QPoint cursor = mapFromGlobal(QCursor::pos());
  if (QApplication::widgetAt(QCursor::pos()) != this || !rect().contains(cursor)) {
    m_hoveredButton = -1;
    m_overlayVisible = true;
    Redraw();
    HideTip();
  }
}

template <typename Method>
void CCellView::Post(Method method) {
  QMetaObject::invokeMethod(this, method, Qt::QueuedConnection);
}

std::int64_t CCellView::OnPlaybackEvent(CPlayerEvent* event) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  switch (event->code) {
    case kPlayerEventClosed:
      m_previewOpen = false;
      if (QThread::currentThread() == thread()) {
        StopStepping();
        NotifyOwner(CVN_STOPPED);
      } else {
        Post([this] {
          StopStepping();
          NotifyOwner(CVN_STOPPED);
        });
      }
      break;
    case kPlayerEventFrame: {
      if (!m_alive) break;
      const auto* frame = reinterpret_cast<const CImageBuffer*>(event->value);
      if (frame && frame->IsValid()) {
        m_currentFrame.SetFormat(frame->GetWidth(), frame->GetHeight(), kFormatYuv420, frame->GetKind());
        if (m_port.IsPlaying() && (frame->GetKind() & kFrameInterlaced) && m_deinterlacer.Process(*frame, m_currentFrame)) {
        } else {
          m_currentFrame.ConvertFrom(*frame);
        }
      } else {
        m_currentFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
      }
      // The stream position goes to the interface thread, which alone reads the model. Requests not
      // yet handled are not posted again: a slow paint never lets them pile up.
      if (m_scrollEnabled) {
        m_framePosition = m_port.GetPicturePosition();
        if (!m_framePosted.exchange(true)) Post([this] { OnFramePosted(); });
      }
      if (!event->flag) PostRepaint();
      break;
    }
    case kPlayerEventStopped:
      if (!m_alive) break;
      m_deinterlacer.Free();
      Post([this] { OnStoppedPosted(); });
      break;
    case kPlayerEventStarted:
      if (!m_alive) break;
      m_deinterlacer.Setup(static_cast<std::int32_t>(m_port.GetFrameWidth()),
                           static_cast<std::int32_t>(m_port.GetFrameHeight()), kFormatYuv420, 1, 20);
      Post([this] { OnStartedPosted(); });
      break;
    case kPlayerEventEndOfStream:
      if (!m_alive) break;
      Post([this] { OnEndedPosted(); });
      break;
    case kPlayerEventSubpictureChanged:
    case kPlayerEventAudioChanged:
      if (!m_port.IsPlaying()) PostRepaint();
      break;
    default:
      break;
  }
  return -1;
}

void CCellView::PostRepaint() {
  if (!m_repaintPosted.exchange(true)) Post([this] {
      m_repaintPosted = false;
      Redraw();
    });
}

void CCellView::OnStoppedPosted() {
  ResetPlayButton();
  Redraw();
}

void CCellView::OnStartedPosted() {
  m_playing = true;
  m_play->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  m_play->setToolTip("Stop");
  m_play->setAccessibleName("Stop");
  NotifyOwner(CVN_STARTED);
}

void CCellView::OnFramePosted() {
  m_framePosted = false;
  const std::int64_t position = m_framePosition;
  if (!m_scrollBar->isEnabled() || m_cellMoved) return;
  const int vobu = (!m_cell || m_cell->GetStillSource()) ? 0 : VobuAtPosition(position);
  const int before = m_scrollBar->value();
  {
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setValue(vobu);
  }
  m_shownVobu = m_scrollBar->value();
  if (m_shownVobu != before) {
    NotifyOwner(CVN_POSITION_CHANGED);
    SyncButtonSet(false, nullptr);
  }
}

void CCellView::OnEndedPosted() {
  StopStepping();
  NotifyOwner(CVN_ENDED);
}

// ---------------------------------------------------------------------------------------------------
// Painting

void CCellView::Redraw() {
  DrawBackground();
  update();
}

void CCellView::DrawBackground() {
  QPixmap& background = GetBitmap(0);
  if (background.isNull() || background.size() != size()) CreateBitmaps(size());
  QPainter dc(&GetBitmap(0));
  dc.fillRect(GetFrameRect(), palette().color(QPalette::Window));
  DrawFrame(dc, m_pictureRect);
  if (!m_cellMoved) DrawHighlightButtons(dc);
}

void CCellView::DrawFrame(QPainter& dc, const QRect& rect) {
  bool valid;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    valid = m_currentFrame.IsValid();
  }
  // A cell that may be gone is drawn as none: its picture stays, nothing is read from it.
  const bool cell = m_cell && !m_cellMoved;
  if (cell && valid) {
    DrawPicture(dc);
    DrawInfo(dc);
    return;
  }
  dc.fillRect(rect, Rgb(kEmptyColor));
  dc.setFont(m_smallFont);
  dc.setPen(Qt::white);
  dc.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, cell ? "no video present" : "no data");
}

void CCellView::DrawPicture(QPainter& dc) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_scaledFrame.IsValid()) return;
  const CImageBuffer* source = &m_currentFrame;
  if (m_displayFrame.GetWidth() != m_currentFrame.GetWidth() ||
      m_displayFrame.GetHeight() != m_currentFrame.GetHeight()) {
    m_scaler.Apply(m_currentFrame, m_scaledFrame);
    source = &m_scaledFrame;
  }
  m_displayFrame.ConvertFrom(*source);
  PaintFrame(dc, m_pictureRect.topLeft(), m_displayFrame);
}

std::string CCellView::TimeText(std::uint32_t start, std::uint32_t end) const {
  CTimeCode time;
  time.FromPts(end - start, FrameRateOf(*m_cell) == 25.0 ? 25.0 : 29.97002997);
  return FormatPlaybackTime(time);
}

void CCellView::DrawInfo(QPainter& dc) {
  if (!g_showPreviewInfo || !m_overlayVisible || !m_cell || m_cellMoved) return;
  dc.setFont(m_smallFont);
  dc.setPen(Qt::white);
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(Rgb(kInfoColor));
  const std::uint64_t size = m_cell->GetExportSize();
  std::string left = " " + FormatMegabytes(size) + " \n " +
                     TimeText(m_cell->GetFirstPci().GetVobuStartPtm(), m_cell->GetLastPci().GetVobuEndPtm());
  if (m_cell->IsModified()) left += " \n edited";
  left += " ";
  const QFontMetrics metrics(m_smallFont);
  auto drawBlock = [&](const std::string& text, bool rightAligned) {
    const QString q = QString::fromStdString(text);
    const int flags = rightAligned ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop;
    QRect box = metrics.boundingRect(m_pictureRect, flags, q);
    dc.fillRect(box, Rgb(kInfoColor));
    dc.drawText(box, flags, q);
  };
  drawBlock(left, false);
  if (m_previewOnly) return;
  const std::uint64_t position =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_port.GetPicturePosition())), size);
  char text[256];
  std::snprintf(text, sizeof text, " %s <> %s \n VOBU %d \n audio: {0x%02X:0x%02X} \n subpicture: {0xBD:0x%02X} ",
                FormatMegabytes(position).c_str(), FormatMegabytes(size - position).c_str(),
                VobuAtPosition(static_cast<std::int64_t>(position)) + 1, m_port.GetAudioStreamId(),
                m_port.GetAudioSubstreamId(), m_port.GetSubpictureSubstreamId() & 0xFF);
  drawBlock(text, true);
}

// ---------------------------------------------------------------------------------------------------
// Button overlay

CButtonSet* CCellView::GetCurrentButtonSet() const {
  if (!m_cell || !m_tabs) return nullptr;
  const auto& sets = m_cell->GetButtonSets();
  const int index = m_tabs->GetCurSel();
  return index >= 0 && static_cast<std::uint32_t>(index) < sets.GetCount() ? sets[index] : nullptr;
}

void CCellView::SyncButtonSet(bool force, const CButtonsViewState* state) {
  m_displayGroup = 0;
  int setIndex = -1;
  if (m_cell && m_cell->GetButtonSets().GetCount() > 0) {
    const auto& sets = m_cell->GetButtonSets();
    const int vobu = GetCurrentVobu();
    setIndex = 0;
    for (std::uint32_t i = 0; i < sets.GetCount(); ++i)
      if (sets[i]->GetFirstVobu() <= vobu) setIndex = static_cast<int>(i);
    m_tabs->SetCurSel(setIndex);
    const CButtonSet* set = sets[setIndex];
    if (set->GetButtonCount() > 0) {
      const int group = set->GetButton(0)->FindGroup(m_wide ? 1 : 0);
      m_displayGroup = group < 0 ? 0 : group;
    }
  }
  if (m_tabs) m_tabs->update();
  if (m_buttonsView && setIndex >= 0) {
    CButtonSet* set = m_cell->GetButtonSets()[setIndex];
    if (force || m_buttonsView->GetButtonSet() != set) m_buttonsView->SetButtonSet(set, state);
  }
  m_hoveredButton = -1;
  SelectButton(m_selectedButton, false);
}

void CCellView::SelectButton(int index, bool byUser) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set || index < 0 || static_cast<std::uint32_t>(index) >= set->GetButtonCount()) return;
  m_selectedButton = index;
  if (m_buttonsView && m_buttonsView->GetSelectedButton() != index)
    m_buttonsView->SelectButton(index);
  Redraw();
  NotifyOwner(byUser ? CVN_BUTTON_CHOSEN : CVN_BUTTON_SELECTED);
}

// Buttons of a 16:9 cell are placed in the unstretched picture.
int CCellView::ScreenToPictureX(int x) const {
  const double wb = m_wide ? m_pictureWidth * 0.75 : m_pictureWidth;
  const int span = m_pictureRect.width();
  return span > 0 ? static_cast<int>(double(x - m_pictureRect.left()) / span * wb) : 0;
}

int CCellView::ScreenToPictureY(int y) const {
  const int span = m_pictureRect.height();
  return span > 0 ? static_cast<int>(double(y - m_pictureRect.top()) / span * m_pictureHeight) : 0;
}

int CCellView::PictureToScreenX(int px) const {
  const double wb = m_wide ? m_pictureWidth * 0.75 : m_pictureWidth;
  return wb > 0 ? static_cast<int>(m_pictureRect.width() * (px / wb) + m_pictureRect.left()) : m_pictureRect.left();
}

int CCellView::PictureToScreenY(int py) const {
  return m_pictureHeight > 0
             ? static_cast<int>(double(py) / m_pictureHeight * m_pictureRect.height() + m_pictureRect.top())
             : m_pictureRect.top();
}

// x1 and y1 are the right and bottom edges in the picture (inclusive there).
QRect CCellView::PictureToScreenRect(int x0, int y0, int x1, int y1) const {
  const int left = PictureToScreenX(x0);
  const int top = PictureToScreenY(y0);
  return QRect(QPoint(left, top), QPoint(PictureToScreenX(x1), PictureToScreenY(y1)));
}

void CCellView::DrawHighlightButtons(QPainter& dc) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_overlayVisible || !m_cell || !set || m_displayGroup < 0) return;
  dc.setFont(m_smallFont);
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(Rgb(kOutlineColor));
  for (std::uint32_t i = 0; i < set->GetButtonCount(); ++i) {
    const CMenuButton* button = set->GetButton(i);
    if (m_displayGroup >= button->GetGroupCount()) continue;
    const CButtonGroup& g = button->GetGroup(m_displayGroup);
    const QRect r = PictureToScreenRect(g.x1, g.y1, g.x2, g.y2);
    const QString number = QString::fromStdString(Printf(" %d ", static_cast<int>(i) + 1));
    const QRect text = QFontMetrics(m_smallFont).boundingRect(r, Qt::AlignCenter, number);
    dc.fillRect(text, Rgb(kOutlineColor));
    dc.setPen(Qt::white);
    dc.drawText(r, Qt::AlignCenter, number);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(Rgb(kOutlineColor));
    dc.drawRect(r.adjusted(0, 0, -1, -1));
    if (static_cast<int>(i) == m_selectedButton) {
      dc.setPen(Rgb(kSelectionColor));
      dc.drawRect(r.adjusted(-1, -1, 0, 0));
      dc.drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
  DrawLinkArrows(dc, *set);
}

void CCellView::DrawLinkArrows(QPainter& dc, const CButtonSet& set) {
  const int count = static_cast<int>(set.GetButtonCount());
  if (m_selectedButton < 0 || m_selectedButton >= count || g_buttonLinkDisplay == 0) return;
  const CMenuButton* selected = set.GetButton(m_selectedButton);
  if (m_displayGroup >= selected->GetGroupCount()) return;
  dc.setBrush(Qt::NoBrush);
  for (int direction : {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN}) {
    const int link = selected->GetGroup(m_displayGroup).links[direction];
    if (link < 0 || link >= count || m_displayGroup >= set.GetButton(link)->GetGroupCount()) continue;
    const CButtonGroup& n = set.GetButton(link)->GetGroup(m_displayGroup);
    const int cx = (n.x1 + n.x2) / 2;
    const int cy = (n.y1 + n.y2) / 2;
    const bool horizontal = direction == BUTTON_LEFT || direction == BUTTON_RIGHT;
    QPoint tip;
    if (g_buttonLinkDisplay == 1) {
      tip = QPoint(cx, cy) - Step(direction, 3);
    } else {
      const bool farEdge = g_buttonLinkDisplay == 2;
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
    dc.setPen(Rgb(kArrowColor));
    dc.drawPolyline(BuildLinkArrow(7, 4, 11, direction, screen + Step(direction, 1)));
    dc.drawPolyline(BuildLinkArrow(3, 2, 7, direction, screen - Step(direction, 1)));
    dc.setPen(Rgb(kOutlineColor));
    dc.drawPolyline(BuildLinkArrow(5, 3, 9, direction, screen));
  }
}

void CCellView::DrawForeground(QPainter& dc) {
  if (m_cellMoved) return;
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_overlayVisible || !set || m_hoveredButton < 0 ||
      static_cast<std::uint32_t>(m_hoveredButton) >= set->GetButtonCount())
    return;
  const CMenuButton* button = set->GetButton(m_hoveredButton);
  if (m_displayGroup >= button->GetGroupCount()) return;
  const CButtonGroup& g = button->GetGroup(m_displayGroup);
  const QRect r = PictureToScreenRect(g.x1, g.y1, g.x2, g.y2);
  dc.save();
  dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  dc.fillRect(r, Qt::white);
  dc.fillRect(r.adjusted(5, 5, -5, -5), Qt::white);
  dc.restore();
}

// ---------------------------------------------------------------------------------------------------
// Mouse and keys

int CCellView::HoverAt(const QPoint& point) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set || m_displayGroup < 0) return -1;
  const int px = ScreenToPictureX(point.x());
  const int py = ScreenToPictureY(point.y());
  for (std::uint32_t i = 0; i < set->GetButtonCount(); ++i) {
    const CMenuButton* button = set->GetButton(i);
    if (m_displayGroup >= button->GetGroupCount()) continue;
    const CButtonGroup& g = button->GetGroup(m_displayGroup);
    if (g.x1 <= px && px <= g.x2 && g.y1 <= py && py <= g.y2) return static_cast<int>(i);
  }
  return -1;
}

void CCellView::UpdateHover(const QPoint& point) {
  const int hovered = HoverAt(point);
  const bool changed = hovered != m_hoveredButton;
  m_hoveredButton = hovered;
  if (m_overlayVisible) {
    if (changed) repaint();
    if (m_hoveredButton >= 0) {
      ShowTip(point);
      return;
    }
  }
  HideTip();
}

void CCellView::ShowTip(const QPoint& point) {
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_tip || !set) return;
  const CMenuButton* button = set->GetButton(m_hoveredButton);
  const CButtonGroup& g = button->GetGroup(m_displayGroup);
  std::string text = g.autoAction ? "Auto action  |  " : "";
  text += CNavCommand(set->GetCommandDomain(), g.command).GetText();
  m_tip->Show(QRect(point.x() + 5, point.y() - 5, 1, 1), text, 0, true);
}

void CCellView::HideTip() {
  if (m_tip) m_tip->Hide();
}

void CCellView::mouseMoveEvent(QMouseEvent* event) {
  UpdateHover(event->position().toPoint());
  CCustomDrawCtrl::mouseMoveEvent(event);
}

void CCellView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  UpdateHover(point);
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) {
    if (m_hoveredButton >= 0) SelectButton(m_hoveredButton, true);
  } else if (event->button() == Qt::RightButton) {
    m_lastRightClick = point;
    if (m_pictureRect.contains(point) && m_hoveredButton >= 0) SelectButton(m_hoveredButton, true);
  }
}

void CCellView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::RightButton || !m_pictureRect.contains(point)) {
    CCustomDrawCtrl::mouseReleaseEvent(event);
    return;
  }
  const QPoint screen = event->globalPosition().toPoint();
  if (m_hoveredButton < 0)
    ShowContextMenu(screen);
  else
    ShowButtonMenu(screen);
}

void CCellView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (m_previewOnly || event->button() != Qt::LeftButton) return;
  if (m_previewOpen && m_playing) m_port.Pause();
  UpdateHover(event->position().toPoint());
  setFocus(Qt::MouseFocusReason);
  if (m_hoveredButton < 0) return;
  SelectButton(m_hoveredButton, true);
  m_commandTarget = m_hoveredButton;
  RunButtonAction(event->modifiers());
}

void CCellView::keyPressEvent(QKeyEvent* event) {
  m_commandTarget = m_selectedButton;
  int direction = -1;
  switch (event->key()) {
    case Qt::Key_Left: direction = BUTTON_LEFT; break;
    case Qt::Key_Right: direction = BUTTON_RIGHT; break;
    case Qt::Key_Up: direction = BUTTON_UP; break;
    case Qt::Key_Down: direction = BUTTON_DOWN; break;
    case Qt::Key_C:
    case Qt::Key_V:
      if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C)
          OnCopyButtonCommand();
        else
          OnPasteButtonCommand();
        return;
      }
      CCustomDrawCtrl::keyPressEvent(event);
      return;
    case Qt::Key_F6:
      // Held F6 repeats: only the first press hides the overlay.
      if (m_overlayVisible && !event->isAutoRepeat()) {
        m_overlayVisible = false;
        HideTip();
        if (!m_playing) Redraw();
      }
      return;
    default:
      CCustomDrawCtrl::keyPressEvent(event);
      return;
  }
  const CButtonSet* set = GetCurrentButtonSet();
  if (!m_cell || !set || m_displayGroup < 0 || m_selectedButton < 0 ||
      static_cast<std::uint32_t>(m_selectedButton) >= set->GetButtonCount())
    return;
  const CMenuButton* button = set->GetButton(m_selectedButton);
  if (m_displayGroup >= button->GetGroupCount()) return;
  const int link = button->GetGroup(m_displayGroup).links[direction];
  if (link < 0) return;
  m_hoveredButton = -1;
  HideTip();
  if (link != m_selectedButton) SelectButton(link, false);
}

void CCellView::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  m_commandTarget = m_selectedButton;
  if (event->key() == Qt::Key_Space) {
    NotifyOwner(CVN_BUTTON_CHOSEN);
    if (!m_previewOnly) RunButtonAction(event->modifiers());
    return;
  }
  if (event->key() == Qt::Key_F6) {
    m_overlayVisible = true;
    if (!m_playing) Redraw();
    return;
  }
  CCustomDrawCtrl::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Notices of the children

void CCellView::OnNodeChanged(const CFieldRef& ref) {
  if (!m_cell) return;
  const auto& sets = m_cell->GetButtonSets();
  for (std::uint32_t i = 0; i < sets.GetCount(); ++i) {
    if (!ref.IsWithin(sets[i])) continue;
    SeekVobu(sets[i]->GetFirstVobu());
    {
      const QSignalBlocker block(m_scrollBar);
      if (m_scrollBar->isEnabled()) m_scrollBar->setValue(sets[i]->GetFirstVobu());
      m_shownVobu = m_scrollBar->value();
    }
    SyncButtonSet(false, nullptr);
    if (ref.m_node && ref.m_node->GetType() == NODE_BUTTON && m_buttonsView) {
      const int index = sets[i]->IndexOfChild(ref.m_node);
      if (index >= 0) m_buttonsView->SelectButton(index);
    }
    return;
  }
}

std::intptr_t CCellView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kTabsId) {
    const auto* notice = reinterpret_cast<const NMFOLDERTAB*>(header);
    if (header->code == FTN_TABSELECTED && m_cell && notice->index >= 0 &&
        static_cast<std::uint32_t>(notice->index) < m_cell->GetButtonSets().GetCount()) {
      m_hoveredButton = -1;
      const int first = m_cell->GetButtonSets()[notice->index]->GetFirstVobu();
      SeekVobu(first);
      if (m_scrollBar->isEnabled()) {
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setValue(first);
        m_shownVobu = m_scrollBar->value();
      }
      SyncButtonSet(false, nullptr);
    } else if (header->code == FTN_RIGHTCLICK) {
      ShowTabMenu(notice->point);
    }
    return 0;
  }
  if (id == kSplitterId && header->code == SPLN_MOVED) {
    const auto* notice = reinterpret_cast<const NMSPLITTER*>(header);
    m_tabWidth = std::max(kMinimumTabWidth, notice->position);
    platform::WriteProfileInt("Settings", "VCV_S", m_tabWidth);
    Render();
    return 0;
  }
  if (id == kButtonsListId) {
    const auto* notice = reinterpret_cast<const CButtonsViewNotify*>(header);
    if (header->code == BVN_SELCHANGED) {
      if (notice->button >= 0) m_selectedButton = notice->button;
      Redraw();
    } else if (header->code == BVN_COMMAND) {
      m_commandTarget = notice->button;
      switch (notice->value) {
        case CButtonsView::kAddButton: OnAddButton(); break;
        case CButtonsView::kEditButton: EditButton(4); break;
        case CButtonsView::kDeleteButton: OnDeleteButton(); break;
        case CButtonsView::kHideButton: OnHideButton(); break;
        case CButtonsView::kCopyCommand: OnCopyButtonCommand(); break;
        case CButtonsView::kPasteCommand: OnPasteButtonCommand(); break;
        case CButtonsView::kOpenDestination: OnOpenDestination(); break;
        case CButtonsView::kOpenDestinationInNewWindow: OnOpenDestinationInNewWindow(); break;
        case CButtonsView::kSetAttributes: OnEditButtonSetAttributes(); break;
        case CButtonsView::kEditCommand:
          if (m_buttonsView) EditButtonCommand(m_commandTarget, m_buttonsView->GetModeTab(), true);
          break;
        default: break;
      }
    }
    return 0;
  }
  return 0;
}
