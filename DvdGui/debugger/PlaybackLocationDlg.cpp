/*
 * Shows one stored state as a line of location text above a stack of three views: notes, command
 * list and cell preview. ShowStep picks the view from the node and field of the state's location,
 * and for a preview the angle, button, audio and sub-picture streams are derived from the state's
 * system registers. The step buttons move nothing themselves but send a code to the owner.
 * SetOwner has to come first, since ShowStep returns at once without a player.
 */
#include "DvdGui/debugger/PlaybackLocationDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "controls/NotifyReceiver.h"
#include "navplayer/NavPlayer.h"

namespace {

struct StepButton {
  const char* text;
  QStyle::StandardPixmap image;
};
// In code order.
const StepButton kStepButtons[4] = {
    {"Goto first debug step", QStyle::SP_MediaSkipBackward},
    {"Undo last debug step", QStyle::SP_MediaSeekBackward},
    {"Redo last undone debug step", QStyle::SP_MediaSeekForward},
    {"Goto last debug step", QStyle::SP_MediaSkipForward},
};

constexpr std::uint16_t kSubpictureShown = 0x40;
constexpr std::uint16_t kSubpictureStreamMask = 0x1F;
constexpr std::uint32_t kMaxAudioChoice = 7;

// The const_cast is there only to reach GetStreamSet; the result is const again, so callers can
// read the streams but not change them. A PGC outside an angle block list gives null.
const CStreamSet* DomainStreams(const CPgc& pgc) {
  const CAngleBlockList* blocks = pgc.GetAngleBlockList();
  return blocks ? &const_cast<CAngleBlockList*>(blocks)->GetStreamSet() : nullptr;
}

// A missing cell, block or stream set counts as not wide.
bool IsWide(const CVobCell* cell) {
  const auto* block = cell ? cell->GetAngleBlock() : nullptr;
  const CStreamSet* streams = block ? block->GetStreamSet() : nullptr;
  return streams && streams->m_video.IsWide();
}

}  // namespace

CPlaybackLocationDlg::CPlaybackLocationDlg(QWidget* parent, CPreviewPort* port) : QWidget(parent) {
  setObjectName("Playback location");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* line = new QHBoxLayout;
  line->addWidget(new QLabel("Location", this));
  m_location = new QLineEdit(this);
  m_location->setObjectName("Location");
  m_location->setReadOnly(true);
  line->addWidget(m_location, 1);
  for (int i = 0; i < 4; ++i) {
    m_buttons[i] = new QToolButton(this);
    m_buttons[i]->setIcon(style()->standardIcon(kStepButtons[i].image));
    m_buttons[i]->setToolTip(kStepButtons[i].text);
    m_buttons[i]->setObjectName(kStepButtons[i].text);
    // Button i sends code i + 1 and ShowStep enables button code - 1, so the table, the array and
    // the LOCATION_ codes must keep the same order.
    const std::int32_t code = i + 1;
    connect(m_buttons[i], &QToolButton::clicked, this, [this, code] { SendStepCommand(code); });
    line->addWidget(m_buttons[i]);
  }
  layout->addLayout(line);

  m_views = new QStackedWidget(this);
  m_notes = new QLabel("Playback started", m_views);
  m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_views->addWidget(m_notes);
  m_commands = new CCommandListCtrl(true);
  m_commands->Create("Cmds View", m_views, nullptr, kCommandListId);
  m_views->addWidget(m_commands);
  m_cellView = new CCellView(true, true, port);
  m_cellView->Create("Cell View", 0, QRect(), m_views, kCellViewId);
  m_views->addWidget(m_cellView);
  // The pane stands on its start text until ShowStep first picks a view.
  m_views->setCurrentWidget(m_notes);
  layout->addWidget(m_views, 1);
}

CPlaybackLocationDlg::~CPlaybackLocationDlg() = default;

void CPlaybackLocationDlg::SetOwner(CNavPlayer* player, QWidget* owner) {
  m_player = player;
  m_owner = owner;
  // The preview's notices go straight to the owner and do not pass through this pane.
  m_cellView->SetNotifyTarget(owner);
}

