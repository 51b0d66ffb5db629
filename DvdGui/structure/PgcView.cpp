/*
 * Joins the panes of one PGC: Create builds the picture view and fills the docking bars, and
 * SetNode hands the PGC and the saved state to each pane. OnNotify keeps them in step, so a block
 * chosen in the programs pane or the strip moves the other one and the picture, and a chosen track
 * changes the preview. Panes are held in guarded pointers and tested before use, since without a
 * pane list only the picture view exists. m_state keeps the saved state of panes that are absent.
 */
#include "DvdGui/structure/PgcView.h"

#include <QDockWidget>

#include <iterator>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/framework/DockPaneList.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "DvdGui/structure/PgcAttributesView.h"
#include "DvdGui/structure/PgcAudioView.h"
#include "DvdGui/structure/PgcClutView.h"
#include "DvdGui/structure/PgcProgramsView.h"
#include "DvdGui/structure/PgcSubpictureView.h"
#include "controls/TreeListCtrl.h"

namespace {

// The three command panes: caption, window name and control id.
struct CommandPane {
  // Compared with the docking bar's caption in CPgcView::Create, so it must match the text given
  // to AddPane exactly.
  const char* caption;
  const char* windowName;
  std::uint32_t id;
};
constexpr CommandPane kCommandPanes[3] = {
    {"Pre Commands", "Pre commands", 1188},
    {"Post Commands", "Post commands", 1189},
    {"Cell Commands", "Cell commands", 1190},
};

// This and FromListState convert between the saved form and the list's form, field by field: row
// to scrollRow, item to line, and focused as 0 or 1 to a bool.
CCommandListState ToListState(const CItemFocusViewState& state) {
  return {state.row, state.item, state.focused != 0};
}

CItemFocusViewState FromListState(const CCommandListState& state) {
  return {state.scrollRow, state.line, state.focus ? 1 : 0};
}

// Indexed by command group, 0 pre, 1 post, 2 cell. kCommandPanes, GroupOf and m_commandLists use
// the same order, so they must change together.
CItemFocusViewState CPgcViewState::*const kCommandStates[3] = {
    &CPgcViewState::preCommands, &CPgcViewState::postCommands, &CPgcViewState::cellCommands};

// Numbers other than 0 and 1 give the cell commands, so callers must stay within 0 to 2. Without a
// PGC the result is null, and the list is given no group.
CCommandGroup* GroupOf(CPgc* pgc, int group) {
  if (!pgc) return nullptr;
  return group == 0 ? &pgc->GetPreCommands() : group == 1 ? &pgc->GetPostCommands() : &pgc->GetCellCommands();
}

// These ids also tell OnNotify which pane a notification comes from.
constexpr std::uint32_t kProgramsId = 1282;
constexpr std::uint32_t kExtrasId = 1281;
constexpr std::uint32_t kClutId = 1280;
constexpr std::uint32_t kAudioId = 1283;
constexpr std::uint32_t kSubpicturesId = 1284;

// Creates a pane's content in its docking bar in place of the empty one; false when that fails.
template <typename Pane>
bool Place(QDockWidget* bar, QPointer<Pane>& member, Pane* pane, const std::string& caption, std::uint32_t id,
           QWidget* owner) {
  // A pane that fails is deleted here and the bar keeps its empty content. On success the member
  // is set last, so it refers only to a pane that was created and docked.
  if (!pane->Create(caption, id, bar, owner)) {
    delete pane;
    return false;
  }
  // Fetched before setWidget replaces it; QDockWidget does not delete the widget it gives up, so
  // that is done here.
  QWidget* empty = bar->widget();
  bar->setWidget(pane);
  delete empty;
  member = pane;
  return true;
}

}  // namespace

constexpr std::uint32_t kStripId = 1285;

CPgcView::CPgcView() { setObjectName("PGC view"); }

