#include "DvdGui/mediaviews/PreviewPort.h"

#include "media/PreviewPlayer.h"

namespace {

class CGlobalPreviewPort final : public CPreviewPort {
public:
  bool Open(CByteStream* source, bool timing125, const std::uint8_t palette[64], CPlayerEventSink* sink) override {
    return g_previewPlayer.Open(source, timing125, palette, sink);
  }
  bool Close() override { return g_previewPlayer.Close(); }
  std::int64_t Seek(std::int64_t position) override { return g_previewPlayer.Seek(position); }
  void Play() override { g_previewPlayer.Play(); }
  void Pause() override { g_previewPlayer.Pause(); }
  void SelectAudioStream(std::uint8_t streamId, std::uint8_t substreamId) override {
    g_previewPlayer.SelectAudioStream(streamId, substreamId);
  }
  void SelectSubpictureStream(std::uint8_t substreamId) override { g_previewPlayer.SelectSubpictureStream(substreamId); }
  bool IsPlaying() const override { return g_previewPlayer.GetVideoState() == kVideoPlaying; }
  std::uint32_t GetFrameWidth() const override { return g_previewPlayer.GetFrameWidth(); }
  std::uint32_t GetFrameHeight() const override { return g_previewPlayer.GetFrameHeight(); }
  std::int64_t GetPicturePosition() const override { return g_previewPlayer.GetPicturePosition(); }
  std::uint8_t GetAudioStreamId() const override { return g_previewPlayer.GetAudioStreamId(); }
  std::uint8_t GetAudioSubstreamId() const override { return g_previewPlayer.GetAudioSubstreamId(); }
  std::int32_t GetSubpictureSubstreamId() const override { return g_previewPlayer.GetSubpictureSubstreamId(); }
};

}  // namespace

CPreviewPort& CPreviewPort::Global() {
  static CGlobalPreviewPort port;
  return port;
}
