// quillmoor-treelist-bench [N] [--show]: N items in three levels, half of the top-level items expanded, in an
// 800 x 600 tree-list control painted offscreen while it scrolls from top to bottom. Prints
//   items=N rows=R painted_rows=P ms_per_paint=T
// where P is the largest number of rows one paint visited. --show opens the control in a window.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/NotifyReceiver.h"
#include "controls/TreeListCtrl.h"

namespace {

// Parent of the control and receiver of its notifications; each one is answered with 0.
class BenchWindow : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR*) override { return 0; }
};

// Adds items depth first until exactly total are made, each loop testing the count again. A full
// branch holds 1 + 30 * 21 = 631 items, so 10,000 items make 15 full branches (9,465) and a
// sixteenth cut short at 535.
void Fill(CTreeListCtrl& ctrl, int total) {
  int made = 0;
  for (int a = 0; made < total; ++a) {
    CTreeListItem* top = ctrl.InsertItem("Title set " + std::to_string(a + 1), a % 2 ? std::uint32_t{TLIS_EXPANDEDONCE} : std::uint32_t{TLIS_EXPANDED});
    top->SetText(std::to_string((a + 1) * 1048576), 1);
    top->SetText("title set", 2);
    top->ShowImage(true);
    ++made;
    for (int b = 0; b < 30 && made < total; ++b) {
      // Chains 0, 3, 6 and so on start collapsed. A full branch whose top item is expanded
      // therefore shows 1 + 30 + 20 * 20 = 431 rows of its 631 items.
      CTreeListItem* mid = ctrl.InsertItem("Program chain " + std::to_string(b + 1), b % 3 ? std::uint32_t{TLIS_EXPANDED} : 0u, top);
      mid->SetText(std::to_string((b + 1) * 2048), 1);
      mid->SetText("PGC", 2);
      mid->ShowImage(true);
      if (b == 1) mid->SetTip("A program chain with a tip of its own", 0);
      ++made;
      // The leaf is counted in the loop header, so the limit is tested before the next one is
      // inserted.
      for (int c = 0; c < 20 && made < total; ++c, ++made) {
        CTreeListItem* leaf = ctrl.InsertItem("Cell " + std::to_string(c + 1), 0, mid);
        leaf->ModifyState(TLIS_EXPANDEDONCE, 0);
        leaf->SetText(std::to_string(c * 37 + 5), 1);
        leaf->SetText(c % 4 == 0 ? "still" : "video", 2);
        leaf->SetText("a note long enough to be cut off by the last column's edge", 3);
        if (c == 3) leaf->SetTextColor(0x0000C0, 2);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int total = 10000;
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--show")
      show = true;
    else
      total = std::atoi(a.c_str());
  }
  if (total < 1) total = 1;
  // Must come before the QApplication, which picks its platform when constructed. A platform the
  // caller has set is kept.
  if (!show && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication holds on to argc by reference and to argv, so both have to outlive it.
  int qtArgc = 1;
  char name[] = "quillmoor-treelist-bench";
  char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);

  // Declared before the control and so destroyed after it: a Qt parent deletes the children it
  // still has, and this one is on the stack.
  BenchWindow window;
  window.setWindowTitle("Tree-list bench");
  window.resize(800, 600);
  CTreeListCtrl ctrl;
  ctrl.Create(CTreeListCtrl::kWindowBorder, QRect(0, 0, 800, 600), &window, 100);
  ctrl.SetStyle(TLS_TREE | TLS_LINES | TLS_LINESATROOT | TLS_BUTTONS | TLS_HEADER | TLS_ZEBRA | TLS_HGRID |
                TLS_VGRID | TLS_IMAGES | TLS_SHOWSELALWAYS | TLS_FULLROWSELECT | TLS_MULTISELECT);
  ctrl.InsertColumn("Name", 0x104144 | 0x400000 | 0x10000, 260, 0);
  ctrl.InsertColumn("Size", 0x100201, 110);
  ctrl.InsertColumn("Type", 0x104144, 100);
  ctrl.InsertColumn("Notes", 0x104144, 200);
  // Stretching once the columns stand: the notes column takes what the others leave.
  ctrl.SetExStyle(TLXS_STRETCHLAST);
  ctrl.SetRedraw(false);
  Fill(ctrl, total);
  ctrl.SetRedraw(true);
  window.show();

  if (show) {
    CTreeListItem* second = ctrl.GetVisibleItemAt(2);
    ctrl.setFocus();
    ctrl.SelectItem(second, 0, false, false);
    ctrl.SelectItem(ctrl.GetVisibleItemAt(4), 0, true, false);
    return app.exec();
  }

  const int rows = ctrl.GetRowCount();
  QImage image(ctrl.viewport()->size(), QImage::Format_RGB32);
  const int steps = 300;
  int painted = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    // Multiplied before dividing, in 64 bits: 6,000 rows at step 150 give 3,000, and the last
    // step, 299, gives 5,980, short of the row count.
    ctrl.SetScrollPosV(static_cast<int>(static_cast<long long>(rows) * i / steps));
    QPainter painter(&image);
    ctrl.PaintTo(painter, image.rect());
    if (ctrl.GetPaintedRowCount() > painted) painted = ctrl.GetPaintedRowCount();
  }
  // The mean over all steps covers the scrolling and the painter's set-up as well as the painting.
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / steps;
  std::printf("items=%d rows=%d painted_rows=%d ms_per_paint=%.3f\n", ctrl.GetItemCount(), rows, painted, ms);
  return 0;
}
