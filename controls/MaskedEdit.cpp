/*
 * Edits text under a mask. m_positions, one record per mask position, is the real content, and
 * Redraw rebuilds the displayed text from it. Keys go from keyPressEvent to the handlers for
 * typing, deleting, cutting and pasting; apart from overtyping, these take the input characters
 * out as a string, change it and pour it back through SetInputData. m_updateDepth marks text
 * changes the control makes itself, so that OnTextChanged takes only the others as new input.
 * Without a mask the control behaves as a plain edit.
 */
#include "controls/MaskedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>

namespace {

// Works on Latin-1 codes: besides A-Z and a-z the signs 0xAA, 0xB5 and 0xBA count, and from 0xC0
// up everything but the multiplication and division signs, 0xD7 and 0xF7.
bool IsLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}
unsigned char ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

// The first character of a locale's separator, when it is a single byte.
char FirstLatin1(const QString& text, char fallback) {
  // A group separator such as U+202F does not fit one byte, so the fallback is taken.
  if (text.isEmpty() || text.at(0).unicode() > 0xFF) return fallback;
  return static_cast<char>(text.at(0).unicode());
}
// The first character of a format that is not part of a field.
char SeparatorIn(const QString& format, char fallback) {
  for (QChar c : format)
    if (!c.isLetter() && c != ' ' && c != '\'') return FirstLatin1(QString(c), fallback);
  return fallback;
}

}  // namespace

COXMaskedEdit::COXMaskedEdit(const char* mask, bool pasteKeepsPrompts, bool localeSeparators, QWidget* parent)
    : CSkinEdit(parent), m_pasteKeepsPrompts(pasteKeepsPrompts) {
  // The separators have to be settled before SetMask, which copies them into the positions.
  if (localeSeparators) {
    QLocale locale = QLocale::system();
    m_separators[0] = FirstLatin1(locale.decimalPoint(), '.');
    m_separators[1] = FirstLatin1(locale.groupSeparator(), ',');
    m_separators[2] = SeparatorIn(locale.timeFormat(QLocale::ShortFormat), ':');
    m_separators[3] = SeparatorIn(locale.dateFormat(QLocale::ShortFormat), '/');
  }
  connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
  SetMask(mask);
}

void COXMaskedEdit::SetMask(const char* mask) {
  // The input data goes with the old mask; a plain edit starts empty rather than with its display.
  m_positions.clear();
  ++m_updateDepth;
  setText(QString());
  --m_updateDepth;
  for (const char* p = mask; p && *p; ++p) {
    CMaskData data;
    switch (*p) {
      case '.': data = {CMaskData::kDecimalSeparator, m_separators[0]}; break;
      case ',': data = {CMaskData::kThousandsSeparator, m_separators[1]}; break;
      case ':': data = {CMaskData::kTimeSeparator, m_separators[2]}; break;
      case '/': data = {CMaskData::kDateSeparator, m_separators[3]}; break;
      case '#': data = {CMaskData::kDigit, m_prompt}; break;
      case 'H': data = {CMaskData::kHexDigit, m_prompt}; break;
      case 'B': data = {CMaskData::kBinaryDigit, m_prompt}; break;
      case 'A': data = {CMaskData::kAlphanumeric, m_prompt}; break;
      case '?': data = {CMaskData::kLetter, m_prompt}; break;
      case '>': data = {CMaskData::kUpperLetter, m_prompt}; break;
      case '<': data = {CMaskData::kLowerLetter, m_prompt}; break;
      case '&': data = {CMaskData::kAnyCharacter, m_prompt}; break;
      case '\\':
        // A backslash at the very end stands for a literal character 0.
        data = {CMaskData::kEscaped, p[1]};
        // The escaped character belongs to this position, so a backslash followed by # shows a
        // plain #. At the end of the mask p must stay put, or the loop's own step would jump past
        // the terminator.
        if (p[1]) ++p;
        break;
      default: data = {CMaskData::kLiteral, *p}; break;
    }
    m_positions.push_back(data);
  }
  if (!HasMask()) return;
  Redraw(-1);
  MoveCaretForward(0);
}

bool COXMaskedEdit::IsInputAt(int position) const {
  return position >= 0 && position < static_cast<int>(m_positions.size()) && m_positions[position].IsInput();
}

