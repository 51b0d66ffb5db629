#pragma once
// Why a file the user named was not written or read, in the words every command gives. A command
// that writes a whole file (a project, a colour table, a button layout, a picture, a pane layout)
// goes through platform::ReplaceFileContents, or the project save's platform::CReplacingFile; one
// that reads a file the user picked goes through platform::ReadSmallFile. Both refuse a FIFO, a
// socket, a device or a folder at once and leave errno saying so; this turns that errno into the
// reason the user reads after the command's own message, as the project save shows it.
#include <string>

// A file the user made read-only is not replaced.
inline constexpr const char* kReadOnlyFileText = "The file is read-only; it was not replaced";
// Only regular files are written and read by the file commands.
inline constexpr const char* kNotRegularUserFileText =
    "Not a regular file: a FIFO, a socket, a device or a folder is neither written nor read";

// The reason a write or read of the file at path failed with the errno value error: the file is
// read-only, it is no regular file, or the system's text (a file too large to be read: EFBIG).
std::string FileFailureReason(const std::string& path, int error);

// A command's failure message with its reason: the command's text, a blank line, then
// "<path>: <reason>" (the form of "Error saving project").
std::string WithFileFailure(const std::string& text, const std::string& path, int error);