bool CPgcView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                      std::uint32_t id, CDockPaneList* panes) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_blockView = new CBlockView(false);
  if (!m_blockView->Create("IV", 0x10000000u, QRect(QPoint(0, 0), rect.size()), this, 1159)) return false;
  if (panes) {
    // The list may already hold other panes. Counting from here limits the loop below to the ones
    // added by this call.
    const int first = panes->GetPaneCount();
    const int pre = panes->AddPane("Pre Commands", 400, 180, DOCK_SIDE_TOP, false, -1, 50);
    const int audio = panes->AddPane("Audio Tracks", 150, 151, DOCK_SIDE_RIGHT, false, pre, 70);
    const int blocks = panes->AddPane("Blocks", 242, 245, DOCK_SIDE_LEFT, false, -1, 50);
    // Tabbed panes name the pane they join by its index, so that pane has to be added before them.
    panes->AddTabbedPane("Buttons", blocks);
    panes->AddTabbedPane("Post Commands", pre);
    panes->AddTabbedPane("Cell Commands", pre);
    const int subpictures = panes->AddTabbedPane("SubPicture Tracks", audio);
    const int extras = panes->AddTabbedPane("Extras", subpictures);
    panes->AddTabbedPane("CLUT", extras);
    panes->AddTabbedPane("Programs", blocks);
    // Has to run before the loop, which replaces and deletes each bar's present content.
    GiveEmptyPaneContents(*panes, first);
    // The command panes hold their lists in place of the empty contents.
    for (int i = first; i < panes->GetPaneCount(); ++i) {
      QDockWidget* bar = panes->GetPane(i).bar;
      // The buttons pane belongs to the cell view, which is why the block view is created before
      // any docking bar is filled.
      if (panes->GetPane(i).caption == "Buttons") m_blockView->GetCellView()->CreateButtonsPane(bar);
      if (panes->GetPane(i).caption == "Blocks") {
        auto* strip = new CAngleBlockListExView(true, true);
        strip->Create("Blocks", CCustomDrawCtrl::kVisible, QRect(0, 0, 242, 245), bar, kStripId, this);
        // The strip is told whenever its bar becomes visible or hidden.
        QObject::connect(bar, &QDockWidget::visibilityChanged, strip, &CAngleBlockListExView::SetPaneShown);
        QWidget* empty = bar->widget();
        bar->setWidget(strip);
        delete empty;
        m_strip = strip;
        // The cell previewed takes its colours from what the strip found for its blocks.
        m_blockView->GetCellView()->SetPaletteStrip(strip);
      }
      const std::string& caption = panes->GetPane(i).caption;
      if (caption == "Programs" && !Place(bar, m_programs, new CPgcProgramsView, caption, kProgramsId, this)) return false;
      if (caption == "Extras" && !Place(bar, m_extras, new CPgcAttributesView, caption, kExtrasId, this)) return false;
      if (caption == "CLUT" && !Place(bar, m_clut, new CPgcClutView, caption, kClutId, this)) return false;
      if (caption == "Audio Tracks" && !Place(bar, m_audio, new CPgcAudioView, caption, kAudioId, this)) return false;
      if (caption == "SubPicture Tracks" &&
          !Place(bar, m_subpictures, new CPgcSubpictureView, caption, kSubpicturesId, this))
        return false;
      int group = 0;
      while (group < 3 && panes->GetPane(i).caption != kCommandPanes[group].caption) ++group;
      // Captions outside the command table leave group at 3, and the bar needs nothing further.
      if (group == 3) continue;
      auto* list = new CCommandListCtrl(false);
      if (!list->Create(kCommandPanes[group].windowName, bar, this, kCommandPanes[group].id)) {
        delete list;
        return false;
      }
      QWidget* empty = bar->widget();
      bar->setWidget(list);
      delete empty;
      m_commandLists[group] = list;
    }
  }
  if (style & 0x10000000u) show();
  return true;
}

void CPgcView::SetViewFont(const QFont* font) {
  // A null font leaves the view's own font alone but is still passed on to the panes.
  if (font) setFont(*font);
  if (m_blockView) m_blockView->SetViewFont(font);
  if (m_strip) m_strip->SetViewFont(font);
  for (const QPointer<CCommandListCtrl>& list : m_commandLists)
    if (list && list->GetList()) list->GetList()->SetFont(font);
  if (m_programs) m_programs->SetListFont(font);
  if (m_extras) m_extras->SetListFont(font);
  if (m_clut) m_clut->SetListFont(font);
  if (m_audio) m_audio->SetListFont(font);
  if (m_subpictures) m_subpictures->SetListFont(font);
}

