// Decoding and encoding of navigation commands, instruction lists and acceptance per domain.
#include "DVD/commands/NavCommand.h"

#include <cassert>
#include <iterator>

// ---------------------------------------------------------------------------------------------------
// Bit fields

CCommandBitReader::CCommandBitReader(const CCommandBytes& bytes) {
  for (int i = 0; i < 8; ++i) {
    m_bytes[i] = bytes[i];
    m_consumed[i] = 0;
  }
}

std::uint16_t CCommandBitReader::ReadBits(int byte, int position, int count) {
  assert(count >= 0 && count <= 16);
  std::uint16_t value = 0;
  int bit = byte * 8 + position;
  int left = count;
  while (left > 0) {
    if (bit < 0 || bit >= 64) {  // beyond the command: reads as zeros
      value = static_cast<std::uint16_t>(value << left);
      break;
    }
    const int index = bit >> 3;
    const int offset = bit & 7;
    int chunk = 8 - offset;
    if (chunk > left) chunk = left;
    const int shift = 8 - offset - chunk;
    const std::uint8_t mask = static_cast<std::uint8_t>(((1u << chunk) - 1) << shift);
    value = static_cast<std::uint16_t>((value << chunk) | ((m_bytes[index] & mask) >> shift));
    m_consumed[index] |= mask;
    bit += chunk;
    left -= chunk;
  }
  return value;
}

bool CCommandBitReader::HasUnreadBits() const {
  for (int i = 0; i < 8; ++i)
    if (m_bytes[i] & ~m_consumed[i]) return true;
  return false;
}

void WriteCommandBits(CCommandBytes& bytes, int byte, int position, int count, std::uint16_t value) {
  static const std::uint8_t kLowMask[9] = {0, 1, 3, 7, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};
  assert(count >= 0 && count <= 16);
  int bit = byte * 8 + position;
  int left = count;  // bits of value still to write, the most significant first
  while (left > 0) {
    if (bit < 0 || bit >= 64) return;
    int index = bit >> 3;
    int offset = bit & 7;
    int chunk = 8 - offset;  // room left in this byte
    if (chunk > left) chunk = left;
    int shiftInByte = 8 - offset - chunk;
    std::uint8_t part = static_cast<std::uint8_t>((value >> (left - chunk)) & kLowMask[chunk]);
    std::uint8_t mask = static_cast<std::uint8_t>(kLowMask[chunk] << shiftInByte);
    bytes[index] = static_cast<std::uint8_t>((bytes[index] & ~mask) | (part << shiftInByte));
    bit += chunk;
    left -= chunk;
  }
}

// ---------------------------------------------------------------------------------------------------
// The command tables: every field, layout, instruction and domain rule, stated once

namespace {

// A field of the command bytes, addressed as CCommandBitReader::ReadBits addresses it. Count 0: none.
struct CommandField {
  std::uint8_t byte = 0;
  std::uint8_t position = 0;
  std::uint8_t count = 0;

  constexpr bool IsPresent() const { return count != 0; }
  constexpr bool operator==(const CommandField&) const = default;
};

std::uint16_t Read(CCommandBitReader& r, CommandField f) { return r.ReadBits(f.byte, f.position, f.count); }

// A one-bit field holds a flag: any value but 0 is written as 1.
void Write(CCommandBytes& b, CommandField f, unsigned value) {
  if (f.count == 1) value = value != 0;
  WriteCommandBits(b, f.byte, f.position, f.count, static_cast<std::uint16_t>(value));
}

// Fields that several kinds of command share.
constexpr CommandField kTypeField{0, 0, 3};                // byte 0 & 0xE0: the command type
constexpr CommandField kSetImmediateField{0, 3, 1};        // byte 0 & 0x10
constexpr CommandField kJumpFlagField = kSetImmediateField;  // type 1: jump or call (1), link (0)
constexpr CommandField kSetOperatorField{0, 4, 4};         // byte 0 & 0x0F
constexpr CommandField kSystemSetKindField = kSetOperatorField;
constexpr CommandField kSystemSetImmediateField = kSetImmediateField;
constexpr CommandField kCompareImmediateField{1, 0, 1};    // byte 1 & 0x80
constexpr CommandField kCompareOperatorField{1, 1, 3};     // byte 1 & 0x70
constexpr CommandField kInstructionCodeField{1, 4, 4};     // byte 1 & 0x0F
constexpr CommandField kSubInstructionCodeField{7, 3, 5};  // byte 7 & 0x1F
constexpr CommandField kButtonField{6, 0, 6};              // top 6 bits of byte 6: a highlight button
constexpr CommandField kJumpTargetField{5, 0, 2};          // byte 5 & 0xC0: where codes 6 and 8 go
constexpr CommandField kMenuField{5, 4, 4};                // byte 5 & 0x0F: a menu type

constexpr std::uint8_t kInvalidType = 7;  // no command has type 7
constexpr std::uint8_t kVmgTitleMenu = 2;  // the VMG has only its "title" menu

// A value that lies in one field when it is immediate and in another when it names a register.
struct ValueField {
  CommandField immediate;
  CommandField reg;

