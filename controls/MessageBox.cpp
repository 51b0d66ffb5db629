/*
 * Turns a request for a message box into an answer, whichever thread asks. On the interface thread
 * the request goes straight to the installed answerer or to a Qt box. From another thread it
 * travels in a shared record posted to the interface thread, and the caller sleeps on a condition
 * variable until the answer is stored or the interface is closed. One mutex guards the answerer,
 * the closed flag and the result in the record; it is released while a box is open, so that other
 * threads can go on.
 */
#include "controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/qt/ThreadCall.h"

namespace {

std::mutex g_lock;
// Shared by all waiting callers, so it is signalled with notify_all and each caller checks its own
// record.
std::condition_variable g_answered;
CMessageBox::Answerer g_answerer;
bool g_interfaceClosed = false;

// One box carried from a worker to the interface thread.
struct CPendingBox {
  CMessageBoxRequest request;
  MessageBoxAnswer answer = MessageBoxAnswer::Ok;
  bool done = false;
};

QMessageBox::Icon ToQtIcon(platform::MessageBoxIcon icon) {
  switch (icon) {
    case platform::MessageBoxIcon::Information: return QMessageBox::Information;
    case platform::MessageBoxIcon::Warning: return QMessageBox::Warning;
    case platform::MessageBoxIcon::Error: return QMessageBox::Critical;
    case platform::MessageBoxIcon::Question: return QMessageBox::Question;
    case platform::MessageBoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return QMessageBox::Ok;
    case MessageBoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQtButton(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::Ok: return QMessageBox::Ok;
    case MessageBoxAnswer::Cancel: return QMessageBox::Cancel;
    case MessageBoxAnswer::Yes: return QMessageBox::Yes;
    case MessageBoxAnswer::No: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// A value other than the four handled buttons takes the fallback: a closed YesNo box gives No, a
// closed OkCancel box gives Cancel.
MessageBoxAnswer FromQtButton(int button, MessageBoxButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageBoxAnswer::Ok;
    case QMessageBox::Yes: return MessageBoxAnswer::Yes;
    case QMessageBox::No: return MessageBoxAnswer::No;
    case QMessageBox::Cancel: return MessageBoxAnswer::Cancel;
  }
  // Closed with Esc or the title bar: as the least-changing button.
  return CMessageBox::LeastChangingAnswer(buttons);
}

// Also false when there is no application object, which sends Show down the path that tests for
// that.
bool OnInterfaceThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

MessageBoxAnswer CMessageBox::LeastChangingAnswer(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return MessageBoxAnswer::Ok;
    case MessageBoxButtons::OkCancel:
    case MessageBoxButtons::YesNoCancel: return MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo: return MessageBoxAnswer::No;
  }
  return MessageBoxAnswer::Ok;
}

CMessageBox::Answerer CMessageBox::SetAnswerer(Answerer answerer) {
  std::lock_guard<std::mutex> lock(g_lock);
  std::swap(g_answerer, answerer);
  return answerer;
}

void CMessageBox::CloseInterface() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_interfaceClosed = true;
  g_answered.notify_all();
}

void CMessageBox::OpenInterface() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_interfaceClosed = false;
}

MessageBoxAnswer CMessageBox::AnswerOnInterfaceThread(const CMessageBoxRequest& request) {
  Answerer answerer;
  {
    // Copied under the lock but called without it: the mutex is not recursive, so an answerer that
    // itself called Show or SetAnswerer would otherwise deadlock.
    std::lock_guard<std::mutex> lock(g_lock);
    answerer = g_answerer;
  }
  if (answerer) return answerer(request);
  // A plain QCoreApplication has a thread of its own but cannot show widgets, so the text goes to
  // stderr.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return LeastChangingAnswer(request.buttons);
  }
  QMessageBox box(ToQtIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), ToQtButtons(request.buttons),
                  QApplication::activeWindow());
  if (request.defaultButton) box.setDefaultButton(ToQtButton(*request.defaultButton));
  return FromQtButton(box.exec(), request.buttons);
}

MessageBoxAnswer CMessageBox::Show(const std::string& text, const std::string& caption,
                                   platform::MessageBoxIcon icon, MessageBoxButtons buttons,
                                   std::optional<MessageBoxAnswer> defaultButton) {
  CMessageBoxRequest request{text, caption, icon, buttons, defaultButton};
  // Posting from here and then waiting would block the very thread that has to run the posted
  // call.
  if (OnInterfaceThread()) return AnswerOnInterfaceThread(request);

  QCoreApplication* app = QCoreApplication::instance();
  auto pending = std::make_shared<CPendingBox>();
  pending->request = std::move(request);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!app || g_interfaceClosed) {
      std::fprintf(stderr, "%s: %s\n", pending->request.caption.c_str(), pending->request.text.c_str());
      return LeastChangingAnswer(buttons);
    }
  }
  // The box holds its record by a shared pointer: a caller released by CloseInterface may return
  // before the interface thread gets to the box.
  platform::PostToThread(app, [pending] {
    {
      std::lock_guard<std::mutex> lock(g_lock);
      if (g_interfaceClosed) return;  // its caller has been answered already
    }
    // CloseInterface may come while the box is open; the caller may then have left with the
    // least-changing answer, and what is stored below goes unread.
    MessageBoxAnswer answer = AnswerOnInterfaceThread(pending->request);
    std::lock_guard<std::mutex> lock(g_lock);
    pending->answer = answer;
    pending->done = true;
    g_answered.notify_all();
  });

  std::unique_lock<std::mutex> lock(g_lock);
  // The condition is tested before sleeping, so an answer stored before this point is not missed.
  g_answered.wait(lock, [&] { return pending->done || g_interfaceClosed; });
  // A finished answer wins even when the interface was closed in the meantime.
  return pending->done ? pending->answer : LeastChangingAnswer(buttons);
}
