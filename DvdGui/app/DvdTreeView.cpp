#include "DvdGui/app/DvdTreeView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <unordered_set>
#include <vector>

#include "DVD/check/DiscProblems.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/ListColumnWidths.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kTreeStyle = 0x6775C9;
constexpr std::uint32_t kDomainColumnFormat = 0x504144;
constexpr std::uint32_t kSizeColumnFormat = 0x104246;
constexpr const char* kColumnWidthValues[2] = {"DSV_CW0", "DSV_CW1"};
constexpr int kColumnWidthDefaults[2] = {180, 100};
constexpr int kColumnWidthMinimums[2] = {80, 60};
constexpr std::uint32_t kDiscItemState = 6;
constexpr std::uint32_t kNodeItemState = 4;
constexpr std::uint64_t kMegabyte = 1048576;

// Easy mode shows the disc, the VMG, the title sets and the menu language units.
bool ShownInEasyMode(const CDvdNode& node) {
  return NodeFits(node, [](OneOf<CDvd, CVmg, CVts, CLanguageUnit> auto&) {});
}

std::uint64_t SizeOfBlocksPlayed(const CPgcList& list) {
  CDynArray<CAngleBlock*> blocks;
  list.CollectAngleBlocks(blocks);
  std::uint64_t size = 0;
  for (const CAngleBlock* block : blocks) size += block->GetSize();
  return size;
}

// Depth first over the items below (and including) first and its following siblings.
template <typename Visit>
void ForEachItem(CTreeListItem* first, Visit visit) {
  for (CTreeListItem* item = first; item; item = item->GetNextSibling()) {
    visit(item);
    ForEachItem(item->GetFirstChild(), visit);
  }
}

// The sixteen item images: a button frame (1), a green arrow (2), a film strip (4) and a red stop
// sign (8); with the stop sign the other symbols are faded.
void DrawItemImage(QPainter& p, int index) {
  const bool faded = (index & CDvdTreeView::kImageBreakpoint) != 0;
  p.setOpacity(faded ? 0.35 : 1.0);
  if (index & CDvdTreeView::kImageBlocks) {
    p.fillRect(QRect(1, 4, 14, 9), QColor(60, 60, 70));
    for (int x = 2; x < 15; x += 3) {
      p.fillRect(QRect(x, 5, 1, 1), Qt::white);
      p.fillRect(QRect(x, 11, 1, 1), Qt::white);
    }
    p.fillRect(QRect(3, 7, 10, 3), QColor(120, 170, 220));
  }
  if (index & CDvdTreeView::kImageButtons) {
    p.setPen(QColor(30, 90, 200));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, 7, 5));
  }
  if (index & CDvdTreeView::kImageEntry) {
    QPainterPath arrow;
    arrow.moveTo(8, 10);
    arrow.lineTo(12, 10);
    arrow.lineTo(12, 8);
    arrow.lineTo(15, 12);
    arrow.lineTo(12, 15);
    arrow.lineTo(12, 13);
    arrow.lineTo(8, 13);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 160, 40));
    p.drawPath(arrow);
  }
  p.setOpacity(1.0);
  if (faded) {
    QPolygonF octagon;
    for (QPointF pt : {QPointF(5, 1), QPointF(11, 1), QPointF(15, 5), QPointF(15, 11), QPointF(11, 15),
                       QPointF(5, 15), QPointF(1, 11), QPointF(1, 5)})
      octagon << pt;
    p.setPen(QColor(120, 0, 0));
    p.setBrush(QColor(215, 20, 20));
    p.drawPolygon(octagon);
    p.fillRect(QRect(4, 7, 9, 2), Qt::white);
  }
}

}  // namespace

CDvdNode* CDvdTreeView::NodeOfItem(const CTreeListItem* item) const {
  if (!item || item->m_data == 0 || item->m_data > m_itemNodes.size()) return nullptr;
  return m_itemNodes[item->m_data - 1];
}

