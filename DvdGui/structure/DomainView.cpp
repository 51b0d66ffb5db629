/*
 * Fills a central block picture and, when a pane list is given, four docked panes around it with
 * one set of blocks. SetBlockList collects the blocks of a list and passes them to SetBlocks,
 * which sets the strip first, because ShownBlock then reads the strip's focus to pick the block
 * for the picture. Selections made by the user come back through OnNotify, which tells the panes
 * apart by id and passes the choice on to the block view. While m_settingUp is set, the strip's
 * notices are ignored there. Without panes the strip and track pointers stay null, and the saved
 * state stands in for them.
 */
#include "DvdGui/structure/DomainView.h"

#include <QDockWidget>
#include <QScopedValueRollback>

#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/framework/DockPaneList.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/AudioTracksView.h"
#include "DvdGui/structure/SubpictureTracksView.h"
#include "DvdGui/structure/VideoAttributesView.h"
#include "controls/TreeListCtrl.h"

namespace {

// The panes are created with these ids and OnNotify compares against them, so both places must use
// the same constants.
constexpr std::uint32_t kStripId = 1068;
constexpr std::uint32_t kAudioId = 1071;
constexpr std::uint32_t kSubpicturesId = 1072;

// Puts a track pane into its docking bar in place of the empty content.
bool PlaceTracks(QDockWidget* bar, CTracksView* pane, const char* caption, std::uint32_t id, QWidget* owner) {
  // A missing bar counts as failure before the pane's Create is tried, and CDomainView::Create
  // then fails as well.
  if (!bar || !pane->Create(caption, id, bar, owner)) return false;
  QWidget* empty = bar->widget();
  bar->setWidget(pane);
  // QDockWidget does not delete the widget it is given a replacement for, so the old content is
  // deleted here, once control is back in the event loop.
  if (empty) empty->deleteLater();
  return true;
}

}  // namespace

CDomainView::CDomainView(bool previewOnly) : m_previewOnly(previewOnly) { setObjectName("Domain view"); }

bool CDomainView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                         std::uint32_t id, CDockPaneList* panes) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_blockView = new CBlockView(m_previewOnly);
  if (!m_blockView->Create("BV", 0x10000000u, QRect(QPoint(0, 0), rect.size()), this, 1069)) return false;
  if (panes) {
    // Read before the first pane is added, so that it marks where this view's own panes start in a
    // list that may already hold others.
    const int first = panes->GetPaneCount();
    const int content = panes->AddPane("Domain Content", 400, 180, DOCK_SIDE_TOP, false, -1, 50);
    const int video = panes->AddPane("Video", 200, 201, DOCK_SIDE_RIGHT, false, -1, 50);
    // The tabs are chained: subpictures join the video pane and audio joins the subpictures pane,
    // so the three share one place.
    const int subpictures = panes->AddTabbedPane("SubPicture Tracks", video);
    const int audio = panes->AddTabbedPane("Audio Tracks", subpictures);
    GiveEmptyPaneContents(*panes, first);
    if (QDockWidget* contentBar = content >= 0 ? panes->GetPane(content).bar : nullptr) {
      auto* strip = new CAngleBlockListExView(m_previewOnly, true);
      strip->Create("Domain Content", CCustomDrawCtrl::kVisible, QRect(0, 0, 400, 180), contentBar, kStripId, this);
      // SetAllowReorder may have been called before the strip existed; the remembered value is
      // applied now.
      strip->SetAllowReorder(m_allowReorder);
      QObject::connect(contentBar, &QDockWidget::visibilityChanged, strip, &CAngleBlockListExView::SetPaneShown);
      QWidget* empty = contentBar->widget();
      contentBar->setWidget(strip);
      if (empty) empty->deleteLater();
      m_strip = strip;
      // The cell previewed takes its colours from what the strip found for its blocks.
      m_blockView->GetCellView()->SetPaletteStrip(strip);
    }
    QDockWidget* bar = video >= 0 ? panes->GetPane(video).bar : nullptr;
    m_video = new CVideoAttributesView;
    if (!m_video->Create("Video", 1073, bar, this)) return false;
    if (bar) {
      QWidget* empty = bar->widget();
      bar->setWidget(m_video);
      if (empty) empty->deleteLater();
    }
    m_subpictures = new CSubpictureTracksView;
    if (!PlaceTracks(subpictures >= 0 ? panes->GetPane(subpictures).bar : nullptr, m_subpictures,
                     "SubPicture Tracks", kSubpicturesId, this))
      return false;
    m_audio = new CAudioTracksView;
    if (!PlaceTracks(audio >= 0 ? panes->GetPane(audio).bar : nullptr, m_audio, "Audio Tracks", kAudioId, this))
      return false;
  }
  // The child window was created with style 0, so the caller's visible bit takes effect only here,
  // after the child views are in place.
  if (style & 0x10000000u) show();
  return true;
}

