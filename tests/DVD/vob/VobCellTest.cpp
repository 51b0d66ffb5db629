// VOB cells over the test discs and hand-made VOBUs: button sets found in menus against what
// spumux was given and what libdvdread reads, the highlight search, button set conversions and edits,
// the queries of the writers, and project records of every version.
#include <dvdread/nav_read.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DataStream.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/VobCellTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DvdReadDisc.h"

using celltest::Domain;
using celltest::OpenDomain;

namespace {

// ---- buttons.tsv -----------------------------------------------------------------------------

using TsvButton = testsupport::ButtonRow;

// What the authoring tool makes of the command texts of the test discs, as our decoder prints it.
// A button with several statements is dispatched through the menu's post commands: it stores its
// number in register 15 and links to them.
std::string ExpectedCommandText(const TsvButton& b) {
  // The menu domain matters only for a plain title jump, which prints as a VMG title from the VMGM
  // and as a VTS title from a title set menu.
  const bool vmgm = b.domain == "vmgm";
  int n = 0, c = 0;
  // Two or more semicolons mean several statements. Button 3 with two statements, for example,
  // must come out as "R[15] = 3, LinkTailPGC", whatever those statements are.
  if (std::count(b.command.begin(), b.command.end(), ';') > 1) return FormatText("R[15] = %d, LinkTailPGC", b.button);
  // The chapter form has to be tried before the plain title form. sscanf counts conversions and
  // not matched text, so "jump title 2 chapter 3;" would also yield 1 for the "jump title %d;"
  // pattern and lose its chapter.
  if (std::sscanf(b.command.c_str(), "jump title %d chapter %d;", &n, &c) == 2)
    return FormatText("Jump Title %d chapter %d", n, c);
  if (std::sscanf(b.command.c_str(), "jump titleset %d menu entry root;", &n) == 1)
    return FormatText("Jump VTS %d \"root\" menu (title 1)", n);
  if (std::sscanf(b.command.c_str(), "jump vmgm menu %d;", &n) == 1) return FormatText("Jump VMG PGC %d", n);
  if (std::sscanf(b.command.c_str(), "jump title %d;", &n) == 1)
    return FormatText(vmgm ? "Jump VMG Title %d" : "Jump VTS Title %d", n);
  // A text that fits none of the patterns is returned with a prefix, so the comparison fails and
  // shows the command that needs a new pattern here.
  return "unknown: " + b.command;
}

// First sector of the first cell of menu PGC pgc (language unit 1), from libdvdread.
std::uint32_t MenuPgcFirstSector(const std::string& disc, int vts, int pgc) {
  // Each failure on the way gives ~0u: no disc, no IFO, no language unit, a PGC number out of
  // range, or a PGC without cells. The caller then finds no cell that starts there and prints the
  // number.
  const testsupport::DvdReadDisc dvd(testsupport::DiscDir(disc));
  if (!dvd) return ~0u;
  const testsupport::IfoHandle ifo = dvd.Open(vts);
  std::uint32_t sector = ~0u;
  if (ifo && ifo->pgci_ut && ifo->pgci_ut->nr_of_lus > 0) {
    pgcit_t* pgcit = ifo->pgci_ut->lu[0].pgcit;
    // PGC numbers count from 1 and the pointer table from 0, so PGC 1 is entry 0 and number 0 has
    // to be refused before the subtraction.
    if (pgc >= 1 && pgc <= pgcit->nr_of_pgci_srp) {
      pgc_t* p = pgcit->pgci_srp[pgc - 1].pgc;
      if (p && p->nr_of_cells > 0) sector = p->cell_playback[0].first_sector;
    }
  }
  return sector;
}

// libdvdread's reading of a NAV pack's PCI.
pci_t ReadPciWithLibdvdread(const CVobCell& cell, int vobu) {
  // EXPECT_TRUE is used because the ASSERT macros return without a value and so can't stand in a
  // function that returns one.
  std::uint8_t sector[2048];
  EXPECT_TRUE(cell.ReadNavSector(vobu, sector));
  pci_t pci;
  // navRead_PCI gets the address past the pack's headers and fills a struct in host byte order, so
  // the caller can compare its fields directly with plain numbers.
  navRead_PCI(&pci, sector + navpack::kPciOffset);
  return pci;
}

struct ClearSink : CMessageSink {};

}  // namespace

// ---- Menus of the test discs -----------------------------------------------------------------

TEST(VobCellDiscs, MenuButtonSetsEqualTheButtonsSpumuxWasGiven) {
  // Counts the menus that got through all checks. Without it the test would also pass if the
  // grouping below produced fewer menus than the discs hold.
  int domainsChecked = 0;
  for (const std::string disc : {"pal_menus", "ntsc_menus"}) {
    std::vector<TsvButton> rows = testsupport::ReadButtonTable(disc);
    if (rows.empty()) GTEST_SKIP() << "no test discs in " << testsupport::FixturesDir();
    // Rows keep their table order inside each group, and the check below pairs row i with button i
    // of the set. The table must therefore list a menu's buttons in ascending number.
    std::map<std::pair<std::string, int>, std::vector<TsvButton>> byMenu;
    for (const auto& r : rows) byMenu[{r.domain, r.pgc}].push_back(r);

    for (const auto& [key, buttons] : byMenu) {
      const auto& [domainName, pgc] = key;
      SCOPED_TRACE(disc + " " + domainName + " pgc " + std::to_string(pgc));
      // Any domain other than "vmgm" carries its title set number from the fourth character on, so
      // "vts2" would give 2. Number 0 stands for the VMG when the domain is opened and when the
      // PGC is looked up.
      int vts = domainName == "vmgm" ? 0 : std::stoi(domainName.substr(3));
      Domain domain;
      ASSERT_TRUE(OpenDomain(disc, vts, true, domain));
      std::uint32_t first = MenuPgcFirstSector(disc, vts, pgc);
      CVobCell* cell = nullptr;
      // A cell doesn't know which PGC plays it, so the two are matched by the first sector of the
      // cell's first piece, which libdvdread read from the IFO independently of our own code.
      for (auto& c : domain.cells)
        if (c->GetSegments()[0].first == first) cell = c.get();
      ASSERT_NE(cell, nullptr) << "first sector " << first;

      CMessageSink sink;
      ASSERT_TRUE(cell->ParseButtonSets(sink, true, nullptr));
      EXPECT_FALSE(sink.m_error || sink.m_warning);
      // One highlight over the whole still menu.
      ASSERT_EQ(cell->GetButtonSets().GetCount(), 1u);
      const CButtonSet* set = cell->GetButtonSets()[0];
      EXPECT_EQ(set->GetFirstVobu(), 0);
      EXPECT_EQ(set->GetVobuCount(), static_cast<int>(cell->GetVobuCount()));
      // This has to be an ASSERT, because the loop below uses the table's row number as an index
      // into the set and into libdvdread's button table.
      ASSERT_EQ(set->GetButtonCount(), buttons.size());

      pci_t pci = ReadPciWithLibdvdread(*cell, 0);
      // The same command bytes can print differently depending on where they stand, so the decoder
      // is told whether this is a VMG or a title set menu and that the command belongs to a
      // button.
      const std::uint32_t domainFlags = (vts == 0 ? DOMAIN_VMGM : DOMAIN_VTSM) | DOMAIN_BUTTON;
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        const TsvButton& want = buttons[i];
        SCOPED_TRACE("button " + std::to_string(want.button));
        const CMenuButton* b = set->GetButton(static_cast<std::uint32_t>(i));
        ASSERT_EQ(b->GetGroupCount(), 1);
        const CButtonGroup& g = b->GetGroup(0);
        // The table names the corners 0 and 1 while the group names them 1 and 2, so x0 is
        // compared with x1, and x1 with x2.
        EXPECT_EQ(g.x1, want.x0);
        EXPECT_EQ(g.y1, want.y0);
        EXPECT_EQ(g.x2, want.x1);
        EXPECT_EQ(g.y2, want.y1);
        // Links count from 0 in the set and from 1 in the table: a button whose upper neighbour is
        // button 1 holds link 0.
        EXPECT_EQ(g.links[BUTTON_UP], want.up - 1);
        EXPECT_EQ(g.links[BUTTON_DOWN], want.down - 1);
        EXPECT_EQ(g.links[BUTTON_LEFT], want.left - 1);
        EXPECT_EQ(g.links[BUTTON_RIGHT], want.right - 1);
        EXPECT_EQ(CNavCommand(domainFlags, g.command).GetText(), ExpectedCommandText(want));
        // The same bytes as libdvdread reads from the NAV pack.
        EXPECT_EQ(0, std::memcmp(g.command.m_bytes, pci.hli.btnit[i].cmd.bytes, 8));
        // One corner value of each axis is enough here, since all four were compared with the
        // table above. This only ties our reading to libdvdread's.
        EXPECT_EQ(g.x1, static_cast<int>(pci.hli.btnit[i].x_start));
        EXPECT_EQ(g.y2, static_cast<int>(pci.hli.btnit[i].y_end));
      }

      // The data set's own source list, built at open, found the same buttons.
      const CAngleBlockList& list = domain.data->GetSourceList();
      // FindBlockByCell fills in the angle along with the block, and both are needed to reach the
      // cell, as a block holds one cell for each angle.
      std::uint32_t angle = 0;
      const CAngleBlock* block = list.FindBlockByCell(cell->GetVobId(), cell->GetCellId(), &angle);
      ASSERT_NE(block, nullptr);
      const CVobCell* source = block->GetCell(angle);
      ASSERT_EQ(source->GetButtonSets().GetCount(), 1u);
      EXPECT_EQ(source->GetButtonSets()[0]->GetButtonCount(), buttons.size());
      ++domainsChecked;
    }
  }
  // The menus of both discs together. A change to the test discs that adds or drops a menu has to
  // change this number.
  EXPECT_EQ(domainsChecked, 3);
}