  constexpr CommandField For(bool isImmediate) const { return isImmediate ? immediate : reg; }
};

constexpr ValueField Both(CommandField f) { return {f, f}; }

// Where the operands of a compare or set part lie. The left register, the immediate flag and the
// right operand are read and written only when the operator is not 0.
struct OperandLayout {
  CommandField op;
  CommandField left;
  CommandField immediate;  // none: a register is compared with a register
  ValueField right;
};

// Compare layouts, named after the bytes that hold the left and the right operand.
constexpr OperandLayout kCompareL3R45{kCompareOperatorField, {3, 0, 8}, kCompareImmediateField, Both({4, 0, 16})};
constexpr OperandLayout kCompareL6R7{kCompareOperatorField, {6, 0, 8}, {}, Both({7, 0, 8})};
constexpr OperandLayout kCompareL2R67{kCompareOperatorField, {2, 0, 8}, kCompareImmediateField, Both({6, 0, 16})};
constexpr OperandLayout kCompareL1R45{kCompareOperatorField, {1, 4, 4}, kCompareImmediateField, Both({4, 0, 16})};
constexpr OperandLayout kCompareL4R5{kCompareOperatorField, {4, 0, 8}, {}, Both({5, 0, 8})};
// Set layouts.
constexpr OperandLayout kSetL3R45{kSetOperatorField, {3, 0, 8}, kSetImmediateField, Both({4, 0, 16})};
constexpr OperandLayout kSetL1R23{kSetOperatorField, {1, 4, 4}, kSetImmediateField, Both({2, 0, 16})};
constexpr OperandLayout kSetL1R2{kSetOperatorField, {1, 4, 4}, kSetImmediateField, {{2, 0, 16}, {2, 0, 8}}};

// Every immediate right operand lies in a field of the width the editors check typed values against.
static_assert(kCompareL3R45.right.immediate.count == CNavOperation::kImmediateBits &&
              kCompareL2R67.right.immediate.count == CNavOperation::kImmediateBits &&
              kCompareL1R45.right.immediate.count == CNavOperation::kImmediateBits &&
              kSetL3R45.right.immediate.count == CNavOperation::kImmediateBits &&
              kSetL1R23.right.immediate.count == CNavOperation::kImmediateBits &&
              kSetL1R2.right.immediate.count == CNavOperation::kImmediateBits);

// Where an instruction or a system-set kind may stand, as sets of domain flags (CommandDomain.h): the
// domain must hold a flag of `needs` and one of `alsoNeeds` (each when given), and no flag of
// `refuses` - or, when `refusesWith` is given, not one of `refuses` together with one of `refusesWith`.
struct DomainRule {
  std::uint8_t needs = 0;
  std::uint8_t alsoNeeds = 0;
  std::uint8_t refuses = 0;
  std::uint8_t refusesWith = 0;
};

constexpr bool Admits(const DomainRule& rule, std::uint32_t domain) {
  if (rule.needs && !(domain & rule.needs)) return false;
  if (rule.alsoNeeds && !(domain & rule.alsoNeeds)) return false;
  if (domain & rule.refuses) return rule.refusesWith && !(domain & rule.refusesWith);
  return true;
}

constexpr DomainRule kAnywhere{};
constexpr DomainRule kButtonAndCellOnly{.needs = kButtonAndCell};
constexpr DomainRule kNotInButtonAndCell{.refuses = kButtonAndCell};
constexpr DomainRule kTitleButtonAndCellOnly{.needs = kButtonAndCell, .refuses = kFirstPlayAndMenus};
constexpr DomainRule kTitlesOnly{.needs = kTitleDomains};
constexpr DomainRule kNotInTitles{.refuses = kTitleDomains};
constexpr DomainRule kNotOutsideTitles{.refuses = kFirstPlayAndMenus};
constexpr DomainRule kTitleSetsOnly{.needs = kTitleSetDomains};
constexpr DomainRule kVmgOnly{.needs = kVmgDomains};
constexpr DomainRule kTitlesAndMenusOnly{.needs = kTitlesAndMenus};
constexpr DomainRule kFirstPlayAndMenusOnly{.needs = kFirstPlayAndMenus};
constexpr DomainRule kNotInFirstPlay{.refuses = kFirstPlay};
constexpr DomainRule kVmgMenuOnly{.needs = kVmgMenu};
constexpr DomainRule kNotOutsideVmgMenu{.refuses = kFirstPlayAndTitleSets};

// System-set kinds, in the order the editor offers them: the values A, B, C and where the kind may stand.
struct SystemSetRow {
  std::uint8_t kind;
  ValueField a, b, c;
  DomainRule offered;
  DomainRule accepted;
};

const SystemSetRow kSystemSets[] = {
    // Audio, sub-picture and angle stream, each with bit 0x80 when it is set.
    {SYSSET_STREAMS, Both({3, 0, 8}), Both({4, 0, 8}), Both({5, 0, 8}), kTitleSetsOnly, kTitleSetsOnly},
    // Timer and the PGC it jumps to.
    {SYSSET_NAV_TIMER, {{2, 0, 16}, {3, 0, 8}}, Both({5, 0, 8}), {}, kTitlesOnly, kNotOutsideTitles},
    // Register, value and counter mode (a flag).
    {SYSSET_REGISTER_MODE, Both({5, 4, 4}), {{2, 0, 16}, {3, 0, 8}}, Both({5, 0, 1}), kAnywhere, kAnywhere},
    {SYSSET_KARAOKE, {{4, 0, 16}, {5, 0, 8}}, {}, {}, kAnywhere, kAnywhere},
    // An immediate button is the button number times 1024.
    {SYSSET_HIGHLIGHT, {{4, 0, 16}, {5, 4, 4}}, {}, {}, kAnywhere, kAnywhere},
};

const SystemSetRow* FindSystemSet(int kind) {
  for (const SystemSetRow& row : kSystemSets)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Parameter fields of the instructions.
constexpr CommandField kLinkPgcField{6, 1, 15};         // bytes 6-7 & 0x7FFF
constexpr CommandField kLinkChapterField{6, 6, 10};     // bytes 6-7 & 0x03FF
constexpr CommandField kLinkProgramField{7, 1, 7};      // byte 7 & 0x7F
constexpr CommandField kLinkCellField{7, 0, 8};         // byte 7
constexpr CommandField kJumpTitleField{5, 1, 7};        // byte 5 & 0x7F
constexpr CommandField kJumpChapterField{2, 6, 10};     // bytes 2-3 & 0x03FF
constexpr CommandField kJumpPgcField{2, 1, 15};         // bytes 2-3 & 0x7FFF
constexpr CommandField kTitleSetField{4, 0, 8};         // byte 4
constexpr CommandField kMenuTitleField{3, 0, 8};        // byte 3
constexpr CommandField kResumeCellField{4, 0, 8};       // byte 4
constexpr CommandField kLineField{7, 0, 8};             // byte 7
constexpr CommandField kParentalLevelField{6, 4, 4};    // byte 6 & 0x0F

// One row of the instruction table per instruction index (NavInstructionIndex).
struct InstructionRow {
  std::uint8_t group = 0;  // NavInstructionGroup whose code selects the row; 0: no instruction (37, 38)
  std::uint8_t code = 0;   // a link sub-instruction's code is its index
  std::int8_t target = -1;  // jump and call codes 6 and 8: the value of kJumpTargetField; -1: none
  bool reserved = false;  // a code without instruction: it decodes as "Unknown instruction", never offered
  CommandField params[3] = {};
  CommandField vmgTitleMenu = {};  // written as kVmgTitleMenu, read and dropped
  DomainRule offered;   // BuildInstructionList
  DomainRule accepted;  // IsIndexAllowedInDomain
};

constexpr std::uint8_t kSpecial = INSTR_GROUP_SPECIAL;
constexpr std::uint8_t kLinkSub = INSTR_GROUP_LINK_SUB;
constexpr std::uint8_t kLink = INSTR_GROUP_LINK;
constexpr std::uint8_t kJump = INSTR_GROUP_JUMP;

// A link sub-instruction: its code is its index, its parameter the highlight button. Codes 0 to 13 are
// for button and cell commands only; reserved codes keep the acceptance of the range they lie in.
constexpr InstructionRow SubInstruction(std::uint8_t code, DomainRule rule = kButtonAndCellOnly) {
  return {.group = kLinkSub, .code = code, .params = {kButtonField}, .offered = rule, .accepted = rule};
}
constexpr InstructionRow ReservedSubInstruction(std::uint8_t code, DomainRule accepted) {
  return {.group = kLinkSub, .code = code, .reserved = true, .params = {kButtonField}, .offered = {},
          .accepted = accepted};
}

constexpr InstructionRow kInstructions[INSTR_COUNT] = {
    SubInstruction(INSTR_LINK_NO_LINK),
    SubInstruction(INSTR_LINK_TOP_CELL),
    SubInstruction(INSTR_LINK_NEXT_CELL),
    SubInstruction(INSTR_LINK_PREV_CELL),
    ReservedSubInstruction(4, kButtonAndCellOnly),
    SubInstruction(INSTR_LINK_TOP_PROGRAM),
    SubInstruction(INSTR_LINK_NEXT_PROGRAM),
    SubInstruction(INSTR_LINK_PREV_PROGRAM),
    ReservedSubInstruction(8, kButtonAndCellOnly),
    SubInstruction(INSTR_LINK_TOP_PGC),
    // The next, previous and go-up links of a PGC are followed in titles only.
    SubInstruction(INSTR_LINK_NEXT_PGC, kTitleButtonAndCellOnly),
    SubInstruction(INSTR_LINK_PREV_PGC, kTitleButtonAndCellOnly),
    SubInstruction(INSTR_LINK_GO_UP_PGC, kTitleButtonAndCellOnly),
    SubInstruction(INSTR_LINK_TAIL_PGC),
    ReservedSubInstruction(14, kAnywhere),
    ReservedSubInstruction(15, kAnywhere),
    SubInstruction(INSTR_RESUME, kAnywhere),

    // Link instructions. First Play accepts Link Program and Link Cell, but they are not offered there.
    // Link PGC: PGC.
    {.group = kLink, .code = 4, .params = {kLinkPgcField},
     .offered = kTitlesAndMenusOnly, .accepted = kNotInFirstPlay},
    // Link Chapter: chapter, button.
    {.group = kLink, .code = 5, .params = {kLinkChapterField, kButtonField},
     .offered = kTitlesOnly, .accepted = kNotOutsideTitles},
    // Link Program: program, button.
    {.group = kLink, .code = 6, .params = {kLinkProgramField, kButtonField},
     .offered = kTitlesAndMenusOnly, .accepted = kAnywhere},
    // Link Cell: cell, button.
    {.group = kLink, .code = 7, .params = {kLinkCellField, kButtonField},
     .offered = kTitlesAndMenusOnly, .accepted = kAnywhere},

    // Jump and call instructions.
    // Exit.
    {.group = kJump, .code = 1, .offered = kAnywhere, .accepted = kAnywhere},
    // Jump VMG Title: title. Refused in titles and title-set menus, and in a domain that is First Play
    // and VMG menu at once.
    {.group = kJump, .code = 2, .params = {kJumpTitleField},
     .offered = kVmgOnly, .accepted = {.refuses = kFirstPlayAndTitleSets, .refusesWith = kTitlesAndMenus}},
    // Jump VTS Title: title.
    {.group = kJump, .code = 3, .params = {kJumpTitleField},
     .offered = kTitleSetsOnly, .accepted = kTitleSetsOnly},
    // Jump VTS Title Chapter: title, chapter.
    {.group = kJump, .code = 5, .params = {kJumpTitleField, kJumpChapterField},
     .offered = kTitleSetsOnly, .accepted = kTitleSetsOnly},
    // Jump FirstPlay: offered in the menus, not in First Play itself.
    {.group = kJump, .code = 6, .target = 0,
     .offered = {.needs = kFirstPlayAndMenus, .alsoNeeds = kTitlesAndMenus},
     .accepted = {.refuses = kFirstPlay | kTitleDomains}},
    // Jump VMG "title" menu.
    {.group = kJump, .code = 6, .target = 1, .vmgTitleMenu = kMenuField,
     .offered = kFirstPlayAndMenusOnly, .accepted = kNotInTitles},
    // Jump VTS Menu: title set (0: this one), menu type, title.
    {.group = kJump, .code = 6, .target = 2, .params = {kTitleSetField, kMenuField, kMenuTitleField},
     .offered = kFirstPlayAndMenusOnly, .accepted = kNotInTitles},
    // Jump VMG PGC: PGC.
    {.group = kJump, .code = 6, .target = 3, .params = {kJumpPgcField},
     .offered = kFirstPlayAndMenusOnly, .accepted = kNotInTitles},
    // Call FirstPlay: resume cell.
    {.group = kJump, .code = 8, .target = 0, .params = {kResumeCellField},
     .offered = kTitlesOnly, .accepted = kNotOutsideTitles},
    // Call VMG "title" menu: resume cell.
    {.group = kJump, .code = 8, .target = 1, .params = {kResumeCellField}, .vmgTitleMenu = kMenuField,
     .offered = kTitlesOnly, .accepted = kNotOutsideTitles},
    // Call VTS Menu: menu type, resume cell.
    {.group = kJump, .code = 8, .target = 2, .params = {kMenuField, kResumeCellField},
     .offered = kTitlesOnly, .accepted = kNotOutsideTitles},
    // Call VMG PGC: PGC, resume cell.
    {.group = kJump, .code = 8, .target = 3, .params = {kJumpPgcField, kResumeCellField},
     .offered = kTitlesOnly, .accepted = kNotOutsideTitles},

    // Special instructions.
    // NOP.
    {.group = kSpecial, .code = 0, .offered = kAnywhere, .accepted = kAnywhere},
    // goto line: line.
    {.group = kSpecial, .code = 1, .params = {kLineField}, .offered = kAnywhere, .accepted = kAnywhere},
    // Break.
    {.group = kSpecial, .code = 2, .offered = kNotInButtonAndCell, .accepted = kNotInButtonAndCell},
    // Set Parental Level: level, line.
    {.group = kSpecial, .code = 3, .params = {kParentalLevelField, kLineField},
     .offered = kVmgMenuOnly, .accepted = kNotOutsideVmgMenu},

    // An undefined code, accepted everywhere so that it can be shown; no instruction.
    {},
    {},
};

// How an instruction part of a group is coded: the field of its code, the code of no instruction,
// the code that hands over to a link sub-instruction, and the undefined code written for an index
// the group has no row for (so that the command stays invalid).
struct InstructionCoding {
  std::uint8_t group;
  CommandField code;
  int noInstructionCode;
  int subInstructionCode;
  std::uint8_t unknownCode;
};

constexpr InstructionCoding kSpecialCoding{kSpecial, kInstructionCodeField, -1, -1, 4};
constexpr InstructionCoding kSubInstructionCoding{kLinkSub, kSubInstructionCodeField, -1, -1, 4};
constexpr InstructionCoding kLinkCoding{kLink, kInstructionCodeField, 0, 1, 2};
constexpr InstructionCoding kJumpCoding{kJump, kInstructionCodeField, 0, -1, 4};

// The command kinds, one row per kind (NavCommandKind).
struct KindRow {
  std::uint8_t type = 0;       // kTypeField
  std::int8_t jumpFlag = -1;   // type 1: the value of kJumpFlagField; -1: the bit is no part of the type
  std::uint8_t groups = 0;     // the instruction groups the kind offers
  bool editorCompareImmediate = true;  // the command editor offers an immediate compare operand
  const OperandLayout* compare = nullptr;
  // Kinds 6 and 7: where the compare lies when the set's immediate flag is 1. The flag then belongs to
  // the command and is read and written even without a set.
  const OperandLayout* compareWhenSetImmediate = nullptr;
  const OperandLayout* set = nullptr;
  bool systemSet = false;
  const InstructionCoding* instruction = nullptr;
  // Kind 4 carries a compare or a link instruction, never both: the compare when the link code is 0.
  bool compareOrInstruction = false;
};

constexpr KindRow kKinds[NAV_KIND_COUNT] = {
    // Special instructions.
    {.type = 0, .groups = kSpecial, .compare = &kCompareL3R45, .instruction = &kSpecialCoding},
    // Link instructions.
    {.type = 1, .jumpFlag = 0, .groups = kLinkSub | kLink, .compare = &kCompareL3R45, .instruction = &kLinkCoding},
    // Jump and call instructions.
    {.type = 1, .jumpFlag = 1, .groups = kJump, .editorCompareImmediate = false, .compare = &kCompareL6R7,
     .instruction = &kJumpCoding},
    // System set, then a link.
    {.type = 2, .groups = kLinkSub | kLink, .editorCompareImmediate = false, .compare = &kCompareL6R7,
     .systemSet = true, .instruction = &kLinkCoding},
    // Set, with a compare or a link.
    {.type = 3, .groups = kLinkSub | kLink, .compare = &kCompareL2R67, .set = &kSetL3R45, .instruction = &kLinkCoding,
     .compareOrInstruction = true},
    // Set, compare, link sub-instruction.
    {.type = 4, .groups = kLinkSub, .compare = &kCompareL1R45, .set = &kSetL1R23,
     .instruction = &kSubInstructionCoding},
    // Compare, then set and link sub-instruction.
    {.type = 5, .groups = kLinkSub, .editorCompareImmediate = false, .compare = &kCompareL3R45,
     .compareWhenSetImmediate = &kCompareL4R5, .set = &kSetL1R2, .instruction = &kSubInstructionCoding},
    // Compare, then set; the link sub-instruction always.
    {.type = 6, .groups = kLinkSub, .editorCompareImmediate = false, .compare = &kCompareL3R45,
     .compareWhenSetImmediate = &kCompareL4R5, .set = &kSetL1R2, .instruction = &kSubInstructionCoding},
};

// What the decoder relies on: a sub-instruction's code is its index; exactly the jump and call codes 6
// and 8 have targets; the last two rows belong to no group.
constexpr bool TablesAreConsistent() {
  for (int i = 0; i < INSTR_COUNT; ++i) {
    const InstructionRow& row = kInstructions[i];
    if (row.group == kLinkSub && row.code != i) return false;
    if ((row.target >= 0) != (row.group == kJump && (row.code == 6 || row.code == 8))) return false;
  }
  return kInstructions[INSTR_UNKNOWN].group == 0 && kInstructions[INSTR_NONE].group == 0;
}
static_assert(TablesAreConsistent());

// A left register in a 4-bit field can only be a general register; an 8-bit field holds a system
// register's code (0x80 + n) as well, and players compare with it.
constexpr bool LeftIsGeneralOnly(const OperandLayout& layout) { return layout.left.count < 8; }

// Kinds with a second place for the compare keep the left register's width there.
constexpr bool CompareLeftWidthsAgree() {
  for (const KindRow& row : kKinds)
    if (row.compareWhenSetImmediate &&
        LeftIsGeneralOnly(*row.compare) != LeftIsGeneralOnly(*row.compareWhenSetImmediate))
      return false;
  return true;
}
static_assert(CompareLeftWidthsAgree());

// The compare's left-register limit as the command's layout sets it; the immediate flag stays.
void LimitCompareLeft(CNavCompare& compare, const OperandLayout& layout) {
  if (LeftIsGeneralOnly(layout))
    compare.m_allowedKinds |= OPERAND_LEFT_GENERAL;
  else
    compare.m_allowedKinds &= static_cast<std::uint8_t>(~OPERAND_LEFT_GENERAL);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Compare and set parts

void CNavOperation::Reset() {
  m_left = 0;
  m_right = 0;
  m_operator = 0;
  m_allowedKinds = 0;
  m_immediate = 1;
}

std::uint16_t CNavOperation::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  if (IsGeneralRegister(m_left)) mask |= static_cast<std::uint16_t>(1u << m_left);
  if (!m_immediate && IsGeneralRegister(m_right)) mask |= static_cast<std::uint16_t>(1u << m_right);
  return mask;
}

std::uint32_t CNavOperation::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  if (IsSystemRegister(m_left)) mask |= 1u << (m_left - kSystemRegisterBase);
  if (!m_immediate && IsSystemRegister(m_right)) mask |= 1u << (m_right - kSystemRegisterBase);
  return mask;
}

void CNavCompare::Reset() {
  CNavOperation::Reset();
  m_allowedKinds = OPERAND_REGISTER | OPERAND_LEFT_GENERAL;  // no immediate
  m_immediate = 0;
}

// The left-register limit is the command's layout's (set by decoding and SetKind): it stays.
void CNavCompare::AllowImmediate(bool immediate) {
  const std::uint8_t left = m_allowedKinds & OPERAND_LEFT_GENERAL;
  const std::uint8_t right = immediate ? (OPERAND_IMMEDIATE | OPERAND_REGISTER) : OPERAND_REGISTER;
  m_allowedKinds = static_cast<std::uint8_t>(left | right);
  m_immediate = immediate ? 1 : 0;
}

void CNavSetOp::Reset() {
  CNavOperation::Reset();
  AllowImmediate(true);
}

void CNavSetOp::AllowImmediate(bool immediate) {
  m_allowedKinds = immediate ? (OPERAND_IMMEDIATE | OPERAND_REGISTER | OPERAND_LEFT_GENERAL)
                             : (OPERAND_IMMEDIATE | OPERAND_LEFT_GENERAL);
  m_immediate = 1;
}

// ---------------------------------------------------------------------------------------------------
// System-set part

CNavSystemSet::CNavSystemSet(std::uint32_t domain) {
  m_allowedKinds.SetGrowStep(static_cast<int>(std::size(kSystemSets)));  // one allocation for the whole list
  for (const SystemSetRow& row : kSystemSets)
    if (Admits(row.offered, domain)) m_allowedKinds.Add(row.kind);
}

void CNavSystemSet::Reset() {
  m_immediate = 1;
  m_kind = SYSSET_UNDEFINED;
  m_a = m_b = m_c = 0;
}

bool CNavSystemSet::IsAllowedInDomain(std::uint32_t domain, int kind) const {
  const SystemSetRow* row = FindSystemSet(kind < 0 ? m_kind : kind);
  return row && Admits(row->accepted, domain);
}

int CNavSystemSet::GetValueBits(int n) const {
  const SystemSetRow* row = FindSystemSet(m_kind);
  if (!row || n < 0 || n > 2) return 0;
  const ValueField& value = n == 0 ? row->a : n == 1 ? row->b : row->c;
  return value.For(m_immediate != 0).count;
}

std::uint16_t CNavSystemSet::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  auto add = [&mask](std::uint32_t code) {
    if (IsGeneralRegister(code)) mask |= static_cast<std::uint16_t>(1u << code);
  };
  switch (m_kind) {
    case SYSSET_STREAMS:
      if (!m_immediate) {
        for (std::uint16_t v : {m_a, m_b, m_c})
          if (v & 0x80) add(v & 0x7F);
      }
      break;
    case SYSSET_NAV_TIMER:
    case SYSSET_KARAOKE:
    case SYSSET_HIGHLIGHT:
      if (!m_immediate) add(m_a);
      break;
    case SYSSET_REGISTER_MODE:
      add(m_a);
      if (!m_immediate) add(m_b);
      break;
    default:
      break;
  }
  return mask;
}

