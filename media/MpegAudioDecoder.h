#pragma once
// MPEG-1 and MPEG-2 (lower sampling frequencies) audio, layers I, II and III, decoded frame by frame
// into 16-bit PCM. The decoder pulls its bytes from an input object and writes each frame to the
// output buffer its caller sets: two channels interleaved, left first, or one channel. Errors are
// thrown as an int code and leave the decoder ready for the next frame's header:
//   1  the input delivered fewer bytes than asked for (header search, side information, frame data)
//   2  the CRC word announced by the header is missing
//   7  layer III side information with window switching and the reserved block type 0
//   8  more bits asked for than the frame or the bit reservoir holds
// Free-format streams and the unofficial MPEG-2.5 rates are not decoded; the CRC is not checked.
//
// The bodies live in four files: MpegAudioDecoder.cpp (object, header, layers I and II),
// MpegAudioLayer3.cpp (layer III up to stereo processing), MpegAudioHybrid.cpp (the layer III
// filter bank) and MpegAudioSynthesis.cpp (the polyphase filter bank).
#include <cstdint>
#include <memory>

#include "media/MpaBitReader.h"

class CMpegAudioInput {
public:
  virtual ~CMpegAudioInput() = default;
  // Copies up to n bytes; fewer than n means the input is exhausted.
  virtual int Read(void* buffer, int n) = 0;
};

struct CMpegAudioStreamInfo {
  std::int32_t bitrate;     // kbit/s
  std::int32_t sampleRate;  // Hz
  std::uint8_t layer;       // 1..3
  std::uint8_t version;     // 1 MPEG-1, 2 MPEG-2 lower sampling frequencies
  bool stereo;              // the mode is not single channel
};

class CMpegAudioDecoder {
public:
  static constexpr int kMaxSamples = 2304;  // a stereo layer II or MPEG-1 layer III frame
  // Layer III filter bank output: a granule's 18 slots of each subband, [subband][slot]; slots 18
  // and 19 are zero.
  static constexpr int kGranuleStride = 20;

  CMpegAudioDecoder();
  virtual ~CMpegAudioDecoder();
  CMpegAudioDecoder(const CMpegAudioDecoder&) = delete;
  CMpegAudioDecoder& operator=(const CMpegAudioDecoder&) = delete;

  // Not used; a shared empty record.
  virtual const void* GetInfo();
  // Clears the filter bank, the overlap and the bit reservoir; builds the shared tables once.
  virtual void Reset();
  virtual void SetInput(CMpegAudioInput* input) { m_input = input; }
  // Where DecodeFrame writes: room for kMaxSamples.
  virtual void SetOutput(std::int16_t* output) { m_output = output; }
  // Samples written by the last frame, all channels.
  virtual int GetCount() { return m_count; }
  virtual CMpegAudioStreamInfo* GetStreamInfo(CMpegAudioStreamInfo* info);
  virtual const char* GetErrorText(int code);
  virtual void PrepareFrame() {}
  // Finds and parses the next frame header, reads the CRC word and (layer III) the side information.
  virtual void ReadHeader();
  // Reads the frame's data without decoding it; layer III keeps it in the reservoir.
  virtual void SkipFrame();
  virtual bool DecodeFrame();

  // Header fields, for callers and tests.
  int GetLayer() const { return m_layer; }
  int GetChannels() const { return m_channels; }
  int GetSampleRate() const { return m_sampleRate; }
  int GetFrameLength() const { return m_frameLength; }

private:
  struct CGranuleChannel {
    int part23Length, bigValues, globalGain, scalefacCompress;
    bool windowSwitching, mixedBlock, preflag;
    int blockType;
    int tableSelect[3], subblockGain[3];
    int region0Count, region1Count;
    int scalefacScale, count1TableSelect;
  };
  struct CSideInfo {
    int mainDataBegin, privateBits;
    int scfsi[2][4];
    CGranuleChannel gr[2][2];
  };

  void ParseHeader(const std::uint8_t* h);
  void ReadSideInfo();
  void DecodeLayer1();
  void DecodeLayer2();
  void DecodeLayer3();
  void DecodeGranule(int gr);
  // Layer III steps of one granule and channel (MpegAudioLayer3.cpp).
  void ReadScalefactors(int gr, int ch, int* longFactors, int (*shortFactors)[3], int* illegalLong, int* illegalShort);
  void ReadHuffman(int gr, int ch, std::int64_t partEnd, int* values);
  void ProcessStereo(int gr, const int (*illegalLong)[22], const int (*illegalShort)[13], const int (*longFactors)[22],
                     const int (*shortFactors)[13][3]);
  void Hybrid(int gr, int ch, float (*out)[kGranuleStride]);
  static bool IsShortBlock(const CGranuleChannel& g) { return g.windowSwitching && g.blockType == 2; }
  // Synthesises a block of time slots into the output from the sample index on. The block holds,
  // channel by channel, 32 subbands of `stride` floats each, slot s of subband k at k * stride + s;
  // stride is at least the slot count rounded up to a multiple of four, and the floats past the
  // slot count are read (they must be set) but do not reach the output.
  void Synthesize(const float* block, int stride, int slots, int channels, int outputIndex);

  CMpegAudioInput* m_input = nullptr;
  CMpaBitReader m_reader;
  // Synthesis: per channel the 15 newest matrixing vectors, then room for those of a block.
  static constexpr int kHistory = 15;
  static constexpr int kMaxSlots = 36;
  alignas(16) float m_history[2][kHistory + kMaxSlots][64] = {};
  // Layer III: the second halves of the last granule's transforms, [slot][subband] per channel.
  alignas(16) float m_overlap[2][18][32] = {};
  // Layer III: the subbands whose overlap may not be zero (a multiple of four).
  int m_overlapSubbands[2] = {};
  std::int16_t* m_output = nullptr;
  int m_count = 0;

  int m_frameLength = 0;
  int m_bitrate = 0;
  int m_sampleRate = 0;
  int m_bitrateIndex = 0;
  int m_samplingIndex = 0;
  bool m_lsf = false;
  bool m_crc = false;
  int m_padding = 0;
  int m_layer = 0;
  int m_mode = 0;
  int m_modeExtension = 0;
  int m_channels = 0;
  int m_otherBits = 0;

  CSideInfo m_side = {};
  int m_sideInfoLength = 0;
  bool m_reservedBlockType = false;  // side information with window switching and block type 0
  // Layer III scale factors of the granule being decoded, kept for the next granule's reuse.
  int m_scalefac[2][39] = {};
  // Layer III spectrum of the granule being decoded.
  float m_spectrum[2][576] = {};
  // Layer III: the highest nonzero line + 1 per channel after Huffman decoding.
  int m_nonzero[2] = {};
};

// Allocates a decoder; null when out of memory.
CMpegAudioDecoder* CreateMpegAudioDecoder();
