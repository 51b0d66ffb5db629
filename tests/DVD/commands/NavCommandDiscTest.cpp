// Every navigation command of every test disc, read with libdvdread, decodes as a valid command of its
// domain, is accepted there, and encodes back to the same 8 bytes.
// QUILLMOOR_SHOW_COMMANDS=1 lists the commands with their texts.
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"

#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Shared/MessageSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestSupport.h"

namespace {

// One command lifted from a disc, with what is needed to judge it. The text in where only labels
// failures and the listing, while domain decides which acceptance rules apply.
struct FoundCommand {
  std::string where;
  std::uint32_t domain;
  CCommandBytes bytes;
};

// Labels count from 1, so the first entry of a table reads "First Play pre 1". A count of 0 adds
// nothing and leaves cmds untouched.
void AddCommands(std::vector<FoundCommand>& out, const std::string& where, std::uint32_t domain, const vm_cmd_t* cmds,
                 int count) {
  for (int i = 0; i < count; ++i) out.push_back({where + " " + std::to_string(i + 1), domain, CCommandBytes(cmds[i].bytes)});
}

// A PGC without a command table is legal and contributes nothing, so callers can pass null
// pointers straight from the IFO structures.
void AddPgc(std::vector<FoundCommand>& out, const std::string& where, std::uint32_t domain, const pgc_t* pgc) {
  if (!pgc || !pgc->command_tbl) return;
  const pgc_command_tbl_t* t = pgc->command_tbl;
  AddCommands(out, where + " pre", domain, t->pre_cmds, t->nr_of_pre);
  AddCommands(out, where + " post", domain, t->post_cmds, t->nr_of_post);
  // Cell commands get the same DOMAIN_BUTTON bit as button commands. The test relies on it for its
  // Break exception, and its buttons counter counts both sorts.
  AddCommands(out, where + " cell", domain | DOMAIN_BUTTON, t->cell_cmds, t->nr_of_cell);
}

// Walks each language unit of a menu table and each PGC in it. A disc or title set without menus
// has no table and adds nothing.
void AddMenus(std::vector<FoundCommand>& out, const std::string& where, std::uint32_t domain, const pgci_ut_t* ut) {
  if (!ut) return;
  for (int l = 0; l < ut->nr_of_lus; ++l) {
    const pgcit_t* pgcit = ut->lu[l].pgcit;
    // The pointer is tested in the loop condition, so a language unit without a PGC table runs
    // zero times.
    for (int p = 0; pgcit && p < pgcit->nr_of_pgci_srp; ++p)
      AddPgc(out, where + " menu lu " + std::to_string(l + 1) + " PGC " + std::to_string(p + 1), domain,
             pgcit->pgci_srp[p].pgc);
  }
}

// Button commands of the highlight information in the NAV packs at the VOBU starts of a VOB set.
void AddButtons(std::vector<FoundCommand>& out, const std::string& where, std::uint32_t domain, dvd_reader_t* dvd,
                int titleSet, dvd_read_domain_t vobs, const vobu_admap_t* admap) {
  if (!admap) return;
  dvd_file_t* file = DVDOpenFile(dvd, titleSet, vobs);
  if (!file) return;
  // last_byte is the offset of the last byte of the table, hence the + 1. The rest after the
  // header is one 4-byte sector number per VOBU: with a 4-byte header, a last_byte of 43 gives (44
  // - 4) / 4 = 10 entries.
  const std::uint32_t count = (admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
  std::vector<unsigned char> block(DVD_VIDEO_LB_LEN);
  for (std::uint32_t v = 0; v < count; ++v) {
    const std::uint32_t sector = admap->vobu_start_sectors[v];
    // A sector that cannot be read is passed over without a failure, and the remaining VOBUs are
    // still searched.
    if (DVDReadBlocks(file, static_cast<int>(sector), 1, block.data()) != 1) continue;
    // Pack header, then the PCI packet (private stream 2, substream 0) at 0x26.
    if (block[0x26] != 0 || block[0x27] != 0 || block[0x28] != 1 || block[0x29] != 0xBF || block[0x2C] != 0) continue;
    pci_t pci;
    // The PCI data follows the 4-byte start code, the 2-byte packet length and the substream byte:
    // 0x26 + 4 + 2 + 1 = 0x2D.
    navRead_PCI(&pci, block.data() + 0x2D);
    // The low two bits are the highlight status. Zero means this VOBU has no highlight
    // information, so its button table must not be read as commands.
    if ((pci.hli.hl_gi.hli_ss & 3) == 0) continue;
    const int buttons = pci.hli.hl_gi.btn_ns & 0x3F;
    // The 6-bit count can say up to 63, but the button table has 36 entries, so the second bound
    // keeps the index inside it.
    for (int b = 0; b < buttons && b < 36; ++b)
      out.push_back({where + " sector " + std::to_string(sector) + " button " + std::to_string(b + 1), domain,
                     CCommandBytes(pci.hli.btnit[b].cmd.bytes)});
  }
  DVDCloseFile(file);
}

// Collects the commands of one disc: First Play, VMG menus, then each title set. Read problems are
// recorded as non-fatal failures, and whatever was gathered until then is returned.
std::vector<FoundCommand> ReadDiscCommands(const std::filesystem::path& videoTs) {
  std::vector<FoundCommand> out;
  // The reader takes the disc's root folder, the parent of VIDEO_TS. Declared before the IFO
  // handles, it is destroyed after them.
  const testsupport::DvdReadDisc dvd(videoTs.parent_path());
  if (!dvd) {
    ADD_FAILURE() << "libdvdread cannot open " << videoTs;
    return out;
  }
  const testsupport::IfoHandle vmg = dvd.Open(0);
  if (!vmg) {
    ADD_FAILURE() << "libdvdread cannot read the VMG of " << videoTs;
    return out;
  }
  AddPgc(out, "First Play", DOMAIN_FP, vmg->first_play_pgc);
  AddMenus(out, "VMG", DOMAIN_VMGM, vmg->pgci_ut);
  AddButtons(out, "VMG menu VOB", DOMAIN_VMGM | DOMAIN_BUTTON, dvd.Reader(), 0, DVD_READ_MENU_VOBS, vmg->menu_vobu_admap);
  const int titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
  // Title sets are numbered from 1, as 0 names the VMG. One that cannot be opened fails the test
  // but does not stop the others from being read.
  for (int n = 1; n <= titleSets; ++n) {
    const testsupport::IfoHandle vts = dvd.Open(n);
    if (!vts) {
      ADD_FAILURE() << "libdvdread cannot read title set " << n << " of " << videoTs;
      continue;
    }
    const std::string name = "VTS " + std::to_string(n);
    AddMenus(out, name, DOMAIN_VTSM, vts->pgci_ut);
    if (vts->vts_pgcit)
      for (int p = 0; p < vts->vts_pgcit->nr_of_pgci_srp; ++p)
        AddPgc(out, name + " PGC " + std::to_string(p + 1), DOMAIN_TT, vts->vts_pgcit->pgci_srp[p].pgc);
    AddButtons(out, name + " menu VOB", DOMAIN_VTSM | DOMAIN_BUTTON, dvd.Reader(), n, DVD_READ_MENU_VOBS, vts->menu_vobu_admap);
    AddButtons(out, name + " title VOB", DOMAIN_TT | DOMAIN_BUTTON, dvd.Reader(), n, DVD_READ_TITLE_VOBS, vts->vts_vobu_admap);
  }
  return out;
}

std::vector<std::filesystem::path> TestDiscs() {
  std::vector<std::filesystem::path> discs;
  std::error_code ec;
  // With the error code, a fixtures folder that cannot be opened gives an empty range instead of
  // an exception, and the test is then skipped.
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::FixturesDir(), ec))
    if (std::filesystem::exists(entry.path() / "VIDEO_TS" / "VIDEO_TS.IFO")) discs.push_back(entry.path() / "VIDEO_TS");
  return discs;
}

}  // namespace