// stored is written only on a fit and carries the case conversion. The prompt gets no special
// treatment here, so callers test for it first; literals never fit.
bool COXMaskedEdit::Fits(const CMaskData& data, unsigned char c, char* stored) const {
  unsigned char out = c;
  bool fits = false;
  switch (data.type) {
    case CMaskData::kDigit: fits = IsDigit(c); break;
    case CMaskData::kHexDigit:
      fits = IsDigit(c) || (ToUpper(c) >= 'A' && ToUpper(c) <= 'F');
      out = ToUpper(c);
      break;
    case CMaskData::kBinaryDigit: fits = c == '0' || c == '1'; break;
    case CMaskData::kAlphanumeric: fits = IsLetter(c) || IsDigit(c); break;
    case CMaskData::kLetter: fits = IsLetter(c); break;
    case CMaskData::kUpperLetter:
      fits = IsLetter(c);
      out = ToUpper(c);
      break;
    case CMaskData::kLowerLetter:
      fits = IsLetter(c);
      out = ToLower(c);
      break;
    case CMaskData::kAnyCharacter: fits = (c >= 32 && c <= 126) || c >= 128; break;
    default: break;
  }
  if (fits && stored) *stored = static_cast<char>(out);
  return fits;
}

// Blank positions are included as prompts, so character n belongs to the n-th input position:
// 12/_4 under ##/## gives 12_4, with _ as the prompt.
std::string COXMaskedEdit::GetInputData() const {
  if (!HasMask()) return text().toLatin1().toStdString();
  std::string data;
  for (const CMaskData& p : m_positions)
    if (p.IsInput()) data += p.character;
  return data;
}

std::string COXMaskedEdit::GetText() const {
  if (!HasMask()) return text().toLatin1().toStdString();
  std::string display;
  for (const CMaskData& p : m_positions) display += p.character;
  return display;
}

bool COXMaskedEdit::IsInputEmpty() const {
  if (!HasMask()) return text().isEmpty();
  for (const CMaskData& p : m_positions)
    if (p.IsInput() && p.character != m_prompt) return false;
  return true;
}

// Pours the first start characters of the present data, followed by text, into the input
// positions. A character that does not fit is skipped and makes the result false; characters left
// after the last position are dropped without that. InsertAt depends on this, as its string is
// always one character too long.
bool COXMaskedEdit::SetInputData(const std::string& text, int start, bool raw) {
  std::string data = GetInputData().substr(0, static_cast<std::size_t>(std::max(0, start)));
  for (char c : text)
    if (raw || c != m_prompt) data += c;
  bool allFitted = true;
  std::size_t next = 0;
  bool runOut = false;
  for (CMaskData& p : m_positions) {
    if (!p.IsInput()) continue;
    if (runOut) {
      p.character = m_prompt;
      continue;
    }
    bool filled = false, skippedHere = false;
    while (next < data.size() && !filled) {
      const char c = data[next++];
      char stored;
      if (c == m_prompt) {
        p.character = m_prompt;
        filled = true;
      } else if (Fits(p, static_cast<unsigned char>(c), &stored)) {
        p.character = stored;
        filled = true;
      } else {
        allFitted = false;
        skippedHere = true;
      }
    }
    if (!filled) {
      runOut = true;
      // The string ended in characters that did not fit: this position keeps its character.
      if (!skippedHere) p.character = m_prompt;
    }
  }
  Redraw(-1);
  MoveCaretForward(0);
  return allFitted;
}

void COXMaskedEdit::SetPromptChar(char prompt) {
  if (prompt == 0 || prompt == 10 || prompt == 13 || prompt == 127) {
    Redraw(-1);
    return;
  }
  // Blank positions are recognised by the old prompt, so they are converted before m_prompt
  // changes.
  for (CMaskData& p : m_positions)
    if (p.IsInput() && p.character == m_prompt) p.character = prompt;
  m_prompt = prompt;
  Redraw(-1);
}

void COXMaskedEdit::OnInvalidInput() { QApplication::beep(); }

void COXMaskedEdit::Redraw(int caret) {
  ++m_updateDepth;
  // The length is passed because a literal character 0 would otherwise end the text early.
  setText(QString::fromLatin1(GetText().c_str(), static_cast<int>(m_positions.size())));
  --m_updateDepth;
  if (caret >= 0) setCursorPosition(caret);
}

void COXMaskedEdit::MoveCaretForward(int position) {
  int at = std::max(0, position);
  const int count = static_cast<int>(m_positions.size());
  while (at < count && !m_positions[at].IsInput()) ++at;
  deselect();
  setCursorPosition(at);
}

// On an input position the caret stays; from a literal it goes right behind the nearest input
// position before it. In (##) ## a step left from 5 to 4 puts the caret at 3. With no input
// position before it, it goes forward instead.
void COXMaskedEdit::MoveCaretBack(int position) {
  for (int k = std::min(position, static_cast<int>(m_positions.size()) - 1); k >= 0; --k) {
    if (!m_positions[k].IsInput()) continue;
    deselect();
    setCursorPosition(k == position ? position : k + 1);
    return;
  }
  MoveCaretForward(position);
}

