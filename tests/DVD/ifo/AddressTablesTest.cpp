/*
 * Checks the readers and writers of two IFO tables, the cell address table and the VOBU address
 * map, in three ways. Tables from the test discs are read, compared entry by entry with
 * libdvdread's result, then written back and compared with the bytes they came from. Hand-built
 * buffers with wrong end addresses or cut headers must be refused with an error and leave an
 * emptied list. The writer tests build lists by hand and look at the image bytes, and also at the
 * list, because writing a cell table sorts and merges the caller's list in place.
 */
#include "DVD/ifo/AddressTables.h"

#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <cstring>
#include <vector>

#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v high byte first, as IFO fields are laid out: 200 becomes 0, 0, 0, 200. The vector must
// already hold at + 4 bytes, since nothing here grows it or checks the range.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

CCellAddress* Piece(std::uint16_t vob, std::uint8_t cell, std::uint32_t first, std::uint32_t last) {
  auto* a = new CCellAddress();
  a->m_vobId = vob;
  a->m_cellId = cell;
  a->m_firstSector = first;
  a->m_lastSector = last;
  return a;
}

// --- Test discs against libdvdread --------------------------------------------------------------

void ExpectSameCells(const CCellAddressList& ours, const c_adt_t* theirs, const std::string& what) {
  // A failed ASSERT leaves this helper but not its caller, so CheckCellTable still goes on to the
  // write-back. The null check has to come first because the next line reads through the pointer.
  ASSERT_NE(theirs, nullptr) << what;
  // last_byte is the offset of the table's last byte, hence the + 1 to get a size. With 8 header
  // bytes and 12 per entry, a last byte of 67 gives (68 - 8) / 12 = 5 entries.
  std::uint32_t n = (theirs->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
  ASSERT_EQ(ours.GetCount(), n) << what;
  for (std::uint32_t k = 0; k < n; ++k) {
    const cell_adr_t& e = theirs->cell_adr_table[k];
    EXPECT_EQ(ours[k]->m_vobId, e.vob_id) << what << " entry " << k;
    EXPECT_EQ(ours[k]->m_cellId, e.cell_id) << what << " entry " << k;
    EXPECT_EQ(ours[k]->m_firstSector, e.start_sector) << what << " entry " << k;
    EXPECT_EQ(ours[k]->m_lastSector, e.last_sector) << what << " entry " << k;
  }
}

void ExpectSameVobus(const CVobuAddressList& ours, const vobu_admap_t* theirs, const std::string& what) {
  ASSERT_NE(theirs, nullptr) << what;
  // Same sum with a 4-byte header and 4-byte entries: a last byte of 11 gives (12 - 4) / 4 = 2
  // VOBUs.
  std::uint32_t n = (theirs->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
  ASSERT_EQ(ours.GetCount(), n) << what;
  for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(ours[i], theirs->vobu_start_sectors[i]) << what << " VOBU " << i;
}

// Reads the table at the sector with our reader, compares with libdvdread's, writes it back into a
// zeroed image and compares that with the IFO's own bytes.
void CheckCellTable(const testsupport::IfoFile& f, std::uint32_t sector, const c_adt_t* theirs, const std::string& what) {
  CMessageSink sink;
  CCellAddressList list;
  ASSERT_TRUE(ReadCellAddressTable(sink, f.bytes.data(), f.bytes.size(), sector, list)) << what;
  EXPECT_FALSE(sink.m_error);
  ExpectSameCells(list, theirs, what);
  std::size_t at = std::size_t(sector) * kSectorSize;
  // The cell table keeps its end address at offset 4, after the VOB count. It counts from the
  // start of the table and includes the last byte, so one more is the size. The image gets exactly
  // this many bytes, so an entry too many would not fit.
  std::size_t size = std::size_t(GetBigEndian32(f.bytes.data() + at + 4)) + 1;
  Bytes out(size, 0);
  // Taken before the write because the writer may shorten the list itself; an unchanged count
  // shows that no two entries were joined.
  std::uint32_t before = list.GetCount();
  ASSERT_TRUE(WriteCellAddressTable(sink, out.data(), out.size(), list)) << what;
  EXPECT_EQ(list.GetCount(), before) << what << ": a disc's table has nothing to merge";
  EXPECT_TRUE(std::equal(out.begin(), out.end(), f.bytes.begin() + at)) << what << " written back differs";
}

void CheckVobuMap(const testsupport::IfoFile& f, std::uint32_t sector, const vobu_admap_t* theirs, const std::string& what) {
  CMessageSink sink;
  CVobuAddressList list;
  ASSERT_TRUE(ReadVobuAddressMap(sink, f.bytes.data(), f.bytes.size(), sector, list)) << what;
  EXPECT_FALSE(sink.m_error);
  ExpectSameVobus(list, theirs, what);
  std::size_t at = std::size_t(sector) * kSectorSize;
  // The VOBU map has no count in front, so its end address is the first field, at offset 0 and not
  // at 4 as in the cell table.
  std::size_t size = std::size_t(GetBigEndian32(f.bytes.data() + at)) + 1;
  Bytes out(size, 0);
  ASSERT_TRUE(WriteVobuAddressMap(sink, out.data(), out.size(), list)) << what;
  EXPECT_TRUE(std::equal(out.begin(), out.end(), f.bytes.begin() + at)) << what << " written back differs";
}

// Runs over the IFO files of the test discs. Each has up to four tables, and a sector of 0 means
// that the IFO lacks that one.
TEST(AddressTables, TestDiscsReadLikeLibdvdreadAndWriteBackIdentical) {
  auto files = testsupport::AllIfoFiles();
  if (files.empty()) GTEST_SKIP() << "no test discs in " << testsupport::FixturesDir();
  int tables = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.disc + "/" + f.name);
    const testsupport::DvdReadDisc reader(f.videoTs);
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle ifo = f.IsVmg() ? reader.OpenVmgi() : reader.OpenVtsi(f.titleSet);
    ASSERT_TRUE(ifo);
    if (f.MenuCellTable()) {
      // Loads the table into the handle; ifo->menu_c_adt may be read only after this call. The
      // three blocks below keep the same order with their own load function.
      ASSERT_TRUE(ifoRead_C_ADT(ifo.get()));
      CheckCellTable(f, f.MenuCellTable(), ifo->menu_c_adt, "menu C_ADT");
      ++tables;
    }
    if (f.MenuVobuMap()) {
      ASSERT_TRUE(ifoRead_VOBU_ADMAP(ifo.get()));
      CheckVobuMap(f, f.MenuVobuMap(), ifo->menu_vobu_admap, "menu VOBU_ADMAP");
      ++tables;
    }
    if (f.TitleCellTable()) {
      ASSERT_TRUE(ifoRead_TITLE_C_ADT(ifo.get()));
      CheckCellTable(f, f.TitleCellTable(), ifo->vts_c_adt, "title C_ADT");
      ++tables;
    }
    if (f.TitleVobuMap()) {
      ASSERT_TRUE(ifoRead_TITLE_VOBU_ADMAP(ifo.get()));
      CheckVobuMap(f, f.TitleVobuMap(), ifo->vts_vobu_admap, "title VOBU_ADMAP");
      ++tables;
    }
  }
  // Without this the test would pass when the IFO files were found but no table in them was
  // compared.
  EXPECT_GT(tables, 0);
}

