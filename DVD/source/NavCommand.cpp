// Decoding and encoding of navigation commands, instruction lists and acceptance per domain.
#include "DVD/source/NavCommand.h"

#include <cassert>

#include "DVD/source/NavCommandText.h"

// ---------------------------------------------------------------------------------------------------
// Bit fields

CCommandBitReader::CCommandBitReader(const CCommandBytes& bytes) {
  for (int i = 0; i < 8; ++i) {
    m_bytes[i] = bytes[i];
    m_consumed[i] = 0;
  }
}

// Bits are counted from the most significant bit of byte 0, and a field may run across bytes. Each
// round takes what the current byte holds and appends it to value. ReadBits(6, 6, 10) with bytes 6
// and 7 = 05 02 takes the low 2 bits of byte 6 (1), then all of byte 7 (2), which gives 1 << 8 | 2
// = 258.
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
    // The mask selects the chunk and also records it as consumed: offset 1 and chunk 3 give shift
    // 4 and mask 0x70.
    const std::uint8_t mask = static_cast<std::uint8_t>(((1u << chunk) - 1) << shift);
    value = static_cast<std::uint16_t>((value << chunk) | ((m_bytes[index] & mask) >> shift));
    m_consumed[index] |= mask;
    bit += chunk;
    left -= chunk;
  }
  return value;
}

// True when a bit that is 1 was covered by no read. Zero bits do not count. A decoder therefore
// has to read even a field it ignores, if that field may be nonzero.
bool CCommandBitReader::HasUnreadBits() const {
  for (int i = 0; i < 8; ++i)
    if (m_bytes[i] & ~m_consumed[i]) return true;
  return false;
}

// The inverse of ReadBits with the same bit numbering. Neighbouring bits are kept, bits of value
// above count are dropped, and nothing is written beyond the last byte. Writing 258 at (6, 6, 10)
// puts 1 into the low 2 bits of byte 6 and 2 into byte 7.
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
// Compare and set parts

void CNavOperation::Reset() {
  m_left = 0;
  m_right = 0;
  m_operator = 0;
  m_allowedKinds = 0;
  m_immediate = 1;
}

// Bit n stands for general register n: left 3 against register 5 gives 0x0028. An immediate right
// operand is a plain number and must not be taken for a register. The operator is not looked at
// here; CNavCommand asks only when it is nonzero.
std::uint16_t CNavOperation::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  if (IsGeneralRegister(m_left)) mask |= static_cast<std::uint16_t>(1u << m_left);
  if (!m_immediate && IsGeneralRegister(m_right)) mask |= static_cast<std::uint16_t>(1u << m_right);
  return mask;
}

std::uint32_t CNavOperation::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  // System register codes start at SYSTEM_REGISTER_BASE, so the base is taken off to get the bit:
  // base + 4 sets 0x10.
  if (IsSystemRegister(m_left)) mask |= 1u << (m_left - SYSTEM_REGISTER_BASE);
  if (!m_immediate && IsSystemRegister(m_right)) mask |= 1u << (m_right - SYSTEM_REGISTER_BASE);
  return mask;
}

void CNavCompare::Reset() {
  CNavOperation::Reset();
  m_allowedKinds = OPERAND_REGISTER | OPERAND_LEFT_GENERAL;  // no immediate
  m_immediate = 0;
}

// Also resets m_immediate to match the allowed kinds. A flag that has to survive must be saved
// first, as SetKind does, and DecodeCompare has to run afterwards.
void CNavCompare::AllowImmediate(bool immediate) {
  m_allowedKinds = immediate ? (OPERAND_IMMEDIATE | OPERAND_REGISTER | OPERAND_LEFT_GENERAL)
                             : (OPERAND_REGISTER | OPERAND_LEFT_GENERAL);
  m_immediate = immediate ? 1 : 0;
}

void CNavSetOp::Reset() {
  CNavOperation::Reset();
  AllowImmediate(true);
}

// Unlike in the compare, an immediate stays allowed either way, so m_immediate becomes 1 in both
// cases; false takes the register source away.
void CNavSetOp::AllowImmediate(bool immediate) {
  m_allowedKinds = immediate ? (OPERAND_IMMEDIATE | OPERAND_REGISTER | OPERAND_LEFT_GENERAL)
                             : (OPERAND_IMMEDIATE | OPERAND_LEFT_GENERAL);
  m_immediate = 1;
}

// ---------------------------------------------------------------------------------------------------
// System-set part

CNavSystemSet::CNavSystemSet(std::uint32_t domain) {
  m_allowedKinds.SetGrowStep(5);  // one allocation for the whole list
  // With several domains in the mask, one that permits the kind is enough to list it. The last
  // three kinds do not depend on the domain.
  if (domain & (DOMAIN_TT | DOMAIN_VTSM)) m_allowedKinds.Add(SYSSET_STREAMS);
  if (domain & DOMAIN_TT) m_allowedKinds.Add(SYSSET_NAV_TIMER);
  m_allowedKinds.Add(SYSSET_REGISTER_MODE);
  m_allowedKinds.Add(SYSSET_KARAOKE);
  m_allowedKinds.Add(SYSSET_HIGHLIGHT);
}

// m_allowedKinds is kept, because it follows from the domain given to the constructor and not from
// the command.
void CNavSystemSet::Reset() {
  m_immediate = 1;
  m_kind = SYSSET_UNDEFINED;
  m_a = m_b = m_c = 0;
}

bool CNavSystemSet::IsAllowedInDomain(std::uint32_t domain, int kind) const {
  // A negative kind asks about the kind currently held.
  if (kind < 0) kind = m_kind;
  switch (kind) {
    case SYSSET_STREAMS:
      return (domain & (DOMAIN_TT | DOMAIN_VTSM)) != 0;
    case SYSSET_NAV_TIMER:
      // One of FP, VMGM or VTSM in the mask is enough to refuse: TT with BUTTON (0x12) passes,
      // DOMAIN_ANY (63) does not.
      return (domain & (DOMAIN_FP | DOMAIN_VMGM | DOMAIN_VTSM)) == 0;
    case SYSSET_REGISTER_MODE:
    case SYSSET_KARAOKE:
    case SYSSET_HIGHLIGHT:
      return true;
    default:
      return false;
  }
}

