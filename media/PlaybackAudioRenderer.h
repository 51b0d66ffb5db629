#pragma once
// What the audio playback thread needs of its renderer: open on a source, seek it, start and stop
// the sound of the selected stream and hand out blocks of 16-bit stereo PCM. CAudioRenderer is the
// one the preview uses; tests give the thread renderers of their own.
#include <cstdint>

#include "media/AudioPlaybackSettings.h"

class CByteStream;

class CPlaybackAudioRenderer {
public:
  virtual ~CPlaybackAudioRenderer() = default;

  // Reads from the source (not owned; null detaches the renderer from any source).
  virtual bool Open(CByteStream* source, bool probe) = 0;
  // Moves the read position to a byte position of the source.
  virtual void SeekSource(std::int64_t position) = 0;
  // Starts the chain for the output rate; false when the settings name no playable stream.
  virtual bool Start(int outputRate, int flags, const CAudioPlaybackSettings* settings) = 0;
  virtual void Stop() = 0;
  // frames stereo samples, valid until the next call; false once the stream has ended.
  virtual bool Read(std::int16_t** block, int frames) = 0;
  virtual void SelectStream(std::uint8_t streamId, std::uint8_t substreamId) = 0;
};
