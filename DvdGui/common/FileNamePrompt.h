#pragma once
// The program's own file dialog for a file to open or to save, which tests can answer.
#include <string>

class QWidget;

// A file dialog of the program's own (not the desktop's, so tests can answer it): filter in the
// form "Name (*.ext)|*.ext|...||", the default extension added to a name typed without one; a save
// dialog asks before overwriting. The chosen path, or "" on Cancel.
std::string PromptFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& defaultExtension, bool open);
