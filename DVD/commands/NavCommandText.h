#pragma once
// Vocabulary of navigation commands: kind, operator, instruction and register names, and the text
// helpers from which the one-line command texts are made.
#include <cstdint>
#include <string>

// One row of the instruction table. A row without name (nullptr) is no instruction.
struct NavInstructionInfo {
  const char* name;
  const char* description;
  int paramCount;  // parameters the editor shows and the text uses
  const char* paramNames[3];
  const char* paramHelp[3];  // nullptr: no help text
};

// Row of the instruction table for an index 0 to 38; nullptr outside.
const NavInstructionInfo* GetNavInstructionInfo(int index);
// True when the row has an instruction name (rows 4, 8, 14, 15 and 38 have none).
bool NavInstructionHasName(int index);

// Command kind names, kinds 0 to 7; empty for any other kind.
const char* NavCommandKindName(int kind);

// Compare operators 1 to 7 and set operators 1 to 11; empty for code 0 and codes out of range.
constexpr int kCompareOperatorCount = 8;
constexpr int kSetOperatorCount = 12;
const char* CompareOperatorName(int code);
const char* CompareOperatorHelp(int code);
const char* SetOperatorName(int code);
const char* SetOperatorHelp(int code);

// System-set kind names; "unknown system set command" for kinds without a name.
const char* SystemSetKindName(int kind);

// Names of system registers 0 to 23; empty outside.
const char* SystemRegisterName(int n);
// "R[n]" for general registers 0 to 15, the system register name for codes 0x80 to 0x96,
// "bad register" otherwise.
std::string RegisterName(std::uint32_t code);
// The value as an unsigned 16-bit decimal number.
std::string NumberText(std::uint32_t value);
// An immediate value in decimal (followed by its two letters when both bytes are printable), or the
// name of the register in the low byte.
std::string OperandValueText(bool immediate, std::uint32_t value);
// Menu type names with their quote characters: "\"title\"", "\"root\"", ... "\"unknown\"".
const char* MenuTypeQuotedName(int type);
