/*
 * Lists the buttons of a set, one row each, with the values of the display mode chosen on a tab
 * strip and an optional information list above. SetButtonSet rebuilds the tabs and the
 * information, then Fill builds the rows and restores the selection. Each row carries its button's
 * index as data, which ties selection, view state and commands together. Moving a button is done
 * here, while other commands from keys, double clicks and menus go to the owner through
 * ForwardCommand.
 */
#include "DvdGui/mediaviews/ButtonsView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdio>

#include "DVD/check/DvdChecker.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/ButtonOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/common/WindowBuilding.h"
#include "controls/FolderTabBar.h"
#include "controls/SplitterBar.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kListStyle = 0x407FC9;
constexpr std::uint32_t kInfoStyle = 0x403648;
constexpr std::uint32_t kListExStyle = 0x11;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr ColorRef kGrey = 0x808080;
constexpr ColorRef kProblemColor = 0x0000C8;  // RGB(200, 0, 0)
constexpr int kSplitterHeight = 4;

// The caption of a list column and its minimum width. A column without a stored width starts at
// three times the minimum, so "Command" opens at 150.
struct ButtonColumn {
  const char* title;
  int minimum;
};
constexpr ButtonColumn kColumns[8] = {{"Button", 15}, {"Auto", 15},  {"Command", 50}, {"Color Scheme", 15},
                                      {"Left", 15},   {"Right", 15}, {"Up", 15},      {"Down", 15}};
// The list's link columns in the order left, right, up, down (the model's direction order).
constexpr int kFirstLinkColumn = 4;

// The spaces on both sides are part of the texts FillInfo joins: " button" + " 3 " + "never" reads
// " button 3 never".
std::string Number(int n) {
  char text[32];
  std::snprintf(text, sizeof text, " %d ", n);
  return text;
}

// The result can be null, so callers have to test it before asking for times.
const CVobCell* CellOf(const CButtonSet* set) {
  return set ? NodeOfClass<CVobCell>(set->GetParent()) : nullptr;
}

// A 90 kHz time of the set's cell as "hh:mm:ss.ff".
std::string PtsText(const CVobCell& cell, std::uint64_t pts) {
  CTimeCode time;
  // The rate comes from the cell's first PCI, so the times of one cell are shown at the same rate.
  time.FromPts(pts, cell.GetFirstPci().GetCellElapsedTime().GetWholeFrameRate());
  return FormatPlaybackTime(time);
}

}  // namespace

CButtonsView::CButtonsView() { setObjectName("Button list"); }

CButtonsView::~CButtonsView() = default;

bool CButtonsView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner) {
  // m_list also tells other methods whether the view has been created; until then they return
  // early.
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  // Notices go to the owner, which may be a different widget from the parent; without one the
  // parent receives them.
  m_owner = owner ? owner : parent;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetFont(nullptr);
  for (int c = 0; c < 8; ++c) {
    // OnNotify writes the same keys when the user drags a column border.
    const int width = platform::GetProfileInt("Settings", "BV_B_CW" + std::to_string(c), kColumns[c].minimum * 3);
    m_list->InsertColumn(kColumns[c].title, kTextColumnFormat, width, -1, kColumns[c].minimum);
  }
  // This column without a caption takes up the space left over. It has to stay last, because
  // sizeHint leaves out the last column and the loops over the real ones stop at eight.
  m_list->InsertColumn("", kTextColumnFormat, 0);
  // The last column stretches only once all stand: while they are inserted each one is the last, and
  // a list without a size yet would squeeze it to its minimum.
  m_list->SetExStyle(kListExStyle);
  // The filter sits on the list and on its viewport, so eventFilter sees a key whichever of the
  // two gets it.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  m_modeTabs = new CFolderTabBar(style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1);
  m_modeTabs->Create(0x10000000u, QRect(), this, kModeTabsId, 2);
  m_info = new CTreeListCtrl;
  m_info->setObjectName("Button set info");
  if (!m_info->Create(0x10000000u, QRect(), this, kInfoListId)) return false;
  m_info->SetStyle(kInfoStyle);
  m_info->SetExStyle(kListExStyle);
  m_info->InsertColumn("Field", kTextColumnFormat, 100);
  m_info->InsertColumn("Value", kTextColumnFormat, 150, -1, 100);
  // A stored height below the minimum is raised, so the information list cannot start out too
  // small to use.
  m_infoHeight = std::max(kMinimumInfoHeight, platform::GetProfileInt("Settings", "BV_S", kDefaultInfoHeight));
  m_splitter = new CSplitterBar;
  m_splitter->Create(0x10000000u, QRect(0, m_infoHeight, 100, kSplitterHeight), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kHorizontal);
  RecalcLayout();
  return true;
}

