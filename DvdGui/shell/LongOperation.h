#pragma once
// What every long operation (import, export, merge, project load and save) does around its model
// call: the bold header line in the log, the main window minimised while the model works and
// restored after, the end of the log's operation with its problems box, and messages kept aside
// while an attempt may still be retried.
#include <QByteArray>

#include <string>

class CMessageSink;

// The main window's placement before it was minimised.
struct CMainWindowPlacement {
  QByteArray geometry;
  bool maximized = false;
  bool valid = false;
};

// Minimises the main window; returns the placement it had.
CMainWindowPlacement MinimizeMainWindow();
// Gives the main window the placement back.
void RestoreMainWindow(const CMainWindowPlacement& placement);

// Appends "\r\n<text>\r\n" in black, bold, to the log.
void LogOperationHeader(const std::string& text);
// Ends the log's operation: with showBox the problems box comes when errors or warnings were
// logged (never while the program is quitting).
void FinishLogOperation(bool showBox);
// Sends the messages the kept sink received to the log, in their order.
void ReplayMessages(const CMessageSink& kept, CMessageSink& to);

// The first folder of the list that exists, else the last (the option's default folder).
std::string ExistingStartFolder(const std::string& remembered, const std::string& fallback);
