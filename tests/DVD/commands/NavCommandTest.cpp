// Navigation command codec: bit fields, decoding and encoding of every command kind, texts, instruction
// lists and acceptance per domain, and a seeded property test of the round trip.
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>

#include "Shared/MessageSink.h"

namespace {

CCommandBytes Hex(const char* text) {
  CCommandBytes b;
  int n = 0;
  int nibble = -1;
  for (const char* p = text; *p; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) continue;
    int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::toupper(static_cast<unsigned char>(*p)) - 'A' + 10;
    if (nibble < 0) {
      nibble = v;
    } else {
      b[n++] = static_cast<std::uint8_t>(nibble * 16 + v);
      nibble = -1;
    }
  }
  EXPECT_EQ(n, 8) << text;
  return b;
}

std::string ToHex(const CCommandBytes& b) { return BytesToHex(b.m_bytes, 8); }

const std::uint32_t kDomains[] = {
    DOMAIN_FP, DOMAIN_TT, DOMAIN_VMGM, DOMAIN_VTSM,
    DOMAIN_FP | DOMAIN_BUTTON, DOMAIN_TT | DOMAIN_BUTTON, DOMAIN_VMGM | DOMAIN_BUTTON, DOMAIN_VTSM | DOMAIN_BUTTON,
    DOMAIN_ANY,
};

}  // namespace

TEST(CommandBits, FieldsAreMostSignificantBitFirstAndMayCrossBytes) {
  CCommandBytes b = Hex("00 00 00 00 00 00 00 00");
  WriteCommandBits(b, 6, 1, 15, 0x1234);  // a PGC number in bytes 6-7 & 0x7FFF
  EXPECT_EQ(ToHex(b), "0000000000001234");
  WriteCommandBits(b, 6, 0, 6, 0x3F);  // a button in the top 6 bits of byte 6; bits below kept
  EXPECT_EQ(ToHex(b), "000000000000FE34");
  WriteCommandBits(b, 2, 6, 10, 0x3FF);  // a chapter in bytes 2-3 & 0x03FF
  EXPECT_EQ(ToHex(b), "000003FF0000FE34");
  WriteCommandBits(b, 0, 3, 1, 0x1FFF);  // only the low count bits of the value are written
  EXPECT_EQ(ToHex(b), "100003FF0000FE34");

  CCommandBitReader r(b);
  EXPECT_EQ(r.ReadBits(6, 1, 15), 0x7E34);
  EXPECT_EQ(r.ReadBits(2, 6, 10), 0x3FF);
  EXPECT_TRUE(r.HasUnreadBits());  // byte 0 & 0x10 and byte 6 & 0x80 not read yet
  EXPECT_EQ(r.ReadBits(0, 3, 1), 1);
  EXPECT_TRUE(r.HasUnreadBits());
  EXPECT_EQ(r.ReadBits(6, 0, 1), 1);
  EXPECT_FALSE(r.HasUnreadBits());
}

// Bytes, whether they form a valid command, and the command's text. Decoded in DOMAIN_ANY.
struct TextCase {
  const char* bytes;
  bool valid;
  const char* text;
};

