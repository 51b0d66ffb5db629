// CMpegAudioDecoder: the object, the frame header and layers I and II.
#include "media/MpegAudioDecoder.h"

#include <cstring>
#include <new>

#include "media/MpegAudioTables.h"

namespace {

// kbit/s by version (0 MPEG-1, 1 MPEG-2), layer - 1 and bitrate index.
const int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
const int kSampleRates[3] = {44100, 48000, 32000};

// Besides the 12 sync bits this refuses layer bits 0, bitrate index 15 and sampling index 3, which
// keeps the table lookups in ParseHeader within their bounds.
bool IsHeader(const std::uint8_t* h) {
  return h[0] == 0xFF && (h[1] & 0xF0) == 0xF0 && (h[1] & 0x06) != 0 && (h[2] >> 4) != 15 && ((h[2] >> 2) & 3) != 3;
}

// Where the next header could begin in the four bytes: 1, 2 or 3, or 4 past them all.
int NextCandidate(const std::uint8_t* h) {
  // A candidate needs FF and a following byte with its high nibble set; at offset 3 the following
  // byte is not read yet, so FF alone is enough. The result is at least 1, so the search moves on
  // each time.
  if (h[1] == 0xFF && (h[2] & 0xF0) == 0xF0) return 1;
  if (h[2] == 0xFF && (h[3] & 0xF0) == 0xF0) return 2;
  if (h[3] == 0xFF) return 3;
  return 4;
}

const std::uint8_t kEmptyInfo[16] = {};

}  // namespace

CMpegAudioDecoder::CMpegAudioDecoder() = default;
CMpegAudioDecoder::~CMpegAudioDecoder() = default;

CMpegAudioDecoder* CreateMpegAudioDecoder() { return new (std::nothrow) CMpegAudioDecoder(); }

const void* CMpegAudioDecoder::GetInfo() { return kEmptyInfo; }

const char* CMpegAudioDecoder::GetErrorText(int) { return "Error"; }

void CMpegAudioDecoder::Reset() {
  // Called for its effect, so that the tables exist before the first frame.
  MpegAudioTables();
  std::memset(m_history, 0, sizeof m_history);
  std::memset(m_overlap, 0, sizeof m_overlap);
  // Zero matches the cleared overlap: Hybrid then has no old subbands to flush.
  m_overlapSubbands[0] = m_overlapSubbands[1] = 0;
  std::memset(m_scalefac, 0, sizeof m_scalefac);
  m_reader.Reset();
  m_count = 0;
}

// Reports the last parsed header, so ReadHeader comes first. Before that the initial zeros read as
// version 1 and stereo.
CMpegAudioStreamInfo* CMpegAudioDecoder::GetStreamInfo(CMpegAudioStreamInfo* info) {
  if (!info) return info;
  info->bitrate = m_bitrate;
  info->sampleRate = m_sampleRate;
  info->layer = static_cast<std::uint8_t>(m_layer);
  info->version = m_lsf ? 2 : 1;
  info->stereo = m_mode != 3;
  return info;
}

void CMpegAudioDecoder::ParseHeader(const std::uint8_t* h) {
  m_lsf = (h[1] & 0x08) == 0;
  // The layer bits count downwards: 3 is layer I, 2 is layer II and 1 is layer III.
  m_layer = 4 - ((h[1] >> 1) & 3);
  m_crc = (h[1] & 1) == 0;
  m_bitrateIndex = h[2] >> 4;
  m_samplingIndex = (h[2] >> 2) & 3;
  m_padding = (h[2] >> 1) & 1;
  m_mode = h[3] >> 6;
  m_modeExtension = (h[3] >> 4) & 3;
  m_otherBits = (h[2] & 1) << 4 | (h[3] & 0x0F);
  m_channels = m_mode == 3 ? 1 : 2;
  m_bitrate = kBitrates[m_lsf ? 1 : 0][m_layer - 1][m_bitrateIndex];
  m_sampleRate = kSampleRates[m_samplingIndex] >> (m_lsf ? 1 : 0);

  int length = 0;
  if (m_layer == 1) length = 4 * (12000 * m_bitrate / m_sampleRate) + 4 * m_padding;
  else if (m_layer == 2 || !m_lsf) length = 144000 * m_bitrate / m_sampleRate + m_padding;
  else length = 72000 * m_bitrate / m_sampleRate + m_padding;
  m_sideInfoLength = m_layer != 3 ? 0 : m_lsf ? (m_channels == 1 ? 9 : 17) : (m_channels == 1 ? 17 : 32);
  // What ReadHeader has consumed is taken off, leaving only the bytes still to read. For MPEG-1
  // layer III stereo at 128 kbit/s and 44100 Hz without a CRC that is 417 - 4 - 32 = 381.
  length -= 4 + m_sideInfoLength + (m_crc ? 2 : 0);
  // Free format (bitrate index 0) has no length of its own and is not decoded.
  m_frameLength = length > 0 && m_bitrateIndex != 0 ? length : 0;
}

