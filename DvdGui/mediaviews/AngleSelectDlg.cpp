/*
 * Lets the user look through the angles of several blocks and pick one. Each tab stands for one
 * list of cell indexes, looked up by block position, so the selected tab and the selected block
 * together name the cell in the preview. Initialize builds the controls, sizes the window and
 * fills the tabs; afterwards OnNotify turns list, tab and splitter events into a new preview or
 * layout. The result is the tab index from GetSelectedAngle, read while the dialog still exists.
 */
#include "DvdGui/mediaviews/AngleSelectDlg.h"

#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include "DVD/vob/AngleBlock.h"
#include "DvdGui/mediaviews/AngleBlockListView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/PopupPlacement.h"
#include "controls/FolderTabBar.h"
#include "controls/SplitterBar.h"

namespace {
constexpr const char* kPrefix = "ASD";
constexpr int kTabStyle = CFolderTabBar::kVertical | CFolderTabBar::kPrevNextArrows;
}  // namespace

CAngleSelectDlg::CAngleSelectDlg(const CDynArray<CAngleBlock*>& blocks,
                                 const COwningArray<CDynArray<std::uint8_t>>& angles, QWidget* parent,
                                 CPreviewPort* port)
    : CPopupDialogWnd("Select angle", nullptr, parent), m_port(port) {
  setObjectName("Select angle");
  for (CAngleBlock* block : blocks) m_blocks.Add(block);
  for (const CDynArray<std::uint8_t>* list : angles) {
    // The angle lists are copied element by element, so later changes to the caller's lists do not
    // reach the dialog; release hands each copy over to m_angles. The blocks above are copied as
    // pointers only, so they must stay alive while the dialog uses them.
    auto copy = std::make_unique<CDynArray<std::uint8_t>>();
    for (std::uint8_t index : *list) copy->Add(index);
    m_angles.Add(copy.release());
  }
}

CAngleSelectDlg::~CAngleSelectDlg() = default;

void CAngleSelectDlg::Initialize() {
  const QFont font = PopupFont();
  setFont(font);
  const QSize button = PopupButtonSize(font, " Keep this ");
  m_buttonWidth = button.width();
  m_buttonHeight = button.height();
  m_cancel = new QPushButton("Cancel", this);
  m_keep = new QPushButton("Keep this", this);
  CNotifyReceiver::SetControlId(m_cancel, kCancelId);
  CNotifyReceiver::SetControlId(m_keep, kKeepId);
  QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(m_keep, &QPushButton::clicked, this, [this] { OnOK(); });
  m_keep->setDefault(true);
  // Render computes the tab width with the same formula; the two must agree, or the window size
  // asked for below would not fit the layout.
  const int tabWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
  m_tabs = new CFolderTabBar(tabWidth);
  m_tabs->Create(CCustomDrawCtrl::kVisible, QRect(0, 0, tabWidth, 200), this, kTabsId, kTabStyle);
  m_cellView = new CCellView(true, true, m_port);
  m_cellView->Create("CV", CCustomDrawCtrl::kVisible, QRect(0, 0, 400, 200), this, kCellViewId);
  m_list = new CAngleBlockListView(true, true);
  m_list->Create("LV", CCustomDrawCtrl::kVisible, QRect(0, 0, 400, 140), this, kListId);
  m_list->setObjectName("LV");
  // Choosing an angle only: the list offers no edits.
  m_list->SetEditsAllowed(false);
  m_splitterPosition = m_list->GetStripHeight();
  m_splitter = new CSplitterBar;
  m_splitter->Create(CCustomDrawCtrl::kVisible, QRect(0, m_splitterPosition, 400, 4), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kHorizontal);
  // Whole: the angle tabs beside the list and the preview with its controls, above the buttons.
  const QSize cell = m_cellView->GetWholeSize();
  setGeometry(RestorePopupPlacement(
      kPrefix, 540, 400,
      QSize(tabWidth + cell.width(), m_splitterPosition + 4 + cell.height() + PopupBarHeight(m_buttonHeight))));
  Render();
  FillAngleTabs();
}