const TextCase kTextCases[] = {
    // Kind 0: special instructions, with and without a compare.
    {"00 00 00 00 00 00 00 00", true, "NOP"},
    {"00 01 00 00 00 00 00 05", true, "goto line 5"},
    {"00 02 00 00 00 00 00 00", true, "Break"},
    {"00 03 00 00 00 00 04 07", true, "SetParentalLevel(4), goto line 7"},
    {"00 A1 00 03 00 05 00 02", true, "if (R[3] == 5) goto line 2"},
    {"00 31 00 02 00 88 00 01", true, "if (R[2] != highlighted_button) goto line 1"},
    {"00 C2 00 0F 65 6E 00 00", true, "if (R[15] >= 25966 (\"en\")) Break"},
    {"00 10 00 00 00 00 00 00", true, "if (R[0] & R[0]) NOP"},
    {"00 00 00 01 00 00 00 00", false, "NOP"},  // operand bits of an absent compare are never read
    {"00 04 00 00 00 00 00 00", false, "Unknown instruction"},
    {"00 0F 00 00 00 00 00 00", false, "Unknown instruction"},
    // Kind 1: link instructions and link sub-instructions.
    {"20 00 00 00 00 00 00 00", true, "NOP"},
    {"20 04 00 00 00 00 00 03", true, "Link PGC 3"},
    {"20 04 00 00 00 00 7F FF", true, "Link PGC 32767"},
    {"20 05 00 00 00 00 08 02", true, "Link Chapter 2 (highlight button 2)"},
    {"20 05 00 00 00 00 03 FF", true, "Link Chapter 1023"},
    {"20 06 00 00 00 00 00 01", true, "Link Program 1"},
    {"20 06 00 00 00 00 00 81", false, "Link Program 1"},  // byte 7 & 0x80 is no field of Link Program
    {"20 07 00 00 00 00 FC FF", true, "Link Cell 255 (highlight button 63)"},
    {"20 01 00 00 00 00 00 01", true, "LinkTopCell"},
    {"20 01 00 00 00 00 0C 10", true, "Resume (highlight button 3)"},
    {"20 01 00 00 00 00 00 11", false, "Unknown instruction"},
    {"20 01 00 00 00 00 00 04", false, "Unknown instruction"},
    {"20 02 00 00 00 00 00 00", false, "Unknown instruction"},
    {"20 08 00 00 00 00 00 00", false, "Unknown instruction"},
    {"20 A4 00 01 00 02 00 05", true, "if (R[1] == 2) Link PGC 5"},
    {"20 74 00 81 00 03 00 05", true, "if (audio < R[3]) Link PGC 5"},
    // Kind 2: jump and call instructions.
    {"30 00 00 00 00 00 00 00", true, "NOP"},
    {"30 01 00 00 00 00 00 00", true, "Exit"},
    {"30 02 00 00 00 03 00 00", true, "Jump VMG Title 3"},
    {"30 03 00 00 00 02 00 00", true, "Jump VTS Title 2"},
    {"30 03 00 00 00 82 00 00", false, "Jump VTS Title 2"},
    {"30 05 00 02 00 01 00 00", true, "Jump Title 1 chapter 2"},
    {"30 06 00 00 00 00 00 00", true, "Jump FirstPlay"},
    {"30 06 00 00 00 42 00 00", true, "Jump VMG \"title\" menu"},
    {"30 06 00 01 02 83 00 00", true, "Jump VTS 2 \"root\" menu (title 1)"},
    {"30 06 00 00 00 87 00 00", true, "Jump to \"chapters\" menu in this VTS (title 0)"},
    {"30 06 00 00 01 89 00 00", true, "Jump VTS 1 \"unknown\" menu (title 0)"},
    {"30 06 00 05 00 C0 00 00", true, "Jump VMG PGC 5"},
    {"30 08 00 00 01 00 00 00", true, "Call FirstPlay 1"},
    {"30 08 00 00 00 42 00 00", true, "Call VMG title menu"},
    {"30 08 00 00 02 42 00 00", true, "Call VMG title menu (resume cell 2)"},
    {"30 08 00 00 01 83 00 00", true, "Call \"root\" menu (resume cell 1)"},
    {"30 08 00 00 00 84 00 00", true, "Call \"sub-picture\" menu"},
    {"30 08 00 07 00 C0 00 00", true, "Call VMG PGC 7"},
    {"30 08 00 07 03 C0 00 00", true, "Call VMG PGC 7 (resume cell 3)"},
    {"30 22 00 00 00 01 04 05", true, "if (R[4] == R[5]) Jump VMG Title 1"},
    {"30 81 00 00 00 00 00 00", false, "Exit"},  // a jump's compare has no immediate flag
    {"30 04 00 00 00 00 00 00", false, "Unknown instruction"},
    {"30 0F 00 00 00 00 00 00", false, "Unknown instruction"},
    // Kind 3: system set, alone, with a link, with a compare.
    {"51 00 00 81 C1 00 00 00", true, "audio = 1 (track 1); sub-picture = 65 (track 1:ON)"},
    {"51 00 00 00 BF 00 00 00", true, "sub-picture = 63 (track 0:FORCED)"},
    {"51 00 00 00 BE 00 00 00", true, "sub-picture = 62 (track NO)"},
    {"51 00 00 00 85 00 00 00", true, "sub-picture = 5 (track 5:OFF)"},
    {"51 00 00 00 A0 00 00 00", true, "sub-picture = 32 (track (err))"},
    {"51 00 00 8F 00 82 00 00", true, "audio = 15 (track NO); angle = 2"},
    {"41 00 00 83 85 81 00 00", true, "audio = R[3]; sub-picture = R[5]; angle = R[1]"},
    {"52 00 00 3C 00 02 00 00", true, "navigation_timer = 60 navigation_timer_jump_PGC = 2 "},
    {"42 00 00 07 00 03 00 00", true, "navigation_timer = R[7] navigation_timer_jump_PGC = 3 "},
    {"53 00 00 05 00 83 00 00", true, "Set R[3] mode to Counter, R[3] = 5"},
    {"43 00 00 02 00 03 00 00", true, "Set R[3] mode to Register, R[3] = R[2]"},
    {"43 00 00 8D 00 03 00 00", true, "Set R[3] mode to Register, R[3] = parental_level"},
    {"54 00 00 00 00 07 00 00", true, "karaoke_audio_mixing_mode = 7"},
    {"44 00 00 00 00 04 00 00", true, "karaoke_audio_mixing_mode = R[4]"},
    {"56 00 00 00 08 00 00 00", true, "highlighted_button = 2048 (button 2)"},
    {"46 00 00 00 00 03 00 00", true, "highlighted_button = R[3]"},
    {"46 00 00 00 00 13 00 00", false, "highlighted_button = R[3]"},
    {"56 01 00 00 04 00 00 01", true, "highlighted_button = 1024 (button 1), LinkTopCell"},
    {"51 01 00 00 00 00 00 01", true, "LinkTopCell"},  // nothing set: no separating comma
    {"56 24 00 00 04 00 03 02", true, "if (R[3] == R[2]) highlighted_button = 1024 (button 1), Link PGC 770"},
    {"55 00 00 00 00 00 00 00", false, "Unknown system set instruction (0)!"},
    {"40 00 00 00 00 00 00 00", false, "Unknown system set instruction (0)!"},
    {"50 A1 00 00 00 00 00 00", false, "if (R[0] == R[0]) Unknown system set instruction (0)!, LinkNoLink"},
    // Kind 4: set, with a link or a compare.
    {"60 00 00 00 00 00 00 00", true, "NOP"},
    {"71 00 00 03 00 05 00 00", true, "R[3] = 5"},
    {"61 00 00 03 00 88 00 00", true, "R[3] = highlighted_button"},
    {"62 00 00 01 00 02 00 00", true, "R[1] <-> R[2]"},
    {"73 01 00 02 00 01 00 01", true, "R[2] += 1, LinkTopCell"},
    {"74 B0 01 02 00 03 00 04", true, "if (R[1] != 4) R[2] -= 3"},
    {"35 00 00 00 00 00 00 00", false, "NOP"},  // a type 1 jump with set bits
    {"75 00 00 01 00 02 00 00", true, "R[1] *= 2"},
    {"76 00 00 01 00 02 00 00", true, "R[1] /= 2"},
    {"77 00 00 01 00 04 00 00", true, "R[1] %= 4"},
    {"78 00 00 01 00 06 00 00", true, "R[1] = random 6"},
    {"79 00 00 01 00 05 00 00", true, "R[1] &= 5"},
    {"7A 00 00 01 00 06 00 00", true, "R[1] |= 6"},
    {"6B 00 00 01 00 02 00 00", true, "R[1] ^= R[2]"},
    {"71 00 00 00 65 6E 00 00", true, "R[0] = 25966 (\"en\")"},
    {"71 00 00 00 01 02 00 00", true, "R[0] = 258"},
    {"60 04 00 00 00 00 00 02", true, "Link PGC 2"},
    {"71 21 00 00 00 00 00 00", false, "R[0] = 0, LinkNoLink"},  // a link code and a compare operator
    {"10 00 00 00 00 00 00 00", false, "NOP"},
    {"70 00 00 00 00 00 00 00", false, "NOP"},  // immediate flag of an absent set
    // Kind 5: set, compare, link sub-instruction.
    {"91 A1 00 05 00 03 00 01", true, "R[1] = 5, if (R[1] == 3) LinkTopCell"},
    {"91 01 00 05 00 00 00 00", true, "R[1] = 5, LinkNoLink"},
    {"80 00 00 00 00 00 00 00", true, "LinkNoLink"},
    {"80 52 00 00 00 0E 00 0D", true, "if (R[2] > R[14]) LinkTailPGC"},
    {"80 00 00 00 00 00 00 1F", false, "Unknown instruction"},
    // Kind 6: compare, then set and link sub-instruction.
    {"B1 21 00 02 00 01 00 01", true, "if (R[0] == R[1]) R[1] = 2, LinkTopCell"},
    {"A1 A1 03 00 00 04 00 01", true, "if (R[0] == 4) R[1] = R[3], LinkTopCell"},
    // Without a set the set's immediate flag still places the compare, and is kept on re-encoding.
    {"A0 A0 00 02 00 07 00 09", true, "if (R[2] == 7) LinkTopPGC"},
    {"A0 00 00 00 00 00 00 00", true, "LinkNoLink"},
    {"B0 20 00 00 03 04 00 00", true, "if (R[3] == R[4]) LinkNoLink"},  // set flag alone chooses the compare's place
    {"B0 A0 00 00 03 04 00 00", false, "if (R[3] == R[4]) LinkNoLink"},
    {"A1 01 02 00 00 00 00 00", true, "R[1] = R[2], LinkNoLink"},
    {"A1 01 01 02 00 00 00 00", false, "R[1] = R[1], LinkNoLink"},  // byte 3 unused in register form
    // Kind 7: compare, set, always link.
    {"C1 A1 03 00 00 04 00 01", true, "if (R[0] == 4) {R[1] = R[3]}, LinkTopCell"},
    {"D1 21 00 02 00 01 00 01", true, "if (R[0] == R[1]) {R[1] = 2}, LinkTopCell"},
    {"D1 01 00 02 00 00 00 01", true, "R[1] = 2, LinkTopCell"},
    {"C0 A0 00 02 00 07 00 01", true, "if (R[2] == 7) {NOP}, LinkTopCell"},
    {"C0 00 00 00 00 00 00 10", true, "Resume"},
    // Type 7 does not exist.
    {"E0 00 00 00 00 00 00 00", false, ""},
    {"FF FF FF FF FF FF FF FF", false, ""},
};