// Takes a highlight read from the disc, wipes most of a copy, lets the parsed set write into that
// copy and compares the result with the original, so that reading and writing check each other.
TEST(VobCellDiscs, WriteHliReproducesTheMenuHighlight) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& cell = *domain.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
  CPci pci = cell.ReadPci(0);
  const CHighlightInfo& original = pci.GetHli();
  // The copy keeps only its first 14 bytes: the status word and the three 32-bit times (2 + 3 *
  // 4). Everything behind them, including counts, colours and buttons, is cleared and can only
  // come back through WriteHli.
  CHighlightInfo written = original;
  // Scramble what WriteHli must restore.
  std::memset(written.GetBytes() + 14, 0, CHighlightInfo::kSize - 14);
  // The start time lies in the part that was kept, so it is spoiled separately. Otherwise the
  // comparison below would pass even if WriteHli never wrote it.
  written.SetStartPtm(1);
  // The set holds times relative to its first VOBU, so WriteHli needs that VOBU's start time to
  // turn them back into absolute ones. The last argument marks a still, which is why the end time
  // must come out as 0xFFFFFFFF.
  cell.GetButtonSets()[0]->WriteHli(written, pci.GetVobuStartPtm(), true);
  // The comparison of the button table covers just this many entries, so nothing is claimed about
  // the entries behind the last button.
  int n = original.GetButtonCount();
  EXPECT_EQ(written.GetButtonCount(), n);
  EXPECT_EQ(written.GetGroupCount(), original.GetGroupCount());
  EXPECT_EQ(0, std::memcmp(written.GetColorTable(), original.GetColorTable(), 24));
  EXPECT_EQ(0, std::memcmp(written.GetBytes() + CHighlightInfo::kButtonTableOffset,
                           original.GetBytes() + CHighlightInfo::kButtonTableOffset, n * CButtonInfo::kSize));
  EXPECT_EQ(written.GetEndPtm(), 0xFFFFFFFFu);  // still
  EXPECT_EQ(written.GetStartPtm(), original.GetStartPtm());
  EXPECT_EQ(written.GetForcedSelectButton(), original.GetForcedSelectButton());
  EXPECT_EQ(written.GetForcedActionButton(), original.GetForcedActionButton());
}

TEST(VobCellDiscs, TitleCellsAnswerTheWritersQueries) {
  Domain domain;
  if (!OpenDomain("pal_simple", 1, false, domain)) GTEST_SKIP() << "no test discs";
  // The number of cells is fixed because the sum after the loop compares their sectors with the
  // size of the whole VOB file.
  ASSERT_EQ(domain.cells.size(), 3u);
  auto vob = testsupport::ReadFileBytes(testsupport::DiscDir("pal_simple") / "VTS_01_1.VOB");
  std::uint64_t total = 0;
  for (auto& c : domain.cells) {
    SCOPED_TRACE("cell " + std::to_string(c->GetCellId()));
    CVobCell& cell = *c;
    total += cell.GetSectorCount();
    // The checks below use v[1], so a cell with a single VOBU would be read out of bounds.
    ASSERT_GT(cell.GetVobuCount(), 1u);
    const auto& v = cell.GetVobuSectors();
    EXPECT_EQ(cell.GetFirstVobuSector(), v[0]);
    EXPECT_EQ(cell.GetLastVobuSector(), v[v.GetCount() - 1]);
    EXPECT_EQ(cell.GetLastSector(), cell.GetSegments()[0].last);
    // No VOBU has been dropped from these cells, so what would be written equals what the source
    // holds.
    EXPECT_EQ(cell.GetOutputSectorCount(), cell.GetSectorCount());
    // NAV packets and their caches.
    EXPECT_EQ(cell.GetFirstPci().GetLbn(), v[0]);
    EXPECT_EQ(cell.GetFirstDsi().GetLbn(), v[0]);
    EXPECT_EQ(cell.GetLastPci().GetLbn(), v[v.GetCount() - 1]);
    EXPECT_EQ(cell.ReadDsi(1).GetLbn(), v[1]);
    EXPECT_EQ(cell.GetUserOperations(), cell.GetFirstPci().GetUopCtl());
    // The system clock reference follows the four bytes of the pack start code, hence the 4. The
    // expected answer is computed from the raw file and not through the cell.
    const std::uint8_t* scr = vob.data() + std::size_t(v[0]) * 2048 + 4;
    EXPECT_EQ(cell.FirstVobuStartsClock(), ReadScrBase(scr) == 0 && ReadScrExtension(scr) == 0);
    EXPECT_LE(cell.GetAngleCount(), 1u);
    EXPECT_FALSE(cell.IsInterleaved());
    EXPECT_EQ(cell.GetFirstIlvuEnd(), 0u);
    // Offsets: the first VOBU's first byte, one before, inside and past the last VOBU.
    EXPECT_EQ(cell.FindVobuAtOffset(std::uint64_t(v[0]) * 2048), 0);
    // With a cell at sector 0 the subtraction would wrap around to a huge offset, which the cell
    // would place in its last VOBU instead of answering -1.
    if (v[0] > 0) {
      EXPECT_EQ(cell.FindVobuAtOffset(std::uint64_t(v[0]) * 2048 - 1), -1);
    }
    // The last byte before a VOBU still belongs to the one before it. If v[1] were 10, offset
    // 20479 would give VOBU 0 and offset 20480 VOBU 1.
    EXPECT_EQ(cell.FindVobuAtOffset(std::uint64_t(v[1]) * 2048 - 1), 0);
    EXPECT_EQ(cell.FindVobuAtOffset(std::uint64_t(v[1]) * 2048), 1);
    // An offset behind the cell is not refused but counted to the last VOBU: 5000 bytes from the
    // start of the last sector lie more than one sector past its end.
    EXPECT_EQ(cell.FindVobuAtOffset(std::uint64_t(cell.GetLastSector()) * 2048 + 5000),
              static_cast<int>(v.GetCount()) - 1);
    // A title cell without highlights gets one empty set over every VOBU.
    CMessageSink sink;
    ASSERT_TRUE(cell.ParseButtonSets(sink, false, nullptr));
    ASSERT_EQ(cell.GetButtonSets().GetCount(), 1u);
    EXPECT_EQ(cell.GetButtonSets()[0]->GetButtonCount(), 0u);
    EXPECT_EQ(cell.GetButtonSets()[0]->GetVobuCount(), static_cast<int>(cell.GetVobuCount()));
    // The empty set doesn't count as a button property, so this query can't be replaced by a test
    // for whether the cell has any sets.
    EXPECT_FALSE(cell.HasButtonProperty());
  }
  // The cells' sectors add up to exactly the size of the file, so sectors counted twice or left
  // out would show up here.
  EXPECT_EQ(total * 2048, vob.size());
  // A cell without a data set has no VOBUs, so even offset 0 must give -1 rather than index 0.
  CVobCell empty(nullptr);
  EXPECT_EQ(empty.FindVobuAtOffset(0), -1);
}

TEST(VobCellDiscs, InterleavedCellsKnowTheirAnglesAndIlvus) {
  Domain domain;
  if (!OpenDomain("multiangle", 1, false, domain)) GTEST_SKIP() << "no multi-angle disc";
  int interleaved = 0;
  std::map<std::uint32_t, int> angleCounts;
  for (auto& c : domain.cells) {
    if (!c->IsInterleaved()) {
      EXPECT_EQ(c->GetFirstIlvuEnd(), 0u);
      continue;
    }
    // The counts are compared only after the loop, so a disc on which no cell is recognised as
    // interleaved fails there instead of passing without a check.
    ++interleaved;
    EXPECT_GT(c->GetSegments().GetCount(), 1u);
    // An interleaved cell holds one segment for each piece of it on the disc, so the first
    // interleaved unit ends where segment 0 ends. Cells that aren't interleaved answer 0 instead.
    EXPECT_EQ(c->GetFirstIlvuEnd(), c->GetSegments()[0].last);
    angleCounts[c->GetAngleCount()]++;
    // This comes last for each cell, because it makes the cell stop reporting itself as
    // interleaved, which the checks above depend on.
    c->SetContiguous(true);
    EXPECT_FALSE(c->IsInterleaved());
  }
  EXPECT_EQ(interleaved, 5);
  // The map counts cells, not blocks: two cells that each answer 2 and three that each answer 3,
  // which makes the five above.
  EXPECT_EQ(angleCounts[2], 2);
  EXPECT_EQ(angleCounts[3], 3);
}