void CDomainView::SetViewFont(const QFont* font) {
  if (font) setFont(*font);
  if (m_blockView) m_blockView->SetViewFont(font);
  if (m_strip) m_strip->SetViewFont(font);
  if (m_video && m_video->GetList()) m_video->GetList()->SetFont(font);
  if (m_audio) m_audio->SetListFont(font);
  if (m_subpictures) m_subpictures->SetListFont(font);
}

void CDomainView::SetAllowReorder(bool allow) {
  m_allowReorder = allow;
  if (m_strip) m_strip->SetAllowReorder(allow);
}

void CDomainView::SetBlockList(CAngleBlockList* list, const CDomainViewState* state) {
  CDynArray<CAngleBlock*> blocks;
  if (!list) return SetBlocks(blocks, nullptr);
  for (std::uint32_t i = 0; i < list->GetBlockCount(); ++i) blocks.Add(list->GetBlock(i));
  SetBlocks(blocks, state);
}

// m_blocks and m_state are replaced before any pane is touched, because ShownBlock looks the block
// up in the first and, without a strip, reads its index from the second.
void CDomainView::SetBlocks(const CDynArray<CAngleBlock*>& blocks, const CDomainViewState* state) {
  m_blocks.assign(blocks.begin(), blocks.end());
  m_state = state ? *state : CDomainViewState{};
  if (m_strip) {
    const QScopedValueRollback settingUp(m_settingUp, true);
    m_strip->SetBlocks(&blocks, state ? &state->strip : nullptr);
  }
  if (m_blockView) m_blockView->SetBlock(ShownBlock(), nullptr, state ? &state->block : nullptr);
  // The video and track panes take a whole block list rather than single blocks, so they get the
  // list the first block belongs to, or null for an empty set.
  CAngleBlockList* list = m_blocks.empty() ? nullptr : m_blocks[0]->GetList();
  if (m_video) m_video->SetBlocks(list, state ? &state->video : nullptr);
  if (m_audio) m_audio->SetBlocks(list, state ? &state->audioTracks : nullptr);
  if (m_subpictures) m_subpictures->SetBlocks(list, state ? &state->subpictureTracks : nullptr);
  if (m_blockView) m_blockView->setGeometry(rect());
}

// With a strip its focus index decides alone, and an index outside m_blocks gives null. The upper
// bound matters because a saved state may come from a longer set of blocks.
CAngleBlock* CDomainView::ShownBlock() const {
  if (m_strip) {
    const int focus = m_strip->GetFocus();
    return focus >= 0 && static_cast<std::size_t>(focus) < m_blocks.size() ? m_blocks[focus] : nullptr;
  }
  // The strip keeps its anchor, focus and selection in its indexes; the first selected block shows.
  const CDynArray<std::int32_t>& indexes = m_state.strip.indexes;
  // Entries 0 and 1 are the anchor and the focus, so the selection starts at entry 2: indexes 4,
  // 4, 2, 5 show block 2, while fewer than three entries show block 0.
  const std::int32_t selected = indexes.GetCount() >= 3 ? indexes[2] : 0;
  if (selected >= 0 && static_cast<std::size_t>(selected) < m_blocks.size()) return m_blocks[selected];
  return nullptr;
}

