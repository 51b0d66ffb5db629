#include "DvdGui/app/DvdDoc.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <utility>

#include "DVD/node/NodeRef.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/debugger/DbgFrame.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DocumentHost.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/MDIFrameWnd.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/PreviewPort.h"
#include "Shared/LogCtrl.h"
#include "platform/qt/ThreadCall.h"

namespace {

void RefreshHistory(const CDocument& document) {
  if (CMDIFrameWnd* frame = document.GetMainFrame()) frame->RefreshHistory();
}

// The model of a refused edit, held until its deletion (QObject::deleteLater) is delivered: once
// control is back in the event loop that ran the command of the edit, not in a loop the command
// opened meanwhile (a box, a dialog).
class CRefusedModel : public QObject {
public:
  explicit CRefusedModel(std::unique_ptr<CProjectModel> model) : m_model(std::move(model)) {}

private:
  std::unique_ptr<CProjectModel> m_model;
};

}  // namespace

CDvdDoc::CDvdDoc()
    : m_listener(std::make_unique<CMemberCallback<CDvdChange*, CDvdDoc>>(this, &CDvdDoc::OnModelChange)) {
  m_revisions.push_back(MakeRevision(CProjectModel::CreateEmpty(), kCreated, ""));

  OnCommand(ID_EDIT_UNDO, [this] { OnUndo(); });
  OnUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) { ui->Enable(CanUndo()); });
  OnCommand(ID_EDIT_REDO, [this] { OnRedo(); });
  OnUpdate(ID_EDIT_REDO, [this](CCmdUI* ui) { ui->Enable(CanRedo()); });
  OnCommand(ID_DEBUG_GO, [this] { Go(); });
  OnUpdate(ID_DEBUG_GO, [this](CCmdUI* ui) {
    ui->Enable(!m_debugFrame || (!m_debugFrame->IsRunning() && m_debugFrame->CanStep()));
  });
  OnCommand(ID_DEBUG_STOP, [this] { OnStopDebug(); });
  OnUpdate(ID_DEBUG_STOP, [this](CCmdUI* ui) { ui->Enable(m_debugFrame != nullptr); });
  AddExportCommands();
}

CAppServices& CDvdDoc::GetServices() const { return GetHost() ? GetHost()->GetServices() : AppServices(); }

CDvdDoc::~CDvdDoc() {
  StopDebug();
  EndWaitState();
  StopPreview();
  ReleaseRevisions();
  m_listener.reset();
}

std::unique_ptr<CDvdRevision> CDvdDoc::MakeRevision(std::unique_ptr<CProjectModel> model,
                                                    const std::string& description, const std::string& place) {
  auto revision = std::make_unique<CDvdRevision>();
  revision->model = std::move(model);
  revision->model->SetChangeListener(m_listener.get());
  revision->description = description;
  revision->place = place;
  return revision;
}

void CDvdDoc::StopPreview() {
  // The previews and thumbnail workers of this project's windows read the cells of the revision
  // shown: they stop before any revision goes. Another project's preview plays on.
  ForEachDvdView([](CDvdView* view) { view->StopPreviews(); });
}

void CDvdDoc::ReleaseRevisions() {
  // Nothing shows a node of the revisions once they go: the windows let go of the disc, and a
  // picture still waiting to be drawn (a player's frame queued while the program was busy) finds
  // no cell to read from.
  ForEachDvdView([](CDvdView* view) { view->ShowModel(nullptr, nullptr); });
  for (const auto& revision : m_revisions)
    if (revision && revision->model) {
      CCellView::ModelChanging(revision->model->GetRoot());
      CNodeRefBase::ModelChanging(revision->model->GetRoot());
    }
  m_revisions.clear();
  m_beforeChange.reset();
  for (const QPointer<QObject>& model : m_refusedModels) delete model.data();
  m_refusedModels.clear();
}

int CDvdDoc::GetRefusedModelCount() const {
  int count = 0;
  for (const QPointer<QObject>& model : m_refusedModels) count += model ? 1 : 0;
  return count;
}

void CDvdDoc::ResetRevisions(const char* description) {
  // A debugging session runs on the current revision's model.
  StopDebug();
  StopPreview();
  ReleaseRevisions();
  m_revisions.push_back(MakeRevision(CProjectModel::CreateEmpty(), description, ""));
  m_current = 0;
  m_exported = kNoExport;
}

