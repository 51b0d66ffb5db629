#pragma once
// The picture and the playback of a cell view: the preview port that plays the shown cell, the frame
// it sent last and where the view shows it, the five playback buttons and the VOBU scroll bar.
//
// Threads: the player's threads call OnPlaybackEvent. Under the lock they copy the frame into the
// current frame and post what the interface must do; controls, the model and painting stay on the
// interface thread. No player operation is called with the lock held, so a player thread waiting
// for the lock never holds up an operation that waits for that thread.
#include <QFont>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/vob/BlockDataStream.h"
#include "Shared/Callback.h"
#include "media/Deinterlacer.h"
#include "media/ImageBuffer.h"
#include "media/LetterboxFilter.h"
#include "media/PlayerEvent.h"

class CCellView;
class CPreviewPort;
class CVobCell;
class QPainter;
class QPushButton;
class QScrollBar;
struct CCellViewState;

class CCellPlayback {
public:
  // A null port plays through the program's preview player. The view shows the picture and hears of
  // what playback does (notices, repaints, the button set of a new position).
  CCellPlayback(CCellView& view, bool previewOnly, bool keepAspect, CPreviewPort* port);
  ~CCellPlayback();
  CCellPlayback(const CCellPlayback&) = delete;
  CCellPlayback& operator=(const CCellPlayback&) = delete;

  // The scroll bar, then the buttons: children of the view, whose window exists from here on.
  void CreateControls();
  void CreateButtons();
  // Places the five buttons from left on, then the scroll bar to the view's right edge.
  void PlaceControls(int left, int top);
  // The width of the five buttons.
  static constexpr int kButtonsWidth = 5 * 19;
  QPushButton* GetControl(std::uint32_t id) const;
  QScrollBar* GetScrollBar() const { return m_scrollBar; }
  // The view goes: the player lets go and the player's events find no window any longer.
  void Shutdown();

  // The view's cell changed: stops stepping, then opens the cell (or none) in the player and sizes
  // the picture. Opening waits for the player's threads: called without the view's lock.
  void Reset();
  void OpenCell();
  // Enables the controls for the cell and the player and sets the scroll bar's range.
  void UpdateControls();
  // Lets the player go of the shown cell before an edit replaces or cuts it.
  void ReleaseCell();
  void ClosePlayer();

  // Streams and the player.
  void SetPreviewAudio(std::uint8_t streamId, std::uint8_t substreamId, int track);
  void SetPreviewSubpicture(int stream, int track);
  void SaveStreams(CCellViewState& state) const;
  void Stop();
  void Pause();
  // Pauses a playing preview (a double click on the picture).
  void PausePlaying();
  bool IsPlaying() const { return m_playing; }
  bool IsStepping() const { return m_stepping; }
  bool IsPreviewOpen() const { return m_previewOpen; }

  // Position.
  int GetCurrentVobu() const;
  void SeekVobu(int n);
  // Seeks to the VOBU and shows it in the scroll bar without a notice of its own.
  void MoveTo(int vobu);
  int VobuAtPosition(std::int64_t position) const;
  int GetVobuCount() const;
  // The scroll bar's position (0 without a scroll bar), for the view's notices.
  int GetScrollPosition() const;

  // Playback commands.
  void OnPlay();
  void OnGotoStart();
  void OnGotoEnd();
  void OnRewind();
  void OnFastForward();
  void StopStepping();
  // The step timer of fast forward and rewind.
  void OnStepTimer();
  std::int64_t OnPlaybackEvent(CPlayerEvent* event);

  // The picture.
  void LayoutPicture();
  QRect GetFrameRect() const;
  const QRect& GetPictureRect() const { return m_pictureRect; }
  int GetPictureWidth() const { return m_pictureWidth; }
  int GetPictureHeight() const { return m_pictureHeight; }
  // The frame (or "no data" / "no video present") in the picture's place, with the info text when
  // showInfo; a cell that may be gone is drawn as none.
  void DrawFrame(QPainter& dc, const QFont& font, bool showInfo);
  bool HasFrame() const;
  // The player's part of the info text: the position in the cell, the VOBU, the audio stream and
  // the sub-picture stream it plays ("none" while it shows none).
  std::string PlayerInfoText() const;
  // A copy of the frame last received (planar YUV 4:2:0 at its decoded size); false without one.
  bool CopyCurrentFrame(CImageBuffer& out) const;

private:
  void OpenPreview();
  void ResetPlayButton();
  void SetButtonLook(QPushButton* button, int icon, const char* text);
  void OnScrolled(int value);
  void DrawPicture(QPainter& dc);
  void DrawInfo(QPainter& dc, const QFont& font);
  std::string TimeText(std::uint32_t start, std::uint32_t end) const;
  // The player's events on the interface thread.
  void OnStoppedPosted();
  void OnStartedPosted();
  void OnFramePosted();
  void OnEndedPosted();
  void PostRepaint();
  // Calls a member on the interface thread after the player's event returns; what the player's thread
  // wrote before is visible to the call.
  void Post(std::function<void()> call);

  CCellView& m_view;
  bool m_previewOnly;
  bool m_keepAspect;
  QRect m_pictureRect;
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  QScrollBar* m_scrollBar = nullptr;
  QPushButton* m_play = nullptr;
  QPushButton* m_gotoStart = nullptr;
  QPushButton* m_gotoEnd = nullptr;
  QPushButton* m_rewind = nullptr;
  QPushButton* m_fastForward = nullptr;
  bool m_playing = false;
  bool m_stepping = false;
  bool m_forward = false;
  bool m_backward = false;
  CImageBuffer m_currentFrame;
  CImageBuffer m_displayFrame;
  CImageBuffer m_scaledFrame;
  CBlockDataStream m_stream;
  std::atomic<bool> m_previewOpen{false};
  // The colours of the cell shown, found when its preview first opens: a preview that does not open
  // is tried again on each seek and stream choice, and finding them asks every PGC of the domain.
  std::optional<CClut> m_cellPalette;
  CDeinterlacer m_deinterlacer;
  CLetterboxFilter m_scaler;
  std::unique_ptr<CMemberCallback<CPlayerEvent*, CCellPlayback>> m_callback;
  std::uint8_t m_audioStream[2] = {0, 0};
  int m_audioTrack = 0;
  int m_subpictureStream = 0;
  int m_subpictureTrack = 0;
  mutable std::recursive_mutex m_lock;

  CPreviewPort& m_port;
  // Read by the player's threads: whether frames move the scroll bar, whether the window exists.
  std::atomic<bool> m_scrollEnabled{false};
  std::atomic<bool> m_alive{false};
  // A frame's position and a repaint waiting for the interface thread: posted once until handled.
  std::atomic<std::int64_t> m_framePosition{0};
  std::atomic<bool> m_framePosted{false};
  std::atomic<bool> m_repaintPosted{false};
  int m_shownVobu = 0;  // the scroll position the view last set or took
  QTimer m_stepTimer;
};