std::uint32_t CNavSystemSet::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  auto addSource = [this, &mask](std::uint16_t v) {
    if (!m_immediate && IsSystemRegister(v)) mask |= 1u << (v - kSystemRegisterBase);
  };
  switch (m_kind) {
    case SYSSET_STREAMS:
      if (m_a & 0x80) mask |= 1u << 1;
      if (m_b & 0x80) mask |= 1u << 2;
      if (m_c & 0x80) mask |= 1u << 3;
      break;
    case SYSSET_NAV_TIMER:
      mask |= 0x600;
      addSource(m_a);
      break;
    case SYSSET_REGISTER_MODE:
      addSource(m_b);
      break;
    case SYSSET_KARAOKE:
      mask |= 0x800;
      addSource(m_a);
      break;
    case SYSSET_HIGHLIGHT:
      mask |= 0x100;
      addSource(m_a);
      break;
    default:
      break;
  }
  return mask;
}

// ---------------------------------------------------------------------------------------------------
// Instruction part

CNavInstruction::CNavInstruction(std::uint32_t domain) : m_domain(domain) {
  SetGroups(INSTR_GROUP_ALL);
}

void CNavInstruction::Reset() {
  m_groups = INSTR_GROUP_ALL;
  m_index = INSTR_NONE;
  m_params[0] = m_params[1] = m_params[2] = 0;
}

