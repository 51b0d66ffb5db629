// CMpegAudioDecoder: layer III (side information, scale factors, Huffman decoding, requantisation,
// stereo processing, alias reduction and the hybrid filter bank).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Shared/ByteOrder.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioTables.h"

namespace {

// Bit lengths of the MPEG-1 scale factors by scalefac_compress: the first for the lower bands, the
// second for the upper ones. Code 11 gives 3 and 1.
const int kSlen[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {1, 3},
                          {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};
const int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// MPEG-2 scale factors per group: [table][long, short, mixed][group].
const int kLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};
// The scale-factor groups of MPEG-1 long blocks that scfsi may reuse.
const int kScfsiBands[5] = {0, 6, 11, 16, 21};

// Lines of the long part of a mixed block: subbands 0 and 1.
constexpr int kMixedLongLines = 36;

}  // namespace

void CMpegAudioDecoder::ReadSideInfo() {
  // A field is read through a 32-bit load at its first byte, so the four spare bytes keep a load
  // near the end inside the array.
  std::uint8_t b[36 + 4] = {};
  if (m_input->Read(b, m_sideInfoLength) < m_sideInfoLength) throw 1;
  int pos = 0;
  auto bits = [&](int n) {
    // After the shift by up to 7 at least 25 bits are valid, enough for the widest field of 12.
    // With pos 9 and n 5 the load starts at b[1], is shifted by 1 and yields stream bits 9 to 13.
    // n must not be 0, as a shift by 32 is undefined.
    const std::uint8_t* p = b + (pos >> 3);
    const std::uint32_t word = GetBigEndian32(p) << (pos & 7);
    pos += n;
    return static_cast<int>(word >> (32 - n));
  };
  CSideInfo& s = m_side;
  s = {};
  m_reservedBlockType = false;
  if (!m_lsf) {
    s.mainDataBegin = bits(9);
    s.privateBits = bits(m_channels == 1 ? 5 : 3);
    for (int ch = 0; ch < m_channels; ++ch)
      for (int g = 0; g < 4; ++g) s.scfsi[ch][g] = bits(1);
  } else {
    s.mainDataBegin = bits(8);
    s.privateBits = bits(m_channels == 1 ? 1 : 2);
  }
  for (int gr = 0; gr < (m_lsf ? 1 : 2); ++gr) {
    for (int ch = 0; ch < m_channels; ++ch) {
      CGranuleChannel& g = s.gr[gr][ch];
      g.part23Length = bits(12);
      g.bigValues = bits(9);
      // ReadHuffman doubles this count into a line index, so 288 also keeps its writes within 576
      // values.
      if (g.bigValues > 288) g.bigValues = 288;  // more lines than a granule has: a damaged frame
      g.globalGain = bits(8);
      g.scalefacCompress = bits(m_lsf ? 9 : 4);
      g.windowSwitching = bits(1) != 0;
      if (g.windowSwitching) {
        g.blockType = bits(2);
        g.mixedBlock = bits(1) != 0;
        g.tableSelect[0] = bits(5);
        g.tableSelect[1] = bits(5);
        g.tableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) g.subblockGain[w] = bits(3);
        if (g.blockType == 0) m_reservedBlockType = true;
        g.region0Count = g.blockType == 2 && !g.mixedBlock ? 8 : 7;
        g.region1Count = 20 - g.region0Count;
      } else {
        g.blockType = 0;
        g.mixedBlock = false;
        for (int r = 0; r < 3; ++r) g.tableSelect[r] = bits(5);
        g.region0Count = bits(4);
        g.region1Count = bits(3);
      }
      // MPEG-2 sends no such bit: ReadScalefactors derives the flag from scalefac_compress.
      g.preflag = m_lsf ? false : bits(1) != 0;
      g.scalefacScale = bits(1);
      g.count1TableSelect = bits(1);
    }
  }
}

void CMpegAudioDecoder::DecodeLayer3() {
  m_reader.Append(m_input, m_frameLength);
  // Thrown only after the append, so that the bytes of a refused frame have still gone to the
  // reader, where the main data of a later frame may begin.
  if (m_reservedBlockType) throw 7;
  m_reader.BeginMainData(m_side.mainDataBegin, m_frameLength);
  const int granules = m_lsf ? 1 : 2;
  for (int gr = 0; gr < granules; ++gr) DecodeGranule(gr);
  m_count = 576 * granules * m_channels;
}

