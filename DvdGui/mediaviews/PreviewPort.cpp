#include "DvdGui/mediaviews/PreviewPort.h"

#include "media/PreviewPlayer.h"

namespace {

class CGlobalPreviewPort final : public CPreviewPort {
public:
  bool Open(CByteStream* source, bool timing125, const std::uint8_t palette[64], CPlayerEventSink* sink) override {
    return GetPreviewPlayer().Open(source, timing125, palette, sink);
  }
  bool Close() override { return GetPreviewPlayer().Close(); }
  std::int64_t Seek(std::int64_t position) override { return GetPreviewPlayer().Seek(position); }
  void Play() override { GetPreviewPlayer().Play(); }
  void Pause() override { GetPreviewPlayer().Pause(); }
  void SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId) override {
    GetPreviewPlayer().SelectAudioStream(streamId, substreamId);
  }
  void SelectSubpictureStream(std::uint8_t substreamId) override { GetPreviewPlayer().SelectSubpictureStream(substreamId); }
  bool IsPlaying() const override { return GetPreviewPlayer().GetVideoState() == kVideoPlaying; }
  std::uint32_t GetFrameWidth() const override { return GetPreviewPlayer().GetFrameWidth(); }
  std::uint32_t GetFrameHeight() const override { return GetPreviewPlayer().GetFrameHeight(); }
  std::int64_t GetPicturePosition() const override { return GetPreviewPlayer().GetPicturePosition(); }
  std::uint8_t GetAudioStreamId() const override { return GetPreviewPlayer().GetAudioStreamId(); }
  std::uint8_t GetAudioSubstreamId() const override { return GetPreviewPlayer().GetAudioSubstreamId(); }
  std::int32_t GetSubpictureSubstreamId() const override { return GetPreviewPlayer().GetSubpictureSubstreamId(); }
};

}  // namespace

CPreviewPort& CPreviewPort::Global() {
  static CGlobalPreviewPort port;
  return port;
}
