#include "DvdGui/framework/DockPaneFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

#include "DvdGui/framework/DockingState.h"
#include "controls/AutoHidePanes.h"
#include "platform/qt/Profile.h"

namespace {

constexpr const char* kStateValue = "State";
constexpr int kStateVersion = 1;

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t& pos, std::uint32_t* value) {
  if (bytes.size() < 4 || pos > bytes.size() - 4) return false;
  *value = 0;
  for (int i = 0; i < 4; ++i) *value |= static_cast<std::uint32_t>(bytes[pos + i]) << (8 * i);
  pos += 4;
  return true;
}

// A piece of bytes with its 32-bit length before it.
bool GetPiece(const std::vector<std::uint8_t>& bytes, std::size_t& pos, QByteArray* piece) {
  std::uint32_t length;
  if (!GetLe32(bytes, pos, &length) || length > bytes.size() - pos) return false;
  *piece = QByteArray(reinterpret_cast<const char*>(bytes.data() + pos), static_cast<qsizetype>(length));
  pos += length;
  return true;
}

void PutPiece(std::vector<std::uint8_t>& out, const QByteArray& piece) {
  PutLe32(out, static_cast<std::uint32_t>(piece.size()));
  out.insert(out.end(), piece.begin(), piece.end());
}

Qt::DockWidgetArea AreaOfSide(std::uint32_t side) {
  switch (side) {
    case DOCK_SIDE_TOP: return Qt::TopDockWidgetArea;
    case DOCK_SIDE_RIGHT: return Qt::RightDockWidgetArea;
    case DOCK_SIDE_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
  }
}

}  // namespace

CDockPaneFrame::CDockPaneFrame(const std::string& profile) : m_profile(profile) {
  setWindowFlags(Qt::Widget);
  setObjectName(QString::fromStdString(profile));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  m_autoHide = new CAutoHidePanes(this, [this] { ScheduleSave(); });
  m_saveTimer = new QTimer(this);
  m_saveTimer->setSingleShot(true);
  m_saveTimer->setInterval(kSaveDelayMs);
  connect(m_saveTimer, &QTimer::timeout, this, [this] { SaveLayout(); });
  // A separator dragged between panes ends with the button's release on the frame itself.
  installEventFilter(this);
  // A pane that takes the keyboard focus while it is one of several tabs becomes the selected tab.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { SelectTabOf(now); });
}

void CDockPaneFrame::SelectTabOf(QWidget* focus) {
  for (int i = 0; focus && i < GetPaneCount(); ++i) {
    QDockWidget* bar = GetPane(i).bar;
    if (!bar->isAncestorOf(focus) || m_autoHide->IsAutoHidden(bar)) continue;
    if (!tabifiedDockWidgets(bar).isEmpty()) bar->raise();
    return;
  }
}

CDockPaneFrame::~CDockPaneFrame() = default;

bool CDockPaneFrame::Create(QWidget* parent) {
  setParent(parent, Qt::Widget);
  show();
  return true;
}

void CDockPaneFrame::SetContentWindow(QWidget* content) {
  content->setProperty("controlId", kContentId);
  setCentralWidget(content);
}

std::string CDockPaneFrame::GetProfUisStatePath(const std::string& profile) { return kDockingProfilesKey + profile; }

QDockWidget* CDockPaneFrame::CreateBar(const std::string& caption) {
  auto* bar = new QDockWidget(QString::fromStdString(caption), this);
  bar->setObjectName(QString::fromStdString(caption));
  bar->setProperty("controlId", kFirstBarId + GetPaneCount());
  // Panes have no close button: they move, float, tab and auto-hide.
  bar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  bar->setAllowedAreas(Qt::AllDockWidgetAreas);
  m_autoHide->Manage(bar);
  bar->installEventFilter(this);
  addDockWidget(Qt::LeftDockWidgetArea, bar);
  connect(bar, &QDockWidget::dockLocationChanged, this, [this] { ScheduleSave(); });
  connect(bar, &QDockWidget::topLevelChanged, this, [this] { ScheduleSave(); });
  return bar;
}

