// The dialogs of menu editing as a user types into them: the Button dialog's tabs and the clamping
// of its edits, the time-code edit, the button set's times, the colour schemes with their .mct
// files, and the bitmap of a menu's buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "DVD/vob/ButtonSet.h"
#include "DvdGui/mediaviews/BtnDlg.h"
#include "DvdGui/mediaviews/BtnExpDlg.h"
#include "DvdGui/mediaviews/ButtonSetAttributesDlg.h"
#include "DvdGui/mediaviews/ColorSchemeDlg.h"
#include "DvdGui/mediaviews/TimeCodeEdit.h"
#include "Shared/BmpFile.h"
#include "controls/ColorPickButton.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// A set of n buttons of the given group ids, each 100 x 50 in a row, linked to itself.
std::unique_ptr<CButtonSet> MakeSet(int n, std::vector<std::uint8_t> groupIds = {0}) {
  // Each call builds a fresh set, so a test may change or remove buttons without touching another
  // test's data.
  auto set = std::make_unique<CButtonSet>(nullptr);
  for (int i = 0; i < n; ++i) {
    // The raw pointer goes into the set through AddButton at the end of the loop; nothing here
    // deletes it.
    auto* button = new CMenuButton(set.get());
    button->SetGroupCount(static_cast<int>(groupIds.size()));
    for (std::size_t g = 0; g < groupIds.size(); ++g) {
      CButtonGroup& group = button->GetGroup(static_cast<int>(g));
      group.groupId = groupIds[g];
      // Button 0 spans x 20 to 120, button 1 140 to 240 and button 2 260 to 360, leaving gaps of
      // 20 pixels. With n = 5 the last one ends at 600, still inside a picture 720 wide. The pixel
      // tests below rely on these numbers.
      group.x1 = 20 + 120 * i;
      group.y1 = 100;
      group.x2 = group.x1 + 100;
      group.y2 = 150;
      // Links count buttons from 0, so each direction of button i leads back to i; the dialog's
      // edits show the same links counted from 1.
      for (std::int32_t& link : group.links) link = i;
    }
    set->AddButton(button);
  }
  return set;
}

// The cast is unchecked: id must be that of a line edit.
QLineEdit* Edit(CBtnDlg& dialog, int id) { return static_cast<QLineEdit*>(dialog.GetControl(id)); }

// Types into an emptied edit and moves the focus on.
void TypeAndLeave(QLineEdit* edit, const char* text) {
  // Typed keys go in beside the text already there, so the old value has to be cleared first.
  edit->clear();
  QTest::keyClicks(edit, text);
  // No focus really moves here, so the signal is raised by hand. It also covers the empty text,
  // for which keyClicks sends no key at all.
  emit edit->editingFinished();
}