TEST(NavCommand, DecodesTextsAndReencodesEveryKind) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.bytes);
    const CCommandBytes bytes = Hex(c.bytes);
    CNavCommand cmd(DOMAIN_ANY);
    EXPECT_EQ(cmd.Decode(bytes), c.valid);
    EXPECT_EQ(cmd.GetText(), c.text);
    if (c.valid) {
      EXPECT_EQ(ToHex(cmd.Encode()), ToHex(bytes));
    }
    // The command made from the bytes is the same as the one decoded into an existing command.
    CNavCommand made(DOMAIN_TT, bytes);
    EXPECT_EQ(made.GetText(), c.text);
  }
}

TEST(NavCommand, EveryLinkSubInstructionByCode) {
  const char* const names[17] = {"LinkNoLink",      "LinkTopCell",     "LinkNextCell", "LinkPrevCell", nullptr,
                                 "LinkTopProgram",  "LinkNextProgram", "LinkPrevProgram", nullptr,    "LinkTopPGC",
                                 "LinkNextPGC",     "LinkPrevPGC",     "LinkGoUpPGC",  "LinkTailPGC",  nullptr,
                                 nullptr,           "Resume"};
  for (unsigned code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    // Through link code 1 of a link command, and as the sub-instruction of kind 5.
    for (std::uint8_t type : {0x20, 0x80}) {
      CCommandBytes b(type, type == 0x20 ? 1 : 0, 0, 0, 0, 0, 0x04, static_cast<std::uint8_t>(code));
      CNavCommand cmd(DOMAIN_TT | DOMAIN_BUTTON);
      const bool known = code <= 16 && names[code];
      EXPECT_EQ(cmd.Decode(b), known);
      if (known) {
        EXPECT_EQ(cmd.Instruction().GetIndex(), code);
        EXPECT_EQ(cmd.GetText(), std::string(names[code]) + " (highlight button 1)");
        EXPECT_EQ(cmd.Encode(), b);
      } else {
        EXPECT_EQ(cmd.Instruction().GetIndex(), INSTR_UNKNOWN);
        EXPECT_EQ(cmd.GetText(), "Unknown instruction");
      }
    }
  }
}