void COXMaskedEdit::Selection(int* begin, int* end) const {
  if (hasSelectedText()) {
    *begin = selectionStart();
    *end = selectionEnd();
  } else {
    *begin = *end = cursorPosition();
  }
}

// Takes the input characters in [begin, end) out and refills, so later ones move up: 12/34 without
// position 1 becomes 13/4_. Returns how many input positions the range held; 0 means that nothing
// changed. The refill moves the caret, so callers set it again.
int COXMaskedEdit::DeleteRange(int begin, int end) {
  std::string data;
  int inside = 0;
  for (int i = 0; i < static_cast<int>(m_positions.size()); ++i) {
    if (!m_positions[i].IsInput()) continue;
    if (i >= begin && i < end)
      ++inside;
    else
      data += m_positions[i].character;
  }
  if (inside > 0) SetInputData(data, 0, true);
  return inside;
}

// Inserting 9 at position 3 of 12/34 makes the data 12934 and the display 12/93; the last
// character falls off. If a shifted character no longer fits, the old data is put back and -1
// returned: 5 before x1 under A# fails, because x cannot go to the digit position.
int COXMaskedEdit::InsertAt(char c, int position) {
  const std::string before = GetInputData();
  int target = position;
  while (target < static_cast<int>(m_positions.size()) && !m_positions[target].IsInput()) ++target;
  if (target >= static_cast<int>(m_positions.size())) return -1;
  int index = 0;
  for (int i = 0; i < target; ++i)
    if (m_positions[i].IsInput()) ++index;
  std::string data = before;
  data.insert(static_cast<std::size_t>(index), 1, c);
  if (SetInputData(data, 0, true)) return target;
  SetInputData(before, 0, true);
  return -1;
}

int COXMaskedEdit::OvertypeAt(char c, int position) {
  if (!IsInputAt(position)) return position;
  CMaskData& p = m_positions[position];
  char stored;
  if (c == m_prompt)
    p.character = m_prompt;
  else if (Fits(p, static_cast<unsigned char>(c), &stored))
    p.character = stored;
  else
    return -1;
  return position;
}

void COXMaskedEdit::OnCharacter(unsigned char c) {
  int begin, end;
  Selection(&begin, &end);
  int result;
  if (begin == end) {
    if (!IsInputAt(begin)) {
      OnInvalidInput();
      MoveCaretForward(begin);
      return;
    }
    result = m_insertMode ? InsertAt(static_cast<char>(c), begin) : OvertypeAt(static_cast<char>(c), begin);
  } else {
    if (DeleteRange(begin, end) == 0) {
      OnInvalidInput();
      MoveCaretForward(begin);
      return;
    }
    // The gap is filled by inserting, even in overtype mode. If the character is refused, the
    // deletion still stands.
    result = InsertAt(static_cast<char>(c), begin);
  }
  if (result < 0) {
    OnInvalidInput();
    Redraw(begin);
    return;
  }
  Redraw(-1);
  MoveCaretForward(result + 1);
}

void COXMaskedEdit::OnBackspace() {
  int begin, end;
  Selection(&begin, &end);
  if (begin != end && DeleteRange(begin, end) > 0) {
    Redraw(begin);
    return;
  }
  // Literals yield 0 and are stepped over: from caret 3 in 12/34 the 2 at position 1 is deleted.
  for (int k = begin - 1; k >= 0; --k) {
    if (DeleteRange(k, k + 1) > 0) {
      Redraw(k);
      return;
    }
  }
}

void COXMaskedEdit::OnDelete() {
  int begin, end;
  Selection(&begin, &end);
  const int count = static_cast<int>(m_positions.size());
  if (begin == end) {
    for (int k = begin; k < count; ++k) {
      if (DeleteRange(k, k + 1) > 0) {
        Redraw(k);
        return;
      }
    }
    return;
  }
  DeleteRange(begin, end);
  Redraw(begin);
}

void COXMaskedEdit::OnCut(bool copy) {
  int begin, end;
  Selection(&begin, &end);
  if (copy && begin != end) QApplication::clipboard()->setText(selectedText());
  DeleteRange(begin, end);
  Redraw(begin);
}

void COXMaskedEdit::OnPaste() {
  int begin, end;
  Selection(&begin, &end);
  ++m_updateDepth;  // the pasted text is read below, not as an outside text
  paste();
  --m_updateDepth;
  // The widget's whole text is poured in, not just the pasted part; literals in it are skipped
  // where they do not fit.
  SetInputData(text().toLatin1().toStdString(), 0, m_pasteKeepsPrompts);
  for (int k = begin; k < static_cast<int>(m_positions.size()); ++k) {
    if (m_positions[k].IsInput() && m_positions[k].character == m_prompt) {
      setCursorPosition(k);
      return;
    }
  }
  MoveCaretForward(begin);
}

