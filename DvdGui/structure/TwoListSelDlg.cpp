/*
 * Lets the user pick one element on the left and one or several of its numbered parts on the
 * right. The whole content comes from m_counts: its size gives the left rows, and each value the
 * number of right rows. A change of the left row rebuilds the right list through FillRight, and
 * selection changes on the right switch OK through UpdateOk. accept stores the indexes, counted
 * from 0, although the rows are labelled from 1.
 */
#include "DvdGui/structure/TwoListSelDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include <cstdio>

#include "DvdGui/common/WindowPlacement.h"

namespace {

// The format must take exactly one int; text beyond 63 bytes is cut off.
QString Numbered(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return QString::fromUtf8(text);
}

constexpr int kMargin = 7;
constexpr int kLabelHeight = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

}  // namespace

// counts is moved into m_counts, so the body has to read the member, not the emptied parameter.
CTwoListSelDlg::CTwoListSelDlg(const Texts& texts, bool multiple, std::vector<std::uint16_t> counts,
                               std::optional<std::pair<std::uint16_t, std::uint16_t>> initial, QWidget* parent)
    : QDialog(parent), m_texts(texts), m_multiple(multiple), m_counts(std::move(counts)) {
  setObjectName(texts.caption);
  setWindowTitle(texts.caption);
  setSizeGripEnabled(true);
  // The right index is lowered to the element's last part; without a valid element it is 0.
  if (initial) {
    m_initialLeft = initial->first;
    if (m_initialLeft < static_cast<int>(m_counts.size())) {
      const int count = m_counts[m_initialLeft];
      // With 5 parts, a wanted index of 9 becomes 4. With 0 parts it becomes -1, which the next
      // line raises to 0.
      m_initialRight = initial->second < count ? initial->second : count - 1;
      if (m_initialRight < 0) m_initialRight = 0;
    }
  }
  m_leftLabel = new QLabel(texts.leftLabel, this);
  m_rightLabel = new QLabel(texts.rightLabel, this);
  m_leftList = new QListWidget(this);
  m_leftList->setObjectName(QString::number(texts.leftId));
  m_rightList = new QListWidget(this);
  m_rightList->setObjectName(QString::number(multiple ? texts.multipleId : texts.singleId));
  m_rightList->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  m_ok = new QPushButton("OK", this);
  m_ok->setObjectName("1");
  m_ok->setDefault(true);
  m_cancel = new QPushButton("Cancel", this);
  m_cancel->setObjectName("2");
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  for (std::size_t i = 0; i < m_counts.size(); ++i) {
    auto* item = new QListWidgetItem(Numbered(texts.leftItem, static_cast<int>(i) + 1), m_leftList);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
  // The signals are not connected yet, so selecting this row does not fill the right list; the
  // explicit FillRight call does.
  if (m_initialLeft < m_leftList->count()) m_leftList->setCurrentRow(m_initialLeft);
  FillRight();
  if (m_initialRight < m_rightList->count()) {
    // FillRight has already selected row 0. Clearing first keeps that row from staying selected
    // beside the initial one.
    m_rightList->clearSelection();
    m_rightList->setCurrentRow(m_initialRight);
  }
  UpdateOk();
  connect(m_leftList, &QListWidget::currentRowChanged, this, [this] { FillRight(); });
  connect(m_rightList, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
  resize(360, 300);
  RestoreWindowPlacement(this, texts.placement);
  // Qt delivers the resize event of a hidden widget only when it is shown, so the children are
  // placed here for the time before.
  Layout();
}

CTwoListSelDlg::~CTwoListSelDlg() { SaveWindowPlacement(this, m_texts.placement); }

void CTwoListSelDlg::FillRight() {
  m_rightList->clear();
  const int left = m_leftList->currentRow();
  // currentRow is -1 when no left row is current; the right list then stays empty.
  if (left >= 0 && left < static_cast<int>(m_counts.size())) {
    for (int i = 0; i < m_counts[left]; ++i) {
      auto* item = new QListWidgetItem(Numbered(m_texts.rightItem, i + 1), m_rightList);
      item->setData(Qt::UserRole, i);
    }
    if (m_rightList->count() > 0) m_rightList->setCurrentRow(0);
  }
  // Needed even with the selection signal connected: an element with no parts selects nothing
  // after the clear, and OK still has to go off.
  UpdateOk();
}

void CTwoListSelDlg::UpdateOk() { m_ok->setEnabled(!m_rightList->selectedItems().isEmpty()); }

void CTwoListSelDlg::accept() {
  const int left = m_leftList->currentRow();
  m_left = static_cast<std::uint16_t>(left < 0 ? 0 : left);
  m_selected.RemoveAll();
  // Right rows are added in order with none skipped, so the row number is itself the part's index.
  for (int i = 0; i < m_rightList->count(); ++i)
    if (m_rightList->item(i)->isSelected()) m_selected.Add(static_cast<std::uint16_t>(i));
  // An empty selection keeps the dialog open, though m_left and m_selected have already been
  // overwritten.
  if (m_selected.GetCount() == 0) return;
  QDialog::accept();
}

void CTwoListSelDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

// The left list keeps the left half, the right list the right half, both the full height above the
// buttons; OK and Cancel stay at the bottom right.
void CTwoListSelDlg::Layout() {
  const int w = width(), h = height();
  // Three margins are taken off: left, middle and right. At a width of 360, half is 169 and the
  // right list starts at 183.
  const int half = (w - 3 * kMargin) / 2;
  const int listTop = kMargin + kLabelHeight;
  // At a height of 300 the lists start at 23 and are 240 high; they end at 263, one margin above
  // the buttons at 270.
  const int listHeight = h - listTop - kButtonHeight - 2 * kMargin;
  m_leftLabel->setGeometry(kMargin, kMargin, half, kLabelHeight);
  m_leftList->setGeometry(kMargin, listTop, half, listHeight);
  m_rightLabel->setGeometry(2 * kMargin + half, kMargin, half, kLabelHeight);
  m_rightList->setGeometry(2 * kMargin + half, listTop, half, listHeight);
  m_cancel->setGeometry(w - kMargin - kButtonWidth, h - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  m_ok->setGeometry(w - 2 * (kMargin + kButtonWidth), h - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}