// Fills the factors of one channel and, per band, the intensity position that means "no
// intensity". Bands that are not sent keep the caller's zeros. Granule 0 must be read before
// granule 1, which may reuse its factors through m_scalefac.
void CMpegAudioDecoder::ReadScalefactors(int gr, int ch, int* longFactors, int (*shortFactors)[3], int* illegalLong,
                                         int* illegalShort) {
  CGranuleChannel& g = m_side.gr[gr][ch];
  const bool isShort = IsShortBlock(g);
  if (!m_lsf) {
    const int slen1 = kSlen[g.scalefacCompress][0], slen2 = kSlen[g.scalefacCompress][1];
    if (isShort) {
      int sfb = 0;
      if (g.mixedBlock) {
        for (; sfb < 8; ++sfb) longFactors[sfb] = static_cast<int>(m_reader.GetBits(slen1));
        sfb = 3;
      }
      for (; sfb < 12; ++sfb)
        for (int w = 0; w < 3; ++w) shortFactors[sfb][w] = static_cast<int>(m_reader.GetBits(sfb < 6 ? slen1 : slen2));
      for (int w = 0; w < 3; ++w) shortFactors[12][w] = 0;
    } else {
      for (int group = 0; group < 4; ++group) {
        // Only the second granule can reuse factors; a reused group takes no bits from the stream,
        // so reading it anyway would shift everything after it.
        const bool reuse = gr == 1 && m_side.scfsi[ch][group];
        for (int sfb = kScfsiBands[group]; sfb < kScfsiBands[group + 1]; ++sfb)
          longFactors[sfb] = reuse ? m_scalefac[ch][sfb] : static_cast<int>(m_reader.GetBits(group < 2 ? slen1 : slen2));
      }
      longFactors[21] = 0;
    }
    // MPEG-1 intensity positions are illegal at 7 whatever the length.
    for (int sfb = 0; sfb < 22; ++sfb) illegalLong[sfb] = 7;
    for (int sfb = 0; sfb < 13; ++sfb) illegalShort[sfb] = 7;
    std::memcpy(m_scalefac[ch], longFactors, sizeof(int) * 22);
    return;
  }

  // MPEG-2: four groups of scale factors whose lengths come from scalefac_compress.
  int slen[4] = {}, table = 0;
  int sfc = g.scalefacCompress;
  const bool intensityChannel = ch == 1 && (m_modeExtension & 1) && m_mode == 1;
  if (intensityChannel) {
    // The low bit is the intensity scale, which ProcessStereo takes from g.scalefacCompress
    // itself; only the local copy is shifted.
    sfc >>= 1;
    if (sfc < 180) {
      // A shifted value of 150 gives lengths 150 / 36 = 4, 6 / 6 = 1 and 150 % 6 = 0.
      slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = sfc % 6, table = 3;
    } else if (sfc < 244) {
      sfc -= 180;
      slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3, table = 4;
    } else {
      sfc -= 244;
      slen[0] = sfc / 3, slen[1] = sfc % 3, table = 5;
    }
    g.preflag = false;
  } else if (sfc < 400) {
    // A value of 237 gives 14 / 5 = 2, 14 % 5 = 4, 13 >> 2 = 3 and 13 & 3 = 1 bits for the four
    // groups.
    slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3, table = 0;
    g.preflag = false;
  } else if (sfc < 500) {
    sfc -= 400;
    slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3, table = 1;
    g.preflag = false;
  } else {
    sfc -= 500;
    slen[0] = sfc / 3, slen[1] = sfc % 3, table = 2;
    g.preflag = true;
  }
  const int kind = isShort ? (g.mixedBlock ? 2 : 1) : 0;
  // The group sizes of a table add up to 21 factors for long, 36 for short and 33 for mixed
  // blocks, so 39 entries hold any of them.
  int values[39] = {}, lengths[39] = {};
  int n = 0;
  for (int group = 0; group < 4; ++group)
    for (int i = 0; i < kLsfBands[table][kind][group]; ++i, ++n) {
      values[n] = static_cast<int>(m_reader.GetBits(slen[group]));
      lengths[n] = slen[group];
    }
  n = 0;
  for (int sfb = 0; sfb < 22; ++sfb) illegalLong[sfb] = 0;
  for (int sfb = 0; sfb < 13; ++sfb) illegalShort[sfb] = 0;
  auto takeLong = [&](int sfb) {
    longFactors[sfb] = values[n];
    // The largest value of the length is the illegal one: 7 for three bits.
    illegalLong[sfb] = (1 << lengths[n]) - 1;
    ++n;
  };
  if (kind == 0) {
    for (int sfb = 0; sfb < 21; ++sfb) takeLong(sfb);
    longFactors[21] = 0;
  } else {
    int first = 0;
    if (kind == 2) {
      for (int sfb = 0; sfb < 6; ++sfb) takeLong(sfb);
      first = 3;
    }
    for (int sfb = first; sfb < 12; ++sfb) {
      for (int w = 0; w < 3; ++w, ++n) shortFactors[sfb][w] = values[n];
      // The group boundaries in the short part fall on multiples of three factors, so the three
      // windows of a band share one length and the last one read stands for all.
      illegalShort[sfb] = (1 << lengths[n - 1]) - 1;
    }
    for (int w = 0; w < 3; ++w) shortFactors[12][w] = 0;
  }
}

