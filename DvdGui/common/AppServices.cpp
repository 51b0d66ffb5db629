/*
 * Holds the services the program's parts share and decides which set is current. AppServices
 * returns the set installed by the innermost CScope, or a built-in one when there is none. The
 * logging methods all go through logSink, which may be null.
 */
#include "DvdGui/common/AppServices.h"

#include "DVD/vob/VobCell.h"
#include "DvdGui/common/EditNotes.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "Shared/PassOnSink.h"
#include "media/PreviewPlayer.h"

namespace {

CAppServices* g_installed = nullptr;

}  // namespace

CAppServices::CAppServices() = default;

// Copies the listed services but not m_player, so the copy makes a player of its own on first use.
// A new service has to be added here too, or copies will lack it.
CAppServices::CAppServices(const CAppServices& others)
    : options(others.options),
      optionsFont(others.optionsFont),
      logSink(others.logSink),
      folderPicker(others.folderPicker),
      fileNamePrompter(others.fileNamePrompter),
      filePrompter(others.filePrompter),
      freeSpaceQuery(others.freeSpaceQuery),
      urlOpener(others.urlOpener),
      editDialogRunner(others.editDialogRunner),
      projectModelFactory(others.projectModelFactory),
      dbgFrameFactory(others.dbgFrameFactory) {}

CAppServices::~CAppServices() = default;

CPreviewPlayer& CAppServices::PreviewPlayer() {
  if (!m_player) m_player = std::make_unique<CPreviewPlayer>();
  return *m_player;
}

void CAppServices::LogWarningAndFinish(const std::string& edit, const std::string& text, std::source_location where) {
  if (!logSink) return;
  CEditNotes notes(edit);
  notes.Warning(text, where);
}

void CAppServices::LogError(const std::string& text, std::source_location where) {
  if (logSink) logSink->Error(text, where);
}

void CAppServices::FinishLogOperation(const CPassOnSink& own) {
  // The cast gives null for a null sink and for other kinds of sink, which the second branch then
  // tells apart.
  if (auto* log = dynamic_cast<CLogCtrl*>(logSink))
    log->FinishOperation(own, true);
  else if (logSink && (own.m_error || own.m_warning))
    logSink->Reset();  // a sink without headers ends an operation only to show its problems
}

void CAppServices::ApplyOptions() {
  options = LoadOptions();
  // Changed options reach this global only through this call.
  g_shortestBovDuration = options.shortestBovDuration;
}

// Scopes nest: each remembers the set before it and puts it back, so they must end in reverse
// order, and the services must outlive their scope.
CAppServices::CScope::CScope(CAppServices& services) : m_previous(g_installed) { g_installed = &services; }

CAppServices::CScope::~CScope() { g_installed = m_previous; }

CAppServices& AppServices() {
  if (g_installed) return *g_installed;
  // Code that runs with no application and no test's services (a view made on its own).
  static CAppServices builtIn;
  return builtIn;
}
