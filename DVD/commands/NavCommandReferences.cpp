// What the model does with the references a stored command holds: renumbering by kind, the rewrites
// of a merge and of the removal of parental management, and the acceptance of a command in a domain.
#include "DVD/commands/NavCommand.h"

namespace {

// Where each reference kind lies: the instruction and the parameter (0 to 2) that hold it.
struct ReferenceParam {
  std::uint8_t kind;
  std::uint8_t instruction;
  std::uint8_t position;
};

const ReferenceParam kReferenceParams[] = {
    {REF_LINE, INSTR_GOTO_LINE, 0},
    {REF_LINE, INSTR_SET_PARENTAL_LEVEL, 1},
    {REF_CELL, INSTR_LINK_CELL, 0},
    {REF_CELL, INSTR_CALL_FIRST_PLAY, 0},  // the resume cells of the calls
    {REF_CELL, INSTR_CALL_VMG_TITLE_MENU, 0},
    {REF_CELL, INSTR_CALL_VTS_MENU, 1},
    {REF_CELL, INSTR_CALL_VMG_PGC, 1},
    {REF_PROGRAM, INSTR_LINK_PROGRAM, 0},
    {REF_PGC, INSTR_LINK_PGC, 0},
    {REF_VMG_PGC, INSTR_JUMP_VMG_PGC, 0},
    {REF_VMG_PGC, INSTR_CALL_VMG_PGC, 0},
    {REF_CHAPTER, INSTR_LINK_CHAPTER, 0},
    {REF_TITLE_CHAPTER, INSTR_JUMP_VTS_TITLE_CHAPTER, 1},
    {REF_VTS_TITLE, INSTR_JUMP_VTS_TITLE_CHAPTER, 0},
    {REF_VTS_TITLE, INSTR_JUMP_VTS_TITLE, 0},
    {REF_VMG_TITLE, INSTR_JUMP_VMG_TITLE, 0},
    {REF_TITLE_SET, INSTR_JUMP_VTS_MENU, 0},
};

// The value that names nothing: title set 255 of Jump VTS Menu (0 there is the same title set), 0
// for every other parameter.
std::uint16_t EmptyValue(std::uint8_t instruction, int position) {
  return instruction == INSTR_JUMP_VTS_MENU && position == 0 ? 255 : 0;
}

constexpr std::uint16_t kNoParentalLevel = 15;

bool MapInstruction(CNavInstruction& in, std::uint8_t kind, std::uint16_t title, const CCommandBytes::ReferenceFn& fn) {
  for (const ReferenceParam& p : kReferenceParams) {
    if (p.kind != kind || p.instruction != in.GetIndex()) continue;
    // The chapters of one title only: Jump VTS Title Chapter to that title.
    if (kind == REF_TITLE_CHAPTER && (in.Param1() == 0 || in.Param1() != title)) continue;
    const std::uint16_t empty = EmptyValue(p.instruction, p.position);
    std::uint16_t value = in.ParamAt(p.position);
    if (value == 0 || value == empty) continue;
    if (fn(value, empty, true)) {
      in.SetParam(p.position, value);
      return true;  // an instruction holds at most one reference of a kind
    }
  }
  return false;
}

bool MapSystemSet(CNavSystemSet& set, std::uint8_t kind, const CCommandBytes::ReferenceFn& fn) {
  if (kind != REF_PGC || set.m_kind != SYSSET_NAV_TIMER || set.m_b == 0) return false;
  std::uint16_t value = set.m_b;
  if (!fn(value, 0, false)) return false;
  set.m_b = value;
  return true;
}

// Decodes for any domain, lets change change the parts, and encodes only when it reports a change.
template <typename Change>
bool Rewrite(CCommandBytes& bytes, Change change) {
  CNavCommand command(DOMAIN_ANY);
  command.Decode(bytes);  // an invalid command is changed only where its parts match
  if (!change(command)) return false;
  bytes = command.Encode();
  return true;
}

// Mode 2 of a merge: system register 4 read as the left operand or as a register right operand.
bool ReplaceVmgTitleRegister(CNavOperand& part, std::uint16_t reg) {
  if (part.m_operator == 0) return false;
  bool changed = false;
  if (part.m_left == SystemRegisterCode(SPRM_VMG_TITLE)) {
    part.m_left = static_cast<std::uint8_t>(reg);
    changed = true;
  }
  if (!part.m_immediate && part.m_right == SystemRegisterCode(SPRM_VMG_TITLE)) {
    part.m_right = reg;
    changed = true;
  }
  return changed;
}

// Mode 3 of a merge: the jump or call to First Play (which 1) or to the VMG "title" menu (which 2)
// goes to VMG PGC pgc instead; a call keeps its resume cell.
bool RetargetToVmgPgc(CNavInstruction& in, std::uint8_t which, std::uint16_t pgc) {
  const std::uint8_t index = in.GetIndex();
  const bool jump = (which == 1 && index == INSTR_JUMP_FIRST_PLAY) || (which == 2 && index == INSTR_JUMP_VMG_TITLE_MENU);
  const bool call = (which == 1 && index == INSTR_CALL_FIRST_PLAY) || (which == 2 && index == INSTR_CALL_VMG_TITLE_MENU);
  if (jump) {
    in.SetIndex(INSTR_JUMP_VMG_PGC);
    in.SetParam1(pgc);
    return true;
  }
  if (call) {
    const std::uint16_t resumeCell = in.Param1();
    in.SetIndex(INSTR_CALL_VMG_PGC);
    in.SetParam1(pgc);
    in.SetParam2(resumeCell);
    return true;
  }
  return false;
}

}  // namespace

