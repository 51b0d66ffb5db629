#pragma once
// Navigation commands of the DVD-Video virtual machine.
//
// The model keeps every command (pre, post and cell commands of a PGC, the command of each highlight
// button) as its 8 stored bytes (CCommandBytes). To show, edit, check or rewrite one, it is decoded
// for a command domain into a CNavCommand made of four parts: a compare part, a set part, a system-set
// part and an instruction part. Encode writes the decoded form back into 8 bytes.
//
// Fields are addressed as (byte, position, count): byte 0 to 7 in storage order, position 0 the most
// significant bit of that byte; a field is read and written most significant bit first and may run
// on into the following bytes (so 16-bit fields are big-endian).
//
// NavCommand.cpp states every field, every compare and set layout, every instruction row and every
// domain rule once, as tables: decoding reads the fields of a row, encoding writes the same fields, and
// the instruction lists and the acceptance per domain read the same rows.
//
// The vocabulary (instruction, operator and register names) and the one-line texts are in
// NavCommandText.h / NavCommandText.cpp.
#include <cstdint>
#include <functional>
#include <string>

#include "DVD/node/CommandDomain.h"
#include "DVD/node/DvdNode.h"
#include "Shared/DynArray.h"

// The 8 stored bytes of one command. Eight zero bytes are the empty command (NOP).
struct CCommandBytes {
  std::uint8_t m_bytes[8] = {};

