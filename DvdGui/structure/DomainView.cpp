#include "DvdGui/structure/DomainView.h"

#include "DVD/tree/AngleBlock.h"
#include "DvdGui/shell/DockPaneList.h"
#include "DvdGui/shell/InterfaceUtils.h"

CDomainView::CDomainView(bool previewOnly) : m_previewOnly(previewOnly) { setObjectName("Domain view"); }

bool CDomainView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                         std::uint32_t id, CDockPaneList* panes) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  if (panes) {
    const int first = panes->GetPaneCount();
    panes->AddPane("Domain Content", 400, 180, DOCK_SIDE_TOP, false, -1, 50);
    const int video = panes->AddPane("Video", 200, 201, DOCK_SIDE_RIGHT, false, -1, 50);
    const int subpictures = panes->AddTabbedPane("SubPicture Tracks", video);
    panes->AddTabbedPane("Audio Tracks", subpictures);
    GiveEmptyPaneContents(*panes, first);
  }
  if (style & 0x10000000u) show();
  return true;
}

void CDomainView::SetViewFont(const QFont* font) {
  if (font) setFont(*font);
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
}