TEST(NavCommand, TextsOfDecodedFormsThatBytesCannotHold) {
  // Kind 7 comparing general register 0 with the value 1, setting general register 1 to 2, then
  // linking to the top cell.
  CNavCommand cmd(DOMAIN_TT | DOMAIN_BUTTON);
  cmd.SetKind(NAV_KIND_COMPARE_SET_ALWAYS_LINK);
  cmd.Compare().m_operator = 2;
  cmd.Compare().m_left = 0;
  cmd.Compare().m_immediate = 1;
  cmd.Compare().m_right = 1;
  cmd.SetOp().m_operator = 1;
  cmd.SetOp().m_left = 1;
  cmd.SetOp().m_immediate = 1;
  cmd.SetOp().m_right = 2;
  cmd.Instruction().SetIndex(INSTR_LINK_TOP_CELL);
  EXPECT_EQ(cmd.GetText(), "if (R[0] == 1) {R[1] = 2}, LinkTopCell");
  cmd.Instruction().SetIndex(INSTR_NONE);
  EXPECT_EQ(cmd.GetText(), "if (R[0] == 1) R[1] = 2, NOP");
  cmd.SetOp().m_operator = 0;
  EXPECT_EQ(cmd.GetText(), "if (R[0] == 1) , NOP");

  // Kind 5 and 6 without an instruction.
  CNavCommand five(DOMAIN_TT | DOMAIN_BUTTON);
  five.SetKind(NAV_KIND_SET_COMPARE_LINK);
  five.Instruction().SetIndex(INSTR_NONE);
  EXPECT_EQ(five.GetText(), "NOP");
  five.SetOp().m_operator = 3;
  five.SetOp().m_left = 2;
  five.SetOp().m_right = 1;
  EXPECT_EQ(five.GetText(), "R[2] += 1");
  five.Compare().m_operator = 7;
  five.Compare().m_left = 2;
  five.Compare().m_right = 4;
  EXPECT_EQ(five.GetText(), "R[2] += 1, if (R[2] < R[4]) NOP");

  CNavCommand six(DOMAIN_TT | DOMAIN_BUTTON);
  six.SetKind(NAV_KIND_COMPARE_SET_LINK);
  six.Instruction().SetIndex(INSTR_NONE);
  EXPECT_EQ(six.GetText(), "NOP");

  // Kind 3 and 4 without anything.
  CNavCommand three(DOMAIN_TT);
  three.SetKind(NAV_KIND_SYSTEM_SET);
  three.Instruction().SetIndex(INSTR_NONE);
  EXPECT_EQ(three.GetText(), "Unknown system set instruction (0)!");
}

TEST(NavCommand, EncodingRules) {
  // Kind 5 without instruction writes LinkNoLink, which decodes as instruction 0.
  CNavCommand five(DOMAIN_TT | DOMAIN_BUTTON);
  five.SetKind(NAV_KIND_SET_COMPARE_LINK);
  five.Instruction().SetIndex(INSTR_NONE);
  EXPECT_EQ(ToHex(five.Encode()), "8000000000000000");
  ASSERT_TRUE(five.Decode(five.Encode()));
  EXPECT_EQ(five.Instruction().GetIndex(), INSTR_LINK_NO_LINK);

  // The VMG has only its "title" menu: any menu nibble decodes, and 2 is written back.
  for (const char* bytes : {"30 06 00 00 00 43 00 00", "30 06 00 00 00 40 00 00", "30 08 00 00 01 4F 00 00"}) {
    CNavCommand cmd(DOMAIN_ANY);
    ASSERT_TRUE(cmd.Decode(Hex(bytes))) << bytes;
    CCommandBytes expected = Hex(bytes);
    expected[5] = 0x42;
    EXPECT_EQ(ToHex(cmd.Encode()), ToHex(expected));
  }

  // Kind 3: the compare and the link share bytes 6 and 7; the link is written last and wins.
  CNavCommand three(DOMAIN_TT);
  three.SetKind(NAV_KIND_SYSTEM_SET);
  three.SystemSet().m_kind = SYSSET_HIGHLIGHT;
  three.SystemSet().m_immediate = 1;
  three.SystemSet().m_a = 1024;
  three.Compare().m_operator = 2;
  three.Compare().m_left = 0x81;
  three.Compare().m_right = 0x02;
  three.Instruction().SetIndex(INSTR_LINK_PGC);
  three.Instruction().SetParam1(5);
  EXPECT_EQ(ToHex(three.Encode()), "5624000004008005");  // byte 6 & 0x80 is the compare's own bit
  three.Instruction().SetIndex(INSTR_LINK_TOP_CELL);
  three.Instruction().SetParam1(2);
  EXPECT_EQ(ToHex(three.Encode()), "5621000004000901");

  // Kind 4: a compare leaves no room for a link.
  CNavCommand four(DOMAIN_TT);
  four.SetKind(NAV_KIND_SET);
  four.SetOp().m_operator = 1;
  four.SetOp().m_left = 3;
  four.SetOp().m_right = 9;
  four.Instruction().SetIndex(INSTR_LINK_PGC);
  four.Instruction().SetParam1(2);
  EXPECT_EQ(ToHex(four.Encode()), "7104000300090002");
  four.Compare().m_operator = 2;
  four.Compare().m_left = 1;
  four.Compare().m_immediate = 1;
  four.Compare().m_right = 7;
  EXPECT_EQ(ToHex(four.Encode()), "71A0010300090007");

  // Kind 0 without instruction is NOP; unknown instructions stay unknown.
  CNavCommand zero(DOMAIN_TT);
  zero.SetKind(NAV_KIND_SPECIAL);
  EXPECT_EQ(ToHex(zero.Encode()), "0000000000000000");
  zero.Instruction().SetIndex(INSTR_UNKNOWN);
  EXPECT_EQ(ToHex(zero.Encode()), "0004000000000000");
  for (std::uint8_t kind = 0; kind < NAV_KIND_COUNT; ++kind) {
    CNavCommand cmd(DOMAIN_ANY);
    cmd.SetKind(kind);
    cmd.SystemSet().m_kind = SYSSET_REGISTER_MODE;
    cmd.Instruction().SetIndex(INSTR_UNKNOWN);
    CNavCommand back(DOMAIN_ANY);
    EXPECT_FALSE(back.Decode(cmd.Encode())) << int(kind);
    EXPECT_EQ(back.GetKind(), kind);
    EXPECT_EQ(back.Instruction().GetIndex(), INSTR_UNKNOWN) << int(kind);
  }
}