void CButtonsView::SetListFont(const QFont* font) {
  if (!m_list) return;
  m_list->SetFont(font);
  m_info->SetFont(font);
}

// ---------------------------------------------------------------------------------------------------
// Content

void CButtonsView::SetButtonSet(CButtonSet* set, const CButtonsViewState* state) {
  // The state is read before the tabs are rebuilt, since removing them would lose the tab that was
  // shown.
  const CButtonsViewState current = GetViewState();
  m_set = set;
  FillModeTabs();
  FillInfo();
  SetViewState(state ? *state : current);
}

CButtonsViewState CButtonsView::GetViewState() const {
  CButtonsViewState state;
  if (!m_list) return state;
  if (CTreeListItem* row = m_list->GetFirstSelectedItem()) {
    // This is the position on the screen and not the index, so that Fill can scroll the selected
    // button back to the same height.
    state.row = m_list->GetItemScreenRow(row);
    state.button = static_cast<int>(row->m_data);
  }
  // Without tabs there is no selection to keep. Fill cuts the 4 to the last tab there is: with two
  // groups and "All modes" it selects index 2.
  state.modeTab = m_modeTabs->GetTabCount() > 0 ? m_modeTabs->GetCurSel() : 4;
  return state;
}

void CButtonsView::SetViewState(const CButtonsViewState& state) {
  Fill(state.modeTab, state.button, state.row);
  RecalcLayout();
}

void CButtonsView::FillModeTabs() {
  if (!m_modeTabs) return;
  m_modeTabs->RemoveAllTabs();
  if (!m_set || m_set->GetButtonCount() == 0) return;
  // The first button decides the tabs for the whole set; Fill copes with buttons that have fewer
  // groups.
  const CMenuButton* first = m_set->GetButton(0);
  for (int g = 0; g < first->GetGroupCount(); ++g) {
    const std::uint8_t mode = first->GetGroup(g).groupId;
    std::string label;
    if (mode == 0) label = "Normal";
    const std::pair<std::uint8_t, const char*> names[] = {{1, "Wide"}, {2, "Letterbox"}, {4, "Pan/Scan"}};
    // The mode is a set of bits, so one group can serve several modes: 3 gives "Wide, Letterbox".
    for (const auto& [bit, name] : names)
      if (mode & bit) label += (label.empty() ? "" : ", ") + std::string(name);
    m_modeTabs->AddTab(label);
  }
  // This tab's index equals the group count, and that is how Fill and ShowButtonMenu recognise it:
  // with two groups it is tab 2.
  if (first->GetGroupCount() > 1) m_modeTabs->AddTab("All modes");
}

