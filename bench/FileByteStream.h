#pragma once
// A file read as a byte stream through a large buffer, as a program that decodes a file front to back
// reads it: the measurements that run as whole programs take their input this way instead of reading
// it whole first.
#include <cstdint>
#include <cstdio>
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
  std::string m_path;
  std::FILE* m_file = nullptr;
  std::vector<char> m_buffer;
  std::uint64_t m_size = 0;
};