bool CDvdDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  ResetRevisions(kCreated);
  CVobData::ReleaseUnused();
  return true;
}

void CDvdDoc::DeleteContents() {
  ResetRevisions(kNew);
  CVobData::ReleaseUnused();
  m_lastExportFolder.clear();
  m_lastExport.Clear();
}

void CDvdDoc::OnCloseDocument() {
  // The windows go later than the revisions (their frames are deleted once control is back in the
  // event loop): their players stop, and they let go of the disc, while they are still this
  // project's windows.
  StopDebug();
  StopPreview();
  ForEachDvdView([](CDvdView* view) { view->ShowModel(nullptr, nullptr); });
  CDocument::OnCloseDocument();
}

void CDvdDoc::OnChangedViewList() {
  RefreshHistory(*this);
  CDocument::OnChangedViewList();
}

template <typename Action>
void CDvdDoc::ForEachDvdView(Action action) {
  // A copy: an action may open or close windows.
  std::vector<CView*> views = GetViews();
  for (CView* view : views)
    if (auto* dvdView = dynamic_cast<CDvdView*>(view)) action(dvdView);
}

void CDvdDoc::InstallModel(std::unique_ptr<CProjectModel> model) {
  // The views let go of the model they showed before it goes; their next update fills them as a
  // new window's first one (the disc selected and open).
  ForEachDvdView([](CDvdView* view) { view->ShowModel(nullptr, nullptr); });
  CDvdRevision& current = *m_revisions[static_cast<std::size_t>(m_current)];
  CNodeRefBase::ModelChanging(current.model->GetRoot());
  current.model = std::move(model);
  current.model->SetChangeListener(m_listener.get());
}

std::int64_t CDvdDoc::OnModelChange(CDvdChange* change) {
  // A model written by a worker tells the interface thread, and waits.
  if (QThread::currentThread() != qApp->thread()) {
    std::int64_t result = 0;
    platform::CallOnThread(qApp, [&] { result = OnModelChange(change); });
    return result;
  }
  std::string refusal;
  std::string warning;
  switch (change->kind) {
    case CHANGE_OPEN_NODE_NEW_WINDOW: {
      CDvdView* active = GetActiveDvdView(GetMainFrame());
      CProjectViewState state = active ? active->GetViewState() : CProjectViewState{};
      OpenNewWindow();
      if (CDvdView* view = GetActiveDvdView(GetMainFrame())) {
        view->SetViewState(state);
        view->OpenDestination(change->destination);
      }
      return 0;
    }
    case CHANGE_OPEN_NODE:
      if (CDvdView* view = GetActiveDvdView(GetMainFrame())) view->OpenDestination(change->destination);
      return 0;
    case CHANGE_BEGIN:
      if (m_changeDepth++ == 0) OnBeginChange(*change);
      break;
    case CHANGE_END:
      if (m_changeDepth > 0) --m_changeDepth;
      if (m_changeDepth == 0 && !change->refusal.empty()) {
        refusal = change->refusal;
        TakeBackRefusedChange();
        break;
      }
      if (m_changeDepth == 0) CommitChange();
      if (m_changeDepth == 0 && !change->warning.empty()) warning = change->warning;
      SetModifiedFlag();
      ForEachDvdView([&](CDvdView* view) { view->RefreshAfterEdit(change->node); });
      break;
    case CHANGE_WITHOUT_UNDO:
      SetModifiedFlag();
      ForEachDvdView([](CDvdView* view) {
        view->RefreshBreakpoints();
        view->UpdateNodeStates();
      });
      break;
    default: break;
  }
  if (m_debugFrame) m_debugFrame->OnModelChanged();
  if (change->kind != CHANGE_WITHOUT_UNDO) RefreshHistory(*this);
  if (change->kind == CHANGE_END) EndWaitState();
  // Once the window takes input again: the problems box of the refusal is the user's to close.
  if (!refusal.empty()) ReportRefusal(refusal);
  if (!warning.empty()) ReportWarning(warning);
  return 0;
}

void CDvdDoc::ReportWarning(const std::string& text) {
  // In the box the command ends with when it has one, else under the edit's name in the log.
  if (CEditNotes* open = CEditNotes::Open()) {
    open->Warning(text);
    return;
  }
  CEditNotes notes(std::string{});
  notes.EditBegins();
  notes.Warning(text);
}

