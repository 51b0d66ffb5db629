// The icon list box and the scrolling credits window.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "controls/CreditsLine.h"
#include "controls/CreditsWnd.h"
#include "controls/IconListBox.h"

namespace {

QPixmap Icon(int w, int h) {
  QPixmap icon(w, h);
  icon.fill(Qt::red);
  return icon;
}

TEST(IconListBox, EntriesShareTheTextPlaceAndGrowWithTheirText) {
  CIconListBox list;
  list.resize(200, 300);
  QImage empty = list.viewport()->grab().toImage();
  // An empty list shows a button face, not the list's base colour.
  EXPECT_NE(empty.pixelColor(100, 150), list.palette().color(QPalette::Base));

  list.AddItem("Player 1", Icon(32, 32));
  list.AddItem("Narrow", Icon(16, 16));
  EXPECT_EQ(list.GetTextLeft(), 32 + 14);
  EXPECT_EQ(list.MeasureItem(0), 40);
  const int lineHeight = QFontMetrics(list.font()).height();
  EXPECT_EQ(list.MeasureItem(1), std::max(16, lineHeight) + 8);

  list.AddItem("A text much longer than the list is wide, so that it has to wrap onto several lines", Icon(8, 8));
  EXPECT_GT(list.MeasureItem(2), lineHeight * 2 + 8 - 1);
  list.RenameItem(1, "Renamed");
  EXPECT_EQ(list.GetIconItem(1)->text, "Renamed");
  list.RemoveItem(0);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.GetTextLeft(), 16 + 14);
}

// An entry that counts how often it is drawn.
class CountingItem : public CCreditsItem {
public:
  CountingItem(int height, int* draws) : CCreditsItem(0), m_height(height), m_draws(draws) {}
  void Draw(QPainter&, const QRect&) const override { ++*m_draws; }
  int GetHeight() const override { return m_height; }

private:
  int m_height;
  int* m_draws;
};

TEST(CreditsWnd, ScrollsOnePixelPerTickAndPassesEmptyLines) {
  QWidget parent;
  CCreditsWnd credits;
  int draws = 0;
  for (int height : {2, 0, 3}) credits.AddItem(std::make_unique<CountingItem>(height, &draws));
  ASSERT_TRUE(credits.Create("", CCustomDrawCtrl::kVisible, QRect(0, 0, 100, 100), &parent, 12));
  credits.Start(70);
  EXPECT_EQ(credits.GetTimer().interval(), 70);
  credits.Tick();
  EXPECT_EQ(credits.GetTopLine(), 0);
  EXPECT_EQ(credits.GetOffset(), 1);
  credits.Tick();
  EXPECT_EQ(credits.GetTopLine(), 1);
  credits.Tick();  // the line of height 0 goes on the first tick that reaches it
  EXPECT_EQ(credits.GetTopLine(), 2);
  EXPECT_EQ(credits.GetOffset(), 0);
  for (int i = 0; i < 3; ++i) credits.Tick();
  EXPECT_EQ(credits.GetTopLine(), 0);  // round again

  // A short list is drawn at most twice: from the top line to the end, then once through.
  draws = 0;
  credits.DrawBackground();
  EXPECT_EQ(draws, 6);
  credits.Start(70);
  EXPECT_EQ(credits.GetTopLine(), 0);
}

TEST(CreditsWnd, EmptyListShowsOnlyTheBackgroundAndLongLinesWrap) {
  QWidget parent;
  CCreditsWnd credits;
  ASSERT_TRUE(credits.Create("", CCustomDrawCtrl::kVisible, QRect(0, 0, 120, 80), &parent, 12));
  credits.Tick();
  EXPECT_EQ(credits.GetOffset(), 0);
  const QImage image = credits.GetBitmap(0).toImage();
  EXPECT_EQ(image.pixelColor(60, 40), image.pixelColor(0, 0));

  const auto wrap = static_cast<std::uint32_t>(Qt::AlignHCenter | Qt::TextWordWrap);
  CCreditsLine single("Credits", 14, Qt::black, wrap);
  single.Measure(120);
  CCreditsLine wrapped("A line far too long to stand on one line of this narrow window", 14, Qt::black, wrap);
  wrapped.Measure(120);
  EXPECT_GE(wrapped.GetHeight(), 2 * single.GetHeight());
  CCreditsLine empty("", 14, Qt::black, wrap);
  EXPECT_EQ(empty.GetHeight(), 0);
}

}  // namespace
