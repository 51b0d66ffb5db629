#pragma once
// What one edit of a view tells the user: its notes go to the program's log, and the log's operation
// ends with the command that made the edit, whatever it logged, so the header its lines came under
// heads nothing that comes after. When the edit told a warning or an error (a refusal and its reason),
// the problems box shows it (its own lines, not an error another thread logged before).
//
// The notes open last are those of the command running now: an edit of it that is refused where its
// step closes reports its refusal there, so that the command shows one box, with the refusal alone,
// and whatever the command notes about the edit that did not happen is not said.
#include <string>

#include "DvdGui/common/AppServices.h"
#include "Shared/PassOnSink.h"

class CEditNotes : public CPassOnSink {
public:
  CEditNotes();
  ~CEditNotes() override;
  CEditNotes(const CEditNotes&) = delete;
  CEditNotes& operator=(const CEditNotes&) = delete;

  // The notes of the command running now (those opened last on the interface thread); null when no
  // command has any.
  static CEditNotes* Open();

  // An edit of the command was refused where its step closed: the reason is logged and becomes the
  // one problem the box gives, and what the command notes until its next edit begins is dropped.
  void Refuse(const std::string& why);
  // An edit of the command begins: its notes are said again.
  void EditBegins() { m_dropping = false; }
  // Whether an edit of the command was refused.
  bool Refused() const { return m_refused; }

  void Error(const char* text, const char* location) override;
  void Warning(const char* text, const char* location) override;
  void Info(const char* text, const char* location) override;
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;

private:
  CEditNotes* m_outer;  // the notes open before these
  bool m_refused = false;
  bool m_dropping = false;
};