// A null font puts the command list back to the default font and is handed on to the preview as
// null, but leaves the pane's own font as it was.
void CPlaybackLocationDlg::SetFont(const QFont* font) {
  m_commands->setFont(font ? *font : QFont());
  m_cellView->SetViewFont(font);
  if (font) QWidget::setFont(*font);
}

std::intptr_t CPlaybackLocationDlg::SendStepCommand(std::int32_t code) {
  NMHDR header;
  return CNotifyReceiver::SendToOwner(m_owner, this, kPaneId, code, &header);
}

void CPlaybackLocationDlg::SetLocationText(const std::string& text) {
  m_location->setText(QString::fromStdString("  " + text));
}

// The two blanks SetLocationText puts in front are returned too: "undefined" comes back as "
// undefined".
std::string CPlaybackLocationDlg::GetLocationText() const { return m_location->text().toStdString(); }
std::string CPlaybackLocationDlg::GetNotesText() const { return m_notes->text().toStdString(); }
QWidget* CPlaybackLocationDlg::GetVisibleView() const { return m_views->currentWidget(); }

// Page and preview flag change together here, so switching the page directly would leave the flag
// wrong.
void CPlaybackLocationDlg::ShowView(QWidget* view, bool preview) {
  m_previewShown = preview;
  m_views->setCurrentWidget(view);
}

void CPlaybackLocationDlg::ShowStep(std::int32_t index) {
  if (!m_player) return;
  const std::int32_t count = m_player->GetStateCount();
  // With three states and index 0, the first two buttons are off and the last two on. This is done
  // before the state is looked up, so the buttons are updated even when the index has no state.
  m_buttons[LOCATION_FIRST_STEP - 1]->setEnabled(index > 0);
  m_buttons[LOCATION_PREVIOUS_STEP - 1]->setEnabled(index > 0);
  m_buttons[LOCATION_NEXT_STEP - 1]->setEnabled(index + 1 < count);
  m_buttons[LOCATION_LAST_STEP - 1]->setEnabled(index + 1 < count);
  const CNavPlayerState* s = m_player->GetState(index);
  if (!s) return;
  CDvdNode* node = s->location.m_node;
  if (!node) {
    ShowNotes(s->notes);
    SetLocationText("undefined");
    return;
  }
  // A node of another kind, or a block without a PGC at a field other than the cell, leaves the
  // earlier view in place; only the location text changes.
  VisitNode(
      *node, [&](CCommandGroup& commands) { ShowCommands(&commands, s->location); },
      [&](CPgcBlock& block) {
        CPgc* pgc = block.GetPgc();
        if (s->location.m_fieldId == LOC_CELL) {
          // The angle register counts from 1. The cast to eight bits turns 0 into 255, which the
          // range check sends to the first angle; 2 in a block of three angles gives entry 1.
          std::uint32_t angle = static_cast<std::uint8_t>(s->registers.sprm[SPRM_ANGLE] - 1);
          if (angle >= block.GetAngleEntryCount()) angle = 0;
          ShowCellPreview(*s, block.GetCell(angle), static_cast<std::uint32_t>(s->location.m_index));
        } else if (pgc) {
          ShowCommands(&pgc->GetCellCommands(), s->location);
        }
      });
  SetLocationText(s->location.GetText());
}

void CPlaybackLocationDlg::ShowCommands(CCommandGroup* group, const CFieldRef& location) {
  // Steps within one group keep the loaded list and only move the selection.
  if (m_commands->GetGroup() != group) m_commands->SetCommands(group, nullptr);
  m_commands->SelectLocation(location, false);
  ShowView(m_commands, false);
}

void CPlaybackLocationDlg::ShowNotes(const std::vector<std::string>& notes) {
  std::string text;
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? "\r\n" : "") + notes[i];
  m_notes->setText(QString::fromStdString(text));
  ShowView(m_notes, false);
}

