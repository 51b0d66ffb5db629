/*
 * Moves managed dock widgets between the window's dock layout and button strips at its edges.
 * SetAutoHide does the switching and records a hidden pane's edge and button in m_hidden; the
 * other methods look there to tell whether a pane is auto-hidden. A click on a strip button leads
 * to ShowPane, which lays the pane over the central widget and starts watching mouse presses in
 * the whole application until HideShownPane runs. At most one pane is out at a time, held in
 * m_shown. SaveState and RestoreState cover just the panes given to Manage, and match them by
 * object name.
 */
#include "controls/AutoHidePanes.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Used when a pane goes into auto-hide with no usable size, docked or remembered.
constexpr int kDefaultPaneSize = 200;
// A docked pane this small or smaller is taken to have no size of its own yet.
constexpr int kSmallestPaneSize = 40;

// The right edge is also the answer for values that are no single edge, the same fallback ShowPane
// uses when it places a pane.
Qt::ToolBarArea ToolBarAreaOf(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea: return Qt::BottomToolBarArea;
    default: return Qt::RightToolBarArea;
  }
}

// True for the edges where a pane's size means its width; at the top and bottom it means its
// height.
bool IsVertical(Qt::DockWidgetArea area) { return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea; }

// A strip button; on a left or right strip its caption runs downwards, as on the edge of an editor.
class CStripButton : public QToolButton {
public:
  CStripButton(const QString& caption, bool vertical, QWidget* parent) : QToolButton(parent), m_vertical(vertical) {
    setText(caption);
    setToolTip(caption);
    setAutoRaise(true);
    setCheckable(true);
  }
  QSize sizeHint() const override {
    // A caption of 80 by 16 pixels asks for 96 by 24, and on a vertical strip for 24 by 96.
    QSize size = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(16, 8);
    return m_vertical ? size.transposed() : size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws just the button's frame and state; the caption is drawn separately below,
    // because it may have to be turned.
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (m_vertical) {
      // With the origin at the top right corner and a quarter turn clockwise, x runs down the
      // button and y runs to the left. A button 24 wide and 96 high is therefore drawn on as an
      // area 96 wide and 24 high.
      painter.translate(width(), 0);
      painter.rotate(90);
    }
    QRect area = m_vertical ? QRect(0, 0, height(), width()) : rect();
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter, text());
  }

private:
  bool m_vertical;
};

}  // namespace

CAutoHidePanes::CAutoHidePanes(QMainWindow* window, std::function<void()> changed)
    : QObject(window), m_window(window), m_changed(std::move(changed)) {}

CAutoHidePanes::~CAutoHidePanes() { qApp->removeEventFilter(this); }

// The caption is read once here, so the dock's window title has to be set before. The object name
// must be set before the state is saved or restored.
void CAutoHidePanes::Manage(QDockWidget* dock) {
  m_docks.push_back(dock);
  auto* bar = new QWidget(dock);
  bar->setObjectName("titleBar");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(6, 2, 2, 2);
  auto* caption = new QLabel(dock->windowTitle(), bar);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);
  layout->addStretch(1);
  auto* pin = new QToolButton(bar);
  pin->setObjectName("autoHideButton");
  pin->setAutoRaise(true);
  pin->setToolTip("Auto Hide");
  pin->setIcon(bar->style()->standardIcon(QStyle::SP_TitleBarShadeButton));
  pin->setIconSize(QSize(10, 10));
  layout->addWidget(pin);
  // This is the one place that calls m_changed, so switching done by RestoreState or by a direct
  // SetAutoHide is not reported to the owner.
  connect(pin, &QToolButton::clicked, this, [this, dock] {
    SetAutoHide(dock, !IsAutoHidden(dock));
    if (m_changed) m_changed();
  });
  bar->setAutoFillBackground(true);
  bar->setBackgroundRole(QPalette::Mid);
  dock->setTitleBarWidget(bar);
}

// A strip is made the first time its edge is needed and then kept; UpdateStrips hides it while it
// has no buttons. The edge number makes the object name unique, for example autoHideStrip1 for the
// left edge.
QToolBar* CAutoHidePanes::Strip(Qt::DockWidgetArea area) {
  auto it = m_strips.find(area);
  if (it != m_strips.end()) return it->second;
  auto* strip = new QToolBar(m_window);
  strip->setObjectName(QString("autoHideStrip%1").arg(static_cast<int>(area)));
  strip->setWindowTitle("Auto-hidden panes");
  strip->setMovable(false);
  strip->setFloatable(false);
  // Keeps the strip out of the window's menu of panes and toolbars, since UpdateStrips alone
  // decides whether it is visible.
  strip->toggleViewAction()->setVisible(false);
  strip->setContextMenuPolicy(Qt::PreventContextMenu);
  m_window->addToolBar(ToolBarAreaOf(area), strip);
  m_strips[area] = strip;
  return strip;
}

