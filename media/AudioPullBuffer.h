#pragma once
// Decouples the block sizes of two neighbouring audio stages: it fills itself from its source up to
// a target of block size × block count bytes and hands out whatever amount its reader asks for.
// The buffer holds the target plus the largest block its source can write, so the last block read
// before the target is reached always fits. When the source is exhausted the reader still gets the
// amount it asked for, the missing part as silence.
#include <cstdint>
#include <vector>

#include "media/AudioSource.h"

class CAudioPullBuffer {
public:
  // Drops what the buffer holds and sizes it for the source's blocks.
  void Init(CAudioSource* source, int blockSize, int blockCount);
  // Makes n bytes available at *out (valid until the next call) and returns the byte count of the
  // source's last call (0 once the source is exhausted). n must not exceed the target.
  int Read(std::uint8_t** out, int n);
  void Free();

  int GetTarget() const { return m_blockSize * m_blockCount; }

private:
  CAudioSource* m_source = nullptr;
  int m_blockCount = 0;
  int m_blockSize = 0;
  std::vector<std::uint8_t> m_buffer;
  int m_readPosition = 0;
  int m_fillLevel = 0;
  int m_lastRead = 0;
};
