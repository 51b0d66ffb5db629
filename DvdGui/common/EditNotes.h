#pragma once
// What one edit of a view tells the user: its notes go to the program's log, and the log's operation
// ends with the command that made the edit, whatever it logged, so the header its lines came under
// heads nothing that comes after. When the edit told a warning or an error (a refusal and its reason),
// the problems box shows it (its own lines, not an error another thread logged before).
#include "DvdGui/common/AppServices.h"
#include "Shared/PassOnSink.h"

class CEditNotes : public CPassOnSink {
public:
  CEditNotes() : CPassOnSink(AppServices().logSink) {}
  ~CEditNotes() override { AppServices().FinishLogOperation(*this); }
  CEditNotes(const CEditNotes&) = delete;
  CEditNotes& operator=(const CEditNotes&) = delete;
};
