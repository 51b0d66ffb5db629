#pragma once
// The picture of one VOB cell: the frame at the start of the current VOBU, the menu's highlight
// buttons over it with the selected button's links, an info text, and under it the button-set tabs,
// a splitter, five playback buttons and the VOBU scroll bar. The cell plays through a preview port
// (the program's one preview player unless a test gives another).
//
// Threads: the player's threads call OnPlaybackEvent. Under the view's lock they copy the frame into
// the current frame and post what the interface must do; controls, the model and painting stay on
// the interface thread. No player operation is called with the lock held, so a player thread
// waiting for the lock never holds up an operation that waits for that thread.
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/vob/BlockDataStream.h"
#include "DvdGui/mediaviews/ButtonsView.h"
#include "DvdGui/shell/ProjectViewState.h"
#include "Shared/Callback.h"
#include "controls/CustomDrawCtrl.h"
#include "media/Deinterlacer.h"
#include "media/ImageBuffer.h"
#include "media/LetterboxFilter.h"
#include "media/PlayerEvent.h"

class CAngleBlock;
class CButtonSet;
class CMenuButton;
class QMenu;
class CDvdRootBase;
class CFolderTabBar;
class CPreviewPort;
class CSplitterBar;
class CTreeListTipWnd;
class CVobCell;
class QDockWidget;
class QPushButton;
class QScrollBar;

// Codes of the cell view's notices.
enum CellViewNotifyCode : std::int32_t {
  CVN_BUTTON_SELECTED = 1,  // a button was selected without a click
  CVN_BUTTON_CHOSEN = 2,    // clicked, or Space released
  CVN_POSITION_CHANGED = 3,
  CVN_ENDED = 4,
  CVN_STOPPED = 5,
  CVN_STARTED = 6,
};

struct CCellViewNotify {
  NMHDR hdr;
  std::uint16_t vobu = 0;     // the scroll position
  std::int32_t buttonSet = 0;  // the selected button-set tab
  std::int32_t button = 0;     // the selected button
};

class CCellView : public CCustomDrawCtrl, public CNotifyReceiver {
public:
  // Control ids of the children.
  static constexpr std::uint32_t kScrollBarId = 1198;
  static constexpr std::uint32_t kPlayId = 1219;
  static constexpr std::uint32_t kGotoStartId = 1225;
  static constexpr std::uint32_t kGotoEndId = 1226;
  static constexpr std::uint32_t kRewindId = 1227;
  static constexpr std::uint32_t kFastForwardId = 1228;
  static constexpr std::uint32_t kTabsId = 4863;
  static constexpr std::uint32_t kSplitterId = 4864;
  static constexpr std::uint32_t kButtonsListId = 4865;
  static constexpr int kControlRowHeight = 19;
  static constexpr int kMinimumTabWidth = 57;
  static constexpr int kDefaultTabWidth = 180;
  // Fixed colours of the picture.
  static constexpr std::uint32_t kEmptyColor = 0x505050;     // RGB(80, 80, 80)
  static constexpr std::uint32_t kOutlineColor = 0xFF0000;   // RGB(255, 0, 0)
  static constexpr std::uint32_t kSelectionColor = 0x00FF00; // RGB(0, 255, 0)
  static constexpr std::uint32_t kArrowColor = 0x00FFFF;     // RGB(0, 255, 255)
  static constexpr std::uint32_t kInfoColor = 0x008000;      // RGB(0, 128, 0)

  // A null port plays through the program's preview player.
  CCellView(bool previewOnly, bool keepAspect, CPreviewPort* port = nullptr);
  ~CCellView() override;

  // Shows a cell (none empties the view) at the state's place, or at VOBU 0.
  void SetCell(CVobCell* cell, const CCellViewState* state = nullptr);
  CVobCell* GetCell() const { return m_cell; }
  // The model of root is about to change (an edit may free the shown cell): until the next SetCell
  // every view showing a cell of root draws, seeks and answers the mouse as one without a cell.
  // The view's own edits go on with the cell they started from.
  static void ModelChanging(const CDvdRootBase* root);
  bool IsCellMoved() const { return m_cellMoved; }
  CCellViewState GetViewState() const;
  void SetViewState(const CCellViewState& state);
  void SetPreviewAudio(std::uint8_t streamId, std::uint8_t substreamId, int track);
  void SetPreviewSubpicture(int stream, int track);
  void StopPreview();
  void PausePreview();
  // Puts the buttons list into the pane's bar (replacing what it held); 0 without a bar.
  int CreateButtonsPane(QDockWidget* bar);
  void SetViewFont(const QFont* font);
  // Goes to the button set holding the reference, and to the button when it names one.
  void OnNodeChanged(const CFieldRef& ref);
  int GetCurrentVobu() const;
  void SeekVobu(int n);
  int VobuAtPosition(std::int64_t position) const;
  int GetVobuCount() const;
  // Sends a notice to the target; -1 without one.
  std::intptr_t NotifyOwner(std::int32_t code);
  void SetNotifyTarget(QWidget* target) { m_notifyTarget = target; }

