// The options sheet: how each page shows the stored values, what OK writes, and that Cancel writes
// nothing at all.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/OptionsFormatPage.h"
#include "DvdGui/app/OptionsImportExportPage.h"
#include "DvdGui/app/OptionsPerformancePage.h"
#include "DvdGui/app/OptionsSheet.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/CommandIds.h"
#include "controls/SelectFolderDialog.h"
#include "controls/SkinCheckBox.h"
#include "controls/SkinComboBox.h"
#include "controls/SkinEdit.h"
#include "controls/XFontDialog.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"

namespace {

// Both helpers go straight to the profile store, past the sheet, so a test can seed values before
// a page is built and check afterwards what reached the store.
void Write(const char* name, int value) { platform::WriteProfileInt(kOptionsSection, name, value); }
// The fallback of -99 is a number these tests never store, so a missing key fails a comparison
// instead of passing for a stored 0 or 1.
int Read(const char* name) { return platform::GetProfileInt(kOptionsSection, name, -99); }

// Runs fn on the next modal window of type T once it is up.
template <typename T>
void Answer(std::function<void(T*)> fn) {
  // The timer fires only when an event loop runs, here the one of the modal window itself. Answer
  // therefore has to be called before the step that opens the window, because that step blocks
  // until the window closes.
  QTimer::singleShot(0, [fn] {
    auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    fn(window);
  });
}

class OptionsSheetTest : public testing::Test {
protected:
  // Runs once the members below exist, so the font is read from the sandboxed settings and is in
  // the services before a test builds a page.
  void SetUp() override { services->optionsFont = LoadOptionsFont(); }
  // Declared first, so the sandbox is in place before the services and the message box answers are
  // made, and is torn down after them.
  testsupport::SettingsSandbox settings;
  testsupport::OwnServices services;
  testsupport::MessageBoxAnswers boxes;
};

TEST_F(OptionsSheetTest, TargetSizeShowsDvd5OrTheCustomNumber) {
  Write("SZ", 4486);
  {
    // The page takes its values from the profile when it is built. The inner scope ends this page
    // before another size is stored for the next one.
    COptionsFormatPage page;
    EXPECT_EQ(page.GetTargetSizeList()->currentText(), "DVD5");
    EXPECT_FALSE(page.GetTargetSizeEdit()->isEnabled());
    EXPECT_EQ(page.GetTargetSizeEdit()->text(), "4486");
  }
  Write("SZ", 5000);
  COptionsFormatPage page;
  EXPECT_EQ(page.GetTargetSizeList()->currentText(), "Custom");
  EXPECT_TRUE(page.GetTargetSizeEdit()->isEnabled());
  // The typed number has to survive a change of entry: 6000 gives way to 4486 while DVD5 is chosen
  // and comes back with Custom. GetTargetSize follows the number shown at each step.
  page.GetTargetSizeEdit()->setText("6000");
  page.GetTargetSizeList()->setCurrentIndex(0);
  EXPECT_EQ(page.GetTargetSizeEdit()->text(), "4486");
  EXPECT_EQ(page.GetTargetSize(), 4486);
  page.GetTargetSizeList()->setCurrentIndex(1);
  EXPECT_EQ(page.GetTargetSizeEdit()->text(), "6000");
  EXPECT_EQ(page.GetTargetSize(), 6000);
}

TEST_F(OptionsSheetTest, ListsShowTheStoredValuesAndKeepThemUntouched) {
  Write("INC", 2);
  Write("REV", 20);
  // The 9 is shown as "don't show" and must still be 9 after saving: a list nobody touched keeps
  // its stored number.
  Write("BLDP", 9);
  Write("OPSU", 7);
  COptionsSheet sheet(COptionsSheet::kCaption, nullptr);
  EXPECT_EQ(sheet.GetImportExportPage().GetBovList()->currentText(), "1.5 sec");
  EXPECT_EQ(sheet.GetFormatPage().GetRevisionsList()->currentText(), "20");
  EXPECT_EQ(sheet.GetFormatPage().GetLinkPointersList()->currentText(), "don't show");
  EXPECT_EQ(sheet.GetTabs()->tabText(0), "Import/Export");
  EXPECT_EQ(sheet.GetTabs()->tabText(1), "Format");
  EXPECT_EQ(sheet.windowTitle(), "Quillmoor Pro options");
  sheet.GetFormatPage().SaveValues();
  sheet.GetImportExportPage().SaveValues();
  EXPECT_EQ(Read("INC"), 2);
  EXPECT_EQ(Read("REV"), 20);
  EXPECT_EQ(Read("BLDP"), 9);
  EXPECT_EQ(Read("OPSU"), 1);  // a true value is written as 1

  struct Case {
    int entry;
    int stored;
  };
  // The stored number is not the index of the entry: entry 2 stores 6 and entry 5 stores 1000.
  // Each round saves again, so a choice must replace the number of the round before.
  for (Case c : {Case{0, 1}, Case{2, 6}, Case{5, 1000}}) {
    sheet.GetImportExportPage().GetBovList()->setCurrentIndex(c.entry);
    sheet.GetImportExportPage().SaveValues();
    EXPECT_EQ(Read("INC"), c.stored);
  }
}

TEST_F(OptionsSheetTest, PerformancePageFlipsItsFourSwitchesAndWritesNothing) {
  Write("OPHL", 0);
  // Any non-zero number counts as on. A 7 also betrays a write, since saving a switch would turn
  // it into 0 or 1.
  Write("OPSS", 7);
  Write("OPSGT", 1);
  Write("OPSU", 0);
  COptionsPerformancePage page;
  EXPECT_EQ(page.windowTitle(), "Performance");
  struct Case {
    int id;
    const char* text;
    bool stored;
    // A pointer to the getter lets one loop check that each box is tied to its own value and not
    // to a neighbour's.
    bool (COptionsPerformancePage::*value)() const;
  };
  for (const Case& c : {Case{1050, "Highlight DVD navigation errors", false, &COptionsPerformancePage::GetHighlightErrors},
                        Case{1051, "Show sizes", true, &COptionsPerformancePage::GetShowSizes},
                        Case{1056, "Create \"Goto PGC\" item in pop-up menu", true, &COptionsPerformancePage::GetShowGotoPgc},
                        Case{1067, "Show PGCs using blocks", false, &COptionsPerformancePage::GetShowPgcsUsingBlocks}}) {
    SCOPED_TRACE(c.text);
    CSkinCheckBox* box = page.GetCheckBox(c.id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), c.text);
    EXPECT_EQ(box->isChecked(), c.stored);
    box->click();
    EXPECT_EQ(box->isChecked(), !c.stored);
    // The getter must follow the click at once, although the profile keeps its old numbers until
    // something saves the page.
    EXPECT_EQ((page.*c.value)(), !c.stored);
  }
  EXPECT_EQ(Read("OPHL"), 0);
  EXPECT_EQ(Read("OPSS"), 7);
  EXPECT_EQ(Read("OPSU"), 0);
}