TEST(NavCommand, SetKindKeepsImmediatesWhereAllowedAndClearsParameters) {
  CNavCommand cmd(DOMAIN_TT);
  ASSERT_TRUE(cmd.Decode(Hex("20 A4 00 01 00 02 00 05")));  // if (R[1] == 2) Link PGC 5
  EXPECT_EQ(cmd.Compare().m_immediate, 1);
  cmd.SetKind(NAV_KIND_JUMP);
  EXPECT_EQ(cmd.Compare().m_immediate, 0);
  EXPECT_EQ(cmd.Compare().m_allowedKinds, OPERAND_REGISTER);
  EXPECT_EQ(cmd.Instruction().GetGroups(), INSTR_GROUP_JUMP);
  EXPECT_EQ(cmd.Instruction().Param1(), 0);
  EXPECT_EQ(cmd.Instruction().GetIndex(), INSTR_LINK_PGC);  // the index stays as it was
  cmd.Compare().m_immediate = 1;
  cmd.SetKind(NAV_KIND_SET_COMPARE_LINK);
  EXPECT_EQ(cmd.Compare().m_immediate, 1);
  EXPECT_EQ(cmd.Compare().m_allowedKinds, 7);
  cmd.SetKind(NAV_KIND_COMPARE_SET_LINK);
  EXPECT_EQ(cmd.Compare().m_immediate, 0);
  EXPECT_EQ(cmd.SetOp().m_immediate, 1);
  EXPECT_EQ(cmd.SetOp().m_allowedKinds, 7);
}

// A compare's left register is a system register wherever its field has 8 bits, as players read it;
// only the 4-bit field of the set-compare-link kind limits it to general registers.
TEST(NavCommand, ACompareMayReadASystemRegisterWhereItsFieldHoldsOne) {
  for (std::uint8_t kind = 0; kind < NAV_KIND_COUNT; ++kind) {
    SCOPED_TRACE(int(kind));
    const bool generalOnly = kind == NAV_KIND_SET_COMPARE_LINK;
    CNavCommand cmd(DOMAIN_TT);
    cmd.SetKind(kind);
    EXPECT_EQ((cmd.Compare().m_allowedKinds & OPERAND_LEFT_GENERAL) != 0, generalOnly);
    cmd.Compare().m_operator = COMPARE_EQUAL;
    cmd.Compare().m_left = SystemRegisterCode(SPRM_VMG_TITLE);
    std::string message;
    EXPECT_EQ(cmd.Compare().Check(&message), !generalOnly) << message;
    // Read back from its bytes the command keeps the register and allows it again.
    CNavCommand back(DOMAIN_TT, cmd.Encode());
    if (generalOnly) continue;
    EXPECT_EQ(back.Compare().m_left, SystemRegisterCode(SPRM_VMG_TITLE));
    EXPECT_TRUE(back.Compare().Check(&message)) << message;
  }
  // The immediate flag changes nothing of the limit.
  CNavCommand link(DOMAIN_TT, Hex("20 A4 00 84 00 03 00 02"));  // if (SPRM[4] == 3) Link PGC 2
  link.Compare().AllowImmediate(false);
  link.Compare().AllowImmediate(true);
  EXPECT_EQ(link.Compare().m_allowedKinds & OPERAND_LEFT_GENERAL, 0);
}

TEST(NavCommand, HighlightButtonParameter) {
  CNavInstruction in(DOMAIN_TT | DOMAIN_BUTTON);
  in.SetIndex(INSTR_RESUME);
  EXPECT_TRUE(in.SetHighlightButton(3));
  EXPECT_EQ(in.Param1(), 3);
  in.SetIndex(INSTR_LINK_CELL);
  EXPECT_TRUE(in.SetHighlightButton(4));
  EXPECT_EQ(in.Param2(), 4);
  for (std::uint8_t index : {INSTR_LINK_PGC, INSTR_EXIT, INSTR_NOP, INSTR_UNKNOWN, INSTR_NONE}) {
    in.SetIndex(index);
    EXPECT_FALSE(in.SetHighlightButton(5)) << int(index);
  }
}

// The command of a hidden menu button: LinkTopCell highlighting another button, whatever the bytes held.
TEST(CommandBytes, MakeLinkTopCell) {
  struct Case {
    const char* name;
    std::uint16_t button;
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"button 3", 3, "20 01 00 00 00 00 0C 01", "LinkTopCell (highlight button 3)"},
      {"first button", 1, "20 01 00 00 00 00 04 01", "LinkTopCell (highlight button 1)"},
      {"last of 36 buttons", 36, "20 01 00 00 00 00 90 01", "LinkTopCell (highlight button 36)"},
      {"no button", 0, "20 01 00 00 00 00 00 01", "LinkTopCell"},
      {"only the low 6 bits are kept", 64 + 5, "20 01 00 00 00 00 14 01", "LinkTopCell (highlight button 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandBytes b = Hex("FF FF FF FF FF FF FF FF");
    b.MakeLinkTopCell(c.button);
    EXPECT_EQ(ToHex(b), ToHex(Hex(c.bytes)));
    CNavCommand cmd(DOMAIN_VMGM | DOMAIN_BUTTON);
    EXPECT_TRUE(cmd.Decode(b));
    EXPECT_EQ(cmd.GetText(), c.text);
    EXPECT_TRUE(cmd.Instruction().IsAllowedInDomain(DOMAIN_VMGM | DOMAIN_BUTTON));
  }
}