std::uint64_t CDvdTreeView::SerialOfItem(const CTreeListItem* item) const {
  if (!item || item->m_data == 0 || item->m_data > m_itemSerials.size()) return 0;
  return m_itemSerials[item->m_data - 1];
}

QImage CDvdTreeView::MakeItemImages() {
  QImage strip(16 * 16, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int i = 0; i < 16; ++i) {
    p.save();
    p.translate(16 * i, 0);
    p.setClipRect(QRect(0, 0, 16, 16));
    DrawItemImage(p, i);
    p.restore();
  }
  return strip;
}

std::optional<std::string> CDvdTreeView::OversizeTip(std::uint64_t discSize, std::int32_t targetMb) {
  const std::uint64_t target = static_cast<std::uint64_t>(std::max(targetMb, 0)) * kMegabyte;
  if (discSize <= target) return std::nullopt;
  return "Disk is " + FormatMegabytes(discSize - target) + " larger than specified target size.";
}

int CDvdTreeView::ImageIndexOf(const CDvdNode* node) {
  if (!node) return 0;
  int index = 0;
  if (const CPgc* pgc = NodeOfClass<CPgc>(node)) {
    if (pgc->HasButtons()) index += kImageButtons;
    if (pgc->Fields().category & kPgcEntryBit) index += kImageEntry;
    if (pgc->GetBlockCount() > 0) index += kImageBlocks;
  }
  if (node->HasBreakpoint()) index += kImageBreakpoint;
  return index;
}

CDvdTreeView::CDvdTreeView() : m_images(16, 16) {
  setObjectName("Disc tree");
  OnCommand(ID_TOGGLE_BREAKPOINT, [this] { OnToggleBreakpoint(); });
  OnCommand(ID_REMOVE_BREAKPOINTS, [this] { OnRemoveBreakpoints(); });
  OnCommand(ID_EXPAND_SUBTREE, [this] { OnExpandSubtree(); });
  OnCommand(ID_COLLAPSE_SUBTREE, [this] { OnCollapseSubtree(); });
  RegisterPopupCommands();
}

CDvdTreeView::~CDvdTreeView() {
  // The control lets go of its items (they point into the model) before the pane goes.
  if (m_tree) m_tree->DeleteAllItems();
}

bool CDvdTreeView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                          std::uint32_t id) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  m_tree = new CTreeListCtrl;
  if (!m_tree->Create(0x50000000, QRect(0, 0, rect.width(), rect.height()), this, kTreeId)) return false;
  m_tree->SetStyle(kTreeStyle);
  m_tree->SetExStyle(TLXS_STRETCHLAST);
  m_tree->SetFont(nullptr);
  m_tree->installEventFilter(this);
  m_tree->viewport()->installEventFilter(this);
  if (m_images.Add(MakeItemImages(), qRgb(255, 0, 255)) >= 0) {
    m_tree->SetImageList(&m_images);
    m_tree->InsertColumn("Domain", kDomainColumnFormat, 0, -1, 0, 0);
    m_tree->InsertColumn("Size", kSizeColumnFormat, 0, -1, 0, 0);
    for (int column = 0; column < 2; ++column) {
      const int width = platform::GetProfileInt(CMainFrame::kSettingsSection, kColumnWidthValues[column],
                                                kColumnWidthDefaults[column]);
      m_tree->SetColumnWidth(column, width, kColumnWidthMinimums[column]);
    }
  }
  m_tree->setGeometry(QRect(QPoint(0, 0), rect.size()));
  if (style & 0x10000000u) show();
  return true;
}

void CDvdTreeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_tree) m_tree->setGeometry(rect());
}

void CDvdTreeView::SetMode(int mode) {
  m_mode = mode;
  const CDvdTreeViewState state = GetViewState();
  Fill(m_disc, &state);
}