  CCommandBytes() = default;
  explicit CCommandBytes(const std::uint8_t* bytes) { Set(bytes); }
  CCommandBytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                std::uint8_t b5, std::uint8_t b6, std::uint8_t b7)
      : m_bytes{b0, b1, b2, b3, b4, b5, b6, b7} {}

  void Set(const std::uint8_t* bytes) {
    for (int i = 0; i < 8; ++i) m_bytes[i] = bytes[i];
  }
  void Clear() { *this = CCommandBytes(); }
  // The command becomes LinkTopCell (a link command) highlighting the button, whose low 6 bits are
  // kept: 20 01 00 00 00 00, button times 4, 01. A hidden menu button carries it.
  void MakeLinkTopCell(std::uint16_t button);

  // Commands made whole, for a domain-independent encoding (DOMAIN_ANY). Kinds, instructions and
  // operators are the codes of NavCommand.h (NAV_KIND_*, INSTR_*, SET_*, COMPARE_*, SYSSET_*).
  // An instruction of a kind (link, jump, special) with its parameters and no condition.
  static CCommandBytes MakeInstruction(std::uint8_t kind, std::uint8_t instruction, std::uint16_t p1 = 0,
                                       std::uint16_t p2 = 0, std::uint16_t p3 = 0);
  // An instruction of a kind under the condition "register reg <compare> value" (immediate value);
  // an empty command where the kind's layout cannot hold that condition (jumps and calls compare two
  // registers) or the instruction.
  static CCommandBytes MakeConditional(std::uint8_t kind, std::uint8_t reg, std::uint8_t compare, std::uint16_t value,
                                       std::uint8_t instruction, std::uint16_t p1 = 0);
  // "general register reg <op> value", the value a register code when not immediate.
  static CCommandBytes MakeSet(std::uint8_t reg, std::uint8_t op, std::uint16_t value, bool immediate);
  // A system set of its kind with its three words.
  static CCommandBytes MakeSystemSet(std::uint8_t kind, std::uint16_t a, std::uint16_t b = 0, std::uint16_t c = 0,
                                     bool immediate = true);
  bool IsEmpty() const {
    for (std::uint8_t b : m_bytes)
      if (b) return false;
    return true;
  }
  std::uint8_t& operator[](int i) { return m_bytes[i]; }
  std::uint8_t operator[](int i) const { return m_bytes[i]; }
  bool operator==(const CCommandBytes& other) const = default;

  // Facts of the decoded command (decoded for any domain): a link, jump or call (every instruction
  // from LinkTopCell to Call VMG PGC), and the general and system registers it uses.
  bool HasLink() const;
  std::uint16_t GetGeneralRegisterMask() const;
  std::uint32_t GetSystemRegisterMask() const;

  // Rewrites of the references a command holds (NavCommandReferences.cpp). Each decodes the bytes for
  // any domain, changes the decoded parts that match and, only when something changed, encodes them
  // back and returns true (bits that no decoded field holds are dropped then).
  //
  // References of a kind (ReferenceKind) from low to high move by delta; with a negative delta the
  // references to the removed items (low to low - delta - 1) become the empty value. For
  // REF_TITLE_CHAPTER high is the title whose chapters move (the bound is then 0xFFFF, as for
  // REF_VTS_TITLE).
  bool ShiftReferences(std::uint8_t kind, std::uint16_t low, int delta, std::uint16_t high);
  // Calls fn for every reference of the kind the command holds (never for 0 or the empty value);
  // fn may change the value and returns true when it did. title: as high of REF_TITLE_CHAPTER.
  // bounded is false for the PGC of a navigation timer, which no upper bound limits.
  using ReferenceFn = std::function<bool(std::uint16_t& value, std::uint16_t empty, bool bounded)>;
  bool MapReferences(std::uint8_t kind, std::uint16_t title, const ReferenceFn& fn);
  // Set Parental Level becomes goto line to its line; a set from the parental level register sets 15.
  bool RemoveParentalManagement();
  // Merging: mode 2 puts the general register value where system register 4 (the VMG title) is read;
  // mode 3 turns the jump or call to First Play (which 1) or the VMG "title" menu (which 2) into one to
  // VMG PGC value. CanRemapForMerge answers whether RemapForMerge can run, and changes nothing.
  bool RemapForMerge(std::uint8_t mode, std::uint8_t which, std::uint16_t value);
  bool CanRemapForMerge(std::uint8_t mode, std::uint8_t which, std::uint16_t value) const;

  // Where the command leads when it stands at location (a command line of a command group, or a
  // button): a PGC's first pre command, a block, a program, a chapter, a title, a command line; the
  // null reference with the reason in message when it leads nowhere it should (CommandTarget.cpp).
  // A button's context is the PGC blocks of its domain that play its angle block; a caller that
  // resolves many buttons passes the map of its domain's block users (NOTIFY_MAP_BLOCK_USERS), or
  // null to have them collected for this one button. Likewise a caller that resolves many chapter
  // links of a title set passes its titles mapped by PGC (MapTitlesOfPgcs), or null to have them
  // mapped for this one command.
  CFieldRef ResolveTarget(const CFieldRef& location, std::string* message,
                          const CBlockUserMap* blockUsers = nullptr, const CPgcTitleMap* pgcTitles = nullptr) const;
};

// Byte-by-byte equality of two stored commands.
inline bool SameCommandBytes(const CCommandBytes& a, const CCommandBytes& b) { return a == b; }

// The numbered things a command refers to, as the renumbering operations name them.
enum ReferenceKind : std::uint8_t {
  REF_LINE = 1,           // goto line; the line of Set Parental Level
  REF_CELL = 2,           // Link Cell; the resume cell of the calls
  REF_PROGRAM = 3,        // Link Program
  REF_PGC = 4,            // Link PGC; the PGC of a navigation timer
  REF_VMG_PGC = 5,        // Jump VMG PGC, Call VMG PGC
  REF_CHAPTER = 6,        // Link Chapter
  REF_TITLE_CHAPTER = 7,  // the chapter of Jump VTS Title Chapter, for one title
  REF_VTS_TITLE = 8,      // the title of Jump VTS Title and Jump VTS Title Chapter
  REF_VMG_TITLE = 9,      // Jump VMG Title
  REF_TITLE_SET = 10,     // the title set of Jump VTS Menu (0 is the same title set)
};

// "" when the command may stand in the domain; "Bad command" when it does not decode; else "Command is
// not allowed in this domain". Judges stored commands: the forms players execute that the editor does
// not offer (IsExecutedInDomain) pass.
std::string CheckCommandInDomain(std::uint32_t domain, const CCommandBytes& bytes);

