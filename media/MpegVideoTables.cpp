/*
 * Turns the code lists of MPEG-1 and MPEG-2 video, written as strings of '0' and '1', into tables
 * that a decoder indexes directly with the next bits of the stream. The plain lists go through
 * BuildLookup into a COwnedTable; the DCT lists are first merged into a table over 16-bit windows,
 * which CDctParts then cuts into a short and a long part with the sign bit folded in. The finished
 * tables live in function-local statics, built on first use and not changed afterwards, so callers
 * may keep the references. CodeTables gathers pointers to them in one struct and thereby builds
 * them all.
 */
#include "media/MpegVideoTables.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mpegvideo {
namespace {

// One code as the standard prints it: bits as '0'/'1' characters.
struct CCode {
  const char* bits;
  // Signed, since kDualPrime holds -1.
  std::int16_t value;
};

// Fills a direct lookup of `bits` index bits: every index that begins with a code gets that code.
std::vector<CVlcEntry> BuildLookup(const CCode* codes, std::size_t count, int bits) {
  // Slots that no code reaches keep length 0, which tells the caller that the bits are no code. In
  // the table of kTypeI, index 0 (bits 00) is such a slot.
  std::vector<CVlcEntry> table(std::size_t(1) << bits, CVlcEntry{0, 0});
  for (std::size_t i = 0; i < count; ++i) {
    const int length = static_cast<int>(std::strlen(codes[i].bits));
    std::uint32_t code = 0;
    for (int b = 0; b < length; ++b) code = (code << 1) | (codes[i].bits[b] == '1');
    // The code sits at the top of the index and the free low bits run through their values: with
    // 11 index bits, "011" is 3 with 8 free bits and fills 768 to 1023 with {2, 3}. A code longer
    // than `bits` would make this count negative, so `bits` must be at least the longest code's
    // length. No code may be the start of another, or the later one in the list would overwrite
    // slots of the earlier.
    const int free = bits - length;
    for (std::uint32_t rest = 0; rest < (1u << free); ++rest)
      table[(code << free) | rest] = CVlcEntry{codes[i].value, static_cast<std::uint8_t>(length)};
  }
  return table;
}

// Keeps the entries together with the view on them. The view points into the vector's buffer, so
// `entries` must stay declared before `table`, and a copy of the struct would still point into the
// buffer of its source. Users therefore hand out a reference to a static object.
struct COwnedTable {
  std::vector<CVlcEntry> entries;
  CVlcTable table;
  COwnedTable(const CCode* codes, std::size_t count, int bits)
      : entries(BuildLookup(codes, count, bits)), table{entries.data(), bits} {}
};


// Table B-1.
const CCode kAddressIncrement[] = {
    {"1", 1},           {"011", 2},         {"010", 3},         {"0011", 4},        {"0010", 5},
    {"00011", 6},       {"00010", 7},       {"0000111", 8},     {"0000110", 9},     {"00001011", 10},
    {"00001010", 11},   {"00001001", 12},   {"00001000", 13},   {"00000111", 14},   {"00000110", 15},
    {"0000010111", 16}, {"0000010110", 17}, {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20},
    {"0000010010", 21}, {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24},
    {"00000100000", 25}, {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28},
    {"00000011100", 29}, {"00000011011", 30}, {"00000011010", 31}, {"00000011001", 32},
    {"00000011000", 33}, {"00000001111", kAddressStuffing}, {"00000001000", kAddressEscape}};

// Tables B-2 to B-4.
const CCode kTypeI[] = {{"1", 0x01}, {"01", 0x11}};
// The values are the macroblock type flags or'ed together: 0x1A for "00010" is quant (0x10),
// forward (0x08) and pattern (0x02).
const CCode kTypeP[] = {{"1", 0x0A},     {"01", 0x02},     {"001", 0x08},   {"00011", 0x01},
                        {"00010", 0x1A}, {"00001", 0x12},  {"000001", 0x11}};
// Bidirectional prediction sets both direction flags: 0x0C is backward (0x04) with forward (0x08),
// and 0x0E adds pattern.
const CCode kTypeB[] = {{"10", 0x0C},     {"11", 0x0E},     {"010", 0x04},    {"011", 0x06},
                        {"0010", 0x08},   {"0011", 0x0A},   {"00011", 0x01},  {"00010", 0x1E},
                        {"000011", 0x1A}, {"000010", 0x16}, {"000001", 0x11}};
const CCode kTypeD[] = {{"1", 0x01}};

// Table B-9.
const CCode kCodedBlockPattern[] = {
    {"111", 60},      {"1101", 4},      {"1100", 8},      {"1011", 16},     {"1010", 32},
    {"10011", 12},    {"10010", 48},    {"10001", 20},    {"10000", 40},    {"01111", 28},
    {"01110", 44},    {"01101", 52},    {"01100", 56},    {"01011", 1},     {"01010", 61},
    {"01001", 2},     {"01000", 62},    {"001111", 24},   {"001110", 36},   {"001101", 3},
    {"001100", 63},   {"0010111", 5},   {"0010110", 9},   {"0010101", 17},  {"0010100", 33},
    {"0010011", 6},   {"0010010", 10},  {"0010001", 18},  {"0010000", 34},  {"00011111", 7},
    {"00011110", 11}, {"00011101", 19}, {"00011100", 35}, {"00011011", 13}, {"00011010", 49},
    {"00011001", 21}, {"00011000", 41}, {"00010111", 14}, {"00010110", 50}, {"00010101", 22},
    {"00010100", 42}, {"00010011", 15}, {"00010010", 51}, {"00010001", 23}, {"00010000", 43},
    {"00001111", 25}, {"00001110", 37}, {"00001101", 26}, {"00001100", 38}, {"00001011", 29},
    {"00001010", 45}, {"00001001", 53}, {"00001000", 57}, {"00000111", 30}, {"00000110", 46},
    {"00000101", 54}, {"00000100", 58}, {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0}};

// Table B-10, without the sign bit that follows every code but the one of 0.
const CCode kMotionCode[] = {
    {"1", 0},           {"01", 1},          {"001", 2},         {"0001", 3},        {"000011", 4},
    {"0000101", 5},     {"0000100", 6},     {"0000011", 7},     {"000001011", 8},   {"000001010", 9},
    {"000001001", 10},  {"0000010001", 11}, {"0000010000", 12}, {"0000001111", 13}, {"0000001110", 14},
    {"0000001101", 15}, {"0000001100", 16}};

// Table B-11.
const CCode kDualPrime[] = {{"0", 0}, {"10", 1}, {"11", -1}};

// Tables B-12 and B-13.
const CCode kLumaDcSize[] = {{"100", 0},     {"00", 1},        {"01", 2},         {"101", 3},
                             {"110", 4},     {"1110", 5},      {"11110", 6},      {"111110", 7},
                             {"1111110", 8}, {"11111110", 9},  {"111111110", 10}, {"111111111", 11}};
const CCode kChromaDcSize[] = {{"00", 0},       {"01", 1},         {"10", 2},          {"110", 3},
                               {"1110", 4},     {"11110", 5},      {"111110", 6},      {"1111110", 7},
                               {"11111110", 8}, {"111111110", 9},  {"1111111110", 10}, {"1111111111", 11}};

// DCT coefficient codes: bits without the sign, run, level.
struct CDctCode {
  const char* bits;
  // 0 to 31 for a coefficient. kDctEndOfBlock and kDctEscape lie above that range and mark the two
  // codes that are not coefficients; their level is 0.
  std::uint8_t run;
  std::uint8_t level;
};

// The codes Tables B-14 and B-15 share (all of 12 bits and more but a few, and the escape).
const CDctCode kDctCommon[] = {
    {"000001", kDctEscape, 0},
    {"000000011100", 3, 3},   {"000000010010", 4, 3},   {"000000011110", 6, 2},   {"000000010101", 7, 2},
    {"000000010001", 8, 2},   {"000000011111", 17, 1},  {"000000011010", 18, 1},  {"000000011001", 19, 1},
    {"000000010111", 20, 1},  {"000000010110", 21, 1},  {"0000000010110", 1, 6},  {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},  {"0000000010011", 3, 4},  {"0000000010010", 5, 3},  {"0000000010001", 9, 2},
    {"0000000010000", 10, 2}, {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1},
    {"00000000011111", 0, 16}, {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22}, {"00000000011000", 0, 23},
    {"00000000010111", 0, 24}, {"00000000010110", 0, 25}, {"00000000010101", 0, 26}, {"00000000010100", 0, 27},
    {"00000000010011", 0, 28}, {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34},
    {"000000000010101", 0, 35}, {"000000000010100", 0, 36}, {"000000000010011", 0, 37},
    {"000000000010010", 0, 38}, {"000000000010001", 0, 39}, {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},  {"000000000011110", 1, 9},  {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},  {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1}};

// Table B-14 beyond the shared codes; the first entry is the code of (0, 1) in any place but the
// first coefficient of a non-intra block.
const CDctCode kDctZero[] = {
    {"11", 0, 1},          {"10", kDctEndOfBlock, 0}, {"011", 1, 1},         {"0100", 0, 2},
    {"0101", 2, 1},        {"00101", 0, 3},      {"00111", 3, 1},       {"00110", 4, 1},
    {"000110", 1, 2},      {"000111", 5, 1},     {"000101", 6, 1},      {"000100", 7, 1},
    {"0000110", 0, 4},     {"0000100", 2, 2},    {"0000111", 8, 1},     {"0000101", 9, 1},
    {"00100110", 0, 5},    {"00100001", 0, 6},   {"00100101", 1, 3},    {"00100100", 3, 2},
    {"00100111", 10, 1},   {"00100011", 11, 1},  {"00100010", 12, 1},   {"00100000", 13, 1},
    {"0000001010", 0, 7},  {"0000001100", 1, 4}, {"0000001011", 2, 3},  {"0000001111", 4, 2},
    {"0000001001", 5, 2},  {"0000001110", 14, 1}, {"0000001101", 15, 1}, {"0000001000", 16, 1},
    {"000000011101", 0, 8}, {"000000011000", 0, 9}, {"000000010011", 0, 10}, {"000000010000", 0, 11},
    {"000000011011", 1, 5}, {"000000010100", 2, 4}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}};