namespace {

// The main data read 57 bits at a time: Peek gives the bits from the position on, most significant
// first (zeros past the end); Advance moves on and throws 8 once the position passes the end.
class CMainDataBits {
public:
  explicit CMainDataBits(const CMpaBitReader& reader)
      : m_data(reader.GetData()), m_position(reader.GetPosition()), m_end(reader.GetEnd()) {}
  // The load starts at a whole byte and up to 7 bits are shifted out, hence 57 valid bits. It
  // always touches eight bytes, so the buffer must be readable beyond the end of the data.
  std::uint64_t Peek() const { return LoadBigEndian64(m_data + (m_position >> 3)) << (m_position & 7); }
  void Advance(int bits) {
    m_position += bits;
    if (m_position > m_end) throw 8;
  }
  std::int64_t GetPosition() const { return m_position; }

private:
  static std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
  }
  const std::uint8_t* m_data;
  std::int64_t m_position;
  std::int64_t m_end;
};

// A value of the big-values region from the bits after `used`: linbits more when it is 15, then a
// sign bit when it is not zero.
inline int ReadMagnitude(int value, int linbits, std::uint64_t bits, int& used) {
  // With linbits 4 and the bits 0110 1 next, 15 becomes 15 + 6 = 21, then -21, and used grows by
  // 5. The test for linbits also avoids an undefined shift by 64.
  if (linbits && value == 15) {
    value += static_cast<int>((bits << used) >> (64 - linbits));
    used += linbits;
  }
  if (value) {
    if ((bits << used) >> 63) value = -value;
    ++used;
  }
  return value;
}

}  // namespace