// Reads fields of a command and remembers which bits were read, so that a decoder can tell whether
// every bit that is set belongs to some field.
class CCommandBitReader {
public:
  explicit CCommandBitReader(const CCommandBytes& bytes);
  // Value of the field (count at most 16); marks its bits as consumed.
  std::uint16_t ReadBits(int byte, int position, int count);
  // True when some bit that is 1 in the command was never read.
  bool HasUnreadBits() const;

private:
  std::uint8_t m_bytes[8];
  std::uint8_t m_consumed[8];
};

// Writes the low count bits of value into the field, most significant first; other bits are kept.
void WriteCommandBits(CCommandBytes& bytes, int byte, int position, int count, std::uint16_t value);

// Command kinds (the decoded form of the command type in byte 0).
enum NavCommandKind : std::uint8_t {
  NAV_KIND_SPECIAL = 0,
  NAV_KIND_LINK = 1,
  NAV_KIND_JUMP = 2,
  NAV_KIND_SYSTEM_SET = 3,
  NAV_KIND_SET = 4,
  NAV_KIND_SET_COMPARE_LINK = 5,
  NAV_KIND_COMPARE_SET_LINK = 6,
  NAV_KIND_COMPARE_SET_ALWAYS_LINK = 7,
  NAV_KIND_COUNT = 8,
  NAV_KIND_INVALID = 8,  // command type 7, which does not exist; encodes as type 7 again
};

// Rows of the instruction table (the index of a CNavInstruction).
enum NavInstructionIndex : std::uint8_t {
  // Link sub-instructions: the index is the sub-instruction code. Rows 4, 8, 14 and 15 are empty.
  INSTR_LINK_NO_LINK = 0,
  INSTR_LINK_TOP_CELL = 1,
  INSTR_LINK_NEXT_CELL = 2,
  INSTR_LINK_PREV_CELL = 3,
  INSTR_LINK_TOP_PROGRAM = 5,
  INSTR_LINK_NEXT_PROGRAM = 6,
  INSTR_LINK_PREV_PROGRAM = 7,
  INSTR_LINK_TOP_PGC = 9,
  INSTR_LINK_NEXT_PGC = 10,
  INSTR_LINK_PREV_PGC = 11,
  INSTR_LINK_GO_UP_PGC = 12,
  INSTR_LINK_TAIL_PGC = 13,
  INSTR_RESUME = 16,
  // Link instructions.
  INSTR_LINK_PGC = 17,
  INSTR_LINK_CHAPTER = 18,
  INSTR_LINK_PROGRAM = 19,
  INSTR_LINK_CELL = 20,
  // Jump and call instructions.
  INSTR_EXIT = 21,
  INSTR_JUMP_VMG_TITLE = 22,
  INSTR_JUMP_VTS_TITLE = 23,
  INSTR_JUMP_VTS_TITLE_CHAPTER = 24,
  INSTR_JUMP_FIRST_PLAY = 25,
  INSTR_JUMP_VMG_TITLE_MENU = 26,
  INSTR_JUMP_VTS_MENU = 27,
  INSTR_JUMP_VMG_PGC = 28,
  INSTR_CALL_FIRST_PLAY = 29,
  INSTR_CALL_VMG_TITLE_MENU = 30,
  INSTR_CALL_VTS_MENU = 31,
  INSTR_CALL_VMG_PGC = 32,
  // Special instructions.
  INSTR_NOP = 33,
  INSTR_GOTO_LINE = 34,
  INSTR_BREAK = 35,
  INSTR_SET_PARENTAL_LEVEL = 36,
  // An undefined code, and no instruction at all.
  INSTR_UNKNOWN = 37,
  INSTR_NONE = 38,
  INSTR_COUNT = 39,
};

// Instruction groups a command kind may use.
enum NavInstructionGroup : std::uint8_t {
  INSTR_GROUP_SPECIAL = 1,
  INSTR_GROUP_LINK_SUB = 2,
  INSTR_GROUP_LINK = 4,
  INSTR_GROUP_JUMP = 8,
  INSTR_GROUP_ALL = 15,
};