// Shows another PGC, or none when pgc is null. Without a state each pane receives null and applies
// its own default, and block 0 is shown.
void CPgcView::SetNode(CPgc* pgc, const CPgcViewState* state) {
  m_pgc = pgc;
  m_state = state ? *state : CPgcViewState{};
  if (m_strip) m_strip->SetBlockList(pgc, state ? &state->strip : nullptr);
  // Index -1 falls back to block 0, so the picture leaves the former PGC before the remaining
  // panes are filled. The saved block and its state are applied by the last call, once they are
  // done.
  ShowBlock(-1, nullptr);
  if (m_programs) m_programs->SetNode(pgc, state ? &state->programs : nullptr);
  for (int group = 0; group < 3; ++group) {
    if (!m_commandLists[group]) continue;
    const CCommandListState listState = ToListState(m_state.*kCommandStates[group]);
    m_commandLists[group]->SetCommands(GroupOf(pgc, group), state ? &listState : nullptr);
  }
  if (m_clut) m_clut->SetNode(pgc, state ? &state->clut : nullptr);
  if (m_extras) m_extras->SetNode(pgc, state ? &state->extras : nullptr);
  if (m_audio) m_audio->SetNode(pgc, state ? &state->audio : nullptr);
  if (m_subpictures) m_subpictures->SetNode(pgc, state ? &state->subpicture : nullptr);
  ShowBlock(state ? state->blockIndex : 0, state);
}

// Shows a block of the PGC, taking an index out of range as 0: with 5 blocks, both -1 and 7 show
// the first. A PGC without blocks clears the picture and records 0, whereas without a PGC
// m_shownBlock stays unchanged.
void CPgcView::ShowBlock(int index, const CPgcViewState* state) {
  if (!m_blockView) return;
  if (!m_pgc) {
    m_blockView->SetBlock(nullptr, nullptr, nullptr);
    return;
  }
  const int count = static_cast<int>(m_pgc->GetBlockCount());
  if (index < 0 || index >= count) index = 0;
  if (count == 0) {
    m_blockView->SetBlock(nullptr, nullptr, nullptr);
  } else {
    CPgcBlock* block = m_pgc->GetBlock(static_cast<std::uint32_t>(index));
    m_blockView->SetBlock(block->GetAngleBlock(), &block->GetAngles(), state ? &state->block : nullptr);
  }
  m_shownBlock = index;
}

CPgcViewState CPgcView::GetViewState() const {
  // Starting from the stored state preserves the parts whose pane does not exist; the others are
  // overwritten with their present state.
  CPgcViewState state = m_state;
  for (int group = 0; group < 3; ++group)
    if (m_commandLists[group]) state.*kCommandStates[group] = FromListState(m_commandLists[group]->GetViewState());
  if (m_blockView) state.block = m_blockView->GetViewState();
  if (m_strip) state.strip = m_strip->GetViewState();
  if (m_programs) state.programs = m_programs->GetViewState();
  if (m_clut) state.clut = m_clut->GetViewState();
  if (m_extras) state.extras = m_extras->GetViewState();
  if (m_audio) state.audio = m_audio->GetViewState();
  if (m_subpictures) state.subpicture = m_subpictures->GetViewState();
  state.blockIndex = m_shownBlock;
  return state;
}

// Applies a saved state to the PGC already shown, without refilling the panes through SetNode. The
// block comes last and takes its own part of the state along.
void CPgcView::SetViewState(const CPgcViewState& state) {
  m_state = state;
  if (m_programs) m_programs->SetViewState(state.programs, false);
  for (int group = 0; group < 3; ++group)
    if (m_commandLists[group]) m_commandLists[group]->SetViewState(ToListState(state.*kCommandStates[group]));
  if (m_clut) m_clut->SetViewState(state.clut);
  if (m_extras) m_extras->SetViewState(state.extras);
  if (m_audio) m_audio->SetViewState(state.audio);
  if (m_subpictures) m_subpictures->SetViewState(state.subpicture);
  if (m_strip) m_strip->SetViewState(state.strip, false);
  ShowBlock(state.blockIndex, &state);
}

// The reference is offered to the panes in turn without finding out which one it concerns.
// CPgcTrackView, for example, ignores it unless it lies within its PGC and names its track field.
void CPgcView::SelectLocation(const CFieldRef& where) {
  for (const QPointer<CCommandListCtrl>& list : m_commandLists)
    if (list) list->SelectLocation(where, true);
  if (m_clut) m_clut->SelectLocation(where);
  if (m_audio) m_audio->SelectLocation(where);
  if (m_subpictures) m_subpictures->SelectLocation(where);
  if (m_programs) m_programs->SelectLocation(where);
  if (m_blockView) m_blockView->SelectLocation(where);
}

