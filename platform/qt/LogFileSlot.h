#pragma once
// Where this instance writes its log: the folder QuillmoorPro in $XDG_STATE_HOME (default
// ~/.local/state), never the current folder. The first instance locks the folder's log, keeps the
// previous run's file as "quillmoor.log.1" and writes "quillmoor.log"; an instance started while
// another holds the lock writes "quillmoor-<pid>.log" beside it, so neither empties the other's.
#include <memory>
#include <string>

class QLockFile;

namespace platform {

class CLogFileSlot {
public:
  static constexpr const char* kFileName = "quillmoor.log";

  CLogFileSlot();
  ~CLogFileSlot();
  CLogFileSlot(const CLogFileSlot&) = delete;
  CLogFileSlot& operator=(const CLogFileSlot&) = delete;

  // The file to write; empty when the folder cannot be made.
  const std::string& GetPath() const { return m_path; }
  // True when this instance holds the folder's lock (it writes quillmoor.log).
  bool IsMain() const { return m_lock != nullptr; }

  // $XDG_STATE_HOME/QuillmoorPro, or ~/.local/state/QuillmoorPro.
  static std::string GetFolder();

private:
  std::unique_ptr<QLockFile> m_lock;
  std::string m_path;
};

}  // namespace platform
