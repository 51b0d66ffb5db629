#pragma once
// The log behind the process-wide message sink: each message is shown as coloured text (the log pane
// of the application overrides AppendText; the base shows nothing), mirrored into the log file and
// kept like the base sink. Any thread may log: every sink call and every append runs under one
// re-entrant lock, and an operation's end (FinishOperation) shows its summary box outside it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Shared/CritSec.h"
#include "Shared/MessageSink.h"
#include "Shared/ProblemSummary.h"

class CPassOnSink;

class CLogCtrl : public CMessageSink {
public:
  // Colours as 0xRRGGBB: headers and notes, errors, warnings.
  static constexpr std::uint32_t kBlack = 0x000000;
  static constexpr std::uint32_t kErrorColour = 0xC80000;    // RGB(200,0,0)
  static constexpr std::uint32_t kWarningColour = 0xFF8000;  // RGB(255,128,0)

  static constexpr const char* kProblemsText =
      "There were problems performing the operation. Please examine the log for details.";

  CLogCtrl() = default;
  ~CLogCtrl() override;

  // Empties (creates) the log file; lines are appended to it from now on. On failure the log
  // works as before, without a file.
  bool OpenLogFile(const std::string& path);
  void CloseLogFile();

  // Shows the text in the colour (bold or not). "\n" ends a line. A null text does nothing. The
  // long operations write their header lines with it.
  virtual void AppendText(const char* text, std::uint32_t colour, bool bold) {}

  // The header line of an operation (bold, after an empty line), in the pane and in the file; the
  // file's line starts with the date and time, so that a log read later can be matched to what the
  // user did.
  void Header(const std::string& text);

  // Names the messages that come next outside any operation: an edit's notes and warnings, which its
  // command logs while the edit runs or once it is done. Every message that comes after an operation
  // finished and before the next header goes under a header of its own, with that name or
  // "Messages", in the pane as in the file, so that it is not read as part of the last export or
  // import. The name holds until the next header or FinishOperation; an empty name takes it back.
  // A header the log opened that way heads one edit's messages only: a new name (the next edit
  // begins, or the last one's command ended) closes it, whichever sink logged into it and whether or
  // not its operation finished, so the next message opens a header of its own.
  void NameNextMessages(const std::string& name);

  // The summary box's text: the fixed text, then the lines that explain the problems (an
  // operation's errors, else its warnings: CProblemSummary).
  static std::string ProblemsBoxText(const std::string& lines);

  // Ends an operation: clears the error, warning and canceled flags and the kept messages; with
  // showBox, and when errors or warnings were logged, then shows the summary box with the lines
  // that explain them.
  void FinishOperation(bool showBox);
  // Ends an operation that reported through a sink of its own in front of the log: the log's flags
  // and kept messages are cleared as above, but the box comes only when that sink got errors or
  // warnings (what another thread logged meanwhile, a thumbnail that does not decode, is not the
  // operation's), and it explains them with that sink's lines.
  void FinishOperation(const CPassOnSink& own, bool showBox);

  void Reset() override;  // FinishOperation(true)
  void Canceled() override;
  // The text in its colour, then " (location)" in black when a location is given.
  void Error(const char* text, const char* location) override;
  void Warning(const char* text, const char* location) override;
  // The text in black; a note's location is neither shown nor written.
  void Info(const char* text, const char* location) override;
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;

protected:
  CCritSec m_lock;

private:
  void Problem(const char* text, const char* location, std::uint32_t colour);
  void WriteFileLine(const std::string& line);
  void WriteFileHeader(const std::string& text);
  // Before a message: a header of its own in the pane and the file when no operation is open.
  void OpenMessageHeader();
  std::FILE* m_file = nullptr;
  // The last header still heads what comes: its operation has not finished, or no header was
  // written yet (lines at the top of the log are read as no operation's).
  bool m_operationOpen = true;
  // The open header is one the log opened for messages outside any operation (OpenMessageHeader),
  // not a long operation's (Header).
  bool m_messageHeader = false;
  std::string m_nextName;
  // What explains the problems logged since the last FinishOperation.
  CProblemSummary m_problems;
};
