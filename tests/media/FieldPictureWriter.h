#pragma once
// A small writer of MPEG-2 video elementary streams coded as field pictures (4:2:0, interlaced,
// every frame two fields, the top field first), for comparing decoders on what no packaged encoder
// here writes: I fields coded from a picture's lines of one parity with real DCT coefficients, and
// P fields whose macroblocks are skipped, predicted with field vectors from either parity (the
// second field of a frame also from the first field of the same frame), predicted in two 16x8
// halves, predicted with residual coefficients, or coded intra. The residuals are arbitrary: a
// decoder only has to agree with another on what the stream says. The writer uses its own code
// tables, written out from the standard's, independent of the decoder's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/IdctAccuracy.h"

namespace videotest {

class CFieldPictureWriter {
public:
  // width a multiple of 16, height of 32; seed chooses the macroblocks of the P fields.
  CFieldPictureWriter(int width, int height, unsigned seed) : m_width(width), m_height(height), m_state(seed) {
    StartCode(0xB3);  // sequence header
    Put(width, 12), Put(height, 12), Put(2, 4), Put(3, 4);  // 4:3, 25 frames/s
    Put(20000, 18), Put(1, 1), Put(112, 10), Put(0, 1), Put(0, 1), Put(0, 1);
    StartCode(0xB5);  // sequence extension: main profile at main level, interlaced, 4:2:0
    Put(1, 4), Put(0x48, 8), Put(0, 1), Put(1, 2), Put(0, 2), Put(0, 2), Put(0, 12), Put(1, 1);
    Put(0, 8), Put(0, 1), Put(0, 2), Put(0, 5);
  }

  // A field of the lines of `parity` (0 top, 1 bottom) of picture (yuv420p of the stream's size),
  // every macroblock intra. A frame that begins with an I field begins a closed group of pictures.
  void IntraField(const std::uint8_t* picture, int parity, int temporalReference) {
    if (parity == 0) {
      StartCode(0xB8);
      Put(0, 1), Put(0, 5), Put(0, 6), Put(1, 1), Put(0, 6), Put(0, 6), Put(1, 1), Put(0, 1);
    }
    PictureHeader(1, parity, temporalReference);
    for (int row = 0; row < m_height / 32; ++row) {
      Slice(row);
      for (int column = 0; column < m_width / 16; ++column) {
        AddressIncrement(1);
        Put(1, 1);  // macroblock_type: intra
        IntraBlocks(picture, parity, column, row);
      }
    }
  }

  // A P field of the lines of `parity`; intra macroblocks are coded from picture.
  void PredictedField(const std::uint8_t* picture, int parity, int temporalReference) {
    PictureHeader(2, parity, temporalReference);
    const int columns = m_width / 16;
    for (int row = 0; row < m_height / 32; ++row) {
      Slice(row);
      int pending = 1;  // the address increment of the next coded macroblock
      for (int column = 0; column < columns; ++column) {
        // The first and the last macroblock of a slice are never skipped.
        const unsigned kind = Next() % 8;
        if (kind == 0 && column > 0 && column < columns - 1 && pending < 8) {
          // Skipped: the zero vector from the field of the same parity; the predictors reset.
          ++pending;
          m_dc[0] = m_dc[1] = m_dc[2] = 128;
          m_pmv[0][0] = m_pmv[0][1] = m_pmv[1][0] = m_pmv[1][1] = 0;
          continue;
        }
        AddressIncrement(pending);
        pending = 1;
        if (kind == 1) {
          Put(3, 5);  // macroblock_type 00011: intra
          IntraBlocks(picture, parity, column, row);
          m_pmv[0][0] = m_pmv[0][1] = m_pmv[1][0] = m_pmv[1][1] = 0;
        } else if (kind == 2) {
          Put(1, 2);  // 01: no motion (the zero vector, same parity), coded
          m_dc[0] = m_dc[1] = m_dc[2] = 128;
          m_pmv[0][0] = m_pmv[0][1] = m_pmv[1][0] = m_pmv[1][1] = 0;
          ResidualBlocks();
        } else {
          const bool coded = kind >= 6;
          Put(coded ? "1" : "001");  // motion, coded; motion, not coded
          m_dc[0] = m_dc[1] = m_dc[2] = 128;
          if (kind == 3 || kind == 6) {
            Put(2, 2);  // field_motion_type 10: two 16x8 halves, each with its own field
            for (int half = 0; half < 2; ++half) {
              Put(static_cast<int>(Next() % 2), 1);  // motion_vertical_field_select
              Vector(half, column * 16, row * 16 + 8 * half, 8);
            }
          } else {
            Put(1, 2);  // 01: one field vector
            Put(static_cast<int>(Next() % 2), 1);
            Vector(0, column * 16, row * 16, 16);
            m_pmv[1][0] = m_pmv[0][0];
            m_pmv[1][1] = m_pmv[0][1];
          }
          if (coded) ResidualBlocks();
        }
      }
    }
  }