bool CCommandBytes::MapReferences(std::uint8_t kind, std::uint16_t title, const ReferenceFn& fn) {
  return Rewrite(*this, [&](CNavCommand& command) {
    bool changed = false;
    if (command.GetKind() == NAV_KIND_SYSTEM_SET) changed = MapSystemSet(command.SystemSet(), kind, fn);
    changed |= MapInstruction(command.Instruction(), kind, title, fn);
    return changed;
  });
}

bool CCommandBytes::ShiftReferences(std::uint8_t kind, std::uint16_t low, int delta, std::uint16_t high) {
  const std::uint16_t bound = kind == REF_TITLE_CHAPTER || kind == REF_VTS_TITLE ? 0xFFFF : high;
  return MapReferences(kind, high, [&](std::uint16_t& value, std::uint16_t empty, bool bounded) {
    if (value < low || (bounded && value > bound)) return false;
    // With a negative delta the references low .. low - delta - 1 named removed items.
    if (delta < 0 && value < low - delta) {
      value = empty;
    } else {
      value = static_cast<std::uint16_t>(value + delta);
    }
    return true;
  });
}

bool CCommandBytes::RemoveParentalManagement() {
  return Rewrite(*this, [](CNavCommand& command) {
    bool changed = false;
    CNavInstruction& in = command.Instruction();
    if (in.GetIndex() == INSTR_SET_PARENTAL_LEVEL) {
      const std::uint16_t line = in.Param2();
      in.SetIndex(INSTR_GOTO_LINE);
      in.SetParam1(line);
      in.SetParam2(0);
      changed = true;
    }
    CNavSetOp& set = command.SetOp();
    if (set.m_operator != 0 && !set.m_immediate && set.m_right == SystemRegisterCode(SPRM_PARENTAL_LEVEL)) {
      set.m_immediate = 1;
      set.m_right = kNoParentalLevel;
      changed = true;
    }
    return changed;
  });
}

bool CCommandBytes::RemapForMerge(std::uint8_t mode, std::uint8_t which, std::uint16_t value) {
  if (mode != 2 && mode != 3) return false;
  return Rewrite(*this, [&](CNavCommand& command) {
    if (mode == 3) return RetargetToVmgPgc(command.Instruction(), which, value);
    const bool compare = ReplaceVmgTitleRegister(command.Compare(), value);
    const bool set = ReplaceVmgTitleRegister(command.SetOp(), value);
    return compare || set;
  });
}

bool CCommandBytes::CanRemapForMerge(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const {
  (void)which;
  if (mode == 2) return value < 16;  // the value names a general register
  return mode == 3;
}

bool CNavCommand::IsExecutedInDomain(std::uint32_t domain) const {
  const bool instruction = m_instruction.IsNone() || m_instruction.IsAllowedInDomain(domain) ||
                           // Break ends the run of commands; a button or cell command is a run of one,
                           // so a player treats it as a command without a link (dvdauthor writes it).
                           (m_instruction.GetIndex() == INSTR_BREAK && (domain & DOMAIN_BUTTON));
  const bool systemSet = m_kind != NAV_KIND_SYSTEM_SET || m_systemSet.IsAllowedInDomain(domain) ||
                         // The audio and sub-picture streams set in First Play stay in the system
                         // registers until a title starts, and players execute it (dvdauthor's First
                         // Play writes it); an angle is chosen in a title only.
                         (m_systemSet.m_kind == SYSSET_STREAMS && (domain & DOMAIN_FP) && !(m_systemSet.m_c & 0x80));
  return instruction && systemSet;
}

std::string CheckCommandInDomain(std::uint32_t domain, const CCommandBytes& bytes) {
  CNavCommand command(domain);
  if (!command.Decode(bytes)) return "Bad command";
  return command.IsExecutedInDomain(domain) ? std::string() : "Command is not allowed in this domain";
}
