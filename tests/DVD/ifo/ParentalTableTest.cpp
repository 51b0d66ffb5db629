// Parental tables, their PTL_MAIT form, the title set attribute table and the text data block: the
// record and IFO layouts, hostile tables, and what libdvdread reads of our output inside a real VMG.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TextDataBlock.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

constexpr std::uint16_t kUs = ParentalCountryCode('U', 'S');
constexpr std::uint16_t kDe = ParentalCountryCode('D', 'E');
constexpr std::uint16_t kFr = ParentalCountryCode('F', 'R');

// Mask k gets firstMask + k and stands for level k + 1, so Entry(kFr, 0x10) runs from 0x10 for
// level 1 to 0x17 for level 8, and a swapped or shifted level shows in its value. The caller owns
// the entry until it hands it to CParentalTable::Add.
std::unique_ptr<CParentalEntry> Entry(std::uint16_t country, std::uint16_t firstMask) {
  auto entry = std::make_unique<CParentalEntry>();
  entry->m_country = country;
  for (std::size_t k = 0; k < entry->m_masks.size(); ++k) entry->m_masks[k] = static_cast<std::uint16_t>(firstMask + k);
  return entry;
}

// The result only borrows the tables: adding entries to them later is fine, but the vector holding
// them must not grow or go away while the pointers are in use.
std::vector<const CParentalTable*> Pointers(const std::vector<CParentalTable>& tables) {
  std::vector<const CParentalTable*> pointers;
  for (const auto& t : tables) pointers.push_back(&t);
  return pointers;
}

std::vector<std::uint8_t> WritePtl(const CParentalTable& vmg, const std::vector<const CParentalTable*>& titleSets) {
  std::vector<std::uint8_t> image(GetParentalTableSize(vmg, titleSets));
  WriteParentalTable(image.data(), vmg, titleSets);
  return image;
}

}  // namespace

TEST(ParentalTable, RecordRoundTripAndShortRecords) {
  CParentalTable table;
  table.Add(Entry(kUs, 1));
  table.Add(Entry(kDe, 100));
  table.Add(Entry(kUs, 200));
  CHexOutStream out;
  ASSERT_TRUE(table.Save(out));
  // Two hex characters stand for each byte: a 4-byte count, then 18 bytes an entry, 2 for the
  // country and 16 for eight masks. Three entries make 58 bytes or 116 characters.
  EXPECT_EQ(out.GetText().size(), 2u * (4 + 3 * 18));
  EXPECT_EQ(table.FindCountry(kUs), 0);
  EXPECT_EQ(table.FindCountry(kDe), 1);
  EXPECT_EQ(table.FindCountry(kFr), -1);

  CMessageSink sink;
  CParentalTable loaded;
  loaded.Add(Entry(kFr, 7));  // replaced by the load
  CHexInStream in(out.GetText());
  ASSERT_TRUE(loaded.Load(sink, in));
  ASSERT_EQ(loaded.GetCount(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded[i]->m_country, table[i]->m_country);
    EXPECT_EQ(loaded[i]->m_masks, table[i]->m_masks);
  }

  // Ends inside the second entry: the first stays, the load fails with the record message.
  CHexInStream shortIn(out.GetText().substr(0, 2 * (4 + 18 + 5)));
  CParentalTable partial;
  EXPECT_FALSE(partial.Load(sink, shortIn));
  EXPECT_EQ(partial.GetCount(), 1u);
  ASSERT_GT(sink.GetMessages().GetCount(), 0u);
  EXPECT_EQ(sink.GetMessages()[sink.GetMessages().GetCount() - 1]->text, kUnexpectedArchiveContent);

  // A count far beyond the record allocates nothing and loads nothing.
  CHexInStream hugeCount("FFFFFF7F");
  CParentalTable refused;
  EXPECT_FALSE(refused.Load(sink, hugeCount));
  EXPECT_EQ(refused.GetCount(), 0u);
}

