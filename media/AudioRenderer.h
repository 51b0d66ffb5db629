#pragma once
// The audio of one program stream (a cell's VOB sectors) as 16-bit stereo PCM for the preview. The
// renderer reads the stream's packets, keeps those of one audio stream (AC-3 in private stream 1,
// or MPEG-1 audio), cuts their payload into whole frames and queues them with their presentation
// times. It then lays the frames out on the stream's own clock, a chunk of about a second at a
// time: the samples of a chunk follow the advance of the packs' clock, each frame goes to the
// sample its presentation time names, gaps are silence and frames that come too late are dropped.
// The chunks pass through a pull buffer, the leveller (and a resampler when the output rate is not
// the stream's) and a last pull buffer, from which Read hands out blocks.
//
// Beyond the plain layout: a forward jump of the clock by more than 1.5 s between two packets is
// closed up (the sound goes on at the next frame instead of ending), the frames still queued when
// the stream ends are played, and Read reports the end only once the chain has handed out all the
// sound it holds. Streams other than AC-3 and MPEG audio (LPCM, DTS) cannot be started: they play
// as silence.
#include <cstdint>
#include <memory>

#include "Shared/ByteStream.h"
#include "Shared/CritSec.h"
#include "media/Ac3FrameDecoder.h"
#include "media/AudioFrameQueue.h"
#include "media/AudioLeveler.h"
#include "media/AudioPlaybackSettings.h"
#include "media/AudioPullBuffer.h"
#include "media/AudioResampler.h"
#include "media/AudioSource.h"
#include "media/MpegAudioFrameDecoder.h"
#include "media/PlaybackAudioRenderer.h"
#include "media/ProgramStreamReader.h"

class CAudioRenderer final : public CAudioSource, public CPlaybackAudioRenderer {
public:
  enum : int { kFrameAc3 = 0, kFrameMpeg = 1 };
  static constexpr int kStartDecode = 2;   // Start flag: decode (required)
  static constexpr int kStartReapply = 4;  // Start flag: take levelling and volume again at every Read
  static constexpr std::int64_t kClockRate = 27000000;     // clock ticks per second
  static constexpr std::int64_t kChunkSpan = 27000000;     // a chunk ends after a second of clock
  static constexpr std::int64_t kMaxChunkSpan = 40500000;  // 1.5 s
  static constexpr std::int64_t kLateLimit = 1000;         // ticks after which a late frame is dropped
  static constexpr int kGapSamples = 250;                  // a frame this far ahead leaves a gap
  static constexpr std::int64_t kProbeLimit = 819200;      // bytes the probe looks at

  struct CFrameInfo {
    int sampleRate = 0;
    int bitrate = 0;  // bits per second
    int channels = 0;
  };

  CAudioRenderer();
  ~CAudioRenderer() override;
  CAudioRenderer(const CAudioRenderer&) = delete;
  CAudioRenderer& operator=(const CAudioRenderer&) = delete;

  // Reads from the source (not owned) from its start; with probe the renderer chooses the first
  // audio stream and takes its sample rate as the time line's. False without a source (the
  // renderer is then detached from the one it had).
  bool Open(CByteStream* source, bool probe) override;
  void SeekSource(std::int64_t position) override { m_reader.Seek(position); }
  // True for an AC-3 pair (0xBD, 0x80..0x87) or MPEG audio (0xC0..0xDF, any substream).
  bool SetStream(std::uint8_t streamId, std::uint8_t substreamId);
  // Builds the chain for the output rate; flags kStartDecode (required) and kStartReapply.
  bool Start(int outputRate, int flags, const CAudioPlaybackSettings* settings) override;
  void Stop() override;
  // The next frames stereo samples of processed sound, valid until the next call; false once the
  // stream has ended and everything before its end has been handed out.
  bool Read(std::int16_t** block, int frames) override;
  // Switches streams while stopped or playing; the chunk clock goes on.
  void SelectStream(std::uint8_t streamId, std::uint8_t substreamId) override;
  // One chunk of PCM at the time line's rate (the first pull buffer's source).
  int FillPcm(std::int16_t* destination);
  int Read(std::int16_t* destination) override { return FillPcm(destination); }
  int GetMaxReadBytes() const override;
  // Bytes of an AC-3 frame by its sample-rate code (0..2) and frame-size code (0..37).
  static int Ac3FrameBytes(int rateCode, int sizeCode);
  // Sample rate, bitrate and channels of a frame header (AC-3 or MPEG audio).
  static bool ParseFrameHeader(int kind, const std::uint8_t* frame, CFrameInfo* info);
  // Forgets the frame being collected and the chunk clock, and reads the first packet.
  void Reset();