void CDvdDoc::ReportRefusal(const std::string& why) {
  // The command's notes show it in the box the command ends with, the only one, and what the command
  // would note about the edit that did not happen is not said.
  if (CEditNotes* open = CEditNotes::Open()) {
    open->Refuse(why);
    return;
  }
  // The edit's begin named the log's messages already: the notes leave them so.
  CEditNotes notes(std::string{});
  notes.EditBegins();
  notes.Warning(why);
}

void CDvdDoc::OnBeginChange(const CDvdChange& change) {
  // The thumbnail workers read the blocks the change is about to edit or copy; the cell views draw
  // nothing from a cell the change may free until the refresh after it.
  CAngleBlockListExView::StopAllThumbnails();
  CCellView::ModelChanging(m_revisions[static_cast<std::size_t>(m_current)]->model->GetRoot());
  // The warnings an edit's command logs once the edit is done go under the edit's name in the log
  // file, not under the last export's header; the name is taken back once the command has run.
  if (auto* log = dynamic_cast<CLogCtrl*>(GetServices().logSink); log && qApp) {
    log->NameNextMessages(change.label);
    QTimer::singleShot(0, qApp, [] {
      if (auto* current = dynamic_cast<CLogCtrl*>(AppServices().logSink)) current->NameNextMessages(std::string());
    });
  }
  if (!m_waitCursor) {
    m_waitCursor = true;
    if (CMDIFrameWnd* frame = GetMainFrame()) frame->setEnabled(false);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  if (CEditNotes* notes = CEditNotes::Open()) notes->EditBegins();
  // The revisions stay as they are until the edit's end notice says it stands: a refused edit leaves
  // them, the redo steps among them, as they were. Until then only the model from before is kept.
  CDvdRevision& current = *m_revisions[static_cast<std::size_t>(m_current)];
  m_beforeChange = MakeRevision(current.model->Copy(), current.description, current.place);
  m_changeLabel = change.label;
  m_changePlace = change.place;
  ForEachDvdView([](CDvdView* view) { view->OnEditBegins(); });
  // The views kept where they were (above); until the refresh after the change shows the model
  // again, none of them reads a node the change may free.
  CNodeRefBase::ModelChanging(current.model->GetRoot());
}

void CDvdDoc::CommitChange() {
  // A change that began before this document listened left nothing to commit.
  if (!m_beforeChange) return;
  // The redo tail goes; an export among it is no longer one of the revisions.
  m_revisions.resize(static_cast<std::size_t>(m_current) + 1);
  if (m_current < m_exported) m_exported = kNoExport;

  // Keep at most R old revisions; a negative count (a hand-edited setting) keeps none.
  int keep = GetServices().options.revisionsToKeep < 0 ? 0 : GetServices().options.revisionsToKeep;
  int trimmed = 0;
  if (m_current >= keep) trimmed = keep > 0 ? m_current - keep + 1 : m_current;
  if (trimmed > 0) {
    m_revisions.erase(m_revisions.begin(), m_revisions.begin() + trimmed);
    m_current -= trimmed;
    // Trimming old steps is no branch and changes nothing in the export's folder: an exported
    // revision it takes stays the last export, before every revision kept.
    if (m_exported >= 0) m_exported = m_exported < trimmed ? kExportTrimmed : m_exported - trimmed;
  }

  CDvdRevision& current = *m_revisions[static_cast<std::size_t>(m_current)];
  current.description = std::move(m_changeLabel);
  current.place = std::move(m_changePlace);
  std::unique_ptr<CDvdRevision> before = std::move(m_beforeChange);
  if (keep > 0) {
    m_revisions.insert(m_revisions.begin() + m_current, std::move(before));
    ++m_current;
  } else if (m_exported == m_current) {
    // With no old revision kept the exported one goes too, as a trimmed one does, before the edited one.
    m_exported = kExportTrimmed;
  }
  ForEachDvdView([&](CDvdView* view) { view->RebuildLocationHistory(m_current, trimmed); });
}

void CDvdDoc::TakeBackRefusedChange() {
  // Nothing kept the model from before (the edit began before this document listened): it stays.
  if (!m_beforeChange) return;
  CDvdRevision& current = *m_revisions[static_cast<std::size_t>(m_current)];
  std::unique_ptr<CProjectModel> edited = std::exchange(current.model, std::move(m_beforeChange->model));
  m_beforeChange.reset();
  CNodeRefBase::ModelChanging(edited->GetRoot());
  CCellView::ModelChanging(edited->GetRoot());
  edited->SetChangeListener(nullptr);
  edited->SetEditable(false);
  std::erase_if(m_refusedModels, [](const QPointer<QObject>& model) { return model.isNull(); });
  auto* refused = new CRefusedModel(std::move(edited));
  m_refusedModels.emplace_back(refused);
  refused->deleteLater();
  ShowCurrentRevision();
}

void CDvdDoc::EndWaitState() {
  if (!m_waitCursor) return;
  m_waitCursor = false;
  QApplication::restoreOverrideCursor();
  if (CMDIFrameWnd* frame = GetMainFrame()) frame->setEnabled(true);
}

void CDvdDoc::GoToRevision(int index) {
  if (index >= GetRevisionCount()) index = GetRevisionCount() - 1;
  if (index < 0) index = 0;
  m_current = index;
  ShowCurrentRevision();
}

void CDvdDoc::ShowCurrentRevision() {
  ForEachDvdView([](CDvdView* view) { view->ShowCurrentRevision(); });
  RefreshHistory(*this);
}

bool CDvdDoc::CanUndo() const { return m_current > 0 && !m_debugFrame; }
bool CDvdDoc::CanRedo() const { return m_current + 1 < GetRevisionCount() && !m_debugFrame; }

void CDvdDoc::OnUndo() {
  if (!CanUndo()) return;
  --m_current;
  ShowCurrentRevision();
}

void CDvdDoc::OnRedo() {
  if (!CanRedo()) return;
  ++m_current;
  ShowCurrentRevision();
}

void CDvdDoc::OpenNewWindow() {
  CDocTemplate* docTemplate = GetDocTemplate();
  CMDIFrameWnd* frame = GetMainFrame();
  if (!docTemplate || !frame) return;
  CMDIChildWnd* child = docTemplate->CreateNewFrame(this, frame->MDIGetActive());
  docTemplate->InitialUpdateFrame(child, this);
}

CDvdView* CDvdDoc::GetDvdView() const {
  return GetViews().empty() ? nullptr : dynamic_cast<CDvdView*>(GetViews().front());
}

void CDvdDoc::ShowLocation() {
  CDvdView* view = GetDvdView();
  if (!view) return;
  view->OnLocate();
  if (CMDIChildWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
}

void CDvdDoc::ResetLayouts() {
  ForEachDvdView([](CDvdView* view) { view->ResetLayout(); });
  if (m_debugFrame) m_debugFrame->ResetLayout();
}

void CDvdDoc::StartDebug(bool run) {
  CMDIFrameWnd* frame = GetMainFrame();
  std::unique_ptr<CDbgFrame> created = CDbgFrame::Create();
  if (!frame || !created) return;
  m_debugFrame = created.release();
  frame->AddChild(m_debugFrame);
  m_debugFrame->ActivateFrame();
  GetModel()->SetEditable(false);
  // The history shows the debugger's project once the session knows it.
  if (!m_debugFrame->BeginSession(this, run))
    StopDebug();
  else
    RefreshHistory(*this);
}

void CDvdDoc::StopDebug() {
  if (!m_debugFrame) return;
  CDbgFrame* frame = m_debugFrame;
  m_debugFrame = nullptr;
  if (!frame->IsDestroyed()) {
    frame->BreakPlayback();
    frame->DestroyWindow();
  }
  if (!m_revisions.empty()) GetModel()->SetEditable(true);
  // The project's window comes back, not whichever window the main window activates when the
  // debugger's goes: what the user does next acts on the project that was debugged.
  if (CDvdView* view = GetDvdView())
    if (CMDIChildWnd* window = view->GetParentFrame(); window && !window->IsDestroyed()) window->ActivateFrame();
  RefreshHistory(*this);
}

void CDvdDoc::Go() {
  if (m_debugFrame) {
    if (!m_debugFrame->IsRunning()) m_debugFrame->Run();
    return;
  }
  StartDebug(true);
}

void CDvdDoc::Step() {
  if (m_debugFrame) {
    if (!m_debugFrame->IsRunning()) m_debugFrame->Step();
    return;
  }
  StartDebug(false);
}
