/*
 * Runs a scrolling strip of overlapping tabs. Tabs are laid out in strip coordinates from 0;
 * scrolling changes m_firstVisible alone, and StripToClient combines it with the arrow buttons'
 * extent into the one offset that painting, hit testing, repainting of single tabs and placing of
 * the rename edit share. Mouse presses go through HitTest to SelectTab, which reports through
 * Notify. Create fixes the orientation that later tabs copy, and Initialize sets the fonts that
 * labels are measured with, so both belong before AddTab.
 */
#include "controls/FolderTabBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "controls/BufferedDC.h"
#include "controls/FolderButton.h"

CFolderTabBar::CFolderTabBar(int tabHeight) : m_tabHeight(tabHeight) {}

CFolderTabBar::~CFolderTabBar() = default;

bool CFolderTabBar::Create(std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id, int tabStyle) {
  // The 0x77 mask drops kRenaming (0x08) along with the horizontal bit, so StartRename does
  // nothing on a vertical strip: 0x10E is stored as 0x06, while 0x0E becomes 0x8E. The style has
  // to be set before Initialize runs, which reads it.
  m_style = (tabStyle & kVertical) ? (tabStyle & 0x77) : ((tabStyle & 0xFF) | kHorizontal);
  return CCustomDrawCtrl::Create(std::string(), style, rect, parent, id);
}

void CFolderTabBar::Initialize() {
  const bool horizontal = IsHorizontal();
  m_tabFont = QFont("Arial");
  m_tabFont.setPixelSize(std::max(1, m_tabHeight - 3));
  m_tabFont.setWeight(QFont::ExtraLight);  // 200
  m_selectedFont = m_tabFont;
  m_selectedFont.setWeight(QFont::Normal);

  std::vector<int> ids;
  if (m_style & kFirstLastArrows) ids.push_back(1);
  if (m_style & kPrevNextArrows) ids.insert(ids.end(), {2, 3});
  if (m_style & kFirstLastArrows) ids.push_back(4);
  for (int id : ids) {
    auto* button = new CFolderButton(id, horizontal, this);
    connect(button, &QToolButton::clicked, this, [this, id] { OnScroll(id); });
    button->show();
    m_buttons.push_back(button);
  }
}

void CFolderTabBar::Render() {
  const int size = IsHorizontal() ? height() : width();
  int at = 0;
  for (CFolderButton* button : m_buttons) {
    if (IsHorizontal())
      button->setGeometry(at, 0, size, size);
    else
      button->setGeometry(0, at, size, size);
    at += size;
  }
  m_arrowsExtent = size * static_cast<int>(m_buttons.size());
  DrawBackground();
  update();
}

void CFolderTabBar::DrawBackground() {
  CBufferedDC dc(this, 0);
  if (!dc.isActive()) return;
  const QColor face = QApplication::palette().color(QPalette::Button);
  dc.fillRect(rect(), face);
}

void CFolderTabBar::DrawForeground(QPainter& dc) {
  const int shift = StripToClient();
  dc.save();
  // Clipping comes before translating because the clip is in client coordinates; it keeps tabs
  // scrolled past the start from painting over the arrows.
  if (IsHorizontal()) {
    dc.setClipRect(QRect(m_arrowsExtent, 0, width() - m_arrowsExtent, height()));
    dc.translate(shift, 0);
  } else {
    dc.setClipRect(QRect(0, m_arrowsExtent, width(), height() - m_arrowsExtent));
    dc.translate(0, shift);
  }
  // The selected tab is left for last so that it covers the overlapping edges of both neighbours.
  for (int i = 0; i < GetTabCount(); ++i)
    if (i != m_selection) m_tabs[i]->Draw(dc, m_tabFont, false);
  if (CFolderTab* selected = GetTab(m_selection)) selected->Draw(dc, m_selectedFont, true);
  dc.restore();
}

// The heavier selected font is used for every label, so a change of selection needs no new layout.
int CFolderTabBar::MeasureLabel(const std::string& label) const {
  // Measured unrotated: the length along the strip.
  return QFontMetrics(m_selectedFont).boundingRect(QRect(), Qt::TextSingleLine, QString::fromStdString(label)).width();
}

// Each tab starts 8 pixels before the previous one ends: lengths 62 and 52 put the first two at 0
// and 54, and a third at 98.
void CFolderTabBar::RecalcLayout() {
  int offset = 0;
  for (auto& tab : m_tabs) offset += tab->Layout(offset, MeasureLabel(tab->GetText())) - CFolderTab::kSlant;
}

// With 40 pixels of arrows and the first visible tab at strip position 54 the result is -14, so
// that tab lands at 40, right behind the arrows.
int CFolderTabBar::StripToClient() const {
  CFolderTab* first = GetTab(m_firstVisible);
  return m_arrowsExtent - (first ? first->Near() : 0);
}

int CFolderTabBar::AddTab(const std::string& label) {
  m_tabs.push_back(std::make_unique<CFolderTab>(IsHorizontal(), label, m_tabHeight));
  RecalcLayout();
  update();
  return GetTabCount() - 1;
}

int CFolderTabBar::RemoveAllTabs() {
  m_tabs.clear();
  RecalcLayout();
  update();
  return 1;
}

// The bar keeps ownership; the pointer stays good while tabs are added and dies with
// RemoveAllTabs.
CFolderTab* CFolderTabBar::GetTab(int index) const {
  if (index < 0 || index >= GetTabCount()) return nullptr;
  return m_tabs[static_cast<std::size_t>(index)].get();
}

