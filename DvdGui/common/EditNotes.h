#pragma once
// What one edit of a view tells the user: its notes go to the program's log, and the log's operation
// ends with the command that made the edit, whatever it logged, so the header its lines came under
// heads nothing that comes after. When the edit told a warning or an error (a refusal and its reason),
// the problems box shows it (its own lines, not an error another thread logged before).
//
// The notes open last are those of the command running now: an edit of it that is refused where its
// step closes reports its refusal there, so that the command shows one box, with the refusal alone,
// and whatever the command notes about the edit that did not happen is not said.
//
// The notes carry the name of the command's edit, its undo step's: what the command says before the
// edit begins (a refusal of its rule, a warning about what it is about to do) goes under a header of
// that name in the log, as what the edit says once it began goes under the name its step gives, not
// under a header that an unrelated message opened before.
#include <string>

#include "DvdGui/common/AppServices.h"
#include "Shared/PassOnSink.h"

class CEditNotes : public CPassOnSink {
public:
  explicit CEditNotes(std::string edit);
  ~CEditNotes() override;
  CEditNotes(const CEditNotes&) = delete;
  CEditNotes& operator=(const CEditNotes&) = delete;

  // The notes of the command running now (those opened last on the interface thread); null when no
  // command has any.
  static CEditNotes* Open();

  // An edit of the command was refused where its step closed: the reason is logged and becomes the
  // one problem the box gives, and what the command notes until its next edit begins is dropped.
  void Refuse(const std::string& why);
  // An edit of the command begins (its step names the log's messages from now on): its notes are
  // said again.
  void EditBegins() {
    m_dropping = false;
    m_begun = true;
  }
  // Whether an edit of the command was refused.
  bool Refused() const { return m_refused; }

  void Error(const char* text, const char* location) override;
  void Warning(const char* text, const char* location) override;
  void Info(const char* text, const char* location) override;
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;

private:
  // Before the edit began: the log heads what comes with the edit's name.
  void NameBeforeEdit();
  CEditNotes* m_outer;  // the notes open before these
  std::string m_edit;
  bool m_refused = false;
  bool m_dropping = false;
  bool m_begun = false;
  bool m_named = false;
};
