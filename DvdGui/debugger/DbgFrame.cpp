#include "DvdGui/debugger/DbgFrame.h"

#include "DvdGui/shell/DockingState.h"
#include "DvdGui/shell/DvdDoc.h"
#include "platform/qt/Profile.h"

namespace {
constexpr int kDbgLayoutVersion = 3;

CDbgFrame::Factory& InstalledFactory() {
  static CDbgFrame::Factory factory;
  return factory;
}
}  // namespace

void ResetDbgLayout() { DeleteProfUisState(CDbgFrame::kLayoutProfile); }

void CheckDbgLayoutVersion() {
  if (platform::GetProfileInt("Settings", "DBF_RVER", 2) == kDbgLayoutVersion) return;
  ResetDbgLayout();
  platform::WriteProfileInt("Settings", "DBF_RVER", kDbgLayoutVersion);
}

bool CDbgFrame::BeginSession(CDvdDoc* document, bool run) {
  m_document = document;
  setWindowTitle(QString::fromStdString(document->GetTitle() + " - Debug"));
  return true;
}

void CDbgFrame::ResetLayout() { ResetDbgLayout(); }

CDocument* CDbgFrame::GetActiveDocument() const { return m_document; }

void CDbgFrame::DestroyWindow() {
  if (IsDestroyed()) return;
  CDvdDoc* document = m_document;
  m_document = nullptr;
  CMDIChildWnd::DestroyWindow();
  if (document && document->GetDebugFrame() == this) document->StopDebug();
}

CDbgFrame::Factory CDbgFrame::SetFactory(Factory factory) {
  std::swap(InstalledFactory(), factory);
  return factory;
}

std::unique_ptr<CDbgFrame> CDbgFrame::Create() {
  if (InstalledFactory()) return InstalledFactory()();
  return std::make_unique<CDbgFrame>();
}