void CFolderTabBar::InvalidateTab(int index) {
  CFolderTab* tab = GetTab(index);
  if (!tab) return;
  QRect r = tab->GetRect();
  r.translate(IsHorizontal() ? QPoint(StripToClient(), 0) : QPoint(0, StripToClient()));
  update(r);
}

int CFolderTabBar::SetCurSel(int index) {
  if (!GetTab(index)) return -1;
  if (index == m_selection) return index;
  // Has to run before m_selection changes, or the old tab would not be repainted.
  InvalidateTab(m_selection);
  m_selection = index;
  InvalidateTab(m_selection);
  return index;
}

int CFolderTabBar::SelectTab(int index) {
  const int previous = m_selection;
  const int result = SetCurSel(index);
  if (result >= 0 && result != previous) Notify(FTN_TABSELECTED, result);
  return result;
}

int CFolderTabBar::HitTest(int x, int y) const {
  const bool horizontal = IsHorizontal();
  const int along = horizontal ? x : y;
  // Tabs scrolled off the start still have regions under the arrows, so points there are refused
  // first.
  if (!rect().contains(x, y) || along < m_arrowsExtent) return -1;
  const QPoint strip = horizontal ? QPoint(x - StripToClient(), y) : QPoint(x, y - StripToClient());
  for (int i = 0; i < GetTabCount(); ++i)
    if (m_tabs[i]->GetRegion().contains(strip)) return i;
  return -1;
}

void CFolderTabBar::OnScroll(int buttonId) {
  const int count = GetTabCount();
  switch (buttonId) {
    case 1: m_firstVisible = 0; break;
    case 2:
      if (m_firstVisible > 0) --m_firstVisible;
      break;
    case 3:
      // Scrolling ends with the last tab at the front; with no tabs count - 1 is -1 and nothing
      // moves.
      if (m_firstVisible < count - 1) ++m_firstVisible;
      break;
    case 4: m_firstVisible = std::max(0, count - 1); break;
    default: return;
  }
  update();
}

CFolderButton* CFolderTabBar::GetButton(int buttonId) const {
  for (CFolderButton* button : m_buttons)
    if (button->GetId() == buttonId) return button;
  return nullptr;
}

void CFolderTabBar::OnCommand(std::uint32_t id) {
  switch (id) {
    case kCommand2: Notify(FTN_COMMAND_2, m_selection); break;
    case kCommand4: Notify(FTN_COMMAND_4, m_selection); break;
    case kCommand5: Notify(FTN_COMMAND_5, m_selection); break;
    case kRenameCommand: StartRename(); break;
    default: break;
  }
}

void CFolderTabBar::Notify(std::int32_t code, int index, const std::string& text, QPoint point) {
  // The record lives on this stack frame and only its header's address is sent, so a receiver must
  // copy what it wants to keep.
  NMFOLDERTAB record;
  record.hdr.code = code;
  record.index = index;
  record.text = text;
  record.point = point;
  CNotifyReceiver::Send(this, &record.hdr);
}

void CFolderTabBar::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int hit = HitTest(p.x(), p.y());
  if (event->button() == Qt::LeftButton) {
    if (hit >= 0 && hit != m_selection) SelectTab(hit);
  } else if (event->button() == Qt::RightButton) {
    // Selecting first means FTN_TABSELECTED precedes FTN_RIGHTCLICK; a click beside the tabs still
    // sends the latter, with -1.
    if (hit >= 0 && hit != m_selection) SelectTab(hit);
    Notify(FTN_RIGHTCLICK, hit, std::string(), event->globalPosition().toPoint());
  }
}

void CFolderTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  SelectTab(HitTest(p.x(), p.y()));
  OnCommand(kRenameCommand);
}

void CFolderTabBar::StartRename() {
  CFolderTab* tab = GetTab(m_selection);
  if (!(m_style & kRenaming) || m_renameEdit || !tab) return;
  QRect r = tab->GetRect();
  r.translate(IsHorizontal() ? QPoint(StripToClient(), 0) : QPoint(0, StripToClient()));
  // The 10 pixels at each end clear the 8-pixel slants: a tab 62 long gets an edit 42 long.
  r = IsHorizontal() ? r.adjusted(10, 1, -10, -1) : r.adjusted(1, 10, -1, -10);
  m_renameEdit = new QLineEdit(this);
  m_renameEdit->setObjectName("renameEdit");
  m_renameEdit->setMaxLength(kRenameLimit);
  m_renameEdit->setText(QString::fromStdString(tab->GetText()));
  m_renameEdit->setGeometry(r);
  m_renameEdit->installEventFilter(this);
  m_renameEdit->show();
  m_renameEdit->setFocus();
  m_renameEdit->end(false);
}

bool CFolderTabBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_renameEdit) return CCustomDrawCtrl::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      EndRename(true);
      // Returning true keeps the key from the edit, which is already on its way out.
      return true;
    }
    if (key == Qt::Key_Escape) {
      EndRename(false);
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    EndRename(false);  // leaving the edit without Enter cancels
  }
  return false;
}

void CFolderTabBar::EndRename(bool accepted) {
  QLineEdit* edit = m_renameEdit;
  if (!edit) return;
  m_renameEdit = nullptr;  // the focus leaving the edit while it goes away changes nothing
  edit->removeEventFilter(this);
  const std::string text = edit->text().toStdString();
  edit->hide();
  // This runs inside the edit's own event, so the edit may be deleted only once control is back in
  // the event loop.
  edit->deleteLater();
  if (!accepted) return;
  if (CFolderTab* tab = GetTab(m_selection)) {
    tab->SetText(text);
    RecalcLayout();
    update();
    Notify(FTN_RENAMED, m_selection, text);
    if (parentWidget()) parentWidget()->update();
  }
}
