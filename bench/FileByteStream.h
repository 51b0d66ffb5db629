#pragma once
// A file read as a byte stream through a large buffer of its own, as a program that decodes a file
// front to back reads it: the measurements that run as whole programs take their input this way
// instead of reading it whole first. Positions are kept here, so Tell and a Seek within the buffer
// cost no system call.
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/vob/BlockDataStream.h"

class CFileByteStream : public CByteStream {
public:
  static constexpr std::size_t kBufferSize = std::size_t(1) << 20;

  CFileByteStream() = default;
  CFileByteStream(const CFileByteStream&) = delete;
  CFileByteStream& operator=(const CFileByteStream&) = delete;
  ~CFileByteStream() override;

  // False when the file cannot be opened.
  bool Open(const std::string& path);

  CByteStream* Clone(bool direct) const override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Seek(std::uint64_t position) override;
  std::uint64_t Tell() const override;
  std::uint64_t GetSize() const override { return m_size; }

private:
  void Close();

  std::string m_path;
  int m_fd = -1;
  std::vector<std::uint8_t> m_buffer;
  std::uint64_t m_bufferStart = 0;  // the file offset of m_buffer[0]
  std::size_t m_bufferFill = 0;     // bytes of the file in m_buffer
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;
};
