#pragma once
// A project file opened for reading or writing. Every failure throws CArchiveException with the
// reason the user sees; a file being written replaces the old one only at Close, so a failed save
// keeps the previous file.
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
  // Finishes a file being written; throws when anything failed on the way. Once finished, further
  // calls do nothing.
  void Close();
  // The file as it was opened for reading, or as a finished write left it; nothing before.
  std::optional<platform::FileIdentity> GetStamp() const;

private:
  Mode m_mode;
  std::string m_path;
  std::unique_ptr<CArchiveInStream> m_in;
  std::unique_ptr<CArchiveOutStream> m_out;
  std::optional<platform::FileIdentity> m_written;
};
