/*
 * Lists a domain's tracks as a two-level tree, with the streams the PGCs map each track to below
 * it, and runs the track commands. SetBlocks rebuilds the rows with Fill, then RefreshSizes writes
 * the sizes and tells whether a scan is still at work, which selects the fast refresh timer or the
 * slow watch timer. Commands come from the context menu, a double-click or the keyboard; each sets
 * m_current first, then OnCommand or OnEdit acts on it. An edit that succeeds goes through
 * SetBlocks again, so row pointers do not outlive it.
 */
#include "DvdGui/structure/TracksView.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/ListColumnWidths.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kListStyle = TLS_TREE | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_HEADER | TLS_HGRID |
                                     TLS_VGRID | TLS_LINES | TLS_BUTTONS | TLS_IMAGES | TLS_HEADERFLAG8;
constexpr std::uint32_t kListExStyle = TLXS_STRETCHLAST | TLXS_PAINTEMPTY;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr int kDefaultWidth = 150;
constexpr int kMinimumWidth = 50;
// Both periods are in milliseconds: the first applies while a scan is changing the sizes, the
// second while the pane only waits for one to start.
constexpr int kRefreshPeriod = 200;
constexpr int kWatchPeriod = 1000;
constexpr int kFrames = 8;
constexpr int kExpand = 0;
constexpr int kCollapse = 1;
const char* const kCaptions[4] = {"Tracks", "Size", "Info", ""};

std::string Format(const char* format, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The eight frames of the busy mark: a dot running round a circle.
QImage BusyFrames() {
  // One strip of 128 by 16 pixels holds the eight frames side by side. The magenta ground is the
  // colour Create names as transparent when it adds the strip.
  QImage strip(16 * kFrames, 16, QImage::Format_ARGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < kFrames; ++f) {
    for (int d = 0; d < kFrames; ++d) {
      // The dots sit 45 degrees apart, and frame f darkens dot f. In frame 2 that is the dot at 90
      // degrees, centred at (40, 13), which is the bottom of the circle as y grows downwards.
      const double angle = d * 3.14159265 / 4;
      const int shade = d == f ? 40 : 190;
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(shade, shade, shade));
      painter.drawEllipse(QPointF(16 * f + 8 + 5 * std::cos(angle), 8 + 5 * std::sin(angle)), 1.6, 1.6);
    }
  }
  return strip;
}

}  // namespace

CTracksView::CTracksView(const Kind& kind) : m_kind(kind), m_images(16, 16) {
  setObjectName(kind.name);
  // The timers only get their periods here; StartTimers decides which of them runs.
  m_refreshTimer.setInterval(kRefreshPeriod);
  m_watchTimer.setInterval(kWatchPeriod);
  QObject::connect(&m_refreshTimer, &QTimer::timeout, this, [this] { OnRefreshTimer(); });
  QObject::connect(&m_watchTimer, &QTimer::timeout, this, [this] { OnWatchTimer(); });
}

CTracksView::~CTracksView() = default;

// A call when the list already exists changes nothing. The owner is the window that receives the
// stream selection notices; without one, the parent does.
bool CTracksView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner) {
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  m_owner = owner ? owner : parent;
  if (m_images.Add(BusyFrames(), qRgb(255, 0, 255)) < 0) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, m_kind.listId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->SetImageList(&m_images);
  m_list->SetFont(nullptr);
  // The fourth column has no caption, starts with no width and has no setting to save it in, so
  // the loops over widths stop at three.
  for (int c = 0; c < 4; ++c) m_list->InsertColumn(kCaptions[c], kTextColumnFormat, c < 3 ? kDefaultWidth : 0);
  for (int c = 0; c < 3; ++c) RestoreColumnWidth(*m_list, c, m_kind.widthSettings[c], kDefaultWidth, kMinimumWidth);
  // The list and its viewport are both watched, so eventFilter sees a key whichever of the two
  // receives it.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

void CTracksView::SetListFont(const QFont* font) {
  if (m_list) m_list->SetFont(font);
}

void CTracksView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) m_list->setGeometry(rect());
}

