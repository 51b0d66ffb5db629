#pragma once
// What the cell view asks of a preview player: open a cell's stream, show a frame, play, pause and
// choose the streams, and the state it reads back. The program's port drives the preview player; tests
// give a port of their own that answers at once.
#include <cstdint>

#include "media/PlayerEvent.h"

class CByteStream;

class CPreviewPort {
public:
  virtual ~CPreviewPort() = default;

  // The operations of CPreviewPlayer (media/PreviewPlayer.h), with its contract: the sink is called
  // on the player's threads (event 1 also on the closing thread) and never after Close returned.
  virtual bool Open(CByteStream* source, bool timing125, const std::uint8_t palette[64], CPlayerEventSink* sink) = 0;
  virtual bool Close() = 0;
  virtual std::int64_t Seek(std::int64_t position) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId) = 0;
  virtual void SelectSubpictureStream(std::uint8_t substreamId) = 0;

  virtual bool IsPlaying() const = 0;
  virtual std::uint32_t GetFrameWidth() const = 0;
  virtual std::uint32_t GetFrameHeight() const = 0;
  // Stream position of the picture shown last.
  virtual std::int64_t GetPicturePosition() const = 0;
  virtual std::uint8_t GetAudioStreamId() const = 0;
  virtual std::uint8_t GetAudioSubstreamId() const = 0;
  virtual std::int32_t GetSubpictureSubstreamId() const = 0;

  // The port over the preview player of the services in use (AppServices()), which every project's
  // views share.
  static CPreviewPort& Global();
};
