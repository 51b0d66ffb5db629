#pragma once
// The variable-length codes, scan orders and quantiser tables of MPEG-1 and MPEG-2 video, as the
// two standards list them. Each code table is held as a direct lookup over the next bits of the
// bit reader's window: Look up with the window's top `bits` bits, take the entry's value and
// length; a length of 0 means the bits begin no code of the table.
#include <cstdint>

struct CVlcEntry {
  std::int16_t value;
  std::uint8_t length;  // bits of the code; 0: not a code of the table
};

// A code table looked up directly by its longest code's number of bits.
struct CVlcTable {
  const CVlcEntry* entries;
  int bits;
  const CVlcEntry& Look(std::uint32_t window) const { return entries[window >> (32 - bits)]; }
};

// DCT coefficients, each code with the sign bit that follows it: step = run + 1 (run 0..31) and
// level 1..40, its sign, and the bits to drop, the sign bit included. Step kDctEndOfBlock ends the
// block, kDctEscape is followed by the escape fields (length: the escape code alone), kDctNoCode
// marks bits that begin no code. Every step below kDctEndOfBlock is a coefficient.
struct CDctEntry {
  std::uint8_t step;
  std::uint8_t level;
  std::uint8_t length;    // 0: not a code of the table
  std::uint8_t negative;  // 1: the sign bit says negative
};
static_assert(sizeof(CDctEntry) == 4);
constexpr std::uint8_t kDctEndOfBlock = 64;
constexpr std::uint8_t kDctEscape = 65;
constexpr std::uint8_t kDctNoCode = 66;  // the bits begin no code of the table (length 0)

// Looked up in two parts so the lookups stay in the first-level cache: a code that does not begin
// with six zero bits is at most 10 bits long and found with its sign by the window's top 11 bits
// (entries 0..2047); the longer codes, which all begin with six zeros, by the 11 bits after them
// (entries 2048..4095).
struct CDctTable {
  static constexpr int kPartBits = 11;
  static constexpr std::uint32_t kLongCodes = 1u << kPartBits;
  const CDctEntry* entries;  // 4096 entries
  // The part is chosen without a jump: which part a code lies in is as unpredictable as the code.
  const CDctEntry& Look(std::uint32_t window) const {
    std::uint32_t index = window >> 21;
#if defined(__x86_64__)
    // A conditional move: the compiler would make this a jump.
    const std::uint32_t longIndex = kLongCodes | ((window >> 15) & 0x7FF);
    asm("cmpl $32, %[index]\n\tcmovbl %[longIndex], %[index]" : [index] "+r"(index) : [longIndex] "r"(longIndex) : "cc");
#else
    if (index < 32) index = kLongCodes | ((window >> 15) & 0x7FF);
#endif
    return entries[index];
  }
};

namespace mpegvideo {

// macroblock_address_increment (1..33), stuffing (kAddressStuffing) and escape (kAddressEscape).
constexpr std::int16_t kAddressStuffing = 34;
constexpr std::int16_t kAddressEscape = 35;
const CVlcTable& AddressIncrementTable();
// macroblock_type of I, P and B pictures as the flags of kMacroblock... below.
const CVlcTable& MacroblockTypeTable(int pictureCodingType);
const CVlcTable& CodedBlockPatternTable();
// motion_code without its sign bit: 0..16.
const CVlcTable& MotionCodeTable();
const CVlcTable& DualPrimeTable();
const CVlcTable& LumaDcSizeTable();
const CVlcTable& ChromaDcSizeTable();
// Table B-14 (firstCoefficient: the variant that starts a non-intra block) and Table B-15.
const CDctTable& DctTableZero(bool firstCoefficient);
const CDctTable& DctTableOne();

// Every code table of the slice layer at once, for decoders that look them up per macroblock and
// per coefficient without a call.
struct CCodeTables {
  const CVlcTable* addressIncrement;
  const CVlcTable* macroblockType[5];  // by picture_coding_type; 0 and D share the D table
  const CVlcTable* codedBlockPattern;
  const CVlcTable* motionCode;
  const CVlcTable* dualPrime;
  const CVlcTable* lumaDcSize;
  const CVlcTable* chromaDcSize;
  const CDctTable* dctZero;
  const CDctTable* dctZeroFirst;
  const CDctTable* dctOne;
};
const CCodeTables& CodeTables();

extern const std::uint8_t kZigZagScan[64];
extern const std::uint8_t kAlternateScan[64];
extern const std::uint8_t kDefaultIntraMatrix[64];  // natural order
extern const std::uint8_t kNonLinearQuantiserScale[32];

}  // namespace mpegvideo

// Macroblock type flags.
constexpr int kMacroblockIntra = 0x01;
constexpr int kMacroblockPattern = 0x02;
constexpr int kMacroblockBackward = 0x04;
constexpr int kMacroblockForward = 0x08;
constexpr int kMacroblockQuant = 0x10;