// The end address at byte 16 is the offset of the block's last byte, so the data after the 20-byte
// header has endAddress - 19 bytes: 29 gives 10. An end address below 19 counts as an empty block,
// while one at or past the available bytes is refused.
TEST(TextDataBlock, IfoLayout) {
  struct Case {
    const char* name;
    std::uint32_t endAddress;
    std::size_t available;
    bool ok;
    std::uint32_t dataLength;
  } cases[] = {
      {"header only", 19, 20, true, 0},
      {"end address below the header", 3, 20, true, 0},
      {"data after the header", 29, 30, true, 10},
      {"data with bytes to spare", 29, 2048, true, 10},
      {"end address past the bytes", 30, 30, false, 0},
      {"header cut short", 19, 19, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer never goes below 20 bytes, because the end address is put into bytes 16 to 19
    // even when ReadIfo is told of 19 bytes only.
    std::vector<std::uint8_t> ifo(std::max<std::size_t>(c.available, 20), 0);
    for (std::size_t i = 0; i < ifo.size(); ++i) ifo[i] = static_cast<std::uint8_t>(0x40 + i);
    PutBigEndian32(ifo.data() + 16, c.endAddress);
    CTextDataBlock block;
    ASSERT_EQ(block.ReadIfo(ifo.data(), c.available), c.ok);
    EXPECT_EQ(block.GetDataLength(), c.dataLength);
    if (!c.ok) continue;
    std::vector<std::uint8_t> written(block.GetSize(), 0);
    block.WriteIfo(written.data());
    EXPECT_EQ(GetBigEndian32(written.data() + 16), std::max<std::uint32_t>(c.endAddress, 19));
    EXPECT_EQ(written[14], 0) << "byte 14 is not kept";
    // Byte 14 and the end address may differ from the input by rule, so they are copied over
    // before the rest is compared byte for byte.
    written[14] = ifo[14];
    written[16] = ifo[16], written[17] = ifo[17], written[18] = ifo[18], written[19] = ifo[19];
    EXPECT_TRUE(std::equal(written.begin(), written.end(), ifo.begin()));
  }
}

TEST(ParentalManagementTable, LayoutOfTheWrittenTable) {
  CParentalTable vmg;
  std::vector<CParentalTable> titleSets(2);
  EXPECT_EQ(GetParentalTableSize(vmg, Pointers(titleSets)), 0u) << "no entries: no table";

  // A country only in title set 2: the VMG's and title set 1's columns stay 0.
  titleSets[1].Add(Entry(kFr, 0x10));
  std::vector<std::uint8_t> image = WritePtl(vmg, Pointers(titleSets));
  // A header of 8 bytes, one country record of 8, and a mask block of 8 levels times 3 columns
  // (VMG and two title sets) times 2 bytes, which is 48.
  ASSERT_EQ(image.size(), 8u + 8 + 48);
  EXPECT_EQ(GetBigEndian16(image.data()), 1);
  EXPECT_EQ(GetBigEndian16(image.data() + 2), 2);
  EXPECT_EQ(GetBigEndian32(image.data() + 4), 63u);
  EXPECT_EQ(GetBigEndian16(image.data() + 8), kFr);
  // The country record holds its mask block's offset at byte 4, counted from the start of the
  // table: 8 + 8 = 16.
  EXPECT_EQ(GetBigEndian16(image.data() + 12), 16);
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    // A row is one level across the columns, 6 bytes wide: the VMG at 0, title set 1 at 2, title
    // set 2 at 4. Rows run from level 8 down, so row 0 holds 0x17 and row 7 holds 0x10.
    const std::uint8_t* masks = image.data() + 16 + 6 * row;
    EXPECT_EQ(GetBigEndian16(masks), 0);
    EXPECT_EQ(GetBigEndian16(masks + 2), 0);
    EXPECT_EQ(GetBigEndian16(masks + 4), 0x10 + 7 - row) << "row 0 holds level 8";
  }

  // Countries in both title sets, the VMG's own first: two blocks of 48 bytes at 24 and 72.
  titleSets[0].Add(Entry(kUs, 0x20));
  vmg.Add(Entry(kUs, 0x30));
  image = WritePtl(vmg, Pointers(titleSets));
  // US stands in both the VMG's table and title set 1's but gets one record and one block, so the
  // size is 8 + 2 * 8 + 2 * 48 = 120.
  ASSERT_EQ(image.size(), 120u);
  EXPECT_EQ(GetBigEndian16(image.data()), 2);
  EXPECT_EQ(GetBigEndian32(image.data() + 4), 119u);
  EXPECT_EQ(GetBigEndian16(image.data() + 8), kUs) << "the VMG's countries come first";
  EXPECT_EQ(GetBigEndian16(image.data() + 12), 24);
  EXPECT_EQ(GetBigEndian16(image.data() + 16), kFr);
  EXPECT_EQ(GetBigEndian16(image.data() + 20), 72);

  // Reading gives every title set an entry for every country; writing again gives the same bytes.
  CMessageSink sink;
  CParentalTable readVmg;
  COwningArray<CParentalTable> readSets;
  // On success the reader returns the address just past the header and the country records, 8 + 2
  // * 8 = 24, and not the end of the mask blocks.
  ASSERT_EQ(ReadParentalTable(image.data(), image.size(), readVmg, readSets, sink), image.data() + 24);
  ASSERT_EQ(readSets.GetCount(), 2u);
  // The VMG had no FR entry, yet its column in the FR block reads back as an entry with zero
  // masks.
  EXPECT_EQ(readVmg.GetCount(), 2u);
  EXPECT_EQ(readSets[0]->GetCount(), 2u);
  EXPECT_EQ(readSets[1]->GetCount(), 2u);
  EXPECT_EQ(readSets[1]->GetAt(1)->m_masks, Entry(kFr, 0x10)->m_masks);
  const std::vector<const CParentalTable*> readPointers = {readSets[0], readSets[1]};
  EXPECT_EQ(WritePtl(readVmg, readPointers), image);
}