void CNavInstruction::SetGroups(std::uint8_t groups) {
  m_groups = groups;
  m_params[0] = m_params[1] = m_params[2] = 0;
}

const CDynArray<std::uint8_t>& CNavInstruction::GetList() const {
  // The list depends only on the domain and the groups. It is built when an editor asks for it, so
  // that decoding, which sets the groups of every command, allocates nothing.
  if (m_listGroups != m_groups) {
    BuildInstructionList(m_domain, m_groups, m_list);
    m_listGroups = m_groups;
  }
  return m_list;
}

bool CNavInstruction::SetHighlightButton(std::uint16_t button) {
  // The highlight button is the parameter that lies in the button field.
  if (m_index >= INSTR_COUNT) return false;
  const InstructionRow& row = kInstructions[m_index];
  for (int p = 0; p < 3; ++p) {
    if (row.params[p] == kButtonField) {
      m_params[p] = button;
      return true;
    }
  }
  return false;
}

int CNavInstruction::GetParamBits(int n) const {
  if (m_index >= INSTR_COUNT || n < 0 || n > 2) return 0;
  return kInstructions[m_index].params[n].count;
}

bool CNavInstruction::IsAllowedInDomain(std::uint32_t domain, int index) const {
  return IsIndexAllowedInDomain(index < 0 ? m_index : index, domain);
}