// Null means that no block list is shown; the methods below test for it before they touch any
// record.
CStreamSet* CTracksView::Streams() const { return m_blocks ? &m_blocks->GetStreamSet() : nullptr; }

bool CTracksView::IsEditable() const { return m_blocks && m_blocks->IsEditable(); }

std::uint32_t CTracksView::GetTrackLimit() const {
  const CStreamSet* streams = Streams();
  return streams ? GetRecordLimit(*streams) : 0;
}

// Collects the PGCs of the domain in tree order. A container made of language units contributes
// the PGC list of every unit, and a plain PGC list contributes its own; without a container the
// result is empty. The pointers are borrowed from the tree, so they are for immediate use only.
std::vector<const CPgc*> CTracksView::ContainerPgcs() const {
  std::vector<const CPgc*> pgcs;
  CDvdNode* container = m_blocks ? m_blocks->GetPgcContainer() : nullptr;
  auto addList = [&pgcs](const CPgcList& list) {
    for (std::uint32_t p = 0; p < list.GetCount(); ++p) pgcs.push_back(list.GetPgc(p));
  };
  if (container)
    VisitNode(
        *container,
        [&](CLanguageUnitList& units) {
          for (std::uint32_t u = 0; u < units.GetCount(); ++u) addList(*units.GetUnit(u));
        },
        addList);
  return pgcs;
}

// ---------------------------------------------------------------------------------------------------
// Rows and sizes

void CTracksView::SetBlocks(CAngleBlockList* list, const CListViewStateEx* state) {
  // The timers stop before the rows go, and the old state is read while those rows still exist.
  // Without a given state it is put back at the end, which keeps the selection and the collapsed
  // tracks across an edit.
  StopSearchTimer();
  const CListViewStateEx saved = GetViewState();
  m_blocks = list;
  m_scans = list ? CScanWatch(*list) : CScanWatch();
  Fill();
  // The sizes are written into the rows, so Fill must have run; the result tells which timer to
  // start.
  StartTimers(RefreshSizes());
  SetViewState(state ? *state : saved);
}

void CTracksView::Fill() {
  if (!m_list) return;
  // The current row is about to be deleted, so the pointer is dropped first.
  m_current = nullptr;
  m_list->SetRedraw(false);
  m_list->DeleteAllItems();
  if (const CStreamSet* streams = Streams()) {
    // The streams each track is mapped to, from one walk of the PGCs for all the tracks.
    const std::uint32_t tracks = GetRecordCount(*streams);
    // Bit s of masks[t] says that some PGC maps track t to stream s. If one PGC uses stream 0 for
    // the track and another stream 2, the mask is 1 | 4 = 5 and the track gets two stream rows.
    std::vector<std::uint32_t> masks(tracks, 0);
    for (const CPgc* pgc : ContainerPgcs())
      for (std::uint32_t t = 0; t < tracks; ++t) masks[t] |= TrackStreams(*pgc, *streams, t);
    for (std::uint32_t t = 0; t < tracks; ++t) {
      CTreeListItem* row = m_list->InsertItem(Format(" Track %u ", t));
      // The number kept in m_data identifies the row. Commands and saved states use it because row
      // pointers do not survive a refill.
      row->m_data = t;
      row->SetText(TrackInfo(*streams, t), 2);
      const std::uint32_t mask = masks[t];
      for (std::uint32_t s = 0; s < m_kind.streams; ++s) {
        if (!((mask >> s) & 1)) continue;
        // A stream row has nothing under it, and says so: no expand box.
        CTreeListItem* child = m_list->InsertItem(Format(" Stream %u ", s), TLIS_EXPANDEDONCE, row);
        child->m_data = s;
        child->SetText("     " + StreamIdText(*streams, t, s), 2);
      }
      m_list->Expand(row, kExpand);
    }
  }
  for (int c = 0; c < 3; ++c) FitUnsavedColumnWidth(*m_list, c, m_kind.widthSettings[c], kDefaultWidth, kMinimumWidth);
  m_list->SetRedraw(true);
}

