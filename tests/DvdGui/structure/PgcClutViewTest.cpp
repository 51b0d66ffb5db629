// The "CLUT" and "Extras" panes on PGCs of a test disc: the values they show with the checker's
// marks, edits through their dialogs as undoable changes, and colour tables exported and imported
// through files, also when the file is short or the disk is full.
#include "DvdGui/structure/PgcClutView.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/structure/PgcAttributesView.h"
#include "DvdGui/structure/PgcExtrasDlg.h"
#include "Shared/FileFailure.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

class Labels : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) texts.push_back(change->label);
    return 0;
  }
  std::vector<std::string> texts;
};

class PgcPanesTest : public ::testing::Test {
public:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    title = dvd.GetVts(0)->GetPgcs().GetPgc(0);
    menu = dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(0);
    ASSERT_TRUE(title && menu);
    dvd.SetChangeListener(&labels);
  }
  CDvd dvd;
  CPgc* title = nullptr;
  CPgc* menu = nullptr;
  Labels labels;
  QWidget host;
};

std::vector<std::string> Values(const CPgcAttributesView& view) {
  std::vector<std::string> values;
  for (CTreeListItem* row = view.GetList()->GetFirstItem(); row; row = row->GetNextSibling())
    values.push_back(row->GetText(1));
  return values;
}

TEST_F(PgcPanesTest, ExtrasShowTheValuesAndMarkWhatTheCheckerRejects) {
  CPgcAttributesView view;
  ASSERT_TRUE(view.Create("Extras", 1281, &host, nullptr));
  EXPECT_EQ(Values(view), std::vector<std::string>(5, " n/a"));
  struct Case {
    const char* name;
    bool menuPgc;
    std::uint16_t goUp;
    std::uint8_t still;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"title resume value", false, 0xFFFF, 255, {" 0", " 0", " 65535", " inf", "sequential"}},
      {"menu resume", true, 0xFFFF, 0, {" 0", " 0", " resume", " 0 sec", "sequential"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPgc* pgc = c.menuPgc ? menu : title;
    pgc->Fields().next = pgc->Fields().previous = 0;
    pgc->Fields().goUp = c.goUp;
    pgc->Fields().stillTime = c.still;
    pgc->Fields().playbackMode = 0;
    view.SetNode(pgc, nullptr);
    EXPECT_EQ(Values(view), c.values);
  }
  // A Prev link in a menu's PGC is red with the checker's message as its tip.
  menu->Fields().previous = 1;
  view.SetNode(menu, nullptr);
  CTreeListItem* prev = view.GetList()->FindItemByData(3, nullptr);
  EXPECT_EQ(prev->GetTextColor(0), 0x0000C8u);
  EXPECT_EQ(prev->GetTip(1), "Entry PGC in menu domain can't have Prev PGC link");
  EXPECT_TRUE(view.GetList()->FindItemByData(2, nullptr)->GetTip(1).empty());

  // An edit through the dialog is one change.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CPgcExtrasDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(cmdedittest::Choose(cmdedittest::Control<QComboBox>(dialog, CPgcExtrasDlg::kStillCombo), 5));
    dialog->accept();
  });
  view.OnEdit();
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"edit PGC attributes"}));
  EXPECT_EQ(menu->Fields().stillTime, 5);
  EXPECT_EQ(menu->Fields().previous, 1);
  EXPECT_EQ(Values(view)[3], " 5 sec");
}

TEST_F(PgcPanesTest, ColourTableEditsExportsAndImports) {
  testsupport::MessageBoxAnswers boxes;
  CPgcClutView view;
  ASSERT_TRUE(view.Create("CLUT", 1280, &host, nullptr));
  view.SetNode(title, nullptr);
  ASSERT_EQ(view.GetList()->GetItemCount(), 16);
  EXPECT_EQ(view.GetList()->GetFirstItem()->GetText(0), std::string("0 "));

  // Cancelling the colour dialog records nothing; OK one change of that entry alone.
  const CClut before = title->Fields().clut;
  view.SelectLocation(CFieldRef::OfPgc(title, PGC_FIELD_CLUT, 3));
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  QTest::keyClick(view.GetList(), Qt::Key_Space);
  EXPECT_TRUE(labels.texts.empty());
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(255, 0, 0));
    dialog->accept();
  });
  QTest::keyClick(view.GetList(), Qt::Key_Space);
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"edit color"}));
  std::uint8_t r = 0, g = 0, b = 0;
  ASSERT_TRUE(YCrCbToRgb(title->Fields().clut, 3, r, g, b));
  EXPECT_GT(r, 200);
  EXPECT_LT(g, 40);
  for (int i = 0; i < 16; ++i)
    if (i != 3) {
      EXPECT_EQ(title->Fields().clut[i], before[i]) << i;
    }

  // Export, then import into another PGC: the same Y, Cr, Cb, the first bytes 0.
  testsupport::TempDir folder;
  const std::string file = (folder / "table.clt").string();
  title->Fields().clut[0][0] = 7;
  view.OnExport(file);
  view.SetNode(menu, nullptr);
  labels.texts.clear();
  view.OnImport(file);
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"import CLUT"}));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(menu->Fields().clut[i][0], 0) << i;
    for (int k = 1; k < 4; ++k) EXPECT_EQ(menu->Fields().clut[i][k], title->Fields().clut[i][k]) << i;
  }
  EXPECT_TRUE(boxes.Texts().empty());

  // A file of 15 entries changes nothing.
  std::string text;
  {
    std::ifstream in(file);
    std::getline(in, text, '\0');
  }
  const std::size_t last = text.rfind('{');
  std::ofstream(folder / "short.clt") << text.substr(0, last) << "}\n";
  const CClut imported = menu->Fields().clut;
  labels.texts.clear();
  view.OnImport((folder / "short.clt").string());
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error loading CLUT from file!"}));
  EXPECT_TRUE(labels.texts.empty());
  EXPECT_EQ(menu->Fields().clut, imported);

  // A full disk: the message, and no file at all.
  testsupport::TempDir full;
  {
    testsupport::ScopedFileSizeLimit limit(16);
    ASSERT_TRUE(limit.IsSet());
    view.OnExport((full / "table.clt").string());
  }
  EXPECT_EQ(boxes.Texts().back(), "Error saving CLUT into file!\n\n" + (full / "table.clt").string() + ": " +
                                      std::strerror(EFBIG));
  EXPECT_TRUE(std::filesystem::is_empty(full.Path()));

  // A FIFO given to either command stays a FIFO: the export refuses it with the reason, the import
  // does not wait for a writer (the watchdog would let it go) and changes nothing.
  const std::filesystem::path fifo = testsupport::MakeRefusedTargets(folder / "refused").front().path;
  ASSERT_TRUE(std::filesystem::is_fifo(fifo));
  view.OnExport(fifo.string());
  EXPECT_EQ(boxes.Texts().back(), "Error saving CLUT into file!\n\n" + fifo.string() + ": " + kNotRegularUserFileText);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  testsupport::FifoWatchdog watchdog(fifo);
  labels.texts.clear();
  view.OnImport(fifo.string());
  EXPECT_FALSE(watchdog.Stop()) << "the import waited at the FIFO";
  EXPECT_EQ(boxes.Texts().back(), "Error loading CLUT from file!");
  EXPECT_TRUE(labels.texts.empty());
  EXPECT_EQ(menu->Fields().clut, imported);
}

}  // namespace
