#include "DvdGui/common/EditNotes.h"

#include <utility>

#include "Shared/LogCtrl.h"

namespace {

// Commands run on the interface thread, one inside another at most through a nested event loop.
CEditNotes* g_open = nullptr;

}  // namespace

CEditNotes::CEditNotes(std::string edit)
    : CPassOnSink(AppServices().logSink), m_outer(g_open), m_edit(std::move(edit)) {
  g_open = this;
}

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

void CEditNotes::NameBeforeEdit() {
  // Once: a second name would close the header the first message opened.
  if (m_begun || m_named) return;
  m_named = true;
  if (auto* log = dynamic_cast<CLogCtrl*>(AppServices().logSink)) log->NameNextMessages(m_edit);
}

void CEditNotes::Error(const char* text, const char* location) {
  if (m_dropping) return;
  NameBeforeEdit();
  CPassOnSink::Error(text, location);
}

void CEditNotes::Warning(const char* text, const char* location) {
  if (m_dropping) return;
  NameBeforeEdit();
  CPassOnSink::Warning(text, location);
}

void CEditNotes::Info(const char* text, const char* location) {
  if (m_dropping) return;
  NameBeforeEdit();
  CPassOnSink::Info(text, location);
}
