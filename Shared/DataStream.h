#pragma once
// Byte streams of project files and of binary settings values.
//
// Every fixed-size field of a project record is moved with one Transfer call, so a record's read and
// write functions mirror each other. Numbers are stored least significant byte first (the in-memory
// layout of this platform). Strings are stored as a 32-bit length L (text length + 1) followed by the
// text and its terminating zero.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <vector>

#include "Shared/FileFailure.h"
#include "platform/ReplacingFile.h"

class CMessageSink;

// The message every record reader gives for a version, count or length it cannot accept.
inline constexpr const char* kUnexpectedArchiveContent = "Unexpected archive content";

// A field a record still carries but no longer uses: written as this value, read and ignored. Both
// sides name the same constant, so the write and read functions still mirror each other.
template <typename T>
struct CRecordFiller {
  T value;
};

class CDataStream {
public:
  CDataStream() = default;
  CDataStream(const CDataStream&) = delete;
  CDataStream& operator=(const CDataStream&) = delete;
  virtual ~CDataStream() = default;

  // Moves n bytes through Read or Write, counts them and clears ok when fewer were moved.
  std::uint32_t Transfer(void* buffer, std::uint32_t n);

  // Moves one number (or any plain record) of its in-memory width.
  template <typename T>
  bool TransferValue(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return Transfer(&value, sizeof(T)) == sizeof(T);
  }

  virtual bool IsLoading() const = 0;

  std::uint64_t m_byteCount = 0;
  bool m_ok = true;

protected:
  virtual std::uint32_t DoTransfer(void* buffer, std::uint32_t n) = 0;
};

class CInStream : public CDataStream {
public:
  virtual std::uint32_t Read(void* buffer, std::uint32_t n) = 0;

  // Moves n bytes as CDataStream::Transfer does; those the stream holds in memory already (its
  // window) are copied without a call: records arrive a field of a few bytes at a time.
  std::uint32_t Transfer(void* buffer, std::uint32_t n) {
    if (n != 0 && n <= static_cast<std::size_t>(m_windowEnd - m_windowAt)) {
      std::memcpy(buffer, m_windowAt, n);
      m_windowAt += n;
      m_byteCount += n;
      return n;
    }
    return CDataStream::Transfer(buffer, n);
  }
  template <typename T>
  bool TransferValue(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return Transfer(&value, sizeof(T)) == sizeof(T);
  }
  // Total size of the source in bytes.
  virtual std::uint64_t GetSize() = 0;
  // Reads one string record. At most capacity - 1 characters and a terminator are stored (the buffer
  // is always terminated when capacity > 0); the rest of the record is skipped, never left in the
  // stream. Returns how many text characters did not fit. A length beyond the bytes left in the
  // stream, or a zero length, clears ok and reads nothing more.
  virtual std::uint32_t ReadString(char* buffer, std::uint32_t capacity);
  // Reads one string record whole. Returns false (ok cleared) on a damaged record.
  bool ReadString(std::string& text, std::uint32_t maxLength = 1u << 24);

  bool IsLoading() const override { return true; }
  std::uint64_t BytesLeft();
  // The stream holds at least n bytes more: a count read from it is checked against this before
  // anything is made for it. A source that is still being written is waited for.
  virtual bool HasBytesLeft(std::uint64_t n) { return n <= BytesLeft(); }

  // Reads a filler's bytes and drops them.
  template <typename T>
  bool TransferFiller(const CRecordFiller<T>&) {
    T ignored{};
    return TransferValue(ignored);
  }

  // Reports "Unexpected archive content" and returns false when the stream is no longer ok.
  bool CheckOk(CMessageSink& sink, std::source_location where = std::source_location::current());

  // Reads and discards n bytes; false (ok cleared) when fewer were there.
  bool Skip(std::uint64_t n);

protected:
  std::uint32_t DoTransfer(void* buffer, std::uint32_t n) override { return Read(buffer, n); }

  // The bytes a stream holds that were not read yet; Read takes from them before anything else.
  const std::uint8_t* m_windowAt = nullptr;
  const std::uint8_t* m_windowEnd = nullptr;
};

class COutStream : public CDataStream {
public:
  virtual std::uint32_t Write(const void* buffer, std::uint32_t n) = 0;
  // Writes a string record; returns the bytes of the text part written (length + 1 when complete).
  virtual std::uint32_t WriteString(const char* text);
  std::uint32_t WriteString(const std::string& text) { return WriteString(text.c_str()); }

  bool IsLoading() const override { return false; }

  // Writing also takes values that are constant or computed in place (a const member, a count).
  using CDataStream::TransferValue;
  template <typename T>
  bool TransferValue(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // An output stream only reads the bytes it is given.
    return Transfer(const_cast<T*>(&value), sizeof(T)) == sizeof(T);
  }
  template <typename T>
  bool TransferFiller(const CRecordFiller<T>& filler) {
    return TransferValue(filler.value);
  }

protected:
  std::uint32_t DoTransfer(void* buffer, std::uint32_t n) override { return Write(buffer, n); }
};

