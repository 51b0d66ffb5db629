// The title and chapter edits of the views as undo steps (TitleOperations.h).
#include "DVD/edit/TitleOperations.h"

#include <algorithm>

#include "DVD/edit/Refusal.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"

namespace {

// The format takes the limit as its one %d, hence the cast to int. Without a sink the message is
// dropped and the edit goes on.
void Warn(CMessageSink* sink, const char* format, std::uint32_t limit) {
  if (sink) sink->Warning(FormatText(format, static_cast<int>(limit)));
}

// Chapters for the programs from the first, inserted at n (or added when n is past the last).
int PutChapters(CTitle& title, std::uint32_t n, bool insert, std::uint16_t pgc,
                const CDynArray<std::uint16_t>& programs, CMessageSink* warnings) {
  // These tests come before the scoped change, so a refused call leaves no step in the history.
  if (!title.IsEditable() || programs.GetCount() == 0 || title.GetChapterCount() >= kMaxChapters) return -1;
  // The number of chapters that will really be made, because the shift is checked for that many:
  // 995 chapters and 10 programs under the limit of 999 give 4.
  const std::uint32_t made = std::min<std::uint32_t>(programs.GetCount(), static_cast<std::uint32_t>(kMaxChapters) - title.GetChapterCount());
  // The whole batch is checked ahead of the first change, so a refusal finds the title untouched.
  // Appending passes the chapter count as the place.
  if (std::string why; !title.ChapterShiftFits(insert ? n : title.GetChapterCount(), static_cast<int>(made), &why)) {
    RefuseEdit(warnings, why);
    return -1;
  }
  int last = -1;
  CScopedChange change(&title, insert ? "insert chapter" : "add chapter");
  for (std::uint32_t i = 0; i < programs.GetCount(); ++i) {
    // With 995 chapters and 10 programs the fifth round finds 999, warns once and stops; the four
    // chapters already made stay.
    if (title.GetChapterCount() >= kMaxChapters) {
      Warn(warnings,
           insert ? "Only %d chapters are allowed. Some selected programs were not inserted."
                  : "Only %d chapters are allowed. Some selected programs were not added.",
           kMaxChapters);
      break;
    }
    // Inserting at n + i keeps the programs in their order; inserting at n each time would reverse
    // them.
    last = static_cast<int>(insert ? title.InsertChapter(n + i, CChapter{pgc, programs[i]})
                                   : title.AddChapter(CChapter{pgc, programs[i]}));
  }
  return last;
}

}  // namespace

int AddVmgTitles(CVmgTitles& titles, std::uint8_t titleSet, const CDynArray<std::uint16_t>& chosen,
                 CMessageSink* warnings) {
  if (!titles.IsEditable() || chosen.GetCount() == 0 || titles.GetCount() >= kMaxTitles) return -1;
  int last = -1;
  CScopedChange change(&titles, "add VMG title");
  for (std::uint16_t title : chosen) {
    // The limit is tested again before each entry: 97 entries and five chosen titles end at 99
    // entries with one warning.
    if (titles.GetCount() >= kMaxTitles) {
      Warn(warnings, "Only %d VMG titles are allowed. Some selected titles were not added.", kMaxTitles);
      break;
    }
    last = static_cast<int>(titles.AddEntry(CVmgTitleEntry{titleSet, static_cast<std::uint8_t>(title)}));
  }
  return last;
}

bool EditVmgTitle(CVmgTitles& titles, std::uint32_t i, std::uint8_t titleSet, std::uint8_t title) {
  if (!titles.IsEditable() || i >= titles.GetCount()) return false;
  CScopedChange change(&titles, "edit VMG title");
  titles.SetEntry(i, CVmgTitleEntry{titleSet, title});
  return true;
}

int DeleteVmgTitles(CVmgTitles& titles, const std::vector<int>& entries) {
  if (!titles.IsEditable() || entries.empty()) return -1;
  int index = -1;
  int deleted = 0;
  CScopedChange change(&titles, "delete VMG title(s)");
  for (int entry : entries) {
    // Each deletion so far moved the later entries up by one, so the old index less that number is
    // the present one: {2, 5, 7} deletes at 2, 4 and 5. An entry the table refuses to delete is
    // not counted, as nothing moved.
    index = entry - deleted;
    if (index >= 0 && static_cast<std::uint32_t>(index) < titles.GetCount() &&
        titles.DeleteTitle(static_cast<std::uint32_t>(index)))
      ++deleted;
  }
  return index;
}

int AddVtsTitle(CTitleList& titles, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs) {
  if (!titles.IsEditable() || programs.GetCount() == 0 || titles.GetCount() >= kMaxTitles) return -1;
  CScopedChange change(&titles, "add title");
  // The first program becomes the first chapter as the title is made, so the loop below starts at
  // 1.
  const std::uint32_t index = titles.AddTitle(CChapter{pgc, programs[0]});
  CTitle* title = titles.GetTitle(index);
  for (std::uint32_t i = 1; title && i < programs.GetCount(); ++i) title->AddChapter(CChapter{pgc, programs[i]});
  return static_cast<int>(index);
}

bool DeleteVtsTitle(CTitleList& titles, std::uint32_t t, bool withPgcs, CMessageSink* warnings) {
  CDvdRootBase* root = titles.GetRoot();
  CTitle* title = titles.GetTitle(t);
  if (!root || !title || !titles.IsEditable()) return false;
  // A refusal makes no undo step.
  if (std::string why; withPgcs && !titles.CanDeleteTitleWithPgcs(t, &why)) {
    if (warnings) warnings->Warning(why);
    return false;
  }
  // The scope is opened on the root, as the deletion changes more than the title list. The path is
  // read from the title here, while the title still exists.
  CScopedChange change(root, withPgcs ? "delete VTS title with PGCs" : "delete VTS title", title->GetPath());
  return withPgcs ? titles.DeleteTitleWithPgcs(t, warnings) : titles.DeleteTitle(t, warnings);
}

bool EditChapter(CTitle& title, std::uint32_t n, const CChapter& chapter) {
  if (!title.IsEditable() || n >= title.GetChapterCount()) return false;
  CScopedChange change(&title, "edit chapter");
  title.SetChapter(n, chapter);
  return true;
}

int InsertChapters(CTitle& title, std::uint32_t n, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs,
                   CMessageSink* warnings) {
  // n must name a chapter to go in front of; n equal to the count is refused, and adding at the
  // end is left to AddChapters.
  if (n >= title.GetChapterCount()) return -1;
  return PutChapters(title, n, true, pgc, programs, warnings);
}

int AddChapters(CTitle& title, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs, CMessageSink* warnings) {
  // The 0 has no effect: without the insert flag PutChapters works at the chapter count.
  return PutChapters(title, 0, false, pgc, programs, warnings);
}

bool DeleteChapter(CTitle& title, std::uint32_t n, CMessageSink* notes) {
  const std::uint32_t count = title.GetChapterCount();
  if (!title.IsEditable() || count <= 1 || n >= count) return false;
  // The -1 stands for the later chapters moving down one number. It is asked before the scope
  // opens, so a refusal makes no step.
  if (std::string why; !title.ChapterShiftFits(n, -1, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&title, "delete chapter");
  title.DeleteChapter(n);
  return true;
}