// Operand kinds a compare or set part allows.
enum NavOperandKinds : std::uint8_t {
  OPERAND_IMMEDIATE = 1,     // an immediate right operand is allowed
  OPERAND_REGISTER = 2,      // a register right operand is allowed
  OPERAND_LEFT_GENERAL = 4,  // the left operand must be a general register
};

// System-set kinds (byte 0 & 0x0F of a system-set command).
enum NavSystemSetKind : std::uint8_t {
  SYSSET_UNDEFINED = 0,
  SYSSET_STREAMS = 1,         // audio / sub-picture / angle streams
  SYSSET_NAV_TIMER = 2,       // navigation timer
  SYSSET_REGISTER_MODE = 3,   // register value and mode
  SYSSET_KARAOKE = 4,         // karaoke mixing mode
  SYSSET_HIGHLIGHT = 6,       // highlighted button
};

// The registers of the navigation model: 16 general registers and 23 system registers, named here
// by their numbers (21 and 22 are reserved).
inline constexpr int kGeneralRegisterCount = 16;
enum SystemRegister : std::uint8_t {
  SPRM_MENU_LANGUAGE = 0,
  SPRM_AUDIO = 1,
  SPRM_SUBPICTURE = 2,
  SPRM_ANGLE = 3,
  SPRM_VMG_TITLE = 4,
  SPRM_VTS_TITLE = 5,
  SPRM_PGC = 6,
  SPRM_CHAPTER = 7,
  SPRM_HIGHLIGHTED_BUTTON = 8,
  SPRM_NAV_TIMER = 9,
  SPRM_NAV_TIMER_PGC = 10,
  SPRM_KARAOKE_MODE = 11,
  SPRM_COUNTRY = 12,
  SPRM_PARENTAL_LEVEL = 13,
  SPRM_VIDEO_CONFIG = 14,
  SPRM_AUDIO_CONFIG = 15,
  SPRM_AUDIO_LANGUAGE = 16,
  SPRM_AUDIO_EXTENSION = 17,
  SPRM_SUBPICTURE_LANGUAGE = 18,
  SPRM_SUBPICTURE_EXTENSION = 19,
  SPRM_REGION = 20,
  SPRM_COUNT = 23,
};

// Operators of a set part (1 to 11; 0 no set).
enum NavSetOperator : std::uint8_t {
  SET_ASSIGN = 1,
  SET_SWAP = 2,
  SET_ADD = 3,
  SET_SUBTRACT = 4,
  SET_MULTIPLY = 5,
  SET_DIVIDE = 6,
  SET_REMAINDER = 7,
  SET_RANDOM = 8,
  SET_AND = 9,
  SET_OR = 10,
  SET_XOR = 11,
};

// Operators of a compare part (1 to 7; 0 no condition).
enum NavCompareOperator : std::uint8_t {
  COMPARE_BITS_SET = 1,
  COMPARE_EQUAL = 2,
  COMPARE_NOT_EQUAL = 3,
  COMPARE_GREATER_OR_EQUAL = 4,
  COMPARE_GREATER = 5,
  COMPARE_LESS_OR_EQUAL = 6,
  COMPARE_LESS = 7,
};

// Register codes: 0 to 15 general registers, 0x80 + n system register n.
constexpr std::uint8_t kSystemRegisterBase = 0x80;
constexpr std::uint8_t kSystemRegisterLast = kSystemRegisterBase + SPRM_COUNT - 1;  // 0x96; 0x97 is no register
constexpr std::uint8_t SystemRegisterCode(SystemRegister n) {
  return static_cast<std::uint8_t>(kSystemRegisterBase + n);
}
inline bool IsGeneralRegister(std::uint32_t code) { return code < kGeneralRegisterCount; }
inline bool IsSystemRegister(std::uint32_t code) { return (code & 0x80) && code <= kSystemRegisterLast; }