// Each case spoils one thing in a 64-byte table, by changing a 16-bit field or by passing a
// smaller size.
TEST(ParentalManagementTable, HostileTablesAreRefusedWithNothingAppended) {
  CParentalTable vmg;
  vmg.Add(Entry(kUs, 1));
  std::vector<CParentalTable> titleSets(2);
  const std::vector<std::uint8_t> good = WritePtl(vmg, Pointers(titleSets));
  struct Case {
    const char* name;
    std::size_t size;
    int field;  // byte offset of a 16-bit field to change, or -1
    std::uint16_t value;
  } cases[] = {
      {"header cut short", 7, -1, 0},
      {"countries beyond the bytes", good.size(), 0, 0x7FFF},
      {"too many title sets", good.size(), 2, 100},
      {"mask block beyond the bytes", good.size(), 12, 40},
      {"mask block inside the header", good.size(), 12, 2},
      {"table cut inside the block", good.size() - 1, -1, 0},
  };
  // Byte 0 is the country count, byte 2 the title set count, and byte 12 the first country's block
  // offset, normally 16. An offset of 40 puts the end of the 48-byte block at 88, past 64; 100
  // title sets would need 8 * 101 * 2 = 1616 bytes a block.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = good;
    if (c.field >= 0) PutBigEndian16(image.data() + c.field, c.value);
    CMessageSink sink;
    CParentalTable readVmg;
    COwningArray<CParentalTable> readSets;
    EXPECT_EQ(ReadParentalTable(image.data(), c.size, readVmg, readSets, sink), nullptr);
    EXPECT_EQ(readVmg.GetCount(), 0u);
    EXPECT_EQ(readSets.GetCount(), 0u);
    EXPECT_TRUE(sink.m_error);
  }
}