bool CDockPaneFrame::LoadLayout() {
  m_loading = true;
  std::vector<std::uint8_t> state;
  bool restored = platform::GetProfileBinary(GetProfUisStatePath(m_profile), kStateValue, &state) &&
                  SetBarState(state);
  if (!restored) DefaultLayout();
  m_loading = false;
  m_saveTimer->stop();
  return true;
}

void CDockPaneFrame::DefaultLayout() {
  m_preferredSeen.clear();
  for (int i = GetPaneCount() - 1; i >= 0; --i) m_autoHide->SetAutoHide(GetPane(i).bar, false);
  // Edge and side-by-side panes first: a pane split against one that already has tabs would
  // become one of its tabs.
  for (int i = 0; i < GetPaneCount(); ++i) {
    const CDockPaneDesc& pane = GetPane(i);
    pane.bar->setFloating(false);
    pane.bar->show();
    if (pane.tabbed) continue;
    const bool vertical = pane.side == DOCK_SIDE_LEFT || pane.side == DOCK_SIDE_RIGHT;
    if (pane.neighbour < 0) {
      addDockWidget(AreaOfSide(pane.side), pane.bar);
      pane.bar->setProperty("autoHideSize", vertical ? pane.width : pane.height);
      if (pane.autoHide) m_autoHide->SetAutoHide(pane.bar, true);
      continue;
    }
    QDockWidget* neighbour = GetPane(pane.neighbour).bar;
    // Beside the neighbour: above or below it for top and bottom, else to its side; the pane takes
    // its percent of the neighbour's space.
    const Qt::Orientation split = vertical ? Qt::Horizontal : Qt::Vertical;
    splitDockWidget(neighbour, pane.bar, split);
    if (pane.side == DOCK_SIDE_TOP || pane.side == DOCK_SIDE_LEFT) {
      // splitDockWidget puts the new pane after the neighbour; top and left want it before.
      splitDockWidget(pane.bar, neighbour, split);
    }
  }
  ApplyDefaultSizes();
  // A frame made before its window has its size lays the panes out in no room: the sizes are
  // applied again as it grows.
  m_defaultSizesPending = true;
  for (int i = 0; i < GetPaneCount(); ++i)
    if (GetPane(i).tabbed) tabifyDockWidget(GetPane(GetPane(i).neighbour).bar, GetPane(i).bar);
  // Tabbed groups show their first pane (also a group that began beside another pane).
  for (int i = 0; i < GetPaneCount(); ++i)
    if (!GetPane(i).tabbed && !m_autoHide->IsAutoHidden(GetPane(i).bar))
      GetPane(i).bar->raise();
}

void CDockPaneFrame::ApplyDefaultSizes() {
  for (int i = 0; i < GetPaneCount(); ++i) {
    const CDockPaneDesc& pane = GetPane(i);
    if (pane.tabbed || pane.bar->isFloating()) continue;
    const bool vertical = pane.side == DOCK_SIDE_LEFT || pane.side == DOCK_SIDE_RIGHT;
    if (pane.neighbour < 0) {
      const int size = std::max(vertical ? pane.width : pane.height, GroupPreferredSize(i, vertical));
      resizeDocks({pane.bar}, {size}, vertical ? Qt::Horizontal : Qt::Vertical);
      continue;
    }
    // Beside its neighbour the pane takes its percent of their common space, as long as each keeps
    // the size its group prefers.
    const int percent = std::clamp(pane.percent, 1, 99);
    QDockWidget* neighbour = GetPane(pane.neighbour).bar;
    const int common = vertical ? neighbour->width() + pane.bar->width() : neighbour->height() + pane.bar->height();
    const int own = std::max(common * percent / 100, GroupPreferredSize(i, vertical));
    const int other = std::max(common - own, GroupPreferredSize(pane.neighbour, vertical));
    if (other > 0 && common - other > 0)
      resizeDocks({neighbour, pane.bar}, {other, common - other}, vertical ? Qt::Horizontal : Qt::Vertical);
    else
      resizeDocks({neighbour, pane.bar}, {100 - percent, percent}, vertical ? Qt::Horizontal : Qt::Vertical);
  }
}