// --- Damaged tables -----------------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::size_t available;  // bytes handed to the reader
  // Offset of the table's last byte, counted from the table's start. It is written into the header
  // as it stands, so it can contradict the bytes available.
  std::uint32_t endAddress;
};

TEST(AddressTables, DamagedCellTablesAreRefusedWithAnError) {
  // The smallest valid end address is 7, an 8-byte header alone, so 0 and 6 fall short. 64 needs
  // 65 bytes where 64 are given. In the last case the address 7 is valid in itself and just the
  // missing eighth byte makes the read fail.
  const DamagedCase cases[] = {
      {"end address 0", 64, 0},
      {"end address 6", 64, 6},
      {"end address at the buffer's end", 64, 64},
      {"end address far beyond the buffer", 64, 0xFFFFFFF0u},
      {"header cut short", 7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes table(64, 0);
    Put32(table, 4, c.endAddress);
    CCellAddressList list;
    // An entry put in beforehand shows that a refused read empties the list, so the caller isn't
    // left with old entries that look like a result.
    list.Add(Piece(1, 1, 0, 0));
    CMessageSink sink;
    EXPECT_FALSE(ReadCellAddressTable(sink, table.data(), c.available, list));
    EXPECT_TRUE(sink.m_error);
    EXPECT_EQ(list.GetCount(), 0u);
  }
}

TEST(AddressTables, DamagedVobuMapsAreRefusedWithAnError) {
  // Here the header is 4 bytes, so 3 is the smallest valid end address and 2 is too low.
  // 0xFFFFFFFF is the value whose size, end address + 1, wraps to 0 in 32 bits and could then pass
  // for a small table.
  const DamagedCase cases[] = {
      {"end address 2", 64, 2},
      {"end address at the buffer's end", 64, 64},
      {"end address far beyond the buffer", 64, 0xFFFFFFFFu},
      {"header cut short", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes map(64, 0);
    Put32(map, 0, c.endAddress);
    CVobuAddressList list;
    list.Add(5);
    CMessageSink sink;
    EXPECT_FALSE(ReadVobuAddressMap(sink, map.data(), c.available, list));
    EXPECT_TRUE(sink.m_error);
    EXPECT_EQ(list.GetCount(), 0u);
  }
}

TEST(AddressTables, TablesAtASectorAreCheckedAgainstTheWholeIfo) {
  // Two sectors of IFO: a table in sector 1 that ends exactly at the end of the file is read; one
  // byte more, or a sector beyond the file, is refused.
  Bytes ifo(2 * kSectorSize, 0);
  std::size_t at = kSectorSize;
  std::uint32_t entries = (kSectorSize - 8) / 12;  // 170 entries, 2048 - 8 - 2040 = 0 bytes left
  // 7 + 12 x 170 = 2047, the last byte of the sector and of the file.
  Put32(ifo, at + 4, static_cast<std::uint32_t>(7 + 12 * entries));
  CMessageSink sink;
  CCellAddressList cells;
  EXPECT_TRUE(ReadCellAddressTable(sink, ifo.data(), ifo.size(), 1, cells));
  EXPECT_EQ(cells.GetCount(), entries);
  // End address 2048 means 2049 bytes, one more than the sector has left.
  Put32(ifo, at + 4, static_cast<std::uint32_t>(kSectorSize));
  EXPECT_FALSE(ReadCellAddressTable(sink, ifo.data(), ifo.size(), 1, cells));
  EXPECT_TRUE(sink.m_error);

  // The same sector now serves as a VOBU map: its first four bytes become the end address 2047,
  // leaving (2048 - 4) / 4 = 511 entries. What the cell header left at offset 4 is read as the
  // first entry, so the test compares the count and no values.
  Put32(ifo, at, static_cast<std::uint32_t>(kSectorSize - 1));
  CVobuAddressList vobus;
  EXPECT_TRUE(ReadVobuAddressMap(sink, ifo.data(), ifo.size(), 1, vobus));
  EXPECT_EQ(vobus.GetCount(), (kSectorSize - 4) / 4);

  // A new sink, as the first already holds an error; the message count can then show exactly one
  // message for each refused read.
  CMessageSink sink2;
  // Sector 2 begins right at the end of the two-sector file. Sector 0xFFFFFFFF times the sector
  // size does not fit in 32 bits, so the offset must be worked out in a wider type.
  EXPECT_FALSE(ReadVobuAddressMap(sink2, ifo.data(), ifo.size(), 2, vobus));
  EXPECT_FALSE(ReadCellAddressTable(sink2, ifo.data(), ifo.size(), 0xFFFFFFFFu, cells));
  EXPECT_EQ(sink2.GetMessages().GetCount(), 2u);
  EXPECT_EQ(vobus.GetCount(), 0u);
  EXPECT_EQ(cells.GetCount(), 0u);
}

TEST(AddressTables, VobuMapEndingInsideAnEntryKeepsTheWholeEntriesOnly) {
  // End address 12: bytes 4-7 and 8-11 are two whole entries, byte 12 starts a third that is cut.
  // The map's 13 bytes are all the reader gets, so reading the third would pass the buffer.
  Bytes map = {0, 0, 0, 12, 0, 0, 0, 5, 0, 0, 0, 9, 0xFF};
  CMessageSink sink;
  CVobuAddressList list;
  // A cut entry is no error: (13 - 4) / 4 gives 2 with one byte over, and the read succeeds
  // without it.
  ASSERT_TRUE(ReadVobuAddressMap(sink, map.data(), map.size(), list));
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list[0], 5u);
  EXPECT_EQ(list[1], 9u);
}

// --- Writers ------------------------------------------------------------------------------------

TEST(AddressTables, EmptyTablesWriteTheirHeadersOnly) {
  CMessageSink sink;
  CCellAddressList cells;
  // The four 0xAA bytes behind the 8-byte header are a guard: they must survive, which shows that
  // an empty list writes nothing after its header.
  Bytes image(12, 0xAA);
  std::memset(image.data(), 0, 8);
  ASSERT_TRUE(WriteCellAddressTable(sink, image.data(), image.size(), cells));
  EXPECT_EQ(image, (Bytes{0, 0, 0, 0, 0, 0, 0, 7, 0xAA, 0xAA, 0xAA, 0xAA}));
  CVobuAddressList vobus;
  Bytes map(4, 0);
  ASSERT_TRUE(WriteVobuAddressMap(sink, map.data(), map.size(), vobus));
  EXPECT_EQ(map, (Bytes{0, 0, 0, 3}));
}

TEST(AddressTables, WriterSortsAndMergesOnlyContiguousPiecesOfOneCell) {
  CCellAddressList cells;
  cells.Add(Piece(2, 1, 500, 599));   // a later VOB first
  cells.Add(Piece(1, 2, 200, 299));   // cell 2 right after cell 1: never merged with it
  cells.Add(Piece(1, 1, 150, 199));   // second piece of cell 1, contiguous with the first
  cells.Add(Piece(1, 1, 100, 149));
  cells.Add(Piece(1, 2, 310, 320));   // a gap after 299: stays a second entry
  cells.Add(Piece(3, 1, 600, 610));   // one cell split over two VOB ids
  cells.Add(Piece(2, 1, 600, 605));   // contiguous with VOB 2 cell 1
  cells.Add(nullptr);
  CMessageSink sink;
  // Room for all eight items added, the null one included, although fewer entries are left after
  // merging.
  Bytes image(CellAddressTableBytes(8), 0);
  ASSERT_TRUE(WriteCellAddressTable(sink, image.data(), image.size(), cells));
  struct E {
    std::uint16_t vob;
    std::uint8_t cell;
    std::uint32_t first, last;
  };
  const E expected[] = {{1, 1, 100, 199}, {1, 2, 200, 299}, {1, 2, 310, 320}, {2, 1, 500, 605}, {3, 1, 600, 610}};
  // The caller's list itself has changed: the null item is gone, and two pairs were joined,
  // 100-149 with 150-199 and 500-599 with 600-605. Eight items become five.
  ASSERT_EQ(cells.GetCount(), 5u);
  for (std::uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(cells[k]->m_vobId, expected[k].vob);
    EXPECT_EQ(cells[k]->m_cellId, expected[k].cell);
    EXPECT_EQ(cells[k]->m_firstSector, expected[k].first);
    EXPECT_EQ(cells[k]->m_lastSector, expected[k].last);
  }
  // Header: 3 VOB ids (the last VOB id), end address 7 + 60.
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 3);
  EXPECT_EQ(GetBigEndian32(image.data() + 4), 67u);
  // Read back it is the same list.
  CCellAddressList back;
  // The image is longer than the table in it, so the reader has to take the number of entries from
  // the end address and not from the buffer's size.
  ASSERT_TRUE(ReadCellAddressTable(sink, image.data(), image.size(), back));
  ASSERT_EQ(back.GetCount(), 5u);
  for (std::uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(back[k]->m_vobId, expected[k].vob);
    EXPECT_EQ(back[k]->m_cellId, expected[k].cell);
    EXPECT_EQ(back[k]->m_firstSector, expected[k].first);
    EXPECT_EQ(back[k]->m_lastSector, expected[k].last);
  }
  // Entries are 12 bytes: VOB id, cell id, a zero byte, first and last sector.
  const Bytes entry1 = {0, 1, 2, 0, 0, 0, 0, 200, 0, 0, 1, 43};
  // Skips the 8-byte header and the first 12-byte entry. The last sector 299 is 1 x 256 + 43,
  // hence the bytes 1, 43.
  EXPECT_TRUE(std::equal(entry1.begin(), entry1.end(), image.begin() + 8 + 12));
  EXPECT_FALSE(sink.m_error);
}

