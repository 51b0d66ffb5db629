#include "DvdGui/framework/DockPaneFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "DvdGui/framework/LayoutFile.h"
#include "Shared/FileFailure.h"
#include "controls/AutoHidePanes.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// A host like the node details pane: two docking pane frames side by side, each with a content
// window and four panes: one at the left edge, one tabbed with it, one below it taking half its
// space, and one auto-hidden at the right edge.
class CTestHost : public QWidget {
public:
  CTestHost() {
    auto* layout = new QHBoxLayout(this);
    for (const char* profile : {"CFRMPRGR0", "CFRMPRGR1"}) {
      auto* frame = new CDockPaneFrame(profile);
      EXPECT_TRUE(frame->Create(this));
      layout->addWidget(frame);
      frame->SetContentWindow(new QLabel("content", frame));
      EXPECT_EQ(frame->AddPane("Blocks", 200, 150, DOCK_SIDE_LEFT, false, -1, 100), 0);
      EXPECT_EQ(frame->AddTabbedPane("Tracks", 0), 1);
      EXPECT_EQ(frame->AddPane("Commands", 200, 150, DOCK_SIDE_BOTTOM, false, 0, 50), 2);
      EXPECT_EQ(frame->AddPane("Problems", 180, 120, DOCK_SIDE_RIGHT, true, -1, 100), 3);
      EXPECT_TRUE(frame->LoadLayout());
      frames.push_back(frame);
    }
    resize(1000, 600);
    show();
  }
  QDockWidget* Bar(int frame, int pane) const { return frames[frame]->GetPane(pane).bar; }

  std::vector<CDockPaneFrame*> frames;
};