// Appends every written byte as two upper-case hex digits to a text it owns.
class CHexOutStream : public COutStream {
public:
  std::uint32_t Write(const void* buffer, std::uint32_t n) override;
  const std::string& GetText() const { return m_text; }

private:
  std::string m_text;
};

// Reads bytes back from such a text (it keeps its own copy).
class CHexInStream : public CInStream {
public:
  explicit CHexInStream(const std::string& text) : m_text(text) {}
  std::uint32_t Read(void* buffer, std::uint32_t n) override;
  std::uint64_t GetSize() override { return m_text.size() / 2; }

private:
  std::string m_text;
};

// A CInStream over a whole byte buffer (tests, records held in memory).
class CMemoryInStream : public CInStream {
public:
  CMemoryInStream(const void* data, std::size_t size)
      : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
  std::uint32_t Read(void* buffer, std::uint32_t n) override;
  std::uint64_t GetSize() override { return m_size; }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// A COutStream collecting bytes in memory.
class CMemoryOutStream : public COutStream {
public:
  std::uint32_t Write(const void* buffer, std::uint32_t n) override;
  const std::string& GetBytes() const { return m_bytes; }

private:
  std::string m_bytes;
};

// Why a path that leads to a FIFO, a device, a socket or a folder is neither read nor written as a
// project file.
inline constexpr const char* kNotRegularFileText =
    "Not a regular file: a FIFO, a device or a folder cannot be a project file";

// The project file being loaded.
class CArchiveInStream : public CInStream {
public:
  CArchiveInStream() = default;
  ~CArchiveInStream() override;
  // Opens a regular file for reading; false with the system's reason in *error.
  bool Open(const std::string& path, std::string* error);
  // Opens a file that is still being written, to be read as far as it is written: a read waits for
  // the bytes it needs, or for the end of the writing. The file written is read, whatever its name
  // leads to meanwhile.
  bool Open(const platform::CGrowingFile& file, std::string* error);
  std::uint32_t Read(void* buffer, std::uint32_t n) override;
  // Length of the file, taken when it was opened; of a file being written, once it is complete.
  std::uint64_t GetSize() override { return m_growing ? m_growing->WaitForEnd() : m_size; }
  bool HasBytesLeft(std::uint64_t n) override;
  // The file as it was when it was opened.
  const std::optional<platform::FileIdentity>& GetStamp() const { return m_stamp; }

private:
  static constexpr std::size_t kReadBlock = 64 * 1024;
  // Reads from fd (owned from now on; -1 when the open failed, errno set).
  bool Take(int fd, const platform::CGrowingFile* growing, std::string* error);
  int m_fd = -1;
  const platform::CGrowingFile* m_growing = nullptr;  // when the file is still being written
  std::optional<platform::FileIdentity> m_stamp;
  std::uint64_t m_position = 0;  // of the byte after the buffered block
  std::uint64_t m_size = 0;
  std::vector<std::uint8_t> m_buffer;  // the block read last; its unread part is the window
};

// The project file being saved. Bytes go to a temporary file in the destination's folder; Commit
// flushes, syncs and renames it over the destination only when every write succeeded, so a failed
// save never destroys the previous file (platform::CReplacingFile). Without Commit the temporary
// file is removed. A file that may not be written (made read-only), and anything but a regular file
// (kNotRegularFileText, the load's own rule), are refused at Open, before anything is written.
class CArchiveOutStream : public COutStream {
public:
  static constexpr const char* kReadOnlyText = kReadOnlyFileText;
  // The new file's name no longer led to it when it was to be put in place.
  static constexpr const char* kNewFileLostText =
      "The new file was moved or replaced during the save; nothing was put in place";

  bool Open(const std::string& path, std::string* error);
  std::uint32_t Write(const void* buffer, std::uint32_t n) override;
  // Runs task on the new file while it is written (platform::CReplacingFile::Follow); Finish waits
  // for it.
  void Follow(platform::CReplacingFile::NewFileTask task) { m_file.Follow(std::move(task)); }
  // Completes the new file beside the destination without putting it in place, so that it can be
  // read back (GetNewFilePath); false with the reason in *error when anything failed on the way.
  bool Finish(std::string* error);
  // The complete new file between Finish and Commit.
  const std::string& GetNewFilePath() const { return m_file.GetNewFilePath(); }
  // The file the destination is expected to be, unchanged; when it is not at the rename, mayReplace
  // decides (platform::CReplacingFile::ExpectDestination).
  void ExpectDestination(const platform::FileIdentity& expected, std::function<bool()> mayReplace) {
    m_file.ExpectDestination(expected, std::move(mayReplace));
  }
  // Finishes the file and puts it in place; false with the reason in *error when anything failed on
  // the way, or when mayReplace kept the destination (WasKept).
  bool Commit(std::string* error);
  // The last Commit left the destination as it was because mayReplace said so.
  bool WasKept() const { return m_kept; }
  // The file that Commit put in place (also when the folder's sync failed after the rename).
  const std::optional<platform::FileIdentity>& GetStamp() const { return m_file.GetStamp(); }

private:
  platform::CReplacingFile m_file;
  bool m_kept = false;
};
