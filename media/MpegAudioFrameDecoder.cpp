/*
 * Turns one frame in memory into stereo samples and turns the decoder's thrown codes into a result
 * of 0. Open must succeed first; until then Decode returns 0 and Skip does nothing. Both share one
 * decoder, so layer III frames must arrive in stream order.
 */
#include "media/MpegAudioFrameDecoder.h"

bool CMpegAudioFrameDecoder::Open() {
  m_decoder.reset(CreateMpegAudioDecoder());
  if (!m_decoder) return false;
  m_decoder->Reset();
  m_decoder->SetInput(&m_input);
  return true;
}

int CMpegAudioFrameDecoder::Decode(const std::uint8_t* frame, int size, std::int16_t* stereo) {
  if (!m_decoder) return 0;
  m_input.Set(frame, std::size_t(size));
  try {
    m_decoder->PrepareFrame();
    m_decoder->ReadHeader();
    CMpegAudioStreamInfo info;
    m_decoder->GetStreamInfo(&info);
    // A stereo frame goes straight to its place; a single-channel one through our buffer.
    m_decoder->SetOutput(info.stereo ? stereo : m_buffer);
    if (!m_decoder->DecodeFrame()) return 0;
    const int count = m_decoder->GetCount();
    // The count covers both channels: 2304 values are 1152 stereo samples.
    if (info.stereo) return count / 2;
    for (int i = 0; i < count; ++i) stereo[2 * i] = stereo[2 * i + 1] = m_buffer[i];
    return count;
  } catch (int) {
    return 0;
  }
}

void CMpegAudioFrameDecoder::Skip(const std::uint8_t* frame, int size) {
  if (!m_decoder) return;
  m_input.Set(frame, std::size_t(size));
  try {
    m_decoder->PrepareFrame();
    m_decoder->ReadHeader();
    // No output is needed here, as SkipFrame only reads the data.
    m_decoder->SkipFrame();
  } catch (int) {
  }
}
