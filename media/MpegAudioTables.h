#pragma once
// Tables of MPEG audio decoding shared by every decoder in the process, built once (thread-safe)
// on first use: the values the standards tabulate (Huffman codes, scale-factor bands, layer II
// allocation, the synthesis window) and those the decoder derives from formulas.
#include <cstdint>
#include <vector>

// A Huffman code of layer III as a binary tree: node n has children tree[2n] and tree[2n + 1]; a
// child below 0 is a leaf holding the value -(child + 1), a child of 0 is a code that does not exist.
// lookup decodes by table: its first 256 entries take the next eight bits; an entry of 0 or more is
// a value in the low 16 bits and its code length above them, -1 a code that does not exist, and
// below that -(e + 2) where e >> 4 is where a second table starts and e & 15 how many further bits
// index it (its entries are values and lengths counted after the first eight bits, or -1).
struct CMpaHuffmanTree {
  std::vector<std::int16_t> tree;
  std::vector<std::int32_t> lookup;
};

// The value whose code starts `bits` (most significant first, at least 19 valid), and the code's
// length; throws 8 for a code that does not exist.
inline int MpaDecodeHuffman(const std::int32_t* lookup, std::uint64_t bits, int& length) {
  std::int32_t entry = lookup[bits >> 56];
  if (entry >= 0) {
    length = entry >> 16;
    return entry & 0xFFFF;
  }
  if (entry == -1) throw 8;
  const int second = -(entry + 2);
  entry = lookup[(second >> 4) + static_cast<int>((bits << 8) >> (64 - (second & 15)))];
  if (entry < 0) throw 8;
  length = 8 + (entry >> 16);
  return entry & 0xFFFF;
}

struct CMpaLayer2Allocation {
  int subbands;            // sblimit
  std::uint8_t bits[32];   // nbal per subband
  // Quantisation class per subband and allocation code (1..15); index into the class tables.
  std::uint8_t classes[32][16];
};

struct CMpegAudioTables {
  // Layers I and II.
  float scalefactor[64];                 // 2^(1 - i/3), the last entry 0
  std::int8_t group3[27][3], group5[125][3], group9[729][3];
  CMpaLayer2Allocation layer2[5];        // B.2a, B.2b, B.2c, B.2d and the MPEG-2 table
  // Quantisation classes of layer II: levels, bits per code, and grouping.
  static constexpr int kClassLevels[17] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
  static constexpr int kClassBits[17] = {5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static constexpr bool kClassGrouped[17] = {true, true, false, true, false, false, false, false, false,
                                             false, false, false, false, false, false, false, false};

  // Layer III.
  float pow43[8207];                     // |x|^(4/3)
  // 2^(q/4) for the requantisation exponents q from kPow2QuarterLow on.
  static constexpr int kPow2QuarterLow = -384;
  float pow2Quarter[448];
  CMpaHuffmanTree huffman[32];           // big-value tables by table_select (tables 4 and 14 empty)
  int linbits[32];
  CMpaHuffmanTree count1A;               // quadruples, table A (B is four bits inverted)
  std::uint16_t longBands[6][23];        // scale-factor band edges by sample rate index
  std::uint16_t shortBands[6][14];
  double imdctShort[6][12];              // cos(pi/24 (2i + 1 + 6)(2k + 1))
  double window[4][36];                  // long, start, short (12 values), stop
  // The products of cosine and short window in single precision, as the filter bank applies them.
  alignas(32) float imdctShortWindowed[6][12];
  // The fast long-block transform (MpegAudioHybrid.cpp): cos(pi/9 (n + 1/2) m) for n = 0..3,
  // 1 / (2 cos(pi (2n + 1) / 36)), and per block type the window times the sign of the output and
  // 1 / (2 cos(pi (2n + 1) / 72)) of the transform value n it takes.
  float imdctCos9[4][9];
  float imdctOddScale[9];
  float imdctWindow[4][36];
  float aliasCs[8], aliasCa[8];

  // Synthesis: the window D of the standard scaled to 16-bit output.
  alignas(16) float synthesisWindow[512];
};

const CMpegAudioTables& MpegAudioTables();

// Intensity-stereo factors of layer III, built on their first use.
struct CMpaIntensityTables {
  float mpeg1Left[7], mpeg1Right[7];  // is_pos 0..6
  float lsf[2][32][2];                // [intensity_scale][is_pos][left, right]
};
const CMpaIntensityTables& MpaIntensityTables();

// Scale-factor band tables are ordered 44.1, 48, 32 kHz (MPEG-1) then 22.05, 24, 16 kHz (MPEG-2).
inline int MpaBandTableIndex(bool lsf, int samplingIndex) { return (lsf ? 3 : 0) + samplingIndex; }
