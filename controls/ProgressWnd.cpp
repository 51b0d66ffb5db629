/*
 * Shows a small window with a text, a bar and optional Cancel and Pause buttons while a long job
 * runs. The job reports through SetPos and SetText and asks IsCancelled whether to stop; on the
 * interface thread it must also call PumpMessages, since clicks and keys arrive only while events
 * are processed. Modal here means a disabled owner, not a loop: BeginModal returns at once and
 * DestroyWindow enables the owner again. Pause and cancel are flags set under a mutex, so
 * IsCancelled can hold a paused worker on a condition variable.
 */
#include "controls/ProgressWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/qt/Profile.h"

namespace {

// The edge sizes the layout adds around a button's text.
constexpr int kEdgeX = 2;
constexpr int kEdgeY = 2;
constexpr auto kPauseSleep = std::chrono::milliseconds(500);

bool OnInterfaceThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Right and bottom are exclusive: Span(10, 20, 110, 50) is 100 wide and 30 high.
QRect Span(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

CProgressWnd::CProgressWnd()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setAttribute(Qt::WA_QuitOnClose, false);
  setCursor(Qt::BusyCursor);
  Reset();
}

CProgressWnd::~CProgressWnd() {
  if (m_created) DestroyWindow();
}

// Sets back only options and state; the window and its child widgets stay as they are. The last
// percentage of -1 makes the next SetPos write the title even at 0 percent.
void CProgressWnd::Reset() {
  m_owner = nullptr;
  m_showCancel = true;
  m_cancelled = false;
  m_modal = false;
  m_rememberPosition = true;
  m_position = -1;
  m_lastPercent = -1;
  m_step = 1;
  m_upper = 100;
  m_lower = 0;
  m_labelLines = 1;
  m_title = "Progress";
  m_cancelText = " Cancel ";
  m_pauseText = " Pause ";
  m_resumeText = " Resume ";
  m_paused = false;
  m_showPause = false;
}

QWidget* CProgressWnd::MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(widget) && !widget->testAttribute(Qt::WA_DontShowOnScreen)) return widget;
  return nullptr;
}

bool CProgressWnd::Create(QWidget* parent, const std::string& title, bool smooth, bool showCancel, bool showPause) {
  if (m_created) return false;
  m_title = title;
  m_showCancel = showCancel;
  m_showPause = showPause;
  m_parent = parent ? parent->window() : MainWindow();

  // The window stands on its own (no toolkit parent), so a minimised main window does not take it
  // along; the parent only places it.
  setWindowTitle(QString::fromStdString(m_title));
  setFont(QApplication::font("QMessageBox"));
  m_label = new QLabel(this);
  m_label->setObjectName(kLabelName);
  m_label->setTextFormat(Qt::PlainText);
  m_label->setWordWrap(false);
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(kBarName);
  m_bar->setTextVisible(false);
  m_bar->setRange(m_lower, m_upper);
  // A smooth bar is the toolkit's; a stepped one is not offered by every style and looks the same.
  (void)smooth;
  if (showCancel) {
    m_cancelButton = new QPushButton(QString::fromStdString(m_cancelText), this);
    m_cancelButton->setObjectName(kCancelName);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
  }
  if (showPause) {
    m_pauseButton = new QPushButton(QString::fromStdString(m_pauseText), this);
    m_pauseButton->setObjectName(kPauseName);
    m_pauseButton->setAutoDefault(false);
    connect(m_pauseButton, &QPushButton::clicked, this, [this] { OnPause(); });
  }
  // Set before the calls below, because Show does nothing while it is false. The layout comes
  // before the placing, as centring needs the final size.
  m_created = true;
  RecalcLayout(m_labelLines, kWidth);
  if (m_rememberPosition)
    RestorePosition();
  else
    CenterOverOwner();
  Show();
  return true;
}

