#pragma once
// What the tests of the two title views share: the disc's change notices, answers to the selection
// dialogs given as a user gives them, the exported disc as libdvdread and lsdvd read it, and the log's
// warnings.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "Shared/Callback.h"
#include "Shared/MessageSink.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestSupport.h"

namespace titlestest {

// The disc's change notices as "begin <label>", "end" and "changed", each with the node it names.
class Notices : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    nodes.push_back(change->node);
    if (change->kind == CHANGE_BEGIN) texts.push_back("begin " + change->label);
    if (change->kind == CHANGE_END) texts.push_back("end");
    if (change->kind == CHANGE_WITHOUT_UNDO) texts.push_back("changed");
    if (change->kind == CHANGE_OPEN_NODE) texts.push_back("open");
    if (change->kind == CHANGE_OPEN_NODE_NEW_WINDOW) texts.push_back("open new");
    if (change->kind == CHANGE_OPEN_NODE || change->kind == CHANGE_OPEN_NODE_NEW_WINDOW)
      destinations.push_back(change->destination);
    return 0;
  }
  void Clear() {
    texts.clear();
    nodes.clear();
    destinations.clear();
  }
  std::vector<std::string> texts;
  std::vector<CDvdNode*> nodes;
  std::vector<CFieldRef> destinations;
};

// The program's log while it exists: keeps the warnings and counts the finished operations.
class LogWarnings : public CMessageSink {
public:
  void Warning(const char* text, const char*) override { warnings.push_back(text); }
  void Reset() override { ++finished; }
  std::vector<std::string> warnings;
  int finished = 0;

private:
  testsupport::ServiceValue<CMessageSink*> m_installed{&CAppServices::logSink, this};
};

template <typename T>
T* Control(const QWidget* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}

// Answers the next modal dialog with the function (which clicks OK or Cancel); true when one came.
inline void AnswerDialog(std::function<void(QDialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    answer(*dialog);
  });
}

inline void ClickOk(QDialog& dialog) { Control<QPushButton>(&dialog, 1)->click(); }
inline void ClickCancel(QDialog& dialog) { Control<QPushButton>(&dialog, 2)->click(); }

// Selects the rows (none: keeps the selection) of a list as a user does with Ctrl.
inline void SelectRows(QListWidget* list, const std::vector<int>& rows) {
  list->clearSelection();
  for (int row : rows) list->item(row)->setSelected(true);
}

// A two-list dialog: left row, then the right rows, then OK.
inline void AnswerTwoLists(int leftId, int rightId, int left, std::vector<int> right) {
  AnswerDialog([=](QDialog& dialog) {
    Control<QListWidget>(&dialog, leftId)->setCurrentRow(left);
    SelectRows(Control<QListWidget>(&dialog, rightId), right);
    ClickOk(dialog);
  });
}

// What the exported disc holds, read by libdvdread: per title of title set vts, its chapter count in
// the title set's table and in the VMG's title table, and how many PGCs are marked as its entry.
struct TitleFacts {
  std::vector<int> chapters;
  std::vector<int> vmgChapters;
  std::vector<int> entryPgcs;
};
inline TitleFacts ReadTitleFacts(const std::filesystem::path& disc, int vts) {
  TitleFacts facts;
  const testsupport::DvdReadDisc reader(disc);
  if (!reader) return facts;
  if (const testsupport::IfoHandle ifo = reader.Open(vts)) {
    if (ifo->vts_ptt_srpt) {
      for (int t = 0; t < ifo->vts_ptt_srpt->nr_of_srpts; ++t) {
        facts.chapters.push_back(ifo->vts_ptt_srpt->title[t].nr_of_ptts);
        int entries = 0;
        for (int p = 0; ifo->vts_pgcit && p < ifo->vts_pgcit->nr_of_pgci_srp; ++p)
          if (ifo->vts_pgcit->pgci_srp[p].entry_id == (0x80 | (t + 1))) ++entries;
        facts.entryPgcs.push_back(entries);
      }
    }
  }
  if (const testsupport::IfoHandle vmg = reader.Open(0)) {
    for (int i = 0; vmg->tt_srpt && i < vmg->tt_srpt->nr_of_srpts; ++i)
      if (vmg->tt_srpt->title[i].title_set_nr == vts) facts.vmgChapters.push_back(vmg->tt_srpt->title[i].nr_of_ptts);
  }
  return facts;
}

// The chapter counts lsdvd reports, title by title over the whole disc.
inline std::vector<int> LsdvdChapters(const std::filesystem::path& disc) {
  std::vector<int> chapters;
  const std::string report = testsupport::LsdvdReport(disc);
  const std::regex line(R"(Title: \d+, Length: \S+ Chapters: (\d+))");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it)
    chapters.push_back(std::stoi((*it)[1]));
  return chapters;
}

// Exports the disc into folder/VIDEO_TS.
inline bool Export(CDvd& dvd, const std::filesystem::path& folder) {
  CMessageSink sink;
  std::filesystem::create_directories(folder / "VIDEO_TS");
  return dvd.ExportFolder(sink, (folder / "VIDEO_TS").string(), false, nullptr, true) && !sink.m_error;
}

}  // namespace titlestest