// Depends on m_sizesExact as it stands at the call, so RefreshSizes must update the flag before it
// formats a size.
std::string CTracksView::SizeText(std::uint64_t bytes) const {
  return m_sizesExact ? FormatMegabytes(bytes) : FormatMegabytesCeil(bytes) + " (est)";
}

// Returns whether a scan is still at work. A stream listed under two tracks counts in the sum of
// both.
bool CTracksView::RefreshSizes() {
  // The flag starts as true even when there is nothing to show, and one estimate below is enough
  // to clear it.
  m_sizesExact = true;
  if (!m_blocks || !m_list) return false;
  const bool preliminaryDone = m_scans.IsPreliminaryScanDone();
  bool searching = !preliminaryDone || m_scans.IsExactScanRunning();
  for (CTreeListItem* track = m_list->GetFirstItem(); track; track = track->GetNextSibling()) {
    std::uint64_t sum = 0;
    for (CTreeListItem* stream = track->GetFirstChild(); stream; stream = stream->GetNextSibling()) {
      bool exact = true;
      const std::uint64_t size = StreamSize(static_cast<std::uint32_t>(stream->m_data), exact);
      // Once one size is an estimate, every later size of the refresh says so.
      m_sizesExact = m_sizesExact && exact;
      stream->SetText(SizeText(size), 1);
      sum += size;
    }
    // The sum is formatted after its streams, so one estimated stream marks its track too. If
    // track 0 is exact and a stream of track 1 is not, track 0 has no "(est)" but track 1 and all
    // later rows do.
    track->SetText(SizeText(sum), 1);
  }
  // An exact scan whose every size is exact already has nothing left to find.
  if (m_sizesExact && searching && preliminaryDone) {
    m_blocks->StopScan();
    searching = false;
  }
  // The frame runs from 0 to 7 and round again, one step per refresh. The marks need a second loop
  // because searching is final only after all sizes have been read.
  if (searching) m_frame = (m_frame + 1) % kFrames;
  for (CTreeListItem* track = m_list->GetFirstItem(); track; track = track->GetNextSibling()) {
    track->SetImages(m_frame, m_frame, m_frame, m_frame);
    track->ShowImage(searching);
  }
  return searching;
}

void CTracksView::StartTimers(bool searching) {
  // Both timers stop first, so at most one of them runs. Without a block list neither does.
  m_refreshTimer.stop();
  m_watchTimer.stop();
  if (!m_blocks) return;
  (searching ? m_refreshTimer : m_watchTimer).start();
}

void CTracksView::StopSearchTimer() {
  m_refreshTimer.stop();
  m_watchTimer.stop();
}

// The fast timer keeps repeating by itself; once the scan has ended, the slow one takes over.
void CTracksView::OnRefreshTimer() {
  if (!m_blocks) return;
  const bool searching = RefreshSizes();
  m_list->viewport()->update();
  if (!searching) StartTimers(false);
}

// Notices scans that this pane did not start, and a finished exact scan whose results are not yet
// shown. It only switches to the fast timer, whose next tick reads the sizes.
void CTracksView::OnWatchTimer() {
  if (!m_blocks) return;
  // From the data sets the blocks play, not from every block: the cost of a tick does not grow with
  // the disc.
  if (!m_scans.IsPreliminaryScanDone() || m_scans.IsExactScanRunning() ||
      (!m_sizesExact && m_scans.IsExactScanComplete()))
    StartTimers(true);
}

// ---------------------------------------------------------------------------------------------------
// State

