#pragma once
// The block strip: a sequence of angle blocks shown as a strip of thumbnails, one cell per block
// with the block's picture, a label (size, playing time, buttons, interleaving, edited) and the
// selection. It is the "Blocks" pane of the PGC view (the blocks a PGC plays, with their program
// and cell numbers) and the "Domain Content" pane of the domain view (every block of a domain). The
// strip runs left to right when the window is wider than high, else top to bottom.
//
// Threads: the strip owns one worker thread that decodes the thumbnails (AngleBlockListExThumbnails.cpp).
// The worker reads the records, the frame size, the scroll position and the cells in view and
// writes a record's image and VOBU until it sets the record's ready flag (last); the interface
// thread draws a record only once it is ready, and gives back the image of a ready record far from
// the view before it clears the flag (last), so only the thumbnails near the view are held. The records are rebuilt only while the worker is stopped (SetBlocks stops it
// and waits), and every strip's worker is stopped before the model changes (StopAllThumbnails, on
// the document's change-begin notice), so the worker never reads a block that is being edited. The
// VOBU the worker chose is written into the block's first cell on the interface thread.
//
// The edits of the context menu and the shortcut keys are in AngleBlockListExEdits.cpp.
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DVD/vob/BlockUserIndex.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/mediaviews/BlockStripLayout.h"
#include "DvdGui/mediaviews/SelectionModel.h"
#include "Shared/DynArray.h"
#include "Shared/WorkerThread.h"
#include "controls/ColorFont.h"
#include "controls/CustomDrawCtrl.h"
#include "media/ImageBuffer.h"

class CAngleBlock;
class CAngleBlockList;
class CPgc;
class QMenu;
class QScrollBar;

// One block of the strip.
struct BlockThumbnail {
  CAngleBlock* block = nullptr;
  CImageBuffer thumbnail;                // RGB32 once ready; 0 x 0 when nothing could be decoded
  std::atomic<std::uint8_t> ready{0};    // set last by the worker
  std::atomic<std::int32_t> vobu{0};     // the VOBU of the first cell whose frame the thumbnail shows
  std::uint8_t selected = 0;
  // Set (last) once the fields below were taken from the model, on the interface thread when the
  // record first comes near the view or is chosen; the worker leaves a record without them alone.
  std::atomic<std::uint8_t> prepared{0};
  std::uint8_t palette[16][4] = {};
  std::uint32_t vobuLimit = 0;           // the first cell's VOBU count, at most 50
  std::uint16_t storedVobu = 0;          // what the first cell remembers
};
using CBlockThumbnailArray = COwningArray<BlockThumbnail>;

class CAngleBlockListExView : public CCustomDrawCtrl, public CSelectionModel, public CWorkerThread {
public:
  // Worker commands.
  enum ThumbnailCommand : std::int32_t { kCommandQuit = 1, kCommandStop = 2, kCommandStart = 3 };
  // Menu and command ids of the edits.
  enum CommandId : int {
    kHide = 1049,
    kReplace = 1050,
    kSplit = 1051,
    kHideBefore = 1052,
    kHideAfter = 1053,
    kRestore = 1054,
    kMoveLeft = 1055,
    kMoveRight = 1056,
    kSelectAll = 1058,
    kPaste = 1059,
    kCopy = 1060,
    kConvertToStill = 1061,
    kGotoFirst = 4468,
  };
  static constexpr std::uint32_t kHorizontalBarId = 1048;
  static constexpr std::uint32_t kVerticalBarId = 1057;
  static constexpr std::uint32_t kBackgroundColor = 0xFFFFFF;
  static constexpr std::uint32_t kEmptyColor = 0x505050;     // RGB(80, 80, 80)
  static constexpr std::uint32_t kLabelColor = 0x008000;     // RGB(0, 128, 0)
  static constexpr std::uint32_t kSelectionColor = 0xFF0000; // RGB(255, 0, 0)
  static constexpr int kThumbnailHeight = 280;
  static constexpr int kMaxProbedVobus = 50;
  // Blocks whose decoder does not start before the frame-size probe gives up (720 x 480 then).
  static constexpr int kFrameSizeProbes = 4;
  static constexpr double kBlankContrast = 0.03;
  // Blocks on each side of those in view whose thumbnails are kept; farther ones give theirs back.
  static constexpr int kKeptAroundView = 32;

  CAngleBlockListExView(bool noMenu, bool infoText);
  ~CAngleBlockListExView() override;

