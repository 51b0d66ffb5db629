// The cell view on the program's preview player and the test discs: the notices of playing and
// stepping, many opens and closes while playing, and the frame at each VOBU against ffmpeg's decode
// from that VOBU's NAV pack.
#include "DvdGui/mediaviews/CellView.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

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

// "Export frame..." chosen from the pop-up menu of the picture, the file dialog answered with bitmap.
void ExportFrameFromPopUp(CCellView& view, const std::filesystem::path& bitmap) {
  mediatest::FileAnswer answer(bitmap.string());
  mediatest::Choose(CCellView::kExportFrameId);
  const QPoint centre = view.GetPictureRect().center();
  QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, centre);
  QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, centre);
}

TEST_F(CellViewPlaybackTest, ExportFrameFromThePictureWritesFfmpegsPicture) {
  testsupport::MessageBoxAnswers boxes;
  CVobCell* first = dvd->GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0);
  view.SetCell(first);
  CImageBuffer frame;
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.CopyCurrentFrame(frame); }, 10000));
  testsupport::TempDir temp;
  const auto bitmap = temp / "frame.bmp";
  ExportFrameFromPopUp(view, bitmap);
  ASSERT_TRUE(std::filesystem::exists(bitmap));
  const std::vector<std::uint8_t> ours = FirstPictureRgb(bitmap, temp / "ours.rgb");
  const std::vector<std::uint8_t> theirs =
      FirstPictureRgb(testsupport::DiscDir("pal_simple") / "VTS_01_1.VOB", temp / "theirs.rgb");
  ASSERT_EQ(ours.size(), 720u * 576u * 3u);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_GE(Psnr(ours.data(), theirs.data(), ours.size()), 35.0);
  EXPECT_TRUE(boxes.Texts().empty());
}

// ffmpeg's first count pictures of a VOB decoded from a byte offset on (a VOBU's NAV pack), as raw
// pictures of the pixel format one after the other.
std::vector<std::uint8_t> FfmpegPictures(const std::filesystem::path& vob, std::uint64_t offset, int count,
                                         const char* format, const std::filesystem::path& raw) {
  const std::string command = "ffmpeg -nostdin -v error -y -threads 1 -skip_initial_bytes " + std::to_string(offset) +
                              " -i '" + vob.string() + "' -frames:v " + std::to_string(count) +
                              " -f rawvideo -pix_fmt " + format + " '" + raw.string() + "'";
  if (testsupport::RunCommand(command) != 0) return {};
  return testsupport::ReadFileBytes(raw);
}

// The picture is ffmpeg's first from the VOBU and not the one after it (when there is one): close to
// the first and plainly closer to it than to the second (successive test pictures differ by about
// 26 dB).
void ExpectFirstOfTwo(const std::uint8_t* ours, const std::vector<std::uint8_t>& theirs, std::size_t pictureSize,
                      std::size_t compared) {
  ASSERT_GE(theirs.size(), pictureSize);
  const double first = Psnr(ours, theirs.data(), compared);
  EXPECT_GE(first, 35.0);
  if (theirs.size() >= 2 * pictureSize) {
    EXPECT_GT(first, Psnr(ours, theirs.data() + pictureSize, compared) + 3.0);
  }
}

// The cell view's copy of the frame once it differs from the one before (a new VOBU's picture).
bool WaitForNewFrame(const CCellView& view, CImageBuffer& shown) {
  CImageBuffer before;
  before.SetFormat(shown.GetWidth(), shown.GetHeight(), kFormatYuv420, shown.GetKind());
  before.ConvertFrom(shown);
  const bool arrived = QTest::qWaitFor(
      [&] {
        return view.CopyCurrentFrame(shown) && (shown.GetImageSize() != before.GetImageSize() ||
                                                std::memcmp(shown.GetData(), before.GetData(), shown.GetImageSize()) != 0);
      },
      10000);
  // The frame's VOBU reaches the scroll bar through the event loop.
  QApplication::processEvents();
  return arrived;
}

// Goto Start, then the scroll bar's right arrow through every VOBU, Goto End and "Export frame...":
// each shows (or writes) the first picture a decode from the VOBU's NAV pack gives, the one a cut,
// split or still made there starts with. Without sound every VOBU follows a video pack ending in
// padding, where the picture was once placed in the VOBU before and skipped.
TEST_F(CellViewPlaybackTest, EveryVobuShowsTheFirstPictureOfADecodeFromItsNavPack) {
  struct Case {
    const char* name;
    bool openGops;
  } cases[] = {
      {"closed groups: the I picture, not the B picture after it", false},
      {"open groups: the I picture, not the B pictures before it that predict from the VOBU before", true},
  };
  constexpr std::size_t kLuma = 720 * 480, kPicture = kLuma * 3 / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MessageBoxAnswers boxes;
    testsupport::TempDir temp;
    const std::filesystem::path videoTs = testsupport::MakeNtscDisc(temp.Path(), 4, c.openGops);
    ASSERT_FALSE(videoTs.empty()) << "ffmpeg or dvdauthor failed";
    CDvd disc;
    CMessageSink sink;
    ASSERT_TRUE(disc.ImportFolder(sink, videoTs.string(), nullptr));
    CVobCell* made = disc.GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0);
    const int count = static_cast<int>(made->GetVobuCount());
    ASSERT_GE(count, 6);
    const std::filesystem::path vob = videoTs / "VTS_01_1.VOB";
    auto theirs = [&](int vobu, const char* format) {
      return FfmpegPictures(vob, std::uint64_t(made->GetVobuSectors()[static_cast<std::uint32_t>(vobu)]) * kSectorSize,
                            2, format, temp / "theirs.raw");
    };

    view.SetCell(made);
    CImageBuffer shown;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.CopyCurrentFrame(shown); }, 10000));
    view.GetControl(CCellView::kGotoStartId)->click();
    for (int k = 1; k < count; ++k) {
      SCOPED_TRACE("VOBU " + std::to_string(k));
      view.GetScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      ASSERT_TRUE(WaitForNewFrame(view, shown));
      EXPECT_EQ(view.GetCurrentVobu(), k);
      ExpectFirstOfTwo(shown.GetData(), theirs(k, "yuv420p"), kPicture, kLuma);
    }

    view.GetControl(CCellView::kGotoStartId)->click();
    ASSERT_TRUE(WaitForNewFrame(view, shown));
    view.GetControl(CCellView::kGotoEndId)->click();
    ASSERT_TRUE(WaitForNewFrame(view, shown));
    EXPECT_EQ(view.GetCurrentVobu(), count - 1);
    ExpectFirstOfTwo(shown.GetData(), theirs(count - 1, "yuv420p"), kPicture, kLuma);

    const auto bitmap = temp / "frame.bmp";
    ExportFrameFromPopUp(view, bitmap);
    const std::vector<std::uint8_t> written = FirstPictureRgb(bitmap, temp / "written.rgb");
    ASSERT_EQ(written.size(), 720u * 480u * 3u);
    ExpectFirstOfTwo(written.data(), theirs(count - 1, "rgb24"), written.size(), written.size());
    EXPECT_TRUE(boxes.Texts().empty());
    view.SetCell(nullptr);
  }
}

}  // namespace