CListViewStateEx CTracksView::GetViewState() const {
  // Tracks are recorded by number. With "Stream 3" under "Track 1" selected, track is 1 and entry
  // is 3; with the track row itself selected, entry is -1. The screen row is saved too, so the
  // list can be scrolled back to the same place.
  CListViewStateEx state;
  if (!m_list) return state;
  for (CTreeListItem* track = m_list->GetFirstItem(); track; track = track->GetNextSibling())
    if (!track->IsExpanded()) state.collapsed.Add(static_cast<std::uint32_t>(track->m_data));
  if (CTreeListItem* row = m_list->GetFirstSelectedItem()) {
    state.row = m_list->GetItemScreenRow(row);
    // A track row can still have a parent, the list's root item, so a parent alone does not make
    // it a stream row.
    const bool child = row->GetParent() && row->GetParent() != m_list->GetRootItem();
    state.track = static_cast<std::int32_t>(child ? row->GetParent()->m_data : row->m_data);
    state.entry = child ? static_cast<std::int32_t>(row->m_data) : -1;
  }
  return state;
}

void CTracksView::SetViewState(const CListViewStateEx& state) {
  if (!m_list) return;
  // Expansion is restored first, since it decides where the rows lie when the list is scrolled
  // below.
  for (CTreeListItem* track = m_list->GetFirstItem(); track; track = track->GetNextSibling())
    m_list->Expand(track, state.collapsed.Find(static_cast<std::uint32_t>(track->m_data)) >= 0 ? kCollapse : kExpand);
  CTreeListItem* row = m_list->FindItemByData(static_cast<std::uintptr_t>(state.track), nullptr);
  // If the stream is no longer under the track, the track row is selected instead.
  if (row && state.entry >= 0)
    if (CTreeListItem* stream = m_list->FindItemByData(static_cast<std::uintptr_t>(state.entry), row)) row = stream;
  if (row) {
    m_list->SelectItem(row, 0, false, false);
    m_list->ScrollItemToRow(row, state.row);
  }
  m_list->viewport()->update();
}

void CTracksView::SelectLocation(const CFieldRef& where) {
  const CStreamSet* streams = Streams();
  // The reference must point into this very stream set and name the field of this kind of track;
  // its index is then the track number.
  if (!streams || !where.IsWithin(streams) || where.m_fieldId != m_kind.field) return;
  for (CTreeListItem* track = m_list->GetFirstItem(); track; track = track->GetNextSibling())
    if (track->m_data == where.m_index) {
      m_list->SelectItem(track, 0, false, false);
      if (parentWidget()) parentWidget()->setFocus();
      m_list->setFocus();
      return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Commands

int CTracksView::CurrentTrack() const {
  // For a stream row this is the track above it, so commands work on whole tracks; -1 means that
  // no row is current.
  if (!m_current) return -1;
  const bool child = m_current->GetParent() && m_current->GetParent() != m_list->GetRootItem();
  return static_cast<int>(child ? m_current->GetParent()->m_data : m_current->m_data);
}

std::unique_ptr<QMenu> CTracksView::BuildContextMenu(CTreeListItem* current) {
  // Stored before the menu is shown, because the chosen command reads its track from here.
  m_current = current;
  const CStreamSet* streams = Streams();
  // Without a stream set there is nothing to act on, and the caller then shows no menu.
  if (!streams) return nullptr;
  const bool editable = IsEditable();
  const bool row = m_current != nullptr;
  const int first = m_kind.firstId;
  auto menu = std::make_unique<QMenu>(this);
  AddMenuItem(menu.get(), first + kDisable, m_kind.disableText, "", row && editable, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), first + kDelete, "Delete &tracks from selected", "", editable, false);
  AddMenuItem(menu.get(), first + kAdd, "&Add track", "", GetRecordCount(*streams) < GetTrackLimit() && editable,
              false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), first + kEdit, "&Edit track ...", "Space", row && editable, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), first + kCopy, "&Copy tracks info", "Ctrl+C", true, false);
  AddMenuItem(menu.get(), first + kPaste, "&Paste tracks info", "Ctrl+V", HasCopy() && editable, false);
  AddMenuSeparator(menu.get());
  // One command id serves three states: greyed out during the preliminary scan, "Find" when no
  // exact scan runs or all sizes are exact, and "Stop" otherwise. OnSearch asks for the scan state
  // again when the command arrives, so the text does not decide what happens.
  const bool preliminaryDone = m_scans.IsPreliminaryScanDone();
  const bool running = m_scans.IsExactScanRunning();
  if (!preliminaryDone)
    AddMenuItem(menu.get(), first + kSearch, "&Preliminary search", "", false, false);
  else if (m_sizesExact || !running)
    AddMenuItem(menu.get(), first + kSearch, "&Find exact stream sizes", "", !m_sizesExact, false);
  else
    AddMenuItem(menu.get(), first + kSearch, "&Stop search", "", true, false);
  AddMenuItem(menu.get(), first + kRefresh, "&Refresh", "F5", !m_sizesExact, false);
  return menu;
}

