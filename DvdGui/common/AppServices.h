#pragma once
// What the program holds once for all its projects, in one object the application owns: the options
// as applied, the options font, the log, the preview player every project's views share, and the answerers
// that stand in for the user and the desktop (the folder, file-name and project-file dialogs, a
// folder's free space, the browser, the command edit dialog, the makers of project models and of
// debugger frames; empty means the real one). The application installs its services for its
// lifetime and hands them to its documents through the document host; code without a document asks
// AppServices(). A test builds services of its own and installs them with CAppServices::CScope.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "DvdGui/common/Options.h"
#include "controls/ColorFont.h"

class CCmdEditDlg;
class CDbgFrame;
class CMessageSink;
class CPassOnSink;
class CPreviewPlayer;
class CProjectModel;
class QUrl;
class QWidget;

// The project file dialog's question: a file name to open (open true) or to save as, from start.
struct CFilePrompt {
  QWidget* parent = nullptr;
  std::string caption;
  std::string start;
  std::string filter;
  bool open = true;
};

class CAppServices {
public:
  using FolderPicker = std::function<std::string(const std::string& title, const std::string& startFolder)>;
  using FileNamePrompter = std::function<std::string(const std::string& caption, bool open)>;
  using FilePrompter = std::function<std::string(const CFilePrompt& prompt)>;
  // The bytes available to the user in the folder's file system, or none when unknown.
  using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& folder)>;
  using UrlOpener = std::function<bool(const QUrl& url)>;
  using EditDialogRunner = std::function<int(CCmdEditDlg& dialog)>;
  using ProjectModelFactory = std::function<std::unique_ptr<CProjectModel>()>;
  using DbgFrameFactory = std::function<std::unique_ptr<CDbgFrame>()>;

  // The built-in options and font, and the real dialogs.
  CAppServices();
  // Starts with the options, the font, the log and the answerers of others (not its player).
  explicit CAppServices(const CAppServices& others);
  CAppServices& operator=(const CAppServices&) = delete;
  ~CAppServices();

  // The one preview player, made when first asked for and stopped with the services.
  CPreviewPlayer& PreviewPlayer();
  bool HasPreviewPlayer() const { return m_player != nullptr; }

  // Reads the options from the settings (and gives the disc model its shortest button-over-video
  // duration, DVD/vob/VobCell.h).
  void ApplyOptions();

  COptionValues options = DefaultOptions();
  CColorFont optionsFont;
  // The program's log: the main window's log pane while it exists, null while there is none (the
  // messages are then dropped).
  CMessageSink* logSink = nullptr;
  // A warning of a command to the log, whose operation then ends: the problems box shows it, not
  // what another thread logged before (a thumbnail that does not decode). It goes under a header
  // named after the command's edit, as its notes say it (CEditNotes).
  void LogWarningAndFinish(const std::string& edit, const std::string& text,
                           std::source_location where = std::source_location::current());
  // An error to the log, when there is one.
  void LogError(const std::string& text, std::source_location where = std::source_location::current());
  // Ends the log's operation (its header heads nothing after), with the box of the operation's own
  // problems (those own gathered) when it had any.
  void FinishLogOperation(const CPassOnSink& own);

  FolderPicker folderPicker;
  FileNamePrompter fileNamePrompter;
  FilePrompter filePrompter;
  FreeSpaceQuery freeSpaceQuery;
  UrlOpener urlOpener;
  EditDialogRunner editDialogRunner;
  ProjectModelFactory projectModelFactory;
  DbgFrameFactory dbgFrameFactory;

  // Installs services for its lifetime; the ones in use before come back after.
  class CScope {
  public:
    explicit CScope(CAppServices& services);
    ~CScope();
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

  private:
    CAppServices* m_previous;
  };

private:
  std::unique_ptr<CPreviewPlayer> m_player;
};

// The services in use: the last installed (the running application's or a test's), or built-in ones
// while none is installed.
CAppServices& AppServices();

// A program's own services, made as a copy of those in use then (so a test's answerers set before
// stay) and installed while it exists. The application derives from it ahead of its other bases, so
// the services outlive the windows and documents that use them.
class CInstalledServices {
protected:
  CInstalledServices() : m_services(AppServices()), m_servicesScope(m_services) {}

  CAppServices m_services;

private:
  CAppServices::CScope m_servicesScope;
};