TEST(AddressTables, WritersRefuseAnImageTooSmall) {
  CMessageSink sink;
  CCellAddressList cells;
  cells.Add(Piece(1, 1, 0, 9));
  cells.Add(Piece(1, 2, 10, 19));
  // Filled with 0xEE so that a stray write shows. The size passed to the writers below is one byte
  // less than they need, although the buffer itself is larger.
  Bytes image(CellAddressTableBytes(2) + 4, 0xEE);
  EXPECT_FALSE(WriteCellAddressTable(sink, image.data(), CellAddressTableBytes(2) - 1, cells));
  EXPECT_TRUE(sink.m_error);
  CVobuAddressList vobus;
  vobus.Add(0);
  vobus.Add(7);
  CMessageSink sink2;
  EXPECT_FALSE(WriteVobuAddressMap(sink2, image.data(), VobuAddressMapBytes(2) - 1, vobus));
  EXPECT_TRUE(sink2.m_error);
  // Must stand before the successful write below, which changes the image. It shows that a refused
  // write leaves no half-written table behind.
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xEE; }));
  ASSERT_TRUE(WriteVobuAddressMap(sink2, image.data(), VobuAddressMapBytes(2), vobus));
  // Two entries take 4 + 2 x 4 = 12 bytes, so the end address is 11, the second entry starts at 8,
  // and byte 12 is the first that must stay untouched.
  EXPECT_EQ(GetBigEndian32(image.data() + 0), 11u);
  EXPECT_EQ(GetBigEndian32(image.data() + 8), 7u);
  EXPECT_EQ(image[12], 0xEE);
}

}  // namespace
