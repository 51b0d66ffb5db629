// The cell view's picture and playback: the preview port, the frames it sends, the playback buttons
// and the VOBU scroll bar.
#include "DvdGui/mediaviews/CellPlayback.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/FramePainting.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "Shared/DvdSector.h"
#include "Shared/StringHelpers.h"
#include "platform/qt/ThreadCall.h"

namespace {

// Plays the shown cell through a preview port and keeps the frame, the playback buttons and the
// VOBU scroll bar in step. OpenCell opens the stream, empties the frames, opens the port and lays
// out the picture. The player's events arrive in OnPlaybackEvent, possibly on another thread: the
// frame is stored under m_lock, and work on widgets or the model is posted to the view's thread.
// DrawPicture then scales and paints the stored frame under the same lock. Fast forward and rewind
// do not play; they seek from a timer, and the scroll bar follows the frames that come back.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The PCI's cell elapsed-time frame byte says 25 frames per second with its top bits 01.
double FrameRateOf(const CVobCell& cell) {
  return cell.GetFirstPci().GetCellElapsedTime().GetWholeFrameRate();
}

}  // namespace

// The port is held by reference, so one passed in must outlive this object; null selects the
// global port.
CCellPlayback::CCellPlayback(CCellView& view, bool previewOnly, bool keepAspect, CPreviewPort* port)
    : m_view(view),
      m_previewOnly(previewOnly),
      m_keepAspect(keepAspect),
      m_callback(std::make_unique<CMemberCallback<CPlayerEvent*, CCellPlayback>>(this, &CCellPlayback::OnPlaybackEvent)),
      m_port(port ? *port : CPreviewPort::Global()) {
  m_stepTimer.setInterval(100);
  // A tick goes through the view's OnTimer with id 2 and not straight to OnStepTimer. Naming the
  // view as context ends the connection when the view is destroyed.
  QObject::connect(&m_stepTimer, &QTimer::timeout, &m_view, [this] { m_view.OnTimer(2); });
}

CCellPlayback::~CCellPlayback() = default;

void CCellPlayback::Shutdown() {
  // Closed first, while events still count; once m_alive is false, frame, start, stop and end
  // events are dropped.
  ClosePlayer();
  m_alive = false;
}

void CCellPlayback::ClosePlayer() {
  // The port may be serving another view, so it is closed only if this object has it open.
  if (m_previewOpen) m_port.Close();
  m_previewOpen = false;
}

QPushButton* CCellPlayback::GetControl(std::uint32_t id) const {
  switch (id) {
    case CCellView::kPlayId: return m_play;
    case CCellView::kGotoStartId: return m_gotoStart;
    case CCellView::kGotoEndId: return m_gotoEnd;
    case CCellView::kRewindId: return m_rewind;
    case CCellView::kFastForwardId: return m_fastForward;
    default: return nullptr;
  }
}

// The player can replace the frame as soon as the lock is released, so the answer may be out of
// date by the time it is used.
bool CCellPlayback::HasFrame() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_currentFrame.IsValid();
}

