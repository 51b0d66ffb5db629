/*
 * Turns a program stream into blocks of stereo PCM. Packets are cut into compressed frames, which
 * wait in a queue until FillPcm decodes them into a chunk whose length follows the stream's clock.
 * The chunks pass through a chain of pull buffers, a resampler when the rates differ, and the
 * leveller; Read draws on the far end and applies the volume. Open comes first, then Start, which
 * builds the decoders, queue and chain that Stop takes down. Parser state, timeline and chain
 * share one lock in Open, Start, Stop, Read and FillPcm.
 */
#include "media/AudioRenderer.h"

#include <algorithm>
#include <cstring>

#include "Shared/MpegProgramStream.h"

namespace {

// Substreams of private stream 1 that are taken as AC-3.
constexpr std::uint8_t kAc3First = 0x80, kAc3Last = 0x87;
// MPEG audio stream ids: 0xC0..0xDF.
constexpr std::uint8_t kMpegAudioFirst = mpegps::kMpegAudioStream, kMpegAudioLast = 0xDF;

// MPEG-1 bitrates in kbit/s by layer - 1 and index; MPEG-2 lower sampling frequencies for the probe.
const int kMpeg1Bitrates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
// The first row serves layer 1, the second both layers 2 and 3. Index 15 lies outside these tables
// and must be refused before a lookup.
const int kMpeg2Bitrates[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
const int kMpegRates[3] = {44100, 48000, 32000};
// AC-3: kbit/s by frame-size code / 2, rates by sample-rate code, channels by coding mode.
const int kAc3Bitrates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
const int kAc3Rates[3] = {48000, 44100, 32000};
// Full-range channels only; a low-frequency channel is not counted.
const int kAc3Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

// round(rate * ticks / 27 MHz) with halves rounded down.
std::int64_t TicksToSamples(std::int64_t ticks, int rate) {
  // 15000 ticks at 44100 Hz are 24.5 samples and give 24; -15000 ticks give -25, so halves go down
  // on both sides of zero.
  const std::int64_t q = std::int64_t(rate) * ticks;
  const std::int64_t d = CAudioRenderer::kClockRate;
  return q >= 0 ? (q + d / 2 - 1) / d : -((-q + d / 2) / d);
}

bool IsAc3Pair(std::uint8_t streamId, std::uint8_t substreamId) {
  return streamId == mpegps::kPrivateStream1 && substreamId >= kAc3First && substreamId <= kAc3Last;
}
bool IsMpegAudio(std::uint8_t streamId) { return streamId >= kMpegAudioFirst && streamId <= kMpegAudioLast; }

}  // namespace

CAudioRenderer::CAudioRenderer() : m_leveler(std::make_unique<CAudioLeveler>()) {}

CAudioRenderer::~CAudioRenderer() {
  Stop();
  m_reader.SetSource(nullptr);
}

bool CAudioRenderer::Open(CByteStream* source, bool probe) {
  // Stop takes m_lock again while it is held here, so the lock must allow the same thread to enter
  // it twice.
  CCritSecLock lock(m_lock);
  Stop();
  if (!m_reader.SetSource(source)) return false;
  // The seek has to come before Reset, because Reset already reads the first packet, which Probe
  // or the first chunk then uses.
  m_reader.Seek(0);
  Reset();
  m_timelineRate = 48000;
  if (probe) Probe();
  return true;
}

// Stores the pair even when it is of no known kind; the frame kind then keeps its old value and
// Start refuses to play.
bool CAudioRenderer::SetStream(std::uint8_t streamId, std::uint8_t substreamId) {
  m_streamId = streamId;
  m_substreamId = substreamId;
  if (IsAc3Pair(streamId, substreamId)) {
    m_frameKind = kFrameAc3;
    return true;
  }
  if (IsMpegAudio(streamId)) {
    m_frameKind = kFrameMpeg;
    return true;
  }
  return false;
}

void CAudioRenderer::Reset() {
  m_frameOpen = false;
  m_frameSize = m_bytesMissing = m_bytesCollected = 0;
  m_syncState = 0;
  m_chunkStart = 0;
  m_haveLastClock = false;
  m_gapOffset = 0;
  m_lastStep = 0;
  m_havePacket = false;
  // Reads one packet ahead, so the source position and the reader's timeline must be settled
  // before Reset is called.
  ReadNextPacket();
}

// Reads the next packet and maps its times onto a timeline without long jumps, by subtracting the
// sum of the jumps closed so far. A clock that runs backwards is passed on as it is and leaves
// m_lastStep alone.
bool CAudioRenderer::ReadNextPacket() {
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  if (!m_reader.ReadStreamPacket(&payload, &packet)) {
    m_havePacket = false;
    return false;
  }
  std::int64_t clock = std::int64_t(packet.systemClock) - m_gapOffset;
  // A forward jump of the clock too long for any pause between packs is a discontinuity: close it
  // up so the frames after it follow on.
  if (m_haveLastClock && clock > m_lastClock + kMaxChunkSpan) {
    // The pack is taken to follow the last one at the step between the two packs before.
    m_gapOffset += clock - m_lastClock - m_lastStep;
    clock = m_lastClock + m_lastStep;
  } else if (m_haveLastClock && clock >= m_lastClock) {
    m_lastStep = clock - m_lastClock;
  }
  m_packetClock = clock;
  // Zero means that the packet has no time, so a real time reduced by the offset is held at 1 or
  // more.
  m_packetTime = packet.presentationTime ? std::max<std::int64_t>(1, std::int64_t(packet.presentationTime) - m_gapOffset) : 0;
  m_lastClock = clock;
  m_haveLastClock = true;
  m_packet = packet;
  m_payload = payload;
  m_havePacket = true;
  return true;
}

// The substream id counts only within private stream 1; elsewhere the stream id alone decides.
bool CAudioRenderer::PacketMatches() const {
  if (m_packet.streamId != m_streamId) return false;
  return m_streamId != mpegps::kPrivateStream1 || m_packet.substreamId == m_substreamId;
}

void CAudioRenderer::FinishFrame() {
  m_frameOpen = false;
  // Push copies the bytes, so m_frameBuffer is free for the next frame. Without a queue the frame
  // is dropped.
  if (m_queue) m_queue->Push(m_frameBuffer, m_frameSize, m_pendingTime, m_pendingTimePresent, m_frameSamples);
}

// Works as a byte-driven state machine whose state lives in members, so a header or a frame body
// may be split over packets. While a frame is open its bytes are copied in bulk; otherwise each
// byte advances the search for the next header.
void CAudioRenderer::CollectFrames(const std::uint8_t* payload, int size) {
  int i = 0;
  while (i < size) {
    if (m_frameOpen) {
      const int n = std::min(m_bytesMissing, size - i);
      std::memcpy(m_frameBuffer + m_bytesCollected, payload + i, std::size_t(n));
      m_bytesCollected += n;
      m_bytesMissing -= n;
      i += n;
      if (m_bytesMissing == 0) FinishFrame();
      continue;
    }
    const std::uint8_t b = payload[i++];
    if (m_frameKind == kFrameAc3) {
      switch (m_syncState) {
        case 0: m_syncState = b == 0x0B ? 1 : 0; break;
        // A repeated 0x0B may itself begin the sync word, so 0B 0B 77 is still found.
        case 1: m_syncState = b == 0x77 ? 2 : b == 0x0B ? 1 : 0; break;
        case 2: m_savedHeader[0] = b, m_syncState = 3; break;
        case 3: m_savedHeader[1] = b, m_syncState = 4; break;
        default: {
          m_syncState = 0;
          const int rateCode = b >> 6, sizeCode = b & 63;
          // Size code 37 is the last one that halves to a valid table index, 18; rate code 3 has
          // no sample rate. The state is already 0, so a refused header resumes the search.
          if (rateCode == 3 || sizeCode >= 38) break;
          m_frameSize = Ac3FrameBytes(rateCode, sizeCode);
          const std::uint8_t header[5] = {0x0B, 0x77, m_savedHeader[0], m_savedHeader[1], b};
          std::memcpy(m_frameBuffer, header, 5);
          m_bytesCollected = 5;
          m_bytesMissing = m_frameSize - 5;
          m_frameSamples = CAc3FrameDecoder::kSamplesPerFrame;
          m_frameOpen = true;
          break;
        }
      }
    } else {
      switch (m_syncState) {
        case 0: m_syncState = b == 0xFF ? 1 : 0; break;
        case 1: {
          // MPEG-1 headers only: the sync, ID 1 and a layer.
          const int layerBits = (b >> 1) & 3;
          if ((b & 0xF8) == 0xF8 && layerBits != 0) {
            // The layer bits count backwards: 3 is layer 1, 2 is layer 2 and 1 is layer 3. A
            // second byte of 0xFD thus means layer 2.
            m_layer = 4 - layerBits;
            m_savedHeader[1] = b;
            m_syncState = 2;
          } else {
            m_syncState = b == 0xFF ? 1 : 0;
          }
          break;
        }
        default: {
          m_syncState = 0;
          const int index = b >> 4;
          m_samplingIndex = static_cast<std::uint8_t>((b >> 2) & 3);
          // Index 0 names no bitrate and index 15 is invalid, so neither gives a frame length;
          // sampling index 3 has no rate.
          if (index == 0 || index == 15 || m_samplingIndex == 3) break;
          m_bitrate = kMpeg1Bitrates[m_layer - 1][index] * 1000;
          m_padding = static_cast<std::uint8_t>((b >> 1) & 1);
          const int rate = kMpegRates[m_samplingIndex];
          // Layer 1 counts in slots of 4 bytes: 384 kbit/s at 48 kHz gives 4 * 96 = 384 bytes.
          // Layer 2 at 192 kbit/s and 48 kHz gives 144 * 192000 / 48000 = 576 bytes.
          m_frameSize = m_layer == 1 ? 4 * (12 * m_bitrate / rate + m_padding) : 144 * m_bitrate / rate + m_padding;
          m_frameBuffer[0] = 0xFF;
          m_frameBuffer[1] = m_savedHeader[1];
          m_frameBuffer[2] = b;
          m_bytesCollected = 3;
          m_bytesMissing = m_frameSize - 3;
          m_frameSamples = m_layer == 1 ? 384 : 1152;
          m_frameOpen = true;
          break;
        }
      }
    }
    // Bytes of an open frame never get here, so this runs once per frame, just after its header.
    // Clearing m_packetTime leaves later frames of the same packet without a time, and they follow
    // on.
    if (m_frameOpen) {
      // The packet's presentation time belongs to the first frame that begins in it.
      m_pendingTimePresent = m_packetTime != 0;
      m_pendingTime = m_packetTime;
      m_packetTime = 0;
      if (m_bytesMissing <= 0) FinishFrame();
    }
  }
}

// At 384 kbit/s, size code 28, a frame has 1536 bytes at 48 kHz. At 44.1 kHz the division gives
// 835 words, so code 28 means 1670 bytes and the odd code 29 one word more, 1672.
int CAudioRenderer::Ac3FrameBytes(int rateCode, int sizeCode) {
  // Twice the 16-bit words of a 1536-sample frame at the frame-size code's bitrate.
  const int bitrate = kAc3Bitrates[sizeCode / 2];
  switch (rateCode) {
    case 0: return 4 * bitrate;                                    // 48 kHz
    case 1: return 2 * (bitrate * 96000 / 44100 + (sizeCode & 1));  // 44.1 kHz
    default: return 6 * bitrate;                                   // 32 kHz
  }
}

// The first pull buffer sizes itself by this value, so FillPcm and DrainQueue must not write more.
// It covers the longest chunk span plus two stereo samples for rounding, at 4 bytes each.
int CAudioRenderer::GetMaxReadBytes() const {
  const int rate = m_timelineRate > 0 ? m_timelineRate : 48000;
  return static_cast<int>((std::int64_t(rate) * kMaxChunkSpan / kClockRate + 2) * 4);
}

// Callers zero the output beforehand, so an empty frame or a missing decoder leaves silence.
void CAudioRenderer::DecodeFrame(const CAudioFrameNode& frame, std::int16_t* out) {
  if (frame.bytes.empty()) return;
  if (m_frameKind == kFrameAc3) {
    if (m_ac3) m_ac3->Decode(frame.bytes.data(), int(frame.bytes.size()), out);
  } else if (m_mpeg) {
    m_mpeg->Decode(frame.bytes.data(), int(frame.bytes.size()), out);
  }
}

// Lets the MPEG decoder see a frame that is not played; AC-3 frames are dropped without a call.
void CAudioRenderer::SkipFrame(const CAudioFrameNode& frame) {
  if (m_frameKind == kFrameMpeg && m_mpeg && !frame.bytes.empty()) m_mpeg->Skip(frame.bytes.data(), int(frame.bytes.size()));
}

// Produces the next chunk in stereo samples of 4 bytes and returns its byte count. It gathers
// packets up to a clock limit, derives the chunk length from the clock, then places the decoded
// frames by their times over silence.
int CAudioRenderer::FillPcm(std::int16_t* destination) {
  CCritSecLock lock(m_lock);
  if (!m_queue || m_timelineRate <= 0) return 0;
  const int rate = m_timelineRate;
  // Once no carry-over is left this returns 0 bytes, which the pull buffer takes as an exhausted
  // source.
  if (m_endOfStream) {
    // Everything was laid out when the stream ended but the end of a split frame.
    const int n = m_carryOverSamples;
    if (n > 0) std::memcpy(destination, m_decodeBuffer + 2 * m_carryOverStart, std::size_t(n) * 4);
    m_carryOverSamples = 0;
    return n * 4;
  }

  // 1. Collect the frames of about a second of the clock.
  bool readFailed = false;
  for (;;) {
    if (m_havePacket) {
      if (PacketMatches()) CollectFrames(m_payload, int(m_packet.payloadSize));
      m_havePacket = false;
    }
    if (!ReadNextPacket()) {
      readFailed = true;
      break;
    }
    // The packet that ends the loop stays pending: its clock closes this chunk, and its payload is
    // collected first in the next one.
    if (m_packetClock >= m_chunkStart && m_packetClock - m_chunkStart >= kChunkSpan) break;
  }

  // 2. The chunk ends at the last clock read.
  std::int64_t chunkEnd = m_haveLastClock ? m_lastClock : m_chunkStart;
  if (readFailed) m_endOfStream = true;
  const std::int64_t chunkStart = m_chunkStart;
  std::int64_t span = std::max<std::int64_t>(0, chunkEnd - chunkStart);
  if (span > kMaxChunkSpan) span = kMaxChunkSpan;

  // 3. The chunk's length follows the clock.
  m_elapsedSpan += span;
  // Rounding the running total instead of each span keeps errors from adding up. At 44100 Hz, two
  // spans of 15000 ticks give totals of 24 and 49, hence chunks of 24 and 25 samples, where
  // rounding each alone would lose one.
  const std::int64_t total = TicksToSamples(m_elapsedSpan, rate);
  const int v = static_cast<int>(std::max<std::int64_t>(0, total - m_samplesProduced));
  m_samplesProduced = std::max(m_samplesProduced, total);
  // The chunk start never moves back; a clock that fell behind gives an empty span.
  m_chunkStart = std::max(chunkStart, chunkEnd);

  // 4. Silence, then the end of the frame split at the last chunk's end.
  std::memset(destination, 0, std::size_t(v) * 4);
  // Counts the samples already filled; frames are laid out from here on.
  int b = 0;
  if (m_carryOverSamples > 0) {
    const int n = std::min(m_carryOverSamples, v);
    std::memcpy(destination, m_decodeBuffer + 2 * m_carryOverStart, std::size_t(n) * 4);
    // If the carry-over is longer than the chunk, the rest stays for the next one. The chunk is
    // then full, so the loop below does not run and cannot overwrite m_decodeBuffer.
    m_carryOverStart += n;
    m_carryOverSamples -= n;
    b = n;
  }

  // 6. Lay the queued frames out.
  for (auto it = m_queue->begin(); it != m_queue->end() && b < v;) {
    const CAudioFrameNode& f = *it;
    const int w = f.samples;
    int position = b;
    if (f.hasTime) {
      if (f.presentationTime > chunkEnd) {
        ++it;  // for a later chunk
        continue;
      }
      if (f.presentationTime < chunkStart) {
        // Measures how far the write position is past the frame's time. A frame due 0.1 s before
        // the chunk, with 0.1 s already filled, is 0.2 s or 5400000 ticks late. Below the limit it
        // still plays, right after the last one.
        const std::int64_t lateness = chunkStart + std::int64_t(b) * kClockRate / rate - f.presentationTime;
        if (lateness >= kLateLimit) {
          SkipFrame(f);
          it = m_queue->Remove(it);
          continue;
        }
      } else {
        const std::int64_t m = TicksToSamples(f.presentationTime - chunkStart, rate);
        // Small differences are ignored and the frame joins the one before; only a gap of at least
        // kGapSamples is left as silence.
        if (m - b >= kGapSamples) position = static_cast<int>(m);
      }
    }
    // The frame begins beyond this chunk, so it stays queued for the next.
    if (position >= v) break;
    if (position + w > v) {
      // The frame crosses the chunk's end: decode it whole and keep its end for the next chunk.
      std::memset(m_decodeBuffer, 0, sizeof m_decodeBuffer);
      DecodeFrame(f, m_decodeBuffer);
      // With a chunk of 48000 samples and a 1536-sample frame at 47500, 500 samples go out now and
      // 1036 are carried over.
      const int head = v - position;
      std::memcpy(destination + 2 * position, m_decodeBuffer, std::size_t(head) * 4);
      m_carryOverStart = head;
      m_carryOverSamples = w - head;
      m_queue->Remove(it);
      break;
    }
    DecodeFrame(f, destination + 2 * position);
    b = position + w;
    it = m_queue->Remove(it);
  }
  // The drain runs after the normal layout, so it adds only what the clock's span had no room for.
  if (m_endOfStream) return DrainQueue(destination, chunkStart, v) * 4;
  return v * 4;
}

int CAudioRenderer::DrainQueue(std::int16_t* destination, std::int64_t chunkStart, int v) {
  // At the end of the stream nothing received is left behind: the end of a split frame and every
  // frame still queued follow the chunk, at their time when that leaves a gap, as far as the
  // largest chunk reaches.
  const int rate = m_timelineRate;
  // The destination has room for the largest chunk only, counted here in stereo samples.
  const int limit = GetMaxReadBytes() / 4;
  int end = v;
  if (m_carryOverSamples > 0) {
    const int n = std::min(m_carryOverSamples, limit - end);
    std::memcpy(destination + 2 * end, m_decodeBuffer + 2 * m_carryOverStart, std::size_t(std::max(n, 0)) * 4);
    end += std::max(n, 0);
    m_carryOverSamples = 0;
  }
  for (const CAudioFrameNode& f : *m_queue) {
    int position = end;
    if (f.hasTime && f.presentationTime >= chunkStart) {
      const std::int64_t m = TicksToSamples(f.presentationTime - chunkStart, rate);
      if (m - end >= kGapSamples) position = static_cast<int>(m);
    }
    // Stops at the first frame that does not fit; it and the frames behind it are discarded by the
    // Clear below.
    if (position + f.samples > limit) break;
    // Zeroes the gap and the frame's own area, since FillPcm cleared only the first v samples.
    std::memset(destination + 2 * end, 0, std::size_t(position + f.samples - end) * 4);
    DecodeFrame(f, destination + 2 * position);
    end = position + f.samples;
  }
  m_queue->Clear();
  // Counts the extra samples too, because Read compares this total with what it has handed out to
  // find the end of the sound.
  m_samplesProduced += end - v;
  return end;
}

// Builds the chain from the source outwards, because each Init asks its source for its largest
// block. The resampler and its buffer exist only when the output rate differs from the stream's.
void CAudioRenderer::BuildChain(int outputRate) {
  m_outputRate = outputRate;
  m_firstBuffer = std::make_unique<CAudioPullBuffer>();
  m_firstBuffer->Init(this, 256000, 1);
  CAudioPullBuffer* levelled = m_firstBuffer.get();
  if (outputRate != m_timelineRate) {
    m_resampler = std::make_unique<CAudioResampler>(double(outputRate) / m_timelineRate, 2, m_firstBuffer.get());
    m_resampler->Allocate();
    m_secondBuffer = std::make_unique<CAudioPullBuffer>();
    m_secondBuffer->Init(m_resampler.get(), 4096, 10);
    levelled = m_secondBuffer.get();
  }
  // SetSource resets the amount to 5 and clears the gain, so Start applies the levelling settings
  // after this method.
  m_leveler->SetSource(levelled);
  m_finalBuffer = std::make_unique<CAudioPullBuffer>();
  // The target of 2000 * 20 = 40000 bytes limits a Read to 10000 frames; the playback thread's
  // 8192 frames take 32768 bytes.
  m_finalBuffer->Init(m_leveler.get(), 2000, 20);
}

void CAudioRenderer::FreeChain() {
  if (m_resampler) m_resampler->Free();
  m_resampler.reset();
  m_firstBuffer.reset();
  m_secondBuffer.reset();
  m_finalBuffer.reset();
  // The leveller outlives the chain and would otherwise keep a pointer to a freed buffer.
  m_leveler->SetSource(nullptr);
}

void CAudioRenderer::ApplyLevelling() {
  m_leveler->SetOn(m_settings.levellingOn);
  if (m_settings.levellingOn) m_leveler->SetAmount(m_settings.levellingAmount);
}

bool CAudioRenderer::Start(int outputRate, int flags, const CAudioPlaybackSettings* settings) {
  CCritSecLock lock(m_lock);
  Stop();
  if (!settings || !(flags & kStartDecode) || outputRate <= 0 || m_timelineRate <= 0) return false;
  // Set before the stream check, so a refused stream leaves the flags set without a chain. Stop
  // copes with that, and Read returns false because there is no final buffer.
  m_startFlags = flags;
  m_settings = *settings;
  m_reapplySettings = (flags & kStartReapply) != 0;
  if (!SetStream(settings->streamId, settings->substreamId)) return false;
  m_carryOverSamples = m_carryOverStart = 0;
  m_endOfStream = false;
  m_elapsedSpan = 0;
  m_samplesProduced = 0;
  m_bytesDelivered = 0;
  // The timeline is reset before Reset reads the first packet, so that packet is already timed on
  // the new one.
  m_reader.ResetTimeline();
  Reset();
  m_ac3 = std::make_unique<CAc3FrameDecoder>();
  m_ac3->Open();
  m_mpeg = std::make_unique<CMpegAudioFrameDecoder>();
  m_mpeg->Open();
  m_queue = std::make_unique<CAudioFrameQueue>();
  BuildChain(outputRate);
  ApplyLevelling();
  return true;
}

// May be called repeatedly. The reader, the settings and the stream choice survive, so a later
// Start can go on with the same source.
void CAudioRenderer::Stop() {
  CCritSecLock lock(m_lock);
  if (m_startFlags & kStartDecode) {
    FreeChain();
    m_ac3.reset();
    m_mpeg.reset();
  }
  m_startFlags = 0;
  m_queue.reset();
}

// Hands out a block inside the final buffer, which stays valid until the next call. The result
// tells whether the block still holds sound, not whether it was filled; past the end it is
// silence.
bool CAudioRenderer::Read(std::int16_t** block, int frames) {
  CCritSecLock lock(m_lock);
  if (!m_finalBuffer || !block || frames <= 0) return false;
  if (m_reapplySettings) ApplyLevelling();
  std::uint8_t* bytes = nullptr;
  m_finalBuffer->Read(&bytes, frames * 4);
  std::int16_t* samples = reinterpret_cast<std::int16_t*>(bytes);
  if (m_settings.volumeOn) {
    for (int i = 0; i < 2 * frames; ++i) {
      // Scaled in place, which is possible because the buffer hands out each byte once. At 150
      // percent a sample of 30000 becomes 45000 and is clamped to 32767.
      const std::int64_t scaled = std::int64_t(samples[i]) * m_settings.volume / 100;
      samples[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767));
    }
  }
  *block = samples;
  // The block has sound while the stream goes on, or while what the chain received from the
  // renderer has not all been handed out yet.
  std::uint64_t received = std::uint64_t(m_samplesProduced) * 4;
  if (m_outputRate != m_timelineRate && m_timelineRate > 0)
    received = std::uint64_t(double(received) * m_outputRate / m_timelineRate);
  // The leveller returns full blocks even past the end, so the end is found by counting. With
  // 100000 bytes received and blocks of 32768, the fourth starts at 98304 and still counts as
  // sound; the fifth does not. The pull above must come first, as it can update both totals.
  const bool sound = !m_endOfStream || m_bytesDelivered < received;
  m_bytesDelivered += std::uint64_t(frames) * 4;
  return sound;
}