  bool Create(const std::string& windowName, std::uint32_t style, const QRect& rect, QWidget* parent,
              std::uint32_t id, void* param = nullptr) override;
  // Creates the strip in parent with its notices going to owner (the parent when null).
  bool Create(const std::string& windowName, std::uint32_t style, const QRect& rect, QWidget* parent,
              std::uint32_t id, QWidget* owner);
  void SetViewFont(const QFont* font);
  void SetAllowReorder(bool allow) { m_allowReorder = allow; }
  bool GetAllowReorder() const { return m_allowReorder; }

  void SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockListExViewState* state);
  void SetBlockList(CPgc* pgc, const CAngleBlockListExViewState* state);
  CAngleBlockListExViewState GetViewState() const;
  void SetViewState(const CAngleBlockListExViewState& state, bool notify);
  bool IsSameViewState(const CAngleBlockListExViewState& a, const CAngleBlockListExViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  bool SelectBlock(int index, bool notify);
  // The colours of a cell of the model shown, from the PGCs that play the strip's blocks as found
  // for this set of blocks (CVobCell::GetCellPalette); false once the model moved.
  bool FindCellPalette(const CVobCell& cell, CClut& palette);
  void SelectLocation(const CFieldRef& where);
  // Stops the worker and the timers (a hidden pane).
  void StopThumbnails();
  // The host's pane was hidden (StopThumbnails, and no pass starts while it stays hidden) or shown
  // again (the pass goes on with the blocks not decoded yet).
  void SetPaneShown(bool shown);
  // Stops the worker of every strip (the model is about to change).
  static void StopAllThumbnails();

  // The worker's commands (each waits for the reply).
  void StartThumbnailThread();
  void StopThumbnailThread();
  // The frame size of the blocks (interface thread): the wide flag and the first picture size found.
  bool DetectFrameSize();
  // The VOBU the thumbnail search looks at after v.
  static int ThumbnailVobuStep(int v);

  // The edits (commands of the context menu and the shortcut keys).
  void OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  // The context menu as it would be shown now; null when none is shown.
  std::unique_ptr<QMenu> BuildContextMenu();

  // What the strip shows, for its hosts and tests.
  int GetBlockCount() const { return static_cast<int>(m_records.GetCount()); }
  CAngleBlock* GetBlock(int index) const;
  // The blocks the strip shows, in order.
  CDynArray<CAngleBlock*> StripBlocks() const;
  const BlockThumbnail* GetRecord(int index) const;
  bool IsPassActive() const { return m_passActive.load(); }
  // The blocks in view and those around them whose thumbnails are kept and decoded.
  CThumbnailWindow GetThumbnailWindow() const;
  bool IsHorizontal() const { return m_horizontal; }
  const CBlockStripLayout& GetLayout() const { return m_layout; }
  float GetScrollPosition() const { return m_scroll.load(); }
  int GetFrameWidth() const { return m_frameWidth; }
  int GetFrameHeight() const { return m_frameHeight; }
  bool IsWide() const { return m_wide != 0; }
  int GetHoverIndex() const { return m_hover; }
  bool IsInfoShown() const { return m_infoShown; }
  bool IsPgcMode() const { return m_pgcMode != 0; }
  QScrollBar* GetScrollBar(bool horizontal) const { return horizontal ? m_hBar : m_vBar; }
  int HitTest(int x, int y) const;
  QRect PictureRect(int index) const;
  const CDynArray<CDvdNode*>& GetGotoList() const { return m_gotoList; }

  // CSelectionModel
  void EnsureVisible(int item) override;
  void RedrawSelection() override { update(); }
  std::intptr_t NotifySelection(std::int32_t code, int item, int x, int y) override;
  void SetItemSelected(int item, bool selected) override;
  bool IsItemSelected(int item) const override;
  int ItemOrder(int item) const override { return item; }
  int FirstItem() const override { return m_records.GetCount() ? 0 : -1; }
  int NextItem(int item) const override { return item + 1 < GetBlockCount() ? item + 1 : -1; }
  int PrevItem(int item) const override { return item > 0 ? item - 1 : -1; }

  // CCustomDrawCtrl
  void Render() override;
  void Initialize() override;
  void OnEnableChanged(bool enabled) override;
  void OnCustomDraw(int stage, QPainter* dc) override;
  void DrawBackground() override;
  void DrawForeground(QPainter& dc) override;

protected:
  int Run() override;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  class CThumbnailPass;
  // Opens the decoder on a record's first cell at its VOBU; false (the record settled as one
  // without frames) when that fails.
  bool OpenThumbnailRecord(CThumbnailPass& pass, int index);
  // Takes one frame of the open record; moves on past a blank one or finishes the record.
  void ThumbnailStep(CThumbnailPass& pass);
  void FinishThumbnail(CThumbnailPass& pass, BlockThumbnail& record);
  // Logs a decoder failure once per cause for the blocks of one list (any thread): undecodable
  // material would otherwise write one line per block at every visit.
  void LogThumbnailFailure(const char* text);
  // After the view moved (interface thread): the thumbnails of blocks far from it are given back,
  // and a pass starts when blocks near it have none.
  void KeepThumbnailsNearView();
  // Takes the record's first cell's VOBUs and colour table from the model (interface thread), once;
  // a list of tens of thousands of blocks is set up without asking each of them.
  void PrepareRecord(int index);
  void PaintVisibleFrames();
  void DrawLabel(QPainter& dc, const BlockThumbnail& record, int index, const QRect& picture,
                 CDvdNode* pgcContainer);
  void OnScroll(bool horizontal, int action);
  void SetScrollPosition(float position);
  // The orientation's bar, or null.
  QScrollBar* CurrentBar() const;
  void OnTimer0();
  void OnPassTimer();
  // The worker's pass ended (generation: the records it worked on).
  void OnPassDone(std::uint64_t generation);
  // Writes the VOBUs the worker chose into the first cells (interface thread).
  void StoreThumbnailVobus();
  bool HandleShortcut(QKeyEvent* event);
  // The command of one of the strip's shortcut keys (Ctrl+A, Ctrl+C, Ctrl+Shift+Z, ...); 0 for none.
  static int ShortcutCommand(const QKeyEvent& event);
  // The selected blocks in strip order, and their indexes.
  void GetSelectedBlocks(CDynArray<CAngleBlock*>& blocks, CDynArray<int>* indexes = nullptr) const;
  int FirstSelected() const;
  int LastSelected() const;
  int SelectedCount() const;
  bool IsEditableSelection() const;
  void FillGotoList(int index);
  void GotoPgc(int entry);
  void GotoFirstPgcOfFocus();
  // Edits.
  void OnHide();
  void OnHideBefore();
  void OnHideAfter();
  void OnRestore();
  void OnConvertToStill();
  void OnReplace();
  void OnSplit();
  void OnMove(bool right);
  void OnCopy();
  void OnPaste();
  void OnSelectAll();
  bool PasteRuleHolds() const;
  // The block picked in the data-pool picker for the mode (1 PAL, 2 NTSC, 3 either); null when
  // nothing was picked.
  const CAngleBlock* PickReplacement(std::uint8_t mode);
  void ReselectAfterMove(const CDynArray<std::int32_t>& recorded, int delta);

  // Worker side, started when the strip is made.
  std::atomic<bool> m_passActive{false};
  std::uint8_t m_horizontal = 1;
  CBlockThumbnailArray m_records;
  std::int32_t m_pgcMode = 0;
  CNodeRef<CPgc> m_pgc;
  std::int32_t m_frameWidth = 720;
  std::int32_t m_frameHeight = 480;
  std::int32_t m_wide = 0;
  bool m_infoShown = true;
  std::atomic<float> m_scroll{0.0f};
  // Cells the window can show at once, partly shown ones included (the worker reads it).
  std::atomic<int> m_visibleCells{1};
  bool m_rebuilding = false;
  CBlockStripLayout m_layout;
  int m_hover = -1;
  QScrollBar* m_hBar = nullptr;
  QScrollBar* m_vBar = nullptr;
  CColorFont m_labelFont;
  bool m_noMenu;
  bool m_infoText;
  bool m_allowReorder = false;
  CDynArray<CDvdNode*> m_gotoList;
  // The PGC blocks that play the records' blocks, found once per SetBlocks (labels, palettes).
  CBlockUserIndex m_blockUsers;
  QPointer<QWidget> m_target;
  // Serialises the timers, the rebuild and the stop.
  std::recursive_mutex m_lock;
  QTimer m_timer0;
  QTimer m_passTimer;
  // Which records a posted message belongs to; the records may not be touched once the model moved.
  std::atomic<std::uint64_t> m_generation{0};
  bool m_modelMoved = false;
  bool m_paneShown = true;
  bool m_created = false;
  // The causes of failure already logged, and the block list (its serial) they were logged for.
  std::mutex m_failureLock;
  std::set<std::string> m_failuresLogged;
  std::uint64_t m_failureListSerial = 0;
};