  // The stream with its sequence end code.
  std::vector<std::uint8_t> Finish() {
    StartCode(0xB7);
    return m_bytes;
  }

private:
  void Put(int value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (m_bitCount == 0) m_bytes.push_back(0);
      if ((value >> b) & 1) m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> m_bitCount);
      m_bitCount = (m_bitCount + 1) & 7;
    }
  }
  // A code given as its '0'/'1' characters.
  void Put(const char* code) {
    for (const char* c = code; *c; ++c) Put(*c == '1', 1);
  }
  void StartCode(int code) {
    m_bitCount = 0;  // zero bits up to the byte boundary
    for (int b : {0, 0, 1, code}) m_bytes.push_back(static_cast<std::uint8_t>(b));
  }
  unsigned Next() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 8;
  }

  void PictureHeader(int type, int parity, int temporalReference) {
    StartCode(0x00);
    Put(temporalReference, 10), Put(type, 3), Put(0xFFFF, 16);
    if (type == 2) Put(0, 1), Put(7, 3);  // full_pel_forward_vector, forward_f_code (MPEG-2: 111)
    Put(0, 1);                            // extra_bit_picture
    StartCode(0xB5);                      // picture coding extension
    Put(8, 4);
    Put(type == 2 ? kFCode : 15, 4), Put(type == 2 ? kFCode : 15, 4), Put(15, 4), Put(15, 4);
    Put(0, 2);               // intra_dc_precision: 8 bits
    Put(parity + 1, 2);      // picture_structure
    Put(0, 1), Put(0, 1);    // top_field_first (0 in field pictures), frame_pred_frame_dct
    Put(0, 1), Put(0, 1);    // concealment_motion_vectors, q_scale_type
    Put(0, 1), Put(0, 1);    // intra_vlc_format, alternate_scan
    Put(0, 1), Put(0, 1);    // repeat_first_field, chroma_420_type
    Put(0, 1), Put(0, 1);    // progressive_frame, composite_display_flag
  }

  void Slice(int row) {
    StartCode(row + 1);
    m_quantiserCode = 3 + static_cast<int>(Next() % 6);
    Put(m_quantiserCode, 5), Put(0, 1);
    m_dc[0] = m_dc[1] = m_dc[2] = 128;
    m_pmv[0][0] = m_pmv[0][1] = m_pmv[1][0] = m_pmv[1][1] = 0;
  }

  void AddressIncrement(int increment) {
    static const char* const kCodes[] = {"",        "1",        "011",      "010",     "0011", "0010",
                                         "00011",   "00010",    "0000111",  "0000110"};
    Put(kCodes[increment]);
  }

  // One vector of a field macroblock region `lines` high at (x, y) of the field: chosen so that
  // every sample it reads lies inside the reference field, coded against the predictor.
  void Vector(int index, int x, int y, int lines) {
    const int range = 16 << (kFCode - 1);  // vectors lie in -range..range-1 half samples
    int v[2];
    const int limits[2][2] = {{-2 * x, 2 * (m_width - 16 - x) - 1}, {-2 * y, 2 * (m_height / 2 - lines - y) - 1}};
    for (int c = 0; c < 2; ++c) {
      const int low = std::max(limits[c][0], -range), high = std::min(limits[c][1], range - 1);
      v[c] = low + static_cast<int>(Next() % static_cast<unsigned>(high - low + 1));
    }
    for (int c = 0; c < 2; ++c) {
      int delta = v[c] - m_pmv[index][c];
      if (delta < -range) delta += 2 * range;
      if (delta > range - 1) delta -= 2 * range;
      MotionCode(delta);
      m_pmv[index][c] = v[c];
    }
  }

  void MotionCode(int delta) {
    static const char* const kCodes[] = {"1",          "01",         "001",        "0001",      "000011",
                                         "0000101",    "0000100",    "0000011",    "000001011", "000001010",
                                         "000001001",  "0000010001", "0000010000", "0000001111", "0000001110",
                                         "0000001101", "0000001100"};
    const int rSize = kFCode - 1;
    if (delta == 0) {
      Put(kCodes[0]);
      return;
    }
    const int magnitude = std::abs(delta) - 1;
    Put(kCodes[(magnitude >> rSize) + 1]);
    Put(delta < 0, 1);
    Put(magnitude & ((1 << rSize) - 1), rSize);
  }

  // The six blocks of an intra macroblock from the field's samples.
  void IntraBlocks(const std::uint8_t* picture, int parity, int column, int row) {
    const int chromaWidth = m_width / 2;
    const std::uint8_t* planes[3] = {picture, picture + m_width * m_height, picture + m_width * m_height * 5 / 4};
    for (int b = 0; b < 6; ++b) {
      const int component = b < 4 ? 0 : b - 3;
      const int stride = component == 0 ? m_width : chromaWidth;
      const int x = component == 0 ? column * 16 + 8 * (b & 1) : column * 8;
      const int y = component == 0 ? row * 16 + 8 * (b >> 1) : row * 8;  // field lines
      std::int16_t samples[64], coefficients[64];
      for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) samples[8 * r + i] = planes[component][(2 * (y + r) + parity) * stride + x + i];
      CIdctAccuracy::ForwardDct(samples, coefficients);
      // DC at 8-bit precision, then the AC levels for the default intra matrix.
      const int dc = static_cast<int>(std::lround(coefficients[0] / 8.0));
      DcDifference(component, dc - m_dc[component]);
      m_dc[component] = dc;
      std::int16_t levels[64] = {};
      const int scale = 2 * m_quantiserCode;
      for (int i = 1; i < 64; ++i) {
        const int j = kZigZag[i];
        const double level = 16.0 * coefficients[j] / (kIntraMatrix[j] * scale);
        levels[i] = static_cast<std::int16_t>(std::lround(level));
      }
      Coefficients(levels, 1, false);
    }
  }

  // Blocks of a predicted macroblock: a coded block pattern and a few small arbitrary levels.
  void ResidualBlocks() {
    static const struct {
      const char* code;
      int pattern;
    } kPatterns[] = {{"001100", 63}, {"111", 60}, {"1101", 4}, {"1010", 32}, {"1011", 16}, {"10010", 48}};
    const auto& p = kPatterns[Next() % 6];
    Put(p.code);
    for (int b = 0; b < 6; ++b) {
      if (!(p.pattern & (32 >> b))) continue;
      std::int16_t levels[64] = {};
      const int count = 1 + static_cast<int>(Next() % 5);
      for (int k = 0; k < count; ++k) {
        const int at = static_cast<int>(Next() % 20);
        levels[at] = static_cast<std::int16_t>((1 + static_cast<int>(Next() % 4)) * (Next() % 2 ? 1 : -1));
      }
      if (Next() % 8 == 0) levels[40] = 60;  // an escape now and then
      Coefficients(levels, 0, true);
    }
  }

  void DcDifference(int component, int difference) {
    static const char* const kLuma[] = {"100",     "00",       "01",        "101",       "110",       "1110",
                                        "11110",   "111110",   "1111110",   "11111110",  "111111110", "111111111"};
    static const char* const kChroma[] = {"00",       "01",        "10",         "110",        "1110",     "11110",
                                          "111110",   "1111110",   "11111110",   "111111110",  "1111111110",
                                          "1111111111"};
    int size = 0;
    while ((std::abs(difference) >> size) != 0) ++size;
    Put(component == 0 ? kLuma[size] : kChroma[size]);
    if (size > 0) Put(difference > 0 ? difference : difference + (1 << size) - 1, size);
  }

  // Run-level codes of the levels (scan order) from position `from`, then the end of block. A
  // non-intra block's first coefficient (0, +-1) takes the short code "1s".
  void Coefficients(const std::int16_t* levels, int from, bool nonIntra) {
    static const struct {
      int run, level;
      const char* code;
    } kCodes[] = {{0, 1, "11"},     {1, 1, "011"},     {0, 2, "0100"},    {2, 1, "0101"},   {0, 3, "00101"},
                  {3, 1, "00111"},  {4, 1, "00110"},   {1, 2, "000110"},  {5, 1, "000111"}, {6, 1, "000101"},
                  {7, 1, "000100"}, {0, 4, "0000110"}, {2, 2, "0000100"}, {8, 1, "0000111"}, {9, 1, "0000101"},
                  {0, 5, "00100110"}};
    int run = 0;
    bool first = true;
    for (int i = from; i < 64; ++i) {
      const int level = levels[i];
      if (level == 0) {
        ++run;
        continue;
      }
      const int magnitude = std::min(std::abs(level), 2047);
      const char* code = nullptr;
      if (nonIntra && first && run == 0 && magnitude == 1) code = "1";
      for (const auto& c : kCodes)
        if (!code && c.run == run && c.level == magnitude) code = c.code;
      if (code) {
        Put(code);
        Put(level < 0, 1);
      } else {
        Put("000001");  // escape: run and a 12-bit level
        Put(run, 6);
        Put((level < 0 ? -magnitude : magnitude) & 0xFFF, 12);
      }
      run = 0;
      first = false;
    }
    Put("10");  // end of block
  }

  static constexpr int kFCode = 3;  // forward f_code: vectors of -64..63 half samples
  static constexpr std::uint8_t kZigZag[64] = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  static constexpr std::uint8_t kIntraMatrix[64] = {
      8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
      34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
      35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

  int m_width;
  int m_height;
  unsigned m_state;
  std::vector<std::uint8_t> m_bytes;
  int m_bitCount = 0;  // bits used of the last byte
  int m_quantiserCode = 4;
  int m_dc[3] = {128, 128, 128};
  int m_pmv[2][2] = {};  // [vector][horizontal, vertical] in half samples
};

}  // namespace videotest