// 8 header bytes and one 4-byte offset put the first record at 12. It spans 776 bytes, so its own
// end address, counted from the record's start, is 775, while the table's is 12 + 775 = 787.
TEST(VtsAttributeTable, LayoutForOneTitleSet) {
  CStreamSet menu, title;
  std::vector<std::uint8_t> image(GetVtsAttributeTableSize(1), 0xEE);
  std::fill(image.begin(), image.end(), 0);
  WriteVtsAttributeTable(image.data(), {CVtsAttributes{0x00010000, &menu, &title}});
  ASSERT_EQ(image.size(), 788u);
  EXPECT_EQ(GetBigEndian16(image.data()), 1);
  EXPECT_EQ(GetBigEndian32(image.data() + 4), 787u);
  EXPECT_EQ(GetBigEndian32(image.data() + 8), 12u);
  EXPECT_EQ(GetBigEndian32(image.data() + 12), 775u);
  EXPECT_EQ(GetBigEndian32(image.data() + 16), 0x00010000u);
}

// On a real disc: VTS_ATRT written from the title sets' own attributes equals the authoring tool's,
// and libdvdread reads our PTL_MAIT, VTS_ATRT and TXTDT_MG placed in a copy of the disc's VMG.
TEST(ParentalManagementTable, RealDiscTablesReadByLibdvdread) {
  const std::string disc = "pal_menus";
  if (!testsupport::DiscPresent(disc)) GTEST_SKIP() << "test disc not built";
  const std::filesystem::path videoTs = testsupport::DiscDir(disc);
  std::vector<std::uint8_t> vmgIfo = testsupport::ReadFileBytes(videoTs / "VIDEO_TS.IFO");
  const std::uint16_t titleSetCount = GetBigEndian16(vmgIfo.data() + 0x3E);
  ASSERT_EQ(titleSetCount, 2);

  std::vector<std::unique_ptr<CStreamSet>> streamSets;
  std::vector<CVtsAttributes> attributes;
  for (int vts = 1; vts <= titleSetCount; ++vts) {
    const std::vector<std::uint8_t> ifo = testsupport::ReadFileBytes(videoTs / testsupport::IfoName(vts));
    auto menu = std::make_unique<CStreamSet>(), title = std::make_unique<CStreamSet>();
    ASSERT_TRUE(menu->ReadIfo(ifo.data() + 256, kMenuAttributeBlockSize, true));
    ASSERT_TRUE(title->ReadIfo(ifo.data() + 512, kTitleAttributeBlockSize, false));
    attributes.push_back({GetBigEndian32(ifo.data() + 0x22), menu.get(), title.get()});
    // attributes keeps raw pointers to the sets. Moving a unique_ptr leaves the object where it
    // is, so they stay valid as long as streamSets lives.
    streamSets.push_back(std::move(menu));
    streamSets.push_back(std::move(title));
  }
  std::vector<std::uint8_t> atrt(GetVtsAttributeTableSize(titleSetCount), 0);
  WriteVtsAttributeTable(atrt.data(), attributes);
  // The VMG stores table positions as sector numbers from the start of the IFO, hence the factor
  // of 2048; 0 means no such table.
  const std::size_t authoredAtrt = std::size_t{GetBigEndian32(vmgIfo.data() + 0xD0)} * 2048;
  ASSERT_NE(authoredAtrt, 0u);
  ASSERT_LE(authoredAtrt + atrt.size(), vmgIfo.size());
  EXPECT_TRUE(std::equal(atrt.begin(), atrt.end(), vmgIfo.begin() + static_cast<std::ptrdiff_t>(authoredAtrt)));

  // Two countries over the VMG and both title sets, and a text data table of one unit.
  CParentalTable vmg;
  // The high byte of a mask names its source, 1 for the VMG, 2 and 3 for the title sets, and the
  // low byte is the level less one.
  vmg.Add(Entry(kUs, 0x0100));
  std::vector<CParentalTable> titleSets(2);
  titleSets[0].Add(Entry(kUs, 0x0200));
  titleSets[1].Add(Entry(kDe, 0x0300));
  const std::vector<std::uint8_t> ptl = WritePtl(vmg, Pointers(titleSets));
  std::vector<std::uint8_t> txtdtBytes(40, 0);
  std::copy_n("DVDTXTDT-MG", 11, txtdtBytes.begin());
  txtdtBytes[15] = 1;
  PutBigEndian32(txtdtBytes.data() + 16, 39);
  CTextDataBlock txtdt;
  ASSERT_TRUE(txtdt.ReadIfo(txtdtBytes.data(), txtdtBytes.size()));

  // Our three tables go into three new sectors at the end of the VMG's IFO.
  const std::uint32_t first = static_cast<std::uint32_t>(vmgIfo.size() / 2048);
  // first was taken before the file grows, so it is the first new sector. Each table starts a
  // sector of its own, as the pointers below can name nothing finer.
  vmgIfo.resize(vmgIfo.size() + 3 * 2048, 0);
  WriteParentalTable(vmgIfo.data() + first * 2048, vmg, Pointers(titleSets));
  WriteVtsAttributeTable(vmgIfo.data() + (first + 1) * 2048, attributes);
  txtdt.WriteIfo(vmgIfo.data() + (first + 2) * 2048);
  PutBigEndian32(vmgIfo.data() + 0xCC, first);
  PutBigEndian32(vmgIfo.data() + 0xD0, first + 1);
  PutBigEndian32(vmgIfo.data() + 0xD4, first + 2);
  PutBigEndian32(vmgIfo.data() + 0x1C, first + 2);  // last sector of the IFO

  testsupport::TempDir dir;
  const std::filesystem::path copy = dir / "VIDEO_TS";
  std::filesystem::create_directories(copy);
  testsupport::WriteFileBytes(copy / "VIDEO_TS.IFO", vmgIfo);
  // libdvdread falls back to the BUP when it can't open the IFO, so both files get the same bytes.
  testsupport::WriteFileBytes(copy / "VIDEO_TS.BUP", vmgIfo);
  const testsupport::DvdReadDisc dvd(dir.Path());
  ASSERT_TRUE(dvd);
  const testsupport::IfoHandle ifo = dvd.OpenVmgi();
  ASSERT_TRUE(ifo);
  ASSERT_EQ(ifoRead_PTL_MAIT(ifo.get()), 1);
  ASSERT_EQ(ifoRead_VTS_ATRT(ifo.get()), 1);
  ASSERT_EQ(ifoRead_TXTDT_MGI(ifo.get()), 1);
  // libdvdread also returns 1 for a VMG that has no parental table, so the pointer is what proves
  // that ours was found.
  ASSERT_NE(ifo->ptl_mait, nullptr);
  EXPECT_EQ(ifo->ptl_mait->nr_of_countries, 2);
  EXPECT_EQ(ifo->ptl_mait->nr_of_vtss, 2);
  EXPECT_EQ(ifo->ptl_mait->countries[0].country_code, kUs);
  EXPECT_EQ(ifo->ptl_mait->countries[1].country_code, kDe);
  // libdvdread indexes [column][level - 1]: level 8 of the VMG 0x0107, of title set 1 0x0207, and 0
  // for title set 2, which has no US entry; level 1 of DE in title set 2 0x0300.
  EXPECT_EQ(ifo->ptl_mait->countries[0].pf_ptl_mai[0][7], 0x0107);
  EXPECT_EQ(ifo->ptl_mait->countries[0].pf_ptl_mai[1][7], 0x0207);
  EXPECT_EQ(ifo->ptl_mait->countries[0].pf_ptl_mai[2][7], 0);
  EXPECT_EQ(ifo->ptl_mait->countries[1].pf_ptl_mai[2][0], 0x0300);
  EXPECT_EQ(ifo->ptl_mait->countries[1].pf_ptl_mai[0][0], 0);
  ASSERT_NE(ifo->vts_atrt, nullptr);
  EXPECT_EQ(ifo->vts_atrt->nr_of_vtss, 2);
  EXPECT_EQ(ifo->vts_atrt->vts[1].vts_cat, attributes[1].category);
  ASSERT_NE(ifo->txtdt_mgi, nullptr);
  EXPECT_EQ(std::string(ifo->txtdt_mgi->disc_name, 11), "DVDTXTDT-MG");
}
