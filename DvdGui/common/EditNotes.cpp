#include "DvdGui/common/EditNotes.h"

namespace {

// Commands run on the interface thread, one inside another at most through a nested event loop.
CEditNotes* g_open = nullptr;

}  // namespace

CEditNotes::CEditNotes() : CPassOnSink(AppServices().logSink), m_outer(g_open) { g_open = this; }

CEditNotes::~CEditNotes() {
  g_open = m_outer;
  AppServices().FinishLogOperation(*this);
}

CEditNotes* CEditNotes::Open() { return g_open; }

void CEditNotes::Refuse(const std::string& why) {
  // Warnings said before the refusal stay in the log under the edit's header; the box is about the
  // refusal.
  m_dropping = false;
  CPassOnSink::Reset();
  Warning(why);
  m_refused = true;
  m_dropping = true;
}

void CEditNotes::Error(const char* text, const char* location) {
  if (!m_dropping) CPassOnSink::Error(text, location);
}

void CEditNotes::Warning(const char* text, const char* location) {
  if (!m_dropping) CPassOnSink::Warning(text, location);
}

void CEditNotes::Info(const char* text, const char* location) {
  if (!m_dropping) CPassOnSink::Info(text, location);
}
