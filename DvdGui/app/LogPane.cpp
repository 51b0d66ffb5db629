/*
 * Shows log text as coloured lines and keeps their number within a limit. AppendText puts each
 * piece into m_pending, whichever thread it comes from; FlushPending takes the whole queue on the
 * interface thread and hands it to Insert, which appends it and calls TrimToLimit. m_pendingLock
 * guards the queue and m_flushPosted, and is released before the document is touched. The caret
 * doubles as the follow switch: at the end without a selection it makes the view scroll with new
 * text.
 */
#include "DvdGui/app/LogPane.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>

#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/PopupMenus.h"
#include "platform/qt/ThreadCall.h"

namespace {
// This is 0.2 inch, so at 96 dots per inch a tab stop comes every 19.2 pixels.
constexpr double kTabStopInches = 288.0 / 1440.0;  // one every 288 twips

// Alt is excluded because AltGr can arrive as Ctrl+Alt. Shift does not matter, so Ctrl+Shift+C
// copies as well.
bool IsCopyKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier) &&
         !(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
}
}  // namespace

CLogPane::CLogPane(int lineLimit, QWidget* parent) : QTextEdit(parent), m_lineLimit(lineLimit) {
  setObjectName("logPane");
  setReadOnly(true);
  // Without this the document would keep an undo record of the lines added and trimmed.
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::NoWrap);
  setAcceptRichText(false);
  SetupFormat();
  if (!m_slot.GetPath().empty()) OpenLogFile(m_slot.GetPath());
}

CLogPane::~CLogPane() {
  // Another sink may have been installed since, and that one must stay registered.
  if (AppServices().logSink == this) AppServices().logSink = nullptr;
  CloseLogFile();
}

void CLogPane::SetupFormat() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  setFont(font);
  document()->setDefaultFont(font);
  setTabStopDistance(kTabStopInches * logicalDpiX());
  // The colours of the lines are chosen for white; the theme does not change it.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  setPalette(palette);
  // With the caret at the end, the pane follows new text from the first line on.
  moveCursor(QTextCursor::End);
}

void CLogPane::AppendText(const char* text, std::uint32_t colour, bool bold) {
  if (!text) return;
  CCritSecLock lock(m_lock);
  bool post = false;
  {
    std::lock_guard<std::mutex> pending(m_pendingLock);
    m_pending.push_back({QString::fromUtf8(text), colour, bold});
    // One posted flush serves everything queued before it runs: the first piece of a burst posts,
    // and the later ones find the flag set. The interface thread needs no post because it flushes
    // below.
    if (QThread::currentThread() != thread() && !m_flushPosted) {
      m_flushPosted = true;
      post = true;
    }
  }
  if (QThread::currentThread() == thread())
    FlushPending();
  else if (post)
    platform::PostToThread(this, [this] { FlushPending(); });
}

void CLogPane::FlushPending() {
  std::vector<CPiece> pieces;
  {
    std::lock_guard<std::mutex> pending(m_pendingLock);
    // Swapping under the lock keeps it short. The flag is cleared in the same step, so a piece
    // queued afterwards posts a new flush.
    pieces.swap(m_pending);
    m_flushPosted = false;
  }
  if (!pieces.empty()) Insert(pieces);
}

