#include "DvdGui/mediaviews/PreviewPort.h"

#include "DvdGui/common/AppServices.h"
#include "media/PreviewPlayer.h"

namespace {

// The port over the preview player of the services in use.
class CGlobalPreviewPort final : public CPreviewPort {
public:
  bool Open(CByteStream* source, bool timing125, const std::uint8_t palette[64], CPlayerEventSink* sink) override {
    return Player().Open(source, timing125, palette, sink);
  }
  // A port closed after the services that played through it went (a view deleted late) has nothing
  // to close: no player is made for it.
  bool Close() override { return !AppServices().HasPreviewPlayer() || Player().Close(); }
  std::int64_t Seek(std::int64_t position) override { return Player().Seek(position); }
  void Play() override { Player().Play(); }
  void Pause() override { Player().Pause(); }
  void SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId) override {
    Player().SelectAudioStream(streamId, substreamId);
  }
  void SelectSubpictureStream(std::uint8_t substreamId) override { Player().SelectSubpictureStream(substreamId); }
  bool IsPlaying() const override { return Player().GetVideoState() == kVideoPlaying; }
  std::uint32_t GetFrameWidth() const override { return Player().GetFrameWidth(); }
  std::uint32_t GetFrameHeight() const override { return Player().GetFrameHeight(); }
  std::int64_t GetPicturePosition() const override { return Player().GetPicturePosition(); }
  std::uint8_t GetAudioStreamId() const override { return Player().GetAudioStreamId(); }
  std::uint8_t GetAudioSubstreamId() const override { return Player().GetAudioSubstreamId(); }
  std::int32_t GetSubpictureSubstreamId() const override { return Player().GetSubpictureSubstreamId(); }

private:
  static CPreviewPlayer& Player() { return AppServices().PreviewPlayer(); }
};

}  // namespace

CPreviewPort& CPreviewPort::Global() {
  static CGlobalPreviewPort port;
  return port;
}