// A conditional command holds the condition it was asked for, or is not made: jumps and calls
// compare two registers only, so an immediate value would be dropped and another test run.
TEST(CommandBytes, MakeConditionalKeepsItsConditionOrMakesNothing) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t instruction;
    bool made;
  };
  const Case cases[] = {
      {"goto", NAV_KIND_SPECIAL, INSTR_GOTO_LINE, true},
      {"link", NAV_KIND_LINK, INSTR_LINK_PGC, true},
      {"jump", NAV_KIND_JUMP, INSTR_JUMP_VMG_PGC, false},
      {"jump to a title", NAV_KIND_JUMP, INSTR_JUMP_VTS_TITLE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CCommandBytes bytes = CCommandBytes::MakeConditional(c.kind, 3, COMPARE_EQUAL, 0x1234, c.instruction, 2);
    ASSERT_EQ(!bytes.IsEmpty(), c.made);
    if (!c.made) continue;
    const CNavCommand command(DOMAIN_ANY, bytes);
    EXPECT_EQ(command.Compare().m_left, 3);
    EXPECT_EQ(command.Compare().m_right, 0x1234);
    EXPECT_EQ(command.Instruction().GetIndex(), c.instruction);
  }
}

TEST(NavCommand, RegisterMasks) {
  struct MaskCase {
    const char* bytes;
    std::uint16_t general;
    std::uint32_t system;
  };
  const MaskCase cases[] = {
      {"00 31 00 02 00 88 00 01", 1u << 2, 1u << 8},              // R[2] != highlighted_button
      {"00 A1 00 03 00 05 00 02", 1u << 3, 0},                    // immediate 5 is no register
      {"61 00 00 03 00 88 00 00", 1u << 3, 1u << 8},              // R[3] = highlighted_button
      {"61 00 00 03 00 97 00 00", 1u << 3, 0},                    // 0x97 is no register
      {"41 00 00 83 85 81 00 00", (1u << 3) | (1u << 5) | (1u << 1), 0x0E},
      {"51 00 00 83 00 00 00 00", 0, 1u << 1},
      {"42 00 00 07 00 03 00 00", 1u << 7, 0x600},
      {"52 00 00 3C 00 02 00 00", 0, 0x600},
      {"43 00 00 8D 00 03 00 00", 1u << 3, 1u << 13},
      {"53 00 00 05 00 83 00 00", 1u << 3, 0},
      {"44 00 00 00 00 84 00 00", 0, 0x800 | (1u << 4)},
      {"56 00 00 00 08 00 00 00", 0, 0x100},
      {"46 00 00 00 00 03 00 00", 1u << 3, 0x100},
      {"91 A1 00 05 00 03 00 01", 1u << 1, 0},
      {"A1 A1 03 00 00 04 00 01", (1u << 0) | (1u << 1) | (1u << 3), 0},
      {"30 22 00 00 00 01 04 05", (1u << 4) | (1u << 5), 0},
      {"20 04 00 00 00 00 00 03", 0, 0},
  };
  for (const MaskCase& c : cases) {
    CNavCommand cmd(DOMAIN_ANY);
    ASSERT_TRUE(cmd.Decode(Hex(c.bytes))) << c.bytes;
    EXPECT_EQ(cmd.GetGeneralRegisterMask(), c.general) << c.bytes;
    EXPECT_EQ(cmd.GetSystemRegisterMask(), c.system) << c.bytes;
  }
}

TEST(NavCommand, OperandChecks) {
  std::string message;
  CNavCompare compare;
  compare.AllowImmediate(false);
  compare.m_operator = 2;
  compare.m_left = 0x81;
  EXPECT_FALSE(compare.Check(&message));
  EXPECT_EQ(message, "Only general registers can be used (r[0] - r[15])");
  compare.m_left = 1;
  compare.m_right = 0x20;
  EXPECT_FALSE(compare.Check(&message));
  EXPECT_EQ(message, "Incorrect register index for right operand");
  compare.m_right = 0x96;
  EXPECT_TRUE(compare.Check(&message));
  compare.m_allowedKinds = OPERAND_REGISTER;  // left operand not limited to general registers
  compare.m_left = 0x97;
  EXPECT_FALSE(compare.Check(&message));
  EXPECT_EQ(message, "Incorrect register index for left operand");
  compare.m_left = 0x88;
  EXPECT_TRUE(compare.Check(&message));

  CNavSetOp set;
  set.m_operator = 2;
  set.m_left = 1;
  set.m_immediate = 1;
  EXPECT_FALSE(set.Check(&message));
  EXPECT_EQ(message, "SET: swap operation can only be used with register right operand");
  set.m_immediate = 0;
  set.m_right = 3;
  EXPECT_TRUE(set.Check(&message));
  set.m_right = 0x88;
  for (std::uint8_t op = 1; op <= 11; ++op) {
    set.m_operator = op;
    EXPECT_EQ(set.Check(&message), op == 1 || op >= 9) << int(op);
    if (op >= 2 && op <= 8) {
      EXPECT_EQ(message, "SET: only =, &=, |=, ^= operations can be used if source is system register");
    }
  }
}