int CDockPaneFrame::GroupPreferredSize(int index, bool vertical) {
  int& seen = m_preferredSeen[{index, vertical}];
  seen = std::max(seen, GroupContentSize(index, vertical));
  // Never more than half the frame: the content keeps its room.
  const int room = vertical ? width() : height();
  return room > 0 ? std::min(seen, room / 2) : seen;
}

bool CDockPaneFrame::IsShownTab(const QDockWidget* bar) const {
  // The tabs behind the chosen one are visible to Qt, with nothing on view; the tab bar tells.
  for (const QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    if (!tabs->isVisible()) continue;
    for (int t = 0; t < tabs->count(); ++t)
      if (tabs->tabText(t) == bar->windowTitle()) return t == tabs->currentIndex();
  }
  return bar->isVisible();
}

void CDockPaneFrame::ScheduleGrowth() {
  // While the default sizes are pending, once the events of the change are through.
  if (!m_defaultSizesPending || m_growthPosted) return;
  m_growthPosted = true;
  QTimer::singleShot(0, this, [this] {
    m_growthPosted = false;
    if (m_defaultSizesPending && !m_loading && GroupWantsMore()) ApplyDefaultSizes();
  });
}

bool CDockPaneFrame::GroupWantsMore() const {
  for (const auto& [key, seen] : m_preferredSeen)
    if (GroupContentSize(key.first, key.second) > seen) return true;
  return false;
}

int CDockPaneFrame::GroupContentSize(int index, bool vertical) const {
  // The panes tabbed into this one (directly or through another tab of the group).
  std::vector<int> group{index};
  for (int i = 0; i < GetPaneCount(); ++i)
    if (GetPane(i).tabbed && std::find(group.begin(), group.end(), GetPane(i).neighbour) != group.end())
      group.push_back(i);
  int preferred = 0;
  for (int i : group) {
    const QDockWidget* bar = GetPane(i).bar;
    // The tab shown; a content may give its hint across the edge alone (the other dimension -1).
    if (const QWidget* content = bar->widget(); content && IsShownTab(bar)) {
      const QSize hint = content->sizeHint();
      preferred = std::max(preferred, vertical ? hint.width() : hint.height());
    }
    // A group beside the content is as wide as its tabs.
    if (group.size() > 1 && vertical)
      for (const QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        for (int t = 0; t < tabs->count(); ++t)
          if (tabs->tabText(t) == bar->windowTitle()) preferred = std::max(preferred, tabs->sizeHint().width());
  }
  return preferred;
}

void CDockPaneFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (m_defaultSizesPending && !m_loading) ApplyDefaultSizes();
}

void CDockPaneFrame::SaveLayout() {
  m_saveTimer->stop();
  platform::WriteProfileBinary(GetProfUisStatePath(m_profile), kStateValue, GetBarState());
}

bool CDockPaneFrame::ResetLayout() {
  DeleteProfUisState(m_profile);
  return LoadLayout();
}

void CDockPaneFrame::ScheduleSave() {
  if (m_loading) return;
  m_saveTimer->start();
}

void CDockPaneFrame::SaveLayoutIfPending() {
  if (m_saveTimer->isActive()) SaveLayout();
}

bool CDockPaneFrame::IsSavePending() const { return m_saveTimer->isActive(); }