TEST(NavCommandDisc, EveryCommandOfEveryTestDiscRoundTrips) {
  const std::vector<std::filesystem::path> discs = TestDiscs();
  if (discs.empty()) GTEST_SKIP() << "no test discs in " << testsupport::FixturesDir();

  std::map<int, int> kinds;           // commands seen per kind
  std::map<int, int> instructions;    // per instruction index
  int buttons = 0, total = 0;
  for (const auto& disc : discs) {
    SCOPED_TRACE(disc.string());
    const std::vector<FoundCommand> commands = ReadDiscCommands(disc);
    EXPECT_FALSE(commands.empty());
    for (const FoundCommand& c : commands) {
      // Both sides of the round trip are compared as hex text, so a mismatch shows the bytes
      // readably.
      const std::string hex = BytesToHex(c.bytes.m_bytes, 8);
      CNavCommand cmd(c.domain);
      // Expectations rather than assertions are used from here on, so one bad command does not
      // hide the results of those after it.
      const bool valid = cmd.Decode(c.bytes);
      EXPECT_TRUE(valid) << c.where << ": " << hex << " " << cmd.GetText();
      EXPECT_EQ(BytesToHex(cmd.Encode().m_bytes, 8), hex) << c.where << ": " << cmd.GetText();
      // The acceptance rules are stricter than the authoring tool in two places: it sets streams in
      // First Play, and it ends cell commands with Break.
      const bool streamsInFirstPlay = cmd.GetKind() == NAV_KIND_SYSTEM_SET &&
                                      cmd.SystemSet().m_kind == SYSSET_STREAMS && c.domain == DOMAIN_FP;
      // Only the instruction check is waived for these commands; the round trip and the
      // stored-command check still apply.
      const bool breakInCell = cmd.Instruction().GetIndex() == INSTR_BREAK && (c.domain & DOMAIN_BUTTON);
      if (!breakInCell) {
        EXPECT_TRUE(cmd.Instruction().IsAllowedInDomain(c.domain))
            << c.where << ": " << hex << " " << cmd.GetText() << " in domain " << c.domain;
      }
      if (cmd.GetKind() == NAV_KIND_SYSTEM_SET && !streamsInFirstPlay) {
        EXPECT_TRUE(cmd.SystemSet().IsAllowedInDomain(c.domain))
            << c.where << ": " << hex << " " << cmd.GetText() << " in domain " << c.domain;
      }
      // Judged as a stored command, every form the authoring tool wrote passes (the two above included).
      EXPECT_EQ(CheckCommandInDomain(c.domain, c.bytes), "") << c.where << ": " << hex << " " << cmd.GetText();
      EXPECT_FALSE(cmd.GetText().empty()) << c.where << ": " << hex;
      // Decoded for display in no particular domain, the command is the same.
      CNavCommand any(DOMAIN_ANY, c.bytes);
      EXPECT_EQ(any.GetText(), cmd.GetText()) << c.where;
      ++kinds[cmd.GetKind()];
      ++instructions[cmd.Instruction().GetIndex()];
      if (c.domain & DOMAIN_BUTTON) ++buttons;
      ++total;
      // Only the presence of the variable counts, so any value turns the listing on, even 0.
      if (std::getenv("QUILLMOOR_SHOW_COMMANDS"))
        std::printf("%-40s %02X %s  %s\n", c.where.c_str(), c.domain, hex.c_str(), cmd.GetText().c_str());
    }
  }
  // The discs hold commands of many kinds, pre/post/cell commands and button commands.
  EXPECT_GT(total, 20);
  EXPECT_GT(buttons, 0);
  // The maps gain an entry the first time a key is counted, so their size is the number of
  // distinct kinds or instructions seen.
  EXPECT_GE(kinds.size(), 4u);
  RecordProperty("commands", total);
  RecordProperty("kinds", static_cast<int>(kinds.size()));
  RecordProperty("instructions", static_cast<int>(instructions.size()));
}
