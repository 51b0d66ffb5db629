// The program: a start with --shell-open PATH hands PATH to the running instance and ends;
// otherwise the application starts and runs until its main window closes.
#include <QApplication>
#include <QIcon>

#include "DvdGui/app/DvdGuiApp.h"
#include "controls/MessageBox.h"
#include "platform/qt/ShellOpenChannel.h"
#include "platform/qt/TerminationSignals.h"

int main(int argc, char** argv) {
  // Also the hand-over to a running instance writes into a socket.
  platform::IgnoreBrokenPipes();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName("Quillmoor Pro");
  // The desktop entry the installation puts in share/applications, and its icon on every window.
  QGuiApplication::setDesktopFileName("quillmoor");
  QApplication::setWindowIcon(CDvdGuiApp::ProgramIcon());
  const QStringList arguments = QApplication::arguments();
  int option = arguments.indexOf("--" + QString(CDvdGuiApp::kShellOpenOption));
  if (option >= 0 && option + 1 < arguments.size() &&
      platform::CShellOpenChannel::HandOver(arguments[option + 1].toStdString(), 5000))
    return 0;

  CDvdGuiApp app;
  if (!app.InitInstance(arguments)) return 1;
  int result = QApplication::exec();
  CMessageBox::CloseInterface();
  int exitResult = app.ExitInstance();
  return result != 0 ? result : exitResult;
}