void CButtonsView::FillInfo() {
  if (!m_info) return;
  m_info->DeleteAllItems();
  const CVobCell* cell = CellOf(m_set);
  // The list has been emptied by now, so it stays blank when the option is off or there is no set
  // or cell.
  if (!AppServices().options.showButtonSegmentInfo || !m_set || !cell) return;
  const int vobus = static_cast<int>(cell->GetVobuCount());
  const int first = std::clamp(m_set->GetFirstVobu(), 0, std::max(0, vobus - 1));
  // A set that starts at VOBU 5 and has 3 VOBUs ends at 7; in a cell of 6 VOBUs that is cut to 5.
  // The inner maximum keeps the limits in order for a cell without VOBUs.
  const int last = std::clamp(m_set->GetFirstVobu() + m_set->GetVobuCount() - 1, 0, std::max(0, vobus - 1));
  const std::uint32_t start = cell->ReadPci(first).GetVobuStartPtm();
  const std::uint32_t end = cell->ReadPci(last).GetVobuEndPtm();
  const bool noButtons = m_set->GetButtonCount() == 0;
  auto timeOrNever = [&](std::int32_t t) {
    return (t == -1 || noButtons) ? std::string(" never") : " " + PtsText(*cell, static_cast<std::uint32_t>(t));
  };
  auto add = [&](const char* field, const std::string& value, std::uintptr_t data, bool grey) {
    CTreeListItem* row = m_info->InsertItem(field, 6);
    row->SetText(value, 1);
    row->m_data = data;
    if (grey) row->SetTextColor(kGrey, -1);
  };
  // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFF00 to 0x100
  // gives 0x200.
  add("Duration  ", " " + PtsText(*cell, end - start), 0, false);
  add("Highlights start  ", timeOrNever(m_set->GetHighlightStart()), 0, false);
  add("Highlights end  ", timeOrNever(m_set->GetHighlightEnd()), 0, false);
  const int forced = m_set->GetForcedSelect();
  add("Force selection  ", forced < 0 ? " none" : " button" + Number(forced + 1), 1, noButtons);
  const int action = m_set->GetForcedAction();
  // There are three outcomes: no forced button gives " none", a button without a time gives for
  // example " button 2 never", and one with a time ends in "in" and that time.
  std::string actionText = " none";
  if (action >= 0)
    actionText = m_set->GetSelectEnd() == -1 ? " button" + Number(action + 1) + "never"
                                             : " button" + Number(action + 1) + "in " +
                                                   PtsText(*cell, static_cast<std::uint32_t>(m_set->GetSelectEnd()));
  add("Force action  ", actionText, 2, noButtons);
  m_info->SetColumnWidth(0, -2);
}