bool CDockPaneFrame::eventFilter(QObject* watched, QEvent* event) {
  // The tabs of a group of panes read whole, never cut to "V..." or "SubPictu..." (Qt elides the
  // tab bars it makes for tabbed panes); the group opens as wide as its tabs (ApplyDefaultSizes), and
  // in a window too small for them (cascaded, tiled) the bar's scroll buttons reach every tab.
  if (watched == this && event->type() == QEvent::ChildPolished) {
    if (auto* tabs = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child())) {
      tabs->setElideMode(Qt::ElideNone);
      tabs->setUsesScrollButtons(true);
      // The tab chosen may ask for more room than the one before.
      connect(tabs, &QTabBar::currentChanged, this, &CDockPaneFrame::ScheduleGrowth, Qt::UniqueConnection);
    }
  }
  // A pane's content asks for more room (a list filled), or a tab comes to the front.
  if (watched != this && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ZOrderChange) &&
      qobject_cast<QDockWidget*>(watched))
    ScheduleGrowth();
  if (watched == this && event->type() == QEvent::MouseButtonRelease) {
    // The user arranged the panes: their sizes are the user's from now on.
    m_defaultSizesPending = false;
    ScheduleSave();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Qt's window state, then the auto-hidden panes as "name:area|...", each with its length before it.
std::vector<std::uint8_t> CDockPaneFrame::GetBarState() const {
  std::vector<std::uint8_t> out;
  PutPiece(out, saveState(kStateVersion));
  PutPiece(out, m_autoHide->SaveState().join('|').toUtf8());
  return out;
}

bool CDockPaneFrame::SetBarState(const std::vector<std::uint8_t>& state) {
  std::size_t pos = 0;
  QByteArray window;
  QByteArray hidden;
  if (!GetPiece(state, pos, &window) || !GetPiece(state, pos, &hidden) || pos != state.size()) return false;
  // The panes leave auto-hide first, so Qt finds every one of them docked; a state Qt refuses
  // brings the arrangement from before back.
  const std::vector<std::uint8_t> before = GetBarState();
  for (int i = GetPaneCount() - 1; i >= 0; --i) m_autoHide->SetAutoHide(GetPane(i).bar, false);
  if (!restoreState(window, kStateVersion)) {
    if (state != before) SetBarState(before);
    return false;
  }
  m_autoHide->RestoreState(QString::fromUtf8(hidden).split('|', Qt::SkipEmptyParts));
  m_defaultSizesPending = false;
  return true;
}

bool CDockPaneFrame::WriteLayout(std::vector<std::uint8_t>& out) const {
  PutLe32(out, kBlockTag);
  PutLe32(out, static_cast<std::uint32_t>(m_profile.size() + 1));
  out.insert(out.end(), m_profile.begin(), m_profile.end());
  out.push_back(0);
  std::vector<std::uint8_t> state = GetBarState();
  out.push_back(1);
  PutLe32(out, static_cast<std::uint32_t>(state.size()));
  out.insert(out.end(), state.begin(), state.end());
  return true;
}

bool CDockPaneFrame::ParseLayoutBlock(const std::vector<std::uint8_t>& bytes, std::size_t& pos, CLayoutBlock* block) {
  std::size_t at = pos;
  std::uint32_t tag;
  std::uint32_t n;
  if (!GetLe32(bytes, at, &tag) || tag != static_cast<std::uint32_t>(kBlockTag)) return false;
  if (!GetLe32(bytes, at, &n) || n == 0 || n > kMaxProfileName + 1 || n > bytes.size() - at) return false;
  const auto* name = reinterpret_cast<const char*>(bytes.data() + at);
  std::size_t length = 0;
  while (length < n && name[length] != 0) ++length;
  if (length == n) return false;  // no zero byte within the name's n bytes
  CLayoutBlock parsed;
  parsed.profile.assign(name, length);
  at += n;
  if (at >= bytes.size()) return false;
  const std::uint8_t flag = bytes[at++];
  if (flag > 1) return false;
  if (flag == 1) {
    std::uint32_t m;
    if (!GetLe32(bytes, at, &m) || m > bytes.size() - at) return false;
    parsed.state.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + m));
    at += m;
  }
  *block = std::move(parsed);
  pos = at;
  return true;
}

bool CDockPaneFrame::ApplyLayoutBlock(const CLayoutBlock& block, bool save) {
  if (block.profile != m_profile) return false;
  if (!block.state || block.state->empty()) return true;
  m_loading = true;
  bool ok = SetBarState(*block.state);
  m_loading = false;
  m_saveTimer->stop();
  if (!ok) return false;
  if (save) SaveLayout();
  return true;
}
