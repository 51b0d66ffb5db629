// The pickers of the disc tree: a title for a PGC and the attributes to paste; what they list, what
// they start on and what they return.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/PgcOperations.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/TitleSelDlg.h"
#include "DvdGui/structure/TtlPgcSelDlg.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

std::vector<std::string> Texts(const QComboBox* combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  return out;
}
QPushButton* Button(const QWidget& dialog, int id) { return dialog.findChild<QPushButton*>(QString::number(id)); }

class TreeSelectionDlgsTest : public ::testing::Test {
protected:
  testsupport::SettingsSandbox settings;
};

TEST_F(TreeSelectionDlgsTest, SelectTitleStartsOnTheGivenTitleOrTheFirst) {
  struct Case {
    const char* name;
    int initial;
    bool box;
    int current;
  };
  const Case cases[] = {{"none given", -1, true, 0}, {"title 3", 2, false, 2}, {"out of range", 9, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTitleSelDlg dialog(3, c.initial, nullptr);
    EXPECT_EQ(Texts(dialog.GetList()), (std::vector<std::string>{"Title 1", "Title 2", "Title 3"}));
    EXPECT_EQ(dialog.GetList()->currentIndex(), c.current);
    dialog.GetEntryBox()->setChecked(c.box);
    Button(dialog, 1)->click();
    EXPECT_EQ(dialog.GetTitle(), c.current);
    EXPECT_EQ(dialog.IsEntry(), c.box);
  }
}

TEST_F(TreeSelectionDlgsTest, PasteAttributesReturnsOneFlagPerCheckedBox) {
  std::uint16_t all = 0;
  for (const CPasteAttributesDlg::CBox& box : CPasteAttributesDlg::Boxes()) {
    SCOPED_TRACE(box.label);
    CPasteAttributesDlg dialog(nullptr);
    dialog.GetBox(box.id)->setChecked(true);
    Button(dialog, 1)->click();
    EXPECT_EQ(dialog.GetAttributes(), box.flag);
    all = static_cast<std::uint16_t>(all | box.flag);
  }
  EXPECT_EQ(all, 0x3FF);
  // The flags are the disc tree's paste parts.
  EXPECT_EQ(CPasteAttributesDlg::Boxes()[9].flag, PASTE_PARENTAL);
  CPasteAttributesDlg nothing(nullptr);
  Button(nothing, 1)->click();
  EXPECT_EQ(nothing.GetAttributes(), 0);
  CPasteAttributesDlg everything(nullptr);
  Button(everything, 3)->click();
  Button(everything, 1)->click();
  EXPECT_EQ(everything.GetAttributes(), 0x3FF);
  CPasteAttributesDlg cleared(nullptr);
  Button(cleared, 3)->click();
  Button(cleared, 4)->click();
  Button(cleared, 1)->click();
  EXPECT_EQ(cleared.GetAttributes(), 0);
}

}  // namespace

namespace {

// "Select PGC(s)" with nothing to offer says why instead of opening empty.
TEST_F(TreeSelectionDlgsTest, SelectPgcsSaysWhyItsListIsEmpty) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  std::unique_ptr<CDvd> dvd = mediatest::ImportDisc("pal_menus");
  ASSERT_TRUE(dvd);
  CTitleList& titles = dvd->GetVts(0)->GetTitles();
  ASSERT_GE(titles.GetCount(), 1u);
  // Each PGC of the title set is its title's own, or used by another title's chapters.
  CTtlPgcSelDlg taken(titles.GetTitle(0), nullptr);
  EXPECT_EQ(taken.findChild<QListWidget*>("17639")->count(), 0);
  EXPECT_EQ(taken.GetEmptyReason().toStdString(),
            "Every PGC of this title set already belongs to this title or is used by another title's chapters.");
  EXPECT_FALSE(Button(taken, 1)->isEnabled());
  // Shown at its first size, the explanation stands whole in the list (it was cut to two half
  // lines until the dialog was resized).
  taken.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&taken));
  const auto* note = taken.findChild<QLabel*>("emptyNote");
  ASSERT_NE(note, nullptr);
  const QWidget* viewport = taken.findChild<QListWidget*>("17639")->viewport();
  EXPECT_TRUE(note->isVisible());
  EXPECT_GE(note->width(), viewport->width() / 2);
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  EXPECT_TRUE(viewport->rect().contains(note->geometry()));
  CTtlPgcSelDlg none(nullptr, nullptr);
  EXPECT_EQ(none.GetEmptyReason().toStdString(), "This title set has no PGCs.");
}

}  // namespace
