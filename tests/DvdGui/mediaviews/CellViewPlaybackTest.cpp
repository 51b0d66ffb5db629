// The cell view on the program's preview player and the test discs: the notices of playing and
// stepping, many opens and closes while playing, and the frame at a title cell's first VOBU against
// ffmpeg's decode of it.
#include "DvdGui/mediaviews/CellView.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

class CNoticeLog : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    codes.push_back(header->code);
    return 0;
  }
  bool Saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
  std::vector<int> codes;
};

class CellViewPlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    dvd = mediatest::ImportDisc("pal_simple");
    ASSERT_TRUE(dvd);
    cell = mediatest::FindCell(dvd->GetVts(0)->GetTitleBlocks(), [](const CVobCell& c) { return c.GetVobuCount() >= 4; });
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(view.Create("Cell View", CCustomDrawCtrl::kVisible, QRect(0, 0, 360, 300), &host, 1089));
    view.SetNotifyTarget(&log);
  }
  void TearDown() override { view.SetCell(nullptr); }
  bool WaitFor(int code) {
    return QTest::qWaitFor([&] { return log.Saw(code); }, 10000);
  }

  testsupport::SettingsSandbox settings;
  QWidget host;
  CNoticeLog log;
  CCellView view{false, true};
  std::unique_ptr<CDvd> dvd;
  CVobCell* cell = nullptr;
};

TEST_F(CellViewPlaybackTest, PlayGotoEndAndSteppingNotify) {
  view.SetCell(cell);
  ASSERT_TRUE(view.IsPreviewOpen());
  const int last = static_cast<int>(cell->GetVobuCount()) - 1;
  log.codes.clear();
  view.OnPlay();
  EXPECT_TRUE(WaitFor(CVN_STARTED));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.IsPlaying(); }, 5000));
  view.OnPlay();
  EXPECT_TRUE(WaitFor(CVN_STOPPED));

  log.codes.clear();
  view.OnGotoEnd();
  EXPECT_TRUE(WaitFor(CVN_ENDED));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetCurrentVobu() == last; }, 5000));

  log.codes.clear();
  view.OnRewind();
  EXPECT_TRUE(WaitFor(CVN_STOPPED));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.IsStepping(); }, 10000));
  EXPECT_EQ(view.GetCurrentVobu(), 0);
  EXPECT_TRUE(log.Saw(CVN_ENDED));

  log.codes.clear();
  view.OnFastForward();
  EXPECT_TRUE(WaitFor(CVN_STARTED));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.IsStepping(); }, 10000));
  EXPECT_EQ(view.GetCurrentVobu(), last);
  EXPECT_TRUE(log.Saw(CVN_ENDED));
}

TEST_F(CellViewPlaybackTest, ManyOpensPlaysAndClosesEnd) {
  for (int i = 0; i < 50; ++i) {
    view.SetCell(cell);
    view.OnPlay();
    if (i % 10 == 0) QTest::qWait(20);
    QApplication::processEvents();
    view.SetCell(nullptr);
  }
  EXPECT_FALSE(view.IsPreviewOpen());
}

double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

TEST_F(CellViewPlaybackTest, FirstFrameOfATitleCellIsFfmpegs) {
  // The first cell of the title set's first VOB starts the file: ffmpeg's first picture is its frame.
  CVobCell* first = dvd->GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0);
  view.SetCell(first);
  CImageBuffer frame;
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.CopyCurrentFrame(frame); }, 10000));
  ASSERT_EQ(frame.GetWidth(), 720u);
  ASSERT_EQ(frame.GetHeight(), 576u);
  testsupport::TempDir temp;
  const auto raw = temp.Path() / "first.yuv";
  const std::string command = "ffmpeg -nostdin -v error -y -threads 1 -i '" +
                              (testsupport::DiscDir("pal_simple") / "VTS_01_1.VOB").string() +
                              "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + raw.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(command), 0);
  const std::vector<std::uint8_t> theirs = testsupport::ReadFileBytes(raw);
  const std::size_t luma = 720 * 576;
  ASSERT_GE(theirs.size(), luma);
  EXPECT_GE(Psnr(frame.GetData(), theirs.data(), luma), 35.0);
}

// ffmpeg's RGB pixels of the first picture of a file (a VOB or a bitmap).
std::vector<std::uint8_t> FirstPictureRgb(const std::filesystem::path& file, const std::filesystem::path& raw) {
  const std::string command = "ffmpeg -nostdin -v error -y -threads 1 -i '" + file.string() +
                              "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'";
  if (testsupport::RunCommand(command) != 0) return {};
  return testsupport::ReadFileBytes(raw);
}

TEST_F(CellViewPlaybackTest, ExportFrameFromThePictureWritesFfmpegsPicture) {
  testsupport::MessageBoxAnswers boxes;
  CVobCell* first = dvd->GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0);
  view.SetCell(first);
  CImageBuffer frame;
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.CopyCurrentFrame(frame); }, 10000));
  testsupport::TempDir temp;
  const auto bitmap = temp / "frame.bmp";
  {
    mediatest::FileAnswer answer(bitmap.string());
    mediatest::Choose(CCellView::kExportFrameId);
    const QPoint centre = view.GetPictureRect().center();
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, centre);
  }
  ASSERT_TRUE(std::filesystem::exists(bitmap));
  const std::vector<std::uint8_t> ours = FirstPictureRgb(bitmap, temp / "ours.rgb");
  const std::vector<std::uint8_t> theirs =
      FirstPictureRgb(testsupport::DiscDir("pal_simple") / "VTS_01_1.VOB", temp / "theirs.rgb");
  ASSERT_EQ(ours.size(), 720u * 576u * 3u);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_GE(Psnr(ours.data(), theirs.data(), ours.size()), 35.0);
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