// Table B-15 beyond the shared codes.
const CDctCode kDctOne[] = {
    {"0110", kDctEndOfBlock, 0}, {"10", 0, 1},        {"010", 1, 1},         {"110", 0, 2},
    {"00101", 2, 1},       {"0111", 0, 3},       {"00111", 3, 1},       {"000110", 4, 1},
    {"00110", 1, 2},       {"000111", 5, 1},     {"0000110", 6, 1},     {"0000100", 7, 1},
    {"11100", 0, 4},       {"0000111", 2, 2},    {"0000101", 8, 1},     {"1111000", 9, 1},
    {"11101", 0, 5},       {"000101", 0, 6},     {"1111001", 1, 3},     {"00100110", 3, 2},
    {"1111010", 10, 1},    {"00100001", 11, 1},  {"00100101", 12, 1},   {"00100100", 13, 1},
    {"000100", 0, 7},      {"00100111", 1, 4},   {"11111100", 2, 3},    {"11111101", 4, 2},
    {"000000100", 5, 2},   {"000000101", 14, 1}, {"000000111", 15, 1},  {"0000001101", 16, 1},
    {"1111011", 0, 8},     {"1111100", 0, 9},    {"00100011", 0, 10},   {"00100010", 0, 11},
    {"00100000", 1, 5},    {"0000001100", 2, 4}, {"11111010", 0, 12},   {"11111011", 0, 13},
    {"11111110", 0, 14},   {"11111111", 0, 15}};

