// The cell view's menu edits on the VMG menu of pal_menus, without a project window: a button added
// to an empty set, button layouts exported and imported (and the files an import refuses), and a
// frame export that cannot write its file.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DVD/node/DvdChange.h"
#include "DVD/vob/ButtonSet.h"
#include "DvdGui/mediaviews/CellView.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

using mediatest::CFakePort;
using mediatest::Drain;

// The labels of the undo steps begun, and the ends.
class CChangeLog : public CCallback<CDvdChange*> {
public:
  // Begins keep their labels in order and ends are only counted, so a test can tell that one edit
  // made exactly one step and closed it. Other kinds of change are passed over.
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) begun.push_back(change->label);
    if (change->kind == CHANGE_END) ++ended;
    return 0;
  }
  std::vector<std::string> begun;
  int ended = 0;
};

// Answers the file dialogs with one path while it exists.

// The log of the program while it exists.
class LogSink {
public:
  // Has to stand before m_installed, which takes its address: members are destroyed in reverse
  // order, so the sink outlives the object that installed it.
  CMessageSink sink;

private:
  testsupport::ServiceValue<CMessageSink*> m_installed{&CAppServices::logSink, &sink};
};

// Call this before the command that opens the dialog. The command blocks in the modal dialog, and
// the zero timer fires from the event loop running there. The name is captured as a pointer, so it
// must still be valid then, as a string literal is. A failed ASSERT_NE leaves only the lambda.
void AcceptDialog(const char* name) {
  QTimer::singleShot(0, [name] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName().toStdString(), name);
    dialog->accept();
  });
}

// Turns the buttons into their exported text, so that two sets of buttons can be compared as
// strings, also after the set itself has changed.
std::string Layout(const COwningArray<CMenuButton>& buttons) {
  std::ostringstream out;
  WriteButtonLayout(buttons, out);
  return out.str();
}

class CellViewMenuEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    dvd = mediatest::ImportDisc("pal_menus");
    ASSERT_TRUE(dvd);
    // The tests count on four buttons: one reads four back from an export, another forces the
    // selection of index 3. The set count is tested first so that an empty list is not indexed.
    cell = mediatest::FindCell(dvd->GetVmg().GetMenuBlocks(), [](const CVobCell& c) {
      return c.GetButtonSets().GetCount() > 0 && c.GetButtonSets()[0]->GetButtonCount() == 4;
    });
    ASSERT_NE(cell, nullptr);
    // Attached after the import, so the log holds only what happens from here on.
    dvd->SetChangeListener(&changes);
    view = std::make_unique<CCellView>(false, true, &port);
    ASSERT_TRUE(view->Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, 1200, 800), &host, 1089));
    view->SetCell(cell);
    Drain();
    set = view->GetCurrentButtonSet();
    ASSERT_NE(set, nullptr);
  }
  // The view goes first, while the disc whose cell it shows still exists. Left to the destructors
  // the order would be the reverse, since dvd is declared after view. GoogleTest runs this after a
  // failed SetUp too, hence the check for a disc.
  void TearDown() override {
    view.reset();
    if (dvd) dvd->SetChangeListener(nullptr);
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir temp;
  CChangeLog changes;
  CFakePort port;
  QWidget host;
  std::unique_ptr<CCellView> view;
  std::unique_ptr<CDvd> dvd;
  CVobCell* cell = nullptr;
  CButtonSet* set = nullptr;
};

TEST_F(CellViewMenuEditTest, AButtonAddedToAnEmptySetStartsItsHighlightInTheSameStep) {
  while (set->GetButtonCount() > 0) set->RemoveButton(0, false);
  // Times unlike the expected 0, -1 and -1, so the checks below can tell that adding the first
  // button reset them.
  set->SetHighlightStart(500);
  set->SetHighlightEnd(900);
  set->SetSelectEnd(700);
  // The point is one pixel past the converted position, so converting it back may be off by one;
  // the checks of x1 and y1 allow for that.
  const QPoint point(view->PictureToScreenX(100) + 1, view->PictureToScreenY(200) + 1);
  // The command carries no position: the view takes the new button's corner from this press.
  QTest::mousePress(view.get(), Qt::RightButton, Qt::NoModifier, point);
  AcceptDialog("Button");
  view->OnCommand(CCellView::kAddButtonId);
  ASSERT_EQ(set->GetButtonCount(), 1u);
  const CMenuButton& button = *set->GetButton(0);
  EXPECT_EQ(button.GetGroupCount(), 1);
  const CButtonGroup& g = button.GetGroup(0);
  EXPECT_EQ(g.groupId, 0);
  EXPECT_NEAR(g.x1, 100, 1);
  EXPECT_NEAR(g.y1, 200, 1);
  EXPECT_EQ(g.x2 - g.x1, 50);
  EXPECT_EQ(g.y2 - g.y1, 50);
  // Links are button indices, so 0 in all four directions points the only button at itself.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(g.links[d], 0) << d;
  EXPECT_EQ(set->GetHighlightStart(), 0);
  EXPECT_EQ(set->GetHighlightEnd(), -1);
  EXPECT_EQ(set->GetSelectEnd(), -1);
  // One label and one end show that the highlight times were reset inside the step that added the
  // button, not in a second one.
  EXPECT_EQ(changes.begun, std::vector<std::string>{"add button"});
  EXPECT_EQ(changes.ended, 1);
}