TEST_F(OptionsSheetTest, CutMotionMenusSwitchesItsEditAndNumbersMustBePositive) {
  COptionsSheet sheet(COptionsSheet::kCaption, nullptr);
  COptionsImportExportPage& page = sheet.GetImportExportPage();
  EXPECT_TRUE(page.GetMenuCutEdit()->isEnabled());
  page.GetCutMenusBox()->click();
  EXPECT_FALSE(page.GetMenuCutEdit()->isEnabled());

  // Two numbers are made invalid before the first OK, yet one message is expected: checking stops
  // at the first bad number, and the scene cut comes before the target size.
  page.GetSceneCutEdit()->setText("");
  // Custom has to be chosen first, as the target size can be edited only under that entry.
  sheet.GetFormatPage().GetTargetSizeList()->setCurrentIndex(1);
  sheet.GetFormatPage().GetTargetSizeEdit()->setText("");
  sheet.accept();
  EXPECT_NE(sheet.result(), QDialog::Accepted);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Please enter a scene cut of at least 1 second.");
  page.GetSceneCutEdit()->setText("7");
  sheet.accept();
  EXPECT_EQ(boxes.Texts().back(), "Please enter a target size of at least 1 Mb.");
  // A refused number also brings its page to the front, here Format at index 1, so the user sees
  // the field to correct.
  EXPECT_EQ(sheet.GetTabs()->currentIndex(), 1);
  sheet.GetFormatPage().GetTargetSizeEdit()->setText("8000");
  sheet.accept();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(OptionsSheetTest, OkWritesEveryValueAndCancelWritesNothing) {
  CDvdGuiApp app;
  testsupport::FakeModels models;
  ASSERT_TRUE(app.InitInstance({"quillmoor"}));
  CMainFrame* frame = app.GetMainWnd();
  // Switches stored as 7 make a needless write visible: saving them would give 0 or 1 and change
  // the settings text.
  Write("OPSS", 7);
  Write("CUT", 7);
  // Taken after the program has started and the values are seeded, so a later difference can come
  // only from the sheet.
  const std::string before = settings.IniText();

  // Cancel, also after the font was changed and reset.
  CXFontDialog::FaceSource previous = CXFontDialog::SetFaceSource(
      [] { return std::vector<CFaceRecord>{{"Liberation Serif", false, 400, false, false}}; });
  Answer<COptionsSheet>([](COptionsSheet* sheet) {
    COptionsFormatPage& format = sheet->GetFormatPage();
    // Queued inside the sheet's own answer, just before the click that opens the font dialog.
    // Queued earlier, it could fire while the sheet was still the active modal window.
    Answer<CXFontDialog>([](CXFontDialog* dialog) {
      dialog->GetSizeList()->setCurrentRow(dialog->GetSizeList()->count() - 1);
      dialog->accept();
    });
    format.GetChangeFontButton()->click();
    // The page takes the new font as soon as the font dialog is accepted, before the sheet's OK.
    // That gives Cancel something to discard.
    EXPECT_EQ(format.GetFont().GetLogFont().height, CXFontDialog::HeightFromPoints(72));
    format.GetResetFontButton()->click();
    format.GetCheckBox(1051)->click();
    sheet->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(ID_OPTIONS));
  EXPECT_EQ(settings.IniText(), before);
  // The face source is shared by the whole class, so the previous one is put back for later tests.
  CXFontDialog::SetFaceSource(std::move(previous));

  // OK: every value written, the booleans as 0 or 1, and the globals follow.
  const std::string folder = settings.IniPath().parent_path().string();
  Answer<COptionsSheet>([&](COptionsSheet* sheet) {
    COptionsImportExportPage& page = sheet->GetImportExportPage();
    Answer<CSelectFolderDialog>([&](CSelectFolderDialog* picker) {
      EXPECT_EQ(picker->windowTitle(), "Select default directory for DVD export");
      picker->setDirectory(QString::fromStdString(folder));
      emit picker->directoryEntered(QString::fromStdString(folder));  // as the user's walk reports it
      EXPECT_EQ(picker->GetFolderBox()->text().toStdString(), folder);
      QTest::keyClick(picker, Qt::Key_Return);  // Enter selects
    });
    page.GetFolderButton(COptionsImportExportPage::kExport)->click();
    sheet->GetFormatPage().GetCheckBox(1051)->click();  // show sizes off
    sheet->GetFormatPage().GetRevisionsList()->setCurrentIndex(2);
    sheet->accept();
  });
  ASSERT_TRUE(frame->ExecuteCommand(ID_OPTIONS));
  // OPSS and REV follow from the steps above: entry 2 of the revisions list stores 5. CUT was
  // seeded as 7 and left alone, so its 1 shows that OK rewrites untouched switches too.
  const std::pair<const char*, int> expected[] = {
      {"SZ", 4486}, {"SB", 1}, {"BLDP", 3}, {"OPSS", 0}, {"OPSPI", 1}, {"OPSBSI", 1}, {"OPHL", 1},
      {"OPSGT", 1}, {"OPSU", 0}, {"REV", 5}, {"DUR", 5}, {"CUT", 1}, {"MDUR", 5}, {"INC", 6}, {"ABP", 1}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Read(name), value);
  }
  EXPECT_EQ(platform::GetProfileString(kOptionsSection, "EXP"), folder);
  // The fallback would come back if the key were absent, so this shows that OK also writes the
  // folder that was not picked.
  EXPECT_EQ(platform::GetProfileString(kOptionsSection, "IMP", "missing"), "");
  EXPECT_EQ(platform::GetProfileString(kOptionsSection, "FNT"), app.GetServices().optionsFont.ToString());
  // The running program's options must change with the same OK: the tree sizes go off with OPSS,
  // and the number of revisions kept matches REV.
  EXPECT_FALSE(app.GetServices().options.showTreeSizes);
  EXPECT_TRUE(app.GetServices().options.highlightNavErrors);
  EXPECT_EQ(app.GetServices().options.revisionsToKeep, 5);
}

}  // namespace
