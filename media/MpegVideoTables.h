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

// DCT coefficients: run 0..31 and level 1..40 with the sign bit not part of the code; run
// kDctEndOfBlock ends the block, run kDctEscape is followed by the escape fields, run kDctNoCode
// marks bits that begin no code. Every run below kDctEndOfBlock is a coefficient.
struct CDctEntry {
  std::uint8_t run;
  std::uint8_t level;
  std::uint8_t length;  // without the sign bit; 0: not a code of the table
};
constexpr std::uint8_t kDctEndOfBlock = 64;
constexpr std::uint8_t kDctEscape = 65;
constexpr std::uint8_t kDctNoCode = 66;  // the bits begin no code of the table (length 0)

// Looked up in two small parts so the lookups stay in the first-level cache: a code that does not
// begin with six zero bits is at most 10 bits long and found by the window's top 10 bits; the
// longer codes, which all begin with six zeros, by the 10 bits after them.
struct CDctTable {
  static constexpr int kPartBits = 10;
  const CDctEntry* shortCodes;  // 1024 entries
  const CDctEntry* longCodes;   // 1024 entries
  // Both addresses are formed and one is chosen without a jump: which part a code lies in is
  // as unpredictable as the code.
  const CDctEntry& Look(std::uint32_t window) const {
    const CDctEntry* shortCode = shortCodes + (window >> 22);
    const CDctEntry* longCode = longCodes + ((window >> 16) & 0x3FF);
    return *((window >> 26) != 0 ? shortCode : longCode);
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
