#pragma once
// The simple block list of the material pickers: a one-row strip of blocks with one selected, each
// block's frame decoded on the interface thread when the block first comes into view (the first
// frame that is not nearly blank when the option asks for it). It is the list "LV" of the block
// browser and of the angle-select pop-up.
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/mediaviews/BlockStripLayout.h"
#include "Shared/DynArray.h"
#include "controls/ColorFont.h"
#include "controls/CustomDrawCtrl.h"

class CAngleBlock;
class CDvdRootBase;
class QScrollBar;
struct FrameRecord;

// The strip's view state.
struct CAngleBlockListViewState {
  float scroll = 0;
  std::int32_t selected = 0;
};

class CAngleBlockListView : public CCustomDrawCtrl {
public:
  static constexpr std::int32_t kNotifySelected = 5255;
  static constexpr std::uint32_t kBarId = 1048;
  static constexpr double kBlankContrast = 0.03;

  CAngleBlockListView(bool noMenu, bool infoText);
  ~CAngleBlockListView() override;

  void SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockListViewState* state);
  CAngleBlockListViewState GetViewState() const;
  CAngleBlock* GetSelectedBlock() const;
  // The blocks the strip shows, in order.
  CDynArray<CAngleBlock*> StripBlocks() const;
  int GetSelectedIndex() const { return m_selected; }
  int GetBlockCount() const;
  // The probe VOBU of a record (0 while not decoded).
  int GetProbeVobu(int index) const;
  // Whether a record's frame was decoded, and its size (0 x 0 without one).
  bool IsDecoded(int index) const;
  QSize GetFrameSize(int index) const;
  int GetStripHeight() const;
  void SetViewFont(const QFont* font);
  bool SelectIndex(int index, bool notify);
  const CBlockStripLayout& GetLayout() const { return m_layout; }
  int HitTest(int x, int y) const;

  // The shortcut edits on the selected block (Ctrl+H, Ctrl+R, Ctrl+Shift+Z, Ctrl+Shift+<, >).
  enum Edit { kEditHide, kEditReplace, kEditRestore, kEditHideBefore, kEditHideAfter };
  // Ask IsEditable of the disc and do nothing while it says no; a browse-only host turns them off.
  void OnEdit(Edit edit);
  void SetEditsAllowed(bool allowed) { m_editsAllowed = allowed; }

  void Render() override;
  void Initialize() override;
  void OnEnableChanged(bool enabled) override;
  void OnCustomDraw(int stage, QPainter* dc) override;
  void DrawBackground() override;
  void DrawForeground(QPainter& dc) override;

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void PaintVisibleFrames();
  void DecodeFirstFrame(FrameRecord& record);
  void EnsureVisible(int index);
  QRect PictureRect(int index) const;
  void OnScroll();
  void OnTimer0();

  COwningArray<FrameRecord> m_records;
  CDvdRootBase* m_root = nullptr;
  std::int32_t m_frameWidth = 0;
  std::int32_t m_frameHeight = 0;
  std::int32_t m_wide = 0;
  float m_scroll = 0;
  CBlockStripLayout m_layout;
  std::int32_t m_selected = -1;
  std::int32_t m_hover = -1;
  QScrollBar* m_bar = nullptr;
  CColorFont m_labelFont;
  bool m_noMenu;
  bool m_infoText;
  bool m_editsAllowed = true;
  QTimer m_timer0;
};