int CDvdTreeView::GetWidthForColumns() const {
  if (!m_tree) return 0;
  const int size = std::max(kColumnWidthMinimums[1], platform::GetProfileInt(CMainFrame::kSettingsSection,
                                                                             kColumnWidthValues[1], kColumnWidthDefaults[1]));
  return m_tree->GetColumnWidth(0) + size + m_tree->verticalScrollBar()->sizeHint().width() + 2 * m_tree->frameWidth();
}

CTreeListItem* CDvdTreeView::GetDiscItem() const { return m_tree ? m_tree->GetFirstItem() : nullptr; }

void CDvdTreeView::Fill(CDvd* disc, const CDvdTreeViewState* state) {
  if (!m_tree) return;
  ++m_fillCount;
  m_sizesPending = false;
  m_problems.reset();
  m_commandItem = nullptr;
  std::vector<CShownNode> shown;
  if (disc) CollectShownNodes(*disc, shown);
  const bool rebound = disc && RebindItems(shown);
  if (!rebound) {
    m_tree->DeleteAllItems();
    m_itemNodes.clear();
    m_itemSerials.clear();
    AddItems(shown);
  }
  m_disc = disc;
  if (!disc) return;
  CTreeListItem* discItem = GetDiscItem();
  if (AppServices().options.showTreeSizes) {
    UpdateItemStates(discItem);
    // The sizes of a disc of thousands of PGCs take a while: they are worked out once control is
    // back in the event loop, a slice at a time, the rows on screen first.
    m_sizesPending = true;
    PostSlice(&CDvdTreeView::UpdateSizes, true);
    if (AppServices().options.highlightNavErrors) {
      // The checker's walk over a disc of thousands of PGCs takes a while: the filled tree is
      // painted first, the walk goes in slices, and a fill that follows makes it unneeded.
      PostSlice(&CDvdTreeView::HighlightProblems, true);
    }
  }
  // A first column the user never sized fits every name of the rows made anew, those below collapsed
  // rows too ("PGC 10 (title 1)" read as "PGC 10 (title 1" when cut); it never narrows. Each such
  // fill counts: the first one may show the few rows of easy editing, the next one every PGC.
  if (!rebound)
    FitUnsavedColumnWidth(*m_tree, 0, kColumnWidthValues[0], kColumnWidthDefaults[0], kColumnWidthMinimums[0]);
  // Kept items keep their selection: when the state selects the same item again the control does
  // not tell, and the node pane is told here that the item now stands for another node.
  m_selectionTold = !rebound;
  SetViewState(state ? *state : CDvdTreeViewState{});
  if (!m_selectionTold)
    if (CTreeListItem* selected = GetSelectedItemOrCaret()) OnSelectionChanged(selected);
}

void CDvdTreeView::CollectShownNodes(CDvd& disc, std::vector<CShownNode>& shown) const {
  // About as many as the last fill showed.
  shown.reserve(m_itemSerials.size() + 64);
  shown.push_back({&disc, 0, "DVD"});
  CollectShownChildren(disc, 1, shown);
}

void CDvdTreeView::CollectShownChildren(const CDvdNode& node, int depth, std::vector<CShownNode>& shown) const {
  const std::uint16_t count = node.GetChildCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    CDvdNode* child = node.GetChild(i);
    if (!child) continue;
    if (m_mode == 0 && !ShownInEasyMode(*child)) continue;
    shown.emplace_back(child, depth, node.GetChildName(i));
    CollectShownChildren(*child, depth + 1, shown);
  }
}