// Writes values up to m_nonzero[ch] and leaves the rest of the array unset. A bad code or the end
// of the data in the big-values region throws to the caller; in the count-1 region it merely ends
// the decoding.
void CMpegAudioDecoder::ReadHuffman(int gr, int ch, std::int64_t partEnd, int* values) {
  const CMpegAudioTables& t = MpegAudioTables();
  const CGranuleChannel& g = m_side.gr[gr][ch];
  const std::uint16_t* bands = t.longBands[MpaBandTableIndex(m_lsf, m_samplingIndex)];
  const int bigEnd = g.bigValues * 2;
  int region1, region2;
  if (g.windowSwitching) {
    region1 = g.blockType == 2 ? 36 : bands[8];
    region2 = 576;
  } else {
    // The counts are stored one too low: 7 and 7 put the edges at bands 8 and 16. The sums can
    // reach 24, so they are held to the last edge, 22.
    const int r1 = g.region0Count + 1, r2 = g.region0Count + g.region1Count + 2;
    region1 = bands[r1 < 22 ? r1 : 22];
    region2 = bands[r2 < 22 ? r2 : 22];
  }
  // No region may pass the big values: with bigValues 50 and edges 36 and 576 the limits are 36,
  // 100 and 100.
  const int limits[3] = {region1 < bigEnd ? region1 : bigEnd, region2 < bigEnd ? region2 : bigEnd, bigEnd};
  // Works on a copy of the position; m_reader stays where it is until DecodeGranule moves it to
  // the end of the part.
  CMainDataBits reader(m_reader);
  int i = 0;
  for (int r = 0; r < 3; ++r) {
    const CMpaHuffmanTree& tree = t.huffman[g.tableSelect[r]];
    const int linbits = t.linbits[g.tableSelect[r]];
    if (tree.tree.empty()) {
      // A table without a code stands for zeros and takes no bits.
      for (; i < limits[r]; ++i) values[i] = 0;
      continue;
    }
    // A pair takes at most 19 + 2 * (13 + 1) bits: one look at 57 covers it.
    const std::int32_t* lookup = tree.lookup.data();
    // Band edges and bigEnd are even, so a pair never straddles a limit and values[i + 1] stays in
    // the array.
    for (; i < limits[r]; i += 2) {
      const std::uint64_t bits = reader.Peek();
      int used;
      const int value = MpaDecodeHuffman(lookup, bits, used);
      // The decoded byte holds the first line in its high four bits and the second in its low
      // four. The extra bits and sign of the first precede those of the second, so the order of
      // these calls matters.
      values[i] = ReadMagnitude(value >> 4, linbits, bits, used);
      values[i + 1] = ReadMagnitude(value & 15, linbits, bits, used);
      reader.Advance(used);
    }
  }
  // Count-1 region: quadruples of -1, 0 or 1 until the part's bits are used up.
  try {
    const std::int32_t* lookup = t.count1A.lookup.data();
    while (i + 4 <= 576 && reader.GetPosition() < partEnd) {
      const std::uint64_t bits = reader.Peek();
      int used = 4;
      // Table B is the four bits inverted: 0101 gives 15 - 5 = 10, or 1010, so the first and third
      // lines are not zero. Table A overwrites used with its code length.
      const int v = g.count1TableSelect ? 15 - static_cast<int>(bits >> 60) : MpaDecodeHuffman(lookup, bits, used);
      int q[4];
      for (int k = 0; k < 4; ++k) q[k] = ReadMagnitude((v >> (3 - k)) & 1, 0, bits, used);
      reader.Advance(used);
      // A quadruple that runs past the part belongs to no one.
      if (reader.GetPosition() > partEnd) break;
      // Stored only once the whole quadruple is accepted, so a broken one leaves no trace below
      // m_nonzero.
      for (int k = 0; k < 4; ++k) values[i + k] = q[k];
      i += 4;
    }
  } catch (int) {
    // The main data ended inside a quadruple: keep what was complete.
  }
  m_nonzero[ch] = i;
}

