// The merge dialog over zero to three test projects: which lists may be used, the model's answer
// on the Merge button and in the status box, and the dialog's place kept between runs.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DVD/vob/VobData.h"
#include "DvdGui/app/MergeDlg.h"
#include "DvdGui/common/WindowPlacement.h"
#include "platform/qt/Profile.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

class MergeDlgTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CVobData::CreateStockMaterial());
    for (const char* disc : {"pal_simple", "pal_menus", "ntsc_menus"}) discs.push_back(dvdtest::ImportDisc(disc));
  }
  static void TearDownTestSuite() { discs.clear(); }
  void SetUp() override {
    for (const auto& dvd : discs)
      if (!dvd) GTEST_SKIP() << "test discs not built";
  }
  static std::vector<CMergeDlg::Project> Projects(int count) {
    std::vector<CMergeDlg::Project> projects;
    for (int i = 0; i < count; ++i) projects.emplace_back("project" + std::to_string(i + 1), discs[i].get());
    return projects;
  }
  static std::vector<const CDvd*> Chosen(const CMergeDlg& dialog) {
    std::vector<const CDvd*> chosen;
    for (std::uint32_t i = 0; i < dialog.GetChosenDiscs().GetCount(); ++i) chosen.push_back(dialog.GetChosenDiscs()[i]);
    return chosen;
  }
  static std::string CheckText(const std::vector<const CDvd*>& chosen, bool* mergeable) {
    CDynArray<const CDvd*> list;
    for (const CDvd* dvd : chosen) list.Add(dvd);
    std::string text;
    *mergeable = CDvd::CheckMerge(list, text);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  // Merge and the status box say what the model says of the chosen discs.
  static void ExpectModelAnswer(const CMergeDlg& dialog) {
    bool mergeable;
    const std::string text = CheckText(Chosen(dialog), &mergeable);
    EXPECT_EQ(dialog.GetMergeButton()->isEnabled(), mergeable);
    EXPECT_EQ(dialog.GetStatusBox()->toPlainText().toStdString(), text);
  }

  testsupport::SettingsSandbox sandbox;
  static inline std::vector<std::unique_ptr<CDvd>> discs;
};

TEST_F(MergeDlgTest, ListsOpenInDiskOrderAndFollowEachOther) {
  struct Case {
    int projects;
    bool disk3Enabled;
    std::size_t chosen;
  };
  const Case cases[] = {{0, false, 0}, {1, false, 1}, {2, true, 2}, {3, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projects);
    CMergeDlg dialog(Projects(c.projects), nullptr);
    EXPECT_EQ(dialog.GetDiskList(3)->isEnabled(), c.disk3Enabled);
    EXPECT_FALSE(dialog.GetDiskList(4)->isEnabled());
    EXPECT_EQ(dialog.GetDiskList(3)->currentText(), "none");
    EXPECT_EQ(Chosen(dialog).size(), c.chosen);
    ExpectModelAnswer(dialog);
  }

  CMergeDlg dialog(Projects(3), nullptr);
  EXPECT_EQ(Chosen(dialog), (std::vector<const CDvd*>{discs[0].get(), discs[1].get()}));
  EXPECT_TRUE(dialog.GetMergeButton()->isEnabled());
  dialog.GetDiskList(3)->setCurrentIndex(3);  // the third project
  EXPECT_TRUE(dialog.GetDiskList(4)->isEnabled());
  dialog.GetDiskList(4)->setCurrentIndex(1);  // the first again: passed twice, the model decides
  EXPECT_EQ(Chosen(dialog),
            (std::vector<const CDvd*>{discs[0].get(), discs[1].get(), discs[2].get(), discs[0].get()}));
  ExpectModelAnswer(dialog);

  dialog.GetDiskList(3)->setCurrentIndex(0);  // "none" resets and disables Disk 4
  EXPECT_FALSE(dialog.GetDiskList(4)->isEnabled());
  EXPECT_EQ(dialog.GetDiskList(4)->currentIndex(), 0);
  EXPECT_EQ(Chosen(dialog).size(), 2u);

  dialog.GetDiskList(2)->setCurrentIndex(0);  // the same disc twice
  ExpectModelAnswer(dialog);
  dialog.GetDiskList(1)->setCurrentIndex(2);
  EXPECT_EQ(Chosen(dialog)[0], discs[2].get());
  ExpectModelAnswer(dialog);
}

TEST_F(MergeDlgTest, PlaceIsWrittenOnCloseAndRestoredOnOpen) {
  {
    CMergeDlg dialog(Projects(2), nullptr);
    dialog.setGeometry(120, 130, 500, 360);
    dialog.reject();
  }
  EXPECT_EQ(platform::GetProfileString("Wnds", "Merge Dlg"), "120,130,620,490,1,0");
  CMergeDlg again(Projects(2), nullptr);
  EXPECT_EQ(again.geometry(), QRect(120, 130, 500, 360));
  // The lists stretch with the width, the buttons keep to the corner.
  EXPECT_EQ(again.GetDiskList(1)->geometry().right(), 500 - 11);
  EXPECT_EQ(again.GetMergeButton()->geometry().bottomRight(), QPoint(500 - 10 - 85 - 1, 360 - 10 - 1));
}

}  // namespace
