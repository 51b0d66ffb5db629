#pragma once
// The picture of one VOB cell: the frame at the start of the current VOBU, the menu's highlight
// buttons over it with the selected button's links, an info text, and under it the button-set tabs,
// a splitter, five playback buttons and the VOBU scroll bar. The cell plays through a preview port
// (the program's one preview player unless a test gives another).
//
// The view is the window: it holds the cell, the children, the layout and the notices to its owner,
// and hands each job to a part it owns: the picture and playback (CCellPlayback, which also says how
// the view's lock and the player's threads meet), the button overlay (CCellButtonOverlay), the menu
// editing (CCellButtonEdits) and the edits and exports of the cell (CCellEdits).
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/mediaviews/ButtonsView.h"
#include "DvdGui/mediaviews/CellButtonEdits.h"
#include "DvdGui/mediaviews/CellButtonOverlay.h"
#include "DvdGui/mediaviews/CellEdits.h"
#include "DvdGui/mediaviews/CellPlayback.h"
#include "controls/CustomDrawCtrl.h"

class CAngleBlock;
class CAngleBlockListExView;
class CButtonSet;
class CDvdRootBase;
class CFolderTabBar;
class CPreviewPort;
class CSplitterBar;
class CVobCell;
class QDockWidget;
class QMenu;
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
  // The width of the scroll bar beside the play buttons in a view shown whole.
  static constexpr int kWholeScrollBarWidth = 4 * kControlRowHeight;
  // Fixed colours of the picture.
  static constexpr std::uint32_t kEmptyColor = 0x505050;     // RGB(80, 80, 80)
  static constexpr std::uint32_t kOutlineColor = 0xFF0000;   // RGB(255, 0, 0)
  static constexpr std::uint32_t kSelectionColor = 0x00FF00; // RGB(0, 255, 0)
  static constexpr std::uint32_t kArrowColor = 0x00FFFF;     // RGB(0, 255, 255)
  static constexpr std::uint32_t kInfoColor = 0x008000;      // RGB(0, 128, 0)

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

  // A null port plays through the program's preview player.
  CCellView(bool previewOnly, bool keepAspect, CPreviewPort* port = nullptr);
  ~CCellView() override;

  // The parts.
  CCellPlayback& Playback() { return m_playback; }
  const CCellPlayback& Playback() const { return m_playback; }
  CCellButtonOverlay& Overlay() { return m_overlay; }
  const CCellButtonOverlay& Overlay() const { return m_overlay; }
  CCellButtonEdits& ButtonEdits() { return m_buttonEdits; }
  CCellEdits& CellEdits() { return m_cellEdits; }

  // Shows a cell (none empties the view) at the state's place, or at VOBU 0.
  void SetCell(CVobCell* cell, const CCellViewState* state = nullptr);
  CVobCell* GetCell() const { return m_cell; }
  // A strip of the host that shows the cells' blocks knows their colours already (it asked every PGC
  // of the domain once for all its blocks); without one, or once it is gone or its model moved, the
  // cell asks the PGCs itself.
  void SetPaletteStrip(CAngleBlockListExView* strip);
  void FindCellPalette(const CVobCell& cell, CClut& palette) const;
  CDvdRootBase* GetRoot() const { return m_root; }
  // The model of root is about to change (an edit may free the shown cell): until the next SetCell
  // every view showing a cell of root draws, seeks and answers the mouse as one without a cell.
  // The view's own edits go on with the cell they started from.
  static void ModelChanging(const CDvdRootBase* root);
  bool IsCellMoved() const { return m_cellMoved; }
  bool IsCellEditable() const;
  bool IsPreviewOnly() const { return m_previewOnly; }
  // Shows the block's cell again after an edit that may have replaced the shown one.
  void ShowBlockCellAfterEdit(CAngleBlock* block, int vobu);
  CCellViewState GetViewState() const;
  void SetViewState(const CCellViewState& state);
  void SetPreviewAudio(std::uint8_t streamId, std::uint8_t substreamId, int track) {
    m_playback.SetPreviewAudio(streamId, substreamId, track);
  }
  void SetPreviewSubpicture(int stream, int track) { m_playback.SetPreviewSubpicture(stream, track); }
  void StopPreview();
  void PausePreview() { m_playback.Pause(); }
  // Puts the buttons list into the pane's bar (replacing what it held); 0 without a bar.
  int CreateButtonsPane(QDockWidget* bar);
  void SetViewFont(const QFont* font);
  // Goes to the button set holding the reference, and to the button when it names one.
  void OnNodeChanged(const CFieldRef& ref);
  int GetCurrentVobu() const { return m_playback.GetCurrentVobu(); }
  void SeekVobu(int n) { m_playback.SeekVobu(n); }
  int VobuAtPosition(std::int64_t position) const { return m_playback.VobuAtPosition(position); }
  int GetVobuCount() const { return m_playback.GetVobuCount(); }
  // The right-hand block of the picture's info (Options: preview info): what the player plays.
  std::string GetPlayerInfoText() const { return m_playback.PlayerInfoText(); }
  // Sends a notice to the target; -1 without one.
  std::intptr_t NotifyOwner(std::int32_t code);
  void SetNotifyTarget(QWidget* target) { m_notifyTarget = target; }
  // Paints the picture again.
  void Redraw();

  // Button overlay.
  void SyncButtonSet(bool force, const CButtonsViewState* state) { m_overlay.SyncButtonSet(force, state); }
  void SelectButton(int index, bool byUser) { m_overlay.SelectButton(index, byUser); }
  int ScreenToPictureX(int x) const { return m_overlay.ScreenToPictureX(x); }
  int ScreenToPictureY(int y) const { return m_overlay.ScreenToPictureY(y); }
  int PictureToScreenX(int px) const { return m_overlay.PictureToScreenX(px); }
  int PictureToScreenY(int py) const { return m_overlay.PictureToScreenY(py); }
  QRect PictureToScreenRect(int x0, int y0, int x1, int y1) const {
    return m_overlay.PictureToScreenRect(x0, y0, x1, y1);
  }
  CButtonSet* GetCurrentButtonSet() const { return m_overlay.GetCurrentButtonSet(); }
  void SetCommandTarget(int button) { m_overlay.SetCommandTarget(button); }

  // The pop-up commands of the parts; each tests its conditions again.
  void OnCommand(int id);
  void FillContextMenu(QMenu* menu) { m_cellEdits.FillContextMenu(menu); }
  bool ExportFrame(const std::string& path) const { return m_cellEdits.ExportFrame(path); }

  // Playback commands.
  void OnPlay() { m_playback.OnPlay(); }
  void OnGotoStart() { m_playback.OnGotoStart(); }
  void OnGotoEnd() { m_playback.OnGotoEnd(); }
  void OnRewind() { m_playback.OnRewind(); }
  void OnFastForward() { m_playback.OnFastForward(); }
  // 1: mouse and overlay watch (500 ms); 2: fast forward and rewind (100 ms).
  void OnTimer(int id);
  std::int64_t OnPlaybackEvent(CPlayerEvent* event) { return m_playback.OnPlaybackEvent(event); }

  // The view shown whole: the set tabs at their width, the splitter, the play buttons and a scroll
  // bar beside them, under a picture as tall as the buttons are wide.
  QSize GetWholeSize() const;

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;
  void Render() override;
  void Initialize() override;
  void DrawBackground() override;
  void DrawForeground(QPainter& dc) override;

  // What the view shows, for its host and tests.
  const QRect& GetPictureRect() const { return m_playback.GetPictureRect(); }
  int GetPictureWidth() const { return m_playback.GetPictureWidth(); }
  int GetPictureHeight() const { return m_playback.GetPictureHeight(); }
  int GetSelectedButton() const { return m_overlay.GetSelectedButton(); }
  int GetHoveredButton() const { return m_overlay.GetHoveredButton(); }
  int GetDisplayGroup() const { return m_overlay.GetDisplayGroup(); }
  // The display mode the picture is shown in: 0 4:3, 1 wide.
  int GetDisplayMode() const { return m_wide; }
  int GetTabWidth() const { return m_tabWidth; }
  bool IsOverlayVisible() const { return m_overlay.IsVisible(); }
  bool IsPlaying() const { return m_playback.IsPlaying(); }
  bool IsStepping() const { return m_playback.IsStepping(); }
  bool IsPreviewOpen() const { return m_playback.IsPreviewOpen(); }
  CButtonsView* GetButtonsView() const { return m_buttonsView.data(); }
  QScrollBar* GetScrollBar() const { return m_playback.GetScrollBar(); }
  CFolderTabBar* GetTabBar() const { return m_tabs; }
  CSplitterBar* GetSplitter() const { return m_splitter; }
  QPushButton* GetControl(std::uint32_t id) const { return m_playback.GetControl(id); }
  // A copy of the frame last received (planar YUV 4:2:0 at its decoded size); false without one.
  bool CopyCurrentFrame(CImageBuffer& out) const { return m_playback.CopyCurrentFrame(out); }

protected:
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The controls for the cell: the playback's, and one tab per button set.
  void UpdateControls();
  // The tabs and the buttons list follow a button set chosen by its tab.
  void OnTabSelected(int index);

  QPointer<QWidget> m_notifyTarget;
  bool m_previewOnly;
  int m_tabWidth = kDefaultTabWidth;
  // The list lives in the host's pane, which may go first; null when the host asked for none.
  QPointer<CButtonsView> m_buttonsView;
  CFolderTabBar* m_tabs = nullptr;
  CSplitterBar* m_splitter = nullptr;
  CDvdRootBase* m_root = nullptr;
  CVobCell* m_cell = nullptr;
  QPointer<CAngleBlockListExView> m_paletteStrip;
  int m_wide = 0;
  QFont m_smallFont;
  QTimer m_watchTimer;
  // Set by ModelChanging, cleared by SetCell: the cell may be gone.
  bool m_cellMoved = false;

  CCellPlayback m_playback;
  CCellButtonOverlay m_overlay;
  CCellButtonEdits m_buttonEdits;
  CCellEdits m_cellEdits;
};
