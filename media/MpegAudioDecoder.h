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
// The bodies live in three files: MpegAudioDecoder.cpp (object, header, layers I and II),
// MpegAudioLayer3.cpp (layer III) and MpegAudioSynthesis.cpp (the polyphase filter bank).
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
  int DecodeHuffman(const struct CMpaHuffmanTree& tree);
  void ProcessStereo(int gr, const int (*illegalLong)[22], const int (*illegalShort)[13], const int (*longFactors)[22],
                     const int (*shortFactors)[13][3]);
  void Hybrid(int gr, int ch, float (*out)[32]);
  // Synthesises one group of 32 subband samples per channel into the output at the sample index.
  void Synthesize(const float (*subbands)[32], int channels, int outputIndex);

  CMpegAudioInput* m_input = nullptr;
  CMpaBitReader m_reader;
  float m_synthesis[2][16][64] = {};
  int m_ringIndex = 0;
  float m_overlap[2][576] = {};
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
