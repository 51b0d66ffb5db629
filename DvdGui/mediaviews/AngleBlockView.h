#pragma once
// The block browser of the material pickers: the simple block list "LV" above a block view "BV"
// (the picture of the selected block with its angle tabs), a splitter between them. Selecting a
// block in the list opens the block view at the frame the list shows.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/mediaviews/AngleBlockListView.h"
#include "controls/NotifyReceiver.h"

class CAngleBlock;
class CAngleBlockList;
class CBlockView;
class CPreviewPort;
class CSplitterBar;

// The browser's view state: the list's, then the block view's.
struct CAngleBlockViewState {
  CAngleBlockListViewState list;
  CBlockViewState block;
};

class CAngleBlockView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1068;
  static constexpr std::uint32_t kBlockViewId = 1069;
  static constexpr std::uint32_t kSplitterId = 1070;

  // previewOnly goes to the block view; a null port plays through the program's preview player.
  explicit CAngleBlockView(bool previewOnly, CPreviewPort* port = nullptr);
  ~CAngleBlockView() override;

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id);
  void SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockViewState* state);
  void ShowBlockList(const CAngleBlockList* list, const CAngleBlockViewState* state);
  CAngleBlockViewState GetViewState() const;
  void SetLayoutMode(bool showList);

  CAngleBlockListView* GetList() const { return m_list; }
  CBlockView* GetBlockView() const { return m_blockView; }
  CSplitterBar* GetSplitter() const { return m_splitter; }
  int GetSplitterPosition() const { return m_splitterPosition; }

  // The block view shown whole, under the list at its splitter's place when the list is shown.
  QSize GetWholeSize() const;

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void RecalcLayout();

  CAngleBlockListView* m_list = nullptr;
  CBlockView* m_blockView = nullptr;
  CSplitterBar* m_splitter = nullptr;
  std::int32_t m_splitterPosition = 0;
  std::int32_t m_showList = 1;
  bool m_previewOnly;
  CPreviewPort* m_port;
};
