#pragma once
// A stage of the audio chain that produces 16-bit PCM (interleaved stereo unless said otherwise):
// the audio renderer, the leveller and the resampler. Each call writes one block of the stage's own
// size; GetMaxReadBytes bounds it, so the buffer that pulls from the stage can hold any block.
#include <cstdint>

class CAudioSource {
public:
  virtual ~CAudioSource() = default;
  // Writes the next block to destination: the number of bytes written (0 when there is nothing).
  virtual int Read(std::int16_t* destination) = 0;
  // The most bytes one Read may write.
  virtual int GetMaxReadBytes() const = 0;
};
