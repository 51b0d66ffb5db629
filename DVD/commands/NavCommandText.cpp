// Vocabulary of navigation commands and their one-line texts.
#include "DVD/commands/NavCommandText.h"

#include <cstdio>

#include "DVD/commands/NavCommand.h"
#include "Shared/MessageSink.h"

namespace {

// Indexed by the NAV_KIND_ value, so the order of the strings has to follow that enumeration;
// NavCommandKindName checks the range before it reads.
const char* const kKindNames[NAV_KIND_COUNT] = {
    "Special Instructions",
    "Link Instructions",
    "Jump/Call Instructions",
    "System Set Instructions",
    "Set Instructions",
    "Set, Compare -> Link Sub-Instruction",
    "Compare -> (Set and Link Sub-Instruction)",
    "Compare -> Set, always Link Sub-Instruction",
};

// Both pointers are set in every row of the two tables below, which lets the accessors return them
// without a null test.
struct OperatorText {
  const char* name;
  const char* help;
};

// The position in the table is the operator code held in m_operator. Row 0 stands for no
// comparison, and CNavCompare::GetText then yields no condition at all.
const OperatorText kCompareOperators[kCompareOperatorCount] = {
    {"", ""},
    {"&", "Bitwise compare, the two operands are anded, if the result is non-zero the condition is true"},
    {"==", "If the two operands are equal the condition is true"},
    {"!=", "If the two operands are not equal the condition is true"},
    {">=", "If left operand is greater than or equal to the right operand the condition is true"},
    {">", "If left opearnd is greater than the right operand the condition is true"},
    {"<=", "If left operand is less than or equal to the right operand the condition is true"},
    {"<", "If left operand is less than the right operand the condition is true"},
};

// The position is again the operator code. CNavSetOp::Check relies on the order: code 2 is the
// swap, and codes 2 to 8, swap to random, are refused when the source is a system register. Moving
// a row changes what that check accepts.
const OperatorText kSetOperators[kSetOperatorCount] = {
    {"", ""},
    {"=", "set destination register to source value"},
    {"<->", "swap destination and source registers"},
    {"+=", "add source value to destination register"},
    {"-=", "subtract source value from destination register"},
    {"*=", "multiply destination register by source value"},
    {"/=", "divide destination register by source value"},
    {"%=", "set destination to destination register modulo source value"},
    {"= random", "set destination register to a random value between 1 and the source value"},
    {"&=", "bitwise AND destination register with source value"},
    {"|=", "bitwise OR destination register with source value"},
    {"^=", "bitwise XOR destination register with source value"},
};

// Indexed by the register number counted from kSystemRegisterBase, not by the operand code: code
// base + 4 gives "vmg_title". The size 24 is repeated as the limit in SystemRegisterName.
const char* const kSystemRegisterNames[24] = {
    "preferred_menu_language",
    "audio",
    "sub-picture",
    "angle",
    "vmg_title",
    "vts_title",
    "PGC",
    "chapter",
    "highlighted_button",
    "navigation_timer",
    "navigation_timer_jump_PGC",
    "karaoke_audio_mixing_mode",
    "parental_management_country_code",
    "parental_level",
    "player_video_configurations",
    "player_audio_configurations",
    "preferred_audio_language",
    "preferred_audio_extension",
    "preferred_sub-picture_language",
    "preferred_sub-picture_extension",
    "player_regional_code",
    "reserved_21",
    "reserved_22",
    "reserved_23",
};

// Row of an instruction whose single parameter is an optional highlighted button.
// CNavInstruction::GetText assumes this layout for indices up to INSTR_RESUME.
#define BUTTON_ROW(name, description)                                                                  \
  {                                                                                                    \
    name, description, 1, {"highlight button #", nullptr, nullptr}, {                                  \
      "Optional. Specifies highlighted button.", nullptr, nullptr                                      \
    }                                                                                                  \
  }
// Placeholder for an index without an instruction. It keeps the later rows at their positions; its
// null name makes NavInstructionHasName return false and reads as "" through OrEmpty.
#define EMPTY_ROW                                                                                      \
  {                                                                                                    \
    nullptr, "", 0, {nullptr, nullptr, nullptr}, { nullptr, nullptr, nullptr }                         \
  }

// The numbers agree with the cases of MenuTypeQuotedName, which additionally knows type 2, the
// title menu.
const char* const kMenuTypesHelp = "3 - Root, 4 - SubPicture, 5 - Audio, 6 - Angle, 7 - Chapter";
const char* const kResumeCellHelp = "Optional. Specify a different resume cell.";
const char* const kHighlightHelp = "Optional. Specifies highlighted button.";

// Indexed by the INSTR_ value, so a row can't be removed or inserted without shifting the
// enumeration too. The number in each row is the parameter count, and a count of 0 makes GetText
// print the name alone. Jump VMG "title" menu shows the difference: it names a parameter but has
// count 0, so its text carries no number.
const NavInstructionInfo kInstructions[INSTR_COUNT] = {
    BUTTON_ROW("LinkNoLink", "LinkNoLink"),
    BUTTON_ROW("LinkTopCell", "Restart the current cell"),
    BUTTON_ROW("LinkNextCell", "Start the next cell in the current PGC"),
    BUTTON_ROW("LinkPrevCell", "Start the cell previous to the current cell"),
    EMPTY_ROW,
    BUTTON_ROW("LinkTopProgram", "Restart the current program"),
    BUTTON_ROW("LinkNextProgram", "Start the next program in the current PGC"),
    BUTTON_ROW("LinkPrevProgram", "Start the program previous to the current program"),
    EMPTY_ROW,
    BUTTON_ROW("LinkTopPGC", "Restart the current PGC"),
    BUTTON_ROW("LinkNextPGC", "Start the PGC pointed to by the \"next\" link"),
    BUTTON_ROW("LinkPrevPGC", "Start the PGC pointed to by the \"prev\" link"),
    BUTTON_ROW("LinkGoUpPGC", "Start the PGC pointed to by the \"go up\" link"),
    BUTTON_ROW("LinkTailPGC", "Skip to the end of the current PGC and execute the post-commands"),
    EMPTY_ROW,
    EMPTY_ROW,
    BUTTON_ROW("Resume", "Resume playback at the location saved by a Call or MenuCall operation"),
    // 17: link instructions
    {"Link PGC", "Start PGC in the same domain", 1, {"pgc #", nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"Link Chapter",
     "Start given chapter (part of title) in the current title",
     2,
     {"chapter #", "highlight button #", nullptr},
     {"Chapter to go to.", kHighlightHelp, nullptr}},
    {"Link Program",
     "Start given program in the current PGC",
     2,
     {"program #", "highlight button #", nullptr},
     {"Program to go to.", kHighlightHelp, nullptr}},
    {"Link Cell",
     "Start given cell in the current PGC",
     2,
     {"cell #", "highlight button #", nullptr},
     {"Cell to go to.", kHighlightHelp, nullptr}},
    // 21: jump and call instructions
    {"Exit", "Stop playback.", 0, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"Jump VMG Title",
     "Start entry PGC of given VMG title.",
     1,
     {"vmg title #", nullptr, nullptr},
     {nullptr, nullptr, nullptr}},
    {"Jump VTS Title",
     "Start entry PGC of given title in the same title set (VTS).",
     1,
     {"title #", nullptr, nullptr},
     {nullptr, nullptr, nullptr}},
    {"Jump VTS Title Chapter",
     "Start given chapter of given title in the same title set (VTS).",
     2,
     {"title #", "chapter #", nullptr},
     {nullptr, nullptr, nullptr}},
    {"Jump FirstPlay", "Start First Play PGC.", 0, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"Jump VMG \"title\" menu",
     "Start VMG \"title\" menu.",
     0,
     {"menu type #", nullptr, nullptr},
     {"2 - title menu", nullptr, nullptr}},
    {"Jump VTS Menu",
     "Start VTS menu of given type. Menu types: 3 - Root, 4 - SubPicture, 5 - Audio, 6 - Angle, 7 - Chapter. "
     "Set titleset# to 0 to jump to menu in the same VTS.",
     3,
     {"titleset #", "menu type #", "title #"},
     {"Set to 0 to jump in the same VTS", kMenuTypesHelp, nullptr}},
    {"Jump VMG PGC", "Start given PGC in VMG.", 1, {"PGC #", nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"Call FirstPlay",
     "Save playback position. Start First Play PGC.",
     1,
     {"resume cell #", nullptr, nullptr},
     {kResumeCellHelp, nullptr, nullptr}},
    {"Call VMG \"title\" menu",
     "Save playback position. Start VMG \"title\" menu.",
     1,
     {"resume cell #", nullptr, nullptr},
     {kResumeCellHelp, nullptr, nullptr}},
    {"Call VTS Menu",
     "Save playback position. Start menu of given type in current title set (VTS). Menu types: 3 - Root, "
     "4 - SubPicture, 5 - Audio, 6 - Angle, 7 - Chapter.",
     2,
     {"menu type #", "resume cell #", nullptr},
     {kMenuTypesHelp, kResumeCellHelp, nullptr}},
    {"Call VMG PGC",
     "Save playback position. Start given PGC in the VMG.",
     2,
     {"PGC #", "resume cell #", nullptr},
     {nullptr, kResumeCellHelp, nullptr}},
    // 33: special instructions
    {"NOP", "Do nothing.", 0, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"goto line",
     "Transfer control to the command on given line within this group of commands of the PGC.",
     1,
     {"Line #", nullptr, nullptr},
     {nullptr, nullptr, nullptr}},
    {"Break",
     "Terminate execution of this group of commands and continue playback.",
     0,
     {nullptr, nullptr, nullptr},
     {nullptr, nullptr, nullptr}},
    {"Set Parental Level",
     "Ask for confirmation to set new Parental Level. On success go to given line in this group of commands.",
     2,
     {"PML", "line #", nullptr},
     {"Parental Management Level", nullptr, nullptr}},
    // 37: an undefined code; 38: no instruction
    {"Unknown instruction", "", 0, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
    {"", "", 0, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
};

#undef BUTTON_ROW
#undef EMPTY_ROW

// Turns the null entries of the instruction table into "", so callers of the name and help getters
// need no null test.
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Tables

const NavInstructionInfo* GetNavInstructionInfo(int index) {
  // An index outside the table gives null, which the callers below test for. Otherwise the pointer
  // leads into the constant table and stays valid for the whole run.
  return index >= 0 && index < INSTR_COUNT ? &kInstructions[index] : nullptr;
}

// False for an index out of range, for the placeholder rows and for the last row, whose name is
// empty. "Unknown instruction" does have a name and gives true.
bool NavInstructionHasName(int index) {
  const NavInstructionInfo* info = GetNavInstructionInfo(index);
  return info && info->name && info->name[0];
}

const char* NavCommandKindName(int kind) { return kind >= 0 && kind < NAV_KIND_COUNT ? kKindNames[kind] : ""; }

// Code 0 and a code out of range both give "", so an empty result alone doesn't tell an absent
// operator from a bad one.
const char* CompareOperatorName(int code) {
  return code >= 0 && code < kCompareOperatorCount ? kCompareOperators[code].name : "";
}
const char* CompareOperatorHelp(int code) {
  return code >= 0 && code < kCompareOperatorCount ? kCompareOperators[code].help : "";
}
const char* SetOperatorName(int code) { return code >= 0 && code < kSetOperatorCount ? kSetOperators[code].name : ""; }
const char* SetOperatorHelp(int code) { return code >= 0 && code < kSetOperatorCount ? kSetOperators[code].help : ""; }

// A kind without a case gets a readable text here, whereas the table lookups above answer "" for
// an unknown code.
const char* SystemSetKindName(int kind) {
  switch (kind) {
    case SYSSET_STREAMS:
      return "Set audio/sub-picture/angle";
    case SYSSET_NAV_TIMER:
      return "Set navigation timer";
    case SYSSET_REGISTER_MODE:
      return "Set register value and mode";
    case SYSSET_KARAOKE:
      return "Set karaoke audio mixing mode";
    case SYSSET_HIGHLIGHT:
      return "Set highlighted button";
    default:
      return "unknown system set command";
  }
}

// Takes the register number 0 to 23; RegisterName subtracts the base from an operand code before
// calling it.
const char* SystemRegisterName(int n) { return n >= 0 && n < 24 ? kSystemRegisterNames[n] : ""; }

// Operand codes share one number space: general registers, then a separate range of system
// registers. Code 3 gives "R[3]", a code in the system range gives its table name, and anything
// between or beyond gives "bad register".
std::string RegisterName(std::uint32_t code) {
  if (IsGeneralRegister(code)) return FormatText("R[%d]", static_cast<int>(code));
  if (code >= kSystemRegisterBase && code <= kSystemRegisterLast)
    return SystemRegisterName(static_cast<int>(code - kSystemRegisterBase));
  return "bad register";
}

// Only the low 16 bits count and they print unsigned: 0xFFFF gives 65535, not -1, and 0x10005
// gives 5.
std::string NumberText(std::uint32_t value) { return FormatText("%d", static_cast<int>(value & 0xFFFF)); }

// Shows a register by name or an immediate value as a number. Values such as language codes pack
// two characters, so these are appended when both bytes are printable: 0x656E gives 25966 ("en"),
// while 5 has a zero high byte and stays plain.
std::string OperandValueText(bool immediate, std::uint32_t value) {
  if (!immediate) return RegisterName(value & 0xFF);
  std::string text = NumberText(value);
  const unsigned high = (value >> 8) & 0xFF;
  const unsigned low = value & 0xFF;
  // Leaves out control characters, DEL and everything from 0x80 up, so the text stays plain ASCII.
  auto printable = [](unsigned c) { return c >= 0x20 && c < 0x7F; };
  if (printable(high) && printable(low)) text += FormatText(" (\"%c%c\")", static_cast<char>(high), static_cast<char>(low));
  return text;
}

// The quotes are part of the result, so the format strings that use it add none of their own.
const char* MenuTypeQuotedName(int type) {
  switch (type) {
    case 2:
      return "\"title\"";
    case 3:
      return "\"root\"";
    case 4:
      return "\"sub-picture\"";
    case 5:
      return "\"audio\"";
    case 6:
      return "\"angle\"";
    case 7:
      return "\"chapters\"";
    default:
      return "\"unknown\"";
  }
}

// ---------------------------------------------------------------------------------------------------
// Compare and set parts

std::string CNavOperation::GetText() const {
  // The layout is shared; the operator symbol comes from the derived class. Left register 1,
  // operator code 2 and immediate 5 read "R[1] == 5" for a compare, and code 3 reads "R[1] += 5"
  // for a set.
  std::string text;
  text.reserve(48);
  text += RegisterName(m_left);
  text += ' ';
  text += GetOperatorName(m_operator);
  text += ' ';
  text += OperandValueText(m_immediate != 0, m_right);
  return text;
}

// Stops at the first violated rule and returns false with its text. The message pointer may be
// null when only the result matters, and on success the string is left untouched.
bool CNavOperation::Check(std::string* message) const {
  auto fail = [message](const char* text) {
    if (message) *message = text;
    return false;
  };
  // With OPERAND_LEFT_GENERAL set, every code from 16 up is refused, system registers included.
  // Without the flag the next test admits system registers as well.
  if ((m_allowedKinds & OPERAND_LEFT_GENERAL) && m_left >= 16)
    return fail("Only general registers can be used (r[0] - r[15])");
  if (!(m_allowedKinds & OPERAND_LEFT_GENERAL) && m_left >= 16 && !IsSystemRegister(m_left))
    return fail("Incorrect register index for left operand");
  // An immediate right operand is a plain number, so the register rule applies only when
  // m_immediate is 0.
  if (!m_immediate && m_right >= 16 && !IsSystemRegister(m_right & 0xFF))
    return fail("Incorrect register index for right operand");
  return true;
}

// The count includes the empty row 0, so the valid codes run from 0 to the count minus 1.
int CNavCompare::GetOperatorCount() const { return kCompareOperatorCount; }
const char* CNavCompare::GetOperatorName(int code) const { return CompareOperatorName(code); }
const char* CNavCompare::GetOperatorHelp(int code) const { return CompareOperatorHelp(code); }

std::string CNavCompare::GetText() const {
  // No operator means no condition, and the empty result lets CNavCommand::GetText append it
  // without a test. Otherwise the text ends in a space, as in "if (R[1] == 5) ", so the guarded
  // part can follow directly.
  if (!m_operator) return std::string();
  std::string text;
  text.reserve(56);
  text += "if (";
  text += CNavOperation::GetText();
  text += ") ";
  return text;
}

int CNavSetOp::GetOperatorCount() const { return kSetOperatorCount; }
const char* CNavSetOp::GetOperatorName(int code) const { return SetOperatorName(code); }
const char* CNavSetOp::GetOperatorHelp(int code) const { return SetOperatorHelp(code); }

std::string CNavSetOp::GetText() const {
  // Operator 0 means nothing is set; the operands are then not shown, whatever they hold.
  if (!m_operator) return std::string();
  return CNavOperation::GetText();
}

// The register rules of the base class come first; the two rules below depend on the operator and
// exist only for a set.
bool CNavSetOp::Check(std::string* message) const {
  if (!CNavOperation::Check(message)) return false;
  auto fail = [message](const char* text) {
    if (message) *message = text;
    return false;
  };
  // A swap writes to both sides, and an immediate value can't receive the old destination.
  if (m_immediate && m_operator == 2) return fail("SET: swap operation can only be used with register right operand");
  // Codes 2 to 8 run from the swap through the arithmetic to random. What remains is 1 for plain
  // assignment and 9 to 11 for the bitwise operations, matching the message.
  if (!m_immediate && IsSystemRegister(m_right & 0xFF) && m_operator >= 2 && m_operator <= 8)
    return fail("SET: only =, &=, |=, ^= operations can be used if source is system register");
  return true;
}

// ---------------------------------------------------------------------------------------------------
// System-set part

const char* CNavSystemSet::GetKindName(int kind) const { return SystemSetKindName(kind < 0 ? m_kind : kind); }

// The meaning of m_a, m_b and m_c changes with m_kind, so each case reads them its own way.
std::string CNavSystemSet::GetText() const {
  const bool imm = m_immediate != 0;
  switch (m_kind) {
    // Bit 0x80 of each field tells whether that stream is to be changed. If none has it the result
    // is empty, a case the whole-command text allows for.
    case SYSSET_STREAMS: {
      std::string text;
      // Puts "; " only between items, whichever of the three come first.
      auto item = [&text](const std::string& s) {
        if (!text.empty()) text += "; ";
        text += s;
      };
      if (m_a & 0x80) {
        // The low four bits are a track number or, in register form, a register number. Immediate
        // 0x82 reads "audio = 2 (track 2)", and 0x8F reads "audio = 15 (track NO)".
        const unsigned n = m_a & 0x0F;
        if (imm)
          item("audio = " + NumberText(n) + " (track " + (n == 15 ? std::string("NO") : NumberText(n)) + ")");
        else
          item("audio = " + RegisterName(n));
      }
      if (m_b & 0x80) {
        // Seven bits hold both the track and its display state. With 0xC3, n is 67, which falls in
        // 64 to 95 and reads "3:ON"; with 0x83, n is 3 and reads "3:OFF". Values 62 and 63 have
        // meanings of their own, and 32 to 61 and 96 to 127 show "(err)".
        const unsigned n = m_b & 0x7F;
        if (imm) {
          std::string track;
          if (n <= 31)
            track = NumberText(n) + ":OFF";
          else if (n == 62)
            track = "NO";
          else if (n == 63)
            track = "0:FORCED";
          else if (n >= 64 && n <= 95)
            track = NumberText(n - 64) + ":ON";
          else
            track = "(err)";
          item("sub-picture = " + NumberText(n) + " (track " + track + ")");
        } else {
          item("sub-picture = " + RegisterName(n));
        }
      }
      // The mask keeps the value below 128, so its high byte is zero and OperandValueText never
      // adds a character pair here.
      if (m_c & 0x80) item("angle = " + OperandValueText(imm, m_c & 0x7F));
      return text;
    }
    // Here m_a is the timer value or its register and m_b is a PGC number, the one MapSystemSet
    // renumbers. m_immediate applies to m_a alone.
    case SYSSET_NAV_TIMER:
      return "navigation_timer = " + OperandValueText(imm, m_a) +
             FormatText(" navigation_timer_jump_PGC = %d ", static_cast<int>(m_b));
    // m_a names the target register, m_b the source and a nonzero m_c the counter mode. With 2,
    // immediate 7 and 0 the text is "Set R[2] mode to Register, R[2] = 7".
    case SYSSET_REGISTER_MODE:
      return "Set " + RegisterName(m_a & 0xFF) + " mode to " + (m_c ? "Counter, " : "Register, ") +
             RegisterName(m_a & 0xFF) + " = " + OperandValueText(imm, m_b);
    case SYSSET_KARAOKE:
      return "karaoke_audio_mixing_mode = " + OperandValueText(imm, m_a);
    case SYSSET_HIGHLIGHT: {
      std::string text = "highlighted_button = " + OperandValueText(imm, m_a);
      // An immediate value holds the button number times 1024, so 3072 is button 3 and a remainder
      // is dropped. In register form the value isn't known until playback, so no button is shown.
      if (imm) text += FormatText(" (button %d)", static_cast<int>(m_a / 1024));
      return text;
    }
    default:
      return FormatText("Unknown system set instruction (%i)!", static_cast<int>(m_kind));
  }
}

// ---------------------------------------------------------------------------------------------------
// Instruction part

const char* CNavInstruction::GetName(int index) const {
  // A negative index means this instruction's own; any other lets a caller name instructions other
  // than the one held.
  const NavInstructionInfo* info = GetNavInstructionInfo(index < 0 ? m_index : index);
  return info ? OrEmpty(info->name) : "";
}

const char* CNavInstruction::GetDescription(int index) const {
  const NavInstructionInfo* info = GetNavInstructionInfo(index < 0 ? m_index : index);
  return info ? OrEmpty(info->description) : "";
}

int CNavInstruction::GetParamCount() const {
  const NavInstructionInfo* info = GetNavInstructionInfo(m_index);
  // An index outside the table counts as having no parameters, which also keeps GetText from
  // formatting any.
  return info ? info->paramCount : 0;
}

const char* CNavInstruction::GetParamName(int n) const {
  const NavInstructionInfo* info = GetNavInstructionInfo(m_index);
  // The limit is the three slots of a row, not its parameter count, so a name stored beyond the
  // count can still be read. Unused slots give "".
  return info && n >= 0 && n < 3 ? OrEmpty(info->paramNames[n]) : "";
}

const char* CNavInstruction::GetParamHelp(int n) const {
  const NavInstructionInfo* info = GetNavInstructionInfo(m_index);
  return info && n >= 0 && n < 3 ? OrEmpty(info->paramHelp[n]) : "";
}

std::string CNavInstruction::GetText() const {
  const char* name = GetName();
  // Placeholder and parameterless rows end here, so the code below deals only with instructions
  // that have something to print.
  if (GetParamCount() == 0) return name;
  const int p1 = m_params[0], p2 = m_params[1], p3 = m_params[2];
  // Relies on the button instructions being the first of the enumeration, up to INSTR_RESUME.
  // Button 0 means none is chosen and is left out.
  if (m_index <= INSTR_RESUME) return p1 ? FormatText("%s (highlight button %d)", name, p1) : std::string(name);
  switch (m_index) {
    case INSTR_LINK_PGC:
    case INSTR_JUMP_VMG_TITLE:
    case INSTR_JUMP_VTS_TITLE:
    case INSTR_JUMP_VMG_PGC:
    case INSTR_GOTO_LINE:
    case INSTR_CALL_FIRST_PLAY:
      return FormatText("%s %d", name, p1);
    case INSTR_LINK_CHAPTER:
    case INSTR_LINK_PROGRAM:
    case INSTR_LINK_CELL:
      // The target is always printed, the button only when it isn't 0.
      return p2 ? FormatText("%s %d (highlight button %d)", name, p1, p2) : FormatText("%s %d", name, p1);
    case INSTR_JUMP_VTS_TITLE_CHAPTER:
      return FormatText("Jump Title %d chapter %d", p1, p2);
    case INSTR_JUMP_VTS_MENU:
      // Title set 0 stands for the current one and gets its own wording. Parameters 2, 3 and 1
      // give: Jump VTS 2 "root" menu (title 1).
      return p1 ? FormatText("Jump VTS %d %s menu (title %d)", p1, MenuTypeQuotedName(p2), p3)
                : FormatText("Jump to %s menu in this VTS (title %d)", MenuTypeQuotedName(p2), p3);
    // The resume cell is optional and 0 leaves it out. It is parameter 1 here but parameter 2 in
    // the two calls that follow, the same positions that kReferenceParams lists for renumbering.
    case INSTR_CALL_VMG_TITLE_MENU:
      return p1 ? FormatText("Call VMG title menu (resume cell %d)", p1) : std::string("Call VMG title menu");
    case INSTR_CALL_VTS_MENU:
      return p2 ? FormatText("Call %s menu (resume cell %d)", MenuTypeQuotedName(p1), p2)
                : FormatText("Call %s menu", MenuTypeQuotedName(p1));
    case INSTR_CALL_VMG_PGC:
      return p2 ? FormatText("Call VMG PGC %d (resume cell %d)", p1, p2) : FormatText("Call VMG PGC %d", p1);
    case INSTR_SET_PARENTAL_LEVEL:
      // Parameter 2 is the goto target, which RemoveParentalManagement carries over when it turns
      // this into a plain goto.
      return FormatText("SetParentalLevel(%d), goto line %d", p1, p2);
    // Each row of the present table that has parameters is handled before this point; a new one
    // without a case would show its name without its numbers.
    default:
      return name;
  }
}

// ---------------------------------------------------------------------------------------------------
// Whole command

const char* CNavCommand::GetKindName(int kind) const { return NavCommandKindName(kind < 0 ? m_kind : kind); }

std::string CNavCommand::GetText() const {
  // Each part is empty when absent, and C brings its own trailing space. The kind then decides the
  // order, and with it which parts the condition governs.
  const std::string C = m_compare.GetText();
  const std::string S = m_set.GetText();
  const bool none = m_instruction.IsNone();
  const std::string I = none ? std::string() : m_instruction.GetText();
  const bool compare = m_compare.m_operator != 0;
  const bool set = m_set.m_operator != 0;
  std::string text;
  text.reserve(C.size() + S.size() + I.size() + 8);
  switch (m_kind) {
    case NAV_KIND_SPECIAL:
    // These three kinds have no set part, so S isn't shown even if m_set holds an operator.
    case NAV_KIND_LINK:
    case NAV_KIND_JUMP:
      text += C;
      text += none ? "NOP" : I.c_str();
      break;
    case NAV_KIND_SYSTEM_SET: {
      const std::string Y = m_systemSet.GetText();
      text += C;
      text += Y;
      if (!none) {
        // The system-set text can be empty when no stream is flagged, and then no comma may
        // precede the instruction.
        if (!Y.empty()) text += ", ";
        text += I;
      }
      break;
    }
    case NAV_KIND_SET:
      text += C;
      // A condition with nothing to guard still needs a body, hence NOP. The comma appears only
      // when both parts exist: "if (R[1] == 5) R[2] = 3, Link PGC 4".
      if (!set && none) {
        text += "NOP";
      } else {
        text += S;
        if (set && !none) text += ", ";
        text += I;
      }
      break;
    // The set comes before the condition because it runs regardless; only the instruction is
    // guarded, as in "R[1] += 1, if (R[1] > 5) Link PGC 2".
    case NAV_KIND_SET_COMPARE_LINK:
      if (!compare && none) {
        text += S.empty() ? "NOP" : S.c_str();
      } else {
        text += S;
        if (set) text += ", ";
        text += C;
        text += none ? "NOP" : I.c_str();
      }
      break;
    // The condition stands first because it governs both the set and the instruction.
    case NAV_KIND_COMPARE_SET_LINK:
      if (compare) text += C;
      if (!set && none) {
        text += "NOP";
      } else {
        text += S;
        if (set && !none) text += ", ";
        text += I;
      }
      break;
    // The condition governs the set alone and the instruction always runs. Braces show where the
    // guarded part ends: "if (R[1] == 5) {R[2] = 3}, Link PGC 4". Without an instruction they are
    // dropped and the text ends in ", NOP".
    case NAV_KIND_COMPARE_SET_ALWAYS_LINK:
      if (compare) {
        text += C;
        if (!none) text += "{";
      }
      // With a condition and an instruction but no set, the braces would be empty, so they hold
      // NOP.
      if (set)
        text += S;
      else if (compare && !none)
        text += "NOP";
      // Since an instruction or NOP always follows, a comma is needed whenever a condition or a
      // set was written; with neither, the instruction stands alone.
      if (compare) {
        if (!none) text += "}";
        text += ", ";
      } else if (set) {
        text += ", ";
      }
      text += none ? "NOP" : I.c_str();
      break;
    // An unknown kind gives an empty text.
    default:
      break;
  }
  return text;
}