TEST(BtnDlgTest, TabsAreNamedByTheDisplayModesOfTheGroups) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> groups;
    std::vector<std::string> tabs;
  };
  // A group id is a set of bits: 4 gives Pan/Scan, 3 joins two modes in one title, and 0 gives
  // Normal. "All modes" is added only when there is more than one group.
  const Case cases[] = {
      {"one group: one tab", {0}, {"Normal"}},
      {"normal and pan-scan, then all modes", {0, 4}, {"Normal", "Pan/Scan", "All modes"}},
      {"two bits joined", {3, 4}, {"Wide, Letterbox", "Pan/Scan", "All modes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = MakeSet(2, c.groups);
    CBtnDlg dialog(4, 0, 2, *set->GetButton(0), nullptr);
    std::vector<std::string> tabs;
    for (int i = 0; i < dialog.GetTabs()->count(); ++i) tabs.push_back(dialog.GetTabs()->tabText(i).toStdString());
    EXPECT_EQ(tabs, c.tabs);
    // With several groups the dialog opens on "All modes". That tab follows the group tabs, so its
    // index equals the number of groups: two groups give tab 2. A single group has only tab 0.
    EXPECT_EQ(dialog.GetTab(), c.groups.size() == 1 ? 0 : static_cast<int>(c.groups.size()));
  }
}

TEST(BtnDlgTest, EditsAreClampedWhenTheFocusLeaves) {
  auto set = MakeSet(5);
  // The dialog works on button index 1 of 5, so a neighbour number may run from 1 to 5.
  CBtnDlg dialog(0, 1, 5, *set->GetButton(1), nullptr);
  struct Case {
    const char* name;
    int id;
    const char* typed;
    const char* shown;
  };
  // All cases run on the same dialog and their results pile up: the up link shown as 1, the right
  // link as 5, scheme 3 and bottom 575 are still in the edits when the dialog is accepted below.
  const Case cases[] = {
      {"a neighbour of 0 is button 1", CBtnDlg::kUpLinkId, "0", "1"},
      {"a neighbour past the count is the last button", CBtnDlg::kRightLinkId, "99", "5"},
      {"no neighbour number is button 1", CBtnDlg::kLeftLinkId, "", "1"},
      {"colour scheme 7 is 3", CBtnDlg::kColorSchemeId, "7", "3"},
      {"an edge past the picture is its last pixel", CBtnDlg::kRightId, "2000", "719"},
      {"a bottom edge past the picture too", CBtnDlg::kBottomId, "9999", "575"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeAndLeave(Edit(dialog, c.id), c.typed);
    EXPECT_EQ(Edit(dialog, c.id)->text().toStdString(), c.shown);
  }
  // A left edge typed right of the right edge swaps them on OK.
  Edit(dialog, CBtnDlg::kLeftId)->setText("700");
  // setText does not raise editingFinished, so 700 and 300 stand in the wrong order until accept()
  // sorts them.
  Edit(dialog, CBtnDlg::kRightId)->setText("300");
  dialog.accept();
  const CButtonGroup& g = dialog.GetButton().GetGroup(0);
  EXPECT_EQ(g.x1, 300);
  EXPECT_EQ(g.x2, 700);
  EXPECT_EQ(g.y2, 575);
  EXPECT_EQ(g.colorScheme, 3);
  // The shown neighbours 1 and 5 are stored as 0 and 4, because links count from 0.
  EXPECT_EQ(g.links[BUTTON_UP], 0);
  EXPECT_EQ(g.links[BUTTON_RIGHT], 4);
}

TEST(BtnDlgTest, AllModesEditsSharedFieldsAndKeepsTheOthers) {
  auto set = MakeSet(3, {0, 4});
  CMenuButton& button = *set->GetButton(0);
  // MakeSet gives both groups the same rectangle. With this change the left edges are 20 and 40,
  // while the top edge stays 100 in both.
  button.GetGroup(1).x1 = 40;  // differs between the groups
  CBtnDlg dialog(4, 0, 3, button, nullptr);
  ASSERT_EQ(dialog.GetTab(), 2);
  // An edit on "All modes" is open only where the groups agree: the left edges differ, so that
  // edit is disabled, and the shared top edge can be typed.
  EXPECT_FALSE(Edit(dialog, CBtnDlg::kLeftId)->isEnabled());
  EXPECT_TRUE(Edit(dialog, CBtnDlg::kTopId)->isEnabled());
  Edit(dialog, CBtnDlg::kTopId)->setText("120");
  dialog.accept();
  const CMenuButton& edited = dialog.GetButton();
  // The disabled left edge is written to neither group, so 20 and 40 survive, while the one typed
  // top edge of 120 goes to both.
  EXPECT_EQ(edited.GetGroup(0).x1, 20);
  EXPECT_EQ(edited.GetGroup(1).x1, 40);
  EXPECT_EQ(edited.GetGroup(0).y1, 120);
  EXPECT_EQ(edited.GetGroup(1).y1, 120);
  // The model's button is untouched.
  EXPECT_EQ(button.GetGroup(0).y1, 100);
}

TEST(TimeCodeEditTest, TypedTimesAreClampedToTheRateAndTheCount) {
  struct Case {
    const char* name;
    bool pal;
    const char* typed;
    const char* read;
  };
  // The digits are two each for hours, minutes, seconds and frames. 00617530 reads as 61 minutes,
  // 75 seconds and 30 frames, and each part is cut to its own maximum. A 32-bit count at 90000 per
  // second ends at about 47721.86 s, which is 13:15:21 and frame 21 at 25. At 29.97 it holds
  // 1430225 whole frames; counted 30 to the second, that is 13:14:34 and frame 5.
  const Case cases[] = {
      {"minutes, seconds and frames past their range at 25", true, "00617530", "00:59:59.24"},
      {"frames at 29.97 stop at 29", false, "00000045", "00:00:00.29"},
      {"hours past the 32-bit count: the last time that fits", true, "20000000", "13:15:21.21"},
      {"the same at 29.97", false, "99000000", "13:14:34.05"},
      {"99:59:59 stays the undefined time", true, "99595900", "99:59:59.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The initial time sets the rate that the typed digits are read at; 30.0 here stands for the
    // 29.97 cases, and IsPal() below checks that typing leaves the rate alone.
    CTimeCodeEdit edit(CTimeCode(0, 0, 0, 0, c.pal ? 25.0 : 30.0));
    edit.SetInputData(c.typed, 0, true);
    const CTimeCode time = edit.GetTimeCode();
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.GetHours(), time.GetMinutes(), time.GetSeconds(),
                  time.GetFrames());
    EXPECT_EQ(std::string(text), c.read);
    EXPECT_EQ(time.IsPal(), c.pal);
    // The undefined time is exempt, since 99:59:59 taken as a real time would lie far past a
    // 32-bit count.
    if (!time.IsUndefined()) {
      EXPECT_LT(time.ToPts(), std::uint64_t(kUndefinedPts));
    }
    // Validating a time that is already clamped must change nothing; otherwise the value would
    // drift each time the edit is checked.
    edit.ValidateText();
    EXPECT_EQ(edit.GetTimeCode(), time);
  }
}

TEST(ButtonSetAttributesDlgTest, TimesAndForcedButtonsComeBackAsTyped) {
  testsupport::MessageBoxAnswers boxes;
  auto set = MakeSet(3);
  // For both times -1 means "not set"; the dialog shows it as 99:59:59.00 and must turn it back
  // into -1.
  set->SetHighlightStart(-1);
  set->SetHighlightEnd(-1);
  set->SetForcedSelect(1);
  set->SetForcedAction(-1);
  const CTimeCode duration(0, 0, 10, 0, 25.0);
  {
    // Untouched, "no time" stays -1; with no auto-activate button "after" is disabled.
    CButtonSetAttributesDlg dialog(*set, duration, nullptr);
    EXPECT_EQ(dialog.GetEdit(CButtonSetAttributesDlg::kStartId)->GetText(), "99:59:59.00");
    EXPECT_FALSE(dialog.GetEdit(CButtonSetAttributesDlg::kAfterId)->isEnabled());
    // The forced button is stored as 1 counted from 0 and listed as "2".
    EXPECT_EQ(dialog.GetAutoSelect()->currentText().toStdString(), "2");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetHighlightStart(), -1);
    EXPECT_EQ(dialog.GetHighlightEnd(), -1);
    EXPECT_EQ(dialog.GetAutoSelectButton(), 1);
    EXPECT_EQ(dialog.GetAutoActivateButton(), -1);
  }
  {
    // An end before the start is refused with a message, and the dialog stays open.
    CButtonSetAttributesDlg dialog(*set, duration, nullptr);
    dialog.GetEdit(CButtonSetAttributesDlg::kStartId)->SetInputData("00000500", 0, true);
    dialog.GetEdit(CButtonSetAttributesDlg::kEndId)->SetInputData("00000200", 0, true);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // boxes outlives both dialogs, so a count of one also proves that the first, valid dialog
    // raised no message.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    dialog.GetEdit(CButtonSetAttributesDlg::kEndId)->SetInputData("00000800", 0, true);
    // Entry 3 comes back as button index 2 below: the entry number is one higher than the index.
    dialog.GetAutoActivate()->setCurrentIndex(3);
    EXPECT_TRUE(dialog.GetEdit(CButtonSetAttributesDlg::kAfterId)->isEnabled());
    dialog.GetEdit(CButtonSetAttributesDlg::kAfterId)->SetInputData("00000100", 0, true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The times are in ticks of 1/90000 s: 5 s typed gives 450000, 8 s gives 720000.
    EXPECT_EQ(dialog.GetHighlightStart(), 5 * 90000);
    EXPECT_EQ(dialog.GetHighlightEnd(), 8 * 90000);
    EXPECT_EQ(dialog.GetAutoActivateButton(), 2);
    EXPECT_EQ(dialog.GetAfterTime(), 90000);
  }
}

TEST(ColorSchemeDlgTest, TabsKeepTypedValuesAndFilesRoundTrip) {
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir temp;
  std::uint8_t table[24];
  // The largest value is 23 * 11 = 253, so each of the 24 bytes is distinct and none wraps around.
  for (int i = 0; i < 24; ++i) table[i] = static_cast<std::uint8_t>(i * 11);
  CColorSchemeDlg dialog(table, nullptr);
  // Typed on Scheme 1, kept over a visit to Scheme 2; above 15 only the low 4 bits stay.
  dialog.GetColorEdit(0)->setText("7");
  // 18 is binary 10010; its low 4 bits are 0010, so 2 is expected after the visit to the other
  // tab.
  dialog.GetContrastEdit(3)->setText("18");
  // Leaving a tab stores its edits and coming back loads them again, so the two switches together
  // show what was really kept.
  dialog.GetSchemeTabs()->setCurrentIndex(1);
  dialog.GetSchemeTabs()->setCurrentIndex(0);
  EXPECT_EQ(dialog.GetColorEdit(0)->text().toStdString(), "7");
  EXPECT_EQ(dialog.GetContrastEdit(3)->text().toStdString(), "2");

  const auto path = temp / "colors.mct";
  {
    mediatest::FileAnswer answer(path.string());
    dialog.OnExport();
  }
  std::uint8_t exported[24];
  // The bytes are copied because the dialog's own table changes again before the comparison at the
  // end.
  std::memcpy(exported, dialog.GetTable(), 24);
  // A file of two scheme lines is refused and the shown values stay.
  const auto twoLines = temp / "two.mct";
  {
    std::ifstream in(path);
    std::string line, text;
    int schemes = 0;
    while (std::getline(in, line)) {
      // The counter moves only on lines that open with a scheme's brace, so the third such line is
      // dropped and the other lines are kept.
      if (line.find("   {") == 0 && ++schemes == 3) continue;
      text += line + "\n";
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // import opens it.
    std::ofstream(twoLines) << text;
  }
  // The 9 makes the table differ from the export. The refused import must leave it, and the good
  // import must replace it.
  dialog.GetColorEdit(1)->setText("9");
  dialog.StoreScheme();
  {
    mediatest::FileAnswer answer(twoLines.string());
    dialog.OnImport();
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error importing color table."});
  EXPECT_EQ(dialog.GetColorEdit(1)->text().toStdString(), "9");
  // The exported file brings the exported table back.
  {
    mediatest::FileAnswer answer(path.string());
    dialog.OnImport();
  }
  EXPECT_EQ(std::memcmp(dialog.GetTable(), exported, 24), 0);
  EXPECT_EQ(dialog.GetColorEdit(1)->text().toStdString(),
            std::to_string(GetSchemeColor(exported, 2, 0)));
}

// The mask drops the alpha byte, so colours compare as plain 0xRRGGBB values.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(BtnExpDlgTest, TheBitmapShowsTheButtonsInTheirColours) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir temp;
  auto set = MakeSet(3, {0, 4});
  // The second group of every button lies lower; button 3 is removed (1 x 1 in its first group).
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The first groups keep y 100 to 150 and the second ones get 300 to 350, so a pixel at height
    // 125 or 325 tells which group was drawn.
    set->GetButton(i)->GetGroup(1).y1 = 300;
    set->GetButton(i)->GetGroup(1).y2 = 350;
  }
  set->RemoveButton(2, true);
  const auto path = temp / "buttons.bmp";
  CBtnExpDlg dialog(path.string(), 0, set->GetButtons(), 720, 576, nullptr);
  {
    const QImage image = dialog.DrawButtons();
    EXPECT_EQ(image.size(), QSize(720, 576));
    // The background is green and buttons are red; (20, 100) is the top left pixel of button 1,
    // which belongs to it.
    EXPECT_EQ(Pixel(image, 0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 20, 100), 0xFF0000u);
    // The right and bottom edges are outside.
    EXPECT_EQ(Pixel(image, 119, 149), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 120, 125), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 70, 150), 0x00FF00u);
    // The removed button is not drawn.
    EXPECT_EQ(Pixel(image, 300, 125), 0x00FF00u);
  }
  // Default button 2 in blue, rounded corners, group 9 typed: the last group.
  dialog.GetDefaultButton()->setChecked(true);
  dialog.GetDefaultId()->setValue(2);
  dialog.GetRounded()->setChecked(true);
  dialog.GetRadius()->setValue(20);
  // The box counts groups from 1 and limits the value itself: the buttons have two groups, so 9
  // becomes 2.
  dialog.GetGroup()->setValue(9);
  EXPECT_EQ(dialog.GetGroup()->value(), 2);
  const QImage image = dialog.DrawButtons();
  // x 170 lies in button 2 (140 to 240) and x 70 in button 1 (20 to 120). Only the default button
  // turns blue, and the first group's area at height 125 is now background.
  EXPECT_EQ(Pixel(image, 170, 325), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 70, 325), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 70, 125), 0x00FF00u);
  // Measured against a circle of radius 20 around (40, 320), the corner (20, 300) is about 28 away
  // and so cut off, while (25, 310) is about 18 away and stays filled.
  EXPECT_EQ(Pixel(image, 20, 300), 0x00FF00u) << "a rounded corner";
  EXPECT_EQ(Pixel(image, 25, 310), 0xFF0000u);
  // Button 3 was placed at x 260 to 360, so its removal also holds when the second group is drawn.
  EXPECT_EQ(Pixel(image, 300, 325), 0x00FF00u) << "the removed button";
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(path);
  // A BMP starts with a file header of 14 bytes and an info header of 40, hence at least 54.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(platform::GetProfileInt(CBtnExpDlg::kSection, "RADIUS", -1), 20);
  EXPECT_EQ(platform::GetProfileInt(CBtnExpDlg::kSection, "ROUNDED", -1), 1);
  // 65280 is 0x00FF00, the green of the background. The default of -1 would show that the key was
  // never written.
  EXPECT_EQ(platform::GetProfileInt(CBtnExpDlg::kSection, "BK_COLOR", -1), 65280);
}

