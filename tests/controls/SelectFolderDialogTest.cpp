// The folder picker returns the folder it shows, entered by the user or not, or the folder typed
// into its box.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/SelectFolderDialog.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Goes through both ways out of the dialog: Return gives 1 and the folder shown at that moment,
// and rejecting gives 2.
TEST(SelectFolderDialog, SelectReturnsTheFolderShownAndCancelNothing) {
  testsupport::TempDir dir;
  const QString start = QString::fromStdString(dir.Path().string());
  QDir(start).mkdir("sub");
  const QString sub = QDir(start).filePath("sub");

  // The first argument decides whether files are listed beside the folders; with false, as further
  // down, only folders are shown.
  CSelectFolderDialog picker(true, start.toStdString(), std::string(), nullptr);
  picker.SetTitle("Select directory for DVD import");
  EXPECT_EQ(picker.GetFolder(), start.toStdString());
  EXPECT_EQ(picker.GetFolderBox()->text(), start);
  EXPECT_FALSE(picker.testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(picker.labelText(QFileDialog::Accept), "Select");
  EXPECT_EQ(picker.labelText(QFileDialog::FileName), "Folder name");

  // Runs once DoModal has started its event loop, since nothing after DoModal executes until the
  // dialog closes.
  QTimer::singleShot(0, [&] {
    picker.setDirectory(sub);
    // The signal is sent by hand, as if the user had gone into the folder; the box must then show
    // the new path.
    emit picker.directoryEntered(sub);
    EXPECT_EQ(picker.GetFolderBox()->text(), sub);
    QTest::keyClick(&picker, Qt::Key_Return);
  });
  EXPECT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(picker.GetFolder(), sub.toStdString());

  CSelectFolderDialog foldersOnly(false, start.toStdString(), std::string(), nullptr);
  EXPECT_TRUE(foldersOnly.testOption(QFileDialog::ShowDirsOnly));
  QTimer::singleShot(0, [&] { foldersOnly.reject(); });
  EXPECT_EQ(foldersOnly.DoModal(), 2);
}

// What the user types goes where the keys land in the shown dialog, and Enter picks that folder:
// never the folder shown when another was typed.
TEST(SelectFolderDialog, ATypedFolderIsTheOneSelected) {
  testsupport::TempDir dir;
  const QString start = QString::fromStdString(dir.Path().string());
  QDir(start).mkdir("shown");
  QDir(start).mkdir("elsewhere");
  const QString shown = QDir(start).filePath("shown");
  // Puts a plain file into the folder shown, for the case in which the typed name exists but is
  // not a folder.
  testsupport::WriteFileBytes(dir.Path() / "shown" / "file.txt", {1});
  testsupport::MessageBoxAnswers boxes;
  struct Case {
    const char* name;
    QString typed;
    std::optional<MessageBoxAnswer> answer;  // to the question whether to make the folder
    QString selected;                        // empty: the dialog stays open
    std::string boxStart;                    // empty: no box
  };
  // Relative names start at the folder shown: from "shown", "../elsewhere/" leads to its
  // neighbour, and the result has no trailing slash. A name that does not exist brings up a
  // question, and only Yes makes the folder and closes the dialog. The name of a file brings up a
  // box and leaves the dialog open. With nothing typed, Enter takes the folder shown.
  const Case cases[] = {
      {"an absolute path", QDir(start).filePath("elsewhere"), std::nullopt, QDir(start).filePath("elsewhere"), ""},
      {"a relative path", "../elsewhere/", std::nullopt, QDir(start).filePath("elsewhere"), ""},
      {"a new folder inside, made after Yes", "new", MessageBoxAnswer::Yes, QDir(shown).filePath("new"),
       "The folder "},
      {"a new folder, No keeps the dialog", "other", MessageBoxAnswer::No, QString(), "The folder "},
      {"a file", "file.txt", std::nullopt, QString(), QDir(shown).filePath("file.txt").toStdString() + " is not"},
      {"nothing typed", "", std::nullopt, shown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSelectFolderDialog picker(true, shown.toStdString(), std::string(), nullptr);
    // An answer is pushed only where the question is expected, so that none is left waiting for a
    // later case.
    if (c.answer) boxes.Push(*c.answer);
    // The record of boxes runs on through all cases, so each case compares with the count before
    // it.
    const std::size_t before = boxes.Boxes().size();
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
      // The application has a focus widget only while one of its windows is active, so the typing
      // must wait for that.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
      // The keys go to whatever has the focus, not to the box by name. That way the test also
      // proves that the box has the focus at opening and that typing replaces the path in it.
      QWidget* typing = QApplication::focusWidget();
      ASSERT_NE(typing, nullptr);
      if (!c.typed.isEmpty()) QTest::keyClicks(typing, c.typed);
      QTest::keyClick(typing, Qt::Key_Return);
      stayedOpen = picker.isVisible();
      // A dialog that refused the entry has to be closed here, or DoModal would not return; its
      // result is then 2.
      if (stayedOpen) picker.reject();
    });
    const int result = picker.DoModal();
    EXPECT_EQ(result, c.selected.isEmpty() ? 2 : 1);
    EXPECT_EQ(stayedOpen, c.selected.isEmpty());
    if (!c.selected.isEmpty()) {
      EXPECT_EQ(picker.GetFolder(), c.selected.toStdString());
      EXPECT_TRUE(QFileInfo(c.selected).isDir());
    }
    const auto texts = boxes.Texts();
    if (c.boxStart.empty()) {
      EXPECT_EQ(texts.size(), before);
      continue;
    }
    ASSERT_EQ(texts.size(), before + 1);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // beginning of the text.
    EXPECT_EQ(texts.back().rfind(c.boxStart, 0), 0u) << texts.back();
  }
  // Answering No must leave the disk as it was.
  EXPECT_FALSE(QFileInfo::exists(QDir(shown).filePath("other")));
}

}  // namespace
