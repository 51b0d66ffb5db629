#pragma once
// What one edit of a view tells the user: its notes go to the program's log, and when the edit told
// a warning or an error (a refusal and its reason) the log's operation ends, so the problems box
// shows it (its own lines, not an error another thread logged before).
#include "DvdGui/common/AppServices.h"
#include "Shared/PassOnSink.h"

class CEditNotes : public CPassOnSink {
public:
  CEditNotes() : CPassOnSink(AppServices().logSink) {}
  ~CEditNotes() override {
    if (m_warning || m_error) AppServices().FinishLogOperation(*this);
  }
  CEditNotes(const CEditNotes&) = delete;
  CEditNotes& operator=(const CEditNotes&) = delete;
};