// Starts from the last state set, so the part of a pane that was never created is handed back
// unchanged instead of being reset.
CDomainViewState CDomainView::GetViewState() const {
  CDomainViewState state = m_state;
  if (m_strip) state.strip = m_strip->GetViewState();
  if (m_blockView) state.block = m_blockView->GetViewState();
  if (m_video) state.video = m_video->GetViewState();
  if (m_audio) state.audioTracks = m_audio->GetViewState();
  if (m_subpictures) state.subpictureTracks = m_subpictures->GetViewState();
  return state;
}

// The strip is restored before ShownBlock is asked, since the block to show follows from the
// strip's restored focus.
void CDomainView::SetViewState(const CDomainViewState& state) {
  m_state = state;
  if (m_strip) {
    const QScopedValueRollback settingUp(m_settingUp, true);
    m_strip->SetViewState(state.strip, true);
  }
  if (m_blockView) m_blockView->SetBlock(ShownBlock(), nullptr, &state.block);
  if (m_audio) m_audio->SetViewState(state.audioTracks);
  if (m_subpictures) m_subpictures->SetViewState(state.subpictureTracks);
  if (m_video) m_video->SetViewState(state.video);
}

// The strip goes first and its notices are not held back here: one that changes the block reaches
// the block view before that view looks for the location.
void CDomainView::SelectLocation(const CFieldRef& where) {
  if (m_strip) m_strip->SelectLocation(where);
  if (m_blockView) m_blockView->SelectLocation(where);
  if (m_audio) m_audio->SelectLocation(where);
  if (m_subpictures) m_subpictures->SelectLocation(where);
}

void CDomainView::StopPreview() {
  if (m_strip) m_strip->StopThumbnails();
  if (m_blockView) m_blockView->GetCellView()->StopPreview();
  if (m_audio) m_audio->StopSearchTimer();
  if (m_subpictures) m_subpictures->StopSearchTimer();
}

// The notice structure behind the header depends on the sender and the code, so both are tested
// before each cast.
std::intptr_t CDomainView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (header && header->code == TLN_SELCHANGED && m_blockView && (id == kAudioId || id == kSubpicturesId)) {
    const auto* notice = reinterpret_cast<const CTracksViewNotify*>(header);
    // An audio notice packs two values into its first number: 0x0502 passes 2 and then 5. A
    // subpicture notice is passed on with its two numbers in reverse order.
    if (id == kAudioId)
      m_blockView->GetCellView()->SetPreviewAudio(static_cast<std::uint8_t>(notice->first & 0xFF),
                                                  static_cast<std::uint8_t>((notice->first >> 8) & 0xFF),
                                                  notice->second);
    else
      m_blockView->GetCellView()->SetPreviewSubpicture(notice->second, notice->first);
    return 0;
  }
  if (id != kStripId || !header || header->code != CSelectionModel::kNotifyChanged || !m_blockView || m_settingUp)
    return 0;
  const auto* notice = reinterpret_cast<const NMBLOCKSTRIP*>(header);
  // A strip index of -1 or past the last block clears the picture.
  const bool inRange = notice->index >= 0 && static_cast<std::size_t>(notice->index) < m_blocks.size();
  m_blockView->SetBlock(inRange ? m_blocks[notice->index] : nullptr, nullptr, nullptr);
  // The picture opens at the frame the strip shows.
  CBlockViewState state = m_blockView->GetViewState();
  // Only the low 16 bits of the strip's value are kept, so 0x20005 gives 5. The state is read
  // after SetBlock, so its other fields belong to the block just set.
  state.cell.vobu = notice->vobu & 0xFFFF;
  m_blockView->SelectAngle(state);
  return 0;
}

void CDomainView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the block view; it covers the whole client area only because its geometry is
  // set here and in SetBlocks.
  if (m_blockView) m_blockView->setGeometry(rect());
  update();
}

// Defined here because the header only forward-declares the strip's class, and QPointer needs the
// complete type to convert its pointer. The result turns null once the strip is destroyed.
CAngleBlockListExView* CDomainView::GetStrip() const { return m_strip.data(); }