// Reads and requantises every channel first, as joint stereo needs both spectra, then runs the
// filter bank and synthesis per granule. The channels' parts follow one another in the main data,
// so their order is fixed.
void CMpegAudioDecoder::DecodeGranule(int gr) {
  const CMpegAudioTables& t = MpegAudioTables();
  const int bandIndex = MpaBandTableIndex(m_lsf, m_samplingIndex);
  const std::uint16_t* longBands = t.longBands[bandIndex];
  const std::uint16_t* shortBands = t.shortBands[bandIndex];
  int longFactors[2][22] = {}, shortFactors[2][13][3] = {}, illegalLong[2][22] = {}, illegalShort[2][13] = {};

  for (int ch = 0; ch < m_channels; ++ch) {
    const CGranuleChannel& g = m_side.gr[gr][ch];
    const std::int64_t start = m_reader.GetPosition();
    const std::int64_t partEnd = start + g.part23Length;
    if (partEnd > m_reader.GetEnd()) throw 8;
    ReadScalefactors(gr, ch, longFactors[ch], shortFactors[ch], illegalLong[ch], illegalShort[ch]);
    // Lines up to the last one the Huffman data reaches; the rest are zero.
    int values[576];
    ReadHuffman(gr, ch, partEnd, values);
    // The next part begins here however many bits the Huffman decoder took: stuffing is skipped
    // and an overrun is undone.
    m_reader.SetPosition(partEnd);

    // Requantisation: |v|^(4/3) times 2^(q/4), q from the gains and scale factors.
    float* xr = m_spectrum[ch];
    // In quarter powers of two, one scale-factor step divides by the square root of 2, or by 2
    // with the coarser scale.
    const int factorShift = g.scalefacScale ? 4 : 2;
    const bool isShort = IsShortBlock(g);
    const int longLimit = isShort ? (g.mixedBlock ? kMixedLongLines : 0) : 576;
    const int end = m_nonzero[ch];
    auto requantise = [&](int from, int to, int q) {
      // The largest q is 255 - 210 = 45, entry 429 of the table's 448.
      const float gain = q >= CMpegAudioTables::kPow2QuarterLow ? t.pow2Quarter[q - CMpegAudioTables::kPow2QuarterLow]
                                                               : static_cast<float>(std::exp2(0.25 * q));
      for (int k = from; k < to; ++k) {
        const int v = values[k];
        const float magnitude = t.pow43[v < 0 ? -v : v] * gain;
        xr[k] = v < 0 ? -magnitude : magnitude;
      }
    };
    int i = 0;
    for (int sfb = 0; sfb < 22 && i < end && i < longLimit; ++sfb) {
      int to = longBands[sfb + 1];
      if (to > end) to = end;
      if (to > longLimit) to = longLimit;
      // A gain of 180 with factor 3, shift 2 and no pretab gives q = 180 - 210 - 6 = -36, a gain
      // of 2^-9.
      requantise(i, to, g.globalGain - 210 - factorShift * (longFactors[ch][sfb] + (g.preflag ? kPretab[sfb] : 0)));
      i = to;
    }
    if (isShort) {
      for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13 && i < end; ++sfb) {
        // Short lines lie band by band, with the full width of window 0, then 1, then 2. In a
        // mixed block i enters at 36, where short band 3 starts. A subblock gain step of 8
        // quarters divides by 4.
        const int width = shortBands[sfb + 1] - shortBands[sfb];
        for (int w = 0; w < 3 && i < end; ++w) {
          const int to = i + width < end ? i + width : end;
          requantise(i, to, g.globalGain - 210 - 8 * g.subblockGain[w] - factorShift * shortFactors[ch][sfb][w]);
          i = to;
        }
      }
    }
    // m_spectrum still holds the previous granule, and the stereo step searches for non-zero
    // lines, so the tail must be cleared.
    std::fill(xr + i, xr + 576, 0.0f);
  }

  if (m_channels == 2 && m_mode == 1) ProcessStereo(gr, illegalLong, illegalShort, longFactors, shortFactors);

  // Synthesize loads four slots at a time, so for 18 slots it reads up to index 19 of a row, and
  // the stride must allow for that.
  alignas(16) float hybrid[2][32][kGranuleStride];
  for (int ch = 0; ch < m_channels; ++ch) Hybrid(gr, ch, hybrid[ch]);
  Synthesize(&hybrid[0][0][0], kGranuleStride, 18, m_channels, gr * 576 * m_channels);
}

