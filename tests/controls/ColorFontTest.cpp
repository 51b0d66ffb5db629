// The font with colour: its text form, growing and shrinking, copies, and the font dialog's filters.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/ColorFont.h"
#include "controls/XFontDialog.h"

namespace {

// The text holds thirteen numbers, the face name and the colour, parted by commas. The weight is
// the fifth number and the character set the ninth.
TEST(ColorFont, TextFormRoundTrips) {
  CColorFont initial;
  EXPECT_EQ(initial.ToString(), "-12,0,0,0,400,0,0,0,0,0,0,2,18,Times New Roman,0");

  struct Case {
    const char* name;
    const char* text;
    const char* expected;  // ToString after FromString
    std::uint32_t colour;
  };
  // A field counts only when a comma follows it, and whatever remains after the last comma is read
  // as the colour. In "-20,5" the height is -20, the 5 becomes the colour and the fields between
  // are 0 or empty. By the same rule a closing "Arial" is taken as a colour, gives 0 and leaves
  // the face empty. Numbers skip leading blanks and stop at the first character that is not a
  // digit, so " -9x" reads as -9.
  const Case cases[] = {
      {"same text back", "-13,0,0,0,700,1,0,0,0,3,2,1,34,Arial,255", "-13,0,0,0,700,1,0,0,0,3,2,1,34,Arial,255", 255},
      {"character set above 127 unsigned", "-12,0,0,0,400,0,0,0,200,0,0,2,18,Liberation Sans,16711680",
       "-12,0,0,0,400,0,0,0,200,0,0,2,18,Liberation Sans,16711680", 0xFF0000},
      {"no colour field: face needs a comma after it", "-12,0,0,0,400,0,0,0,0,0,0,2,18,Arial",
       "-12,0,0,0,400,0,0,0,0,0,0,2,18,,0", 0},
      {"too few fields read as 0, the rest is the colour", "-20,5", "-20,0,0,0,0,0,0,0,0,0,0,0,0,,5", 5},
      {"blanks and trailing junk", " -9x, 1,2,3, 500z,0,0,0,0,0,0,0,0,Face,12ab", "-9,1,2,3,500,0,0,0,0,0,0,0,0,Face,12",
       12},
      {"face of 40 characters cut to 31", "1,0,0,0,0,0,0,0,0,0,0,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD,0",
       "1,0,0,0,0,0,0,0,0,0,0,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZ01234,0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColorFont font;
    // No case expects 77, so a FromString that left the old colour in place would fail here.
    font.SetColor(77);
    font.FromString(c.text);
    EXPECT_EQ(font.ToString(), c.expected);
    EXPECT_EQ(font.GetColor(), c.colour);
  }
}

// Grow changes the size of the height and keeps its sign, returning the height from before the
// call: -12 with -2 returns -12 and leaves -10, and 12 with -2 returns 12 and leaves 10.
TEST(ColorFont, GrowMovesAwayFromZeroAndCopiesKeepWhatTheySay) {
  CColorFont font;
  EXPECT_EQ(font.Grow(-2), -12);
  EXPECT_EQ(font.GetLogFont().height, -10);
  font.FromString("12,0,0,0,400,0,0,0,0,0,0,0,0,Arial,0");
  EXPECT_EQ(font.Grow(-2), 12);
  EXPECT_EQ(font.GetLogFont().height, 10);
  EXPECT_EQ(font.GetFont().pixelSize(), 10);

  font.SetColor(0x123456);
  const std::string before = font.ToString();
  // Copying a font onto itself must not clear the description before it is read.
  font.Assign(font);
  font.CopyFont(font);
  EXPECT_EQ(font.ToString(), before);
  CColorFont copy;
  copy.CopyFont(font);
  EXPECT_EQ(copy.GetColor(), 0u);  // the description only
  copy.Assign(font);
  EXPECT_EQ(copy.ToString(), before);

  // An unknown stock number fails and leaves the object without a font, yet the colour taken over
  // by Assign survives both this call and the successful one below.
  EXPECT_FALSE(copy.FromStockFont(12345));
  EXPECT_FALSE(copy.HasFont());
  EXPECT_TRUE(copy.FromStockFont(CColorFont::kDefaultGuiFont));
  EXPECT_EQ(copy.GetColor(), 0x123456u);  // the colour stays
  EXPECT_LT(copy.GetLogFont().height, 0);
}

// The sign of the height is dropped for the pixel size, so -15 gives 15, and weight 700 maps to
// bold.
TEST(ColorFont, QFontFollowsTheDescription) {
  CColorFont font;
  font.FromString("-15,0,0,0,700,1,1,0,0,0,0,2,49,Liberation Mono,0");
  QFont q = font.GetFont();
  EXPECT_EQ(q.pixelSize(), 15);
  EXPECT_EQ(q.weight(), QFont::Bold);
  EXPECT_TRUE(q.italic());
  EXPECT_TRUE(q.underline());
  EXPECT_EQ(q.styleHint(), QFont::TypeWriter);
  EXPECT_EQ(q.family().toStdString(), "Liberation Mono");
}

// Installs a list of faces for one test and puts the previous source back on leaving the scope,
// also when an ASSERT returns early. Without that, later dialogs would still see the made-up
// faces.
class FaceSourceGuard {
public:
  explicit FaceSourceGuard(CXFontDialog::FaceSource source) : m_previous(CXFontDialog::SetFaceSource(std::move(source))) {}
  ~FaceSourceGuard() { CXFontDialog::SetFaceSource(std::move(m_previous)); }

private:
  CXFontDialog::FaceSource m_previous;
};

std::vector<std::string> Listed(const CXFontDialog& dialog) {
  std::vector<std::string> names;
  for (int i = 0; i < dialog.GetFaceList()->count(); ++i) names.push_back(dialog.GetFaceList()->item(i)->text().toStdString());
  return names;
}

// In these records the last two flags mark a symbol font and a fixed pitch. Every filter tried
// here also drops the italic "Slanted" and the 700-weight "Heavy"; only flags of 0 list all five
// faces.
TEST(XFontDialog, FiltersRemoveFacesAndTheLabelMarksFixedPitch) {
  FaceSourceGuard faces([] {
    return std::vector<CFaceRecord>{{"Serif", false, 400, false, false},
                                    {"Mono", false, 400, false, true},
                                    {"Symbols", false, 400, true, false},
                                    {"Heavy", false, 700, false, false},
                                    {"Slanted", true, 400, false, false}};
  });
  struct Case {
    std::uint32_t flags;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {0, {"Serif", "Mono", "Symbols", "Heavy", "Slanted"}},
      {CXFontDialog::kOnlySymbolFonts, {"Symbols"}},
      {CXFontDialog::kRemoveSymbolFonts, {"Serif", "Mono"}},
      {CXFontDialog::kOnlyFixedPitch, {"Mono"}},
      {CXFontDialog::kOnlyVariablePitch, {"Serif", "Symbols"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    LOGFONT start;
    CXFontDialog dialog(&start, c.flags, nullptr);
    EXPECT_EQ(Listed(dialog), c.listed);
    EXPECT_EQ(dialog.GetFaceList()->currentRow(), 0);  // nothing matched the start: the first face
  }

  CColorFont font;
  font.FromString("-16,0,0,0,400,0,0,0,0,0,0,2,18,Mono,255");
  LOGFONT start = font.GetLogFont();
  CXFontDialog dialog(&start, CXFontDialog::kRemoveSymbolFonts, nullptr);
  EXPECT_EQ(dialog.GetFaceList()->currentItem()->text(), "Mono");
  // isHidden is asked because the dialog is never shown: isVisible would be false for the label in
  // either state.
  EXPECT_FALSE(dialog.GetMonospaceLabel()->isHidden());
  EXPECT_EQ(dialog.GetMonospaceLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  dialog.GetFaceList()->setCurrentRow(0);
  EXPECT_TRUE(dialog.GetMonospaceLabel()->isHidden());
  // A height of 16 pixels is 12 points at 96 dots per inch: 16 * 72 / 96 = 12.
  EXPECT_EQ(dialog.GetSizeList()->currentItem()->text(), "12");
}

// Answers the next font dialog: picks a face and a size, then OK or Cancel.
void AnswerFontDialog(const QString& face, const QString& size, bool ok) {
  // Must be queued before Choose is called, since Choose does not return until the dialog is
  // closed. The timer fires inside the dialog's own event loop, when this function has long
  // returned, so the lambda captures by value.
  QTimer::singleShot(0, [=] {
    auto* dialog = dynamic_cast<CXFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->GetFaceList()->setCurrentItem(dialog->GetFaceList()->findItems(face, Qt::MatchExactly).value(0));
    dialog->GetSizeList()->setCurrentItem(dialog->GetSizeList()->findItems(size, Qt::MatchExactly).value(0));
    ok ? dialog->accept() : dialog->reject();
  });
}

TEST(XFontDialog, ChooseTakesFaceAndSizeAndKeepsColourAndStyle) {
  FaceSourceGuard faces([] {
    return std::vector<CFaceRecord>{{"Serif", false, 400, false, false}, {"Mono", false, 400, false, true}};
  });
  CColorFont font;
  font.FromString("-12,0,0,0,400,1,0,0,0,0,0,2,18,Serif,255");
  const std::string before = font.ToString();
  // Cancel comes after a new face and size were picked, so this shows that the choices reach the
  // font only through OK.
  AnswerFontDialog("Mono", "18", false);
  EXPECT_FALSE(font.Choose(nullptr, nullptr));
  EXPECT_EQ(font.ToString(), before);

  AnswerFontDialog("Mono", "18", true);
  EXPECT_TRUE(font.Choose(nullptr, nullptr));
  // 18 points become 18 * 96 / 72 = 24 pixels, stored as a negative height. The italic flag and
  // the colour 255 come from the font as it was.
  EXPECT_EQ(font.ToString(), "-24,0,0,0,400,1,0,0,0,0,0,2,18,Mono,255");
}

}  // namespace