void COXMaskedEdit::keyPressEvent(QKeyEvent* event) {
  if (!HasMask()) return CSkinEdit::keyPressEvent(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // Cut and paste are taken here because the base class would edit the displayed text, literals
  // included.
  if (event->matches(QKeySequence::Cut)) return OnCut(true);
  if (event->matches(QKeySequence::Paste)) return OnPaste();
  if (event->matches(QKeySequence::Copy)) return CSkinEdit::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      CSkinEdit::keyPressEvent(event);
      if (!shift) MoveCaretForward(cursorPosition());
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Up: {
      CSkinEdit::keyPressEvent(event);
      if (!shift) MoveCaretBack(cursorPosition());
      return;
    }
    case Qt::Key_Insert: m_insertMode = m_insertMode ? 0 : 1; return;
    case Qt::Key_Delete: return OnDelete();
    case Qt::Key_Backspace: return OnBackspace();
    default: break;
  }
  const QString typed = event->text();
  const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
  if (typed.size() == 1 && !control && typed.at(0).unicode() >= 32) {
    const char16_t code = typed.at(0).unicode();
    if (code > 0xFF) {
      OnInvalidInput();
      return;
    }
    return OnCharacter(static_cast<unsigned char>(code));
  }
  CSkinEdit::keyPressEvent(event);
}

void COXMaskedEdit::focusInEvent(QFocusEvent* event) {
  CSkinEdit::focusInEvent(event);
  // Focus by Tab selects everything, and the next typed character would then replace all input.
  if (HasMask() && hasSelectedText() && selectedText() == text()) MoveCaretForward(0);
}

void COXMaskedEdit::focusOutEvent(QFocusEvent* event) {
  CSkinEdit::focusOutEvent(event);
  if (!HasMask()) return;
  NMMASKVALIDATE record;
  record.hdr.code = MASKN_VALIDATE;
  // The receiver answers by writing into the record, which is read right after Send; ValidateText
  // is asked only if accept and validate are both non-zero.
  CNotifyReceiver::Send(this, &record.hdr);
  if (record.accept == 0 || (record.validate != 0 && !ValidateText())) {
    setFocus();
    OnInvalidInput();
    MoveCaretForward(record.caret);
  }
}

void COXMaskedEdit::mousePressEvent(QMouseEvent* event) {
  if (HasMask() && !hasFocus() && IsInputEmpty()) {
    setFocus();
    MoveCaretForward(0);
    return;
  }
  CSkinEdit::mousePressEvent(event);
}

// removed turns mask positions into places in the shortened text. For 12/34/56 under ##/##/## the
// first slash goes at 2 and the second at 5 - 1 = 4, leaving 123456. A run that does not match
// stays in the text.
std::string COXMaskedEdit::StripLiterals(const std::string& text) const {
  std::string out = text;
  int removed = 0;
  const int count = static_cast<int>(m_positions.size());
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < count;) {
    if (m_positions[i].IsInput()) {
      ++i;
      continue;
    }
    const int start = i;
    while (i < count && !m_positions[i].IsInput()) ++i;
    // Only runs followed by an input position, inside the text as passed.
    if (i >= count || i - 1 >= length) continue;
    const int place = start - removed;
    bool same = place >= 0 && place + (i - start) <= static_cast<int>(out.size());
    for (int k = start; same && k < i; ++k) same = out[static_cast<std::size_t>(place + k - start)] == m_positions[k].character;
    if (!same) continue;
    out.erase(static_cast<std::size_t>(place), static_cast<std::size_t>(i - start));
    removed += i - start;
  }
  return out;
}

void COXMaskedEdit::SetWindowText(const std::string& text) {
  if (!HasMask()) {
    setText(QString::fromLatin1(text.c_str(), static_cast<int>(text.size())));
    return;
  }
  // Prompts are passed on as blanks: 1_/34 becomes 1_34 and keeps its gap, whereas without them 34
  // would move up.
  SetInputData(StripLiterals(text), 0, true);
}

void COXMaskedEdit::OnTextChanged() {
  // The refill started below raises the depth in Redraw, so its own setText does not come back
  // here.
  if (m_updateDepth > 0 || !HasMask()) return;
  // A text set from outside the control (setText, the context menu, undo): read like SetWindowText.
  SetWindowText(text().toLatin1().toStdString());
}