void ExpectDefaultLayout(const CTestHost& host, int f) {
  CDockPaneFrame* frame = host.frames[f];
  EXPECT_EQ(frame->dockWidgetArea(host.Bar(f, 0)), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(frame->tabifiedDockWidgets(host.Bar(f, 0)).contains(host.Bar(f, 1)));
  EXPECT_EQ(frame->dockWidgetArea(host.Bar(f, 2)), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(frame->tabifiedDockWidgets(host.Bar(f, 0)).contains(host.Bar(f, 2)));
  EXPECT_TRUE(frame->GetAutoHidePanes()->IsAutoHidden(host.Bar(f, 3)));
  EXPECT_EQ(frame->GetAutoHidePanes()->GetArea(host.Bar(f, 3)), Qt::RightDockWidgetArea);
}

// Counts every event the application delivers while it exists, but those to one object of its own.
class CEventCount : public QObject {
public:
  explicit CEventCount(const QObject* ignored) : m_ignored(ignored) { qApp->installEventFilter(this); }
  ~CEventCount() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent*) override {
    if (watched != m_ignored) ++count;
    return false;
  }
  int count = 0;

private:
  const QObject* m_ignored;
};

// Delivers the events a change set off (a layout request, the growth the frame posts after it, the
// relayout that follows), and those they set off in turn, until a pass through the queue delivers
// nothing but its own marker: what the frame does about the change is done by then, however loaded
// the machine. False when the events never stop.
bool SettleEvents() {
  QObject marker;
  CEventCount events(&marker);
  for (int pass = 0; pass < 1000; ++pass) {
    const int before = events.count;
    bool arrived = false;
    QMetaObject::invokeMethod(&marker, [&arrived] { arrived = true; }, Qt::QueuedConnection);
    while (!arrived) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (events.count == before) return true;
  }
  return false;
}

class DockPaneFrameTest : public ::testing::Test {
protected:
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
};

TEST_F(DockPaneFrameTest, DefaultLayoutFollowsTheDeclarations) {
  CTestHost host;
  ExpectDefaultLayout(host, 0);
  ExpectDefaultLayout(host, 1);
  EXPECT_EQ(host.Bar(0, 0)->property("controlId").toInt(), 3224);
  EXPECT_EQ(host.Bar(0, 1)->property("controlId").toInt(), 3225);
  EXPECT_EQ(host.frames[0]->centralWidget()->property("controlId").toInt(), 3225);
  // The half split: the new pane sits below its neighbour with about its height.
  QDockWidget* blocks = host.Bar(0, 0);
  QDockWidget* commands = host.Bar(0, 2);
  EXPECT_GT(commands->geometry().top(), blocks->geometry().top());
  EXPECT_NEAR(commands->height(), blocks->height(), blocks->height() / 4 + 10);
  // Nothing is saved until the user changes something.
  EXPECT_EQ(settings.IniText().find("CFRMPRGR"), std::string::npos);
  EXPECT_FALSE(host.frames[0]->IsSavePending());
  // A tabbed pane and an edge pane make their bars; a neighbour that is not declared yet does not.
  EXPECT_EQ(host.frames[0]->AddTabbedPane("Nothing", 9), -1);
  EXPECT_EQ(host.frames[0]->AddPane("Nothing", 1, 1, DOCK_SIDE_TOP, false, 9, 50), -1);
}

TEST_F(DockPaneFrameTest, AMoveWritesItsGroupAndTheNextFrameRestoresIt) {
  {
    CTestHost host;
    host.frames[0]->addDockWidget(Qt::RightDockWidgetArea, host.Bar(0, 2));
    EXPECT_TRUE(host.frames[0]->IsSavePending());
    host.frames[0]->SaveLayoutIfPending();
    std::string ini = settings.IniText();
    EXPECT_NE(ini.find("Profiles\\CFRMPRGR0\\State=hex:"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("CFRMPRGR1"), std::string::npos) << ini;
  }
  CTestHost next;
  EXPECT_EQ(next.frames[0]->dockWidgetArea(next.Bar(0, 2)), Qt::RightDockWidgetArea);
  EXPECT_TRUE(next.frames[0]->GetAutoHidePanes()->IsAutoHidden(next.Bar(0, 3)));
  ExpectDefaultLayout(next, 1);

  // Reset brings the declarations back, auto-hide included.
  EXPECT_TRUE(next.frames[0]->ResetLayout());
  ExpectDefaultLayout(next, 0);
  EXPECT_EQ(settings.IniText().find("CFRMPRGR0"), std::string::npos);

  // The auto-hide button is a change of the user's too.
  next.frames[0]->GetAutoHidePanes()->SetAutoHide(next.Bar(0, 3), false);
  next.frames[0]->SaveLayoutIfPending();
  auto* titleButton = next.Bar(0, 0)->titleBarWidget()->findChild<QToolButton*>("autoHideButton");
  ASSERT_NE(titleButton, nullptr);
  titleButton->click();
  EXPECT_TRUE(next.frames[0]->GetAutoHidePanes()->IsAutoHidden(next.Bar(0, 0)));
  EXPECT_TRUE(next.frames[0]->IsSavePending());
}

// A content that gives its width alone (its height -1), as the lists of the panes do.
class CWidthHint : public QWidget {
public:
  int wanted = 50;
  QSize sizeHint() const override { return {wanted, -1}; }
};

// A tab whose content asks for more room once chosen (a list filled) widens its group, up to half
// the frame, while the user has not arranged the panes; the group keeps that room when another tab
// is chosen; after the user arranged them, the sizes are the user's.
TEST_F(DockPaneFrameTest, AGroupGrowsWithTheTabShownUntilTheUserArrangesThePanes) {
  CTestHost host;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  CDockPaneFrame* frame = host.frames[0];
  QDockWidget* blocks = host.Bar(0, 0);
  QDockWidget* tracks = host.Bar(0, 1);
  auto* content = new CWidthHint;
  tracks->setWidget(content);
  const int before = blocks->width();
  ASSERT_TRUE(SettleEvents());
  // Asked for by a tab not shown: nothing moves. Each step waits until the events it set off are
  // through, the same wait after which a shown tab has grown.
  content->wanted = before + 20;
  content->updateGeometry();
  ASSERT_TRUE(SettleEvents());
  EXPECT_EQ(blocks->width(), before);

  tracks->raise();
  ASSERT_TRUE(SettleEvents());
  EXPECT_GE(tracks->width(), before + 20);
  const int grown = tracks->width();
  blocks->raise();
  ASSERT_TRUE(SettleEvents());
  EXPECT_EQ(blocks->width(), grown);

  // A separator dragged: the sizes are the user's; more asked for moves nothing.
  QTest::mouseRelease(frame, Qt::LeftButton);
  tracks->raise();
  content->wanted = grown + 10;
  content->updateGeometry();
  ASSERT_TRUE(SettleEvents());
  EXPECT_EQ(tracks->width(), grown);

  // In the other frame, a content asking for more than half the frame gets half.
  QDockWidget* wide = host.Bar(1, 1);
  auto* greedy = new CWidthHint;
  greedy->wanted = 2000;
  wide->setWidget(greedy);
  wide->raise();
  EXPECT_TRUE(QTest::qWaitFor([&] { return wide->width() > before + 20; }, 2000)) << wide->width();
  EXPECT_LE(wide->width(), host.frames[1]->width() / 2 + 2);
}

// A tab that takes the keyboard focus comes to the front of its group.
TEST_F(DockPaneFrameTest, FocusSelectsThePanesTab) {
  CTestHost host;
  QDockWidget* blocks = host.Bar(0, 0);
  QDockWidget* tracks = host.Bar(0, 1);
  auto* field = new QLineEdit(blocks);
  blocks->setWidget(field);
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  tracks->raise();
  ASSERT_TRUE(field->visibleRegion().isEmpty());
  field->setFocus();
  EXPECT_FALSE(field->visibleRegion().isEmpty());
}

TEST_F(DockPaneFrameTest, LayoutBlocks) {
  CTestHost host;
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(host.frames[0]->WriteLayout(block));
  const std::vector<std::uint8_t> head = {0x65, 0, 0, 0, 0x0a, 0, 0, 0, 'C', 'F', 'R', 'M', 'P', 'R', 'G', 'R', '0', 0, 1};
  ASSERT_GT(block.size(), head.size() + 4);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));

  std::size_t pos = 0;
  CLayoutBlock parsed;
  ASSERT_TRUE(CDockPaneFrame::ParseLayoutBlock(block, pos, &parsed));
  EXPECT_EQ(pos, block.size());
  EXPECT_EQ(parsed.profile, "CFRMPRGR0");
  // Offered to the other frame it is refused and changes nothing.
  host.frames[1]->addDockWidget(Qt::TopDockWidgetArea, host.Bar(1, 2));
  EXPECT_FALSE(host.frames[1]->ApplyLayoutBlock(parsed));
  EXPECT_EQ(host.frames[1]->dockWidgetArea(host.Bar(1, 2)), Qt::TopDockWidgetArea);

  // A block without state is accepted and changes nothing.
  host.frames[0]->addDockWidget(Qt::TopDockWidgetArea, host.Bar(0, 2));
  host.frames[0]->SaveLayoutIfPending();
  const std::string before = settings.IniText();
  CLayoutBlock empty{"CFRMPRGR0", std::nullopt};
  EXPECT_TRUE(host.frames[0]->ApplyLayoutBlock(empty));
  EXPECT_EQ(host.frames[0]->dockWidgetArea(host.Bar(0, 2)), Qt::TopDockWidgetArea);
  EXPECT_EQ(settings.IniText(), before);

  // The written block brings its arrangement back, and is saved.
  EXPECT_TRUE(host.frames[0]->ApplyLayoutBlock(parsed));
  EXPECT_EQ(host.frames[0]->dockWidgetArea(host.Bar(0, 2)), Qt::LeftDockWidgetArea);
  EXPECT_NE(settings.IniText(), before);
}