void CPlaybackLocationDlg::ShowCellPreview(const CNavPlayerState& state, CVobCell* cell, std::uint32_t vobu) {
  CCellViewState start;
  start.vobu = static_cast<std::int32_t>(vobu);
  // The register holds the button number times kButtonUnit: button 2 gives 1 here, and an empty
  // register gives -1.
  start.button = state.registers.sprm[SPRM_HIGHLIGHTED_BUTTON] / kButtonUnit - 1;
  const CPgc* pgc = state.GetCurrentPgc();
  if (pgc) PickAudioStream(state.registers, *pgc, start.audioStreamId, start.audioSubstreamId);
  // The aspect of the cell about to be shown chooses the sub-picture stream of its display mode.
  start.subpictureStream = pgc ? PickSubpictureStream(state.registers, pgc, IsWide(cell)) : 0;
  m_cellView->SetCell(cell, &start);
  ShowView(m_cellView, true);
}

// Takes the cell out of the preview but changes neither the visible page nor the preview flag.
void CPlaybackLocationDlg::ClosePreview() { m_cellView->SetCell(nullptr); }

// Both ids stay 0 when no stream can be picked. A register value of 0 to 7 names the stream
// directly; a higher one starts a search by the preferred language and code extension.
void CPlaybackLocationDlg::PickAudioStream(const CPlayerRegisters& registers, const CPgc& pgc,
                                           std::uint8_t& streamId, std::uint8_t& substreamId) {
  streamId = substreamId = 0;
  const CStreamSet* streams = DomainStreams(pgc);
  if (!streams) return;
  const CPgcFields& fields = pgc.Fields();
  const std::uint32_t count = std::min<std::uint32_t>(streams->GetAudioCount(), 8);
  std::uint32_t n = registers.sprm[SPRM_AUDIO];
  if (n > kMaxAudioChoice) {
    n = 0;
    // Going from the last stream to the first, each language match replaces the one before, and a
    // match of the extension too ends the search. With streams 0 (en, extension 1), 1 (fr) and 2
    // (en, extension 3), asking for en and 3 gives 2, while en and 5 gives 0. With no match n
    // stays 0.
    for (std::uint32_t i = count; i-- > 0;) {
      if (!fields.audio[i].available) continue;
      const CAudioAttr& audio = *streams->GetAudio(i);
      if (audio.GetLanguageCode() != registers.sprm[SPRM_AUDIO_LANGUAGE]) continue;
      n = i;
      if (audio.GetCodeExtension() == registers.sprm[SPRM_AUDIO_EXTENSION]) break;
    }
  }
  // Stream 0, the fallback of the search, is tested here as well, so a set without audio or an
  // unavailable stream ends without ids.
  if (n >= count || !fields.audio[n].available) return;
  const std::uint8_t coding = streams->GetAudio(n)->GetCodingMode();
  // The ids are built from the stream number in the PGC's entry, not from n, which only indexes
  // the entries.
  streamId = AudioPesStreamId(coding, fields.audio[n].stream);
  substreamId = AudioSubstreamId(coding, fields.audio[n].stream);
}

// Bit 0x40 says sub-pictures are shown and the low five bits give the stream: 0x43 asks for stream
// 3, while 0x03 gives kNoSubpicture.
int CPlaybackLocationDlg::PickSubpictureStream(const CPlayerRegisters& registers, const CPgc* pgc, bool wide) {
  const std::uint16_t value = registers.sprm[SPRM_SUBPICTURE];
  if (!(value & kSubpictureShown) || !pgc) return kNoSubpicture;
  const std::uint32_t n = value & kSubpictureStreamMask;
  const CStreamSet* streams = DomainStreams(*pgc);
  if (!streams || n >= streams->GetSubpictureCount()) return kNoSubpicture;
  const CSubpictureControl& entry = pgc->Fields().subpictures[n];
  if (!entry.available) return kNoSubpicture;
  // One sub-picture entry holds separate stream numbers per display mode, so the same choice can
  // give another stream for a wide cell.
  return entry.streams[wide ? 1 : 0];
}