void CDvdTreeView::AddItems(const std::vector<CShownNode>& shown) {
  // The items of each depth's last parent; a node's parent item is the last one of the depth above.
  std::vector<CTreeListItem*> parents;
  std::vector<CDvdNode*> nodes;
  nodes.reserve(shown.size());
  m_itemSerials.reserve(shown.size());
  // The control is laid out once, when every item is in, not after each.
  m_tree->SetRedraw(false);
  for (const CShownNode& entry : shown) {
    parents.resize(static_cast<std::size_t>(entry.depth));
    CTreeListItem* parent = parents.empty() ? TLI_ROOT : parents.back();
    CTreeListItem* item =
        m_tree->InsertItem(entry.name, entry.depth == 0 ? kDiscItemState : kNodeItemState, parent, TLI_LAST);
    nodes.push_back(entry.node);
    m_itemSerials.push_back(entry.node->GetSerial());
    item->m_data = nodes.size();
    parents.push_back(item);
  }
  m_tree->SetRedraw(true);
  m_itemNodes.assign(nodes.begin(), nodes.end());
}

bool CDvdTreeView::RebindItems(const std::vector<CShownNode>& shown) {
  // The same nodes in the same places (serials survive the copy of an undo step): the items stay
  // and show the nodes of the disc given. AddItems alone makes items, numbered in the order of the
  // walk, so an item's number is its node's place in the list shown.
  if (shown.size() != m_itemSerials.size() || shown.empty()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i].node->GetSerial() != m_itemSerials[i]) return false;
  std::vector<CDvdNode*> nodes;
  nodes.reserve(shown.size());
  for (const CShownNode& entry : shown) nodes.push_back(entry.node);
  m_itemNodes.assign(nodes.begin(), nodes.end());
  // Each item as a new one would be: the node's name, no size, colour, tip or image.
  ForEachItem(GetDiscItem(), [&](CTreeListItem* item) {
    const CShownNode& entry = shown[item->m_data - 1];
    if (entry.name != item->GetText(0)) item->SetText(entry.name, 0);
    item->SetText(std::string(), 1);
    item->ClearTextColor(-1);
    item->SetTip(std::string(), -1);
    item->SetImages(0, 0, 0, 0);
    item->ShowImage(false);
  });
  m_tree->viewport()->update();
  return true;
}

void CDvdTreeView::PostSlice(void (CDvdTreeView::*slice)(bool first), bool first) {
  QTimer::singleShot(0, this, [this, slice, first, fill = m_fillCount] {
    if (fill == m_fillCount) (this->*slice)(first);
  });
}

void CDvdTreeView::UpdateSizes(bool first) {
  CTreeListItem* discItem = GetDiscItem();
  if (!m_disc || !discItem) {
    m_sizesPending = false;
    return;
  }
  if (first) {
    m_sizeQueue.clear();
    m_sizeNext = 0;
    const int rowsOnScreen =
        m_tree->GetItemHeight() > 0 ? m_tree->viewport()->height() / m_tree->GetItemHeight() + 1 : 0;
    CTreeListItem* row = m_tree->GetVisibleItemAt(m_tree->GetScrollPosV());
    for (int n = 0; row && n < rowsOnScreen; ++n, row = m_tree->GetNextVisibleItem(row))
      m_sizeQueue.push_back(row);
    m_sizeScreenRows = m_sizeQueue.size();
    ForEachItem(discItem, [&](CTreeListItem* item) { m_sizeQueue.push_back(item); });
    m_sizeDone.assign(m_itemNodes.size(), false);
  }
  QElapsedTimer clock;
  clock.start();
  // The rows on screen in any case, then as many as the slice's time allows (one at least).
  const std::size_t firstOfSlice = m_sizeNext;
  while (m_sizeNext < m_sizeQueue.size() &&
         (m_sizeNext < m_sizeScreenRows || m_sizeNext == firstOfSlice || clock.elapsed() < m_slice.count())) {
    CTreeListItem* item = m_sizeQueue[m_sizeNext++];
    if (item->m_data == 0 || item->m_data > m_sizeDone.size() || m_sizeDone[item->m_data - 1]) continue;
    m_sizeDone[item->m_data - 1] = true;
    UpdateSize(item);
  }
  m_tree->viewport()->update();
  if (m_sizeNext < m_sizeQueue.size()) {
    PostSlice(&CDvdTreeView::UpdateSizes, false);
    return;
  }
  m_sizesPending = false;
  m_sizeQueue.clear();
  m_sizeDone.clear();
}

