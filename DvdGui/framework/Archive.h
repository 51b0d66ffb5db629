#pragma once
// A project file opened for reading or writing. Every failure throws CArchiveException with the
// reason the user sees; a file being written replaces the old one only at Close, so a failed save
// keeps the previous file. Before it does, the new file is read back when a check of its content is
// given, and the file in place is compared with the one expected there.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Shared/DataStream.h"

class CArchiveException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file itself could not be opened (missing, not a regular file, no access): nothing was read or
// written, and no log line said why.
class CArchiveOpenException : public CArchiveException {
public:
  using CArchiveException::CArchiveException;
};

// The file in place was not the one expected (written or replaced since it was read or saved), and the
// user kept it: nothing was replaced, and there is nothing more to say.
class CArchiveKeptException : public CArchiveException {
public:
  using CArchiveException::CArchiveException;
};

class CArchive {
public:
  enum Mode { kLoad, kStore };

  CArchive(const std::string& path, Mode mode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_mode == kLoad; }
  bool IsStoring() const { return m_mode == kStore; }
  const std::string& GetPath() const { return m_path; }
  // The stream of the project records (the model's Load and Save take these).
  CInStream* GetInStream() { return m_in.get(); }
  COutStream* GetOutStream() { return m_out.get(); }
  // Reads the new file as it is written, to its end, before it replaces anything: empty when it may,
  // else the reason why not. It runs on a thread of its own from the moment it is set; Finish waits
  // for it.
  using ContentCheck = std::function<std::string(const platform::CGrowingFile& newFile)>;
  void SetContentCheck(ContentCheck check);
  // The file to be replaced is expected to be this one, unchanged; when it is not at the rename,
  // mayReplace decides, and false keeps it (Close throws CArchiveKeptException).
  void ExpectFile(const platform::FileIdentity& expected, std::function<bool()> mayReplace);
  // Completes a file being written beside the old one and waits for the content check; throws when
  // anything failed or the check refused it (the new file is gone then). Any thread.
  void Finish();
  // Finishes a file being written (Finish, when that was not done) and puts it in place; throws when
  // anything failed on the way. Once finished, further calls do nothing. On the interface thread:
  // mayReplace may ask the user.
  void Close();
  // The file as it was opened for reading, or as a finished write left it; nothing before.
  std::optional<platform::FileIdentity> GetStamp() const;

private:
  Mode m_mode;
  std::string m_path;
  std::unique_ptr<CArchiveInStream> m_in;
  std::unique_ptr<CArchiveOutStream> m_out;
  std::string m_refusal;  // the content check's
  bool m_finished = false;
  std::optional<platform::FileIdentity> m_written;
};