bool CCellPlayback::CopyCurrentFrame(CImageBuffer& out) const {
  // Test and copy happen under one lock, so the frame cannot change or vanish between them. The
  // copy has the decoded size, not the size on screen.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_currentFrame.IsValid()) return false;
  out.SetFormat(m_currentFrame.GetWidth(), m_currentFrame.GetHeight(), kFormatYuv420, m_currentFrame.GetKind());
  out.ConvertFrom(m_currentFrame);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Controls and layout

void CCellPlayback::CreateControls() {
  // Until this is set, frame, start, stop and end events are ignored.
  m_alive = true;
  m_scrollBar = new QScrollBar(Qt::Horizontal, &m_view);
  m_scrollBar->setObjectName("VOBU");
  m_scrollBar->setGeometry(0, 0, 180, CCellView::kControlRowHeight);
  m_scrollBar->setPageStep(10);
  CNotifyReceiver::SetControlId(m_scrollBar, CCellView::kScrollBarId);
  QObject::connect(m_scrollBar, &QScrollBar::valueChanged, &m_view, [this](int value) { OnScrolled(value); });
}

void CCellPlayback::CreateButtons() {
  struct ButtonDef {
    QPushButton** button;
    std::uint32_t id;
    const char* text;
    QStyle::StandardPixmap icon;
    void (CCellPlayback::*handler)();
  };
  const ButtonDef buttons[] = {
      {&m_play, CCellView::kPlayId, "Play", QStyle::SP_MediaPlay, &CCellPlayback::OnPlay},
      {&m_gotoStart, CCellView::kGotoStartId, "Goto Start", QStyle::SP_MediaSkipBackward, &CCellPlayback::OnGotoStart},
      {&m_gotoEnd, CCellView::kGotoEndId, "Goto End", QStyle::SP_MediaSkipForward, &CCellPlayback::OnGotoEnd},
      {&m_fastForward, CCellView::kFastForwardId, "Fast Forward", QStyle::SP_MediaSeekForward,
       &CCellPlayback::OnFastForward},
      {&m_rewind, CCellView::kRewindId, "Rewind", QStyle::SP_MediaSeekBackward, &CCellPlayback::OnRewind},
  };
  for (const ButtonDef& def : buttons) {
    auto* button = new QPushButton(&m_view);
    // Clicking a button leaves the keyboard focus where it was, so the view keeps receiving its
    // keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(m_view.style()->standardIcon(def.icon));
    button->setIconSize(QSize(13, 13));
    button->setToolTip(def.text);
    button->setAccessibleName(def.text);
    button->setObjectName(def.text);
    CNotifyReceiver::SetControlId(button, def.id);
    // Copied into the lambda, because def is gone once the loop has ended and the click comes
    // later.
    const auto handler = def.handler;
    QObject::connect(button, &QPushButton::clicked, &m_view, [this, handler] { (this->*handler)(); });
    *def.button = button;
  }
}

// Needs both CreateControls and CreateButtons to have run, as the pointers are used without a
// test.
void CCellPlayback::PlaceControls(int left, int top) {
  const int height = CCellView::kControlRowHeight;
  QPushButton* row[] = {m_gotoStart, m_rewind, m_play, m_fastForward, m_gotoEnd};
  // Five buttons of 19 pixels each: from left 0 they start at 0, 19, 38, 57 and 76 and end at 95.
  for (int i = 0; i < 5; ++i) row[i]->setGeometry(left + i * 19, top, 19, height);
  const int scrollLeft = left + kButtonsWidth;
  m_scrollBar->setGeometry(scrollLeft, top, std::max(0, m_view.width() - scrollLeft), height);
}

QRect CCellPlayback::GetFrameRect() const {
  int right = m_view.width();
  int bottom = m_view.height() - CCellView::kControlRowHeight;
  // A width or height above 2800 counts as 0, which leaves an empty picture area. A view lower
  // than the control row also ends up with height 0, not a negative one.
  if (right > 2800) right = 0;
  if (bottom > 2800) bottom = 0;
  bottom = std::max(bottom, 0);
  return QRect(0, 0, right, bottom);
}

void CCellPlayback::LayoutPicture() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  QRect frame = GetFrameRect();
  // A margin of 3 pixels on each side; std::max keeps a tiny view from giving a negative size.
  int left = frame.left() + 3;
  int top = frame.top() + 3;
  int right = std::max(left, frame.left() + frame.width() - 3);
  int bottom = std::max(top, frame.top() + frame.height() - 3);
  const int w = m_pictureWidth;
  const int h = m_pictureHeight;
  // Without m_keepAspect, or before a picture size is known, the picture fills the whole area.
  if (m_keepAspect && w != 0 && h != 0) {
    const int aw = right - left;
    const int ah = bottom - top;
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    if (aw < w || ah < h) {
      // The side that has to shrink more decides. A 720 x 576 picture in 360 x 400 gives rx = 2
      // and ry = 1.44, so the width stays 360 and the height becomes 400 * 1.44 / 2 = 288. The
      // huge ratio stands in for a division by a zero size.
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
      // A picture that fits is centred at its own size and not enlarged.
      left = cx - w / 2;
      right = left + w;
      top = cy - h / 2;
      bottom = top + h;
    }
  }
  // Both sizes are made even, 361 becoming 360, because in 4:2:0 two columns and two rows share
  // one colour sample.
  if ((bottom - top) % 2) --bottom;
  if ((right - left) % 2) --right;
  m_pictureRect = QRect(left, top, right - left, bottom - top);
  // The buffers and the scaler must match m_pictureRect, so they are set up again with each
  // layout: the scaler fills m_scaledFrame, which is then converted into m_displayFrame.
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

void CCellPlayback::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  StopStepping();
  m_playing = false;
}