std::uint16_t CNavSystemSet::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  auto add = [&mask](std::uint32_t code) {
    if (IsGeneralRegister(code)) mask |= static_cast<std::uint16_t>(1u << code);
  };
  switch (m_kind) {
    case SYSSET_STREAMS:
      if (!m_immediate) {
        // Each field has its own flag in bit 7 and the register number below it: 0x83 adds
        // register 3, which is mask 0x0008. A field without the flag names no register.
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
      // m_a is the register the command acts on, so it counts even when the value in m_b is
      // immediate.
      add(m_a);
      if (!m_immediate) add(m_b);
      break;
    default:
      break;
  }
  return mask;
}

// Collects the registers that the kind itself affects and, for a register source, the system
// register the value comes from.
std::uint32_t CNavSystemSet::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  auto addSource = [this, &mask](std::uint16_t v) {
    if (!m_immediate && IsSystemRegister(v)) mask |= 1u << (v - SYSTEM_REGISTER_BASE);
  };
  switch (m_kind) {
    case SYSSET_STREAMS:
      // The three fields belong to system registers 1, 2 and 3; bit 7 tells whether the field is
      // in use.
      if (m_a & 0x80) mask |= 1u << 1;
      if (m_b & 0x80) mask |= 1u << 2;
      if (m_c & 0x80) mask |= 1u << 3;
      break;
    case SYSSET_NAV_TIMER:
      // Bits 9 and 10 (0x200 + 0x400): this kind affects two system registers at once.
      mask |= 0x600;
      addSource(m_a);
      break;
    case SYSSET_REGISTER_MODE:
      // The target m_a is a general register, so only the source can appear in this mask.
      addSource(m_b);
      break;
    case SYSSET_KARAOKE:
      // Bit 11.
      mask |= 0x800;
      addSource(m_a);
      break;
    case SYSSET_HIGHLIGHT:
      // Bit 8.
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

// The cached list may now belong to other groups; GetList notices that through m_listGroups and
// rebuilds it.
void CNavInstruction::Reset() {
  m_groups = INSTR_GROUP_ALL;
  m_index = INSTR_NONE;
  m_params[0] = m_params[1] = m_params[2] = 0;
}

// The meaning of the parameters depends on the instruction, so they are cleared with the change of
// groups. m_index is left as it was; Decode sets it right afterwards.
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

// The place of the button depends on the instruction: sub-instructions hold it in the first
// parameter, chapter, program and cell links in the second, just as DecodeSubInstruction and
// DecodeLink store it. False means that nothing was changed.
bool CNavInstruction::SetHighlightButton(std::uint16_t button) {
  if (m_index <= INSTR_RESUME) {
    m_params[0] = button;
    return true;
  }
  if (m_index >= INSTR_LINK_CHAPTER && m_index <= INSTR_LINK_CELL) {
    m_params[1] = button;
    return true;
  }
  return false;
}

bool CNavInstruction::IsAllowedInDomain(std::uint32_t domain, int index) const {
  return IsIndexAllowedInDomain(index < 0 ? m_index : index, domain);
}

// An index is allowed unless one of the rules refuses it. The masks combine CommandDomain flags:
// 0x0A is TT and VTSM, 0x0B is FP, TT and VTSM, 0x0D is FP, VMGM and VTSM, 0x0E is TT, VMGM and
// VTSM.
bool CNavInstruction::IsIndexAllowedInDomain(int index, std::uint32_t domain) {
  const bool fp = domain & DOMAIN_FP;
  const bool tt = domain & DOMAIN_TT;
  const bool button = domain & DOMAIN_BUTTON;
  if (index == INSTR_SET_PARENTAL_LEVEL && (domain & 0x0B)) return false;
  if (index == INSTR_BREAK && button) return false;
  // These sub-instructions are reserved for button and cell commands, which carry DOMAIN_BUTTON.
  if (index >= 0 && index <= INSTR_LINK_TAIL_PGC && !button) return false;
  if (index == INSTR_LINK_PGC && fp) return false;
  if (index == INSTR_LINK_CHAPTER && (domain & 0x0D)) return false;
  // Both tests must hold to refuse. FP (1) meets only the first and VMGM (4) only the second, so
  // each of them passes; TT (2) and VTSM (8) meet both.
  if (index == INSTR_JUMP_VMG_TITLE && (domain & 0x0B) && (domain & 0x0E)) return false;
  // Here a flag has to be present: without TT or VTSM in the mask the jump is refused.
  if ((index == INSTR_JUMP_VTS_TITLE || index == INSTR_JUMP_VTS_TITLE_CHAPTER) && !(domain & 0x0A)) return false;
  if (index >= INSTR_LINK_NEXT_PGC && index <= INSTR_LINK_GO_UP_PGC && (domain & 0x0D)) return false;
  // A title may not use these jumps. It has the call instructions instead, which the rule further
  // down refuses to FP, VMGM and VTSM.
  if (index >= INSTR_JUMP_FIRST_PLAY && index <= INSTR_JUMP_VMG_PGC && tt) return false;
  if (index == INSTR_JUMP_FIRST_PLAY && fp) return false;
  if (index >= INSTR_CALL_FIRST_PLAY && index <= INSTR_CALL_VMG_PGC && (domain & 0x0D)) return false;
  return true;
}

// Fills the list group by group with the instructions that fit the domain. The old content goes
// first, so one array can be reused for other groups; with no groups it ends up empty.
void CNavInstruction::BuildInstructionList(std::uint32_t domain, std::uint8_t groups, CDynArray<std::uint8_t>& list) {
  list.SetSize(0);
  list.FreeExtra();
  list.SetGrowStep(INSTR_COUNT);  // one allocation for the whole list
  const bool button = domain & DOMAIN_BUTTON;
  if (groups & INSTR_GROUP_SPECIAL) {
    list.Add(INSTR_NOP);
    list.Add(INSTR_GOTO_LINE);
    if (!button) list.Add(INSTR_BREAK);
    if (domain & DOMAIN_VMGM) list.Add(INSTR_SET_PARENTAL_LEVEL);
  }
  if (groups & INSTR_GROUP_LINK_SUB) {
    for (int i = 0; i <= INSTR_RESUME; ++i) {
      // The numbers of the sub-instructions have gaps, and a number without a name is not offered.
      if (!NavInstructionHasName(i)) continue;
      // Outside button and cell commands this leaves only the numbers above 13.
      if (!button && i <= 13) continue;
      if (i >= INSTR_LINK_NEXT_PGC && i <= INSTR_LINK_GO_UP_PGC && (domain & 0x0D)) continue;
      list.Add(static_cast<std::uint8_t>(i));
    }
  }
  if (groups & INSTR_GROUP_LINK) {
    if (domain & 0x0E) list.Add(INSTR_LINK_PGC);
    if (domain & DOMAIN_TT) list.Add(INSTR_LINK_CHAPTER);
    if (domain & 0x0E) {
      list.Add(INSTR_LINK_PROGRAM);
      list.Add(INSTR_LINK_CELL);
    }
  }
  if (groups & INSTR_GROUP_JUMP) {
    list.Add(INSTR_EXIT);
    if (domain & 0x05) list.Add(INSTR_JUMP_VMG_TITLE);
    if (domain & 0x0A) {
      list.Add(INSTR_JUMP_VTS_TITLE);
      list.Add(INSTR_JUMP_VTS_TITLE_CHAPTER);
    }
    // FP, VMGM and VTSM get the jumps, while TT gets the calls below. The inner test keeps First
    // Play from being offered a jump to itself.
    if (domain & 0x0D) {
      if (domain & 0x0E) list.Add(INSTR_JUMP_FIRST_PLAY);
      list.Add(INSTR_JUMP_VMG_TITLE_MENU);
      list.Add(INSTR_JUMP_VTS_MENU);
      list.Add(INSTR_JUMP_VMG_PGC);
    }
    if (domain & DOMAIN_TT)
      for (int i = INSTR_CALL_FIRST_PLAY; i <= INSTR_CALL_VMG_PGC; ++i) list.Add(static_cast<std::uint8_t>(i));
  }
}

// ---------------------------------------------------------------------------------------------------
// Decoding

namespace {

// Where the operands of a compare part lie.
enum CompareLayout { L3R45, L6R7, L2R67, L1R45, L4R5 };
// Where the operands of a set part lie.
enum SetLayout { S_L3R45, S_L1R23, S_L1R2 };

// The digits in a layout name are byte numbers: L3R45 has the left operand in byte 3 and the right
// one in bytes 4 and 5. L1R45 uses only the low half of byte 1 for the left operand. In L3R45,
// byte 1 = 0xA0 gives immediate 1 and operator 2.
void DecodeCompare(CCommandBitReader& r, CNavCompare& c, CompareLayout layout) {
  if (layout == L6R7 || layout == L4R5) c.m_immediate = 0;  // register against register
  c.m_operator = static_cast<std::uint8_t>(r.ReadBits(1, 1, 3));
  // Without an operator there is no compare and the operands stay unread. Bits set in their place
  // make Decode return false, unless another part reads them.
  if (!c.m_operator) return;
  switch (layout) {
    case L3R45:
      c.m_left = static_cast<std::uint8_t>(r.ReadBits(3, 0, 8));
      c.m_immediate = static_cast<std::uint8_t>(r.ReadBits(1, 0, 1));
      c.m_right = r.ReadBits(4, 0, 16);
      break;
    case L6R7:
      // No immediate flag is read in this layout, so a 1 in the top bit of byte 1 stays unread and
      // makes Decode return false.
      c.m_left = static_cast<std::uint8_t>(r.ReadBits(6, 0, 8));
      c.m_right = r.ReadBits(7, 0, 8);
      break;
    case L2R67:
      c.m_left = static_cast<std::uint8_t>(r.ReadBits(2, 0, 8));
      c.m_immediate = static_cast<std::uint8_t>(r.ReadBits(1, 0, 1));
      c.m_right = r.ReadBits(6, 0, 16);
      break;
    case L1R45:
      c.m_left = static_cast<std::uint8_t>(r.ReadBits(1, 4, 4));
      c.m_immediate = static_cast<std::uint8_t>(r.ReadBits(1, 0, 1));
      c.m_right = r.ReadBits(4, 0, 16);
      break;
    case L4R5:
      c.m_left = static_cast<std::uint8_t>(r.ReadBits(4, 0, 8));
      c.m_right = r.ReadBits(5, 0, 8);
      break;
  }
}

void DecodeSet(CCommandBitReader& r, CNavSetOp& s, SetLayout layout) {
  s.m_operator = static_cast<std::uint8_t>(r.ReadBits(0, 4, 4));
  // Leaves m_immediate as AllowImmediate set it; the flag bit in the command has not been read at
  // this point.
  if (!s.m_operator) return;
  s.m_immediate = static_cast<std::uint8_t>(r.ReadBits(0, 3, 1));
  switch (layout) {
    case S_L3R45:
      s.m_left = static_cast<std::uint8_t>(r.ReadBits(3, 0, 8));
      s.m_right = r.ReadBits(4, 0, 16);
      break;
    case S_L1R23:
      s.m_left = static_cast<std::uint8_t>(r.ReadBits(1, 4, 4));
      s.m_right = r.ReadBits(2, 0, 16);
      break;
    case S_L1R2:
      s.m_left = static_cast<std::uint8_t>(r.ReadBits(1, 4, 4));
      // A register takes only byte 2, which leaves byte 3 free for the left operand of the
      // compare. An immediate fills bytes 2 and 3, and the compare then has to lie in bytes 4 and
      // 5.
      s.m_right = s.m_immediate ? r.ReadBits(2, 0, 16) : r.ReadBits(2, 0, 8);
      break;
  }
}

// In the 5-bit field the codes 4, 8, 14, 15 and 17 to 31 are undefined.
bool IsSubInstructionCode(unsigned code) {
  return code <= 3 || (code >= 5 && code <= 7) || (code >= 9 && code <= 13) || code == 16;
}

bool DecodeSubInstruction(CCommandBitReader& r, CNavInstruction& in) {
  // The code serves as the instruction index without a table. Bytes 6 and 7 = 08 05 give button 2
  // (the upper 6 bits of byte 6) and code 5.
  unsigned code = r.ReadBits(7, 3, 5);
  std::uint16_t button = r.ReadBits(6, 0, 6);
  if (!IsSubInstructionCode(code)) {
    in.SetIndex(INSTR_UNKNOWN);
    return false;
  }
  in.SetIndex(static_cast<std::uint8_t>(code));
  in.SetParam1(button);
  return true;
}

bool DecodeLink(CCommandBitReader& r, CNavInstruction& in) {
  // The low half of byte 1 selects the form. Code 0 is valid and means that there is no link,
  // while 2, 3 and the codes from 8 up are undefined.
  switch (r.ReadBits(1, 4, 4)) {
    case 0:
      in.SetIndex(INSTR_NONE);
      return true;
    case 1:
      return DecodeSubInstruction(r, in);
    case 4:
      in.SetIndex(INSTR_LINK_PGC);
      in.SetParam1(r.ReadBits(6, 1, 15));
      return true;
    case 5:
      in.SetIndex(INSTR_LINK_CHAPTER);
      // Chapter and button share byte 6: the button has the upper 6 bits, the chapter the lower 2
      // and all of byte 7.
      in.SetParam1(r.ReadBits(6, 6, 10));
      in.SetParam2(r.ReadBits(6, 0, 6));
      return true;
    case 6:
      in.SetIndex(INSTR_LINK_PROGRAM);
      in.SetParam1(r.ReadBits(7, 1, 7));
      in.SetParam2(r.ReadBits(6, 0, 6));
      return true;
    case 7:
      in.SetIndex(INSTR_LINK_CELL);
      in.SetParam1(r.ReadBits(7, 0, 8));
      in.SetParam2(r.ReadBits(6, 0, 6));
      return true;
    default:
      in.SetIndex(INSTR_UNKNOWN);
      return false;
  }
}

bool DecodeJump(CCommandBitReader& r, CNavInstruction& in) {
  // The codes 4, 7 and 9 to 15 are undefined. Codes 6 and 8 are families whose target is chosen by
  // a second field.
  unsigned code = r.ReadBits(1, 4, 4);
  switch (code) {
    case 0:
      in.SetIndex(INSTR_NONE);
      return true;
    case 1:
      in.SetIndex(INSTR_EXIT);
      return true;
    case 2:
    case 3:
      in.SetIndex(code == 2 ? INSTR_JUMP_VMG_TITLE : INSTR_JUMP_VTS_TITLE);
      in.SetParam1(r.ReadBits(5, 1, 7));
      return true;
    case 5:
      in.SetIndex(INSTR_JUMP_VTS_TITLE_CHAPTER);
      in.SetParam1(r.ReadBits(5, 1, 7));
      in.SetParam2(r.ReadBits(2, 6, 10));
      // The low 2 bits of byte 2 and all of byte 3: 01 04 gives 260.
      return true;
    case 6:
      // The top 2 bits of byte 5 choose the target. They have four values, so the default is
      // target 3 and not an error.
      switch (r.ReadBits(5, 0, 2)) {
        case 0:
          in.SetIndex(INSTR_JUMP_FIRST_PLAY);
          break;
        case 1:
          in.SetIndex(INSTR_JUMP_VMG_TITLE_MENU);
          // The value is not kept, but it has to be read, or HasUnreadBits would make Decode
          // return false.
          r.ReadBits(5, 4, 4);  // the menu: the VMG has only its "title" menu
          break;
        case 2:
          in.SetIndex(INSTR_JUMP_VTS_MENU);
          in.SetParam1(r.ReadBits(4, 0, 8));
          in.SetParam2(r.ReadBits(5, 4, 4));
          in.SetParam3(r.ReadBits(3, 0, 8));
          break;
        default:
          in.SetIndex(INSTR_JUMP_VMG_PGC);
          in.SetParam1(r.ReadBits(2, 1, 15));
          break;
      }
      return true;
    case 8:
      switch (r.ReadBits(5, 0, 2)) {
        case 0:
          in.SetIndex(INSTR_CALL_FIRST_PLAY);
          in.SetParam1(r.ReadBits(4, 0, 8));
          break;
        case 1:
          in.SetIndex(INSTR_CALL_VMG_TITLE_MENU);
          in.SetParam1(r.ReadBits(4, 0, 8));
          r.ReadBits(5, 4, 4);
          break;
        case 2:
          in.SetIndex(INSTR_CALL_VTS_MENU);
          // The menu is the first parameter here and the second one in INSTR_JUMP_VTS_MENU,
          // although it lies in the same bits; byte 4 takes the other place. EncodeJump follows
          // the same difference.
          in.SetParam1(r.ReadBits(5, 4, 4));
          in.SetParam2(r.ReadBits(4, 0, 8));
          break;
        default:
          in.SetIndex(INSTR_CALL_VMG_PGC);
          in.SetParam1(r.ReadBits(2, 1, 15));
          in.SetParam2(r.ReadBits(4, 0, 8));
          break;
      }
      return true;
    default:
      in.SetIndex(INSTR_UNKNOWN);
      return false;
  }
}

bool DecodeSpecial(CCommandBitReader& r, CNavInstruction& in) {
  // Code 0 is an instruction of its own here, INSTR_NOP, whereas links and jumps give INSTR_NONE
  // for it.
  switch (r.ReadBits(1, 4, 4)) {
    case 0:
      in.SetIndex(INSTR_NOP);
      return true;
    case 1:
      in.SetIndex(INSTR_GOTO_LINE);
      in.SetParam1(r.ReadBits(7, 0, 8));
      return true;
    case 2:
      in.SetIndex(INSTR_BREAK);
      return true;
    case 3:
      in.SetIndex(INSTR_SET_PARENTAL_LEVEL);
      in.SetParam1(r.ReadBits(6, 4, 4));
      in.SetParam2(r.ReadBits(7, 0, 8));
      return true;
    default:
      in.SetIndex(INSTR_UNKNOWN);
      return false;
  }
}

// The meaning and place of m_a, m_b and m_c depend on the kind, and often on the immediate flag as
// well. Fields that a kind does not use keep the 0 from Reset.
bool DecodeSystemSet(CCommandBitReader& r, CNavSystemSet& s) {
  s.m_kind = static_cast<std::uint8_t>(r.ReadBits(0, 4, 4));
  s.m_immediate = static_cast<std::uint8_t>(r.ReadBits(0, 3, 1));
  switch (s.m_kind) {
    case SYSSET_STREAMS:
      s.m_a = r.ReadBits(3, 0, 8);
      s.m_b = r.ReadBits(4, 0, 8);
      s.m_c = r.ReadBits(5, 0, 8);
      return true;
    case SYSSET_NAV_TIMER:
      s.m_a = s.m_immediate ? r.ReadBits(2, 0, 16) : r.ReadBits(3, 0, 8);
      s.m_b = r.ReadBits(5, 0, 8);
      return true;
    case SYSSET_REGISTER_MODE:
      // Byte 5 holds two fields, the register in its low half and m_c in its top bit: 0x83 gives
      // m_a = 3 and m_c = 1.
      s.m_a = r.ReadBits(5, 4, 4);
      s.m_b = s.m_immediate ? r.ReadBits(2, 0, 16) : r.ReadBits(3, 0, 8);
      s.m_c = r.ReadBits(5, 0, 1);
      return true;
    case SYSSET_KARAOKE:
      s.m_a = s.m_immediate ? r.ReadBits(4, 0, 16) : r.ReadBits(5, 0, 8);
      return true;
    case SYSSET_HIGHLIGHT:
      s.m_a = s.m_immediate ? r.ReadBits(4, 0, 16) : r.ReadBits(5, 4, 4);
      return true;
    default:
      // The number that was read is not kept, so EncodeSystemSet cannot write it back.
      s.m_kind = SYSSET_UNDEFINED;
      return false;
  }
}

}  // namespace

CNavCommand::CNavCommand(std::uint32_t domain) : m_systemSet(domain), m_instruction(domain) {}

CNavCommand::CNavCommand(std::uint32_t domain, const CCommandBytes& bytes) : CNavCommand(domain) {
  Decode(bytes);
}

// Takes a command apart by its type, the top 3 bits of byte 0. All parts are reset first, so one
// object can decode many commands in turn. False means an undefined code or a 1 bit that no field
// covers; the parts read until then stay filled in.
bool CNavCommand::Decode(const CCommandBytes& bytes) {
  m_compare.Reset();
  m_set.Reset();
  m_systemSet.Reset();
  m_instruction.Reset();
  // The compare starts with immediates allowed; kinds that compare registers only switch this off
  // before DecodeCompare runs.
  m_compare.AllowImmediate(true);
  m_set.AllowImmediate(true);
  CCommandBitReader r(bytes);

  bool ok = true;
  auto begin = [this](std::uint8_t kind, std::uint8_t groups) {
    m_kind = kind;
    m_instruction.SetGroups(groups);
  };
  const unsigned type = r.ReadBits(0, 0, 3);
  switch (type) {
    case 0:
      begin(NAV_KIND_SPECIAL, INSTR_GROUP_SPECIAL);
      DecodeCompare(r, m_compare, L3R45);
      ok = DecodeSpecial(r, m_instruction);
      break;
    case 1:
      // Type 1 is split by the next bit: byte 0 = 0x30 is a jump and 0x20 a link.
      if (r.ReadBits(0, 3, 1)) {
        begin(NAV_KIND_JUMP, INSTR_GROUP_JUMP);
        m_compare.AllowImmediate(false);
        DecodeCompare(r, m_compare, L6R7);
        ok = DecodeJump(r, m_instruction);
      } else {
        begin(NAV_KIND_LINK, INSTR_GROUP_LINK_SUB | INSTR_GROUP_LINK);
        DecodeCompare(r, m_compare, L3R45);
        ok = DecodeLink(r, m_instruction);
      }
      break;
    case 2:
      begin(NAV_KIND_SYSTEM_SET, INSTR_GROUP_LINK_SUB | INSTR_GROUP_LINK);
      m_compare.AllowImmediate(false);
      DecodeCompare(r, m_compare, L6R7);
      ok = DecodeSystemSet(r, m_systemSet);
      // DecodeLink stands on the left of && so that it runs even when the system set was
      // undefined; the other way round the link would stay undecoded.
      ok = DecodeLink(r, m_instruction) && ok;
      break;
    case 3:
      // The low half of byte 1 is the link code, and 0 there leaves room for a compare. With a
      // link, the operator bits of the compare are not read, so a command that has both makes
      // Decode return false.
      begin(NAV_KIND_SET, INSTR_GROUP_LINK_SUB | INSTR_GROUP_LINK);
      // A set command carries either a compare or a link instruction, never both.
      if (r.ReadBits(1, 4, 4) == 0)
        DecodeCompare(r, m_compare, L2R67);
      else
        ok = DecodeLink(r, m_instruction);
      DecodeSet(r, m_set, S_L3R45);
      break;
    case 4:
      begin(NAV_KIND_SET_COMPARE_LINK, INSTR_GROUP_LINK_SUB);
      // The set and the compare take their left operand from the same low half of byte 1, so with
      // both present they work on one register.
      DecodeSet(r, m_set, S_L1R23);
      DecodeCompare(r, m_compare, L1R45);
      ok = DecodeSubInstruction(r, m_instruction);
      break;
    case 5:
    case 6: {
      begin(type == 5 ? NAV_KIND_COMPARE_SET_LINK : NAV_KIND_COMPARE_SET_ALWAYS_LINK, INSTR_GROUP_LINK_SUB);
      // The set's immediate flag also chooses where the compare lies, so it belongs to the command
      // even when the set is absent.
      const bool setImmediate = r.ReadBits(0, 3, 1) != 0;
      // Byte 0 = 0xB3 is type 5 with flag 1 and set operator 3, so the compare lies in bytes 4 and
      // 5. With 0xA3 the flag is 0 and the compare lies in bytes 3 to 5.
      DecodeCompare(r, m_compare, setImmediate ? L4R5 : L3R45);
      DecodeSet(r, m_set, S_L1R2);
      // DecodeSet returns early when there is no operator and leaves the 1 from AllowImmediate.
      // Encode would then pick the wrong layout for a compare that came with flag 0.
      m_set.m_immediate = setImmediate ? 1 : 0;
      ok = DecodeSubInstruction(r, m_instruction);
      break;
    }
    default:
      // Type 7 does not exist.
      m_kind = NAV_KIND_INVALID;
      // The index is still INSTR_NONE from Reset. Encode writes type 7 for a kind it does not
      // know, without the other bits of the command.
      m_instruction.SetGroups(0);
      return false;
  }
  return ok && !r.HasUnreadBits();
}

// ---------------------------------------------------------------------------------------------------
// Encoding

namespace {

// Must use the same places as DecodeCompare in every layout. Without an operator only the zero
// operator is written, so that leftover operands do not spill into bytes that belong to other
// parts.
void EncodeCompare(CCommandBytes& b, const CNavCompare& c, CompareLayout layout) {
  WriteCommandBits(b, 1, 1, 3, c.m_operator);
  if (!c.m_operator) return;
  switch (layout) {
    case L3R45:
      WriteCommandBits(b, 3, 0, 8, c.m_left);
      WriteCommandBits(b, 1, 0, 1, c.m_immediate ? 1 : 0);
      WriteCommandBits(b, 4, 0, 16, c.m_right);
      break;
    case L6R7:
      WriteCommandBits(b, 6, 0, 8, c.m_left);
      // Only the low 8 bits of m_right go out, which is enough for a register; this layout has no
      // room for an immediate.
      WriteCommandBits(b, 7, 0, 8, c.m_right);
      break;
    case L2R67:
      WriteCommandBits(b, 2, 0, 8, c.m_left);
      WriteCommandBits(b, 1, 0, 1, c.m_immediate ? 1 : 0);
      WriteCommandBits(b, 6, 0, 16, c.m_right);
      break;
    case L1R45:
      WriteCommandBits(b, 1, 4, 4, c.m_left);
      WriteCommandBits(b, 1, 0, 1, c.m_immediate ? 1 : 0);
      WriteCommandBits(b, 4, 0, 16, c.m_right);
      break;
    case L4R5:
      WriteCommandBits(b, 4, 0, 8, c.m_left);
      WriteCommandBits(b, 5, 0, 8, c.m_right);
      break;
  }
}

// Without an operator the immediate flag is not written here. The two kinds that need it anyway
// get it from Encode.
void EncodeSet(CCommandBytes& b, const CNavSetOp& s, SetLayout layout) {
  WriteCommandBits(b, 0, 4, 4, s.m_operator);
  if (!s.m_operator) return;
  WriteCommandBits(b, 0, 3, 1, s.m_immediate ? 1 : 0);
  switch (layout) {
    case S_L3R45:
      WriteCommandBits(b, 3, 0, 8, s.m_left);
      WriteCommandBits(b, 4, 0, 16, s.m_right);
      break;
    case S_L1R23:
      WriteCommandBits(b, 1, 4, 4, s.m_left);
      WriteCommandBits(b, 2, 0, 16, s.m_right);
      break;
    case S_L1R2:
      WriteCommandBits(b, 1, 4, 4, s.m_left);
      // A register must stay out of byte 3, because Encode has already put the left operand of the
      // compare there in layout L3R45.
      if (s.m_immediate)
        WriteCommandBits(b, 2, 0, 16, s.m_right);
      else
        WriteCommandBits(b, 2, 0, 8, s.m_right);
      break;
  }
}

// Undefined codes are written as undefined codes, so that the command stays invalid.
constexpr unsigned kUnknownSpecialCode = 4;
// These values have to stay unknown to their decoders: 2 has no case in DecodeLink, and 4 is
// refused by IsSubInstructionCode and has no case in DecodeJump.
constexpr unsigned kUnknownLinkCode = 2;
constexpr unsigned kUnknownSubInstructionCode = 4;
constexpr unsigned kUnknownJumpCode = 4;
// DecodeJump drops the menu number, so this one is written whatever the decoded command had.
constexpr unsigned kVmgTitleMenu = 2;

// Writes the code into the low 5 bits of byte 7 and the button into the upper 6 bits of byte 6. An
// index that is no sub-instruction, such as INSTR_LINK_PGC kept across a SetKind, comes out as an
// undefined code.
void EncodeSubInstruction(CCommandBytes& b, const CNavInstruction& in) {
  const unsigned index = in.GetIndex();
  if (index == INSTR_NONE) return;  // reads back as LinkNoLink
  if (index <= INSTR_RESUME) {
    WriteCommandBits(b, 7, 3, 5, static_cast<std::uint16_t>(index));
    WriteCommandBits(b, 6, 0, 6, in.Param1());
  } else {
    WriteCommandBits(b, 7, 3, 5, kUnknownSubInstructionCode);
  }
}

void EncodeLink(CCommandBytes& b, const CNavInstruction& in) {
  const unsigned index = in.GetIndex();
  if (index == INSTR_NONE) return;
  if (index <= INSTR_RESUME) {
    // Link code 1 announces a sub-instruction in bytes 6 and 7.
    WriteCommandBits(b, 1, 4, 4, 1);
    EncodeSubInstruction(b, in);
    return;
  }
  switch (index) {
    case INSTR_LINK_PGC:
      WriteCommandBits(b, 1, 4, 4, 4);
      WriteCommandBits(b, 6, 1, 15, in.Param1());
      break;
    case INSTR_LINK_CHAPTER:
      WriteCommandBits(b, 1, 4, 4, 5);
      // Chapter 258 with button 1 gives bytes 6 and 7 = 05 02: the button is shifted up by 2 bits
      // and the chapter's upper bits fill the gap.
      WriteCommandBits(b, 6, 6, 10, in.Param1());
      WriteCommandBits(b, 6, 0, 6, in.Param2());
      break;
    case INSTR_LINK_PROGRAM:
      WriteCommandBits(b, 1, 4, 4, 6);
      WriteCommandBits(b, 7, 1, 7, in.Param1());
      WriteCommandBits(b, 6, 0, 6, in.Param2());
      break;
    case INSTR_LINK_CELL:
      WriteCommandBits(b, 1, 4, 4, 7);
      WriteCommandBits(b, 7, 0, 8, in.Param1());
      WriteCommandBits(b, 6, 0, 6, in.Param2());
      break;
    default:
      WriteCommandBits(b, 1, 4, 4, kUnknownLinkCode);
      break;
  }
}

// Mirrors DecodeJump: the code goes into the low half of byte 1 and, for the families 6 and 8, the
// target into the top 2 bits of byte 5. The parameter order of each instruction has to match the
// decoder.
void EncodeJump(CCommandBytes& b, const CNavInstruction& in) {
  const unsigned index = in.GetIndex();
  auto code = [&b](unsigned c) { WriteCommandBits(b, 1, 4, 4, static_cast<std::uint16_t>(c)); };
  auto target = [&b](unsigned t) { WriteCommandBits(b, 5, 0, 2, static_cast<std::uint16_t>(t)); };
  switch (index) {
    case INSTR_NONE:
      break;
    case INSTR_EXIT:
      code(1);
      break;
    case INSTR_JUMP_VMG_TITLE:
    case INSTR_JUMP_VTS_TITLE:
      code(index == INSTR_JUMP_VMG_TITLE ? 2 : 3);
      WriteCommandBits(b, 5, 1, 7, in.Param1());
      break;
    case INSTR_JUMP_VTS_TITLE_CHAPTER:
      code(5);
      WriteCommandBits(b, 5, 1, 7, in.Param1());
      WriteCommandBits(b, 2, 6, 10, in.Param2());
      break;
    case INSTR_JUMP_FIRST_PLAY:
      code(6);
      target(0);
      break;
    case INSTR_JUMP_VMG_TITLE_MENU:
      code(6);
      target(1);
      WriteCommandBits(b, 5, 4, 4, kVmgTitleMenu);
      break;
    case INSTR_JUMP_VTS_MENU:
      code(6);
      target(2);
      WriteCommandBits(b, 4, 0, 8, in.Param1());
      WriteCommandBits(b, 5, 4, 4, in.Param2());
      WriteCommandBits(b, 3, 0, 8, in.Param3());
      break;
    case INSTR_JUMP_VMG_PGC:
      code(6);
      target(3);
      WriteCommandBits(b, 2, 1, 15, in.Param1());
      break;
    case INSTR_CALL_FIRST_PLAY:
      code(8);
      target(0);
      WriteCommandBits(b, 4, 0, 8, in.Param1());
      break;
    case INSTR_CALL_VMG_TITLE_MENU:
      code(8);
      target(1);
      WriteCommandBits(b, 4, 0, 8, in.Param1());
      WriteCommandBits(b, 5, 4, 4, kVmgTitleMenu);
      break;
    case INSTR_CALL_VTS_MENU:
      code(8);
      target(2);
      WriteCommandBits(b, 5, 4, 4, in.Param1());
      WriteCommandBits(b, 4, 0, 8, in.Param2());
      break;
    case INSTR_CALL_VMG_PGC:
      code(8);
      target(3);
      WriteCommandBits(b, 2, 1, 15, in.Param1());
      WriteCommandBits(b, 4, 0, 8, in.Param2());
      break;
    default:
      code(kUnknownJumpCode);
      break;
  }
}

void EncodeSpecial(CCommandBytes& b, const CNavInstruction& in) {
  // INSTR_NONE and INSTR_NOP share code 0, so INSTR_NONE comes back from Decode as INSTR_NOP.
  switch (in.GetIndex()) {
    case INSTR_NONE:
    case INSTR_NOP:
      break;  // code 0
    case INSTR_GOTO_LINE:
      WriteCommandBits(b, 1, 4, 4, 1);
      WriteCommandBits(b, 7, 0, 8, in.Param1());
      break;
    case INSTR_BREAK:
      WriteCommandBits(b, 1, 4, 4, 2);
      break;
    case INSTR_SET_PARENTAL_LEVEL:
      WriteCommandBits(b, 1, 4, 4, 3);
      WriteCommandBits(b, 6, 4, 4, in.Param1());
      WriteCommandBits(b, 7, 0, 8, in.Param2());
      break;
    default:
      WriteCommandBits(b, 1, 4, 4, kUnknownSpecialCode);
      break;
  }
}

// The kind and the immediate flag are written for every kind, since DecodeSystemSet needs both to
// find the operands. Their places must agree with that function.
void EncodeSystemSet(CCommandBytes& b, const CNavSystemSet& s) {
  const bool imm = s.m_immediate != 0;
  switch (s.m_kind) {
    case SYSSET_STREAMS:
    case SYSSET_NAV_TIMER:
    case SYSSET_REGISTER_MODE:
    case SYSSET_KARAOKE:
    case SYSSET_HIGHLIGHT:
      WriteCommandBits(b, 0, 4, 4, s.m_kind);
      break;
    default:
      WriteCommandBits(b, 0, 4, 4, SYSSET_UNDEFINED);
      break;
  }
  WriteCommandBits(b, 0, 3, 1, imm ? 1 : 0);
  switch (s.m_kind) {
    case SYSSET_STREAMS:
      WriteCommandBits(b, 3, 0, 8, s.m_a & 0xFF);
      WriteCommandBits(b, 4, 0, 8, s.m_b & 0xFF);
      WriteCommandBits(b, 5, 0, 8, s.m_c & 0xFF);
      break;
    case SYSSET_NAV_TIMER:
      if (imm)
        WriteCommandBits(b, 2, 0, 16, s.m_a);
      else
        WriteCommandBits(b, 3, 0, 8, s.m_a);
      WriteCommandBits(b, 5, 0, 8, s.m_b);
      break;
    case SYSSET_REGISTER_MODE:
      WriteCommandBits(b, 5, 4, 4, s.m_a);
      if (imm)
        WriteCommandBits(b, 2, 0, 16, s.m_b);
      else
        WriteCommandBits(b, 3, 0, 8, s.m_b);
      // The field has one bit, so any nonzero m_c is written as 1.
      WriteCommandBits(b, 5, 0, 1, s.m_c ? 1 : 0);
      break;
    case SYSSET_KARAOKE:
      if (imm)
        WriteCommandBits(b, 4, 0, 16, s.m_a);
      else
        WriteCommandBits(b, 5, 0, 8, s.m_a);
      break;
    case SYSSET_HIGHLIGHT:
      if (imm)
        WriteCommandBits(b, 4, 0, 16, s.m_a);
      else
        WriteCommandBits(b, 5, 4, 4, s.m_a);
      break;
    default:
      break;
  }
}

}  // namespace

// Picks the layouts by kind as Decode does, so a change of layout belongs in both. The order of
// the calls counts where parts share bytes, because a later write replaces the bits of an earlier
// one.
CCommandBytes CNavCommand::Encode() const {
  CCommandBytes b;
  switch (m_kind) {
    case NAV_KIND_SPECIAL:
      WriteCommandBits(b, 0, 0, 3, 0);
      EncodeCompare(b, m_compare, L3R45);
      EncodeSpecial(b, m_instruction);
      break;
    case NAV_KIND_LINK:
      WriteCommandBits(b, 0, 0, 3, 1);
      EncodeCompare(b, m_compare, L3R45);
      EncodeLink(b, m_instruction);
      break;
    case NAV_KIND_JUMP:
      WriteCommandBits(b, 0, 0, 3, 1);
      WriteCommandBits(b, 0, 3, 1, 1);
      EncodeCompare(b, m_compare, L6R7);
      EncodeJump(b, m_instruction);
      break;
    case NAV_KIND_SYSTEM_SET:
      WriteCommandBits(b, 0, 0, 3, 2);
      EncodeCompare(b, m_compare, L6R7);
      EncodeSystemSet(b, m_systemSet);
      EncodeLink(b, m_instruction);  // after the compare: where they overlap the link wins
      break;
    case NAV_KIND_SET:
      WriteCommandBits(b, 0, 0, 3, 3);
      // The compare has precedence: with an operator the instruction is not written, as both would
      // need bytes 6 and 7.
      if (m_compare.m_operator)
        EncodeCompare(b, m_compare, L2R67);
      else
        EncodeLink(b, m_instruction);
      EncodeSet(b, m_set, S_L3R45);
      break;
    case NAV_KIND_SET_COMPARE_LINK:
      WriteCommandBits(b, 0, 0, 3, 4);
      EncodeSet(b, m_set, S_L1R23);
      // Shares the low half of byte 1 with the set. If the left operands differ, the one of the
      // compare wins, provided it has an operator.
      EncodeCompare(b, m_compare, L1R45);
      EncodeSubInstruction(b, m_instruction);
      break;
    case NAV_KIND_COMPARE_SET_LINK:
    case NAV_KIND_COMPARE_SET_ALWAYS_LINK:
      WriteCommandBits(b, 0, 0, 3, m_kind == NAV_KIND_COMPARE_SET_LINK ? 5 : 6);
      // The set's immediate flag chooses the compare's place; it is written even without a set.
      WriteCommandBits(b, 0, 3, 1, m_set.m_immediate ? 1 : 0);
      EncodeCompare(b, m_compare, m_set.m_immediate ? L4R5 : L3R45);
      EncodeSet(b, m_set, S_L1R2);
      EncodeSubInstruction(b, m_instruction);
      break;
    default:
      WriteCommandBits(b, 0, 0, 3, 7);  // no such kind: a command of the undefined type 7
      break;
  }
  return b;
}

// ---------------------------------------------------------------------------------------------------
// Editing

void CNavCommand::SetKind(std::uint8_t kind) {
  // AllowImmediate overwrites both flags, so they are saved here and put back at the end if the
  // new kind permits them.
  const std::uint8_t compareImmediate = m_compare.m_immediate;
  const std::uint8_t setImmediate = m_set.m_immediate;
  m_kind = kind;
  m_compare.AllowImmediate(true);
  m_set.AllowImmediate(true);
  // SetGroups clears the parameters but keeps the index, so an instruction from the old group
  // remains selected until another is set.
  switch (kind) {
    case NAV_KIND_SPECIAL:
      m_instruction.SetGroups(INSTR_GROUP_SPECIAL);
      break;
    case NAV_KIND_LINK:
    case NAV_KIND_SET:
      m_instruction.SetGroups(INSTR_GROUP_LINK_SUB | INSTR_GROUP_LINK);
      break;
    case NAV_KIND_JUMP:
      m_instruction.SetGroups(INSTR_GROUP_JUMP);
      m_compare.AllowImmediate(false);
      break;
    case NAV_KIND_SYSTEM_SET:
      m_instruction.SetGroups(INSTR_GROUP_LINK_SUB | INSTR_GROUP_LINK);
      m_compare.AllowImmediate(false);
      break;
    case NAV_KIND_SET_COMPARE_LINK:
    case NAV_KIND_COMPARE_SET_LINK:
    case NAV_KIND_COMPARE_SET_ALWAYS_LINK:
      m_instruction.SetGroups(INSTR_GROUP_LINK_SUB);
      if (kind != NAV_KIND_SET_COMPARE_LINK) m_compare.AllowImmediate(false);
      break;
    default:
      break;
  }
  // Going from a link with an immediate compare to a jump clears the flag, and going back does not
  // restore it. m_right keeps its number throughout and then counts as a register code.
  m_compare.m_immediate = (m_compare.m_allowedKinds & OPERAND_IMMEDIATE) ? compareImmediate : 0;
  m_set.m_immediate = (m_set.m_allowedKinds & OPERAND_IMMEDIATE) ? setImmediate : 0;
}

// A compare or set without an operator may still hold old operands and is left out. The system set
// has no operator, so there the kind decides whether it counts.
std::uint16_t CNavCommand::GetGeneralRegisterMask() const {
  std::uint16_t mask = 0;
  if (m_compare.m_operator) mask |= m_compare.GetGeneralRegisterMask();
  if (m_set.m_operator) mask |= m_set.GetGeneralRegisterMask();
  if (m_kind == NAV_KIND_SYSTEM_SET) mask |= m_systemSet.GetGeneralRegisterMask();
  return mask;
}

// Chooses the parts like the function above. A compare that reads system register 4 in a
// navigation timer command gives at least 0x10 | 0x600 = 0x610.
std::uint32_t CNavCommand::GetSystemRegisterMask() const {
  std::uint32_t mask = 0;
  if (m_compare.m_operator) mask |= m_compare.GetSystemRegisterMask();
  if (m_set.m_operator) mask |= m_set.GetSystemRegisterMask();
  if (m_kind == NAV_KIND_SYSTEM_SET) mask |= m_systemSet.GetSystemRegisterMask();
  return mask;
}
