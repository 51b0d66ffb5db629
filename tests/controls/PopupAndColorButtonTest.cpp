// The modal popup base and the colour button.
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/ColorPickButton.h"
#include "controls/PopupDialogWnd.h"

namespace {

// A popup whose data exchange can fail.
class TestPopup : public CPopupDialogWnd {
public:
  using CPopupDialogWnd::CPopupDialogWnd;
  // OnOK asks this before it ends the popup; false keeps the popup open.
  bool UpdateData(bool) override { return valid; }
  bool valid = true;
};

TEST(PopupDialogWnd, EndsWithOkCancelOrCloseAndDisablesTheOwnerOnlyMeanwhile) {
  QWidget owner;
  owner.show();
  struct Case {
    const char* name;
    std::function<void(TestPopup&)> end;
    int result;
  };
  // OK gives 1, and Cancel and the close box both give 2. EndDialog passes on whatever number a
  // subclass chooses, such as 7.
  const Case cases[] = {
      {"OK", [](TestPopup& p) { p.OnCommand(1); }, 1},
      {"Cancel", [](TestPopup& p) { p.OnCommand(2); }, 2},
      {"close box", [](TestPopup& p) { p.close(); }, 2},
      {"subclass result", [](TestPopup& p) { p.EndDialog(7); }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QRect rect(50, 60, 200, 120);
    TestPopup popup("Pick", &rect, &owner);
    // Each flag starts as the opposite of what is expected, so the checks fail if the timer
    // function never runs.
    bool ownerEnabledInside = true, popupEnabledInside = false, shownInside = false;
    // DoModal blocks, so whatever has to happen while the popup is open is queued first and runs
    // inside its loop. The function must end the popup, or DoModal would not return.
    QTimer::singleShot(10, [&] {
      ownerEnabledInside = owner.isEnabled();
      popupEnabledInside = popup.isEnabled();
      shownInside = popup.isVisible();
      c.end(popup);
    });
    EXPECT_EQ(popup.DoModal(), c.result);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(popupEnabledInside);
    EXPECT_TRUE(shownInside);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.windowTitle(), "Pick");
  }
}

TEST(PopupDialogWnd, FailedDataExchangeKeepsItOpenAndADisabledOwnerStaysDisabled) {
  QWidget owner;
  // The owner is disabled before the popup opens. DoModal must leave it so, and not enable an
  // owner that it did not disable itself.
  owner.setEnabled(false);
  TestPopup popup("Pick", nullptr, &owner);
  popup.EndDialog(1);  // outside the loop: nothing
  EXPECT_FALSE(popup.IsInModalLoop());
  popup.valid = false;
  int okTries = 0;
  // The first OnOK meets a failing exchange and leaves the loop running with the popup enabled;
  // the second one succeeds and ends it with 1.
  QTimer::singleShot(10, [&] {
    popup.OnOK();
    ++okTries;
    EXPECT_TRUE(popup.IsInModalLoop());
    EXPECT_TRUE(popup.isEnabled());
    popup.valid = true;
    popup.OnOK();
  });
  EXPECT_EQ(popup.DoModal(), 1);
  EXPECT_EQ(okTries, 1);
  EXPECT_FALSE(owner.isEnabled());
}

// A popup that places itself while its window is made (a saved placement) opens there, not at the
// rectangle it was constructed with.
TEST(PopupDialogWnd, OpensWhereItsInitializePlacedIt) {
  class PlacingPopup : public CPopupDialogWnd {
  public:
    using CPopupDialogWnd::CPopupDialogWnd;
    void Initialize() override { setGeometry(QRect(140, 90, 540, 400)); }
  };
  QWidget owner;
  owner.show();
  PlacingPopup popup("Pick", nullptr, &owner);
  QRect shown;
  QTimer::singleShot(10, [&] {
    // The geometry is read inside the loop, while the popup is on screen, and compared once
    // DoModal has returned.
    shown = popup.geometry();
    popup.OnCancel();
  });
  EXPECT_EQ(popup.DoModal(), 2);
  EXPECT_EQ(shown, QRect(140, 90, 540, 400));
}

TEST(ColorPickButton, CaptionContrastsAndADisabledButtonShowsNoColour) {
  // The two colours lie on either side of the limit. The second has an average of about 212, far
  // above 128, yet gets white text because its red is only 127: the choice does not rest on
  // average brightness.
  EXPECT_EQ(CColorPickButton::TextColorFor(QColor(128, 128, 128)), QColor(Qt::black));
  EXPECT_EQ(CColorPickButton::TextColorFor(QColor(127, 255, 255)), QColor(Qt::white));

  CColorPickButton button;
  button.resize(80, 30);
  button.m_colour = QColor(200, 10, 10);
  QImage enabled = button.grab().toImage();
  // A pixel near the corner shows the button's fill, away from the caption in the middle.
  EXPECT_EQ(enabled.pixelColor(5, 5), QColor(200, 10, 10));
  button.setEnabled(false);
  QImage disabled = button.grab().toImage();
  EXPECT_NE(disabled.pixelColor(5, 5), QColor(200, 10, 10));
}

TEST(ColorPickButton, DialogChoiceBecomesTheColourAndCancelKeepsIt) {
  CColorPickButton button;
  button.m_colour = QColor(1, 2, 3);
  // Cancel comes first, while the button still has its starting colour; after the accepted round
  // that colour would be gone.
  for (bool ok : {false, true}) {
    // click() does not return until the colour dialog closes, so the timer is set first and finds
    // the dialog as the active modal widget.
    QTimer::singleShot(0, [ok] {
      auto* dialog = dynamic_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setCurrentColor(QColor(10, 20, 30));
      ok ? dialog->accept() : dialog->reject();
    });
    button.click();
    EXPECT_EQ(button.m_colour, ok ? QColor(10, 20, 30) : QColor(1, 2, 3));
  }
}

}  // namespace