// The lower row is laid out from right to left: Cancel, Pause, and the bar takes the rest. A
// missing button shrinks to zero width but its margin stays, so with neither button the bar ends
// two margins before the label's right edge.
void CProgressWnd::RecalcLayout(int lines, int width) {
  QFontMetrics metrics(font());
  QString measure = "M";
  for (int i = 1; i < lines; ++i) measure += "\nM";
  const int labelHeight = metrics.boundingRect(QRect(), Qt::TextDontClip, measure).height();
  const QRect label(kMargin, kMargin, width, labelHeight);

  // Both buttons get the width of the widest of the three texts, so changing Pause to Resume needs
  // no new layout.
  int buttonWidth = 0;
  for (const std::string* text : {&m_cancelText, &m_pauseText, &m_resumeText})
    buttonWidth = std::max(buttonWidth, metrics.horizontalAdvance(QString::fromStdString(*text + "  ")) + 4 * kEdgeX);
  const int buttonHeight = metrics.height() + 3 * kEdgeY;

  const int rowTop = label.y() + label.height() + kMargin;
  const int rowBottom = rowTop + buttonHeight;
  const int rowRight = label.x() + label.width();
  const QRect cancel = m_showCancel ? Span(rowRight - buttonWidth, rowTop, rowRight, rowBottom)
                                    : Span(rowRight, rowTop, rowRight, rowBottom);
  const int pauseRight = cancel.x() - kMargin;
  const QRect pause = m_showPause ? Span(pauseRight - buttonWidth, rowTop, pauseRight, rowBottom)
                                  : Span(pauseRight, rowTop, pauseRight, rowBottom);
  const QRect bar = Span(label.x(), rowTop + kEdgeY, pause.x() - kMargin, rowBottom - kEdgeY);

  setFixedSize(label.width() + 2 * kMargin, label.height() + buttonHeight + 3 * kMargin);
  m_bar->setGeometry(bar);
  if (m_cancelButton) m_cancelButton->setGeometry(cancel);
  if (m_pauseButton) m_pauseButton->setGeometry(pause);
  m_label->setGeometry(label);
}