QSize CAngleSelectDlg::minimumSizeHint() const {
  const int w = m_buttonWidth;
  // Each of the two buttons counts one and a half widths, plus half a button height once: width 80
  // and height 24 give 2 * 120 + 12 = 252. The zero height sets no demand on the window's height.
  return QSize(2 * (w + w / 2) + m_buttonHeight / 2, 0);
}

void CAngleSelectDlg::Render() {
  if (!m_list) return;
  setMinimumWidth(minimumSizeHint().width());
  const int w = m_buttonWidth;
  const int h = m_buttonHeight;
  const QRect client = rect();
  const int barTop = PopupBarTop(client, h);
  const int tabWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
  const int stripHeight = m_list->GetStripHeight();
  m_tabs->setGeometry(0, 0, tabWidth, std::max(0, barTop));
  const int p = std::max(0, std::min(m_splitterPosition, client.height() - stripHeight));
  const int right = client.width() - tabWidth;
  m_list->setGeometry(tabWidth, 0, right, p);
  m_splitter->setGeometry(tabWidth, p, right, 4);
  m_splitter->SetRange(stripHeight, barTop - stripHeight);
  // With barTop 360 and p 120 the preview starts at 124 and gets 236; the floor of 0 keeps a short
  // window from asking for a negative height.
  m_cellView->setGeometry(tabWidth, p + 4, right, std::max(0, barTop - p - 4));
  PlacePopupButtons(client, w, h, {m_cancel, m_keep});
  DrawBackground();
  update();
}

void CAngleSelectDlg::DrawBackground() { DrawPopupBackground(GetBitmap(0), m_buttonHeight); }

void CAngleSelectDlg::FillAngleTabs() {
  // The blocks come first, because ShowAngle reads the list's selected index. Tab indexes start at
  // 0 and labels at 1, so tab 0 reads "Angle 1".
  m_list->SetBlocks(&m_blocks, nullptr);
  m_tabs->RemoveAllTabs();
  for (std::uint32_t t = 0; t < m_angles.GetCount(); ++t) m_tabs->AddTab("Angle " + std::to_string(t + 1));
  if (m_angles.GetCount() > 0) m_tabs->SetCurSel(0);
  ShowAngle(false);
}

int CAngleSelectDlg::GetSelectedAngle() const { return m_tabs ? m_tabs->GetCurSel() : -1; }

void CAngleSelectDlg::ShowAngle(bool keepState) {
  if (!m_cellView) return;
  const int b = m_list->GetSelectedIndex();
  const int t = GetSelectedAngle();
  CVobCell* cell = nullptr;
  // Both indexes are checked before they are used, and a list too short for the block yields no
  // cell. If m_angles[1] holds 0, 1, 3, tab 1 with block 2 shows cell 3 of that block.
  if (b >= 0 && static_cast<std::uint32_t>(b) < m_blocks.GetCount() && t >= 0 &&
      static_cast<std::uint32_t>(t) < m_angles.GetCount() && static_cast<std::uint32_t>(b) < m_angles[t]->GetCount())
    cell = m_blocks[b]->GetCell((*m_angles[t])[b]);
  // Switching tabs passes the view state on to the other angle of the same block; a newly selected
  // block starts without it.
  if (keepState) {
    const CCellViewState state = m_cellView->GetViewState();
    m_cellView->SetCell(cell, &state);
  } else {
    m_cellView->SetCell(cell);
  }
}

std::intptr_t CAngleSelectDlg::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  if (id == kListId && header->code == CAngleBlockListView::kNotifySelected) {
    ShowAngle(false);
  } else if (id == kTabsId && header->code == FTN_TABSELECTED) {
    ShowAngle(true);
  } else if (id == kSplitterId && header->code == SPLN_MOVED) {
    const auto* notice = reinterpret_cast<const NMSPLITTER*>(header);
    m_splitterPosition = std::max(notice->position, m_list->GetStripHeight());
    Render();
  }
  return 0;
}

void CAngleSelectDlg::OnOK() {
  SavePopupPlacement(kPrefix, this);
  EndDialog(kOk);
}

void CAngleSelectDlg::OnCancel() {
  SavePopupPlacement(kPrefix, this);
  EndDialog(kCancel);
}