// A code's entry in the table over every 16-bit window, without its sign.
struct CDctCodeEntry {
  std::uint8_t run;
  std::uint8_t level;
  std::uint8_t length;  // 0: no code
};

// Works as BuildLookup does, with 16 index bits, the length of the longest DCT code: the escape
// "000001" has 10 free bits and fills 1024 to 2047. It writes over what the table already holds,
// so where lists overlap the one added last wins.
void AddDctCodes(std::vector<CDctCodeEntry>& table, const CDctCode* codes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int length = static_cast<int>(std::strlen(codes[i].bits));
    std::uint32_t code = 0;
    for (int b = 0; b < length; ++b) code = (code << 1) | (codes[i].bits[b] == '1');
    const int free = 16 - length;
    for (std::uint32_t rest = 0; rest < (1u << free); ++rest)
      table[(code << free) | rest] = CDctCodeEntry{codes[i].run, codes[i].level, static_cast<std::uint8_t>(length)};
  }
}

// The entry of a code found at `index` of a part whose index ends `indexEnd` bits into the window
// (11 for the short codes, 17 for the long ones): a coefficient takes the sign bit after its code.
CDctEntry SignedEntry(const CDctCodeEntry& code, std::uint32_t index, int indexEnd) {
  if (code.length == 0) return CDctEntry{kDctNoCode, 0, 0, 0};
  // End of block and escape carry no sign bit, so the length stays that of the bare code and the
  // bit after it is left for the caller.
  if (code.run >= kDctEndOfBlock) return CDctEntry{code.run, 0, code.length, 0};
  // Counted from 0 at the top of the window, the sign is bit code.length and the index's lowest
  // bit is bit indexEnd - 1. For "11" in the short part the shift is 11 - 1 - 2 = 8; for a 16-bit
  // code in the long part it is 17 - 1 - 16 = 0.
  const auto negative = static_cast<std::uint8_t>((index >> (indexEnd - 1 - code.length)) & 1);
  return CDctEntry{static_cast<std::uint8_t>(code.run + 1), code.level, static_cast<std::uint8_t>(code.length + 1),
                   negative};
}