// Intensity stereo goes first and marks its lines; mid/side then covers the others. The positions
// are the scale factors of the right channel.
void CMpegAudioDecoder::ProcessStereo(int gr, const int (*illegalLong)[22], const int (*illegalShort)[13],
                                      const int (*longFactors)[22], const int (*shortFactors)[13][3]) {
  const CMpegAudioTables& t = MpegAudioTables();
  const int bandIndex = MpaBandTableIndex(m_lsf, m_samplingIndex);
  const std::uint16_t* longBands = t.longBands[bandIndex];
  const std::uint16_t* shortBands = t.shortBands[bandIndex];
  const bool ms = (m_modeExtension & 2) != 0;
  const bool intensity = (m_modeExtension & 1) != 0;
  float* left = m_spectrum[0];
  float* right = m_spectrum[1];
  const float root = static_cast<float>(1.0 / std::sqrt(2.0));
  const int end = m_nonzero[0] > m_nonzero[1] ? m_nonzero[0] : m_nonzero[1];
  // Lines that intensity stereo takes over; everything else gets mid/side when it is on.
  bool taken[576] = {};

  if (intensity) {
    const CMpaIntensityTables& it = MpaIntensityTables();
    const CGranuleChannel& g = m_side.gr[gr][1];
    const int scale = g.scalefacCompress & 1;
    auto apply = [&](int from, int to, int position, int illegal) {
      // Leaving early keeps the lines unmarked, so mid/side still applies to them when it is on.
      if (position == illegal) return;
      float kl, kr;
      if (!m_lsf) {
        // MPEG-1 factors can be as large as 15, but the tables have only seven entries.
        if (position > 6) return;
        kl = it.mpeg1Left[position];
        kr = it.mpeg1Right[position];
      } else {
        kl = it.lsf[scale][position & 31][0];
        kr = it.lsf[scale][position & 31][1];
      }
      for (int i = from; i < to; ++i) {
        // Here the left channel carries the common signal and the right one is silent; v is kept
        // because left[i] is overwritten first.
        const float v = left[i];
        left[i] = v * kl;
        right[i] = v * kr;
        taken[i] = true;
      }
    };
    if (IsShortBlock(g)) {
      // Each window separately: intensity above the highest band where the right channel has sound.
      const int firstShort = g.mixedBlock ? 3 : 0;
      bool shortPartSilent = true;
      for (int w = 0; w < 3; ++w) {
        int top = firstShort;
        for (int sfb = firstShort; sfb < 13; ++sfb) {
          const int width = shortBands[sfb + 1] - shortBands[sfb];
          // For band edges 12 and 16, window 2 starts at 3 * 12 + 2 * 4 = 44.
          const int base = 3 * shortBands[sfb] + w * width;
          for (int k = 0; k < width; ++k)
            if (right[base + k] != 0) top = sfb + 1;
        }
        shortPartSilent = shortPartSilent && top == firstShort;
        for (int sfb = top; sfb < 13; ++sfb) {
          const int width = shortBands[sfb + 1] - shortBands[sfb];
          const int base = 3 * shortBands[sfb] + w * width;
          // The last short band has no factor of its own and borrows the position of band 11.
          const int source = sfb < 12 ? sfb : 11;
          apply(base, base + width, shortFactors[1][source][w], illegalShort[1][source]);
        }
      }
      // The long part of a mixed block continues the intensity region downwards when the right
      // channel is silent in every window of the short part: intensity above its highest long band
      // with sound.
      if (g.mixedBlock && shortPartSilent) {
        int longEnd = 0;
        while (longBands[longEnd + 1] <= kMixedLongLines) ++longEnd;
        int top = 0;
        for (int sfb = 0; sfb < longEnd; ++sfb)
          for (int i = longBands[sfb]; i < longBands[sfb + 1]; ++i)
            if (right[i] != 0) top = sfb + 1;
        for (int sfb = top; sfb < longEnd; ++sfb)
          apply(longBands[sfb], longBands[sfb + 1], longFactors[1][sfb], illegalLong[1][sfb]);
      }
    } else {
      int top = 0;
      for (int i = 575; i >= 0; --i)
        if (right[i] != 0) {
          while (top < 22 && longBands[top + 1] <= i) ++top;
          ++top;
          break;
        }
      for (int sfb = top; sfb < 22; ++sfb) {
        // Band 21 has no factor of its own and borrows the position of band 20.
        const int source = sfb < 21 ? sfb : 20;
        apply(longBands[sfb], longBands[sfb + 1], longFactors[1][source], illegalLong[1][source]);
      }
    }
  }
  if (ms) {
    for (int i = 0; i < 576; ++i) {
      if (taken[i]) continue;
      const float m = left[i], s = right[i];
      left[i] = (m + s) * root;
      right[i] = (m - s) * root;
    }
  }
  // Both channels may now have sound up to the longer one's last line.
  m_nonzero[0] = m_nonzero[1] = end;
}