// The edge comes from the dock layout, then from the record of a hidden pane, and is the right
// edge if neither knows the pane.
void CAutoHidePanes::SetAutoHide(QDockWidget* dock, bool on) {
  Qt::DockWidgetArea area = m_window->dockWidgetArea(dock);
  if (area == Qt::NoDockWidgetArea) area = GetArea(dock);
  if (area == Qt::NoDockWidgetArea) area = Qt::RightDockWidgetArea;
  auto it = m_hidden.find(dock);
  // Nothing happens if the pane is already in the wanted state. Past this line, switching off can
  // rely on a valid record.
  if (on == (it != m_hidden.end())) return;
  if (on) {
    if (dock == m_shown) HideShownPane();
    // The pane slides out as large as it was docked on screen. A pane not on screen (its window not
    // shown yet, or its state being restored) has no size of its own yet: it keeps the one it was
    // given.
    const int size = IsVertical(area) ? dock->width() : dock->height();
    // A visible pane docked 300 pixels wide on the left stores 300. One that is not visible, or is
    // 40 or smaller, keeps its earlier size or gets the default of 200.
    if (dock->isVisible() && size > kSmallestPaneSize)
      dock->setProperty("autoHideSize", size);
    else if (dock->property("autoHideSize").toInt() <= 0)
      dock->setProperty("autoHideSize", kDefaultPaneSize);
    // This takes the pane out of the layout and hides it but does not delete it, so ShowPane can
    // place the same widget later.
    m_window->removeDockWidget(dock);
    QToolBar* strip = Strip(area);
    auto* button = new CStripButton(dock->windowTitle(), IsVertical(area), strip);
    button->setObjectName("autoHide:" + dock->objectName());
    strip->addWidget(button);
    // A second click on the button of the shown pane puts it away again. That works because
    // eventFilter ignores presses on this button.
    connect(button, &QToolButton::clicked, this, [this, dock] {
      if (m_shown == dock)
        HideShownPane();
      else
        ShowPane(dock);
    });
    m_hidden[dock] = {area, button};
  } else {
    // This must come before the record is erased, because HideShownPane finds the button to
    // uncheck through it.
    if (dock == m_shown) HideShownPane();
    area = it->second.area;
    delete it->second.button;
    m_hidden.erase(it);
    m_window->addDockWidget(area, dock);
    dock->show();
  }
  UpdateStrips();
}

bool CAutoHidePanes::IsAutoHidden(const QDockWidget* dock) const { return m_hidden.count(dock) != 0; }

// NoDockWidgetArea means the pane is not auto-hidden; SetAutoHide relies on that to go on to its
// last fallback.
Qt::DockWidgetArea CAutoHidePanes::GetArea(const QDockWidget* dock) const {
  auto it = m_hidden.find(dock);
  return it == m_hidden.end() ? Qt::NoDockWidgetArea : it->second.area;
}

QToolButton* CAutoHidePanes::GetButton(const QDockWidget* dock) const {
  auto it = m_hidden.find(dock);
  return it == m_hidden.end() ? nullptr : it->second.button;
}

// Does nothing for a pane that is not auto-hidden. Any other shown pane is put away first, which
// keeps m_shown the single pane on view.
void CAutoHidePanes::ShowPane(QDockWidget* dock) {
  auto it = m_hidden.find(dock);
  if (it == m_hidden.end()) return;
  HideShownPane();
  QWidget* central = m_window->centralWidget();
  QRect content = central ? central->geometry() : m_window->rect();
  int size = dock->property("autoHideSize").toInt();
  if (size <= 0) size = kDefaultPaneSize;
  // Never smaller than the pane's caption and its contents' smallest size.
  const QSize smallest = dock->minimumSizeHint();
  size = std::max(size, IsVertical(it->second.area) ? smallest.width() : smallest.height());
  QRect place;
  switch (it->second.area) {
    case Qt::LeftDockWidgetArea: place = QRect(content.left(), content.top(), size, content.height()); break;
    case Qt::TopDockWidgetArea: place = QRect(content.left(), content.top(), content.width(), size); break;
    case Qt::BottomDockWidgetArea:
      // QRect's bottom and right are the last pixels inside, hence the + 1. With content from 30
      // to 629 and a size of 200, the pane starts at 430 and ends at 629.
      place = QRect(content.left(), content.bottom() - size + 1, content.width(), size);
      break;
    default: place = QRect(content.right() - size + 1, content.top(), size, content.height()); break;
  }
  // The smallest-size rule can ask for more room than the window has, so the rectangle is trimmed
  // to the window.
  dock->setGeometry(place.intersected(m_window->rect()));
  dock->show();
  dock->raise();
  it->second.button->setChecked(true);
  m_shown = dock;
  // The filter sits on the application because the press that closes the pane can land on any
  // widget. It stays installed just while a pane is out.
  qApp->installEventFilter(this);
}