void CDvdTreeView::UpdateSize(CTreeListItem* item) {
  CDvdNode* node = NodeOfItem(item);
  if (!node) return;
  std::optional<std::uint64_t> size;
  VisitNode(
      *node,
      [&](CDvd& dvd) {
        size = dvd.GetExportSize();
        if (const std::optional<std::string> tip = OversizeTip(*size, AppServices().options.targetSizeMb)) {
          item->SetTextColor(kOversizeColor, -1);
          item->SetTip(*tip, -1);
        }
      },
      [&](CVmg& vmg) { size = vmg.GetMenuExportSize(); },
      [&](CVts& vts) { size = 2 * vts.GetIfoSize() + vts.GetMenuExportSize() + vts.GetTitleExportSize(); },
      [&](CPgcList& list) { size = SizeOfBlocksPlayed(list); }, [&](CPgc& pgc) { size = pgc.GetExportSize(); });
  if (size) item->SetText(FormatMegabytes(*size), 1);
}

void CDvdTreeView::HighlightProblems(bool first) {
  // Nothing while the disc is about to change, and a walk begun before is dropped unfinished (it
  // points into the disc): the refill after the change comes back here.
  CTreeListItem* discItem = GetDiscItem();
  if (!m_disc || !discItem || m_itemNodes.empty()) {
    m_problems.reset();
    return;
  }
  // One walk of the checker over the disc serves every row: a row's own walk would repeat those of
  // all the rows below it.
  if (first) m_problems = std::make_unique<CDiscProblems>(*m_disc, CDiscProblems::InSlices{});
  if (!m_problems) return;
  if (!m_problems->Continue(m_slice)) {
    PostSlice(&CDvdTreeView::HighlightProblems, false);
    return;
  }
  // The disc item is not examined.
  const std::unique_ptr<CDiscProblems> found = std::move(m_problems);
  ForEachItem(discItem->GetFirstChild(), [&](CTreeListItem* item) {
    const CDvdNode* node = NodeOfItem(item);
    CProblemList problems;
    if (!node || !found->Collect(*node, problems)) return;
    item->SetTextColor(kProblemColor, -1);
    item->SetTip(problems.Format(kMaxProblemsInTip), -1);
  });
  m_tree->viewport()->update();
}

void CDvdTreeView::UpdateItemStates(CTreeListItem* first) {
  ForEachItem(first, [this](CTreeListItem* item) {
    const CDvdNode* node = NodeOfItem(item);
    const int index = ImageIndexOf(node);
    item->SetImages(index, index, index, index);
    item->ShowImage(NodeOfClass<CPgc>(node) || index != 0);
  });
}

void CDvdTreeView::UpdateNodeStates() {
  UpdateItemStates(GetDiscItem());
  if (m_tree) m_tree->viewport()->update();
}

CTreeListItem* CDvdTreeView::GetSelectedItemOrCaret() const {
  if (!m_tree) return nullptr;
  return (m_tree->GetStyle() & TLS_MULTISELECT) ? m_tree->GetSelectedItem() : m_tree->GetCaretItem();
}

CDvdTreeViewState CDvdTreeView::GetViewState() const {
  // Serials only: during a change the items' nodes may be gone, and the state is still the one
  // shown. The place needs the node; without it the path finds the item by serial.
  CDvdTreeViewState state;
  CTreeListItem* selected = GetSelectedItemOrCaret();
  if (!selected) {
    state.row = -1;
  } else {
    state.row = m_tree->GetItemScreenRow(selected);
    for (CTreeListItem* item = selected; item && item != m_tree->GetRootItem(); item = item->GetParent())
      if (const std::uint64_t serial = SerialOfItem(item)) state.path.Add(serial);
    state.place = PlaceOf(NodeOfItem(selected));
  }
  ForEachItem(GetDiscItem(), [&](CTreeListItem* item) {
    if (item->IsExpanded())
      if (const std::uint64_t serial = SerialOfItem(item)) state.expanded.Add(serial);
  });
  return state;
}

