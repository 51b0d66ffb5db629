// The folder picker returns the folder it shows, entered by the user or not.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/SelectFolderDialog.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SelectFolderDialog, SelectReturnsTheFolderShownAndCancelNothing) {
  testsupport::TempDir dir;
  const QString start = QString::fromStdString(dir.Path().string());
  QDir(start).mkdir("sub");
  const QString sub = QDir(start).filePath("sub");

  CSelectFolderDialog picker(true, start.toStdString(), std::string(), nullptr);
  picker.SetTitle("Select directory for DVD import");
  EXPECT_EQ(picker.GetFolder(), start.toStdString());
  EXPECT_EQ(picker.GetFolderBox()->text(), start);
  EXPECT_TRUE(picker.GetFolderBox()->isReadOnly());
  EXPECT_FALSE(picker.testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(picker.labelText(QFileDialog::Accept), "Select");
  EXPECT_EQ(picker.labelText(QFileDialog::FileName), "Folder name");

  QTimer::singleShot(0, [&] {
    picker.setDirectory(sub);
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

}  // namespace