TEST_F(DockPaneFrameTest, LayoutFileRoundTrip) {
  testsupport::TempDir dir;
  const std::string path = (dir / "Default.LAY").string();
  {
    CTestHost host;
    host.frames[0]->addDockWidget(Qt::RightDockWidgetArea, host.Bar(0, 0));
    host.frames[1]->addDockWidget(Qt::BottomDockWidgetArea, host.Bar(1, 2));
    ASSERT_TRUE(CLayoutFile::Save(path, host.frames));
    host.frames[0]->SaveLayoutIfPending();
    host.frames[1]->SaveLayoutIfPending();
  }
  auto bytes = testsupport::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t>{0x66, 0, 0, 0}));

  settings.IniText();
  // A host that starts from the defaults takes the file's arrangement, and keeps it.
  CTestHost other;
  other.frames[0]->ResetLayout();
  other.frames[1]->ResetLayout();
  ASSERT_TRUE(CLayoutFile::Load(path, other.frames));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(other.frames[0]->dockWidgetArea(other.Bar(0, 0)), Qt::RightDockWidgetArea);
  EXPECT_EQ(other.frames[1]->dockWidgetArea(other.Bar(1, 2)), Qt::BottomDockWidgetArea);
  EXPECT_NE(settings.IniText().find("CFRMPRGR1"), std::string::npos);
}