CDynArray<std::uint32_t> CDvdTreeView::PlaceOf(const CDvdNode* node) {
  std::vector<std::uint32_t> indexes;
  for (; node && node->GetParent(); node = node->GetParent()) {
    const CDvdNode* parent = node->GetParent();
    int i = 0;
    while (i < parent->GetChildCount() && parent->GetChild(i) != node) ++i;
    if (i == parent->GetChildCount()) return {};  // not one of its parent's children: no place
    indexes.push_back(static_cast<std::uint32_t>(i));
  }
  CDynArray<std::uint32_t> place;
  for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) place.Add(*i);
  return place;
}

CTreeListItem* CDvdTreeView::FindItemOfNode(const CDvdNode* node) const {
  CTreeListItem* found = nullptr;
  ForEachItem(GetDiscItem(), [&](CTreeListItem* item) {
    if (!found && node && NodeOfItem(item) == node) found = item;
  });
  return found;
}

CTreeListItem* CDvdTreeView::FindItemOfState(const CDvdTreeViewState& state) const {
  // The nodes along the recorded place, from the disc down; it ends where the tree no longer has it.
  std::vector<const CDvdNode*> chain{m_disc.Get()};
  for (std::uint32_t index : state.place) {
    const CDvdNode* node = chain.back();
    if (!node || index >= node->GetChildCount()) break;
    chain.push_back(node->GetChild(static_cast<int>(index)));
  }
  // The path runs from the selected node up to the disc: entry k stands at depth count - 1 - k.
  const std::uint32_t count = state.path.GetCount();
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t depth = count - 1 - k;
    if (depth < chain.size() && chain[depth] && chain[depth]->GetSerial() == state.path[k])
      if (CTreeListItem* item = FindItemOfNode(chain[depth])) return item;
    if (CTreeListItem* item = FindItemOfSerial(state.path[k])) return item;
  }
  return nullptr;
}

CTreeListItem* CDvdTreeView::FindItemOfSerial(std::uint64_t serial) const {
  CTreeListItem* found = nullptr;
  ForEachItem(GetDiscItem(), [&](CTreeListItem* item) {
    if (!found && serial != 0 && SerialOfItem(item) == serial) found = item;
  });
  return found;
}

void CDvdTreeView::SetViewState(const CDvdTreeViewState& state) {
  CTreeListItem* discItem = GetDiscItem();
  if (!discItem) return;
  const std::unordered_set<std::uint64_t> expanded(state.expanded.begin(), state.expanded.end());
  ForEachItem(discItem, [&](CTreeListItem* item) {
    const std::uint64_t serial = SerialOfItem(item);
    m_tree->Expand(item, serial != 0 && expanded.count(serial) ? 0 : 1);
  });
  CTreeListItem* target = FindItemOfState(state);
  if (!target) target = discItem;
  m_tree->SelectItem(target, 0, false, false);
  m_tree->EnsureVisible(target, 0);
  if (state.row < 0)
    m_tree->Expand(discItem, 0);
  else
    m_tree->ScrollItemToRow(target, state.row);
}

CTreeListItem* CDvdTreeView::SelectNode(const CDvdNode* node) {
  CTreeListItem* found = FindItemOfNode(node);
  if (!found) return nullptr;
  m_tree->SelectItem(found, 0, false, false);
  m_tree->EnsureVisible(found, 0);
  return found;
}

bool CDvdTreeView::SelectFirstFound(const CFieldRef& where) {
  for (const CDvdNode* node = where.m_node; node; node = node->GetParent())
    if (SelectNode(node)) return true;
  return false;
}