  // Button overlay.
  void SyncButtonSet(bool force, const CButtonsViewState* state);
  void SelectButton(int index, bool byUser);
  int ScreenToPictureX(int x) const;
  int ScreenToPictureY(int y) const;
  int PictureToScreenX(int px) const;
  int PictureToScreenY(int py) const;
  QRect PictureToScreenRect(int x0, int y0, int x1, int y1) const;
  CButtonSet* GetCurrentButtonSet() const;
  int GetCommandTarget() const { return m_commandTarget; }
  void SetCommandTarget(int button) { m_commandTarget = button; }

  // Menu commands of the picture's pop-ups (ids as the menus carry them).
  static constexpr int kImportButtonsId = 1201;
  static constexpr int kExportButtonsId = 1202;
  static constexpr int kExportFrameId = 1203;
  static constexpr int kAddButtonId = 1204;
  static constexpr int kEditColorSchemesId = 1205;
  static constexpr int kEditButtonId = 1206;
  static constexpr int kDeleteButtonId = 1207;
  static constexpr int kHideButtonId = 1208;
  static constexpr int kCutFromHereId = 1209;
  static constexpr int kCutToHereId = 1210;
  static constexpr int kHideBlockId = 1212;
  static constexpr int kRestoreBlockId = 1213;
  static constexpr int kShowOriginalId = 1214;
  static constexpr int kCopyButtonCommandId = 1215;
  static constexpr int kPasteButtonCommandId = 1216;
  static constexpr int kSplitHereId = 1217;
  static constexpr int kSetProhibitedOperationsId = 1218;
  static constexpr int kOpenDestinationId = 1223;
  static constexpr int kOpenDestinationInNewWindowId = 1224;
  static constexpr int kConvertToStillId = 1230;
  static constexpr int kReplaceWithStillId = 1231;
  static constexpr int kBypassMenuId = 1233;
  static constexpr int kEditButtonSetAttributesId = 1234;
  static constexpr int kEditButtonCommandId = 1235;

  // The pop-ups: the button pop-up over a button, the cell pop-up elsewhere on the picture, the
  // import and export pop-up of the button-set tabs. Fill* builds a menu with each entry enabled as
  // the state allows; Show* runs it at a screen point and carries out the chosen command.
  void FillButtonMenu(QMenu* menu);
  void FillContextMenu(QMenu* menu);
  void FillTabMenu(QMenu* menu);
  void ShowButtonMenu(const QPoint& screenPoint);
  void ShowContextMenu(const QPoint& screenPoint);
  void ShowTabMenu(const QPoint& screenPoint);
  // Carries out a command of the pop-ups; each tests its conditions again.
  void OnCommand(int id);

  // Button edits; the target is the command target button, the set the current set.
  void OnImportButtons();
  void OnExportButtons();
  void OnAddButton();
  void OnEditColorSchemes();
  void OnEditButton();
  void OnDeleteButton();
  void OnHideButton();
  void OnCopyButtonCommand();
  void OnPasteButtonCommand();
  void OnOpenDestination();
  void OnOpenDestinationInNewWindow();
  void OnBypassMenu();
  void OnEditButtonSetAttributes();
  void OnEditButtonCommand();
  void EditButton(int initialMode);
  void EditButtonCommand(int button, int group, bool singleGroupOnly);
  CFieldRef GetButtonCommandTarget(int button) const;
  // Cell edits and exports.
  void OnHideBlock();
  void OnRestoreBlock();
  void OnCutToHere();
  void OnCutFromHere();
  void OnSplitHere();
  void OnConvertToStill();
  void OnReplaceWithStill();
  void OnSetProhibitedOperations();
  void OnShowOriginal();
  void OnExportFrame();
  // Writes the current frame at its decoded size as a bitmap file; false (nothing written) on failure.
  bool ExportFrame(const std::string& path) const;
  // The Save-menu-buttons dialog for the current set into a bitmap at path.
  void ExportButtonBitmap(const std::string& path);
  // Where a right click last went down, in window coordinates (the place "Add button" uses).
  void SetLastRightClick(const QPoint& point) { m_lastRightClick = point; }
  // The size of the picture the buttons are placed in (a 16:9 cell's unstretched picture).
  QSize GetButtonPictureSize() const;

  // Playback commands.
  void OnPlay();
  void OnGotoStart();
  void OnGotoEnd();
  void OnRewind();
  void OnFastForward();
  // 1: mouse and overlay watch (500 ms); 2: fast forward and rewind (100 ms).
  void OnTimer(int id);
  std::int64_t OnPlaybackEvent(CPlayerEvent* event);

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;
  void Render() override;
  void Initialize() override;
  void DrawBackground() override;
  void DrawForeground(QPainter& dc) override;

