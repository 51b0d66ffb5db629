#pragma once
// Commands built the way the command editor builds them, for the tests of what the model does with
// stored commands.
#include <cstdint>

#include "DVD/commands/NavCommand.h"

namespace cmdtest {

inline CCommandBytes Link(std::uint8_t instruction, std::uint16_t p1 = 0, std::uint16_t p2 = 0) {
  return CCommandBytes::MakeInstruction(NAV_KIND_LINK, instruction, p1, p2);
}
inline CCommandBytes Jump(std::uint8_t instruction, std::uint16_t p1 = 0, std::uint16_t p2 = 0, std::uint16_t p3 = 0) {
  return CCommandBytes::MakeInstruction(NAV_KIND_JUMP, instruction, p1, p2, p3);
}
inline CCommandBytes Special(std::uint8_t instruction, std::uint16_t p1 = 0, std::uint16_t p2 = 0) {
  return CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, instruction, p1, p2);
}

// "g<reg> = s<systemRegister>": a set command that copies a system register into a general one.
inline CCommandBytes CopySystemRegister(std::uint8_t reg, std::uint8_t systemRegister) {
  return CCommandBytes::MakeSet(reg, SET_ASSIGN, static_cast<std::uint16_t>(kSystemRegisterBase + systemRegister), false);
}

// The first parameter of the command's instruction (the cell of a Link Cell, the line of a goto).
inline std::uint16_t Param1(const CCommandBytes& bytes) { return CNavCommand(DOMAIN_ANY, bytes).Instruction().Param1(); }
inline std::uint8_t Instruction(const CCommandBytes& bytes) {
  return CNavCommand(DOMAIN_ANY, bytes).Instruction().GetIndex();
}

}  // namespace cmdtest