void CCellPlayback::OpenCell() {
  CVobCell* cell = m_view.GetCell();
  // Has to come before OpenPreview, which hands this stream to the port.
  m_stream.Open(cell, false);
  // Forgets the last cell's palette, so OpenPreview looks it up for the new one.
  m_cellPalette.reset();
  {
    // Emptying the frames keeps the previous cell's picture from being drawn for the new one. The
    // lock is released before the port is opened, so events on the player's thread are not held up
    // by it.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_displayFrame.SetFormat(0, 0, kFormatRgb32, kFrameProgressive);
    m_currentFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
    m_scaledFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
    m_pictureWidth = m_pictureHeight = 0;
  }
  OpenPreview();
  if (cell) {
    m_pictureWidth = static_cast<int>(m_port.GetFrameWidth());
    m_pictureHeight = static_cast<int>(m_port.GetFrameHeight());
    // A port that reports no size, for instance after a failed open, gets 720 x 480 so that the
    // layout has proportions to work with.
    if (m_pictureWidth == 0 || m_pictureHeight == 0) {
      m_pictureWidth = 720;
      m_pictureHeight = 480;
    }
    // The display mode widens the picture, 720 becoming 960; the button overlay takes this factor
    // out again.
    if (m_view.GetDisplayMode()) m_pictureWidth = m_pictureWidth * 4 / 3;
  }
  if (m_play) m_play->setEnabled(cell != nullptr);
  // Comes last, because it needs the picture size and gives the emptied buffers their new formats.
  LayoutPicture();
}

void CCellPlayback::OpenPreview() {
  ClosePlayer();
  // A view without a cell leaves the program's one player to whichever view plays.
  const CVobCell* cell = m_view.GetCell();
  if (!cell) return;
  // Looked up once per cell and kept, as the preview may be opened many times for the same cell.
  if (!m_cellPalette) m_view.FindCellPalette(*cell, m_cellPalette.emplace());
  std::uint8_t palette[64] = {};
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 4; ++j) palette[i * 4 + j] = (*m_cellPalette)[i][j];
  if (m_port.Open(&m_stream, false, palette, m_callback.get())) {
    // The chosen streams are kept in members and selected again after each opening, so a choice
    // survives a reopened preview. If the open fails, m_previewOpen stays false and the next
    // command tries again.
    m_port.SelectAudioStream(m_audioStream[0], m_audioStream[1]);
    m_port.SelectSubpictureStream(SubpictureSubstreamIdOrNone(m_subpictureStream));
    m_previewOpen = true;
  }
}

void CCellPlayback::ReleaseCell() {
  // The order matters: a step still to come would seek and so open the preview again, and the port
  // must be closed before the stream it reads from is emptied.
  StopStepping();
  ClosePlayer();
  m_stream.Open(nullptr, false);
}

int CCellPlayback::GetVobuCount() const {
  const CVobCell* cell = m_view.GetCell();
  if (!cell) return 0;
  // A still counts as one VOBU here, whatever the cell's own count says, which keeps seeks on
  // position 0.
  return cell->GetStillSource() ? 1 : static_cast<int>(cell->GetVobuCount());
}

