// The buffered window bases: the order of the hooks, the background stage reflected back from the
// parent, and what a window without a parent does.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/CustomDrawCtrl.h"
#include "tests/controls/support/RecordingReceiver.h"

namespace {

class CountingCtrl : public CCustomDrawCtrl {
public:
  void Initialize() override { ++initialized; }
  void Render() override {
    ++rendered;
    DrawBackground();
    update();
  }
  // An invalid colour, the default of the brush member, leaves the painter's brush alone, so a
  // test has to set one to affect the background.
  void OnCustomDraw(int stage, QPainter* dc) override {
    ++customDraws;
    if (brush.isValid()) dc->setBrush(brush);
  }
  void OnEnableChanged(bool enabled) override { enabledChanges.push_back(enabled); }
  void DrawForeground(QPainter& dc) override { dc.fillRect(0, 0, 2, 2, Qt::green); }

  int initialized = 0;
  int rendered = 0;
  int customDraws = 0;
  QColor brush;
  std::vector<bool> enabledChanges;
};

// grab paints the widget into a pixmap, so the pixel includes the foreground drawn over the
// buffer.
QRgb At(QWidget& w, int x, int y) { return w.grab().toImage().pixel(x, y); }

}  // namespace

TEST(CustomDrawCtrl, HooksRunInTheirOrder) {
  RecordingReceiver parent;
  parent.show();
  CountingCtrl ctrl;
  ASSERT_TRUE(ctrl.Create("strip", CCustomDrawCtrl::kVisible, QRect(10, 10, 120, 60), &parent, 5));
  EXPECT_EQ(ctrl.initialized, 1);
  // The exact number of renders during creation is left open; the resize checks below count from
  // this value, one render for each change of size.
  const int afterCreate = ctrl.rendered;
  EXPECT_GE(afterCreate, 2);  // during creation and once the creating call returned
  ctrl.resize(200, 80);
  EXPECT_EQ(ctrl.rendered, afterCreate + 1);
  ctrl.resize(150, 90);
  EXPECT_EQ(ctrl.rendered, afterCreate + 2);
  EXPECT_EQ(ctrl.initialized, 1);
  EXPECT_EQ(ctrl.GetBitmap(0).size(), QSize(150, 90));
  ctrl.setEnabled(false);
  ctrl.setEnabled(true);
  EXPECT_EQ(ctrl.enabledChanges, (std::vector<bool>{false, true}));
}

TEST(CustomDrawCtrl, TheBackgroundStageIsReflectedAndItsBrushFills) {
  RecordingReceiver parent;
  parent.show();
  CountingCtrl ctrl;
  ctrl.brush = QColor(0x20, 0x40, 0x80);
  ASSERT_TRUE(ctrl.Create("strip", CCustomDrawCtrl::kVisible, QRect(0, 0, 100, 50), &parent, 5));
  ctrl.Render();
  EXPECT_GT(ctrl.customDraws, 0);
  EXPECT_TRUE(parent.notices.empty());  // the control handled its own notice
  // This point lies outside the 2 x 2 green square of DrawForeground, so it shows the bare
  // background; (1, 1) lies inside it.
  EXPECT_EQ(At(ctrl, 50, 25), QColor(0x20, 0x40, 0x80).rgb());
  EXPECT_EQ(At(ctrl, 1, 1), QColor(Qt::green).rgb());  // the foreground overlay
}

TEST(CustomDrawCtrl, WithoutAParentNothingIsSentAndTheBrushIsWhite) {
  CountingCtrl ctrl;
  // Red would show up in the pixel below if the custom-draw hook were reached; with no parent to
  // reflect the notice it never runs.
  ctrl.brush = QColor(0xFF, 0, 0);
  ASSERT_TRUE(ctrl.Create("alone", CCustomDrawCtrl::kVisible, QRect(0, 0, 60, 40), nullptr, 0));
  ctrl.Render();
  EXPECT_EQ(ctrl.customDraws, 0);
  EXPECT_EQ(At(ctrl, 30, 20), QColor(Qt::white).rgb());
}

// The control is never created here: the font can be set and read before there is a window.
TEST(CustomDrawCtrl, FontIsEmptyUntilSet) {
  CountingCtrl ctrl;
  EXPECT_EQ(ctrl.GetFont(), QFont());
  QFont f;
  f.setPixelSize(17);
  ctrl.SetFont(&f, false);
  EXPECT_EQ(ctrl.GetFont().pixelSize(), 17);
}
