// A cell read as one byte stream, over the title VOB of a test disc.
#include <gtest/gtest.h>

#include <memory>

#include "DVD/vob/BlockDataStream.h"
#include "tests/DVD/VobCellTestSupport.h"

using celltest::Domain;
using celltest::OpenDomain;

namespace {

// Checks that a cell's scattered sector ranges read as one continuous run of bytes, with positions
// translated to VOB file offsets and back. The fixture builds a two-range cell over a test disc
// and loads the same VOB into memory, so bytes read through the stream can be compared with bytes
// sliced directly from the file. Further tests cover a cell replaced by a still picture, where
// reads stop after the frame while the size stays that of the cell, and a stream with no cell or
// an empty one.
constexpr std::uint64_t kSector = 2048;

class BlockDataStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can use
    // m_cell without checking it.
    if (!OpenDomain("pal_simple", 1, false, m_domain)) GTEST_SKIP() << "no test discs";
    m_vob = testsupport::ReadFileBytes(testsupport::DiscDir("pal_simple") / "VTS_01_1.VOB");
    // Expected() slices up to the end of sector 200; a shorter file would put its iterators out of
    // range.
    ASSERT_GE(m_vob.size(), 201 * kSector);
    // A cell of two ranges: sectors 100..101 and 200.
    CCellAddress a;
    a.m_vobId = 1;
    a.m_cellId = 1;
    a.m_firstSector = 100;
    a.m_lastSector = 101;
    CVobuAddressList v;
    v.Add(100);
    m_cell = std::make_unique<CVobCell>(m_domain.data, a, v, nullptr);
    // Only the sectors change: the second range keeps VOB id 1 and cell id 1.
    a.m_firstSector = a.m_lastSector = 200;
    CVobuAddressList w;
    w.Add(200);
    m_cell->AddSegment(a, w);
  }
  // The bytes the two-range cell stands for.
  std::vector<std::uint8_t> Expected() const {
    std::vector<std::uint8_t> e(m_vob.begin() + 100 * kSector, m_vob.begin() + 102 * kSector);
    e.insert(e.end(), m_vob.begin() + 200 * kSector, m_vob.begin() + 201 * kSector);
    return e;
  }
  // Declared before m_cell, so it is destroyed after the cell built over its data.
  Domain m_domain;
  std::vector<std::uint8_t> m_vob;
  std::unique_ptr<CVobCell> m_cell;
};

}  // namespace

TEST_F(BlockDataStreamTest, TwoRangeCellPositionsAndOffsets) {
  CBlockDataStream s;
  ASSERT_TRUE(s.Open(m_cell.get(), false));
  EXPECT_EQ(s.GetSize(), 6144u);
  EXPECT_EQ(s.Tell(), 0u);
  struct ToVob {
    std::uint64_t position, offset;
  };
  // Position 4095 is the last byte of sector 101 and 4096 the first of sector 200 (200 * 2048 =
  // 409600). The end position 6144 still maps, to just past sector 200; beyond it the answer is 0.
  for (const ToVob& c : {ToVob{0, 100 * kSector}, ToVob{4095, 101 * kSector + 2047}, ToVob{4096, 409600},
                         ToVob{6143, 200 * kSector + 2047}, ToVob{6144, 201 * kSector}, ToVob{7000, 0}})
    EXPECT_EQ(s.StreamToVobOffset(c.position), c.offset) << c.position;
  struct ToStream {
    std::uint64_t offset;
    std::int64_t position;
  };
  for (const ToStream& c : {ToStream{409600, 4096}, ToStream{100 * kSector, 0}, ToStream{102 * kSector - 1, 4095},
                            ToStream{200 * kSector + 10, 4106},
                            // Outside every range: before the first, between the two, after the last.
                            ToStream{100 * kSector - 1, -1}, ToStream{0, -1}, ToStream{150 * kSector, -1},
                            ToStream{102 * kSector, -1}, ToStream{201 * kSector, -1}})
    EXPECT_EQ(s.VobOffsetToStream(c.offset), c.position) << c.offset;
}