void CAutoHidePanes::HideShownPane() {
  if (!m_shown) return;
  QDockWidget* dock = m_shown;
  // Cleared before the pane is hidden, so that events raised by hiding it find no shown pane and
  // cannot start this again.
  m_shown = nullptr;
  qApp->removeEventFilter(this);
  dock->hide();
  if (QToolButton* button = GetButton(dock)) button->setChecked(false);
}

// A strip is visible exactly while at least one auto-hidden pane belongs to its edge.
void CAutoHidePanes::UpdateStrips() {
  for (auto& [area, strip] : m_strips) {
    bool used = false;
    for (auto& [dock, hidden] : m_hidden) used = used || hidden.area == area;
    strip->setVisible(used);
  }
}

// A pane named files, hidden at the left edge with a size of 300, is saved as files:1:300. Docked
// panes leave no entry.
QStringList CAutoHidePanes::SaveState() const {
  QStringList state;
  for (const QDockWidget* dock : m_docks)
    if (auto it = m_hidden.find(dock); it != m_hidden.end())
      state << QString("%1:%2:%3")
                   .arg(dock->objectName())
                   .arg(static_cast<int>(it->second.area))
                   .arg(dock->property("autoHideSize").toInt());
  return state;
}

// Entries that do not parse or name no managed pane are skipped. If several entries give a valid
// edge for one pane, the last one wins.
void CAutoHidePanes::RestoreState(const QStringList& state) {
  for (QDockWidget* dock : m_docks) {
    Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    for (const QString& entry : state) {
      // "name:area:size", or "name:area" as states saved before the size was kept.
      static const QRegularExpression kEntry(R"(^(.+?):(\d+)(?::(\d+))?$)");
      const QRegularExpressionMatch m = kEntry.match(entry);
      if (!m.hasMatch() || m.captured(1) != dock->objectName()) continue;
      int value = m.captured(2).toInt();
      // Just the four single edges are accepted; with any other number, such as 3, the entry sets
      // no edge.
      if (value == Qt::LeftDockWidgetArea || value == Qt::RightDockWidgetArea || value == Qt::TopDockWidgetArea ||
          value == Qt::BottomDockWidgetArea)
        area = static_cast<Qt::DockWidgetArea>(value);
      // Stored before the pane is switched, because SetAutoHide keeps this value for a pane that
      // is not on screen. A missing size reads as 0 and changes nothing.
      if (const int size = m.captured(3).toInt(); size > kSmallestPaneSize) dock->setProperty("autoHideSize", size);
    }
    if (area == Qt::NoDockWidgetArea) {
      SetAutoHide(dock, false);
      continue;
    }
    // SetAutoHide ignores a request to hide a pane that is already hidden, so a pane at the wrong
    // edge has to dock first to change strips.
    if (IsAutoHidden(dock) && GetArea(dock) != area) SetAutoHide(dock, false);
    if (!IsAutoHidden(dock)) {
      // The pane first goes to the saved edge, so auto-hide takes it from there.
      if (m_window->dockWidgetArea(dock) != area) m_window->addDockWidget(area, dock);
      SetAutoHide(dock, true);
    }
  }
}

// A press anywhere outside the shown pane and its strip button takes the pane away.
bool CAutoHidePanes::eventFilter(QObject* watched, QEvent* event) {
  if (m_shown && event->type() == QEvent::MouseButtonPress) {
    // The application filter also sees events for objects that are not widgets, such as native
    // windows; those are passed over.
    auto* widget = qobject_cast<QWidget*>(watched);
    QToolButton* button = GetButton(m_shown);
    // Without the exception for the button, its press would hide the pane and the click that
    // follows would show it again. The press itself is not consumed, so it still reaches the
    // widget under the mouse.
    if (widget && widget != m_shown && !m_shown->isAncestorOf(widget) && widget != button) HideShownPane();
  }
  return QObject::eventFilter(watched, event);
}