void CDvdTreeView::NotifyParent(std::int32_t code, CDvdNode* node) {
  NMDVDTREE notice;
  notice.hdr.code = code;
  notice.node = node;
  CNotifyReceiver::Send(this, &notice.hdr);
}

void CDvdTreeView::OnSelectionChanged(CTreeListItem* item) {
  m_selectionTold = true;
  NotifyParent(DTN_SELCHANGED, NodeOfItem(item));
  m_tree->setFocus();
}

std::intptr_t CDvdTreeView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kTreeId || !header) return 0;
  auto* notice = reinterpret_cast<NMTREELIST*>(header);
  switch (header->code) {
    case TLN_RCLICK: ShowContextMenu(notice->item, notice->value1, notice->value2); break;
    case TLN_COLUMNRESIZED:
      if (notice->column == 0 || notice->column == 1)
        platform::WriteProfileInt(CMainFrame::kSettingsSection, kColumnWidthValues[notice->column],
                                  m_tree->GetColumnWidth(notice->column));
      break;
    case TLN_SELCHANGED: OnSelectionChanged(notice->item); break;
    default: break;
  }
  return 0;
}

std::unique_ptr<QMenu> CDvdTreeView::BuildPopupMenu(CTreeListItem* item) {
  m_commandItem = item ? item : GetDiscItem();
  if (!m_commandItem) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  if (item) {
    CDvdNode* node = NodeOfItem(item);
    BuildContextMenu(menu.get(), node);
    if (!menu->isEmpty()) AddMenuSeparator(menu.get());
    AddMenuItem(menu.get(), ID_TOGGLE_BREAKPOINT, "&Breakpoint On/Off", "F9", NodeOfClass<CPgc>(node) != nullptr,
                false);
    AddMenuItem(menu.get(), ID_REMOVE_BREAKPOINTS, "&Remove Breakpoints", "Ctrl+Shift+F9", true, false);
  }
  if (m_commandItem->HasChildren()) {
    if (!menu->isEmpty()) AddMenuSeparator(menu.get());
    AddMenuItem(menu.get(), ID_EXPAND_SUBTREE, "&Expand all", "Shift+E", true, false);
    // Shift+C collapses; Ctrl+Shift+C copies a title set or PGC.
    AddMenuItem(menu.get(), ID_COLLAPSE_SUBTREE, "&Collapse all", "Shift+C", true, false);
  }
  if (menu->isEmpty()) return nullptr;
  return menu;
}

void CDvdTreeView::ShowContextMenu(CTreeListItem* item, int screenX, int screenY) {
  std::unique_ptr<QMenu> menu = BuildPopupMenu(item);
  if (!menu) return;
  QAction* chosen = menu->exec(QPoint(screenX, screenY));
  m_commandModifiers = QGuiApplication::keyboardModifiers();
  if (const int id = GetMenuCommandId(chosen)) RunCommand(static_cast<std::uint32_t>(id));
}

bool CDvdTreeView::RunCommand(std::uint32_t id) {
  CCmdUI ui(id);
  if (!OnCmdMsg(id, &ui) || !ui.m_enabled) return false;
  return OnCmdMsg(id, nullptr);
}

void CDvdTreeView::OnToggleBreakpoint() {
  CPgc* node = NodeOfClass<CPgc>(NodeOfItem(m_commandItem));
  if (!node) return;
  node->SetFlags(static_cast<std::uint8_t>(node->GetFlags() ^ NODE_FLAG_BREAKPOINT));
  node->NotifyChanged();
}

void CDvdTreeView::OnRemoveBreakpoints() {
  if (!m_disc) return;
  bool any = false;
  ForEachItem(GetDiscItem(), [&](CTreeListItem* item) {
    CDvdNode* node = NodeOfItem(item);
    if (!node || !node->HasBreakpoint()) return;
    node->SetFlags(static_cast<std::uint8_t>(node->GetFlags() & ~NODE_FLAG_BREAKPOINT));
    any = true;
  });
  if (any) m_disc->NotifyChanged();
}