TEST(NavVocabulary, NamesAndTexts) {
  CNavCommand cmd(DOMAIN_ANY);
  EXPECT_STREQ(cmd.GetKindName(0), "Special Instructions");
  EXPECT_STREQ(cmd.GetKindName(5), "Set, Compare -> Link Sub-Instruction");
  EXPECT_STREQ(cmd.GetKindName(6), "Compare -> (Set and Link Sub-Instruction)");
  EXPECT_STREQ(cmd.GetKindName(7), "Compare -> Set, always Link Sub-Instruction");
  cmd.SetKind(NAV_KIND_JUMP);
  EXPECT_STREQ(cmd.GetKindName(), "Jump/Call Instructions");

  EXPECT_EQ(cmd.Compare().GetOperatorCount(), 8);
  EXPECT_EQ(cmd.SetOp().GetOperatorCount(), 12);
  EXPECT_STREQ(cmd.Compare().GetOperatorName(0), "");
  EXPECT_STREQ(cmd.Compare().GetOperatorHelp(5), "If left opearnd is greater than the right operand the condition is true");
  EXPECT_STREQ(cmd.SetOp().GetOperatorName(10), "|=");
  EXPECT_STREQ(cmd.SetOp().GetOperatorHelp(8),
               "set destination register to a random value between 1 and the source value");

  EXPECT_STREQ(cmd.SystemSet().GetKindName(4), "Set karaoke audio mixing mode");
  EXPECT_STREQ(cmd.SystemSet().GetKindName(5), "unknown system set command");
  EXPECT_STREQ(cmd.SystemSet().GetKindName(), "unknown system set command");

  EXPECT_EQ(RegisterName(0), "R[0]");
  EXPECT_EQ(RegisterName(15), "R[15]");
  EXPECT_EQ(RegisterName(16), "bad register");
  EXPECT_EQ(RegisterName(0x80), "preferred_menu_language");
  EXPECT_EQ(RegisterName(0x92), "preferred_sub-picture_language");
  EXPECT_EQ(RegisterName(0x96), "reserved_22");
  EXPECT_EQ(RegisterName(0x97), "bad register");  // although the table has a 24th name
  EXPECT_STREQ(SystemRegisterName(23), "reserved_23");
  EXPECT_STREQ(SystemRegisterName(12), "parental_management_country_code");
  EXPECT_EQ(NumberText(0x12345), "9029");
  EXPECT_EQ(OperandValueText(true, 0x656E), "25966 (\"en\")");
  EXPECT_EQ(OperandValueText(true, 0x0102), "258");
  EXPECT_EQ(OperandValueText(false, 0x0185), "vts_title");
  EXPECT_STREQ(MenuTypeQuotedName(7), "\"chapters\"");
  EXPECT_STREQ(MenuTypeQuotedName(1), "\"unknown\"");

  CNavInstruction in(DOMAIN_ANY);
  EXPECT_STREQ(in.GetName(4), "");
  EXPECT_STREQ(in.GetName(26), "Jump VMG \"title\" menu");
  EXPECT_STREQ(in.GetDescription(16), "Resume playback at the location saved by a Call or MenuCall operation");
  in.SetIndex(INSTR_JUMP_VMG_TITLE_MENU);  // a parameter name and help, but nothing shown
  EXPECT_EQ(in.GetParamCount(), 0);
  EXPECT_STREQ(in.GetParamName(0), "menu type #");
  EXPECT_STREQ(in.GetParamHelp(0), "2 - title menu");
  in.SetIndex(INSTR_JUMP_VTS_MENU);
  EXPECT_EQ(in.GetParamCount(), 3);
  EXPECT_STREQ(in.GetParamName(0), "titleset #");
  EXPECT_STREQ(in.GetParamHelp(1), "3 - Root, 4 - SubPicture, 5 - Audio, 6 - Angle, 7 - Chapter");
  EXPECT_STREQ(in.GetParamHelp(2), "");
  in.SetIndex(INSTR_CALL_VMG_PGC);
  EXPECT_STREQ(in.GetParamHelp(0), "");
  EXPECT_STREQ(in.GetParamHelp(1), "Optional. Specify a different resume cell.");
  in.SetIndex(INSTR_SET_PARENTAL_LEVEL);
  EXPECT_STREQ(in.GetName(), "Set Parental Level");
  EXPECT_STREQ(in.GetParamName(0), "PML");
  EXPECT_STREQ(in.GetParamHelp(0), "Parental Management Level");
}

namespace {

std::set<int> Listed(std::uint32_t domain, std::uint8_t groups = INSTR_GROUP_ALL) {
  CDynArray<std::uint8_t> list;
  CNavInstruction::BuildInstructionList(domain, groups, list);
  std::set<int> s(list.begin(), list.end());
  EXPECT_EQ(s.size(), list.GetCount()) << "an instruction offered twice";
  return s;
}

std::set<int> Accepted(std::uint32_t domain) {
  std::set<int> s;
  for (int i = 0; i < INSTR_COUNT; ++i)
    if (NavInstructionHasName(i) && CNavInstruction::IsIndexAllowedInDomain(i, domain)) s.insert(i);
  return s;
}

}  // namespace