// The operand part of a compare or set part.
struct CNavOperand {
  std::uint8_t m_left = 0;          // register code of the left operand
  std::uint16_t m_right = 0;        // immediate value or register code
  std::uint8_t m_operator = 0;      // 0: the part is absent
  std::uint8_t m_allowedKinds = 0;  // NavOperandKinds
  std::uint8_t m_immediate = 1;     // the right operand is a value (else a register code)
};

// Compare or set part of a command.
class CNavOperation : public CNavOperand {
public:
  // Width of the field an immediate right operand is stored in, in every layout of the command.
  static constexpr int kImmediateBits = 16;

  virtual ~CNavOperation() = default;

  virtual int GetOperatorCount() const = 0;
  // Name and help of an operator code; empty for code 0 and codes out of range.
  virtual const char* GetOperatorName(int code) const = 0;
  virtual const char* GetOperatorHelp(int code) const = 0;
  // "<left> <operator> <right>".
  virtual std::string GetText() const;
  // Operand rules of the editor; false with a message to show when the operands break one.
  virtual bool Check(std::string* message) const;

  // Immediate flag 1, everything else 0.
  void Reset();

  bool IsPresent() const { return m_operator != 0; }
  // General registers (bit n = register n) and system registers (bit n = system register n) used.
  std::uint16_t GetGeneralRegisterMask() const;
  std::uint32_t GetSystemRegisterMask() const;
};

class CNavCompare : public CNavOperation {
public:
  CNavCompare() { Reset(); }
  void Reset();
  void AllowImmediate(bool immediate);

  int GetOperatorCount() const override;
  const char* GetOperatorName(int code) const override;
  const char* GetOperatorHelp(int code) const override;
  // "if (<operation>) " when present, else empty.
  std::string GetText() const override;
};

class CNavSetOp : public CNavOperation {
public:
  CNavSetOp() { Reset(); }
  void Reset();
  void AllowImmediate(bool immediate);

  int GetOperatorCount() const override;
  const char* GetOperatorName(int code) const override;
  const char* GetOperatorHelp(int code) const override;
  std::string GetText() const override;
  bool Check(std::string* message) const override;
};

class CNavSystemSet {
public:
  explicit CNavSystemSet(std::uint32_t domain);

  // Immediate flag 1, kind 0, values 0.
  void Reset();

  // Kind allowed in a domain; the part's own kind when kind is negative.
  bool IsAllowedInDomain(std::uint32_t domain, int kind = -1) const;
  // Kinds offered in the domain the part was built for.
  const CDynArray<std::uint8_t>& GetAllowedKinds() const { return m_allowedKinds; }

  // Name of a kind; the part's own kind when kind is negative.
  const char* GetKindName(int kind = -1) const;
  std::string GetText() const;
  // Width of the field value n (0 first, 1 second, 2 third) is stored in for the part's kind and
  // immediate flag; 0 when the kind has no such value.
  int GetValueBits(int n) const;

  std::uint16_t GetGeneralRegisterMask() const;
  std::uint32_t GetSystemRegisterMask() const;

  std::uint8_t m_immediate = 1;
  std::uint8_t m_kind = SYSSET_UNDEFINED;
  std::uint16_t m_a = 0;
  std::uint16_t m_b = 0;
  std::uint16_t m_c = 0;

private:
  CDynArray<std::uint8_t> m_allowedKinds;
};

class CNavInstruction {
public:
  explicit CNavInstruction(std::uint32_t domain);

  // Groups 15, no instruction, parameters 0 (the list is kept).
  void Reset();
  // Stores the groups, rebuilds the list for (domain, groups) and clears the parameters.
  void SetGroups(std::uint8_t groups);
  std::uint8_t GetGroups() const { return m_groups; }
  std::uint32_t GetDomain() const { return m_domain; }
  // Instruction indexes offered for the domain and groups (built when first asked for).
  const CDynArray<std::uint8_t>& GetList() const;

  std::uint8_t GetIndex() const { return m_index; }
  void SetIndex(std::uint8_t index) { m_index = index; }
  bool IsNone() const { return m_index == INSTR_NONE; }

