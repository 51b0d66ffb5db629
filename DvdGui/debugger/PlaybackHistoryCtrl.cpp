/*
 * Turns the player's stored states into rows and turns clicks and the Up key into requests to the
 * owner. Rebuild needs the player given to Attach and reads the states anew, while SelectState
 * only recolours the rows already there and moves the selection. Rows and states are tied by the
 * absolute number kept in each row's m_data; SelectItem subtracts the dropped count again to get
 * the index it sends.
 */
#include "DvdGui/debugger/PlaybackHistoryCtrl.h"

#include <QKeyEvent>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/VisitNode.h"
#include "Shared/StringHelpers.h"
#include "navplayer/NavPlayer.h"

namespace {

constexpr std::uint32_t kListStyle = 0x400401;
constexpr std::uint32_t kListExStyle = 1;
constexpr int kNarrowColumns = 3;
constexpr int kFitContents = -3;

std::int64_t RowNumber(const CTreeListItem* row) { return static_cast<std::int64_t>(row->m_data); }

// The language code carries its first letter in the high byte and the second in the low byte, so
// 0x656E with PGC 2 becomes "en/PGC 2".
std::string UnitPgcText(const CDvdNode& unit, const CPgc& pgc) {
  const std::uint16_t code = unit.GetLanguageCode();
  const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return FormatText("%s/PGC %d", LanguageCodeText(letters).c_str(), pgc.GetNumber());
}

}  // namespace

CPlaybackHistoryCtrl::CPlaybackHistoryCtrl() { setObjectName("Playback history"); }

bool CPlaybackHistoryCtrl::CreateList(QWidget* parent) {
  if (!Create(0, QRect(), parent, kListId)) return false;
  SetStyle(kListStyle);
  SetExStyle(kListExStyle);
  for (int c = 0; c < kNarrowColumns; ++c) InsertColumn("", 0, 10, -1, 10);
  InsertColumn("States", 0, 200);
  return true;
}

void CPlaybackHistoryCtrl::Attach(CNavPlayer* player, QWidget* owner) {
  m_player = player;
  m_owner = owner;
  DeleteAllItems();
}

// The kind of the PGC's parent decides the texts: the VMG itself means the first-play PGC, a
// language unit a menu, a PGC list a title. Both texts stay empty when the PGC, its parent or the
// owner above is missing.
void CPlaybackHistoryCtrl::GetStateDomainText(const CNavPlayerState& state, std::string& domain, std::string& pgcText) {
  domain.clear();
  pgcText.clear();
  const CPgc* pgc = state.GetCurrentPgc();
  const CDvdNode* parent = pgc ? pgc->GetParent() : nullptr;
  if (!parent) return;
  VisitNode(
      *parent,
      [&](const CVmg&) {
        domain = "VMG";
        pgcText = "FP";
      },
      [&](const CLanguageUnit& unit) {
        const CDvdNode* list = unit.GetParent();
        const CDvdNode* owner = list ? list->GetParent() : nullptr;
        if (!owner) return;
        // A menu's owner sits two levels above its language unit; the PGC text is set only when
        // that owner is a VMG or a VTS.
        const bool known = VisitNode(
            *owner, [&](const CVmg&) { domain = "VMG"; },
            [&](const CVts& vts) { domain = FormatText("VTSM %d", vts.GetNumber()); });
        if (known) pgcText = UnitPgcText(unit, *pgc);
      },
      [&](const CPgcList& list) {
        const CVts* owner = NodeOfClass<CVts>(list.GetParent());
        if (!owner) return;
        domain = owner->GetPath();
        pgcText = FormatText("TT %d/PGC %d", pgc->Fields().category & kTitleNumberMask, pgc->GetNumber());
      });
}