TEST_F(CellViewMenuEditTest, AnExportedLayoutImportsAsTheSameButtons) {
  const auto path = temp / "menu.mbl";
  const std::string original = Layout(set->GetButtons());
  {
    // The braces limit the prepared path to this one command.
    mediatest::FileAnswer answer(path.string());
    view->OnCommand(CCellView::kExportButtonsId);
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  // One block per button.
  std::ifstream file(path);
  COwningArray<CMenuButton> read;
  CMessageSink sink;
  ASSERT_TRUE(ReadButtonLayout(file, set, read, sink));
  EXPECT_EQ(read.GetCount(), 4u);

  // Takes the third button away so that the import has something to restore. This removal begins
  // no undo step, as the single label expected below shows.
  set->RemoveButton(2, false);
  {
    mediatest::FileAnswer answer(path.string());
    view->SetCommandTarget(0);
    view->OnCommand(CCellView::kImportButtonsId);
  }
  EXPECT_EQ(Layout(set->GetButtons()), original);
  EXPECT_EQ(changes.begun, std::vector<std::string>{"import buttons"});
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(CellViewMenuEditTest, AnImportRefusesFilesWithoutGoodButtonsAndKeepsTheSet) {
  // 37 buttons: one more than a menu holds.
  std::string many;
  {
    COwningArray<CMenuButton> buttons;
    // Copies of one good button, so that each is well formed by itself.
    for (int i = 0; i < 37; ++i) buttons.Add(std::make_unique<CMenuButton>(*set->GetButton(0), set));
    // Links to button 0 are valid in a set of any size, which leaves the number of buttons as the
    // thing to refuse.
    for (std::uint32_t i = 0; i < buttons.GetCount(); ++i)
      for (int d = 0; d < 4; ++d) buttons[i]->GetGroup(0).links[d] = 0;
    many = Layout(buttons);
  }
  std::string corrupt = Layout(set->GetButtons());
  // Only the first 20 characters of this are used below, which ends the text inside the first
  // button.
  corrupt.resize(corrupt.size() / 3);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"an empty file", ""},
      {"a file cut short in its first button", corrupt.substr(0, 20)},
      {"a file of garbage", "{ this is no layout }"},
      {"37 buttons", many},
  };
  const std::string before = Layout(set->GetButtons());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = temp / "bad.mbl";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it. Truncating drops the text of the case before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    // Made anew for each case, so exactly one message is expected every time.
    testsupport::MessageBoxAnswers answers;
    LogSink log;
    {
      mediatest::FileAnswer answer(path.string());
      view->OnCommand(CCellView::kImportButtonsId);
    }
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Error loading buttons layout from file!"});
    EXPECT_EQ(Layout(set->GetButtons()), before);
    EXPECT_TRUE(changes.begun.empty());
  }
}

TEST_F(CellViewMenuEditTest, AnImportLogsWhatTheCheckerFindsInTheResult) {
  // The set's forced selection names its fourth button; the file holds three.
  set->SetForcedSelect(3);
  COwningArray<CMenuButton> three;
  CopyButtonArray(three, set->GetButtons());
  three.RemoveAt(3);
  // Links to the removed button are lowered to the last one left: 3 becomes 2, while 0 to 2 and
  // negative links stay as they are.
  for (std::uint32_t i = 0; i < three.GetCount(); ++i)
    for (int d = 0; d < 4; ++d) three[i]->GetGroup(0).links[d] = std::min(three[i]->GetGroup(0).links[d], 2);
  const auto path = temp / "three.mbl";
  std::ofstream(path, std::ios::binary) << Layout(three);
  LogSink log;
  {
    mediatest::FileAnswer answer(path.string());
    view->OnCommand(CCellView::kImportButtonsId);
  }
  EXPECT_EQ(set->GetButtonCount(), 3u);
  bool warned = false;
  for (const CLogMessage* message : log.sink.GetMessages())
    if (message->type == LOG_WARNING && message->text &&
        message->text->find("Force select button is 4 while there are only 3") != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
}

TEST_F(CellViewMenuEditTest, AFrameExportThatCannotWriteSaysSoAndLeavesNoFile) {
  // The folder the file goes into is a plain file: nothing can be created there.
  const auto blocker = temp / "not-a-folder";
  // A path below a plain file cannot be created whatever rights the user has, so the export fails
  // for every account.
  std::ofstream(blocker) << "x";
  const auto path = blocker / "frame.bmp";
  {
    mediatest::FileAnswer answer(path.string());
    view->OnCommand(CCellView::kExportFrameId);
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error exporting frame"});
  EXPECT_FALSE(std::filesystem::exists(path));
  // Where it can write, the frame is saved at its decoded size.
  const auto good = temp / "frame.bmp";
  ASSERT_TRUE(view->ExportFrame(good.string()));
  const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(good);
  // A bitmap starts with a 14-byte file header and a 40-byte info header. Width and height are
  // little-endian from bytes 18 and 22, and two bytes of each are enough here: 720 is 0x2D0,
  // stored as D0 02.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[18] | (bytes[19] << 8), 720);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 576);
  // A leftover would carry the target's name with something after a further dot; the finished
  // frame.bmp does not match that.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    EXPECT_EQ(entry.path().filename().string().find("frame.bmp."), std::string::npos) << "a temporary file stayed";
}

}  // namespace
