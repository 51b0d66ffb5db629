// quillmoor-views-bench [CELLS [CELLS_PER_PGC]]: the interface thread's share of the disc tree's "Hide
// all blocks" (Ctrl+H) on "Program Chains", of its undo and redo, and of a hide after the undo, in the
// program on the offscreen platform, for a title set of CELLS generated cells (65,535: a domain at its
// block limit) in PGCs of CELLS_PER_PGC cells (255): first on the imported disc, then on the project
// of it saved, closed and opened again (the data sets released in between, as in a new program). The
// disc is written once into $XDG_CACHE_HOME/quillmoor-bench/ and reused; the program's settings, log
// and project go to a scratch folder. Each step's wall time and the interface thread's CPU time, from
// the key (or the command) until the window takes the next event, are printed with their ratios to
// the anchor measured in the same run the same way: a whole copy of the imported disc, the undo
// snapshot every edit takes. Prints, per disc and step,
//   <disc> <step> wall S s (R x snapshot), cpu S s (R x snapshot)
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/ProjectModel.h"
#include "DvdGui/framework/CommandIds.h"
#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"
#include "controls/TreeListCtrl.h"

namespace {

namespace fs = std::filesystem;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Waits until the background scans of every data set of the disc are done.
void WaitForScans(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (CVobData* data : sets)
    while (!data->IsScanned() || data->GetScanState() != kScanIdle) QTest::qWait(5);
}

// The disc the document shows now (an edit and its undo show other revisions).
CDvd& DiscOf(CDvdDoc* doc) { return *dynamic_cast<CDvd*>(doc->GetModel()->GetRoot()); }

struct CStep {
  double wall = 0, cpu = 0;
};

template <typename Action>
CStep Measure(Action action) {
  const BenchClock::time_point start = BenchClock::now();
  const double cpu = ThreadCpuSeconds();
  action();
  return {SecondsSince(start), ThreadCpuSeconds() - cpu};
}

// Runs the action, then lets the window take the events it posted on the way: the time until it can
// take the user's next event.
template <typename Action>
CStep Time(Action action) {
  return Measure([&] {
    action();
    QCoreApplication::processEvents();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t cells = argc > 1 ? std::max(1, std::atoi(argv[1])) : 65535;
  const std::uint32_t cellsPerPgc = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 255) : 255;
  const benchtitles::CScratchFolder scratch(fs::temp_directory_path(), "quillmoor-views-bench");
  if (scratch.Path().empty()) return 1;
  // The program's settings and log stay in the scratch folder.
  setenv("XDG_CONFIG_HOME", (scratch.Path() / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.Path() / "state").c_str(), 1);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path folder =
      BenchCacheFolder() / ("views-" + std::to_string(cells) + "-" + std::to_string(cellsPerPgc));
  if (!benchtitles::MakeCachedDisc(folder, 1, cells, cellsPerPgc, 1, 2)) return 1;

  int qtArgc = 1;
  char name[] = "quillmoor-views-bench";
  char* qtArgv[] = {name, nullptr};
  QApplication qtApp(qtArgc, qtArgv);
  auto app = std::make_unique<CDvdGuiApp>();
  if (!app->InitInstance({"quillmoor"})) return 1;
  CDvdDoc* doc = app->ImportDvd((folder / "VIDEO_TS").string() + "/");
  if (!doc || !doc->GetDvdView()) {
    std::fprintf(stderr, "the import of %s failed\n", folder.c_str());
    return 1;
  }
  WaitForScans(DiscOf(doc));
  CMainFrame* frame = app->GetMainWnd();
  frame->show();
  frame->activateWindow();
  if (!QTest::qWaitForWindowActive(frame)) {
    std::fprintf(stderr, "the main window did not become active\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("title set of %u blocks in %u PGCs\n", DiscOf(doc).GetVts(0)->GetTitleBlocks().GetBlockCount(),
              DiscOf(doc).GetVts(0)->GetPgcs().GetCount());

  // The anchor: the undo snapshot, a whole copy of the disc, best of three.
  CStep snapshot{-1, -1};
  for (int round = 0; round < 3; ++round) {
    const CStep copy = Measure([&] { const CDvd copy(DiscOf(doc)); });
    snapshot.wall = snapshot.wall < 0 ? copy.wall : std::min(snapshot.wall, copy.wall);
    snapshot.cpu = snapshot.cpu < 0 ? copy.cpu : std::min(snapshot.cpu, copy.cpu);
  }
  std::printf("anchor: undo snapshot wall %.3f s, cpu %.3f s\n", snapshot.wall, snapshot.cpu);

  // Ctrl+H on the title set's Program Chains, its undo and redo, and Ctrl+H again after an undo.
  auto hides = [&](const char* disc) {
    auto print = [&](const char* what, const CStep& step) {
      std::printf("%-9s %-24s wall %.3f s (%.2f x snapshot), cpu %.3f s (%.2f x snapshot)\n", disc, what, step.wall,
                  step.wall / snapshot.wall, step.cpu, step.cpu / snapshot.cpu);
    };
    CDvdTreeView& tree = doc->GetDvdView()->GetTreeView();
    tree.SetMode(1);
    if (!tree.SelectNode(&DiscOf(doc).GetVts(0)->GetPgcs())) return false;
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame)) {
      std::fprintf(stderr, "the main window did not become active\n");
      return false;
    }
    tree.GetTreeCtrl()->setFocus();
    QCoreApplication::processEvents();
    auto hide = [&](const char* what) {
      const int revision = doc->GetCurrentRevision();
      print(what, Time([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier); }));
      if (doc->GetCurrentRevision() == revision + 1 && DiscOf(doc).GetVts(0)->GetPgcs().HasHiddenBlocks()) return true;
      std::fprintf(stderr, "the blocks were not hidden\n");
      return false;
    };
    if (!hide("Ctrl+H on Program Chains")) return false;
    print("Undo", Time([&] { frame->ExecuteCommand(ID_EDIT_UNDO); }));
    print("Redo", Time([&] { frame->ExecuteCommand(ID_EDIT_REDO); }));
    frame->ExecuteCommand(ID_EDIT_UNDO);
    QCoreApplication::processEvents();
    return hide("Ctrl+H after an undo");
  };
  // The project of the disc as imported, for the second round.
  const std::string project = (scratch.Path() / "views.qvp").string();
  if (!doc->DoSave(project)) {
    std::fprintf(stderr, "the project was not saved\n");
    return 1;
  }
  if (!hides("imported")) return 1;

  // The project closed and opened again in a program that holds none of its files open.
  doc->SetModifiedFlag(false);
  doc->OnCloseDocument();
  CVobData::ReleaseUnused();
  doc = dynamic_cast<CDvdDoc*>(app->OpenDocumentFile(project));
  if (!doc || !doc->GetDvdView()) {
    std::fprintf(stderr, "the project %s did not open\n", project.c_str());
    return 1;
  }
  WaitForScans(DiscOf(doc));
  if (!hides("reopened")) return 1;
  // Closed without the question whether to save.
  doc->SetModifiedFlag(false);
  app.reset();
  return 0;
}