// Rebuilds the rows for a tab, then selects the given button and scrolls it to the given screen
// row.
void CButtonsView::Fill(int modeTab, int button, int row) {
  if (!m_list) return;
  // A negative button means keep the present selection, and the row passed in is then replaced
  // too. This must happen before the rows are deleted.
  if (button < 0) {
    const CButtonsViewState current = GetViewState();
    button = current.button;
    row = current.row;
  }
  // While this is set, OnNotify does not pass selection changes on, so the owner is not told about
  // those the rebuild causes.
  m_filling = true;
  m_list->SetRedraw(false);
  m_list->DeleteAllItems();
  // The condition also selects the tab, cut to the last one, and the code below reads back which
  // tab is current. A negative result leaves the list empty.
  if (m_set && m_set->GetButtonCount() > 0 &&
      m_modeTabs->SetCurSel(std::min(modeTab, m_modeTabs->GetTabCount() - 1)) >= 0) {
    const int tab = m_modeTabs->GetCurSel();
    const bool allModes = tab >= m_set->GetButton(0)->GetGroupCount();
    CDvdChecker checker;
    for (std::uint32_t i = 0; i < m_set->GetButtonCount(); ++i) {
      CMenuButton* b = m_set->GetButton(i);
      // "All modes" shows the first group's values, as does a button that lacks the chosen group;
      // reading past its groups would be wrong.
      const int group = allModes || tab >= b->GetGroupCount() ? 0 : tab;
      const CButtonGroup& g = b->GetGroup(group);
      CTreeListItem* item = m_list->InsertItem(Number(static_cast<int>(i) + 1));
      item->m_data = i;
      const bool autoUniform = b->IsAutoActionUniform();
      // If the groups differ, at least one has the auto action, so "auto" appears even when the
      // first group has none. The grey colour set below marks the difference.
      item->SetText(g.autoAction || (allModes && !autoUniform) ? "auto" : "", 1);
      item->SetText(CNavCommand(b->GetCommandDomain(), g.command).GetText(), 2);
      item->SetText(Number(g.colorScheme), 3);
      // Links are stored from 0 and shown from 1, like the button numbers: a link of 4 appears as
      // 5.
      for (int d = 0; d < 4; ++d) item->SetText(Number(g.links[d] + 1), kFirstLinkColumn + d);
      if (allModes) {
        if (!autoUniform) item->SetTextColor(kGrey, 1);
        if (!b->IsCommandUniform()) item->SetTextColor(kGrey, 2);
        if (!b->IsColorSchemeUniform()) item->SetTextColor(kGrey, 3);
        for (int d = 0; d < 4; ++d)
          if (!b->IsLinkUniform(d)) item->SetTextColor(kGrey, kFirstLinkColumn + d);
      }
      // Each row gets a fresh list, so its tip names the problems of that button and not those of
      // the rows before.
      CProblemList problems;
      if (b->Accept(checker, &problems) && !problems.IsEmpty()) {
        item->SetTextColor(kProblemColor, -1);
        item->SetTip(problems.Format(20), -1);
      }
    }
    // If the wanted button is no longer in the set, no row is found and the scrolling is skipped.
    if (CTreeListItem* selected = m_list->SelectItemByData(static_cast<std::uintptr_t>(button), nullptr))
      m_list->ScrollItemToRow(selected, row);
  }
  // Every column is at least as wide as its caption and its texts (the user may widen it further);
  // what the pane cannot show is reached by scrolling sideways.
  for (int c = 1; c < 8; ++c) {
    // Columns are widened here but not narrowed: with a fit of 60, a width of 40 becomes 60 and
    // one of 90 stays. Column 0 is left to RecalcLayout.
    const int fit = m_list->GetWidthForAllRows(c);
    if (m_list->GetColumnWidth(c) < fit) m_list->SetColumnWidth(c, fit, kColumns[c].minimum);
  }
  m_list->SetRedraw(true);
  m_filling = false;
  // The column widths go into sizeHint, so the surrounding layout has to ask for it again.
  updateGeometry();
}

QSize CButtonsView::sizeHint() const {
  if (!m_list) return QWidget::sizeHint();
  // Room for the vertical scroll bar is always counted, so its appearance does not hide part of a
  // column.
  const int frame = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
  // The columns without the filler that stretches over what is left.
  int columns = 0;
  for (int c = 0; c + 1 < m_list->GetColumnCount(); ++c) columns += m_list->GetColumnWidth(c);
  return QSize(columns + frame, QWidget::sizeHint().height());
}

void CButtonsView::RecalcLayout() {
  if (!m_list) return;
  const QRect client = rect();
  // QRect's bottom is the last row inside: a view 400 high gives 399, and adding 1 gives the edge
  // itself. The tabs are taken off this end, the information list and splitter off the top, and
  // the button list gets what is left.
  int bottom = client.bottom() + 1;
  if (m_set && m_set->GetButtonCount() > 0) {
    const int tabHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    bottom -= tabHeight;
    m_modeTabs->setGeometry(0, bottom, client.width(), tabHeight);
    m_modeTabs->show();
  } else {
    m_modeTabs->setGeometry(0, bottom, client.width(), 0);
    m_modeTabs->hide();
  }
  int listTop = 0;
  if (AppServices().options.showButtonSegmentInfo) {
    // Only the height used now is limited, to leave room for the list. m_infoHeight keeps the
    // user's choice, which returns when the view grows again.
    const int height = std::clamp(m_infoHeight, 0, std::max(0, client.height() - kMinimumInfoHeight));
    m_info->setGeometry(0, 0, client.width(), height);
    m_info->show();
    m_info->SetColumnWidth(0, -2);
    m_splitter->setGeometry(0, height, client.width(), kSplitterHeight);
    m_splitter->SetRange(client.top() + kMinimumInfoHeight, client.bottom() - kMinimumInfoHeight);
    m_splitter->show();
    listTop = height + kSplitterHeight;
  } else {
    m_info->hide();
    m_splitter->hide();
  }
  // In a very low view the parts above and below can meet, so the height is kept from going
  // negative.
  m_list->setGeometry(0, listTop, client.width(), std::max(0, bottom - listTop));
  m_list->SetColumnWidth(0, -2);
}

void CButtonsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RecalcLayout();
}

// ---------------------------------------------------------------------------------------------------
// Selection and commands

void CButtonsView::SelectButton(int index) {
  if (m_list) m_list->SelectItemByData(static_cast<std::uintptr_t>(index), nullptr);
}

int CButtonsView::GetSelectedButton() const {
  CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr;
  return row ? static_cast<int>(row->m_data) : -1;
}

int CButtonsView::GetModeTab() const { return m_modeTabs ? m_modeTabs->GetCurSel() : 0; }

void CButtonsView::ForwardCommand(std::int32_t code, std::int32_t value) {
  // An owner that cannot receive notices is passed over silently, and the command then has no
  // effect.
  auto* owner = dynamic_cast<CNotifyReceiver*>(m_owner);
  if (!owner) return;
  CButtonsViewNotify notice;
  notice.hdr.window = this;
  notice.hdr.id = CNotifyReceiver::GetControlId(this);
  notice.hdr.code = code;
  notice.button = GetSelectedButton();
  notice.value = value;
  // The notice lives on the stack, so the owner has to copy whatever it needs after the call. The
  // button in it is the selected row, not m_commandTarget.
  owner->OnNotify(notice.hdr.id, &notice.hdr);
}

void CButtonsView::OnSelectButtonCommand(int id) {
  ForwardCommand(BVN_COMMAND, id);
  // The command may have moved the focus elsewhere; giving it back lets the list's keys work on.
  if (m_list) m_list->setFocus();
}

bool CButtonsView::IsEditable() const { return m_set && m_set->IsEditable(); }

void CButtonsView::OnMoveButtonUp() { MoveButton(-1); }

void CButtonsView::OnMoveButtonDown() { MoveButton(+1); }

void CButtonsView::MoveButton(int delta) {
  // The target was noted by the last key press or context menu. The local copy keeps it steady
  // while the move refreshes views.
  const int target = m_commandTarget;
  if (!m_set || target < 0 || !IsEditable()) return;
  const int to = target + delta;
  // The first button cannot go up nor the last one down: with five buttons, index 4 plus 1 gives 5
  // and nothing happens.
  if (to < 0 || to >= static_cast<int>(m_set->GetButtonCount())) return;
  MoveMenuButton(*m_set, target, delta);
  // The change may have refreshed the views; the set shown stays this one.
  Fill(GetModeTab(), to, GetViewState().row);
  SelectButton(to);
  m_list->setFocus();
}

void CButtonsView::OnEditButtonSetAttributes() {
  if (!m_set || m_set->GetButtonCount() == 0 || !IsEditable()) return;
  ForwardCommand(BVN_COMMAND, kSetAttributes);
  if (AppServices().options.showButtonSegmentInfo)
    m_info->setFocus();
  else
    m_list->setFocus();
}

void CButtonsView::ForwardRowCommand(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Double click and Space share this choice. Both keys together are tested first, since the test
  // for Ctrl alone would otherwise take that case.
  ForwardCommand(BVN_COMMAND, ctrl && shift ? kOpenDestinationInNewWindow
                              : ctrl        ? kOpenDestination
                              : shift       ? kEditCommand
                                            : kEditButton);
}