  CProgramStreamReader& GetReader() { return m_reader; }
  int GetTimelineRate() const { return m_timelineRate; }
  int GetFrameKind() const { return m_frameKind; }
  std::uint8_t GetStreamId() const { return m_streamId; }
  std::uint8_t GetSubstreamId() const { return m_substreamId; }

private:
  bool ReadNextPacket();
  bool PacketMatches() const;
  // Recognises frame headers in a packet's payload and collects the frames.
  void CollectFrames(const std::uint8_t* payload, int size);
  void FinishFrame();
  // Decodes a queued frame into count stereo samples at out; silence when it fails.
  void DecodeFrame(const CAudioFrameNode& frame, std::int16_t* out);
  void SkipFrame(const CAudioFrameNode& frame);
  // Lays out what is left at the end of the stream after the chunk's v samples; the new length.
  int DrainQueue(std::int16_t* destination, std::int64_t chunkStart, int v);
  void BuildChain(int outputRate);
  void FreeChain();
  void ApplyLevelling();
  void Probe();

  CProgramStreamReader m_reader;
  int m_timelineRate = 0;
  int m_frameKind = kFrameAc3;
  std::uint8_t m_substreamId = 0;
  std::uint8_t m_streamId = 0;
  std::unique_ptr<CAc3FrameDecoder> m_ac3;
  std::unique_ptr<CMpegAudioFrameDecoder> m_mpeg;
  std::unique_ptr<CAudioLeveler> m_leveler;
  CAudioPlaybackSettings m_settings;
  bool m_reapplySettings = false;

  // Frame recognition.
  bool m_frameOpen = false;
  std::int64_t m_chunkStart = 0;
  std::int64_t m_pendingTime = 0;
  bool m_pendingTimePresent = false;
  int m_frameSize = 0;
  int m_bytesMissing = 0;
  std::uint8_t m_frameBuffer[65000] = {};
  int m_bytesCollected = 0;
  int m_frameSamples = 0;
  int m_syncState = 0;
  std::uint8_t m_savedHeader[3] = {};
  int m_layer = 0;
  int m_bitrate = 0;
  std::uint8_t m_samplingIndex = 0;
  std::uint8_t m_padding = 0;

  // The current packet.
  std::uint8_t* m_payload = nullptr;
  CPesPacket m_packet;
  bool m_havePacket = false;        // read and not yet processed
  std::int64_t m_packetClock = 0;   // its clock on the renderer's time line
  std::int64_t m_packetTime = 0;    // its presentation time there (0: none; cleared once used)
  std::int64_t m_lastClock = 0;
  bool m_haveLastClock = false;
  std::int64_t m_gapOffset = 0;     // clock ticks of forward jumps closed up so far
  std::int64_t m_lastStep = 0;      // clock advance between the last two packets

  int m_startFlags = 0;
  std::unique_ptr<CAudioPullBuffer> m_firstBuffer;
  std::unique_ptr<CAudioResampler> m_resampler;
  std::unique_ptr<CAudioPullBuffer> m_secondBuffer;
  std::unique_ptr<CAudioPullBuffer> m_finalBuffer;
  std::unique_ptr<CAudioFrameQueue> m_queue;
  int m_outputRate = 0;
  bool m_endOfStream = false;

  // The part of a frame that crossed the end of the last chunk.
  int m_carryOverSamples = 0;
  std::int16_t m_decodeBuffer[2 * 1536] = {};
  int m_carryOverStart = 0;
  std::int64_t m_elapsedSpan = 0;
  std::int64_t m_samplesProduced = 0;
  std::uint64_t m_bytesDelivered = 0;  // by Read, at the output rate

  CCritSec m_lock;
};
