/*
 * Stacks a block list over a picture of the selected block, with a draggable splitter between
 * them. Create builds the three children and reads the saved splitter position; RecalcLayout then
 * places them after a resize, splitter move, mode change or new set of blocks. A selection travels
 * from the list to the block view through OnNotify, while SetBlocks can restore both from a saved
 * state. Before Create, the layout and block calls do nothing, apart from SetLayoutMode keeping
 * its flag.
 */
#include "DvdGui/mediaviews/AngleBlockView.h"

#include <algorithm>

#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "controls/SplitterBar.h"
#include "platform/qt/Profile.h"

CAngleBlockView::CAngleBlockView(bool previewOnly, CPreviewPort* port) : m_previewOnly(previewOnly), m_port(port) {}

CAngleBlockView::~CAngleBlockView() = default;

bool CAngleBlockView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                             std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  setObjectName(QString::fromStdString(name));
  m_blockView = new CBlockView(m_previewOnly, m_port);
  m_blockView->Create("BV", CCustomDrawCtrl::kVisible, QRect(0, 0, rect.width(), rect.height()), this, kBlockViewId);
  m_list = new CAngleBlockListView(true, true);
  m_list->Create("LV", CCustomDrawCtrl::kVisible, QRect(0, 0, rect.width(), 100), this, kListId);
  m_list->setObjectName("LV");
  m_splitterPosition = platform::GetProfileInt("Settings", "ABV_S", m_list->GetStripHeight());
  m_splitter = new CSplitterBar;
  m_splitter->Create(CCustomDrawCtrl::kVisible, QRect(0, m_splitterPosition, rect.width(), 4), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kHorizontal);
  RecalcLayout();
  if (style & CCustomDrawCtrl::kVisible) show();
  return true;
}

void CAngleBlockView::RecalcLayout() {
  if (!m_list) return;
  if (m_showList) {
    const int b = m_list->GetStripHeight();
    // The clamp changes only the local height, so a position cut by a small window returns when
    // the window grows. With height 500, strip 100 and position 450, the list gets 400, the
    // splitter sits at 400 and the block view gets 96 from 404.
    const int h = std::max(0, std::min(m_splitterPosition, height() - b));
    m_list->setGeometry(0, 0, width(), h);
    m_splitter->setGeometry(0, h, width(), 4);
    m_splitter->SetRange(b, height() - b);
    m_blockView->setGeometry(0, h + 4, width(), std::max(0, height() - h - 4));
    m_list->show();
    m_splitter->show();
  } else {
    m_list->hide();
    m_splitter->hide();
    m_blockView->setGeometry(rect());
  }
  update();
}

QSize CAngleBlockView::GetWholeSize() const {
  if (!m_list) return QSize();
  const QSize block = m_blockView->GetWholeSize();
  // Position 150 with a strip of 100 counts 154 for the list part; a hidden list counts 0.
  const int list = m_showList ? std::max(m_splitterPosition, m_list->GetStripHeight()) + 4 : 0;
  return QSize(block.width(), list + block.height());
}

void CAngleBlockView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RecalcLayout();
}

void CAngleBlockView::SetLayoutMode(bool showList) {
  m_showList = showList ? 1 : 0;
  if (m_list) RecalcLayout();
}

void CAngleBlockView::SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockViewState* state) {
  if (!m_list) return;
  m_list->SetBlocks(blocks, state ? &state->list : nullptr);
  m_list->update();
  // Without a state, a non-empty list leaves the block view untouched here; it follows when
  // OnNotify receives kNotifySelected.
  if (state) m_blockView->SetBlock(m_list->GetSelectedBlock(), nullptr, &state->block);
  if (!blocks || blocks->GetCount() == 0) m_blockView->SetBlock(nullptr, nullptr, nullptr);
  RecalcLayout();
}

void CAngleBlockView::ShowBlockList(const CAngleBlockList* list, const CAngleBlockViewState* state) {
  if (!list) return SetBlocks(nullptr, state);
  CDynArray<CAngleBlock*> blocks;
  list->GetBlocks(blocks);
  SetBlocks(&blocks, state);
}

CAngleBlockViewState CAngleBlockView::GetViewState() const {
  CAngleBlockViewState state;
  if (m_list) state.list = m_list->GetViewState();
  if (m_blockView) state.block = m_blockView->GetViewState();
  return state;
}

std::intptr_t CAngleBlockView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kSplitterId && header->code == SPLN_MOVED) {
    const auto* notice = reinterpret_cast<const NMSPLITTER*>(header);
    m_splitterPosition = std::max(notice->position, m_list->GetStripHeight());
    platform::WriteProfileInt("Settings", "ABV_S", m_splitterPosition);
    RecalcLayout();
  } else if (id == kListId && header->code == CAngleBlockListView::kNotifySelected) {
    const auto* notice = reinterpret_cast<const NMBLOCKSTRIP*>(header);
    // The block goes in first, so the state read back below belongs to it, and only the VOBU is
    // replaced before SelectAngle applies it.
    m_blockView->SetBlock(m_list->GetSelectedBlock(), nullptr, nullptr);
    // The picture opens at the frame the list shows.
    CBlockViewState state = m_blockView->GetViewState();
    // Only the low 16 bits are kept, so 0x10005 becomes 5.
    state.cell.vobu = notice->vobu & 0xFFFF;
    m_blockView->SelectAngle(state);
  }
  return 0;
}