void CMpegAudioDecoder::ReadHeader() {
  if (!m_input) throw 1;
  std::uint8_t h[4];
  if (m_input->Read(h, 4) < 4) throw 1;
  // Bytes that may start a header are kept and only the gap is refilled: 12 34 56 FF keeps the FF
  // and reads three more. The loop ends with a header or with the input exhausted.
  while (!IsHeader(h)) {
    const int shift = NextCandidate(h);
    std::memmove(h, h + shift, std::size_t(4 - shift));
    if (m_input->Read(h + 4 - shift, shift) < shift) throw 1;
  }
  ParseHeader(h);
  // The CRC word lies between the header and the side information, so it must be consumed here for
  // the next read to start at the right byte.
  if (m_crc) {
    std::uint8_t crc[2];
    if (m_input->Read(crc, 2) < 2) throw 2;
  }
  if (m_layer == 3) ReadSideInfo();
}

void CMpegAudioDecoder::SkipFrame() {
  if (m_layer == 3) {
    // Later frames may reach back into this data. Load would empty the reservoir and make them
    // fail.
    m_reader.Append(m_input, m_frameLength);
  } else {
    m_reader.Load(m_input, m_frameLength);
  }
}

bool CMpegAudioDecoder::DecodeFrame() {
  // Cleared first, so that a skipped or failed frame reports no samples.
  m_count = 0;
  if (!m_output) {
    SkipFrame();
    return false;
  }
  if (m_bitrateIndex == 0) {
    // Free format: the frame's end is unknown, nothing can be decoded.
    throw 8;
  }
  switch (m_layer) {
    case 1: DecodeLayer1(); break;
    case 2: DecodeLayer2(); break;
    default: DecodeLayer3(); break;
  }
  return true;
}

void CMpegAudioDecoder::DecodeLayer1() {
  const CMpegAudioTables& t = MpegAudioTables();
  m_reader.Load(m_input, m_frameLength);
  const int channels = m_channels;
  // In joint stereo the mode extension 0 to 3 gives a bound of 4, 8, 12 or 16. From the bound on,
  // both channels share one set of sample codes but keep their own scale factors.
  const int bound = channels == 2 && m_mode == 1 ? 4 * m_modeExtension + 4 : 32;
  int allocation[2][32] = {};
  float scale[2][32] = {};
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) allocation[ch][sb] = static_cast<int>(m_reader.GetBits(4));
    // The copy makes the scale factor loop read a factor for the second channel as well.
    if (sb >= bound) allocation[1][sb] = allocation[0][sb];
    for (int ch = 0; ch < channels; ++ch)
      if (allocation[ch][sb] == 15) throw 8;  // a forbidden allocation: the frame is damaged
  }
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (allocation[ch][sb]) scale[ch][sb] = t.scalefactor[m_reader.GetBits(6)];

  // [channel][subband][slot]
  alignas(16) float block[2][32][12];
  for (int s = 0; s < 12; ++s) {
    for (int sb = 0; sb < 32; ++sb) {
      for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
        const int bits = allocation[ch][sb] + 1;
        float value = 0;
        if (allocation[ch][sb]) {
          const int code = static_cast<int>(m_reader.GetBits(bits));
          // Centres the code and scales it to the step size. Allocation 1 means 2 bits: codes 0, 1
          // and 2 become -2/3, 0 and 2/3.
          value = float(code + 1 - (1 << (bits - 1))) * (2.0f / float((1 << bits) - 1));
        }
        // Written for silent subbands too, because the block starts uninitialised and Synthesize
        // reads all of it for the channels in use.
        block[ch][sb][s] = value * scale[ch][sb];
        if (sb >= bound && channels == 2) block[1][sb][s] = value * scale[1][sb];
      }
    }
  }
  Synthesize(&block[0][0][0], 12, 12, channels, 0);
  m_count = 384 * channels;
}

