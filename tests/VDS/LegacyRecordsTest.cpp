/*
 * Checks the readers of the old frames-set, video-source and video-parser records against bytes
 * built by hand. Small builders assemble a record, a stream serves it to a reader, and the tests
 * then look at the returned flag, the number of bytes the stream has counted and the message left
 * in the sink. A good record must be consumed to its exact end, while a bad one must return false
 * and log an error. A video-source record wraps a complete frames-set record, so the two carry
 * separate version bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "VDS/MPEGFramesSet.h"
#include "VDS/MPEGVideoParser.h"
#include "VDS/MPEGVideoSource.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A memory stream that counts how often it is asked for bytes.
class CCountingInStream : public CInStream {
public:
  explicit CCountingInStream(const Bytes& bytes) : m_bytes(bytes) {}
  // Hands out what is left when fewer than n bytes remain, and 0 at the end. m_pos grows only by
  // what was taken, so it cannot pass the size and the subtraction cannot wrap.
  std::uint32_t Read(void* buffer, std::uint32_t n) override {
    ++m_reads;
    std::size_t take = std::min<std::size_t>(n, m_bytes.size() - m_pos);
    if (take) std::memcpy(buffer, m_bytes.data() + m_pos, take);
    m_pos += take;
    return static_cast<std::uint32_t>(take);
  }
  std::uint64_t GetSize() override { return m_bytes.size(); }
  std::uint64_t m_reads = 0;

private:
  Bytes m_bytes;
  std::size_t m_pos = 0;
};

// Writes the lowest width bytes, least significant first: 0xAABBCCDD with width 4 becomes DD CC BB
// AA.
void Append(Bytes& b, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A frames-set record with n entries in the first table and m in the second.
Bytes FramesSet(std::uint8_t version, std::uint32_t n, std::uint32_t m, std::size_t entriesPresent = ~std::size_t(0)) {
  Bytes b{version};
  Append(b, 0x1122334455667788ull, 8);
  Append(b, 0xAABBCCDD, 4);
  if (version >= 2) b.push_back(1);
  int width = version < 3 ? 2 : 4;
  Append(b, n, width);
  // entriesPresent limits bytes, not entries: 60 leaves three entries of 20 bytes. The count
  // written above stays n, which is how a damaged record is made. The 64-bit factor keeps 20 *
  // 0xFFFFFFFF from wrapping.
  b.insert(b.end(), std::min<std::size_t>(20ull * n, entriesPresent), 0x5A);
  Append(b, m, width);
  b.insert(b.end(), 20ull * m, 0xA5);
  return b;
}

Bytes VideoSource(std::uint8_t version, const Bytes& framesSet) {
  Bytes b{version};
  b.insert(b.end(), framesSet.begin(), framesSet.end());
  Append(b, 1, 2);
  Append(b, 2, 2);
  Append(b, 3, 2);
  return b;
}

Bytes VideoParser(std::uint8_t version) {
  Bytes b{version};
  b.resize(196, 0x42);
  return b;
}

// Version 0 adds up as 1 + 8 + 4 + 2 + 40 + 2 + 20 = 77 bytes. Version 2 adds one flag byte, and
// version 3 widens both counts by two bytes each.
TEST(LegacyRecords, FramesSetSizesByVersion) {
  struct Case {
    std::uint8_t version;
    std::size_t size;
  };
  // n = 2, m = 1: 77 bytes with 16-bit counts, 82 with the flag byte and 32-bit counts.
  const Case cases[] = {{0, 77}, {1, 77}, {2, 78}, {3, 82}};
  for (const auto& c : cases) {
    Bytes record = FramesSet(c.version, 2, 1);
    ASSERT_EQ(record.size(), c.size) << int(c.version);
    record.push_back(0xEE);  // whatever follows stays unread
    CMessageSink sink;
    CMemoryInStream in(record.data(), record.size());
    EXPECT_TRUE(ReadLegacyFramesSet(sink, in)) << int(c.version);
    EXPECT_EQ(in.m_byteCount, c.size);
    EXPECT_TRUE(in.m_ok);
    EXPECT_FALSE(sink.m_error);
  }
}

TEST(LegacyRecords, VideoSourceAndParserRecords) {
  CMessageSink sink;
  Bytes source = VideoSource(1, FramesSet(3, 4, 0));
  CMemoryInStream in(source.data(), source.size());
  EXPECT_TRUE(ReadLegacyVideoSource(sink, in));
  EXPECT_EQ(in.m_byteCount, source.size());

  Bytes parser = VideoParser(1);
  CMemoryInStream in2(parser.data(), parser.size());
  EXPECT_TRUE(ReadLegacyVideoParser(sink, in2));
  EXPECT_EQ(in2.m_byteCount, 196u);
  EXPECT_FALSE(sink.m_error);
}

TEST(LegacyRecords, BadRecordsFail) {
  struct Case {
    const char* name;
    bool (*reader)(CMessageSink&, CInStream&);
    Bytes record;
    const char* message;
  };
  auto cut = [](Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  Bytes frames4 = VideoSource(1, FramesSet(3, 0, 0));
  // Index 0 is the version of the video source; index 1 is the first byte of the frames set inside
  // it.
  frames4[1] = 4;
  Bytes source = VideoSource(1, FramesSet(1, 1, 1));
  // The expected message tells the failures apart: an unknown version or a parser cut before or
  // inside its block gives "Bad archive", while data that ends elsewhere gives
  // kUnexpectedArchiveContent.
  const Case cases[] = {
      {"video source version 2", ReadLegacyVideoSource, VideoSource(2, FramesSet(1, 0, 0)), "Bad archive"},
      {"frames set version 4 in a video source", ReadLegacyVideoSource, frames4, "Bad archive"},
      {"frames set version 4", ReadLegacyFramesSet, Bytes{4, 0, 0, 0}, "Bad archive"},
      {"parser version 0", ReadLegacyVideoParser, VideoParser(0), "Bad archive"},
      {"parser block cut short", ReadLegacyVideoParser, cut(VideoParser(1), 1 + 18 + 135), "Bad archive"},
      {"parser cut before its block", ReadLegacyVideoParser, cut(VideoParser(1), 1 + 10), "Bad archive"},
      {"parser cut after its block", ReadLegacyVideoParser, cut(VideoParser(1), 195), kUnexpectedArchiveContent},
      {"empty frames set", ReadLegacyFramesSet, Bytes{}, kUnexpectedArchiveContent},
      {"empty video source", ReadLegacyVideoSource, Bytes{}, kUnexpectedArchiveContent},
      {"video source cut in its last value", ReadLegacyVideoSource, cut(source, source.size() - 1),
       kUnexpectedArchiveContent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    CMemoryInStream in(c.record.data(), c.record.size());
    EXPECT_FALSE(c.reader(sink, in));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, c.message));
  }
}

TEST(LegacyRecords, DamagedCountStopsAtTheFirstShortRead) {
  // A version-3 frames set claiming 2^32 - 1 entries with only three present: the reader gives up
  // at the end of the stream after a handful of reads instead of reading entry by entry.
  for (std::uint8_t version : {std::uint8_t(1), std::uint8_t(3)}) {
    SCOPED_TRACE(int(version));
    std::uint32_t count = version < 3 ? 0xFFFF : 0xFFFFFFFF;
    Bytes record = FramesSet(version, count, 0, 60);
    CCountingInStream in(record);
    CMessageSink sink;
    EXPECT_FALSE(ReadLegacyFramesSet(sink, in));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    // Three entries are present, so ten reads leave room for the header and the one short read,
    // but not for a loop over the claimed count.
    EXPECT_LT(in.m_reads, 10u);
    EXPECT_EQ(in.m_byteCount, record.size());
  }
}

}  // namespace
