// The block strip on the test discs: its layout in both orientations, the selection rules of
// clicks with Ctrl and Shift, the view state, the thumbnails the worker decodes and the edits.
#include "DvdGui/mediaviews/AngleBlockListExView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/BlockStripLayout.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/mediaviews/StripTestSupport.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using mediatest::CStripHost;
using mediatest::SelectedBlocks;
using mediatest::WaitForThumbnails;

CDynArray<CAngleBlock*> BlocksOf(const CAngleBlockList& list) {
  CDynArray<CAngleBlock*> blocks;
  list.GetBlocks(blocks);
  return blocks;
}

class StripTest : public ::testing::Test {
protected:
  void Make(const std::string& disc, QSize size = QSize(1200, 200)) {
    ASSERT_TRUE(CVobData::CreateStockMaterial());
    dvd = mediatest::ImportDisc(disc);
    ASSERT_TRUE(dvd);
    host.resize(size);
    host.show();
    ASSERT_TRUE(strip.Create("Domain Content", CCustomDrawCtrl::kVisible, QRect(QPoint(0, 0), size), &host, 1068));
  }
  CAngleBlockList& Titles() { return dvd->GetVts(0)->GetTitleBlocks(); }

  testsupport::SettingsSandbox settings;
  testsupport::OptionValue<bool> skipBlank{&COptionValues::skipBlankFrames, true};
  // The disc outlives the strip, whose worker reads its blocks.
  std::unique_ptr<CDvd> dvd;
  CStripHost host;
  CAngleBlockListExView strip{false, true};
};