TEST(BtnExpDlgTest, CancelWritesNothingAndAFailedSaveStaysOpen) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir temp;
  auto set = MakeSet(2);
  const auto path = temp / "buttons.bmp";
  {
    CBtnExpDlg dialog(path.string(), 0, set->GetButtons(), 720, 576, nullptr);
    dialog.GetRadius()->setValue(7);
    dialog.reject();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // Getting the default back shows that reject() stored no radius, although 7 had been set.
  EXPECT_EQ(platform::GetProfileInt(CBtnExpDlg::kSection, "RADIUS", -1), -1);
  // Into a folder that is a file: the settings are written, the dialog stays open.
  const auto blocker = temp / "file";
  // A path below a regular file cannot be opened, and the system reports ENOTDIR, whose text the
  // message below must carry.
  std::ofstream(blocker) << "x";
  CBtnExpDlg dialog((blocker / "b.bmp").string(), 0, set->GetButtons(), 720, 576, nullptr);
  dialog.GetRadius()->setValue(7);
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{std::string(kBmpCantOpenFile) + "\n\n" + (blocker / "b.bmp").string() +
                                                     ": " + std::strerror(ENOTDIR)});
  // accept() stores the settings even when the bitmap cannot be saved, so the radius is kept for
  // the next try.
  EXPECT_EQ(platform::GetProfileInt(CBtnExpDlg::kSection, "RADIUS", -1), 7);
}

}  // namespace