void CAudioRenderer::SelectStream(std::uint8_t streamId, std::uint8_t substreamId) {
  SetStream(streamId, substreamId);
  // Queued and half-collected frames belong to the old stream and may need the other decoder. The
  // carry-over is already decoded and still plays.
  if (m_queue) m_queue->Clear();
  m_frameOpen = false;
  m_frameSize = m_bytesMissing = 0;
  m_syncState = 0;
}

// Reads up to byte 6 for AC-3 and byte 3 for MPEG audio, so the caller must pass at least 7 or 4
// bytes.
bool CAudioRenderer::ParseFrameHeader(int kind, const std::uint8_t* frame, CFrameInfo* info) {
  if (!frame || !info) return false;
  if (kind == kFrameAc3) {
    if (frame[0] != 0x0B || frame[1] != 0x77) return false;
    const int rateCode = frame[4] >> 6, sizeCode = frame[4] & 63;
    if (rateCode == 3 || sizeCode >= 38) return false;
    info->sampleRate = kAc3Rates[rateCode];
    info->bitrate = kAc3Bitrates[sizeCode / 2] * 1000;
    info->channels = kAc3Channels[frame[6] >> 5];
    return true;
  }
  if (frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return false;
  const bool lsf = (frame[1] & 0x08) == 0;
  const int layer = 4 - ((frame[1] >> 1) & 3);
  const int index = frame[2] >> 4, rateIndex = (frame[2] >> 2) & 3;
  // Refuses layer bits of 0, which come out as layer 4, along with table indexes that have no
  // entry and headers whose upper ID bit is clear.
  if (layer == 4 || index == 15 || rateIndex == 3 || (frame[1] & 0x10) == 0) return false;
  info->bitrate = (lsf ? kMpeg2Bitrates[layer == 1 ? 0 : 1][index] : kMpeg1Bitrates[layer - 1][index]) * 1000;
  // The lower sampling frequencies are half the table's: 44100 becomes 22050.
  info->sampleRate = kMpegRates[rateIndex] >> (lsf ? 1 : 0);
  info->channels = (frame[3] >> 6) == 3 ? 1 : 2;
  return true;
}

// Finds the stream's sample rate by parsing frames of the first audio stream it meets, until the
// rate holds steady, the probe limit is reached or the packets end. It starts with the packet
// Reset has read ahead.
void CAudioRenderer::Probe() {
  // Find the first audio stream.
  bool chosen = false;
  CAudioFrameQueue frames;
  m_queue.reset();
  int previousRate = 48000, sameInARow = 0, lastRate = 0;
  while (m_havePacket && m_reader.Tell() < kProbeLimit) {
    if (!chosen) {
      const auto streamId = static_cast<std::uint8_t>(m_packet.streamId);
      const auto substreamId = static_cast<std::uint8_t>(m_packet.substreamId);
      if (IsAc3Pair(streamId, substreamId) || IsMpegAudio(streamId)) chosen = SetStream(streamId, substreamId);
    }
    if (chosen && PacketMatches()) {
      // A fresh queue per packet means each frame is examined once; one split over packets appears
      // in the packet that completes it.
      m_queue = std::make_unique<CAudioFrameQueue>();
      CollectFrames(m_payload, int(m_packet.payloadSize));
      bool settled = false;
      for (const CAudioFrameNode& f : *m_queue) {
        CFrameInfo info;
        if (!ParseFrameHeader(m_frameKind, f.bytes.data(), &info)) continue;
        // The count starts against 48000, so ten 48 kHz frames settle the rate, while 44.1 kHz
        // needs eleven because the first one resets the count.
        sameInARow = info.sampleRate == previousRate ? sameInARow + 1 : 0;
        previousRate = lastRate = info.sampleRate;
        if (sameInARow >= 10) settled = true;
      }
      m_queue.reset();
      if (settled) break;
    }
    if (!ReadNextPacket()) break;
  }
  // Without a readable frame the 48000 set by Open remains.
  if (lastRate > 0) m_timelineRate = lastRate;
  // Playing starts from the beginning again.
  m_reader.Seek(0);
  m_reader.ResetTimeline();
  Reset();
}