bool CProgressWnd::BeginModal(const std::string& title, bool smooth, bool showCancel, bool showPause) {
  if (!m_created && !Create(nullptr, title, smooth, showCancel, showPause)) return false;
  // The owner is the topmost enabled window of the chain above; it stays disabled until the window
  // goes (the window itself is a window of its own and stays enabled).
  QWidget* reached = nullptr;
  // The walk ends at the first disabled window. If the parent is missing or already disabled,
  // nothing is disabled here and DestroyWindow has nothing to enable.
  for (QWidget* w = m_parent; w && w->isEnabled(); w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    reached = w;
  m_owner = reached;
  if (reached) reached->setEnabled(false);
  setEnabled(true);
  m_modal = true;
  // Esc reaches the window that has the focus.
  activateWindow();
  return true;
}

int CProgressWnd::SetRange(int lower, int upper, int step) {
  if (!m_created) return 0;
  m_bar->setRange(lower, upper);
  int previous = m_step;
  m_lower = lower;
  m_upper = upper;
  m_step = step;
  return previous;
}

// Returns the value the bar showed before, already limited to the range; without a window it is
// the last position asked for, or -1.
int CProgressWnd::SetPos(int position) {
  if (!m_created) return m_position;
  Show();
  m_position = position;
  // Rounded to the nearest whole: in a range of 0 to 3, position 2 gives 66.67 + 0.5, cut to 67.
  // Position 120 in 0 to 100 puts 120% in the title while the bar stops at 100. An empty or
  // reversed range counts as 0 percent.
  int percent = 0;
  if (m_upper > m_lower)
    percent = static_cast<int>((static_cast<double>(position) - m_lower) * 100.0 / (static_cast<double>(m_upper) - m_lower) + 0.5);
  if (percent != m_lastPercent) {
    m_lastPercent = percent;
    setWindowTitle(QString::fromStdString(m_title) + QString(" [%1%]").arg(percent));
  }
  int previous = m_bar->value();
  // The bar shows the range's end for a position beyond it (the title keeps the real value).
  m_bar->setValue(std::clamp(position, m_lower, std::max(m_lower, m_upper)));
  return previous;
}

void CProgressWnd::SetText(const std::string& text) {
  if (!m_created) return;
  m_label->setText(QString::fromStdString(text));
  update();
}

bool CProgressWnd::IsCancelled() {
  if (!OnInterfaceThread()) {
    // A worker can simply sleep, as the interface thread goes on handling the clicks; Cancel ends
    // the wait even while paused.
    std::unique_lock<std::mutex> lock(m_pauseLock);
    m_pauseChanged.wait(lock, [this] { return !(m_showPause && m_paused) || m_cancelled; });
    return m_cancelled;
  }
  // Here the waiting thread is the one that handles the clicks, so without pumping no Resume or
  // Cancel could end the loop. A click may wait up to 500 ms for the sleep to finish.
  while (m_showPause && m_paused && !m_cancelled) {
    std::this_thread::sleep_for(kPauseSleep);
    PumpMessages(true);
  }
  return m_cancelled;
}

void CProgressWnd::PumpMessages(bool handleEscape) {
  if (m_modal && m_created && !isActiveWindow()) activateWindow();
  if (m_cancelled) return;
  // Restored afterwards because a handler run by processEvents may call PumpMessages again with
  // another setting.
  bool previous = m_handleEscape;
  m_handleEscape = handleEscape;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  m_handleEscape = previous;
}

void CProgressWnd::Show() {
  if (!m_created || isVisible()) return;
  // Has to be set before show; a window that is not modal leaves the focus where it is.
  setAttribute(Qt::WA_ShowWithoutActivating, !m_modal);
  show();
  repaint();
}

void CProgressWnd::Hide() {
  if (!m_created || !isVisible()) return;
  hide();
}

void CProgressWnd::DestroyWindow() {
  if (!m_created) return;
  // Must come while m_created is still true, or SavePosition returns without writing.
  if (m_rememberPosition) SavePosition();
  if (m_modal) {
    m_modal = false;
    if (m_owner) m_owner->setEnabled(true);
    m_owner = nullptr;
  }
  // Cleared before the widgets go, so that SetPos, SetText and Show no longer touch them.
  m_created = false;
  hide();
  delete m_label;
  delete m_bar;
  delete m_cancelButton;
  delete m_pauseButton;
  m_label = nullptr;
  m_bar = nullptr;
  m_cancelButton = nullptr;
  m_pauseButton = nullptr;
}

void CProgressWnd::OnCancel() {
  if (m_rememberPosition) SavePosition();
  {
    // The lock closes the gap between a worker's test of the flag and its sleep; a wake-up sent in
    // that gap would be lost.
    std::lock_guard<std::mutex> lock(m_pauseLock);
    m_cancelled = true;
  }
  m_pauseChanged.notify_all();
  Hide();
  // Deferred because this may run inside the Cancel button's clicked signal, and DestroyWindow
  // deletes that button. A window that is not modal is only hidden.
  if (m_modal) QTimer::singleShot(0, this, [this] { DestroyWindow(); });
  if (QWidget* main = MainWindow()) main->activateWindow();
}

void CProgressWnd::OnPause() {
  bool paused;
  {
    std::lock_guard<std::mutex> lock(m_pauseLock);
    paused = !m_paused;
    m_paused = paused;
  }
  m_pauseChanged.notify_all();
  if (m_pauseButton) m_pauseButton->setText(QString::fromStdString(paused ? m_resumeText : m_pauseText));
}

void CProgressWnd::SavePosition() {
  if (!m_created) return;
  // The frame's corner is saved because move places the frame too; the inner corner would shift
  // the window at each restore.
  const QPoint at = frameGeometry().topLeft();
  platform::WriteProfileInt(kSettingsSection, "X", at.x());
  platform::WriteProfileInt(kSettingsSection, "Y", at.y());
}

void CProgressWnd::RestorePosition() {
  const int x = platform::GetProfileInt(kSettingsSection, "X", -1);
  const int y = platform::GetProfileInt(kSettingsSection, "Y", -1);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize();
  // -1 stands for nothing saved. A place outside the primary screen also falls back to centring,
  // as does having no screen, where the size is -1 by -1.
  if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
    CenterOverOwner();
  else
    move(x, y);
}

void CProgressWnd::CenterOverOwner() {
  QRect over;
  if (m_parent && m_parent->isVisible() && !m_parent->isMinimized())
    over = m_parent->frameGeometry();
  else if (const QScreen* screen = QGuiApplication::primaryScreen())
    over = screen->availableGeometry();
  if (!over.isValid()) return;
  move(over.center() - QPoint(width() / 2, height() / 2));
}

void CProgressWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Esc cancels only where a Cancel button offers it.
    if (m_showCancel && m_handleEscape && !m_cancelled) OnCancel();
    // Esc is consumed even when it does not cancel, so the base class does not see it.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CProgressWnd::closeEvent(QCloseEvent* event) {
  // The window has no close box; a close asked from outside (the desktop, a quit request) counts
  // as Cancel where there is one, and is refused where there is none.
  event->ignore();
  if (m_showCancel && !m_cancelled) OnCancel();
}