TEST(NavInstructionList, OffersAndAcceptsPerDomain) {
  // Where the offered list and the acceptance differ: First Play accepts Link Program and Link Cell
  // without offering them; "Unknown instruction" is accepted everywhere and never offered.
  for (std::uint32_t domain : kDomains) {
    if (domain == DOMAIN_ANY) continue;
    SCOPED_TRACE(domain);
    std::set<int> listed = Listed(domain);
    std::set<int> accepted = Accepted(domain);
    std::set<int> onlyAccepted;
    for (int i : accepted)
      if (!listed.count(i)) onlyAccepted.insert(i);
    for (int i : listed) EXPECT_TRUE(accepted.count(i)) << "offered but refused: " << i;
    std::set<int> expected = {INSTR_UNKNOWN};
    if (domain & DOMAIN_FP) expected.insert({INSTR_LINK_PROGRAM, INSTR_LINK_CELL});
    EXPECT_EQ(onlyAccepted, expected);
  }

  EXPECT_EQ(Listed(DOMAIN_FP), (std::set<int>{33, 34, 35, 16, 21, 22, 26, 27, 28}));
  EXPECT_EQ(Listed(DOMAIN_TT, INSTR_GROUP_JUMP), (std::set<int>{21, 23, 24, 29, 30, 31, 32}));
  EXPECT_EQ(Listed(DOMAIN_VMGM, INSTR_GROUP_SPECIAL), (std::set<int>{33, 34, 35, 36}));
  EXPECT_EQ(Listed(DOMAIN_VMGM | DOMAIN_BUTTON, INSTR_GROUP_SPECIAL | INSTR_GROUP_LINK_SUB),
            (std::set<int>{33, 34, 36, 0, 1, 2, 3, 5, 6, 7, 9, 13, 16}));
  EXPECT_EQ(Listed(DOMAIN_TT | DOMAIN_BUTTON, INSTR_GROUP_LINK_SUB),
            (std::set<int>{0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 16}));
  EXPECT_EQ(Listed(DOMAIN_VTSM, INSTR_GROUP_LINK | INSTR_GROUP_JUMP),
            (std::set<int>{17, 19, 20, 21, 23, 24, 25, 26, 27, 28}));
  // DOMAIN_ANY offers nearly everything (not Break, as it holds the button flag, nor the PGC links
  // that First Play and menus lack); acceptance refuses much.
  std::set<int> all;
  for (int i = 0; i < INSTR_UNKNOWN; ++i)
    if (NavInstructionHasName(i) && i != INSTR_BREAK && (i < INSTR_LINK_NEXT_PGC || i > INSTR_LINK_GO_UP_PGC)) all.insert(i);
  EXPECT_EQ(Listed(DOMAIN_ANY), all);
  EXPECT_EQ(Accepted(DOMAIN_ANY), (std::set<int>{0, 1, 2, 3, 5, 6, 7, 9, 13, 16, 19, 20, 21, 23, 24, 33, 34, 37}));

  // The list offered follows the groups the kind sets; the order is the editor's.
  CNavCommand cmd(DOMAIN_VMGM);
  cmd.SetKind(NAV_KIND_SPECIAL);
  const CDynArray<std::uint8_t>& list = cmd.Instruction().GetList();
  ASSERT_EQ(list.GetCount(), 4u);
  EXPECT_EQ(list[0], INSTR_NOP);
  EXPECT_EQ(list[3], INSTR_SET_PARENTAL_LEVEL);
  EXPECT_TRUE(cmd.Instruction().IsAllowedInDomain(DOMAIN_VMGM, INSTR_SET_PARENTAL_LEVEL));
  EXPECT_FALSE(cmd.Instruction().IsAllowedInDomain(DOMAIN_VTSM, INSTR_SET_PARENTAL_LEVEL));
}

TEST(NavSystemSet, KindsOfferedAndAccepted) {
  auto offered = [](std::uint32_t domain) {
    CNavSystemSet s(domain);
    return std::set<int>(s.GetAllowedKinds().begin(), s.GetAllowedKinds().end());
  };
  EXPECT_EQ(offered(DOMAIN_TT), (std::set<int>{1, 2, 3, 4, 6}));
  EXPECT_EQ(offered(DOMAIN_VTSM | DOMAIN_BUTTON), (std::set<int>{1, 3, 4, 6}));
  EXPECT_EQ(offered(DOMAIN_VMGM), (std::set<int>{3, 4, 6}));
  EXPECT_EQ(offered(DOMAIN_FP), (std::set<int>{3, 4, 6}));
  CNavSystemSet s(DOMAIN_ANY);
  for (std::uint32_t domain : kDomains) {
    for (int kind = 0; kind < 16; ++kind) {
      bool expected = kind == 3 || kind == 4 || kind == 6 || (kind == 1 && (domain & (DOMAIN_TT | DOMAIN_VTSM))) ||
                      (kind == 2 && !(domain & 0x0D));
      EXPECT_EQ(s.IsAllowedInDomain(domain, kind), expected) << domain << " " << kind;
    }
  }
}

// Seeded property test: for random bytes in every domain, decoding then encoding reaches a fixed point
// after one round, the texts agree, and a valid command re-encodes to its own bytes (but for the
// menu nibble of the VMG "title" menu jumps and calls).
TEST(NavCommand, RoundTripOfRandomCommands) {
  std::mt19937_64 rng(0x5eed4);
  const int kPerDomain = 400000;  // 3.6 million commands in all
  int valid = 0;
  int kindsValid[NAV_KIND_COUNT + 1] = {};
  for (std::uint32_t domain : kDomains) {
    CNavCommand first(domain), second(domain);
    for (int i = 0; i < kPerDomain; ++i) {
      std::uint64_t r = rng();
      CCommandBytes b;
      // Half the commands have sparse bytes, so that many of them are valid.
      std::uint64_t keep = (i & 1) ? rng() & rng() & rng() : ~0ull;
      for (int k = 0; k < 8; ++k) b[k] = static_cast<std::uint8_t>((r >> (8 * k)) & ((keep >> (8 * k)) | 0xE0 * (k == 0)));
      const bool ok = first.Decode(b);
      const CCommandBytes e1 = first.Encode();
      const bool ok2 = second.Decode(e1);
      const CCommandBytes e2 = second.Encode();
      if (!(e1 == e2)) {
        ADD_FAILURE() << "not stable: " << ToHex(b) << " -> " << ToHex(e1) << " -> " << ToHex(e2);
        return;
      }
      if (i % 64 == 0 && first.GetText() != second.GetText()) {
        ADD_FAILURE() << "text changed: " << ToHex(b) << ": " << first.GetText() << " / " << second.GetText();
        return;
      }
      if (ok) {
        ++valid;
        ++kindsValid[first.GetKind()];
        CCommandBytes expected = b;
        const std::uint8_t index = first.Instruction().GetIndex();
        if (first.GetKind() == NAV_KIND_JUMP && (index == INSTR_JUMP_VMG_TITLE_MENU || index == INSTR_CALL_VMG_TITLE_MENU))
          expected[5] = static_cast<std::uint8_t>((expected[5] & 0xF0) | 2);
        if (!(e1 == expected) || !ok2) {
          ADD_FAILURE() << "valid command not re-encoded: " << ToHex(b) << " -> " << ToHex(e1);
          return;
        }
      }
    }
  }
  // The generator reaches valid commands of every kind.
  for (int kind = 0; kind < NAV_KIND_COUNT; ++kind) EXPECT_GT(kindsValid[kind], 100) << kind;
  EXPECT_GT(valid, 50000);
}