void CMpegAudioDecoder::DecodeLayer2() {
  const CMpegAudioTables& t = MpegAudioTables();
  m_reader.Load(m_input, m_frameLength);
  const int channels = m_channels;
  int table = 4;
  if (!m_lsf) {
    // The table depends on the rate per channel: 192 kbit/s stereo is 96 each, which takes table 1
    // at 44100 Hz but table 0 at 48000 Hz.
    const int perChannel = m_bitrate / channels;
    if (perChannel <= 48) table = m_sampleRate == 32000 ? 3 : 2;
    else if (perChannel <= 80 || m_sampleRate == 48000) table = 0;
    else table = 1;
  }
  const CMpaLayer2Allocation& a = t.layer2[table];
  const int sblimit = a.subbands;
  int bound = channels == 2 && m_mode == 1 ? 4 * m_modeExtension + 4 : 32;
  // Subbands past the limit carry no bits, so the shared range must not start beyond it.
  if (bound > sblimit) bound = sblimit;

  int allocation[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) allocation[ch][sb] = static_cast<int>(m_reader.GetBits(a.bits[sb]));
    if (sb >= bound) allocation[1][sb] = allocation[0][sb];
  }
  // Allocations, these selectors and the scale factors follow each other in the stream, each for
  // all subbands, so the three loops cannot be merged.
  int scfsi[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (allocation[ch][sb]) scfsi[ch][sb] = static_cast<int>(m_reader.GetBits(2));
  float scale[2][32][3] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (!allocation[ch][sb]) continue;
      int s[3];
      // The selector tells which of the frame's three parts share a factor: 1 joins the first two,
      // 2 all three, 3 the last two. The comma operators fix the order of the reads.
      switch (scfsi[ch][sb]) {
        case 0: s[0] = m_reader.GetBits(6), s[1] = m_reader.GetBits(6), s[2] = m_reader.GetBits(6); break;
        case 1: s[0] = s[1] = m_reader.GetBits(6), s[2] = m_reader.GetBits(6); break;
        case 2: s[0] = s[1] = s[2] = m_reader.GetBits(6); break;
        default: s[0] = m_reader.GetBits(6), s[1] = s[2] = m_reader.GetBits(6); break;
      }
      for (int p = 0; p < 3; ++p) scale[ch][sb][p] = t.scalefactor[s[p]];
    }
  }

  // [channel][subband][slot]; the subbands past the limit stay silent.
  alignas(16) float block[2][32][36];
  // Needed because subbands with allocation 0 are passed over below without a write.
  std::memset(block, 0, sizeof block);
  for (int gr = 0; gr < 12; ++gr) {
    // Each group holds three slots and each scale factor covers four groups: group 5 uses part 1
    // and fills slots 15 to 17.
    const int part = gr / 4;
    for (int sb = 0; sb < sblimit; ++sb) {
      for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
        const int code = allocation[ch][sb];
        if (!code) continue;
        const int cls = a.classes[sb][code];
        const int levels = CMpegAudioTables::kClassLevels[cls];
        const int bits = CMpegAudioTables::kClassBits[cls];
        int v[3];
        // A grouped code packs three samples into one number, so 3 levels give 27 valid codes; the
        // table unpacks them already centred.
        if (CMpegAudioTables::kClassGrouped[cls]) {
          const int grouped = static_cast<int>(m_reader.GetBits(bits));
          const std::int8_t* g = nullptr;
          if (levels == 3 && grouped < 27) g = t.group3[grouped];
          else if (levels == 5 && grouped < 125) g = t.group5[grouped];
          else if (levels == 9 && grouped < 729) g = t.group9[grouped];
          if (!g) throw 8;  // a group code past the last triple: the frame is damaged
          v[0] = g[0], v[1] = g[1], v[2] = g[2];
        } else {
          // Moves the codes around zero: with 7 levels code 0 becomes -3, and the step of 2/7
          // makes it -6/7.
          for (int k = 0; k < 3; ++k) v[k] = static_cast<int>(m_reader.GetBits(bits)) - (levels - 1) / 2;
        }
        const float step = 2.0f / float(levels);
        for (int k = 0; k < 3; ++k) {
          block[ch][sb][3 * gr + k] = float(v[k]) * step * scale[ch][sb][part];
          if (sb >= bound && channels == 2) block[1][sb][3 * gr + k] = float(v[k]) * step * scale[1][sb][part];
        }
      }
    }
  }
  // 36 slots fill the history buffer's room for a block exactly, and 36 times 32 subbands gives
  // the 1152 samples per channel.
  Synthesize(&block[0][0][0], 36, 36, channels, 0);
  m_count = 1152 * channels;
}