// View > Layout > Save and Load take only regular files. A save onto a FIFO, a socket, a link to a
// FIFO, a folder, a device or a read-only file is refused with the file and the reason, and the
// entry stays what it was (before, the save renamed a new file over it); a load from any of them
// but the read-only file, which is read as any other, fails at once instead of waiting for a writer
// at the FIFO (the watchdog would let it go), and the panes stay where they were.
TEST_F(DockPaneFrameTest, LayoutFilesAreOnlyRegularFiles) {
  testsupport::TempDir dir;
  CTestHost host;
  host.frames[0]->addDockWidget(Qt::TopDockWidgetArea, host.Bar(0, 2));
  host.frames[0]->SaveLayoutIfPending();
  const std::string ini = settings.IniText();
  for (const testsupport::NamedPath& target : testsupport::MakeRefusedTargets(dir / "refused")) {
    SCOPED_TRACE(target.name);
    const std::filesystem::file_status before = std::filesystem::symlink_status(target.path);
    EXPECT_FALSE(CLayoutFile::Save(target.path.string(), host.frames));
    const std::vector<testsupport::MessageBoxAnswers::Shown> saved = boxes.Boxes();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().request.caption, "Layout save failed");
    EXPECT_EQ(saved.back().request.text, target.path.string() + ": " +
                                             (target.name == "read-only file" ? kReadOnlyFileText
                                                                              : kNotRegularUserFileText));
    EXPECT_EQ(std::filesystem::symlink_status(target.path).type(), before.type());
    if (target.name == "read-only file") continue;
    testsupport::FifoWatchdog watchdog(dir / "refused" / "fifo");
    EXPECT_FALSE(CLayoutFile::Load(target.path.string(), host.frames));
    EXPECT_FALSE(watchdog.Stop()) << "the load waited at the FIFO";
    EXPECT_EQ(boxes.Texts().back(), "Layout load failed");
    EXPECT_EQ(host.frames[0]->dockWidgetArea(host.Bar(0, 2)), Qt::TopDockWidgetArea);
    EXPECT_EQ(settings.IniText(), ini);
  }
}

// Damaged and hostile layout files: the user is told, nothing changes, nothing is saved.
TEST_F(DockPaneFrameTest, HostileLayoutFiles) {
  testsupport::TempDir dir;
  CTestHost host;
  std::vector<std::uint8_t> good = CLayoutFile::Build(host.frames);
  std::vector<std::uint8_t> block0;
  host.frames[0]->WriteLayout(block0);
  std::vector<std::uint8_t> block1;
  host.frames[1]->WriteLayout(block1);

  auto with = [](std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  std::vector<std::uint8_t> tag = {0x66, 0, 0, 0};
  std::vector<std::uint8_t> swapped = tag;
  swapped.insert(swapped.end(), block1.begin(), block1.end());
  swapped.insert(swapped.end(), block0.begin(), block0.end());
  std::vector<std::uint8_t> twiceFirst = tag;
  twiceFirst.insert(twiceFirst.end(), block0.begin(), block0.end());
  twiceFirst.insert(twiceFirst.end(), block0.begin(), block0.end());
  const std::size_t mAt = 4 + 8 + 10 + 1;  // the first block's state length

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* box;
  };
  const Case cases[] = {
      {"first byte not 0x66", with(good, 0, {0x65}), "Wrong file format"},
      {"other tag bytes", with(good, 1, {0x01}), "Wrong file format"},
      {"empty file", {}, "Wrong file format"},
      {"name length 0x7FFFFFFF", with(good, 8, {0xFF, 0xFF, 0xFF, 0x7F}), "Layout load failed"},
      {"name length 300", with(good, 8, {0x2C, 0x01, 0, 0}), "Layout load failed"},
      {"name without its zero byte", with(good, 8, {0x09, 0, 0, 0}), "Layout load failed"},
      {"block tag 100", with(good, 4, {0x64}), "Layout load failed"},
      {"flag 2", with(good, 4 + 8 + 10, {2}), "Layout load failed"},
      {"state length past the end", with(good, mAt, {0xF0, 0xFF, 0xFF, 0x0F}), "Layout load failed"},
      {"state length 0xFFFFFFFF", with(good, mAt, {0xFF, 0xFF, 0xFF, 0xFF}), "Layout load failed"},
      {"damaged state bytes", with(good, mAt + 4, {0xFF, 0xFF, 0xFF, 0x7F}), "Layout load failed"},
      {"cut in the second block", std::vector<std::uint8_t>(good.begin(), good.end() - 3), "Layout load failed"},
      {"blocks in the wrong order", swapped, "Layout load failed"},
      {"second block of another profile", twiceFirst, "Layout load failed"},
  };
  host.frames[0]->addDockWidget(Qt::TopDockWidgetArea, host.Bar(0, 2));
  host.frames[0]->SaveLayoutIfPending();
  const std::string ini = settings.IniText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "bad.LAY").string();
    testsupport::WriteFileBytes(path, c.bytes);
    std::size_t before = boxes.Texts().size();
    EXPECT_FALSE(CLayoutFile::Load(path, host.frames));
    auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back(), c.box);
    EXPECT_EQ(host.frames[0]->dockWidgetArea(host.Bar(0, 2)), Qt::TopDockWidgetArea);
    EXPECT_EQ(settings.IniText(), ini);
  }
}

}  // namespace