void CTracksView::OnCommand(int id) {
  // The ids of a pane are consecutive offsets from its firstId, so one switch serves every kind of
  // track; other ids fall through to the default.
  switch (id - m_kind.firstId) {
    case kDisable: OnDisable(); break;
    case kDelete: OnDelete(); break;
    case kAdd: OnAdd(); break;
    case kEdit: OnEdit(); break;
    case kCopy:
      if (const CStreamSet* streams = Streams()) Copy(*streams);
      break;
    case kPaste: OnPaste(); break;
    case kSearch: OnSearch(); break;
    case kRefresh:
      // Only reads the sizes known so far; it starts no scan.
      RefreshSizes();
      if (m_list) m_list->viewport()->update();
      break;
    default: break;
  }
}

void CTracksView::Finish() {
  if (m_list) m_list->setFocus();
}

void CTracksView::OnDisable() {
  const int track = CurrentTrack();
  if (!IsEditable() || track < 0 || !m_blocks->GetPgcContainer()) return;
  // The rows are rebuilt only if the tracks really changed.
  if (DisableDomainTrack(*m_blocks, m_kind.track, static_cast<std::uint32_t>(track))) SetBlocks(m_blocks, nullptr);
  Finish();
}

void CTracksView::OnDelete() {
  // The number is taken now because SetBlocks clears m_current; it is needed again for the
  // selection afterwards.
  const int track = CurrentTrack();
  if (!IsEditable() || track < 0 || !m_blocks->GetPgcContainer()) return;
  if (DeleteDomainTracksFrom(*m_blocks, m_kind.track, static_cast<std::uint32_t>(track))) {
    SetBlocks(m_blocks, nullptr);
    // Deleting from track 3 onwards leaves track 2 as the last one, and that row is selected.
    m_list->SelectItemByData(static_cast<std::uintptr_t>(track - 1), nullptr);
  }
  Finish();
}

void CTracksView::OnAdd() {
  CStreamSet* streams = Streams();
  // True only with a block list, so streams cannot be null beyond this line.
  if (!IsEditable()) return;
  const std::uint32_t count = GetRecordCount(*streams);
  if (count >= GetTrackLimit()) return;
  std::vector<std::uint8_t> record;
  // The last track's record serves as the starting point for the new one; the first track starts
  // from none. Nothing is added unless the dialog ends with OK.
  if (RunAttributesDialog(count > 0 ? RecordBytes(*streams, count - 1) : nullptr, record) &&
      AddDomainTrack(*m_blocks, m_kind.track, record))
    SetBlocks(m_blocks, nullptr);
  // The old count is the number of the new track: with two tracks before, the new one is track 2.
  m_list->SelectItemByData(count, nullptr);
  Finish();
}

void CTracksView::OnEdit() {
  CStreamSet* streams = Streams();
  const int track = CurrentTrack();
  if (!IsEditable() || track < 0) return;
  std::vector<std::uint8_t> record;
  // The dialog gives back a new record in its own vector, so the stream set changes only through
  // EditDomainTrack and only after OK.
  if (RunAttributesDialog(RecordBytes(*streams, static_cast<std::uint32_t>(track)), record) &&
      EditDomainTrack(*m_blocks, m_kind.track, static_cast<std::uint32_t>(track), record))
    SetBlocks(m_blocks, nullptr);
  Finish();
}