void CPlaybackHistoryCtrl::Rebuild() {
  if (!m_player) return;
  const bool visible = isVisible();
  if (visible) SetRedraw(false);
  DeleteAllItems();
  std::string lastDomain, lastPgc;
  CTreeListItem* current = nullptr;
  const std::int64_t dropped = m_player->GetDroppedStates();
  for (std::int32_t i = 0; i < m_player->GetStateCount(); ++i) {
    const CNavPlayerState& state = *m_player->GetState(i);
    // With 100 states dropped, index 5 gets number 105.
    const std::int64_t number = dropped + i;
    std::string text, label, domain, pgc;
    state.GetLocationText(text, label);
    GetStateDomainText(state, domain, pgc);
    // Domain and PGC are written only where they change. A new domain brings its PGC text along
    // even if that is unchanged: "VTSM 1", "en/PGC 2" followed by "VTSM 2", "en/PGC 2" shows both
    // columns again.
    if (domain == lastDomain) {
      domain.clear();
      if (pgc != lastPgc)
        lastPgc = pgc;
      else
        pgc.clear();
    } else {
      lastDomain = domain;
      lastPgc = pgc;
    }
    // Notes go in before their state's row, which is therefore the last row with that number;
    // SelectState relies on this order.
    if (m_showNotes)
      for (const std::string& note : state.notes) {
        CTreeListItem* row = InsertItem("");
        row->m_data = static_cast<std::uintptr_t>(number);
        row->SetText("    " + note, kStatesColumn);
        SetRowColours(row, number, false);
      }
    CTreeListItem* row = InsertItem(domain);
    row->m_data = static_cast<std::uintptr_t>(number);
    row->SetText(pgc, 1);
    row->SetText(text, kStatesColumn);
    SetRowColours(row, number, true);
    if (i == m_player->GetCurrentIndex()) current = row;
  }
  if (current) EnsureVisible(current, kStatesColumn);
  for (int c = 0; c < kNarrowColumns; ++c) SetColumnWidth(c, kFitContents, 10);
  // The stretched "States" column never gets narrower than its longest line: where the pane is
  // narrower the list scrolls sideways, and a list without a size yet keeps its lines whole.
  const int states = GetWidthForAllRows(kStatesColumn);
  SetColumnWidth(kStatesColumn, states, states);
  if (visible) SetRedraw(true);
  viewport()->update();
}

void CPlaybackHistoryCtrl::SetRowColours(CTreeListItem* row, std::int64_t number, bool isStateRow) {
  row->ClearTextColor(-1);
  row->ClearBkColor(-1);
  if (!m_player) return;
  const std::int64_t current = std::int64_t(m_player->GetDroppedStates()) + m_player->GetCurrentIndex();
  if (number == current) {
    row->SetTextColor(kCurrentText, -1);
    row->SetBkColor(isStateRow ? kCurrentBack : kCurrentNoteBack, -1);
    return;
  }
  // The band follows the absolute number, so notes share the band of their state and the stripes
  // do not flip when old states are dropped.
  row->SetBkColor(GetColor(number % 2 ? kColorZebraOdd : kColorZebraEven), -1);
  if (number > current || !isStateRow) row->SetTextColor(kGreyText, -1);
}

void CPlaybackHistoryCtrl::SelectState(std::int32_t index) {
  if (!m_player) return;
  const std::int64_t wanted = std::int64_t(m_player->GetDroppedStates()) + index;
  CTreeListItem* target = nullptr;
  for (CTreeListItem* row = GetFirstItem(); row; row = row->GetNextSibling()) {
    CTreeListItem* next = row->GetNextSibling();
    // The last row of a run of equal numbers is the state row: in 4, 4, 4, 5 the third row is
    // state 4 and the two before it are its notes.
    const bool stateRow = !next || RowNumber(next) != RowNumber(row);
    SetRowColours(row, RowNumber(row), stateRow);
    // Later matches overwrite earlier ones, so the target ends up as the state row and not one of
    // its notes.
    if (RowNumber(row) == wanted) target = row;
  }
  // The call names the base class because the override here selects nothing and would only send
  // the owner another request.
  if (target) CTreeListCtrl::SelectItem(target, kStatesColumn, false, false);
  viewport()->update();
}

std::intptr_t CPlaybackHistoryCtrl::NotifyOwner(std::int32_t code, std::int32_t index) {
  CHistoryNotify notice;
  notice.index = index;
  return CNotifyReceiver::SendToOwner(m_owner, this, GetDlgCtrlID(), code, &notice.hdr);
}

int CPlaybackHistoryCtrl::SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift) {
  if (item && m_player && IsOwnItem(item))
    NotifyOwner(kGoToState, static_cast<std::int32_t>(RowNumber(item) - m_player->GetDroppedStates()));
  return 0;
}

// Up goes to the previous state rather than the previous row. From state 5 with two notes it
// passes both notes and lands on the row of state 4, the first one met with a smaller number. At
// the first state nothing is found and the base class handles the key.
bool CPlaybackHistoryCtrl::ProcessKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    CTreeListItem* caret = GetCaretItem();
    if ((GetStyle() & TLS_MULTISELECT) || !caret) caret = GetFirstSelectedItem() ? GetFirstSelectedItem() : caret;
    if (caret) {
      for (CTreeListItem* row = caret->GetPrevSibling(); row; row = row->GetPrevSibling())
        if (RowNumber(row) < RowNumber(caret)) {
          SelectItem(row, kStatesColumn, false, false);
          return true;
        }
    }
  }
  return CTreeListCtrl::ProcessKey(event);
}
