/*
 * Holds the register values in two tables, a tall and a wide one, and shows the one that fits the
 * shape of the pane. CreateTables must run before Update or SetFont, which use the tables without
 * a check. Update formats each register, compares the result with the text still in the tall table
 * and writes it to both, so the tables themselves are the record of the last shown state.
 */
#include "DvdGui/debugger/RegistersWnd.h"

#include <QResizeEvent>
#include <QScrollBar>

#include "Shared/StringHelpers.h"
#include "controls/TreeListCtrl.h"
#include "navplayer/PlayerRegisters.h"

namespace {

constexpr std::uint32_t kTallStyle = 0x403E08;
constexpr std::uint32_t kTallExStyle = 0xC1;
constexpr std::uint32_t kWideStyle = 0x3E21;
constexpr std::uint32_t kWideExStyle = 0xC0;
constexpr ColorRef kBlack = 0x000000;
// Equals what this class's FormatRegister gives for 0, so that a general register that is still 0
// at the first Update is not marked as changed.
constexpr const char* kZero = " 0 ";
constexpr int kFitContents = -3;

}  // namespace

CRegistersWnd::CRegistersWnd(QWidget* parent) : CRegistersWnd(parent, kGeneralRegisterCount, " R[%d] ", "R") {
  setObjectName("regs");
  CreateTables();
}

// Leaves the tables to the subclass: called from here, the virtual RegisterTip would still be this
// class's own. The two texts are kept as pointers, so they must outlive the window.
CRegistersWnd::CRegistersWnd(QWidget* parent, int count, const char* labelFormat, const char* caption)
    : QWidget(parent), m_count(count), m_labelFormat(labelFormat), m_caption(caption) {}

CRegistersWnd::~CRegistersWnd() = default;

void CRegistersWnd::CreateTables() {
  m_tall = new CTreeListCtrl;
  m_tall->Create(0, QRect(), this, kTallTableId);
  m_tall->SetStyle(kTallStyle);
  m_tall->SetExStyle(kTallExStyle);
  m_tall->InsertColumn(m_caption, 0, 30, -1, 30);
  m_tall->InsertColumn("Value", 0, 80);
  for (int i = 0; i < m_count; ++i) {
    CTreeListItem* row = m_tall->InsertItem(FormatText(m_labelFormat, i));
    row->m_data = static_cast<std::uintptr_t>(i);
    row->SetText(kZero, 1);
    if (const std::string tip = RegisterTip(i); !tip.empty()) row->SetTip(tip, -1);
  }
  m_tall->SetColumnWidth(0, kFitContents, 30);

  m_wide = new CTreeListCtrl;
  m_wide->Create(0, QRect(), this, kWideTableId);
  m_wide->SetStyle(kWideStyle);
  m_wide->SetExStyle(kWideExStyle);
  for (int i = 0; i < m_count; ++i) m_wide->InsertColumn(m_caption, 0, 30);
  CTreeListItem* labels = m_wide->InsertItem(FormatText(m_labelFormat, 0));
  m_wideValues = m_wide->InsertItem(kZero);
  for (int i = 0; i < m_count; ++i) {
    const ColorRef back = i % 2 ? kOddColumnColor : kEvenColumnColor;
    labels->SetText(FormatText(m_labelFormat, i), i);
    labels->SetTextColor(kBlack, i);
    m_wideValues->SetText(kZero, i);
    for (CTreeListItem* row : {labels, m_wideValues}) {
      row->SetBkColor(back, i);
      if (const std::string tip = RegisterTip(i); !tip.empty()) row->SetTip(tip, i);
    }
    m_wide->SetColumnWidth(i, kFitContents);
  }
  // Both stay hidden until resizeEvent knows the pane's shape.
  m_tall->hide();
  m_wide->hide();
}

void CRegistersWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_wide) return;
  const QRect area(0, 0, event->size().width(), event->size().height());
  m_wide->setGeometry(area);
  m_tall->setGeometry(area);
  // A square pane counts as tall: 300 by 300 shows one row per register.
  const bool wide = area.height() < area.width();
  m_wide->setVisible(wide);
  m_tall->setVisible(!wide);
}

QSize CRegistersWnd::minimumSizeHint() const {
  if (!m_wide) return QWidget::minimumSizeHint();
  // The wide table's label and value rows whole, with room for its scroll bar; as wide as the tall
  // table's two columns.
  const int frame = 2 * m_wide->frameWidth();
  return QSize(m_tall->GetTotalColumnWidth() + frame,
               m_wide->GetTotalHeight() + frame + m_wide->horizontalScrollBar()->sizeHint().height());
}

// Text widths depend on the font, so the columns are fitted again and the layout is told that
// minimumSizeHint may have changed.
void CRegistersWnd::SetFont(const QFont* font) {
  m_tall->SetFont(font);
  m_wide->SetFont(font);
  m_tall->SetColumnWidth(0, kFitContents, 30);
  for (int i = 0; i < m_count; ++i) m_wide->SetColumnWidth(i, kFitContents);
  updateGeometry();
}

std::string CRegistersWnd::FormatRegister(const CPlayerRegisters& registers, int i) const {
  return FormatText(" %d ", registers.gprm[i]);
}

void CRegistersWnd::Update(const CPlayerRegisters& registers) {
  CTreeListItem* row = m_tall->GetFirstItem();
  for (int i = 0; i < m_count && row; ++i, row = row->GetNextSibling()) {
    const std::string text = FormatRegister(registers, i);
    const char* shown = row->GetText(1);
    // Only the formatted text is compared. A register going from 5 to 7 turns orange in both
    // tables, and at the next Update with 7 again it goes back to normal.
    if (!shown || text != shown) {
      row->SetTextColor(kChangedColor, 1);
      m_wideValues->SetTextColor(kChangedColor, i);
    } else {
      row->ClearTextColor(-1);
      m_wideValues->SetTextColor(kBlack, i);
    }
    row->SetText(text, 1);
    m_wideValues->SetText(text, i);
    m_wide->SetColumnWidth(i, kFitContents);
  }
  m_tall->viewport()->update();
  m_wide->viewport()->update();
  update();
}

// Walks the sibling rows to row i; past the last row the result is an empty text.
std::string CRegistersWnd::GetValueText(int i) const {
  CTreeListItem* row = m_tall->GetFirstItem();
  for (int n = 0; n < i && row; ++n) row = row->GetNextSibling();
  return row && row->GetText(1) ? row->GetText(1) : "";
}

// True only when both tables carry the mark for register i; a mark in just one of them does not
// count.
bool CRegistersWnd::IsMarkedChanged(int i) const {
  CTreeListItem* row = m_tall->GetFirstItem();
  for (int n = 0; n < i && row; ++n) row = row->GetNextSibling();
  return row && row->GetTextColor(1) == kChangedColor && m_wideValues->GetTextColor(i) == kChangedColor;
}
