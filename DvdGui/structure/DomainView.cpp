#include "DvdGui/structure/DomainView.h"

#include <QDockWidget>

#include "DVD/tree/AngleBlock.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/shell/DockPaneList.h"
#include "DvdGui/shell/InterfaceUtils.h"
#include "DvdGui/structure/BlockView.h"
#include "DvdGui/structure/VideoAttributesView.h"

CDomainView::CDomainView(bool previewOnly) : m_previewOnly(previewOnly) { setObjectName("Domain view"); }

bool CDomainView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                         std::uint32_t id, CDockPaneList* panes) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_blockView = new CBlockView(m_previewOnly);
  if (!m_blockView->Create("BV", 0x10000000u, QRect(QPoint(0, 0), rect.size()), this, 1069)) return false;
  if (panes) {
    const int first = panes->GetPaneCount();
    panes->AddPane("Domain Content", 400, 180, DOCK_SIDE_TOP, false, -1, 50);
    const int video = panes->AddPane("Video", 200, 201, DOCK_SIDE_RIGHT, false, -1, 50);
    const int subpictures = panes->AddTabbedPane("SubPicture Tracks", video);
    panes->AddTabbedPane("Audio Tracks", subpictures);
    GiveEmptyPaneContents(*panes, first);
    QDockWidget* bar = video >= 0 ? panes->GetPane(video).bar : nullptr;
    m_video = new CVideoAttributesView;
    if (!m_video->Create("Video", 1073, bar, this)) return false;
    if (bar) {
      QWidget* empty = bar->widget();
      bar->setWidget(m_video);
      if (empty) empty->deleteLater();
    }
  }
  if (style & 0x10000000u) show();
  return true;
}

void CDomainView::SetViewFont(const QFont* font) {
  if (font) setFont(*font);
  if (m_blockView) m_blockView->SetViewFont(font);
}

void CDomainView::SetBlockList(CAngleBlockList* list, const CDomainViewState* state) {
  CDynArray<CAngleBlock*> blocks;
  if (!list) return SetBlocks(blocks, nullptr);
  for (std::uint32_t i = 0; i < list->GetBlockCount(); ++i) blocks.Add(list->GetBlock(i));
  SetBlocks(blocks, state);
}

void CDomainView::SetBlocks(const CDynArray<CAngleBlock*>& blocks, const CDomainViewState* state) {
  m_blocks.assign(blocks.begin(), blocks.end());
  m_state = state ? *state : CDomainViewState{};
  if (m_blockView) m_blockView->SetBlock(ShownBlock(), nullptr, state ? &state->block : nullptr);
  CAngleBlockList* list = m_blocks.empty() ? nullptr : dynamic_cast<CAngleBlockList*>(m_blocks[0]->GetParent());
  if (m_video) m_video->SetBlocks(list, state ? &state->video : nullptr);
  if (m_blockView) m_blockView->setGeometry(rect());
}

CAngleBlock* CDomainView::ShownBlock() const {
  // The strip keeps its anchor, focus and selection in its indexes; the first selected block shows.
  const CDynArray<std::int32_t>& indexes = m_state.strip.indexes;
  const std::int32_t selected = indexes.GetCount() >= 3 ? indexes[2] : 0;
  if (selected >= 0 && static_cast<std::size_t>(selected) < m_blocks.size()) return m_blocks[selected];
  return nullptr;
}

CDomainViewState CDomainView::GetViewState() const {
  CDomainViewState state = m_state;
  if (m_blockView) state.block = m_blockView->GetViewState();
  if (m_video) state.video = m_video->GetViewState();
  return state;
}

void CDomainView::SetViewState(const CDomainViewState& state) {
  m_state = state;
  if (m_blockView) m_blockView->SetBlock(ShownBlock(), nullptr, &state.block);
  if (m_video) m_video->SetViewState(state.video);
}

void CDomainView::SelectLocation(const CFieldRef& where) {
  if (m_blockView) m_blockView->SelectLocation(where);
}

void CDomainView::StopPreview() {
  if (m_blockView) m_blockView->GetCellView()->StopPreview();
}

void CDomainView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_blockView) m_blockView->setGeometry(rect());
  update();
}