// The two parts of a code table from its entries for every 16-bit window.
struct CDctParts {
  std::vector<CDctEntry> entries;
  // Holds both parts in one buffer, the short one at 0 to 2047 and the long one at 2048 to 4095,
  // which is the layout CDctTable::Look indexes.
  explicit CDctParts(const std::vector<CDctCodeEntry>& full) : entries(2 * CDctTable::kLongCodes) {
    for (std::uint32_t index = 0; index < CDctTable::kLongCodes; ++index) {
      // Every code of the short part ends within the index's first 10 bits, so the 16-bit windows
      // that share them agree.
      const CDctCodeEntry& code = full[index << 5];
      // Six leading zeros send Look to the long part. The escape "000001" has five and so belongs
      // here, at 32 to 63.
      if (index >> 5 == 0) {
        entries[index] = CDctEntry{kDctNoCode, 0, 0, 0};  // never looked at
        continue;
      }
      // The code and its sign must fit the 11 index bits. A code of 11 bits would make SignedEntry
      // shift by 11 - 1 - 11 = -1, so a list with such a code stops the program here.
      if (code.length > 10) std::abort();
      entries[index] = SignedEntry(code, index, 11);
    }
    // The index now stands for the 11 window bits after the six zeros. Its lowest bit is the
    // window's 17th, which can only be a sign, so index >> 1 is the 16-bit window whose code is
    // wanted.
    for (std::uint32_t index = 0; index < CDctTable::kLongCodes; ++index)
      entries[CDctTable::kLongCodes + index] = SignedEntry(full[index >> 1], index, 17);
  }
  // The view borrows the buffer of `entries` and must not outlive it.
  CDctTable Table() const { return CDctTable{entries.data()}; }
};

// Marks each window as no code, then adds the lists in the order given, which decides the winner
// where they overlap.
std::vector<CDctCodeEntry> FullDctTable(std::initializer_list<std::pair<const CDctCode*, std::size_t>> codes) {
  std::vector<CDctCodeEntry> table(65536, CDctCodeEntry{kDctNoCode, 0, 0});
  for (const auto& [list, count] : codes) AddDctCodes(table, list, count);
  return table;
}

// Each part is made from a temporary table of 65536 entries and keeps 4096 entries of 4 bytes, 16
// KB. The views are declared after the parts because members are initialised in declaration order
// and Table() needs a finished part.
struct CDctTables {
  // The first coefficient of a non-intra block: "1s" is (0, 1); there is no end of block.
  static constexpr CDctCode kFirst = {"1", 0, 1};
  CDctParts zero{FullDctTable({{kDctCommon, std::size(kDctCommon)}, {kDctZero, std::size(kDctZero)}})};
  // kDctZero + 1 leaves out "11" but still brings in "10" as end of block. kFirst has to come
  // last: its "1" fills the upper half, 32768 to 65535, and so replaces the "10" entries with (0,
  // 1).
  CDctParts zeroFirst{FullDctTable(
      {{kDctCommon, std::size(kDctCommon)}, {kDctZero + 1, std::size(kDctZero) - 1}, {&kFirst, 1}})};
  CDctParts one{FullDctTable({{kDctCommon, std::size(kDctCommon)}, {kDctOne, std::size(kDctOne)}})};
  CDctTable tableZero = zero.Table();
  CDctTable tableZeroFirst = zeroFirst.Table();
  CDctTable tableOne = one.Table();
};

// One static object serves both DCT accessors, so the first call to either builds all three
// tables.
const CDctTables& DctTables() {
  static const CDctTables tables;
  return tables;
}