void CDvdTreeView::OnExpandSubtree() {
  if (m_commandItem) m_tree->ExpandAll(m_commandItem, 0);
}

void CDvdTreeView::OnCollapseSubtree() {
  if (m_commandItem) m_tree->ExpandAll(m_commandItem, 1);
}

std::uint32_t CDvdTreeView::KeyCommand(CTreeListItem* item, int key, Qt::KeyboardModifiers modifiers,
                                        bool down) const {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // The copy and delete commands of the node's class (0: it has none).
  std::uint32_t copy = 0;
  std::uint32_t erase = 0;
  if (const CDvdNode* node = NodeOfItem(item))
    VisitNode(
        *node,
        [&](const CVts&) {
          copy = ID_COPY_VTS;
          erase = ID_DELETE_VTS;
        },
        [&](const CPgc&) {
          copy = ID_COPY_PGC;
          erase = ID_DELETE_PGC;
        },
        [&](const CLanguageUnit&) { erase = ID_DELETE_LANGUAGE_UNIT; },
        [&](const CPgcList&) { erase = ID_DELETE_ALL_PGCS; });
  std::uint32_t command = 0;
  if (down) {
    switch (key) {
      case Qt::Key_C:
        if (ctrl && item && copy) command = copy;
        else if (shift && !ctrl && item) command = ID_COLLAPSE_SUBTREE;
        break;
      case Qt::Key_E:
        // Ctrl+Shift+E is Export All.
        if (shift && !ctrl && item) command = ID_EXPAND_SUBTREE;
        break;
      case Qt::Key_H:
        if (ctrl) command = ID_HIDE_ALL_BLOCKS;
        break;
      case Qt::Key_O:
        if (ctrl && shift) command = ID_ENABLE_ALL_OPERATIONS;
        break;
      case Qt::Key_Z:
        if (ctrl && shift) command = ID_RESTORE_ALL_BLOCKS;
        break;
      case Qt::Key_F9:
        if (!ctrl && !shift) command = ID_TOGGLE_BREAKPOINT;
        else if (ctrl && shift) command = ID_REMOVE_BREAKPOINTS;
        break;
      default: break;
    }
  } else if (key == Qt::Key_Delete && m_mode == 1 && item) {
    command = erase;
  }
  return command;
}

bool CDvdTreeView::OnKey(int key, Qt::KeyboardModifiers modifiers, bool down) {
  m_commandItem = GetSelectedItemOrCaret();
  m_commandModifiers = modifiers;
  const std::uint32_t command = KeyCommand(m_commandItem, key, modifiers, down);
  return command != 0 && RunCommand(command);
}

bool CDvdTreeView::eventFilter(QObject* watched, QEvent* event) {
  const bool fromTree = watched == m_tree || (m_tree && watched == m_tree->viewport());
  const QEvent::Type type = event->type();
  if (fromTree && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
      IsMenuKey(*static_cast<QKeyEvent*>(event)))
    return QWidget::eventFilter(watched, event);
  if (fromTree && event->type() == QEvent::ShortcutOverride) {
    // The tree's own keys (Ctrl+C on a title set or PGC, Ctrl+H, ...) come before the main window's.
    auto* key = static_cast<QKeyEvent*>(event);
    if (KeyCommand(GetSelectedItemOrCaret(), key->key(), key->modifiers(), true) != 0) {
      event->accept();
      return true;
    }
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && fromTree) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() || event->type() == QEvent::KeyPress)
      if (OnKey(key->key(), key->modifiers(), event->type() == QEvent::KeyPress)) return true;
  }
  return QWidget::eventFilter(watched, event);
}