TEST(VobCellDiscs, CopyHasItsOwnSetsAndSharesTheDataSet) {
  Domain domain;
  if (!OpenDomain("pal_menus", 1, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& cell = *domain.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
  // Gives the cell a still source before it is copied, so the test also covers that second object
  // and the reference it holds on the data set.
  ASSERT_TRUE(cell.MakeStill());
  // Taken after MakeStill, so the original's own references are already in it and only those of
  // the copy show up as the difference.
  std::uint32_t refs = domain.data->GetRefCount();
  {
    // The inner block ends the copy's life before the last check, which proves that its destructor
    // gives back both references.
    CVobCell copy(cell, nullptr);
    EXPECT_EQ(domain.data->GetRefCount(), refs + 2);  // the cell and its still source
    EXPECT_EQ(copy.GetSerial(), cell.GetSerial());
    EXPECT_EQ(copy.GetFlags(), cell.GetFlags());
    ASSERT_EQ(copy.GetButtonSets().GetCount(), 1u);
    EXPECT_NE(copy.GetButtonSets()[0], cell.GetButtonSets()[0]);
    EXPECT_EQ(copy.GetButtonSets()[0]->GetParent(), &copy);
    EXPECT_EQ(copy.GetButtonSets()[0]->GetButton(0)->GetParent(), copy.GetButtonSets()[0]);
    EXPECT_EQ(copy.IndexOfChild(copy.GetButtonSets()[0]), 0);
    // Children are found by pointer, not by content, so the original's set is a stranger to the
    // copy although it holds the same buttons.
    EXPECT_EQ(copy.IndexOfChild(cell.GetButtonSets()[0]), -1);
    ASSERT_NE(copy.GetStillSource(), nullptr);
    EXPECT_NE(copy.GetStillSource(), cell.GetStillSource());
    EXPECT_EQ(copy.GetStillSource()->GetNavSector(), cell.GetStillSource()->GetNavSector());
    EXPECT_EQ(copy.GetVobuSectors().GetCount(), cell.GetVobuSectors().GetCount());
    EXPECT_TRUE(copy.HasButtonProperty());
  }
  EXPECT_EQ(domain.data->GetRefCount(), refs);
}

// A NAV pack that cannot be read names the VOB file and why: the file cut since it was opened (the
// set keeps the size it had), or another pack where the cell's VOBU map puts the NAV pack.
TEST(VobCellDiscs, AnUnreadableNavPackNamesTheFileAndWhy) {
  std::optional<testsupport::DiscDomain> titles;
  for (const testsupport::DiscDomain& d : testsupport::AllDomains())
    if (d.disc == "pal_simple" && d.vts == 1 && !d.menu) titles = d;
  if (!titles) GTEST_SKIP() << "test discs not built";
  testsupport::TempDir tmp;
  // One kind of damage: what to do to the file, and the message that must follow. In the reason,
  // %s becomes the sector and %b the number of bytes left in the file.
  struct Case {
    const char* name;
    // Changes the file at the VOBU's sector; the reason expected after the file's path.
    std::function<void(const std::filesystem::path& vob, std::uint64_t at)> change;
    std::string reason;  // %s stands for the VOBU's sector in the file
  };
  const Case cases[] = {
      {"cut before the VOBU", [](const auto& vob, std::uint64_t at) { std::filesystem::resize_file(vob, at * 2048); },
       " holds %b bytes now, which end before its sector %s: the file was cut since it was opened."},
      {"zeros at the VOBU",
       [](const auto& vob, std::uint64_t at) {
         auto bytes = testsupport::ReadFileBytes(vob);
         std::fill(bytes.begin() + std::ptrdiff_t(at * 2048), bytes.begin() + std::ptrdiff_t(at * 2048 + 2048), 0);
         testsupport::WriteFileBytes(vob, bytes);
       },
       " holds only zeros at its sector %s, where the cell's VOBU map puts a NAV pack: the file was overwritten, or "
       "the map is wrong."},
      {"a video pack at the VOBU",
       [](const auto& vob, std::uint64_t at) {
         auto bytes = testsupport::ReadFileBytes(vob);
         // Copies the sector behind the NAV pack over it. The result is a valid pack that isn't
         // all zeros, so it must get another message than the zeroed sector does.
         std::copy_n(bytes.begin() + std::ptrdiff_t(at * 2048 + 2048), 2048, bytes.begin() + std::ptrdiff_t(at * 2048));
         testsupport::WriteFileBytes(vob, bytes);
       },
       " holds no NAV pack at its sector %s, where the cell's VOBU map puts a NAV pack: the file was overwritten, or "
       "the map is wrong."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on a fresh copy of the disc in a numbered folder of its own, because the
    // change destroys the VOB file.
    const std::filesystem::path folder = testsupport::CopyDisc("pal_simple", tmp / std::to_string(n++) / "VIDEO_TS");
    CMessageSink opening;
    CVobData* data = testsupport::OpenDomain(opening, *titles, folder);
    ASSERT_NE(data, nullptr);
    // Takes the first cell with at least four VOBUs, so VOBU 2 exists, isn't the first one and has
    // another behind it.
    const CVobCell* cell = nullptr;
    for (std::uint32_t b = 0; b < data->GetSourceList().GetBlockCount() && !cell; ++b)
      if (data->GetSourceList().GetBlock(b)->GetCell(0)->GetVobuSectors().GetCount() > 3)
        cell = data->GetSourceList().GetBlock(b)->GetCell(0);
    ASSERT_NE(cell, nullptr);
    const int vobu = 2;
    const std::uint32_t at = cell->GetVobuSectors()[vobu];
    const std::filesystem::path vob = folder / "VTS_01_1.VOB";
    // The damage is done after the data set was opened. Done earlier, opening would see the short
    // file and the message about a cut file couldn't arise.
    c.change(vob, at);

    CMessageSink sink;
    std::uint8_t sector[2048];
    EXPECT_FALSE(cell->ReadNavSector(vobu, sector, &sink));
    // The placeholders are filled in only now because the sector is known only after the cell was
    // found. For sector 40, %s becomes 40 and %b becomes 81920, the size to which the first case
    // cuts the file.
    std::string reason = c.reason;
    reason.replace(reason.find("%s"), 2, std::to_string(at));
    if (auto b = reason.find("%b"); b != std::string::npos) reason.replace(b, 2, std::to_string(at * 2048ull));
    // Exactly one message is allowed, so neither a second report from a lower layer nor silence
    // would pass.
    ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
    EXPECT_EQ(*sink.GetMessages()[0]->text,
              FormatText("Can't read NAV pack: vob id=%d, cell id=%d, vobu=%d, sector=%u. VOB file %s", cell->GetVobId(),
                         cell->GetCellId(), vobu, at, vob.c_str()) +
                  reason);
  }
  CVobData::ReleaseUnused();
}

// ---- The highlight search over hand-made VOBUs -------------------------------------------------

namespace {
// Builds cells from invented VOBUs laid over pack templates. The templates are loaded from the
// test discs, so these tests are skipped without the discs, although the cells themselves live in
// memory.
class HandMade : public ::testing::Test {
protected:
  void SetUp() override {
    if (!celltest::LoadTemplates(m_templates)) GTEST_SKIP() << "no test discs";
  }
  // The image and the cell must be given the same number of VOBUs and of video packs, since the
  // cell's sector table has to match where the image puts its NAV packs.
  std::unique_ptr<CVobCell> Cell(const std::vector<celltest::VobuSpec>& specs, std::uint32_t videoPacks = 1) {
    CVobData* data = celltest::MemoryData(celltest::MakeImage(m_templates, specs, videoPacks));
    EXPECT_NE(data, nullptr);
    return celltest::WholeCell(data, static_cast<std::uint32_t>(specs.size()), videoPacks);
  }
  celltest::PackTemplates m_templates;
};

// Makes n VOBUs that carry one and the same highlight. Status 1 on the first announces a new
// highlight and status 2 on the others says it continues, which is how the search tells a start
// from a continuation.
std::vector<celltest::VobuSpec> Vobus(int n, std::uint8_t buttons, std::uint8_t firstX = 0) {
  std::vector<celltest::VobuSpec> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Each VOBU lasts 45000 ticks of the 90 kHz clock, half a second, and starts where the one
    // before ends: the first runs from 1000 to 46000, the second from 46000 to 91000.
    v[i].startPtm = 1000 + 45000u * i;
    v[i].endPtm = 1000 + 45000u * (i + 1);
    v[i].buttons = buttons;
    v[i].firstX = firstX;
    v[i].status = i == 0 ? 1 : 2;
  }
  return v;
}

// A button set reduced to what the search decides: where it starts, how many VOBUs it spans and
// how many buttons it has.
struct Layout {
  int first, count, buttons;
};

std::vector<Layout> LayoutOf(const CVobCell& cell) {
  std::vector<Layout> out;
  for (const CButtonSet* s : cell.GetButtonSets())
    out.push_back({s->GetFirstVobu(), s->GetVobuCount(), static_cast<int>(s->GetButtonCount())});
  return out;
}

// Comparing two vectors of layouts needs this operator. It stands in the same namespace as Layout
// so that the lookup from inside the standard library finds it.
bool operator==(const Layout& a, const Layout& b) {
  return a.first == b.first && a.count == b.count && a.buttons == b.buttons;
}
}  // namespace

TEST_F(HandMade, SearchFindsEachHighlightAtItsFirstVobu) {
  struct Case {
    const char* name;
    // The second highlight runs from this VOBU to the end of the cell. In each case the expected
    // spans add up to the total, such as 4 + 6 = 10, so no VOBU is left without a set.
    int changeAt;  // VOBU where the second highlight begins; -1 none
    int total;
    bool single;
    std::vector<Layout> expected;
  };
  const Case cases[] = {
      {"one highlight", -1, 9, false, {{0, 9, 2}}},
      {"change at 4 with step 6 (back-scan)", 4, 10, false, {{0, 4, 2}, {4, 6, 3}}},
      {"change at 4, single steps", 4, 10, true, {{0, 4, 2}, {4, 6, 3}}},
      {"change at the last VOBU", 9, 10, false, {{0, 9, 2}, {9, 1, 3}}},
      {"change at 1", 1, 3, false, {{0, 1, 2}, {1, 2, 3}}},
  };
  // Sets the step of the coarse search to 6 for this test alone. From VOBU 0 such a step lands on
  // 6 and passes over a change at 4, so the true start has to be found by going back. Single steps
  // must reach the same result.
  testsupport::ScopedValue<int> shortest(g_shortestBovDuration, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto specs = Vobus(c.total, 2);
    if (c.changeAt >= 0)
      for (int i = c.changeAt; i < c.total; ++i) {
        // The second highlight differs in its button count and in the first button's position, and
        // its status is 1 only where it begins, so the search has a start to find and not merely a
        // difference.
        specs[i].buttons = 3;
        specs[i].firstX = 100;
        specs[i].status = i == c.changeAt ? 1 : 2;
      }
    auto cell = Cell(specs);
    CMessageSink sink;
    ASSERT_TRUE(cell->ParseButtonSets(sink, c.single, nullptr));
    EXPECT_EQ(LayoutOf(*cell), c.expected);
  }
}

// Zero buttons in the NAV packs must still give a set that spans the whole cell, so code that uses
// the first set after a successful search finds one.
TEST_F(HandMade, CellWithoutHighlightsGetsOneEmptySet) {
  auto cell = Cell(Vobus(5, 0));
  CMessageSink sink;
  ASSERT_TRUE(cell->ParseButtonSets(sink, false, nullptr));
  EXPECT_EQ(LayoutOf(*cell), (std::vector<Layout>{{0, 5, 0}}));
}

TEST_F(HandMade, SearchReportsUnreadableNavPacksAndCancel) {
  auto specs = Vobus(4, 2);
  auto cell = Cell(specs);
  // A VOBU list that runs past the file (a truncated source).
  CCellAddress beyond;
  // The extra piece starts at sector 100, far behind the end of the small image, so its one VOBU
  // can't be read. It is appended and therefore becomes VOBU 4 of the cell.
  beyond.m_vobId = 1;
  beyond.m_cellId = 1;
  beyond.m_firstSector = 100;
  beyond.m_lastSector = 101;
  CVobuAddressList far;
  far.Add(100);
  cell->AddSegment(beyond, far);
  CMessageSink sink;
  EXPECT_FALSE(cell->ParseButtonSets(sink, true, nullptr));
  EXPECT_TRUE(sink.m_error);
  // The record read from it is all zero.
  CMessageSink readSink;
  CPci pci = cell->ReadPci(4, &readSink);
  EXPECT_TRUE(readSink.m_error);
  EXPECT_EQ(pci.GetLbn(), 0u);
  EXPECT_EQ(pci.GetHli().GetButtonCount(), 0);
  CMessageSink outside;
  // An index outside the VOBU table is treated like a failed read: a zeroed record and an error,
  // not an access outside the table.
  EXPECT_EQ(cell->ReadDsi(-1, &outside).GetLbn(), 0u);
  EXPECT_TRUE(outside.m_error);

  struct CancelAtOnce : CProgressSink {
    bool IsCancelled() override { return true; }
  } cancel;
  // A fresh cell is needed, as the first one now holds the unreadable piece and would fail for
  // that reason instead.
  auto other = Cell(Vobus(4, 2));
  CMessageSink canceled;
  EXPECT_FALSE(other->ParseButtonSets(canceled, true, &cancel));
  // The search returns false both for an error and for a cancel. The flag in the sink is what lets
  // a caller tell them apart.
  EXPECT_TRUE(canceled.m_canceled);
}

TEST_F(HandMade, ButtonCountBeyondTheTableIsCut) {
  struct Case {
    int groups;
    int announced;
    // The table has 36 entries shared out evenly among the groups, so one group leaves room for 36
    // buttons, two for 18 and three for 12. Two groups with 19 announced buttons keep 18 and warn,
    // while three groups with 12 fit exactly and don't.
    unsigned kept;
    bool warning;
  };
  const Case cases[] = {{1, 36, 36, false}, {1, 63, 36, true}, {2, 19, 18, true}, {3, 12, 12, false}, {3, 40, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%d groups, %d buttons", c.groups, c.announced));
    CHighlightInfo h;
    h.Clear();
    h.SetGroupCount(c.groups);
    h.SetButtonCount(static_cast<std::uint8_t>(c.announced));
    for (int g = 0; g < c.groups; ++g) {
      h.SetGroupMode(g, static_cast<std::uint8_t>(g + 1));
      // Each position encodes its button and its group, so a button taken from the wrong part of
      // the table is noticed. Button 18 of the second group gets 18 + 100 = 118, which is the
      // value expected of the last button kept.
      for (int b = 1; b <= 36 / c.groups; ++b) h.GetButtonInfo(g, b)->SetStartX(static_cast<std::uint16_t>(b + 100 * g));
    }
    CMessageSink sink;
    // The set is built directly from the record without a cell, and the sink is passed so the
    // warning about cut buttons can be seen.
    CButtonSet set(0, h, 0, nullptr, &sink);
    ASSERT_EQ(set.GetButtonCount(), c.kept);
    EXPECT_EQ(sink.m_warning, c.warning);
    const CMenuButton* last = set.GetButton(c.kept - 1);
    EXPECT_EQ(last->GetGroupCount(), c.groups);
    for (int g = 0; g < c.groups; ++g) {
      EXPECT_EQ(last->GetGroup(g).x1, static_cast<int>(c.kept) + 100 * g);
      EXPECT_EQ(last->GetGroup(g).groupId, g + 1);
    }
  }
}

TEST(ButtonSet, HighlightTimesAreRelativeToTheFirstVobu) {
  struct Case {
    const char* name;
    int buttons;
    std::uint32_t start, end, selectEnd;
    std::uint8_t forcedAction;
    // These are the values as the set keeps them: times as distances from the first VOBU, with -1
    // for no time, and the forced action counted from 0, so that 0 in the record, meaning none,
    // becomes -1.
    std::int32_t wantStart, wantEnd, wantSelect, wantAction;
  };
  // One second at 90 kHz. It is large enough that t - 10 is a valid time before the VOBU, which
  // must be clamped to 0 and not come out negative or wrapped.
  const std::uint32_t t = 90000;
  const std::uint32_t none = 0xFFFFFFFFu;
  const Case cases[] = {
      {"finite times keep their distance", 2, t + 100, t + 900, t + 500, 1, 100, 900, 500, 0},
      {"no time stays none", 2, none, none, none, 2, -1, -1, -1, 1},
      {"select end only with a forced action", 2, t + 100, t + 900, t + 500, 0, 100, 900, 0, -1},
      {"times before the VOBU become 0", 2, t - 10, t, t - 1, 1, 0, 0, 0, 0},
      {"a set without buttons has no times", 0, t + 100, t + 900, t + 500, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHighlightInfo h;
    h.Clear();
    h.SetGroupCount(1);
    h.SetButtonCount(static_cast<std::uint8_t>(c.buttons));
    h.SetStartPtm(c.start);
    h.SetEndPtm(c.end);
    h.SetSelectEndPtm(c.selectEnd);
    h.SetForcedActionButton(c.forcedAction);
    // Stored from 1 in the record and from 0 in the set, so the 2 written here must read back as 1
    // below.
    h.SetForcedSelectButton(2);
    h.SetButtonOffset(5);
    h.SetNumericButtonCount(1);
    CButtonSet set(3, h, t, nullptr);
    EXPECT_EQ(set.GetHighlightStart(), c.wantStart);
    EXPECT_EQ(set.GetHighlightEnd(), c.wantEnd);
    EXPECT_EQ(set.GetSelectEnd(), c.wantSelect);
    EXPECT_EQ(set.GetForcedAction(), c.wantAction);
    EXPECT_EQ(set.GetForcedSelect(), 1);
    EXPECT_EQ(set.GetButtonOffset(), 5);
    EXPECT_EQ(set.GetNumericButtons(), 1);
    EXPECT_EQ(set.GetFirstVobu(), 3);
    // Written back at the same start time, finite times come out as they were read.
    if (c.buttons > 0 && c.wantStart > 0) {
      // Only the two cases with a start of 100 get here. Clamped times, missing times and a set
      // without buttons can't be restored to what was read.
      CHighlightInfo back;
      back.Clear();
      set.WriteHli(back, t, false);
      EXPECT_EQ(back.GetStartPtm(), c.start);
      EXPECT_EQ(back.GetEndPtm(), c.end);
      // Without a forced action the select end was dropped on reading, so WriteHli uses the
      // highlight's end in its place: 90900 rather than the 90500 that was read.
      EXPECT_EQ(back.GetSelectEndPtm(), c.forcedAction ? c.selectEnd : c.end);
    }
  }
}

// ---- Button edits --------------------------------------------------------------------------------

namespace {
// A set of n one-group buttons in a row: left/right to the neighbours (wrapping), up/down to itself.
std::unique_ptr<CButtonSet> RowOfButtons(int n) {
  auto set = std::make_unique<CButtonSet>(nullptr);
  for (int i = 0; i < n; ++i) {
    CMenuButton* b = new CMenuButton(set.get());
    CButtonGroup& g = b->GetGroup(0);
    g.x1 = 100 * i;
    g.y1 = 10;
    g.x2 = 100 * i + 50;
    g.y2 = 40;
    // Adding n before the subtraction keeps the operand from going negative. With four buttons,
    // button 0 gets (0 + 4 - 1) % 4 = 3 as its left neighbour.
    g.links[BUTTON_LEFT] = (i + n - 1) % n;
    g.links[BUTTON_RIGHT] = (i + 1) % n;
    g.links[BUTTON_UP] = i;
    g.links[BUTTON_DOWN] = i;
    set->AddButton(b);
  }
  return set;
}

std::vector<int> Rights(const CButtonSet& set) {
  std::vector<int> v;
  for (const CMenuButton* b : set.GetButtons()) v.push_back(b->GetGroup(0).links[BUTTON_RIGHT]);
  return v;
}
// The x positions serve as names for the buttons: an edit changes a button's index but not its
// place on the screen, so this shows which button now stands where.
std::vector<int> Xs(const CButtonSet& set) {
  std::vector<int> v;
  for (const CMenuButton* b : set.GetButtons()) v.push_back(b->GetGroup(0).x1);
  return v;
}
}  // namespace

TEST(ButtonSet, MoveButtonKeepsLinksAndForcedButtonsOnTheSameButtons) {
  struct Case {
    int index, delta;
    std::vector<int> xs, rights;
    int forcedSelect, forcedAction;
  };
  // Before: xs 0 100 200 300, rights 1 2 3 0, forced select on button 2 (x 200), forced action on 0.
  const Case cases[] = {
      {0, 2, {100, 200, 0, 300}, {1, 3, 0, 2}, 1, 2},
      {3, -2, {0, 300, 100, 200}, {2, 0, 3, 1}, 3, 0},
      {1, 0, {0, 100, 200, 300}, {1, 2, 3, 0}, 2, 0},   // no move
      {1, 5, {0, 100, 200, 300}, {1, 2, 3, 0}, 2, 0},   // outside
      {-1, 1, {0, 100, 200, 300}, {1, 2, 3, 0}, 2, 0},  // outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("move %d by %d", c.index, c.delta));
    auto set = RowOfButtons(4);
    set->SetForcedSelect(2);
    set->SetForcedAction(0);
    // Moving 0 by 2 turns the old indices 0 1 2 3 into 2 0 1 3. The button at x 100 pointed to old
    // 2 and now holds 1, the one at x 0 pointed to old 1 and now holds 0. The forced select
    // follows from 2 to 1 and the forced action from 0 to 2.
    set->MoveButton(c.index, c.delta);
    EXPECT_EQ(Xs(*set), c.xs);
    EXPECT_EQ(Rights(*set), c.rights);
    EXPECT_EQ(set->GetForcedSelect(), c.forcedSelect);
    EXPECT_EQ(set->GetForcedAction(), c.forcedAction);
  }
}

TEST(ButtonSet, RemoveButtonRelinksItsNeighbours) {
  {
    auto set = RowOfButtons(3);
    set->SetForcedSelect(2);
    set->SetForcedAction(1);
    set->SetNumericButtons(3);
    // Building the set has marked it modified, so the mark is cleared to make sure the one found
    // below comes from the removal.
    set->ClearModified();
    set->RemoveButton(1, false);
    ASSERT_EQ(set->GetButtonCount(), 2u);
    EXPECT_EQ(Xs(*set), (std::vector<int>{0, 200}));
    // 0 -> right went to 1, now to 1's right neighbour (old 2, now 1); 2 -> left likewise.
    EXPECT_EQ(Rights(*set), (std::vector<int>{1, 0}));
    EXPECT_EQ(set->GetButton(1)->GetGroup(0).links[BUTTON_LEFT], 0);
    EXPECT_EQ(set->GetForcedSelect(), 1);  // follows its button
    // The forced action stood on the removed button, so it becomes none instead of passing to the
    // button that takes over index 1.
    EXPECT_EQ(set->GetForcedAction(), -1);
    // The number of buttons reachable by digits can't exceed the number of buttons, so it falls
    // from 3 to 2 along with it.
    EXPECT_EQ(set->GetNumericButtons(), 2);
    EXPECT_TRUE(set->IsModified());
  }
  {
    // Two buttons: removing one leaves the other linked to itself, never -1.
    auto set = RowOfButtons(2);
    // The survivor's left and right both led to the removed button, whose own neighbour was the
    // survivor. Its up and down links held its old index 1 and have to shift to 0 as well.
    set->RemoveButton(0, false);
    ASSERT_EQ(set->GetButtonCount(), 1u);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(set->GetButton(0)->GetGroup(0).links[d], 0) << d;
  }
  {
    // Hidden: the button stays, tiny, and highlights the first visible button when selected.
    auto set = RowOfButtons(3);
    // The second argument hides the button instead of deleting it, so the other buttons keep their
    // indices.
    set->RemoveButton(0, true);
    ASSERT_EQ(set->GetButtonCount(), 3u);
    const CButtonGroup& g = set->GetButton(0)->GetGroup(0);
    EXPECT_EQ(g.x1, 1);
    EXPECT_EQ(g.y1, 1);
    EXPECT_EQ(g.x2, 2);
    EXPECT_EQ(g.y2, 2);
    EXPECT_EQ(g.autoAction, 1);
    // The command names buttons from 1, so button 2 here is index 1, the first one that is still
    // visible.
    EXPECT_EQ(CNavCommand(DOMAIN_VTSM | DOMAIN_BUTTON, g.command).GetText(), "LinkTopCell (highlight button 2)");
    EXPECT_TRUE(set->GetButton(1)->GetGroup(0).command.IsEmpty());
    // The last button wrapped around to index 0. It now takes that button's own right neighbour,
    // index 1, so navigation passes over the hidden one.
    EXPECT_EQ(set->GetButton(2)->GetGroup(0).links[BUTTON_RIGHT], 1);  // no longer to the hidden button
  }
}

// ---- Project records -----------------------------------------------------------------------------

namespace {
// Builds records byte by byte, independently of the program's own writer. u16 and u32 put the low
// byte first, so u32(0x11223344) gives 44 33 22 11, while be32 puts the high byte first, as in NAV
// data.
struct Bytes {
  std::string b;
  void u8(std::uint32_t v) { b.push_back(static_cast<char>(v)); }
  void u16(std::uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void be32(std::uint32_t v) {
    u8(v >> 24);
    u8((v >> 16) & 0xFF);
    u8((v >> 8) & 0xFF);
    u8(v & 0xFF);
  }
};

// A button set record of the given version with the first n buttons of a real set.
void WriteSetRecord(Bytes& out, int version, const CButtonSet& set, std::int32_t bogusTime) {
  out.u8(version);
  // Version 3 added this byte behind the version number. Versions 1 and 2 must not have it, or the
  // fields that follow would be read shifted by one byte.
  if (version >= 3) out.u8(0);
  out.u32(13);
  out.u32(static_cast<std::uint32_t>(set.GetFirstVobu()));
  out.u32(static_cast<std::uint32_t>(set.GetVobuCount()));
  out.u16(set.GetButtonCount());
  for (const CMenuButton* b : set.GetButtons()) {
    // The buttons go through their own Save, since this helper varies the layout of the set around
    // them and not that of a button.
    CMemoryOutStream s;
    b->Save(s);
    out.b += s.GetBytes();
  }
  out.b.append(reinterpret_cast<const char*>(set.GetColorTable()), 24);
  // From version 2 on, seven 32-bit values end the record. They all get the same odd number, so a
  // test can tell whether a value was taken from the record or worked out from the NAV packs.
  if (version >= 2)
    for (int i = 0; i < 7; ++i) out.u32(static_cast<std::uint32_t>(bogusTime));
}
}  // namespace

TEST(VobCellRecords, RoundTripKeepsEverything) {
  Domain domain;
  if (!OpenDomain("pal_menus", 1, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& cell = *domain.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
  ASSERT_TRUE(cell.MakeStill());
  // Each value from here to the flags differs from a new cell's default, so a field that Save or
  // Load forgot would show up in the comparison.
  cell.SetUserOperations(0x01020304);
  cell.SetStock(true);
  // Dropping the VOBUs before the second gives the cell a cut at its start that isn't zero, which
  // the comparison below relies on.
  cell.DropVobusBefore(1);
  cell.SetFlags(NODE_FLAG_BREAKPOINT);
  CDynArray<CVobData*> list;
  // The record refers to its data set by position in this list. The empty first entry puts the
  // data set at position 1, so a position that was lost and read as 0 would not find it.
  list.Add(nullptr);
  list.Add(domain.data);

  CMemoryOutStream out;
  ASSERT_TRUE(cell.Save(sink, out, list));
  // The user-operation word is stored as the PCI holds it (big-endian); the counts in 32 bits.
  const std::string& rec = out.GetBytes();
  EXPECT_EQ(static_cast<std::uint8_t>(rec[0]), 11);
  CVobCell back(nullptr);
  CMemoryInStream in(rec.data(), rec.size());
  ASSERT_TRUE(back.Load(sink, in, list, nullptr)) << sink.GetMessages().GetCount();
  // Load must consume exactly what Save wrote. A byte left over would shift whatever follows the
  // cell in a project.
  EXPECT_EQ(in.BytesLeft(), 0u);
  EXPECT_EQ(back.GetVobData(), domain.data);
  EXPECT_EQ(back.GetFlags(), NODE_FLAG_BREAKPOINT);
  EXPECT_EQ(back.GetVobId(), cell.GetVobId());
  EXPECT_EQ(back.GetCellId(), cell.GetCellId());
  EXPECT_TRUE(back.IsStock());
  EXPECT_EQ(back.GetUserOperations(), 0x01020304u);
  EXPECT_EQ(back.GetCutAtStart(), cell.GetCutAtStart());
  EXPECT_GT(back.GetCutAtStart(), 0u);
  EXPECT_EQ(back.GetSequenceNumber(), cell.GetSequenceNumber());
  ASSERT_EQ(back.GetVobuCount(), cell.GetVobuCount());
  for (std::uint32_t i = 0; i < back.GetVobuCount(); ++i) EXPECT_EQ(back.GetVobuSectors()[i], cell.GetVobuSectors()[i]);
  ASSERT_EQ(back.GetSegments().GetCount(), 1u);
  EXPECT_EQ(back.GetSegments()[0].first, cell.GetSegments()[0].first);
  EXPECT_EQ(back.GetOutputVobuSectors().GetCount(), back.GetVobuCount());
  ASSERT_EQ(back.GetButtonSets().GetCount(), 1u);
  const CButtonSet* a = cell.GetButtonSets()[0];
  const CButtonSet* b = back.GetButtonSets()[0];
  EXPECT_EQ(b->GetButtonCount(), a->GetButtonCount());
  EXPECT_EQ(b->GetHighlightEnd(), a->GetHighlightEnd());
  EXPECT_EQ(b->GetVobuCount(), a->GetVobuCount());
  EXPECT_EQ(b->GetButton(2)->GetGroup(0), a->GetButton(2)->GetGroup(0));
  ASSERT_NE(back.GetStillSource(), nullptr);
  EXPECT_EQ(back.GetStillSource()->GetNavSector(), cell.GetStillSource()->GetNavSector());
  EXPECT_EQ(back.GetStillSource()->GetPicturePacks(), cell.GetStillSource()->GetPicturePacks());
  EXPECT_FALSE(sink.m_error);

  // A data set missing from the saved list.
  CDynArray<CVobData*> other;
  // With the data set absent from the list there is no position to store, so Save has to fail with
  // a message instead of writing a record that can't be loaded.
  other.Add(nullptr);
  CMessageSink fail;
  CMemoryOutStream out2;
  EXPECT_FALSE(cell.Save(fail, out2, other));
  EXPECT_TRUE(fail.HasMessage(LOG_ERROR, "Can't find source data"));
}

TEST(VobCellRecords, LongLooseVobCountsSurviveTheRecord) {
  // More VOBUs than a 16-bit count holds. The record's sectors must lie in the files of its data set:
  // a sparse title VOB of 547 MiB whose tables name one small cell (two NAV packs) at its start.
  constexpr std::uint32_t kVobus = 70000;
  testsupport::TempDir tmp;
  const std::filesystem::path vob = tmp / "VTS_01_1.VOB";
  // The file has to exist before resize_file can stretch it. No data is written for the stretch,
  // so on most file systems the large file takes hardly any space.
  testsupport::WriteFileBytes(vob, {});
  std::filesystem::resize_file(vob, std::uint64_t(kVobus) * 4 * 2048);
  {
    std::fstream file(vob, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<std::uint8_t> nav(2048);
    // Only the two VOBUs named by the tables given to OpenTitleSet get NAV packs. Opening checks
    // the tables against the file, and the empty message list below shows that these suffice.
    for (std::uint32_t sector : {0u, 4u}) {
      vobtest::NavFields f;
      f.lbn = sector;
      vobtest::WriteNavPack(nav.data(), f);
      PutBigEndian32(nav.data() + navpack::kDsiOffset + 8, 3);  // vobu_ea: each VOBU takes 4 sectors
      file.seekp(std::streamoff(sector) * 2048);
      file.write(reinterpret_cast<const char*>(nav.data()), 2048);
    }
    ASSERT_TRUE(file.good());
  }
  CCellAddressList cells;
  CCellAddress small;
  small.m_vobId = 1;
  small.m_cellId = 1;
  small.m_firstSector = 0;
  small.m_lastSector = 7;
  cells.Add(new CCellAddress(small));
  CVobuAddressList twoVobus;
  twoVobus.Add(0);
  twoVobus.Add(4);
  CMessageSink open;
  CVobData* data = CVobData::OpenTitleSet(open, nullptr, tmp.Path().string() + "/", 1, false, CStreamSet(), cells,
                                          twoVobus, true, nullptr, false);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(open.GetMessages().IsEmpty());
  CCellAddress a = small;
  // Keeps the ids and the start of the small cell but stretches it over the whole file, sectors 0
  // to 279999, so each of the 70000 VOBUs lies inside its only piece.
  a.m_lastSector = kVobus * 4 - 1;
  CVobuAddressList vobus;
  vobus.SetSize(kVobus);
  for (std::uint32_t i = 0; i < kVobus; ++i) vobus[i] = i * 4;
  CVobCell cell(data, a, vobus, nullptr);
  CDynArray<CVobData*> list;
  list.Add(data);
  CMessageSink sink;
  CMemoryOutStream out;
  ASSERT_TRUE(cell.Save(sink, out, list));
  CVobCell back(nullptr);
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  ASSERT_TRUE(back.Load(sink, in, list, nullptr));
  // A count cut to 16 bits would come back as 70000 - 65536 = 4464.
  ASSERT_EQ(back.GetVobuCount(), 70000u);
  EXPECT_EQ(back.GetVobuSectors()[69999], 69999u * 4);
}

// A cell record must describe sectors of its data set: pieces inside the files, one after the other,
// and VOBUs that ascend, each inside a piece. Before, such records loaded, and the cell read and
// exported whatever the numbers named.
TEST(VobCellRecords, TablesThatDoNotFitTheDataSetAreRefused) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  const std::uint32_t sectors = static_cast<std::uint32_t>(domain.data->GetSectorCount());
  // The good and the bad tables below name sectors up to 19, so they need a data set at least that
  // large to be judged on their order alone.
  ASSERT_GT(sectors, 20u);
  CDynArray<CVobData*> list;
  list.Add(domain.data);
  using Pieces = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Writes a version 11 record that differs from case to case only in its VOBUs and pieces. The
  // other fields hold plain valid values, so a refusal can only come from those two tables.
  auto record = [](const std::vector<std::uint32_t>& vobus, const Pieces& pieces) {
    Bytes r;
    r.u8(11);
    r.u8(0);
    r.u16(0);  // key
    r.u16(1);  // VOB id
    r.u8(1);   // cell id
    r.u32(12);  // filler
    r.u8(0);   // stock
    r.u32(static_cast<std::uint32_t>(vobus.size()));
    for (std::uint32_t v : vobus) r.u32(v);
    r.u32(static_cast<std::uint32_t>(pieces.size()));
    for (auto [first, last] : pieces) r.u32(first), r.u32(last);
    r.u32(0);   // button sets
    r.be32(0);  // user operations
    r.u32(0), r.u32(0);  // cuts
    r.u16(0);   // sequence
    r.u8(0);    // no still
    return r.b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint32_t> vobus;
    // Both ends of a piece belong to it. A piece from 0 to sectors therefore ends one sector too
    // far, and pieces 0 to 15 and 15 to 19 overlap in sector 15. VOBU 7 with pieces 0 to 4 and 15
    // to 19 falls into the gap between them.
    Pieces pieces;
    bool loads;
  };
  const Case cases[] = {
      {"VOBUs inside one piece", {0, 5, 10}, {{0, sectors - 1}}, true},
      {"interleaved pieces", {0, 15}, {{0, 4}, {15, 19}}, true},
      {"VOBUs not ascending", {0, 10, 5}, {{0, sectors - 1}}, false},
      {"a VOBU twice", {0, 5, 5}, {{0, sectors - 1}}, false},
      {"a VOBU between the pieces", {0, 7}, {{0, 4}, {15, 19}}, false},
      {"a VOBU after the last piece", {0, 7}, {{0, 4}}, false},
      {"a piece beyond the files", {0}, {{0, sectors}}, false},
      {"a piece inverted", {0}, {{4, 0}}, false},
      {"pieces overlapping", {0, 15}, {{0, 15}, {15, 19}}, false},
      {"pieces out of order", {0, 15}, {{15, 19}, {0, 4}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = record(c.vobus, c.pieces);
    CVobCell cell(nullptr);
    CMessageSink sink;
    CMemoryInStream in(bytes.data(), bytes.size());
    EXPECT_EQ(cell.Load(sink, in, list, nullptr), c.loads);
    // The message must appear exactly when loading fails: a refused record is reported, and an
    // accepted one leaves no error behind.
    EXPECT_EQ(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent), !c.loads);
  }
}

TEST(VobCellRecords, EveryOlderVersionLoadsFromHandMadeBytes) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& real = *domain.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(real.ParseButtonSets(sink, true, nullptr));
  const CButtonSet& realSet = *real.GetButtonSets()[0];
  const std::uint32_t pciUops = real.GetFirstPci().GetUopCtl();
  CDynArray<CVobData*> list;
  list.Add(domain.data);

  for (int version = 1; version <= 11; ++version) {
    SCOPED_TRACE("cell record version " + std::to_string(version));
    // The version of the set record inside follows from the cell's version: 1 up to cell version
    // 3, then 2 up to version 8, and 3 from version 9 on.
    const int setVersion = version < 4 ? 1 : version < 9 ? 2 : 3;
    Bytes r;
    r.u8(version);
    if (version >= 10) r.u8(NODE_FLAG_BREAKPOINT);
    r.u16(0);
    r.u16(real.GetVobId());
    r.u8(real.GetCellId());
    r.u32(12);
    r.u8(1);  // stock flag; meaningless in version 1
    // Counts took 16 bits up to version 10 and take 32 from version 11. The lambda serves the
    // VOBUs, the pieces and the button sets alike.
    auto count = [&](std::uint32_t n) { version >= 11 ? r.u32(n) : r.u16(n); };
    count(real.GetVobuCount());
    for (std::uint32_t s : real.GetVobuSectors()) r.u32(s);
    count(1);
    r.u32(real.GetSegments()[0].first);
    r.u32(real.GetSegments()[0].last);
    // Old records carry button sets whose times are derived again from the NAV packs.
    count(1);
    // No real time of this menu is expected to be 777, so that number in the loaded set means the
    // record's own values were used.
    WriteSetRecord(r, setVersion, realSet, 777);
    if (version < 5) {
      // Legacy video source (with an empty frames set) and legacy parser records, read and dropped.
      r.u8(1);
      r.u8(1);
      r.u8(3);
      r.u32(0x55667788);
      r.u32(0x11223344);
      r.u32(0xAABBCCDD);
      r.u8(1);
      r.u32(0);
      r.u32(0);
      r.u16(1);
      r.u16(2);
      r.u16(3);
      r.u8(1);
      r.u8(1);
      // A block of fixed length that has to be skipped in full. The filler isn't zero, so a reader
      // that stops short would take 0x42 bytes for the fields behind it.
      r.b.append(195, '\x42');
    }
    // Version 3 introduced the stored user operations. For older records the expected value comes
    // from the cell's first PCI instead.
    if (version >= 3) r.be32(0xA1B2C3D4);
    if (version >= 6) {
      r.u32(5);
      r.u32(6);
    }
    if (version >= 7) r.u16(4321);
    if (version >= 8) r.u8(0);

    CVobCell cell(nullptr);
    CMessageSink loadSink;
    CMemoryInStream in(r.b.data(), r.b.size());
    ASSERT_TRUE(cell.Load(loadSink, in, list, nullptr));
    // Checked for each version, this shows that the reader's idea of the layout matches the bytes
    // above, including the dropped legacy parts.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_FALSE(loadSink.m_error);
    EXPECT_EQ(cell.GetFlags(), version >= 10 ? NODE_FLAG_BREAKPOINT : 0);
    EXPECT_EQ(cell.IsStock(), version > 1);
    EXPECT_EQ(cell.GetUserOperations(), version >= 3 ? 0xA1B2C3D4u : pciUops);
    EXPECT_EQ(cell.GetCutAtStart(), version >= 6 ? 5u : 0u);
    EXPECT_EQ(cell.GetCutAtEnd(), version >= 6 ? 6u : 0u);
    if (version >= 7) {
      EXPECT_EQ(cell.GetSequenceNumber(), 4321);
    }
    EXPECT_EQ(cell.GetVobuCount(), real.GetVobuCount());
    ASSERT_EQ(cell.GetButtonSets().GetCount(), 1u);
    const CButtonSet& set = *cell.GetButtonSets()[0];
    EXPECT_EQ(set.GetButtonCount(), realSet.GetButtonCount());
    EXPECT_EQ(set.GetVobuCount(), realSet.GetVobuCount());
    // Before version 9 the times come from the highlight information, not the record.
    const std::int32_t expected = version >= 9 ? 777 : realSet.GetHighlightEnd();
    EXPECT_EQ(set.GetHighlightEnd(), expected);
    // Sets in cell versions 4 to 8 do carry the value 777, but it must be ignored in favour of the
    // highlight in the NAV pack, as for those versions that carry none.
    EXPECT_EQ(set.GetForcedAction(), version >= 9 ? 777 : realSet.GetForcedAction());
  }
}

TEST(VobCellRecords, DamagedRecordsFailWithAMessage) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  CDynArray<CVobData*> list;
  list.Add(domain.data);
  // Writes the valid common start of a record: one VOBU at sector 0 and one piece from 0 to 24. It
  // stops just before the number of button sets, so used by itself at version 11 it is a truncated
  // record.
  auto header = [](int version, int key) {
    Bytes r;
    r.u8(version);
    r.u8(0);
    r.u16(key);
    r.u16(1);
    r.u8(1);
    r.u32(12);
    r.u8(0);
    r.u32(1);
    r.u32(0);
    r.u32(1);
    r.u32(0);
    r.u32(24);
    return r;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  Bytes tooMany = header(11, 0);
  tooMany.u32(1);
  tooMany.u8(3);
  tooMany.u8(0);
  tooMany.u32(13);
  tooMany.u32(0);
  tooMany.u32(1);
  // One more than the 36 entries of a button table. No button data follows, so the refusal must
  // come from the count itself and not from running out of bytes.
  tooMany.u16(37);
  Bytes setVersion = header(11, 0);
  setVersion.u32(1);
  setVersion.u8(4);
  Bytes hugeCount = header(11, 0);
  // Cuts off the last five 32-bit values, from the VOBU count to the end of the piece, and puts a
  // huge count in their place. Four bytes times 0x40000000 is exactly 2^32, which a 32-bit size
  // would wrap to 0, so the check against the bytes left must not overflow.
  hugeCount.b.resize(hugeCount.b.size() - 20);
  hugeCount.u32(0x40000000);
  Bytes stillVersion = header(11, 0);
  stillVersion.u32(0);
  stillVersion.be32(0);
  stillVersion.u32(0);
  stillVersion.u32(0);
  stillVersion.u16(0);
  stillVersion.u8(1);
  // The record is valid up to the byte that announces a still. The still's own version follows,
  // and 2 is newer than the 1 that the next case uses.
  stillVersion.u8(2);
  Bytes stillKey = header(11, 0);
  stillKey.u32(0);
  stillKey.be32(0);
  stillKey.u32(0);
  stillKey.u32(0);
  stillKey.u16(0);
  stillKey.u8(1);
  stillKey.u8(1);
  stillKey.u8(1);
  stillKey.u32(0);
  stillKey.u32(1);
  stillKey.u32(2);
  // The position of the still's data set in the list. The list has one entry, so 9 leads nowhere,
  // although the cell's own position 0 is valid.
  stillKey.u16(9);
  const Case cases[] = {
      {"newer version", header(12, 0).b, kUnexpectedArchiveContent},
      {"version 0", header(0, 0).b, kUnexpectedArchiveContent},
      {"unknown data set", header(11, 1).b, kUnexpectedArchiveContent},
      {"too many buttons", tooMany.b, "Too many buttons (37)."},
      {"newer button set", setVersion.b, kUnexpectedArchiveContent},
      {"VOBU count beyond the record", hugeCount.b, kUnexpectedArchiveContent},
      {"truncated", header(11, 0).b, kUnexpectedArchiveContent},
      {"still record version", stillVersion.b, kUnexpectedArchiveContent},
      {"still data set unknown", stillKey.b, kUnexpectedArchiveContent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVobCell cell(nullptr);
    CMessageSink sink;
    CMemoryInStream in(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(cell.Load(sink, in, list, nullptr));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, c.message));
    // A failed load must not leave a half-read still attached to the cell.
    EXPECT_EQ(cell.GetStillSource(), nullptr);
  }
}

TEST(ButtonSet, EditsMarkTheSetAndTheCellModified) {
  CVobCell cell(nullptr);
  CButtonSet* set = new CButtonSet(&cell);
  cell.GetButtonSets().Add(set);
  set->SetHighlightEnd(5000);
  set->SetSelectEnd(4000);
  // Setting these two times doesn't mark anything as modified, so the marks found below come from
  // adding the button.
  EXPECT_FALSE(cell.IsModified());

  // The first button makes the highlight last to the end.
  CMenuButton* first = new CMenuButton(nullptr);
  // Clears the button's own mark, so that afterwards the set is known to be modified by the adding
  // and not by a mark the button brought along.
  first->ClearModified();
  EXPECT_EQ(set->AddButton(first), 0);
  EXPECT_EQ(first->GetParent(), set);
  EXPECT_EQ(set->GetHighlightEnd(), -1);
  EXPECT_EQ(set->GetSelectEnd(), -1);
  EXPECT_TRUE(set->IsModified());
  EXPECT_TRUE(cell.IsModified());
  // Clearing works downwards through the set to its buttons, while a mark on a button works
  // upwards to the cell, as the lines below check.
  cell.ClearModified();
  EXPECT_FALSE(set->IsModified());
  EXPECT_FALSE(first->IsModified());
  set->SetHighlightEnd(7000);
  first->SetModified();
  EXPECT_TRUE(cell.IsModified());  // through the button
  cell.ClearModified();

  // Replacing the buttons copies them under this set; times stay when there were buttons before.
  auto other = RowOfButtons(3);
  CMessageSink setSink;
  EXPECT_TRUE(set->SetButtons(other->GetButtons(), setSink));
  ASSERT_EQ(set->GetButtonCount(), 3u);
  EXPECT_NE(set->GetButton(0), other->GetButton(0));
  for (const CMenuButton* b : set->GetButtons()) EXPECT_EQ(b->GetParent(), set);
  // The end was set to 7000 while the set already held a button, so replacing the buttons leaves
  // it, unlike the first AddButton above, which reset it to -1.
  EXPECT_EQ(set->GetHighlightEnd(), 7000);
  EXPECT_EQ(set->IndexOfChild(set->GetButton(2)), 2);
  EXPECT_EQ(set->IndexOfChild(other->GetButton(2)), -1);
  cell.ClearModified();
  std::uint8_t table[24];
  // Gives 24 different values up to 161, so a byte swapped or left out in the table would be
  // noticed.
  for (int i = 0; i < 24; ++i) table[i] = static_cast<std::uint8_t>(i * 7);
  set->SetColorTable(table);
  EXPECT_EQ(0, std::memcmp(set->GetColorTable(), table, 24));
  EXPECT_TRUE(cell.IsModified());

  // A structure visit sees the cell, the set with its forced-button fields, and every button.
  struct Counter : CDvdVisitor {
    std::map<std::pair<int, int>, int> seen;
    bool Visit(const CFieldRef& f, CProblemList*) override {
      seen[{f.m_node->GetType(), f.m_fieldId}]++;
      // The answer is true for a single field deep in the tree. Accept on the cell must pass it
      // up, even though the other visits return false.
      return f.m_node->GetType() == NODE_BUTTON_SET && f.m_fieldId == BUTTON_SET_FIELD_FORCED_ACTION;
    }
  } visitor;
  EXPECT_TRUE(cell.Accept(visitor, nullptr));
  EXPECT_EQ((visitor.seen[{NODE_VOB_CELL, 0}]), 1);
  EXPECT_EQ((visitor.seen[{NODE_BUTTON_SET, 0}]), 1);
  EXPECT_EQ((visitor.seen[{NODE_BUTTON_SET, 1}]), 1);
  EXPECT_EQ((visitor.seen[{NODE_BUTTON_SET, 2}]), 1);
  EXPECT_EQ((visitor.seen[{NODE_BUTTON, 0}]), 3);
  // Sets are numbered from 1 in the path, so the first set reads as 1 and not as its index 0.
  EXPECT_EQ(set->GetPath(), cell.GetPath() + "/BTN SEG 1");
}

TEST(VobCellDiscs, ButtonCommandSearchesOverEveryButton) {
  Domain domain;
  if (!OpenDomain("ntsc_menus", 1, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& cell = *domain.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
  EXPECT_TRUE(cell.HasButtonProperty());
  // Two buttons set R[15] for the dispatch in the post commands.
  EXPECT_EQ(cell.GetUsedRegisterMask() & 0x8000, 0x8000);
  std::uint32_t flags = 0;
  // The cell's answer should be the union over its buttons, so it is built here by hand from their
  // separate masks.
  for (const CMenuButton* b : cell.GetButtonSets()[0]->GetButtons()) flags |= b->GetUsedSystemRegisterMask();
  EXPECT_EQ(cell.GetCommandFlags(), flags);
  // A cell outside any tree answers for every domain.
  EXPECT_EQ(cell.GetCommandDomain(), DOMAIN_ANY);
  // After the cached records are dropped, the next query has to fetch them again and give the same
  // pack.
  cell.InvalidateCache();
  EXPECT_EQ(cell.GetFirstPci().GetLbn(), cell.GetVobuSectors()[0]);
}

TEST(VobCellCopy, CopiesShareTheNavRecordsReadFromTheMaterial) {
  celltest::Domain domain;
  if (!celltest::OpenDomain("pal_menus", 1, false, domain)) GTEST_SKIP() << "test disc missing";
  CVobCell* cell = nullptr;
  // A cell with more than one VOBU has different first and last NAV packs, so a mix-up between the
  // two shared records can be seen.
  for (auto& c : domain.cells)
    if (c->GetVobuCount() > 1) cell = c.get();
  ASSERT_NE(cell, nullptr);
  // These three queries have to come before the copy is made: they load the records, and only
  // records that are already there can be shared. The values are kept by copy for the comparisons
  // below.
  const CPci first = cell->GetFirstPci();
  const CDsi firstDsi = cell->GetFirstDsi();
  const CPci last = cell->GetLastPci();
  const CDataAccess* file = domain.data->GetFiles().GetAt(0);
  auto samePci = [](const CPci& a, const CPci& b) { return std::memcmp(a.GetBytes(), b.GetBytes(), CPci::kSize) == 0; };

  // A copy answers from the records it shares: nothing is read again.
  CVobCell copy(*cell, nullptr);
  // The counter is read after the copy was made, so the comparison covers the queries alone. Equal
  // counts before and after prove that the records didn't come from the file.
  const std::uint64_t reads = file->GetReadCount();
  EXPECT_TRUE(samePci(copy.GetFirstPci(), first));
  EXPECT_EQ(std::memcmp(copy.GetFirstDsi().GetBytes(), firstDsi.GetBytes(), CDsi::kSize), 0);
  EXPECT_TRUE(samePci(copy.GetLastPci(), last));
  EXPECT_EQ(file->GetReadCount(), reads);

  // The copies of a data set's source list, as an import or an undo revision makes them, share too.
  CAngleBlockList source(nullptr), copies(nullptr);
  CMessageSink sink;
  ASSERT_TRUE(domain.data->BuildAngleBlocks(sink, source, nullptr));
  // The result isn't used. The call loads each source cell's last record before CopyFrom, since
  // the counted loop below asks both the originals and the copies and allows no read at all.
  for (std::uint32_t b = 0; b < source.GetBlockCount(); ++b) source.GetBlock(b)->GetCell(0)->GetLastPci();
  copies.CopyFrom(source, true);
  ASSERT_EQ(copies.GetBlockCount(), source.GetBlockCount());
  const std::uint64_t built = file->GetReadCount();
  for (std::uint32_t b = 0; b < source.GetBlockCount(); ++b) {
    SCOPED_TRACE(b);
    const CVobCell* original = source.GetBlock(b)->GetCell(0);
    const CVobCell* copied = copies.GetBlock(b)->GetCell(0);
    EXPECT_TRUE(samePci(copied->GetFirstPci(), original->GetFirstPci()));
    EXPECT_TRUE(samePci(copied->GetLastPci(), original->GetLastPci()));
  }
  EXPECT_EQ(file->GetReadCount(), built);

  // A copy that drops its caches takes its records again, the same, from those the data set's table
  // test kept, without a read; the source keeps its own.
  copy.InvalidateCache();
  const std::uint64_t before = file->GetReadCount();
  EXPECT_TRUE(samePci(copy.GetFirstPci(), first));
  EXPECT_EQ(file->GetReadCount(), before);
  const std::uint64_t after = file->GetReadCount();
  // Dropping the copy's caches must not reach the cell it was copied from, which still answers
  // without a read.
  EXPECT_TRUE(samePci(cell->GetFirstPci(), first));
  EXPECT_EQ(file->GetReadCount(), after);
}
