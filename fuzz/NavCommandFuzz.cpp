// Navigation commands from arbitrary bytes: decode in a domain, show, check, edit, encode, decode again.
// Input: byte 0 picks the domain, bytes 1-8 are the command, then groups of three bytes are edits.
// Traps when the round trip is not stable or a valid command does not re-encode to its own bytes.
#include "fuzz/driver/FuzzSupport.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"

using fuzzsupport::Check;

namespace {

const std::uint32_t kDomains[] = {
    DOMAIN_FP, DOMAIN_TT, DOMAIN_VMGM, DOMAIN_VTSM,
    DOMAIN_FP | DOMAIN_BUTTON, DOMAIN_TT | DOMAIN_BUTTON, DOMAIN_VMGM | DOMAIN_BUTTON, DOMAIN_VTSM | DOMAIN_BUTTON,
    DOMAIN_ANY,
};

// Everything a view would ask of a decoded command.
std::size_t Show(const CNavCommand& cmd, std::uint32_t domain) {
  std::size_t n = cmd.GetText().size() + std::strlen(cmd.GetKindName());
  n += cmd.GetGeneralRegisterMask() + cmd.GetSystemRegisterMask();
  std::string message;
  n += cmd.Compare().Check(&message) + cmd.SetOp().Check(&message) + message.size();
  n += std::strlen(cmd.Compare().GetOperatorName(cmd.Compare().m_operator));
  n += std::strlen(cmd.SetOp().GetOperatorHelp(cmd.SetOp().m_operator));
  n += std::strlen(cmd.SystemSet().GetKindName()) + cmd.SystemSet().IsAllowedInDomain(domain);
  const CNavInstruction& in = cmd.Instruction();
  n += std::strlen(in.GetName()) + std::strlen(in.GetDescription()) + in.IsAllowedInDomain(domain);
  for (int p = 0; p < in.GetParamCount(); ++p) n += std::strlen(in.GetParamName(p)) + std::strlen(in.GetParamHelp(p));
  for (std::uint8_t index : in.GetList()) n += index;
  return n;
}

// What a valid command re-encodes to: its own bytes, but for the menu nibble of the VMG "title" menu.
CCommandBytes Expected(const CNavCommand& cmd, CCommandBytes bytes) {
  const std::uint8_t index = cmd.Instruction().GetIndex();
  if (cmd.GetKind() == NAV_KIND_JUMP && (index == INSTR_JUMP_VMG_TITLE_MENU || index == INSTR_CALL_VMG_TITLE_MENU))
    bytes[5] = static_cast<std::uint8_t>((bytes[5] & 0xF0) | 2);
  return bytes;
}

// Decoding, encoding and decoding again are stable, and a valid command keeps its bytes. With texts,
// the two decoded forms also read the same.
void CheckRoundTrip(CNavCommand& first, CNavCommand& second, const CCommandBytes& bytes, bool texts) {
  const bool valid = first.Decode(bytes);
  const CCommandBytes e1 = first.Encode();
  const bool valid2 = second.Decode(e1);
  Check(second.Encode() == e1);
  if (texts) Check(second.GetText() == first.GetText());
  if (valid) {
    Check(valid2);
    Check(e1 == Expected(first, bytes));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::uint32_t domain = (data[0] & 0x80) ? (data[0] & 63u) : kDomains[data[0] % 9];
  const CCommandBytes bytes(data + 1);

  // Texts are slow to make: byte 0 & 0x40 asks for them to be compared (they are always shown once).
  const bool texts = (data[0] & 0x40) != 0;
  CNavCommand cmd(domain);
  cmd.Decode(bytes);
  volatile std::size_t sink = 0;
  if (size == 9) sink = sink + Show(cmd, domain);
  CNavCommand first(domain), second(domain);
  CheckRoundTrip(first, second, bytes, texts);

  // Edits as the command editor makes them, then the same checks on what they encode to; the texts
  // are shown after the last edit.
  const std::size_t kMaxEdits = 8;
  for (std::size_t pos = 9; pos + 3 <= size && pos < 9 + 3 * kMaxEdits; pos += 3) {
    const std::uint8_t a = data[pos + 1];
    const std::uint16_t v = static_cast<std::uint16_t>(data[pos + 2] | (a << 8));
    switch (data[pos] % 12) {
      case 0: cmd.SetKind(static_cast<std::uint8_t>(a % 9)); break;
      case 1: cmd.Instruction().SetIndex(static_cast<std::uint8_t>(a % 40)); break;
      case 2: cmd.Instruction().SetParam(a % 3, v); break;
      case 3: cmd.Instruction().SetHighlightButton(v); break;
      case 4: cmd.Compare().m_operator = a % 8; cmd.Compare().m_left = data[pos + 2]; break;
      case 5: cmd.Compare().m_right = v; cmd.Compare().m_immediate = a & 1; break;
      case 6: cmd.SetOp().m_operator = a % 12; cmd.SetOp().m_left = data[pos + 2]; break;
      case 7: cmd.SetOp().m_right = v; cmd.SetOp().m_immediate = a & 1; break;
      case 8: cmd.SystemSet().m_kind = a % 16; cmd.SystemSet().m_immediate = data[pos + 2] & 1; break;
      case 9: cmd.SystemSet().m_a = v; break;
      case 10: cmd.SystemSet().m_b = v; cmd.SystemSet().m_c = static_cast<std::uint16_t>(v >> 3); break;
      default: cmd.Instruction().SetGroups(a & 15); break;
    }
    CheckRoundTrip(first, second, cmd.Encode(), false);
  }
  if (size > 9) sink = sink + Show(cmd, domain);
  (void)sink;
  return 0;
}