TEST(BlockStripLayoutTest, CellSizeBarAndPositionFollowTheWindow) {
  struct Case {
    const char* name;
    int width, height, count;
    double aspect;
    float scroll;
    CBlockStripLayout expected;
  };
  const double pal = StripAspect(720, 576, false);
  const Case cases[] = {
      {"no blocks", 600, 100, 0, pal, 2, {true, 66, 50, false, 0}},
      {"all fit across", 600, 100, 3, pal, 2, {true, 123, 100, false, 0}},
      {"a bar takes its height and the position is lowered", 300, 100, 5, pal, 4, {true, 104, 85, true, 3}},
      {"fits once the bar's height is taken", 320, 100, 3, pal, 1, {true, 104, 85, false, 0}},
      {"thickness stops at 280", 2000, 400, 2, pal, 0, {true, 348, 280, false, 0}},
      {"thickness starts at 50", 900, 20, 2, pal, 0, {true, 61, 50, false, 0}},
      {"taller than wide runs down", 100, 600, 3, pal, 0, {false, 100, 81, false, 0}},
      {"down with a bar", 100, 300, 5, pal, 9, {false, 85, 69, true, 1}},
      {"16:9 widens the cells", 600, 100, 3, StripAspect(720, 576, true), 0, {true, 162, 100, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CBlockStripLayout got = ComputeStripLayout(CBlockStripKind{}, c.width, c.height, c.count, 15, c.aspect, c.scroll);
    EXPECT_EQ(got.horizontal, c.expected.horizontal);
    EXPECT_EQ(got.cellWidth, c.expected.cellWidth);
    EXPECT_EQ(got.cellHeight, c.expected.cellHeight);
    EXPECT_EQ(got.bar, c.expected.bar);
    EXPECT_FLOAT_EQ(got.scroll, c.expected.scroll);
  }
}

// The order in which the worker decodes the thumbnails kept around the view: those in view, then
// after them, then before them going back; nothing beyond the blocks kept on each side.
TEST(BlockStripLayoutTest, ThumbnailsAreDecodedInViewFirstAndOnlyNearIt) {
  struct Case {
    const char* name;
    float scroll;
    int visible, count;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"view at the start", 0, 3, 100, {0, 1, 2, 3, 4}},
      {"view inside: in view, after it, then before it going back", 10.5f, 3, 100, {10, 11, 12, 13, 14, 9, 8}},
      {"view at the end", 98, 5, 100, {98, 99, 97, 96}},
      {"fewer blocks than the view holds", 0, 8, 3, {0, 1, 2}},
      {"no window measured yet counts one cell", 5, 0, 100, {5, 6, 7, 4, 3}},
      {"no blocks", 0, 3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CThumbnailWindow window = ThumbnailWindow(c.scroll, c.visible, c.count, 2);
    std::set<int> ready;
    std::vector<int> order;
    for (int next; (next = NextThumbnail(window, [&](int i) { return ready.count(i) != 0; })) >= 0 &&
                   order.size() <= static_cast<std::size_t>(c.count);) {
      order.push_back(next);
      ready.insert(next);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(StripTest, TheWindowChoosesTheOrientationAndShowsTheBarWhereTheBlocksDoNotFit) {
  Make("pal_menus", QSize(300, 120));
  const CDynArray<CAngleBlock*> blocks = BlocksOf(Titles());
  ASSERT_GE(blocks.GetCount(), 5u);
  strip.SetBlocks(&blocks, nullptr);
  EXPECT_TRUE(strip.IsHorizontal());
  EXPECT_FALSE(strip.GetScrollBar(true)->isHidden());
  EXPECT_TRUE(strip.GetScrollBar(false)->isHidden());
  EXPECT_EQ(strip.GetLayout().cellHeight, 120 - strip.GetScrollBar(true)->height());

  strip.resize(120, 300);
  EXPECT_FALSE(strip.IsHorizontal());
  EXPECT_TRUE(strip.GetScrollBar(true)->isHidden());
  EXPECT_FALSE(strip.GetScrollBar(false)->isHidden());
  std::unique_ptr<QMenu> menu = strip.BuildContextMenu();
  ASSERT_TRUE(menu);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_TRUE(texts.contains("Move &up")) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains("Move &down"));
}

TEST_F(StripTest, ClicksWithCtrlAndShiftChooseTheSelectionAnchorAndFocus) {
  Make("pal_menus");
  const CDynArray<CAngleBlock*> blocks = BlocksOf(Titles());
  ASSERT_GE(blocks.GetCount(), 6u);
  struct Click {
    int index;
    Qt::KeyboardModifiers modifiers;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    std::set<int> selected;
    int anchor, focus, notices;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
  const Case cases[] = {
      {"a click selects one", {{2, none}}, {2}, 2, 2, 1},
      {"Shift extends from the anchor", {{1, none}, {4, shift}}, {1, 2, 3, 4}, 1, 4, 2},
      {"Ctrl adds one at a time", {{1, none}, {3, ctrl}, {5, ctrl}}, {1, 3, 5}, 5, 5, 3},
      {"Ctrl takes one away and the focus goes to the nearest", {{1, none}, {3, ctrl}, {3, ctrl}}, {1}, 3, 1, 3},
      {"Ctrl+Shift adds the range", {{1, none}, {3, ctrl}, {5, ctrl | shift}}, {1, 3, 4, 5}, 3, 5, 3},
      {"the last one stays selected", {{2, none}, {2, ctrl}}, {2}, 2, 2, 1},
      {"clicking the focus again changes nothing", {{2, none}, {2, none}}, {2}, 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strip.SetBlocks(&blocks, nullptr);
    host.changed = 0;
    for (const Click& click : c.clicks)
      QTest::mouseClick(&strip, Qt::LeftButton, click.modifiers, strip.PictureRect(click.index).center());
    EXPECT_EQ(SelectedBlocks(strip), c.selected);
    EXPECT_EQ(strip.GetAnchor(), c.anchor);
    EXPECT_EQ(strip.GetFocus(), c.focus);
    EXPECT_EQ(host.changed, c.notices);
  }

  // Right clicks: a selected block keeps the selection, another is selected alone.
  strip.SetBlocks(&blocks, nullptr);
  QTest::mouseClick(&strip, Qt::LeftButton, shift, strip.PictureRect(3).center());
  QTest::mousePress(&strip, Qt::RightButton, none, strip.PictureRect(2).center());
  EXPECT_EQ(SelectedBlocks(strip), (std::set<int>{0, 1, 2, 3}));
  QTest::mousePress(&strip, Qt::RightButton, none, strip.PictureRect(5).center());
  EXPECT_EQ(SelectedBlocks(strip), (std::set<int>{5}));

  // A refusal of the host leaves everything as it was.
  host.refuse = true;
  QTest::mouseClick(&strip, Qt::LeftButton, none, strip.PictureRect(1).center());
  EXPECT_EQ(SelectedBlocks(strip), (std::set<int>{5}));
  host.refuse = false;

  // Keys move the focus; Home goes to the first block.
  QTest::keyClick(&strip, Qt::Key_Right);
  EXPECT_EQ(strip.GetFocus(), 6);
  QTest::keyClick(&strip, Qt::Key_Home);
  EXPECT_EQ(SelectedBlocks(strip), (std::set<int>{0}));
}

TEST_F(StripTest, TheViewStateComesBackWithTheSameSelectionAndPosition) {
  Make("pal_menus", QSize(300, 120));
  const CDynArray<CAngleBlock*> blocks = BlocksOf(Titles());
  strip.SetBlocks(&blocks, nullptr);
  QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, strip.PictureRect(1).center());
  QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, strip.PictureRect(2).center());
  strip.EnsureVisible(5);
  const CAngleBlockListExViewState saved = strip.GetViewState();
  ASSERT_GT(saved.scroll, 0);
  ASSERT_EQ(saved.indexes.GetCount(), 4u);

  strip.SetBlocks(&blocks, nullptr);
  EXPECT_FALSE(strip.IsSameViewState(strip.GetViewState(), saved));
  host.changed = 0;
  strip.SetBlocks(&blocks, &saved);
  EXPECT_TRUE(strip.IsSameViewState(strip.GetViewState(), saved));
  EXPECT_EQ(strip.GetFocus(), 2);
  EXPECT_EQ(host.changed, 1);
}

TEST_F(StripTest, ThumbnailsAreTheScaledFramesOfTheBlocks) {
  struct Case {
    const char* disc;
    bool menus;
    int width;
  };
  for (const Case& c : {Case{"pal_menus", false, 350}, Case{"pal_wide", false, 466}, Case{"ntsc_menus", false, 420}}) {
    SCOPED_TRACE(c.disc);
    auto disc = mediatest::ImportDisc(c.disc);
    ASSERT_TRUE(disc);
    const CDynArray<CAngleBlock*> blocks = BlocksOf(disc->GetVts(0)->GetTitleBlocks());
    if (!strip.parentWidget()) {
      host.resize(800, 200);
      ASSERT_TRUE(strip.Create("Blocks", CCustomDrawCtrl::kVisible, QRect(0, 0, 800, 200), &host, 1285));
    }
    strip.SetBlocks(&blocks, nullptr);
    ASSERT_TRUE(WaitForThumbnails(strip));
    for (int i = 0; i < strip.GetBlockCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(static_cast<int>(strip.GetRecord(i)->thumbnail.GetWidth()), c.width);
      EXPECT_EQ(strip.GetRecord(i)->thumbnail.GetHeight(), 280u);
    }
    // The chosen VOBU reaches the first cell on the interface thread.
    for (int i = 0; i < strip.GetBlockCount(); ++i)
      EXPECT_EQ(strip.GetBlock(i)->GetCell(0)->GetThumbnailVobu(), strip.GetRecord(i)->vobu.load());
    strip.SetBlocks(nullptr, nullptr);
  }
}

// A picture is stored with its rows bottom-up: the strip shows it the right way up (a disc made
// with ffmpeg and dvdauthor whose picture is white above and black below).
TEST_F(StripTest, ThumbnailsAreShownTheRightWayUp) {
  testsupport::TempDir dir;
  const std::string mpg = (dir.Path() / "halves.mpg").string(), disc = (dir.Path() / "disc").string();
  ASSERT_EQ(testsupport::RunCommand(
                "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'color=c=white:size=720x576:rate=25:duration=1,"
                "drawbox=y=288:h=288:color=black:t=fill' -target pal-dvd -aspect 4:3 -an -threads 1 '" + mpg +
                "' && VIDEO_FORMAT=PAL dvdauthor -o '" + disc + "' -t '" + mpg + "' && VIDEO_FORMAT=PAL dvdauthor -o '" +
                disc + "' -T >/dev/null 2>&1"),
            0);
  Make("pal_menus", QSize(800, 200));
  auto halves = std::make_unique<CDvd>();
  CMessageSink sink;
  ASSERT_TRUE(halves->ImportFolder(sink, disc + "/VIDEO_TS", nullptr));
  const CDynArray<CAngleBlock*> blocks = BlocksOf(halves->GetVts(0)->GetTitleBlocks());
  strip.SetBlocks(&blocks, nullptr);
  ASSERT_TRUE(WaitForThumbnails(strip));
  const QRect picture = strip.PictureRect(0);
  const QImage shown = strip.grab(picture).toImage();
  // Below the block's figures at the top, and off the middle line.
  const int x = shown.width() / 2;
  EXPECT_GT(qGray(shown.pixel(x, shown.height() / 3)), 200);
  EXPECT_LT(qGray(shown.pixel(x, shown.height() * 5 / 6)), 50);
  strip.SetBlocks(nullptr, nullptr);
}

// A disc whose one cell is black for 2.4 seconds, then a test pattern (ffmpeg and dvdauthor).
std::filesystem::path MakeBlackThenPatternDisc(const std::filesystem::path& dir) {
  const std::string mpg = (dir / "black.mpg").string();
  const std::string disc = (dir / "disc").string();
  const std::string make =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=black:size=720x576:rate=25:duration=2.4 "
      "-f lavfi -i testsrc=size=720x576:rate=25:duration=3 -filter_complex '[0:v][1:v]concat=n=2:v=1:a=0[v]' "
      "-map '[v]' -target pal-dvd -aspect 4:3 -b:v 500k -g 12 -bf 2 -sc_threshold 1000000000 -flags +cgop+bitexact "
      "-an -threads 1 '" + mpg + "' && VIDEO_FORMAT=PAL dvdauthor -o '" + disc + "' -t '" + mpg +
      "' && VIDEO_FORMAT=PAL dvdauthor -o '" + disc + "' -T";
  if (testsupport::RunCommand(make + " >/dev/null 2>&1") != 0) return {};
  return dir / "disc" / "VIDEO_TS";
}

TEST_F(StripTest, BlankFramesArePassedOverAtTheProbedVobus) {
  testsupport::TempDir dir;
  const std::filesystem::path videoTs = MakeBlackThenPatternDisc(dir.Path());
  ASSERT_FALSE(videoTs.empty()) << "ffmpeg or dvdauthor failed";
  host.resize(800, 200);
  ASSERT_TRUE(strip.Create("Blocks", CCustomDrawCtrl::kVisible, QRect(0, 0, 800, 200), &host, 1285));
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipping blank frames" : "taking the first frame");
    testsupport::OptionValue<bool> option(&COptionValues::skipBlankFrames, skip);
    auto disc = std::make_unique<CDvd>();
    CMessageSink sink;
    ASSERT_TRUE(disc->ImportFolder(sink, videoTs.string(), nullptr));
    CAngleBlockList& titles = disc->GetVts(0)->GetTitleBlocks();
    ASSERT_EQ(titles.GetBlockCount(), 1);
    const CVobCell& cell = *titles.GetBlock(0)->GetCell(0);
    // The first VOBU of the steps 0, 1, 2, 3, 4, 7, 10 ... that starts after the black part.
    const std::uint32_t start = cell.ReadPci(0).GetVobuStartPtm();
    int expected = -1;
    for (int v = 0; expected < 0 && v < static_cast<int>(cell.GetVobuCount());
         v += CAngleBlockListExView::ThumbnailVobuStep(v))
      if (cell.ReadPci(v).GetVobuStartPtm() - start >= 216000) expected = v;
    ASSERT_GT(expected, 4);
    const CDynArray<CAngleBlock*> blocks = BlocksOf(titles);
    strip.SetBlocks(&blocks, nullptr);
    ASSERT_TRUE(WaitForThumbnails(strip));
    EXPECT_EQ(strip.GetRecord(0)->vobu.load(), skip ? expected : 0);
    EXPECT_EQ(strip.GetRecord(0)->thumbnail.GetWidth(), 350u);
    EXPECT_EQ(cell.GetThumbnailVobu(), skip ? expected : 0);
    strip.SetBlocks(nullptr, nullptr);
  }
}

TEST_F(StripTest, ABlockThatCannotBeDecodedEndsGreyAndThePassEnds) {
  testsupport::TempDir copy;
  const std::filesystem::path videoTs = testsupport::CopyDisc("pal_simple", copy.Path());
  auto disc = std::make_unique<CDvd>();
  CMessageSink sink;
  ASSERT_TRUE(disc->ImportFolder(sink, videoTs.string(), nullptr));
  // The title material becomes zeros of the same size: no picture can be found any more.
  for (const auto& entry : std::filesystem::directory_iterator(videoTs)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("VTS_01_", 0) != 0 || name.find(".VOB") == std::string::npos || name == "VTS_01_0.VOB") continue;
    const auto size = std::filesystem::file_size(entry.path());
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc).write(std::string(size, '\0').data(),
                                                                         static_cast<std::streamsize>(size));
  }
  host.resize(800, 200);
  ASSERT_TRUE(strip.Create("Blocks", CCustomDrawCtrl::kVisible, QRect(0, 0, 800, 200), &host, 1285));
  const CDynArray<CAngleBlock*> blocks = BlocksOf(disc->GetVts(0)->GetTitleBlocks());
  strip.SetBlocks(&blocks, nullptr);
  ASSERT_TRUE(WaitForThumbnails(strip));
  EXPECT_EQ(strip.GetFrameWidth(), 720);
  EXPECT_EQ(strip.GetFrameHeight(), 480);
  for (int i = 0; i < strip.GetBlockCount(); ++i) EXPECT_FALSE(strip.GetRecord(i)->thumbnail.IsValid());
  strip.SetBlocks(nullptr, nullptr);
}

// A title set of many cells: only the thumbnails in view and those kept around them are held, the
// ones in view are made before any other, and scrolling away gives pictures back and scrolling
// back decodes them again.
TEST_F(StripTest, OnlyTheThumbnailsNearTheViewAreKept) {
  testsupport::TempDir dir;
  const std::filesystem::path videoTs = testsupport::MakeManyCellDisc(dir.Path(), 300);
  ASSERT_FALSE(videoTs.empty()) << "ffmpeg or dvdauthor failed";
  dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  ASSERT_TRUE(dvd->ImportFolder(sink, videoTs.string(), nullptr));
  const CDynArray<CAngleBlock*> blocks = BlocksOf(Titles());
  // Far more blocks than the view and the kept ones around it.
  const int count = static_cast<int>(blocks.GetCount());
  ASSERT_GT(count, 200);
  host.resize(800, 200);
  host.show();
  ASSERT_TRUE(strip.Create("Domain Content", CCustomDrawCtrl::kVisible, QRect(0, 0, 800, 200), &host, 1068));

  // Runs the pass to its end, checking at every turn that no block away from the view has its
  // thumbnail before every block in view has one; then only the kept blocks hold pictures.
  auto runPass = [&] {
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    while (!ended && timer.elapsed() < 120000) {
      QApplication::processEvents();
      ended = !strip.IsPassActive();
      const CThumbnailWindow window = strip.GetThumbnailWindow();
      bool viewDone = true;
      for (int i = window.first; i <= window.last; ++i) viewDone = viewDone && strip.GetRecord(i)->ready.load();
      for (int i = 0; i < strip.GetBlockCount() && !viewDone; ++i) {
        if (i < window.first || i > window.last) {
          ASSERT_FALSE(strip.GetRecord(i)->ready.load()) << "block " << i;
        }
      }
      if (!ended) QTest::qWait(10);
    }
    ASSERT_TRUE(ended);
    const CThumbnailWindow window = strip.GetThumbnailWindow();
    EXPECT_LE(window.high - window.low + 1, window.last - window.first + 1 + 2 * CAngleBlockListExView::kKeptAroundView);
    for (int i = 0; i < strip.GetBlockCount(); ++i) {
      SCOPED_TRACE("block " + std::to_string(i));
      const BlockThumbnail& record = *strip.GetRecord(i);
      EXPECT_EQ(record.ready.load() != 0, window.Keeps(i));
      EXPECT_EQ(record.thumbnail.IsValid(), window.Keeps(i));
    }
  };
  strip.SetBlocks(&blocks, nullptr);
  runPass();
  EXPECT_EQ(strip.GetThumbnailWindow().first, 0);
  QScrollBar* bar = strip.GetScrollBar(true);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(strip.GetThumbnailWindow().last, count - 1);
  runPass();
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  runPass();
  EXPECT_EQ(strip.GetThumbnailWindow().first, 0);
  strip.SetBlocks(nullptr, nullptr);
}

// A list of thousands of blocks is set up without asking each block's cell: a record takes its
// cell's remembered VOBU and the colours of the PGC that plays it when it comes near the view or is
// chosen, and then holds what a record made from the model holds.
TEST_F(StripTest, ARecordTakesItsCellsVobuAndColoursWhenItComesNear) {
  testsupport::TempDir dir;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 400;
  shape.cellsPerPgc = 1;
  shape.vobusPerCell = 4;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(dir.Path(), shape));
  dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  ASSERT_TRUE(dvd->ImportFolder(sink, (dir.Path() / "VIDEO_TS").string(), nullptr));
  CPgcList& pgcs = dvd->GetVts(0)->GetPgcs();
  CDynArray<CAngleBlock*> blocks;
  for (std::uint32_t p = 0; p < pgcs.GetCount(); ++p) {
    CPgc& pgc = *pgcs.GetPgc(p);
    // Colours and a remembered VOBU of each block's own, so a record that took another's shows.
    for (int i = 0; i < 16; ++i) pgc.Fields().clut[i] = {0, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(i), 1};
    CAngleBlock* block = pgc.GetBlock(0)->GetAngleBlock();
    block->GetCell(0)->SetThumbnailVobu(static_cast<std::uint16_t>(1 + p % 3));
    blocks.Add(block);
  }
  const int count = static_cast<int>(blocks.GetCount());
  ASSERT_EQ(count, 400);
  host.resize(800, 200);
  host.show();
  ASSERT_TRUE(strip.Create("Domain Content", CCustomDrawCtrl::kVisible, QRect(0, 0, 800, 200), &host, 1068));

  // Every prepared record holds what its block's cell and PGC say.
  auto checkPrepared = [&] {
    for (int i = 0; i < count; ++i) {
      const BlockThumbnail& record = *strip.GetRecord(i);
      if (!record.prepared.load()) continue;
      SCOPED_TRACE("block " + std::to_string(i));
      const CVobCell& cell = *blocks[static_cast<std::uint32_t>(i)]->GetCell(0);
      EXPECT_EQ(record.vobu.load(), cell.GetThumbnailVobu());
      EXPECT_EQ(record.storedVobu, cell.GetThumbnailVobu());
      EXPECT_EQ(record.vobuLimit, 4u);
      CClut clut{};
      cell.GetCellPalette(clut);
      EXPECT_EQ(std::memcmp(record.palette, clut.data(), sizeof(record.palette)), 0);
    }
  };
  strip.SetBlocks(&blocks, nullptr);
  const CThumbnailWindow window = strip.GetThumbnailWindow();
  for (int i = 0; i < count; ++i) EXPECT_EQ(strip.GetRecord(i)->prepared.load() != 0, window.Keeps(i)) << i;
  checkPrepared();
  EXPECT_EQ(host.lastVobu, 1);  // block 0 is chosen at its cell's remembered VOBU
  ASSERT_TRUE(mediatest::WaitForThumbnailsInView(strip));

  // Scrolled to the end, the blocks there are prepared; a far block chosen through the view state
  // opens at its own remembered VOBU.
  strip.GetScrollBar(true)->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_TRUE(strip.GetRecord(count - 1)->prepared.load());
  ASSERT_TRUE(mediatest::WaitForThumbnailsInView(strip));
  CAngleBlockListExViewState state = strip.GetViewState();
  state.indexes.SetSize(0);
  for (int index : {200, 200, 200}) state.indexes.Add(index);
  ASSERT_FALSE(strip.GetThumbnailWindow().Keeps(200));
  strip.SetViewState(state, true);
  EXPECT_EQ(host.lastVobu, 1 + 200 % 3);
  checkPrepared();
  strip.SetBlocks(nullptr, nullptr);
}

TEST_F(StripTest, RebuildingAndHidingWhileThePassRunsIsClean) {
  Make("pal_menus");
  const CDynArray<CAngleBlock*> blocks = BlocksOf(Titles());
  host.Attach(*dvd, strip, Titles());
  for (int i = 0; i < 200; ++i) {
    strip.SetBlocks(&blocks, nullptr);
    if (i % 20 == 0) QApplication::processEvents();
  }
  // Ctrl+H on the block being decoded: the worker stops before the block changes.
  strip.SetBlocks(&blocks, nullptr);
  strip.setFocus();
  QTest::keyClick(&strip, Qt::Key_H, Qt::ControlModifier);
  ASSERT_EQ(host.labels, std::vector<std::string>{"hide block(s)"});
  EXPECT_TRUE(Titles().GetBlock(0)->CanRestore());
  ASSERT_TRUE(WaitForThumbnails(strip));
}

}  // namespace