void CTracksView::OnPaste() {
  if (!IsEditable() || !HasCopy()) return;
  if (PasteDomainTracks(*m_blocks, m_kind.track)) SetBlocks(m_blocks, nullptr);
  Finish();
}

void CTracksView::OnSearch() {
  if (!m_blocks) return;
  // Works as a toggle. The timers are left alone: if the slow one is running, its next tick sees
  // the scan and switches to the fast one.
  if (m_scans.IsExactScanRunning())
    m_blocks->StopScan();
  else
    m_blocks->StartExactScan();
  if (m_kind.refreshAfterSearch) {
    RefreshSizes();
    m_list->viewport()->update();
  }
}

// ---------------------------------------------------------------------------------------------------
// Input

std::intptr_t CTracksView::OnNotify(std::uintptr_t id, NMHDR* header) {
  // Notices from controls other than the list are not for this pane.
  if (id != m_kind.listId || !header) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  switch (header->code) {
    case TLN_DBLCLK:
      if (notice->item) {
        m_current = notice->item;
        OnEdit();
      }
      break;
    case TLN_RCLICK:
      if (std::unique_ptr<QMenu> menu = BuildContextMenu(notice->item)) {
        // QMenu::exec takes global coordinates, so the notice has to carry the click position in
        // those. The menu stays alive until the command has run.
        QAction* chosen = menu->exec(QPoint(notice->value1, notice->value2));
        if (chosen) OnCommand(GetMenuCommandId(chosen));
      }
      break;
    case TLN_COLUMNRESIZED:
      // Only the first three columns have a setting for their width.
      if (notice->column >= 0 && notice->column < 3)
        platform::WriteProfileInt("Settings", m_kind.widthSettings[notice->column],
                                  m_list->GetColumnWidth(notice->column));
      break;
    case TLN_SELCHANGED: {
      CTreeListItem* row = notice->item;
      // An owner that is no CNotifyReceiver gives null here, and the selection is then not
      // reported.
      auto* owner = dynamic_cast<CNotifyReceiver*>(m_owner);
      // A track row names no stream: the preview keeps what it plays.
      if (!row || !owner || !row->GetParent() || row->GetParent() == m_list->GetRootItem()) break;
      CTracksViewNotify out;
      out.hdr.window = this;
      out.hdr.id = CNotifyReceiver::GetControlId(this);
      out.hdr.code = TLN_SELCHANGED;
      // The derived class decides which of the two values holds the track and which the stream.
      // The notice lives on the stack, so the receiver can use it only during the call.
      NoticeValues(static_cast<std::uint32_t>(row->GetParent()->m_data), static_cast<std::uint32_t>(row->m_data), out);
      owner->OnNotify(out.hdr.id, &out.hdr);
      break;
    }
    default: break;
  }
  return 0;
}

bool CTracksView::eventFilter(QObject* watched, QEvent* event) {
  auto ours = [](const QKeyEvent& k) {
    const bool ctrl = k.modifiers() & Qt::ControlModifier;
    return k.key() == Qt::Key_Space || k.key() == Qt::Key_F5 || (ctrl && (k.key() == Qt::Key_C || k.key() == Qt::Key_V));
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, ours);
  if (!key) return QWidget::eventFilter(watched, event);
  // Keys that are not the pane's own go on to the list. Those that are get swallowed below, so the
  // list does not act on them as well.
  if (!ours(*key)) return false;
  // A key has no row of its own, so the selected row becomes the current one.
  m_current = m_list->GetFirstSelectedItem();
  const int first = m_kind.firstId;
  if (key->type() == QEvent::KeyPress) {
    // C and V get this far only with Ctrl held, as the test above demands it.
    if (key->key() == Qt::Key_C) OnCommand(first + kCopy);
    if (key->key() == Qt::Key_V) OnCommand(first + kPaste);
    if (key->key() == Qt::Key_F5) OnCommand(first + kRefresh);
  } else if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
    OnCommand(first + kEdit);
  }
  return true;
}