void CPgcView::StopPreview() {
  if (m_blockView) m_blockView->GetCellView()->StopPreview();
  if (m_strip) m_strip->StopThumbnails();
}

std::intptr_t CPgcView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kProgramsId && header->code == TLN_SELCHANGED) {
    const std::int32_t block = reinterpret_cast<const CPgcPaneNotify*>(header)->value;
    // With no program row selected the value is negative: the strip keeps its selection, while
    // ShowBlock falls back to block 0.
    if (m_strip && block >= 0) m_strip->SelectBlock(block, false);
    ShowBlock(block, nullptr);
    return 0;
  }
  if (header->code == TLN_SELCHANGED && (id == kAudioId || id == kSubpicturesId)) {
    const std::int32_t track = reinterpret_cast<const CPgcPaneNotify*>(header)->value;
    // A value of -1, sent when no track is selected, makes either method return at once, so the
    // preview keeps its last stream.
    id == kAudioId ? PreviewAudioTrack(track) : PreviewSubpictureTrack(track);
    return 0;
  }
  if (id != kStripId || header->code != CSelectionModel::kNotifyChanged || !m_blockView) return 0;
  const auto* notice = reinterpret_cast<const NMBLOCKSTRIP*>(header);
  // The reverse direction of the programs case above: the strip's choice is carried to the
  // programs pane and the picture.
  if (m_programs) m_programs->SelectBlock(notice->index, false);
  ShowBlock(notice->index, nullptr);
  // The picture opens at the frame the strip shows.
  CBlockViewState state = m_blockView->GetViewState();
  // Only the low 16 bits of the number are used, so 0x20003 becomes 3. ShowBlock has to run first,
  // because the state changed here is read from the block now shown.
  state.cell.vobu = notice->vobu & 0xFFFF;
  m_blockView->SelectAngle(state);
  return 0;
}

void CPgcView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_blockView) m_blockView->setGeometry(rect());
}

void CPgcView::RefreshBreakpoints() {
  for (const QPointer<CCommandListCtrl>& list : m_commandLists)
    if (list) list->RefreshBreakpoints();
  if (m_programs) m_programs->RefreshBreakpoints();
}

// A group outside 0 to 2 gives null, as does a list that was not created.
CCommandListCtrl* CPgcView::GetCommandList(int group) const {
  return group >= 0 && group < 3 ? m_commandLists[group].data() : nullptr;
}

CAngleBlockListExView* CPgcView::GetStrip() const { return m_strip.data(); }

void CPgcView::PreviewAudioTrack(int n) {
  if (n < 0 || !m_pgc || !m_blockView) return;
  const CAngleBlockList* blocks = m_pgc->GetDomainBlocks();
  if (!blocks) return;
  const CStreamSet& streams = blocks->GetStreamSet();
  // Two limits apply: the domain must have an attribute record for the track, and the PGC must
  // have a control entry for it.
  if (static_cast<std::uint32_t>(n) >= streams.GetAudioCount() || n >= static_cast<int>(std::size(m_pgc->Fields().audio)))
    return;
  // The coding mode sits in the top three bits of the first attribute byte, so 0x80 gives 4.
  // Together with the stream number from the PGC it determines both ids for the preview.
  const std::uint8_t mode = static_cast<std::uint8_t>(streams.GetAudio(static_cast<std::uint32_t>(n))->m_bytes[0] >> 5);
  const std::uint8_t stream = m_pgc->Fields().audio[n].stream;
  m_blockView->GetCellView()->SetPreviewAudio(AudioPesStreamId(mode, stream), AudioSubstreamId(mode, stream), n);
}

// The control entries are 32: a track number from a pane is checked against them.
void CPgcView::PreviewSubpictureTrack(int n) {
  if (n < 0 || !m_pgc || !m_blockView || n >= static_cast<int>(std::size(m_pgc->Fields().subpictures))) return;
  CCellView* cellView = m_blockView->GetCellView();
  // The display mode indexes the entry's four streams directly, so its values must follow their
  // order: normal, wide, letterbox, pan-scan. The stream is picked for the mode in force at the
  // time of this call.
  const int mode = cellView->GetDisplayMode();
  cellView->SetPreviewSubpicture(m_pgc->Fields().subpictures[n].streams[mode], n);
}
