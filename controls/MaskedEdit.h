#pragma once
// A single-line edit whose text follows a mask: input positions take one typed character of their
// class, literal positions show a fixed character and are skipped by the caret, deleting closes up
// the typed characters like a text. The time-code edit uses "##\:##\:##\.##" (hh:mm:ss.ff; a
// backslash makes the next character a literal). The program exchanges either the typed
// characters alone (the input data, empty positions as the prompt character) or the display text.
// Characters are single bytes (Latin-1).
#include <string>
#include <vector>

#include "controls/MaskData.h"
#include "controls/NotifyReceiver.h"
#include "controls/SkinEdit.h"

// Sent when the edit loses the focus; the owner may refuse the text (accept 0), and the edit then
// takes the focus back with the caret at the given position.
inline constexpr std::int32_t MASKN_VALIDATE = 33078;
struct NMMASKVALIDATE {
  NMHDR hdr;
  int accept = 1;
  int validate = 1;
  int caret = 0;
};

class COXMaskedEdit : public CSkinEdit {
public:
  COXMaskedEdit(const char* mask, bool pasteKeepsPrompts, bool localeSeparators, QWidget* parent = nullptr);

  // A null or empty mask makes a plain edit; the input data is lost.
  void SetMask(const char* mask);
  std::string GetInputData() const;
  // Keeps the first `start` typed characters and fills the rest from text (raw: prompt characters
  // included, they empty their positions); characters that do not fit are skipped, and then false
  // is returned.
  bool SetInputData(const std::string& text, int start = 0, bool raw = false);
  // 0, 10, 13 and 127 are refused.
  void SetPromptChar(char prompt);
  char GetPromptChar() const { return m_prompt; }
  int GetInsertMode() const { return m_insertMode; }
  void SetInsertMode(int insertMode) { m_insertMode = insertMode; }
  bool IsInputEmpty() const;
  // The display text.
  std::string GetText() const;
  // Text set from outside: the mask's literals are stripped where the text holds them, then the
  // rest fills the input positions. QLineEdit::setText from anywhere else is read the same way.
  void SetWindowText(const std::string& text);
  const std::vector<CMaskData>& GetPositions() const { return m_positions; }

  // A refused character: a warning beep.
  virtual void OnInvalidInput();
  // Asked when the focus leaves; false takes the focus back.
  virtual bool ValidateText() { return true; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  bool HasMask() const { return !m_positions.empty(); }
  bool IsInputAt(int position) const;
  bool Fits(const CMaskData& data, unsigned char c, char* stored) const;
  void Redraw(int caret);
  void MoveCaretForward(int position);
  void MoveCaretBack(int position);
  int DeleteRange(int begin, int end);
  int InsertAt(char c, int position);
  int OvertypeAt(char c, int position);
  void OnCharacter(unsigned char c);
  void OnBackspace();
  void OnDelete();
  void OnCut(bool copy);
  void OnPaste();
  std::string StripLiterals(const std::string& text) const;
  void OnTextChanged();
  // Selection as [begin, end); begin == end when nothing is selected.
  void Selection(int* begin, int* end) const;

  std::vector<CMaskData> m_positions;
  int m_insertMode = 1;
  char m_prompt = ' ';
  char m_separators[4] = {'.', ',', ':', '/'};
  bool m_pasteKeepsPrompts;
  int m_updateDepth = 0;
};