void CButtonsView::ShowButtonMenu(const QPoint& point) {
  m_commandTarget = -1;
  m_commandTarget = GetSelectedButton();
  // With no row selected there is nothing for the entries to act on, so no menu appears.
  if (!m_set || m_commandTarget < 0) return;
  const bool editable = IsEditable();
  const int count = static_cast<int>(m_set->GetButtonCount());
  const int tab = GetModeTab();
  const CMenuButton* button = m_set->GetButton(m_commandTarget);
  // The command whose destination the menu opens: that of the tab's group, or in "All modes" the one
  // command every group shares.
  CFieldRef target;
  // When the groups' commands differ, "All modes" has no single destination. The group is then -1,
  // the target stays empty and both open entries are disabled.
  const int group = tab < button->GetGroupCount() ? tab : button->IsCommandUniform() ? 0 : -1;
  if (group >= 0)
    target = button->GetGroup(group).command.ResolveTarget(
        CFieldRef::OfButton(const_cast<CMenuButton*>(button), BUTTON_FIELD_COMMAND, static_cast<std::uint32_t>(group)), nullptr);
  const bool hasTarget = target.m_node != nullptr;
  // The first copied command decides whether there is something to paste; the button's command
  // domain then decides whether it may go there.
  const CNavCommand* copied = GetCopiedCommandCount() > 0 ? GetCopiedCommand(0) : nullptr;
  const bool canPaste = copied && CanPasteCommands(button->GetCommandDomain());
  QMenu menu(this);
  AddMenuItem(&menu, kHideButton, "&Hide button", "", editable, false);
  AddMenuItem(&menu, kDeleteButton, "&Delete button", "", editable, false);
  AddMenuSeparator(&menu);
  AddMenuItem(&menu, kEditButton, "&Edit button...", "Space", editable, false);
  AddMenuItem(&menu, kEditCommand, "&Edit button command...", "Shift+Space", editable, false);
  AddMenuSeparator(&menu);
  AddMenuItem(&menu, kMoveUp, "Move &Up", "Ctrl+U", m_commandTarget > 0 && editable, false);
  AddMenuItem(&menu, kMoveDown, "Move &Down", "Ctrl+D", m_commandTarget + 1 < count && editable, false);
  AddMenuSeparator(&menu);
  // Copying does not change the set, so it is offered even when the set is not editable; the open
  // entries likewise depend on the target alone.
  AddMenuItem(&menu, kCopyCommand, "&Copy button command", "Ctrl+C", true, false);
  AddMenuItem(&menu, kPasteCommand, "&Paste button command", "Ctrl+V", canPaste && editable, false);
  AddMenuSeparator(&menu);
  AddMenuItem(&menu, kEditSetAttributes, "Edit button set &attributes...", "", count > 0 && editable, false);
  AddMenuSeparator(&menu);
  AddMenuItem(&menu, kOpenDestination, "&Open destination", "Ctrl+Space", hasTarget, false);
  AddMenuItem(&menu, kOpenDestinationInNewWindow, "Open destination in new &window", "Ctrl+Shift+Space", hasTarget,
              false);
  QAction* chosen = menu.exec(point);
  // A dismissed menu gives 0. Moves and the set attributes are handled by this view, and other ids
  // in the button command range are passed to the owner.
  const int id = chosen ? GetMenuCommandId(chosen) : 0;
  if (id == kMoveUp)
    OnMoveButtonUp();
  else if (id == kMoveDown)
    OnMoveButtonDown();
  else if (id == kEditSetAttributes)
    OnEditButtonSetAttributes();
  else if (id >= kAddButton && id <= 5108)
    OnSelectButtonCommand(id);
}