  // What the view shows, for its host and tests.
  const QRect& GetPictureRect() const { return m_pictureRect; }
  int GetPictureWidth() const { return m_pictureWidth; }
  int GetPictureHeight() const { return m_pictureHeight; }
  int GetSelectedButton() const { return m_selectedButton; }
  int GetHoveredButton() const { return m_hoveredButton; }
  int GetDisplayGroup() const { return m_displayGroup; }
  // The display mode the picture is shown in: 0 4:3, 1 wide.
  int GetDisplayMode() const { return m_wide; }
  int GetTabWidth() const { return m_tabWidth; }
  bool IsOverlayVisible() const { return m_overlayVisible; }
  bool IsPlaying() const { return m_playing; }
  bool IsStepping() const { return m_stepping; }
  bool IsPreviewOpen() const { return m_previewOpen; }
  CButtonsView* GetButtonsView() const { return m_buttonsView.data(); }
  QScrollBar* GetScrollBar() const { return m_scrollBar; }
  CFolderTabBar* GetTabBar() const { return m_tabs; }
  CSplitterBar* GetSplitter() const { return m_splitter; }
  QPushButton* GetControl(std::uint32_t id) const;
  // A copy of the frame last received (planar YUV 4:2:0 at its decoded size); false without one.
  bool CopyCurrentFrame(CImageBuffer& out) const;

protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void OpenCell();
  void OpenPreview();
  void UpdateControls();
  void LayoutPicture();
  QRect GetFrameRect() const;
  void DrawFrame(QPainter& dc, const QRect& rect);
  void DrawPicture(QPainter& dc);
  void DrawInfo(QPainter& dc);
  void DrawHighlightButtons(QPainter& dc);
  void DrawLinkArrows(QPainter& dc, const CButtonSet& set);
  void StopStepping();
  void ResetPlayButton();
  void OnScrolled(int value);
  void Redraw();
  void ClosePlayer();
  int HoverAt(const QPoint& point);
  void UpdateHover(const QPoint& point);
  void ShowTip(const QPoint& point);
  void HideTip();
  // The player's events on the interface thread.
  void OnStoppedPosted();
  void OnStartedPosted();
  void OnFramePosted();
  void PostRepaint();
  void OnEndedPosted();
  // Calls a member on the interface thread after the player's event returns.
  template <typename Method>
  void Post(Method method);
  std::string TimeText(std::uint32_t start, std::uint32_t end) const;
  bool IsCellEditable() const;
  bool CanBypassMenu() const;
  bool CanPasteButtonCommand() const;
  // The target button of the current set, or null.
  CMenuButton* GetTargetButton() const;
  // Shows the current set again after an edit: tab labels, the buttons list and the picture.
  void RefreshButtons(int selected);
  // Runs a double click or Space release on the command target by its modifiers.
  void RunButtonAction(Qt::KeyboardModifiers modifiers);
  // Shows the block's cell again after an edit that may have replaced the shown one.
  void ShowBlockCellAfterEdit(CAngleBlock* block, int vobu);
  // The cell's block when it has at most one angle, else null.
  CAngleBlock* GetSingleAngleBlock() const;
  // Lets the player go of the shown cell before an edit replaces or cuts it.
  void ReleaseCell();

  QPointer<QWidget> m_notifyTarget;
  bool m_keepAspect;
  bool m_previewOnly;
  bool m_overlayVisible = true;
  QRect m_pictureRect;
  int m_displayGroup = 0;
  int m_hoveredButton = -1;
  int m_selectedButton = 0;
  int m_tabWidth = kDefaultTabWidth;
  int m_commandTarget = -1;
  QPoint m_lastRightClick;
  CTreeListTipWnd* m_tip = nullptr;
  // The list lives in the host's pane, which may go first; null when the host asked for none.
  QPointer<CButtonsView> m_buttonsView;
  QScrollBar* m_scrollBar = nullptr;
  CFolderTabBar* m_tabs = nullptr;
  CSplitterBar* m_splitter = nullptr;
  QPushButton* m_play = nullptr;
  QPushButton* m_gotoStart = nullptr;
  QPushButton* m_gotoEnd = nullptr;
  QPushButton* m_rewind = nullptr;
  QPushButton* m_fastForward = nullptr;
  bool m_playing = false;
  bool m_stepping = false;
  bool m_forward = false;
  bool m_backward = false;
  CDvdRootBase* m_root = nullptr;
  CVobCell* m_cell = nullptr;
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  int m_wide = 0;
  QFont m_smallFont;
  CImageBuffer m_currentFrame;
  CImageBuffer m_displayFrame;
  CImageBuffer m_scaledFrame;
  CBlockDataStream m_stream;
  std::atomic<bool> m_previewOpen{false};
  CDeinterlacer m_deinterlacer;
  CLetterboxFilter m_scaler;
  std::unique_ptr<CMemberCallback<CPlayerEvent*, CCellView>> m_callback;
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
  QTimer m_watchTimer;
  QTimer m_stepTimer;
  // Set by ModelChanging, cleared by SetCell: the cell may be gone.
  bool m_cellMoved = false;

protected:
  bool event(QEvent* event) override;
};