bool CNavInstruction::IsIndexAllowedInDomain(int index, std::uint32_t domain) {
  if (index < 0 || index >= INSTR_COUNT) return true;
  return Admits(kInstructions[index].accepted, domain);
}

void CNavInstruction::BuildInstructionList(std::uint32_t domain, std::uint8_t groups, CDynArray<std::uint8_t>& list) {
  list.SetSize(0);
  list.FreeExtra();
  list.SetGrowStep(INSTR_COUNT);  // one allocation for the whole list
  // The editor's order: special instructions, link sub-instructions, links, jumps and calls.
  for (std::uint8_t group : {kSpecial, kLinkSub, kLink, kJump}) {
    if (!(groups & group)) continue;
    for (int i = 0; i < INSTR_COUNT; ++i) {
      const InstructionRow& row = kInstructions[i];
      if (row.group == group && !row.reserved && Admits(row.offered, domain)) list.Add(static_cast<std::uint8_t>(i));
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Decoding and encoding: both walk the tables above

namespace {

void DecodeOperand(CCommandBitReader& r, CNavOperand& part, const OperandLayout& layout) {
  if (!layout.immediate.IsPresent()) part.m_immediate = 0;  // a register against a register
  part.m_operator = static_cast<std::uint8_t>(Read(r, layout.op));
  if (!part.m_operator) return;
  if (layout.immediate.IsPresent()) part.m_immediate = static_cast<std::uint8_t>(Read(r, layout.immediate));
  part.m_left = static_cast<std::uint8_t>(Read(r, layout.left));
  part.m_right = Read(r, layout.right.For(part.m_immediate != 0));
}

void EncodeOperand(CCommandBytes& b, const CNavOperand& part, const OperandLayout& layout) {
  Write(b, layout.op, part.m_operator);
  if (!part.m_operator) return;
  Write(b, layout.left, part.m_left);
  if (layout.immediate.IsPresent()) Write(b, layout.immediate, part.m_immediate);
  Write(b, layout.right.For(part.m_immediate != 0), part.m_right);
}

bool DecodeSystemSet(CCommandBitReader& r, CNavSystemSet& s) {
  s.m_kind = static_cast<std::uint8_t>(Read(r, kSystemSetKindField));
  s.m_immediate = static_cast<std::uint8_t>(Read(r, kSystemSetImmediateField));
  const SystemSetRow* row = FindSystemSet(s.m_kind);
  if (!row) {
    s.m_kind = SYSSET_UNDEFINED;
    return false;
  }
  const bool immediate = s.m_immediate != 0;
  s.m_a = Read(r, row->a.For(immediate));
  s.m_b = Read(r, row->b.For(immediate));
  s.m_c = Read(r, row->c.For(immediate));
  return true;
}

void EncodeSystemSet(CCommandBytes& b, const CNavSystemSet& s) {
  const SystemSetRow* row = FindSystemSet(s.m_kind);
  Write(b, kSystemSetKindField, row ? s.m_kind : static_cast<std::uint8_t>(SYSSET_UNDEFINED));
  Write(b, kSystemSetImmediateField, s.m_immediate);
  if (!row) return;
  const bool immediate = s.m_immediate != 0;
  Write(b, row->a.For(immediate), s.m_a);
  Write(b, row->b.For(immediate), s.m_b);
  Write(b, row->c.For(immediate), s.m_c);
}

// The row of a group with the code; where the group's rows also have a target, it is read as well.
int FindInstruction(CCommandBitReader& r, std::uint8_t group, unsigned code) {
  int target = -1;
  for (int i = 0; i < INSTR_COUNT; ++i) {
    const InstructionRow& row = kInstructions[i];
    if (row.group != group || row.code != code) continue;
    if (row.target >= 0) {
      if (target < 0) target = Read(r, kJumpTargetField);
      if (row.target != target) continue;
    }
    return i;
  }
  return -1;
}

bool DecodeInstruction(CCommandBitReader& r, CNavInstruction& in, const InstructionCoding& coding) {
  const int code = Read(r, coding.code);
  if (code == coding.noInstructionCode) {
    in.SetIndex(INSTR_NONE);
    return true;
  }
  if (code == coding.subInstructionCode) return DecodeInstruction(r, in, kSubInstructionCoding);
  const int index = FindInstruction(r, coding.group, static_cast<unsigned>(code));
  if (index < 0 || kInstructions[index].reserved) {
    in.SetIndex(INSTR_UNKNOWN);
    return false;
  }
  const InstructionRow& row = kInstructions[index];
  in.SetIndex(static_cast<std::uint8_t>(index));
  for (int p = 0; p < 3; ++p)
    if (row.params[p].IsPresent()) in.SetParam(p, Read(r, row.params[p]));
  if (row.vmgTitleMenu.IsPresent()) Read(r, row.vmgTitleMenu);  // dropped: always written as the "title" menu
  return true;
}

void EncodeInstruction(CCommandBytes& b, const CNavInstruction& in, const InstructionCoding& coding) {
  const unsigned index = in.GetIndex();
  if (index == INSTR_NONE) return;  // code 0: no instruction, NOP, or (sub-instruction) LinkNoLink
  const InstructionRow* row = index < INSTR_COUNT ? &kInstructions[index] : nullptr;
  if (row && row->group == coding.group) {
    Write(b, coding.code, row->code);
    if (row->target >= 0) Write(b, kJumpTargetField, static_cast<unsigned>(row->target));
    for (int p = 0; p < 3; ++p)
      if (row->params[p].IsPresent()) Write(b, row->params[p], in.ParamAt(p));
    if (row->vmgTitleMenu.IsPresent()) Write(b, row->vmgTitleMenu, kVmgTitleMenu);
  } else if (row && coding.subInstructionCode >= 0 && row->group == kSubInstructionCoding.group) {
    Write(b, coding.code, static_cast<unsigned>(coding.subInstructionCode));
    EncodeInstruction(b, in, kSubInstructionCoding);
  } else {
    Write(b, coding.code, coding.unknownCode);
  }
}

// The kind the type (and for type 1 the jump flag) gives; nullptr for type 7.
const KindRow* FindKind(CCommandBitReader& r, std::uint8_t& kind) {
  const unsigned type = Read(r, kTypeField);
  int jumpFlag = -1;
  for (int k = 0; k < NAV_KIND_COUNT; ++k) {
    const KindRow& row = kKinds[k];
    if (row.type != type) continue;
    if (row.jumpFlag >= 0) {
      if (jumpFlag < 0) jumpFlag = Read(r, kJumpFlagField);
      if (row.jumpFlag != jumpFlag) continue;
    }
    kind = static_cast<std::uint8_t>(k);
    return &row;
  }
  return nullptr;
}

}  // namespace

void CCommandBytes::MakeLinkTopCell(std::uint16_t button) {
  CNavCommand command(DOMAIN_ANY);
  command.SetKind(NAV_KIND_LINK);
  command.Instruction().SetIndex(INSTR_LINK_TOP_CELL);
  command.Instruction().SetHighlightButton(button);
  *this = command.Encode();
}

CCommandBytes CCommandBytes::MakeInstruction(std::uint8_t kind, std::uint8_t instruction, std::uint16_t p1,
                                             std::uint16_t p2, std::uint16_t p3) {
  CNavCommand command(DOMAIN_ANY);
  command.SetKind(kind);
  command.Instruction().SetIndex(instruction);
  command.Instruction().SetParam1(p1);
  command.Instruction().SetParam2(p2);
  command.Instruction().SetParam3(p3);
  return command.Encode();
}

CCommandBytes CCommandBytes::MakeConditional(std::uint8_t kind, std::uint8_t reg, std::uint8_t compare,
                                             std::uint16_t value, std::uint8_t instruction, std::uint16_t p1) {
  CNavCommand command(DOMAIN_ANY);
  command.SetKind(kind);
  command.Compare().m_operator = compare;
  command.Compare().m_left = reg;
  command.Compare().m_immediate = 1;
  command.Compare().m_right = value;
  command.Instruction().SetIndex(instruction);
  command.Instruction().SetParam1(p1);
  const CCommandBytes bytes = command.Encode();
  // A layout without room for the condition as asked (a jump or call compares two registers only)
  // would drop the value and test something else: such a command is not made.
  const CNavCommand made(DOMAIN_ANY, bytes);
  const CNavCompare& condition = made.Compare();
  if (made.GetKind() != kind || condition.m_operator != compare || condition.m_left != reg ||
      !condition.m_immediate || condition.m_right != value || made.Instruction().GetIndex() != instruction ||
      made.Instruction().Param1() != p1)
    return CCommandBytes();
  return bytes;
}

CCommandBytes CCommandBytes::MakeSet(std::uint8_t reg, std::uint8_t op, std::uint16_t value, bool immediate) {
  CNavCommand command(DOMAIN_ANY);
  command.SetKind(NAV_KIND_SET);
  command.SetOp().m_operator = op;
  command.SetOp().m_left = reg;
  command.SetOp().m_immediate = immediate ? 1 : 0;
  command.SetOp().m_right = value;
  return command.Encode();
}

CCommandBytes CCommandBytes::MakeSystemSet(std::uint8_t kind, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                           bool immediate) {
  CNavCommand command(DOMAIN_ANY);
  command.SetKind(NAV_KIND_SYSTEM_SET);
  command.SystemSet().m_kind = kind;
  command.SystemSet().m_immediate = immediate ? 1 : 0;
  command.SystemSet().m_a = a;
  command.SystemSet().m_b = b;
  command.SystemSet().m_c = c;
  return command.Encode();
}

CNavCommand::CNavCommand(std::uint32_t domain) : m_systemSet(domain), m_instruction(domain) {}

CNavCommand::CNavCommand(std::uint32_t domain, const CCommandBytes& bytes) : CNavCommand(domain) {
  Decode(bytes);
}

bool CNavCommand::Decode(const CCommandBytes& bytes) {
  m_compare.Reset();
  m_set.Reset();
  m_systemSet.Reset();
  m_instruction.Reset();
  m_compare.AllowImmediate(true);
  m_set.AllowImmediate(true);
  CCommandBitReader r(bytes);

  const KindRow* row = FindKind(r, m_kind);
  if (!row) {
    m_kind = NAV_KIND_INVALID;
    m_instruction.SetGroups(0);
    return false;
  }
  m_instruction.SetGroups(row->groups);
  if (!row->compare->immediate.IsPresent()) m_compare.AllowImmediate(false);
  LimitCompareLeft(m_compare, *row->compare);

  const OperandLayout* compare = row->compare;
  if (row->compareWhenSetImmediate) {
    m_set.m_immediate = static_cast<std::uint8_t>(Read(r, kSetImmediateField));
    if (m_set.m_immediate) compare = row->compareWhenSetImmediate;
  }
  bool withCompare = true;
  bool withInstruction = true;
  if (row->compareOrInstruction) {
    withInstruction = Read(r, row->instruction->code) != 0;
    withCompare = !withInstruction;
  }

  bool ok = true;
  if (row->set) DecodeOperand(r, m_set, *row->set);
  if (withCompare) DecodeOperand(r, m_compare, *compare);
  if (row->systemSet) ok = DecodeSystemSet(r, m_systemSet);
  if (withInstruction) ok = DecodeInstruction(r, m_instruction, *row->instruction) && ok;
  // Every bit that is 1 must belong to a field that was read.
  return ok && !r.HasUnreadBits();
}

CCommandBytes CNavCommand::Encode() const {
  CCommandBytes b;
  if (m_kind >= NAV_KIND_COUNT) {
    Write(b, kTypeField, kInvalidType);  // no such kind: a command of the undefined type
    return b;
  }
  const KindRow& row = kKinds[m_kind];
  Write(b, kTypeField, row.type);
  if (row.jumpFlag >= 0) Write(b, kJumpFlagField, static_cast<unsigned>(row.jumpFlag));

  const OperandLayout* compare = row.compare;
  if (row.compareWhenSetImmediate) {
    Write(b, kSetImmediateField, m_set.m_immediate);
    if (m_set.m_immediate) compare = row.compareWhenSetImmediate;
  }
  const bool withCompare = !row.compareOrInstruction || m_compare.m_operator != 0;
  const bool withInstruction = !row.compareOrInstruction || !withCompare;

  // The set before the compare, so that where both keep their left register (kind 5) the compare's
  // wins; the instruction last, so that where it shares bytes with the compare (kind 3) it wins.
  if (row.set) EncodeOperand(b, m_set, *row.set);
  if (withCompare) EncodeOperand(b, m_compare, *compare);
  if (row.systemSet) EncodeSystemSet(b, m_systemSet);
  if (withInstruction) EncodeInstruction(b, m_instruction, *row.instruction);
  return b;
}

// ---------------------------------------------------------------------------------------------------
// Editing

void CNavCommand::SetKind(std::uint8_t kind) {
  const std::uint8_t compareImmediate = m_compare.m_immediate;
  const std::uint8_t setImmediate = m_set.m_immediate;
  m_kind = kind;
  m_compare.AllowImmediate(true);
  m_set.AllowImmediate(true);
  if (kind < NAV_KIND_COUNT) {
    m_instruction.SetGroups(kKinds[kind].groups);
    if (!kKinds[kind].editorCompareImmediate) m_compare.AllowImmediate(false);
    LimitCompareLeft(m_compare, *kKinds[kind].compare);
  }
  m_compare.m_immediate = (m_compare.m_allowedKinds & OPERAND_IMMEDIATE) ? compareImmediate : 0;
  m_set.m_immediate = (m_set.m_allowedKinds & OPERAND_IMMEDIATE) ? setImmediate : 0;
}

std::uint16_t CNavCommand::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  if (m_compare.m_operator) mask |= m_compare.GetGeneralRegisterMask();
  if (m_set.m_operator) mask |= m_set.GetGeneralRegisterMask();
  if (m_kind == NAV_KIND_SYSTEM_SET) mask |= m_systemSet.GetGeneralRegisterMask();
  return mask;
}

std::uint32_t CNavCommand::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  if (m_compare.m_operator) mask |= m_compare.GetSystemRegisterMask();
  if (m_set.m_operator) mask |= m_set.GetSystemRegisterMask();
  if (m_kind == NAV_KIND_SYSTEM_SET) mask |= m_systemSet.GetSystemRegisterMask();
  return mask;
}

bool CCommandBytes::HasLink() const {
  std::uint8_t index = CNavCommand(DOMAIN_ANY, *this).Instruction().GetIndex();
  return index >= INSTR_LINK_TOP_CELL && index <= INSTR_CALL_VMG_PGC;
}

std::uint16_t CCommandBytes::GetGeneralRegisterMask() const {
  return CNavCommand(DOMAIN_ANY, *this).GetGeneralRegisterMask();
}

std::uint32_t CCommandBytes::GetSystemRegisterMask() const {
  return CNavCommand(DOMAIN_ANY, *this).GetSystemRegisterMask();
}