void CButtonsView::ShowSetMenu(const QPoint& point) {
  if (!m_set || !IsEditable()) return;
  QMenu menu(this);
  AddMenuItem(&menu, kEditSetAttributes, "&Edit...", "", m_set->GetButtonCount() > 0, false);
  if (QAction* chosen = menu.exec(point); chosen && GetMenuCommandId(chosen) == kEditSetAttributes)
    OnEditButtonSetAttributes();
}

std::intptr_t CButtonsView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kSplitterId && header->code == SPLN_MOVED) {
    // The limited height is what gets stored, so Create finds a usable value next time.
    m_infoHeight = std::max(kMinimumInfoHeight, reinterpret_cast<const NMSPLITTER*>(header)->position);
    platform::WriteProfileInt("Settings", "BV_S", m_infoHeight);
    RecalcLayout();
  } else if (id == kModeTabsId && header->code == FTN_TABSELECTED) {
    // The tab strip already reports the new tab at this point, so refilling from the current state
    // changes the mode but keeps the button and its screen position.
    const CButtonsViewState state = GetViewState();
    Fill(state.modeTab, state.button, state.row);
    ForwardCommand(BVN_MODE_CHANGED, GetModeTab());
  } else if (id == kListId) {
    // The header is the start of a longer notice. The cast relies on the id, which says that the
    // sender is a tree list.
    const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
    switch (header->code) {
      case TLN_DBLCLK:
        if (notice->item) ForwardRowCommand(QApplication::keyboardModifiers());
        break;
      case TLN_RCLICK:
        ShowButtonMenu(QPoint(notice->value1, notice->value2));
        break;
      case TLN_COLUMNRESIZED:
        // The filler column has index 8 and follows the size of the view, so its width is not
        // stored.
        if (notice->column >= 0 && notice->column < 8)
          platform::WriteProfileInt("Settings", "BV_B_CW" + std::to_string(notice->column),
                                    m_list->GetColumnWidth(notice->column));
        break;
      case TLN_SELCHANGED:
        if (!m_filling) ForwardCommand(BVN_SELCHANGED, GetModeTab());
        break;
      default:
        break;
    }
  } else if (id == kInfoListId) {
    const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
    if (header->code == TLN_DBLCLK)
      OnEditButtonSetAttributes();
    else if (header->code == TLN_RCLICK)
      ShowSetMenu(QPoint(notice->value1, notice->value2));
  }
  return 0;
}

bool CButtonsView::eventFilter(QObject* watched, QEvent* event) {
  // Keys this test does not accept go on to the base class. The Ctrl letters act when pressed,
  // while Space acts when released.
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, [](const QKeyEvent& k) {
    const bool ctrl = k.modifiers() & Qt::ControlModifier;
    return k.key() == Qt::Key_Space ||
           (ctrl && (k.key() == Qt::Key_C || k.key() == Qt::Key_V || k.key() == Qt::Key_D || k.key() == Qt::Key_U));
  });
  if (!key) return QWidget::eventFilter(watched, event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  if (key->type() == QEvent::KeyPress) {
    // The move methods work on m_commandTarget, so it has to be set before they are called below.
    m_commandTarget = GetSelectedButton();
    if (!ctrl) return false;
    switch (key->key()) {
      case Qt::Key_C: ForwardCommand(BVN_COMMAND, kCopyCommand); return true;
      case Qt::Key_V: ForwardCommand(BVN_COMMAND, kPasteCommand); return true;
      case Qt::Key_D: OnMoveButtonDown(); return true;
      case Qt::Key_U: OnMoveButtonUp(); return true;
      default: return false;
    }
  }
  // Holding Space sends repeated releases, which are ignored so that the command runs once, at the
  // real release.
  if (key->key() != Qt::Key_Space || key->isAutoRepeat()) return false;
  // The selection is read again because it may have changed since the key went down.
  m_commandTarget = GetSelectedButton();
  ForwardRowCommand(key->modifiers());
  return true;
}