void CLogPane::Insert(const std::vector<CPiece>& all) {
  // A batch with more whole lines than the pane keeps replaces everything: the lines that would be
  // deleted at once are never inserted.
  std::size_t first = 0;
  if (m_lineLimit > 0) {
    std::size_t lineEnds = 0;
    for (const CPiece& piece : all) lineEnds += piece.text.endsWith('\n') ? 1 : 0;
    // With a limit of 400 and 450 line ends, skip is 50: pieces are passed over up to the 50th
    // line end and the last 400 lines remain. Line breaks inside a piece are not counted here;
    // TrimToLimit deals with those by counting blocks.
    if (lineEnds > static_cast<std::size_t>(m_lineLimit)) {
      std::size_t skip = lineEnds - static_cast<std::size_t>(m_lineLimit);
      while (skip > 0) skip -= all[first++].text.endsWith('\n') ? 1 : 0;
      clear();
      // The cleared document already has one empty block. A pending line break would leave that
      // block as a blank first line.
      m_lineEnded = false;
    }
  }
  const std::vector<CPiece> pieces(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  QScrollBar* bar = verticalScrollBar();
  QTextCursor caret = textCursor();
  // The view follows new text only while the caret is at the end; otherwise the user's place and
  // selection stay where they are.
  const bool follow = !caret.hasSelection() && caret.atEnd();
  const int oldValue = bar->value();

  setUpdatesEnabled(false);
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  // One edit block: the document is laid out once for the whole batch, not once per piece.
  end.beginEditBlock();
  for (const CPiece& piece : pieces) {
    QString text = piece.text;
    if (text.isEmpty()) continue;
    if (m_lineEnded) {
      end.insertBlock();
      m_lineEnded = false;
    }
    if (text.endsWith('\n')) {
      text.chop(1);
      m_lineEnded = true;
    }
    QTextCharFormat format;
    // The colour is packed as 0xRRGGBB, so 0xFF0000 is red.
    format.setForeground(QColor::fromRgb((piece.colour >> 16) & 0xFF, (piece.colour >> 8) & 0xFF, piece.colour & 0xFF));
    format.setFontWeight(piece.bold ? QFont::Bold : QFont::Normal);
    end.insertText(text, format);
  }
  end.endEditBlock();
  const int removedHeight = TrimToLimit();
  if (follow) {
    moveCursor(QTextCursor::End);
    bar->setValue(bar->maximum());
    ShowLineStarts();
  } else {
    // If 60 pixels of old lines went and the bar stood at 200, it moves to 140 and the same text
    // stays in view. Zero is the floor when the lines being read were themselves removed.
    bar->setValue(std::max(0, oldValue - removedHeight));
  }
  setUpdatesEnabled(true);
  viewport()->update();
}

void CLogPane::ShowLineStarts() {
  const QTextCursor caret = textCursor();
  if (!caret.hasSelection() && caret.atEnd()) horizontalScrollBar()->setValue(0);
}

void CLogPane::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  ShowLineStarts();
}

void CLogPane::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  ShowLineStarts();
}

// Deletes the oldest lines beyond the limit; returns the height they took.
int CLogPane::TrimToLimit() {
  // Block numbers start at 0, so the excess is also the number of the first block to keep: 403
  // blocks with a limit of 400 remove blocks 0 to 2 and keep block 3.
  const int excess = m_lineLimit > 0 ? document()->blockCount() - m_lineLimit : 0;
  if (excess <= 0) return 0;
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  QTextBlock first = document()->firstBlock();
  QTextBlock keep = document()->findBlockByNumber(excess);
  const int removedHeight =
      static_cast<int>(layout->blockBoundingRect(keep).top() - layout->blockBoundingRect(first).top());
  QTextCursor cut(first);
  cut.beginEditBlock();
  cut.setPosition(keep.position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
  cut.endEditBlock();
  return removedHeight;
}

void CLogPane::OnEditCopy() {
  if (textCursor().hasSelection()) copy();
}

void CLogPane::OnCopyLog() {
  if (textCursor().hasSelection()) {
    copy();
    return;
  }
  selectAll();
  copy();
  // This drops the selection and also stops the view from following new lines until the caret is
  // back at the end.
  moveCursor(QTextCursor::Start);
}

void CLogPane::OnClearLog() {
  // Text queued by other threads before the command is brought in first, or it would appear in the
  // pane after clearing.
  FlushPending();
  clear();
  m_lineEnded = false;
}

std::unique_ptr<QMenu> CLogPane::CreateLogMenu() {
  auto menu = std::make_unique<QMenu>(this);
  connect(AddMenuItem(menu.get(), kCopyLogCommand, "&Copy Log to Clipboard", "Ctrl+C", true, false),
          &QAction::triggered, this, [this] { OnCopyLog(); });
  connect(AddMenuItem(menu.get(), kClearLogCommand, "&Clear Log", "", true, false), &QAction::triggered, this,
          [this] { OnClearLog(); });
  return menu;
}

// Ctrl+C belongs to the pane while it has the focus (the main window's Copy shortcut waits).
bool CLogPane::event(QEvent* event) {
  // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the same
  // key arrive as an ordinary key press in keyPressEvent.
  if (event->type() == QEvent::ShortcutOverride && IsCopyKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QTextEdit::event(event);
}

void CLogPane::keyPressEvent(QKeyEvent* event) {
  if (IsCopyKey(event)) {
    // Going through OnCopyLog makes the key act like the menu item: without a selection the whole
    // log is copied.
    OnCopyLog();
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void CLogPane::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = CreateLogMenu();
  menu->exec(event->globalPos());
}