  std::uint16_t Param1() const { return m_params[0]; }
  std::uint16_t Param2() const { return m_params[1]; }
  std::uint16_t Param3() const { return m_params[2]; }
  void SetParam1(std::uint16_t v) { m_params[0] = v; }
  void SetParam2(std::uint16_t v) { m_params[1] = v; }
  void SetParam3(std::uint16_t v) { m_params[2] = v; }
  std::uint16_t ParamAt(int position) const { return position >= 0 && position < 3 ? m_params[position] : 0; }
  void SetParam(int position, std::uint16_t v) {
    if (position >= 0 && position < 3) m_params[position] = v;
  }

  // Sets the highlight-button parameter of the instruction; false when it has none.
  bool SetHighlightButton(std::uint16_t button);

  // Acceptance of an instruction in a domain (the part's own index when index is negative).
  bool IsAllowedInDomain(std::uint32_t domain, int index = -1) const;
  static bool IsIndexAllowedInDomain(int index, std::uint32_t domain);
  // The instructions offered for a domain and groups, in the editor's order.
  static void BuildInstructionList(std::uint32_t domain, std::uint8_t groups, CDynArray<std::uint8_t>& list);

  // Texts of the instruction table: of the given row, or of the part's own row when index is negative.
  const char* GetName(int index = -1) const;
  const char* GetDescription(int index = -1) const;
  int GetParamCount() const;
  // Width of the field parameter n of the part's instruction is stored in; 0 when it has none.
  int GetParamBits(int n) const;
  const char* GetParamName(int n) const;
  const char* GetParamHelp(int n) const;
  std::string GetText() const;

private:
  std::uint8_t m_index = INSTR_NONE;
  std::uint16_t m_params[3] = {};
  std::uint32_t m_domain;
  std::uint8_t m_groups = INSTR_GROUP_ALL;
  mutable std::uint8_t m_listGroups = 0xFF;  // groups the list was built for; 0xFF: not built
  mutable CDynArray<std::uint8_t> m_list;
};

class CNavCommand {
public:
  // Empty command for a domain; the kind is set by the first SetKind or Decode.
  explicit CNavCommand(std::uint32_t domain);
  // The same, then decoded from the bytes (validity is not kept: call Decode to learn it).
  CNavCommand(std::uint32_t domain, const CCommandBytes& bytes);

  // Rebuilds every part from the bytes; false when they are not a well-formed command. The parts hold
  // what was read even then.
  bool Decode(const CCommandBytes& bytes);
  CCommandBytes Encode() const;

  std::uint8_t GetKind() const { return m_kind; }
  // Changes the kind in the editor: groups and immediates follow the kind; parameters are cleared.
  void SetKind(std::uint8_t kind);
  // Name of a kind; the command's own kind when kind is negative.
  const char* GetKindName(int kind = -1) const;
  std::string GetText() const;

  std::uint32_t GetDomain() const { return m_instruction.GetDomain(); }

  std::uint16_t GetGeneralRegisterMask() const;
  std::uint32_t GetSystemRegisterMask() const;

  // The instruction and the system-set kind may stand in the domain as the editor offers them, or in
  // a form that players execute and common authoring tools write although the editor does not offer
  // it: a stream set (audio, sub-picture) in First Play, and Break as a button or cell command.
  bool IsExecutedInDomain(std::uint32_t domain) const;

  CNavCompare& Compare() { return m_compare; }
  CNavSetOp& SetOp() { return m_set; }
  CNavSystemSet& SystemSet() { return m_systemSet; }
  CNavInstruction& Instruction() { return m_instruction; }
  const CNavCompare& Compare() const { return m_compare; }
  const CNavSetOp& SetOp() const { return m_set; }
  const CNavSystemSet& SystemSet() const { return m_systemSet; }
  const CNavInstruction& Instruction() const { return m_instruction; }

private:
  std::uint8_t m_kind = NAV_KIND_SPECIAL;
  CNavCompare m_compare;
  CNavSetOp m_set;
  CNavSystemSet m_systemSet;
  CNavInstruction m_instruction;
};