TEST_F(BlockDataStreamTest, ReadsAndSeeksDeliverTheCellsBytes) {
  const std::vector<std::uint8_t> expected = Expected();
  CBlockDataStream s;
  s.Open(m_cell.get(), false);
  std::vector<std::uint8_t> buffer(10000);
  // Across the two ranges to the end.
  ASSERT_TRUE(s.Seek(5000));
  // Only 6144 - 5000 = 1144 bytes remain, 1048 of them beyond... the first range's end excluded,
  // so the read stops short.
  EXPECT_EQ(s.Read(buffer.data(), 10000), 1144u);
  EXPECT_EQ(s.Tell(), 6144u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1144, expected.begin() + 5000));
  EXPECT_EQ(s.Read(buffer.data(), 10000), 0u);
  // Far past the end: the position stops at the size.
  EXPECT_TRUE(s.Seek(1u << 30));
  EXPECT_EQ(s.Tell(), 6144u);
  EXPECT_EQ(s.Read(buffer.data(), 1), 0u);
  EXPECT_EQ(s.Read(buffer.data(), 0), 0u);
  // Small reads from many places, as a demultiplexer does.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The fixed seed makes each run repeat the same reads. Positions fall in 0..6143 and lengths
    // in 1..3000, so reads can cross the joint at 4096 or run into the end.
    std::uint64_t at = (seed >> 8) % 6144;
    std::uint32_t n = 1 + (seed >> 20) % 3000;
    ASSERT_TRUE(s.Seek(at));
    std::uint32_t got = s.Read(buffer.data(), n);
    // A read near the end is cut: at 6000 with n 500, 144 bytes come back.
    ASSERT_EQ(got, std::min<std::uint64_t>(n, 6144 - at));
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, expected.begin() + static_cast<std::ptrdiff_t>(at)))
        << "at " << at << " n " << n;
    ASSERT_EQ(s.Tell(), at + got);
  }
  // A clone reads on its own from 0.
  std::unique_ptr<CByteStream> clone(s.Clone(false));
  EXPECT_EQ(clone->Tell(), 0u);
  EXPECT_EQ(clone->GetSize(), 6144u);
  std::vector<std::uint8_t> all(6144);
  EXPECT_EQ(clone->Read(all.data(), 6144), 6144u);
  EXPECT_EQ(all, expected);
}

TEST_F(BlockDataStreamTest, StillCellReadsAsItsFrameUnlessDirect) {
  CVobCell& cell = *m_domain.cells[1];
  ASSERT_TRUE(cell.ReplaceWithStill(cell, 1));
  const CStillFrameSource* still = cell.GetStillSource();
  // The reference end is an inclusive sector number counted from the NAV pack, hence the + 1.
  const std::uint64_t frameBytes = (still->GetReferenceEnd() + 1) * kSector;
  const std::uint64_t cellBytes = cell.GetSectorCount() * kSector;
  // Without this gap, a read that stops at the frame would look the same as a read of the whole
  // cell.
  ASSERT_LT(frameBytes, cellBytes);

  CBlockDataStream s;
  s.Open(&cell, false);
  EXPECT_EQ(s.GetSize(), cellBytes);
  std::vector<std::uint8_t> all(cellBytes);
  ASSERT_EQ(s.Read(all.data(), static_cast<std::uint32_t>(cellBytes)), frameBytes);
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(frameBytes),
                         m_vob.begin() + static_cast<std::ptrdiff_t>(still->GetNavSector() * kSector)));
  // Both sizes are whole sectors, so this position is past the frame yet still inside the reported
  // size.
  EXPECT_TRUE(s.Seek(frameBytes + 10));
  EXPECT_EQ(s.Read(all.data(), 100), 0u);
  // Offsets still relate to the opened cell.
  EXPECT_EQ(s.StreamToVobOffset(0), cell.GetSegments()[0].first * kSector);

  std::unique_ptr<CByteStream> direct(s.Clone(true));
  EXPECT_EQ(direct->GetSize(), cellBytes);
  ASSERT_EQ(direct->Read(all.data(), static_cast<std::uint32_t>(cellBytes)), cellBytes);
  // Comparing with one stretch of m_vob needs a cell whose sectors are contiguous.
  EXPECT_TRUE(std::equal(all.begin(), all.end(),
                         m_vob.begin() + static_cast<std::ptrdiff_t>(cell.GetSegments()[0].first * kSector)));

  // Opening again replaces the still reading.
  s.Open(&cell, true);
  // The stream stood past the frame, so a full count also shows that opening returns to position
  // 0.
  EXPECT_EQ(s.Read(all.data(), static_cast<std::uint32_t>(cellBytes)), cellBytes);
}

TEST(BlockDataStream, WithoutACellTheStreamIsEmpty) {
  CBlockDataStream s;
  ASSERT_TRUE(s.Open(nullptr, false));
  std::uint8_t b[16];
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.Read(b, 16), 0u);
  EXPECT_TRUE(s.Seek(100));
  EXPECT_EQ(s.Tell(), 0u);
  EXPECT_EQ(s.StreamToVobOffset(0), 0u);
  // With no cell the answer is 0, whereas an opened cell without ranges gives -1.
  EXPECT_EQ(s.VobOffsetToStream(4096), 0);
  CVobCell empty(nullptr);
  s.Open(&empty, false);
  EXPECT_EQ(s.VobOffsetToStream(0), -1);
  EXPECT_EQ(s.Read(b, 16), 0u);
}