// Each use defines a function with a static table of its own. `codes` must be the array itself,
// since std::size counts it, and `bits` the length of its longest code.
#define QM_TABLE(name, codes, bits)                                       \
  const CVlcTable& name() {                                               \
    static const COwnedTable table(codes, std::size(codes), bits);        \
    return table.table;                                                   \
  }

QM_TABLE(TypeITable, kTypeI, 2)
QM_TABLE(TypePTable, kTypeP, 6)
QM_TABLE(TypeBTable, kTypeB, 6)
QM_TABLE(TypeDTable, kTypeD, 1)
#undef QM_TABLE

}  // namespace

const CVlcTable& AddressIncrementTable() {
  static const COwnedTable table(kAddressIncrement, std::size(kAddressIncrement), 11);
  return table.table;
}

// Numbers other than 1, 2 and 3 get the D table, 0 and 4 included, so CodeTables can fill its five
// slots without a null pointer.
const CVlcTable& MacroblockTypeTable(int pictureCodingType) {
  switch (pictureCodingType) {
    case 1: return TypeITable();
    case 2: return TypePTable();
    case 3: return TypeBTable();
    default: return TypeDTable();
  }
}

// Pattern 0 has a code of its own, "000000001", while nine zero bits are no code. Both entries
// hold value 0, so only the length, 9 against 0, tells them apart.
const CVlcTable& CodedBlockPatternTable() {
  static const COwnedTable table(kCodedBlockPattern, std::size(kCodedBlockPattern), 9);
  return table.table;
}

const CVlcTable& MotionCodeTable() {
  static const COwnedTable table(kMotionCode, std::size(kMotionCode), 10);
  return table.table;
}

// Indexes 0 and 1 both give 0 with length 1, index 2 gives 1 and index 3 gives -1 with length 2.
// The caller must therefore drop the entry's length and not the table's `bits`.
const CVlcTable& DualPrimeTable() {
  static const COwnedTable table(kDualPrime, std::size(kDualPrime), 2);
  return table.table;
}

const CVlcTable& LumaDcSizeTable() {
  static const COwnedTable table(kLumaDcSize, std::size(kLumaDcSize), 9);
  return table.table;
}

const CVlcTable& ChromaDcSizeTable() {
  static const COwnedTable table(kChromaDcSize, std::size(kChromaDcSize), 10);
  return table.table;
}

// The same bits mean different things in the two tables: a window starting with 10 is step 1,
// level 1, positive in the first-coefficient table, and kDctEndOfBlock in the other. Both entries
// have length 2, so a wrong choice does not show in the bit count.
const CDctTable& DctTableZero(bool firstCoefficient) {
  return firstCoefficient ? DctTables().tableZeroFirst : DctTables().tableZero;
}

const CDctTable& DctTableOne() { return DctTables().tableOne; }

// The initialisers follow the member order of CCodeTables. Many members share a type, so two
// swapped entries would still compile; change both places together.
const CCodeTables& CodeTables() {
  static const CCodeTables tables = {
      &AddressIncrementTable(),
      {&MacroblockTypeTable(0), &MacroblockTypeTable(1), &MacroblockTypeTable(2), &MacroblockTypeTable(3),
       &MacroblockTypeTable(4)},
      &CodedBlockPatternTable(),
      &MotionCodeTable(),
      &DualPrimeTable(),
      &LumaDcSizeTable(),
      &ChromaDcSizeTable(),
      &DctTableZero(false),
      &DctTableZero(true),
      &DctTableOne()};
  return tables;
}

// Maps a coefficient's place in the stream to its place in the block, row * 8 + column: entry 2 is
// 8, which is row 1, column 0. A namespace-scope const is local to its source file by default; the
// extern declarations in the header are what make these arrays linkable elsewhere.
const std::uint8_t kZigZagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Same mapping, but it goes down the columns sooner: entries 0 to 3 are the first four rows of
// column 0.
const std::uint8_t kAlternateScan[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

// Indexed by place in the block and not by scan position, so a coefficient's index must go through
// the scan table first.
const std::uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The step between entries doubles along the table: 1 up to entry 8, 2 up to entry 16 (24), 4 up
// to entry 24 (56), then 8 up to entry 31 (112).
const std::uint8_t kNonLinearQuantiserScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12,
                                                   14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 44,
                                                   48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

}  // namespace mpegvideo
