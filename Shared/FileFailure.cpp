/*
 * Picks the user's reason for a failed read or write, testing the specific cases before falling
 * back to the system's text.
 */
#include "Shared/FileFailure.h"

#include <cerrno>

#include "Shared/StringHelpers.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"

std::string FileFailureReason(const std::string& path, int error) {
  if (error == EACCES && platform::IsWriteProtectedFile(path)) return kReadOnlyFileText;
  if (platform::IsNotRegularFileError(error)) return kNotRegularUserFileText;
  // Error 0 reads as EIO, so a failure without an errno still gets an error's text.
  return GetErrorText(error ? error : EIO).Str();
}

std::string WithFileFailure(const std::string& text, const std::string& path, int error) {
  return text + "\n\n" + path + ": " + FileFailureReason(path, error);
}
