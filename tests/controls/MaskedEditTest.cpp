// The masked edit with the time-code mask: typing, overtyping, inserting, deleting, outside texts
// and the character classes.
#include <QTest>

#include <gtest/gtest.h>

#include "controls/MaskedEdit.h"

namespace {

// The doubled backslash is one backslash in the mask, and it makes the character after it a
// literal. So the mask has eight digit positions and the literals ':', ':' and '.', eleven
// positions in all.
constexpr const char* kTimeMask = "##\\:##\\:##\\.##";

// Counts the calls of the refusal hook, so that a test can tell a refused key from one that merely
// changed nothing.
class CountingEdit : public COXMaskedEdit {
public:
  explicit CountingEdit(const char* mask) : COXMaskedEdit(mask, true, false) {}
  void OnInvalidInput() override { ++refused; }
  int refused = 0;
};

TEST(MaskedEdit, MaskParsesIntoInputAndLiteralPositions) {
  CountingEdit edit(kTimeMask);
  const auto& p = edit.GetPositions();
  ASSERT_EQ(p.size(), 11u);
  int inputs = 0;
  std::string literals;
  // The comma expression gives the literal branch an int value, so that both branches of the
  // conditional have the same type.
  for (const CMaskData& d : p) d.IsInput() ? ++inputs : (literals += d.character, 0);
  EXPECT_EQ(inputs, 8);
  EXPECT_EQ(literals, "::.");
  EXPECT_EQ(edit.text().toStdString(), "  :  :  .  ");
  EXPECT_TRUE(edit.IsInputEmpty());

  // The mask ends in a backslash with nothing after it to escape. That still makes a second
  // position, a literal whose character is 0.
  edit.SetMask("#\\");
  ASSERT_EQ(edit.GetPositions().size(), 2u);
  EXPECT_FALSE(edit.GetPositions()[1].IsInput());
  EXPECT_EQ(edit.GetPositions()[1].character, 0);

  edit.SetMask(nullptr);  // a plain edit
  QTest::keyClicks(&edit, "ab:");
  EXPECT_EQ(edit.GetInputData(), "ab:");
}

TEST(MaskedEdit, TypingFillsDigitsAndSkipsLiterals) {
  CountingEdit edit(kTimeMask);
  QTest::keyClicks(&edit, "01023045");
  EXPECT_EQ(edit.GetText(), "01:02:30.45");
  EXPECT_EQ(edit.GetInputData(), "01023045");
  EXPECT_EQ(edit.refused, 0);
  // The answer is true when the whole input found a place. The literals are not part of the input
  // data: eight digits fill the text of eleven characters.
  EXPECT_TRUE(edit.SetInputData("01023045", 0, true));
  EXPECT_EQ(edit.GetText(), "01:02:30.45");
}

TEST(MaskedEdit, OvertypeReplacesOneDigitAndRefusesLetters) {
  CountingEdit edit(kTimeMask);
  edit.SetPromptChar('0');
  edit.SetInsertMode(0);
  edit.SetInputData("01023045", 0, true);
  edit.setCursorPosition(0);
  QTest::keyClick(&edit, '5');
  EXPECT_EQ(edit.GetText(), "51:02:30.45");
  EXPECT_EQ(edit.cursorPosition(), 1);
  // A letter does not fit a digit position, so the text stays as it was and the refusal hook runs
  // once.
  QTest::keyClick(&edit, 'x');
  EXPECT_EQ(edit.GetText(), "51:02:30.45");
  EXPECT_EQ(edit.refused, 1);
}

TEST(MaskedEdit, InsertPushesDigitsOnAndBackspaceClosesUp) {
  CountingEdit edit(kTimeMask);
  edit.SetInputData("12345678", 0, true);
  edit.setCursorPosition(0);
  QTest::keyClick(&edit, '9');
  EXPECT_EQ(edit.GetText(), "91:23:45.67");  // the last digit falls off
  EXPECT_EQ(edit.cursorPosition(), 1);

  edit.SetInputData("12345678", 0, true);
  // Backspace steps over the literal at index 2 and removes the '2' at index 1. The digits 345678
  // each move up one input position, the last position becomes a prompt, and the cursor ends where
  // the digit was.
  edit.setCursorPosition(3);  // right after the first ':'
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.GetText(), "13:45:67.8 ");
  EXPECT_EQ(edit.cursorPosition(), 1);

  // After the Backspace the digits are 1345678. The '4' at index 3 goes, which leaves 135678 and
  // two prompts at the end.
  edit.setCursorPosition(2);  // on the ':': Delete takes the next digit
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.GetText(), "13:56:78.  ");
  edit.setCursorPosition(0);
  QTest::keyClick(&edit, Qt::Key_Backspace);  // at the start: nothing
  EXPECT_EQ(edit.GetText(), "13:56:78.  ");
}

TEST(MaskedEdit, OutsideTextsWithOrWithoutLiteralsGiveTheSameData) {
  for (const char* text : {"12:34:56.78", "12345678"}) {
    SCOPED_TRACE(text);
    CountingEdit edit(kTimeMask);
    edit.setText(text);
    EXPECT_EQ(edit.GetInputData(), "12345678");
    EXPECT_EQ(edit.text().toStdString(), "12:34:56.78");
    // A fresh edit for the second way in, so that its data cannot be left over from setText.
    CountingEdit other(kTimeMask);
    other.SetWindowText(text);
    EXPECT_EQ(other.GetInputData(), "12345678");
  }
}

TEST(MaskedEdit, CharacterClassesAndPromptCharacters) {
  struct Case {
    const char* mask;
    std::string input;
    bool fitted;
    std::string data;
  };
  // A refused character leaves the prompt in its position, hence the " " results. In "1a2" the 'a'
  // is passed over and the '2' still lands in the second position: the data is "12", but the
  // answer is false. Bytes from 0x80 up count as characters, and the case classes convert them
  // too, as 0xE9 to 0xC9 shows.
  const Case cases[] = {
      {"&", "\x80", true, "\x80"},  {"&", "\xff", true, "\xff"}, {"&", "\x7f", false, " "},
      {"&", "\x1f", false, " "},    {"HH", "af", true, "AF"},    {"B", "2", false, " "},
      {">", "\xe9", true, "\xc9"},  {"<", "Q", true, "q"},       {"A?", "1x", true, "1x"},
      {"##", "1a2", false, "12"},
  };
  for (const Case& c : cases) {
    // The inner parentheses make a std::string first; without them two plain pointers would be
    // added, which does not compile.
    SCOPED_TRACE(c.mask + (" " + c.input));
    CountingEdit edit(c.mask);
    EXPECT_EQ(edit.SetInputData(c.input, 0, true), c.fitted);
    EXPECT_EQ(edit.GetInputData(), c.data);
  }

  CountingEdit edit(kTimeMask);
  edit.SetInputData("12", 0, true);
  // Control characters are refused as prompts, and the prompt in use stays.
  for (char refused : {'\0', '\n', '\r', '\x7f'}) {
    edit.SetPromptChar(refused);
    EXPECT_EQ(edit.GetPromptChar(), ' ');
  }
  // A new prompt also replaces the old one in positions that are already empty, and GetInputData
  // returns it there: two digits and six prompts.
  edit.SetPromptChar('_');
  EXPECT_EQ(edit.GetText(), "12:__:__.__");
  EXPECT_EQ(edit.GetInputData(), "12______");
}

}  // namespace