void CCellPlayback::UpdateControls() {
  if (!m_scrollBar) return;
  const CVobCell* cell = m_view.GetCell();
  const bool open = m_previewOpen;
  m_play->setEnabled(open && cell);
  m_gotoStart->setEnabled(open);
  m_gotoEnd->setEnabled(open);
  const int count = cell ? static_cast<int>(cell->GetVobuCount()) : 0;
  // Setting the range can change the value, which would reach OnScrolled and start a seek.
  const QSignalBlocker block(m_scrollBar);
  if (cell && count > 1) {
    m_scrollBar->setRange(0, count - 1);
    m_scrollBar->setEnabled(true);
    // There is nothing to step through in a still, so both stepping buttons stay off.
    const bool moving = open && !cell->GetStillSource();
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
  // A copy for OnPlaybackEvent, which may run on the player's thread and must not ask the widget.
  m_scrollEnabled = m_scrollBar->isEnabled();
  m_shownVobu = m_scrollBar->value();
}

// ---------------------------------------------------------------------------------------------------
// Streams

void CCellPlayback::SaveStreams(CCellViewState& state) const {
  state.audioStreamId = m_audioStream[0];
  state.audioSubstreamId = m_audioStream[1];
  state.subpictureStream = m_subpictureStream;
  state.audioTrack = m_audioTrack;
  state.subpictureTrack = m_subpictureTrack;
}

void CCellPlayback::SetPreviewAudio(std::uint8_t streamId, std::uint8_t substreamId, int track) {
  // Stored first, since OpenPreview selects the streams from these members when no preview is open
  // yet.
  m_audioStream[0] = streamId;
  m_audioStream[1] = substreamId;
  m_audioTrack = track;
  if (m_previewOpen)
    m_port.SelectAudioStream(streamId, substreamId);
  else
    OpenPreview();
}

void CCellPlayback::SetPreviewSubpicture(int stream, int track) {
  // The stream number is kept as given and turned into a substream id just for the port.
  m_subpictureStream = stream;
  m_subpictureTrack = track;
  if (m_previewOpen)
    m_port.SelectSubpictureStream(SubpictureSubstreamIdOrNone(stream));
  else
    OpenPreview();
}

void CCellPlayback::Stop() {
  // Closed before the lock is taken: events on the player's thread need the same lock and would
  // have to wait if the port were closed under it.
  ClosePlayer();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  StopStepping();
}

void CCellPlayback::Pause() {
  StopStepping();
  if (m_playing) m_port.Pause();
}

void CCellPlayback::PausePlaying() {
  // Unlike Pause, leaves a running fast forward or rewind alone.
  if (m_previewOpen && m_playing) m_port.Pause();
}

// ---------------------------------------------------------------------------------------------------
// Position

int CCellPlayback::GetCurrentVobu() const {
  // A disabled bar stands for a cell with at most one VOBU, or none, and gives 0.
  return m_scrollBar && m_scrollBar->isEnabled() ? m_scrollBar->value() : 0;
}

int CCellPlayback::GetScrollPosition() const { return m_scrollBar ? m_scrollBar->value() : 0; }

void CCellPlayback::SeekVobu(int n) {
  const CVobCell* cell = m_view.GetCell();
  if (!cell) return;
  const int count = GetVobuCount();
  // The number is cut to 16 bits before the clamp, so -1 becomes 65535 and then the last VOBU. For
  // an empty cell the result is 0, and the sector test below ends the call.
  n = std::clamp(n & 0xFFFF, 0, std::max(0, count - 1));
  if (!m_previewOpen) OpenPreview();
  if (!m_previewOpen) return;
  const auto& sectors = cell->GetVobuSectors();
  if (static_cast<std::uint32_t>(n) >= sectors.GetCount()) return;
  // Widened before the multiplication: with 2048-byte sectors, sector 3,000,000 lies at
  // 6,144,000,000, beyond 32 bits.
  const std::uint64_t offset = static_cast<std::uint64_t>(sectors[n]) * kSectorSize;
  // The sector table counts within the VOB, while the port seeks in the stream, so the offset has
  // to be translated.
  m_port.Seek(m_stream.VobOffsetToStream(offset));
}

void CCellPlayback::MoveTo(int vobu) {
  SeekVobu(vobu);
  // Without the blocker the new value would reach OnScrolled and seek a second time.
  const QSignalBlocker block(m_scrollBar);
  if (m_scrollBar->isEnabled()) m_scrollBar->setValue(vobu);
  // Read back from the bar, which limits the value to its range.
  m_shownVobu = m_scrollBar->value();
}

int CCellPlayback::VobuAtPosition(std::int64_t position) const {
  const CVobCell* cell = m_view.GetCell();
  if (!cell || cell->GetVobuCount() == 0) return 0;
  const int last = static_cast<int>(cell->GetVobuCount()) - 1;
  // Tested before the cast to unsigned, which would turn a negative position into a huge one and
  // give the last VOBU.
  if (position < 0) return 0;
  if (static_cast<std::uint64_t>(position) >= m_stream.GetSize()) return last;
  const std::uint64_t offset = m_stream.StreamToVobOffset(static_cast<std::uint64_t>(position));
  if (offset == 0) return 0;
  return std::clamp(cell->FindVobuAtOffset(offset), 0, last);
}

// ---------------------------------------------------------------------------------------------------
// Playback commands

void CCellPlayback::SetButtonLook(QPushButton* button, int icon, const char* text) {
  button->setIcon(m_view.style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
  button->setToolTip(text);
  button->setAccessibleName(text);
}

void CCellPlayback::OnPlay() {
  StopStepping();
  if (m_playing) {
    // m_playing is not changed here; OnStartedPosted and OnStoppedPosted set it when the player's
    // events arrive.
    m_port.Pause();
    m_view.NotifyOwner(CVN_STOPPED);
    return;
  }
  if (!m_previewOpen) OpenPreview();
  if (m_previewOpen) m_port.Play();
}

void CCellPlayback::OnGotoStart() {
  StopStepping();
  SeekVobu(0);
  ResetPlayButton();
  m_view.NotifyOwner(CVN_STOPPED);
}

void CCellPlayback::OnGotoEnd() {
  if (!m_view.GetCell()) return;
  StopStepping();
  // An empty cell passes -1, which SeekVobu handles.
  SeekVobu(GetVobuCount() - 1);
  ResetPlayButton();
  m_view.NotifyOwner(CVN_ENDED);
}

void CCellPlayback::OnFastForward() {
  if (m_stepping && m_forward) {
    StopStepping();
    m_view.NotifyOwner(CVN_STOPPED);
  } else {
    // Also ends a running rewind and clears both direction flags, so the new direction must be set
    // after it.
    StopStepping();
    m_stepping = m_forward = true;
    SetButtonLook(m_fastForward, QStyle::SP_MediaStop, "Stop");
    m_stepTimer.start();
    m_view.NotifyOwner(CVN_STARTED);
  }
  ResetPlayButton();
}

void CCellPlayback::OnRewind() {
  if (m_stepping && m_backward) {
    StopStepping();
  } else {
    StopStepping();
    m_stepping = m_backward = true;
    SetButtonLook(m_rewind, QStyle::SP_MediaStop, "Stop");
    m_stepTimer.start();
  }
  ResetPlayButton();
  // Sent on starting as well as on ending a rewind; in contrast to fast forward, no CVN_STARTED is
  // sent.
  m_view.NotifyOwner(CVN_STOPPED);
}

void CCellPlayback::StopStepping() {
  // Makes the call free of effect when nothing is stepping, so other commands can start with it.
  if (!m_stepping) return;
  m_stepping = false;
  m_stepTimer.stop();
  if (!m_fastForward) return;
  if (m_forward) {
    SetButtonLook(m_fastForward, QStyle::SP_MediaSeekForward, "Fast Forward");
    m_forward = false;
  }
  if (m_backward) {
    SetButtonLook(m_rewind, QStyle::SP_MediaSeekBackward, "Rewind");
    m_backward = false;
  }
}

void CCellPlayback::ResetPlayButton() {
  m_playing = false;
  if (m_play) SetButtonLook(m_play, QStyle::SP_MediaPlay, "Play");
}

void CCellPlayback::OnScrolled(int value) {
  // Code that moves the bar itself records the value in m_shownVobu, so a change already dealt
  // with causes no seek.
  if (value == m_shownVobu) return;
  m_shownVobu = value;
  // Read before StopStepping clears the flags. A rewind does not count, as its start already sent
  // CVN_STOPPED.
  const bool wasRunning = m_playing || (m_stepping && m_forward);
  StopStepping();
  SeekVobu(value);
  m_view.SyncButtonSet(false, nullptr);
  if (wasRunning) m_view.NotifyOwner(CVN_STOPPED);
}

void CCellPlayback::OnStepTimer() {
  if (!m_stepping) return;
  const int c = GetCurrentVobu();
  const int last = GetVobuCount() - 1;
  // Three VOBUs a tick, held within the cell. With last = 99, 98 goes to 99 and the tick after
  // finds d == c and ends; backwards 5 goes to 2, then to 0.
  const int d = m_forward ? std::min(c + 3, last) : (c <= 2 ? 0 : c - 3);
  if (d != c) {
    // The seek does not move the bar. OnFramePosted does so when the frame arrives, and until then
    // a tick works out the same target again.
    SeekVobu(d);
  } else {
    StopStepping();
    m_view.NotifyOwner(CVN_ENDED);
  }
}

// ---------------------------------------------------------------------------------------------------
// The player's events

void CCellPlayback::Post(std::function<void()> call) {
  platform::PostToThread(&m_view, std::move(call));
}

std::int64_t CCellPlayback::OnPlaybackEvent(CPlayerEvent* event) {
  // Guards the frame, which the view's thread reads while painting or copying. The mutex is
  // recursive, so an event raised on a thread that already holds it does not block.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  switch (event->code) {
    case kPlayerEventClosed:
      m_previewOpen = false;
      // Widgets and the owner may be touched on the view's thread alone. An event already on that
      // thread is handled at once, any other is posted.
      if (QThread::currentThread() == m_view.thread()) {
        StopStepping();
        m_view.NotifyOwner(CVN_STOPPED);
      } else {
        Post([this] {
          StopStepping();
          m_view.NotifyOwner(CVN_STOPPED);
        });
      }
      break;
    case kPlayerEventFrame: {
      if (!m_alive) break;
      const auto* frame = reinterpret_cast<const CImageBuffer*>(event->value);
      if (frame && frame->IsValid()) {
        m_currentFrame.SetFormat(frame->GetWidth(), frame->GetHeight(), kFormatYuv420, frame->GetKind());
        // Deinterlacing is for interlaced frames during playback. A paused frame, or one the
        // deinterlacer does not take, is converted as it is.
        if (m_port.IsPlaying() && (frame->GetKind() & kFrameInterlaced) && m_deinterlacer.Process(*frame, m_currentFrame)) {
        } else {
          m_currentFrame.ConvertFrom(*frame);
        }
      } else {
        // An event without a usable frame empties the stored one, and the view then draws its text
        // in place of a picture.
        m_currentFrame.SetFormat(0, 0, kFormatYuv420, kFrameProgressive);
      }
      // The stream position goes to the interface thread, which alone reads the model. Requests not
      // yet handled are not posted again: a slow paint never lets them pile up.
      if (m_scrollEnabled) {
        // Stored even when a request is already waiting, so that request reads the newest
        // position: three quick frames cause one call with the third one's position.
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
      // Sized for the frames of the playback that starts; the stop event frees it again.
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
      // During playback the next frame brings the repaint by itself.
      if (!m_port.IsPlaying()) PostRepaint();
      break;
    default:
      break;
  }
  return -1;
}

void CCellPlayback::PostRepaint() {
  if (!m_repaintPosted.exchange(true)) Post([this] {
      // Cleared before the redraw, so a frame that arrives during it can post another one.
      m_repaintPosted = false;
      m_view.Redraw();
    });
}

void CCellPlayback::OnStoppedPosted() {
  ResetPlayButton();
  m_view.Redraw();
}

void CCellPlayback::OnStartedPosted() {
  m_playing = true;
  SetButtonLook(m_play, QStyle::SP_MediaStop, "Stop");
  m_view.NotifyOwner(CVN_STARTED);
}

void CCellPlayback::OnFramePosted() {
  // Cleared before the position is read. The other way round, a position stored in between would
  // find the flag still set, and no call would follow for it.
  m_framePosted = false;
  const std::int64_t position = m_framePosition;
  // A cell that has moved may be gone, so nothing is read from it.
  if (!m_scrollBar->isEnabled() || m_view.IsCellMoved()) return;
  const CVobCell* cell = m_view.GetCell();
  const int vobu = (!cell || cell->GetStillSource()) ? 0 : VobuAtPosition(position);
  const int before = m_scrollBar->value();
  {
    // The bar follows the player here; its signal would make OnScrolled seek back and stop the
    // stepping.
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setValue(vobu);
  }
  m_shownVobu = m_scrollBar->value();
  // Several frames belong to one VOBU, so the owner and the button set are troubled just when the
  // number changes.
  if (m_shownVobu != before) {
    m_view.NotifyOwner(CVN_POSITION_CHANGED);
    m_view.SyncButtonSet(false, nullptr);
  }
}

void CCellPlayback::OnEndedPosted() {
  StopStepping();
  m_view.NotifyOwner(CVN_ENDED);
}

// ---------------------------------------------------------------------------------------------------
// Painting

void CCellPlayback::DrawFrame(QPainter& dc, const QFont& font, bool showInfo) {
  const bool valid = HasFrame();
  // A cell that may be gone is drawn as none: its picture stays, nothing is read from it.
  const bool cell = m_view.GetCell() && !m_view.IsCellMoved();
  if (cell && valid) {
    DrawPicture(dc);
    if (showInfo && AppServices().options.showPreviewInfo) DrawInfo(dc, font);
    return;
  }
  dc.fillRect(m_pictureRect, Rgb(CCellView::kEmptyColor));
  dc.setFont(font);
  dc.setPen(Qt::white);
  dc.drawText(m_pictureRect, Qt::AlignCenter | Qt::TextSingleLine, cell ? "no video present" : "no data");
}

void CCellPlayback::DrawPicture(QPainter& dc) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // There is no scaled buffer to draw into when the picture rectangle is empty.
  if (!m_scaledFrame.IsValid()) return;
  const CImageBuffer* source = &m_currentFrame;
  // A frame that already has the size on screen skips the scaler and is just converted to RGB.
  if (m_displayFrame.GetWidth() != m_currentFrame.GetWidth() ||
      m_displayFrame.GetHeight() != m_currentFrame.GetHeight()) {
    m_scaler.Apply(m_currentFrame, m_scaledFrame);
    source = &m_scaledFrame;
  }
  m_displayFrame.ConvertFrom(*source);
  PaintFrame(dc, m_pictureRect.topLeft(), m_displayFrame);
}

std::string CCellPlayback::TimeText(std::uint32_t start, std::uint32_t end) const {
  CTimeCode time;
  // The times are 32-bit counts of a 90 kHz clock, and the unsigned difference holds across a
  // wrap: from 4,294,900,000 to 22,704 it is 90,000, one second.
  time.FromPts(end - start, FrameRateOf(*m_view.GetCell()));
  return FormatPlaybackTime(time);
}

void CCellPlayback::DrawInfo(QPainter& dc, const QFont& font) {
  // Must be called with a cell; DrawFrame makes sure of it.
  const CVobCell* cell = m_view.GetCell();
  dc.setFont(font);
  dc.setPen(Qt::white);
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(Rgb(CCellView::kInfoColor));
  const std::uint64_t size = cell->GetExportSize();
  std::string left = " " + FormatMegabytes(size) + " \n " +
                     TimeText(cell->GetFirstPci().GetVobuStartPtm(), cell->GetLastPci().GetVobuEndPtm());
  if (cell->IsModified()) left += " \n edited";
  left += " ";
  const QFontMetrics metrics(font);
  auto drawBlock = [&](const std::string& text, bool rightAligned) {
    const QString q = QString::fromStdString(text);
    const int flags = rightAligned ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop;
    // The background is filled to the measured size of the text, so the box fits its lines.
    // Leading and trailing spaces in the text serve as side margins.
    QRect box = metrics.boundingRect(m_pictureRect, flags, q);
    dc.fillRect(box, Rgb(CCellView::kInfoColor));
    dc.drawText(box, flags, q);
  };
  drawBlock(left, false);
  // A view made for previews alone leaves out the player's block on the right.
  if (m_previewOnly) return;
  drawBlock(PlayerInfoText(), true);
}

std::string CCellPlayback::PlayerInfoText() const {
  const std::uint64_t size = m_view.GetCell() ? m_view.GetCell()->GetExportSize() : 0;
  // Negative positions become 0 before the cast and larger ones are limited to the size, so size -
  // position below cannot wrap around.
  const std::uint64_t position =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_port.GetPicturePosition())), size);
  // The player keeps an id that names no sub-picture stream while it shows none.
  const std::int32_t subpicture = m_port.GetSubpictureSubstreamId();
  const std::string subpictureText =
      IsSubpictureSubstreamId(subpicture) ? FormatText("{0xBD:0x%02X}", subpicture) : "none";
  // VOBUs are shown counting from 1, so index 11 appears as 12.
  return FormatText(" %s <> %s \n VOBU %d \n audio: {0x%02X:0x%02X} \n subpicture: %s ",
                    FormatMegabytes(position).c_str(), FormatMegabytes(size - position).c_str(),
                    VobuAtPosition(static_cast<std::int64_t>(position)) + 1, m_port.GetAudioStreamId(),
                    m_port.GetAudioSubstreamId(), subpictureText.c_str());
}
