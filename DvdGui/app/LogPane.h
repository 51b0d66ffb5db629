#pragma once
// The log pane in the main frame's Log bar: the Qt side of the program's log (Shared/LogCtrl.h).
// Read-only coloured text that keeps at most a given number of lines; every message is mirrored into
// the log file of this instance (platform/qt/LogFileSlot.h). Text logged on another thread is queued
// and appended on the interface thread, so a logging thread never waits for the interface while it
// holds the log's lock. New lines do not move the view while the caret stands before the end.
#include <QTextEdit>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Shared/LogCtrl.h"
#include "platform/qt/LogFileSlot.h"

class QMenu;

class CLogPane : public QTextEdit, public CLogCtrl {
public:
  static constexpr int kMainFrameLineLimit = 400;
  static constexpr int kCopyLogCommand = 5685;
  static constexpr int kClearLogCommand = 5686;

  // lineLimit 0 or less keeps every line. Opens this instance's log file.
  explicit CLogPane(int lineLimit, QWidget* parent = nullptr);
  ~CLogPane() override;

  void AppendText(const char* text, std::uint32_t colour, bool bold) override;

  int GetLineLimit() const { return m_lineLimit; }
  const std::string& GetLogFilePath() const { return m_slot.GetPath(); }
  // Appends what other threads queued (the interface thread does it when control returns to it).
  void FlushPending();

  // Copies the selection (57634).
  void OnEditCopy();
  // With a selection copies it; without one copies everything and puts the caret at the start.
  void OnCopyLog();
  void OnClearLog();
  // The pane's pop-up menu: "&Copy Log to Clipboard" (Ctrl+C) and "&Clear Log".
  std::unique_ptr<QMenu> CreateLogMenu();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct CPiece {
    QString text;
    std::uint32_t colour;
    bool bold;
  };
  void SetupFormat();
  void Insert(const std::vector<CPiece>& pieces);
  int TrimToLimit();
  // While the caret follows the end, the pane shows the lines from their start: a new size or a
  // first show would otherwise bring the caret at the end of the last line into view, sideways.
  void ShowLineStarts();

  int m_lineLimit;
  platform::CLogFileSlot m_slot;
  std::mutex m_pendingLock;
  std::vector<CPiece> m_pending;
  bool m_flushPosted = false;
  // The last line ended with "\n": the next text starts a new line. Keeping the line break until
  // then leaves no empty line at the end, so the pane holds exactly as many blocks as lines.
  bool m_lineEnded = false;
};
