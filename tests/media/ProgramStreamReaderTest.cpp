// The program-stream reader: hand-made packs for the edges (damaged lengths, joins, backward
// searches), and the test discs' VOBs against ffmpeg's and ffprobe's reading of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/MpegProgramStream.h"
#include "media/MemoryByteStream.h"
#include "media/ProgramStreamReader.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSector = 2048;

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

// A 5-byte time stamp with its marker bits; prefix is the 4-bit field in front ('0010', '0011', '0001').
void AppendTimeStamp(Bytes& out, std::uint8_t prefix, std::uint64_t t) {
  Append(out, {std::uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1), std::uint8_t(t >> 22),
               std::uint8_t(((t >> 14) & 0xFE) | 1), std::uint8_t(t >> 7), std::uint8_t(((t << 1) & 0xFE) | 1)});
}

// An MPEG-2 pack header with clock base, extension and mux rate, and `stuffing` stuffing bytes.
Bytes PackHeader(std::uint64_t base, std::uint32_t extension, std::uint32_t muxRate, int stuffing = 0) {
  Bytes h = {0, 0, 1, 0xBA};
  Append(h, {std::uint8_t(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 3)), std::uint8_t(base >> 20),
             std::uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 3)), std::uint8_t(base >> 5),
             std::uint8_t(((base << 3) & 0xF8) | 0x04 | ((extension >> 7) & 3)), std::uint8_t((extension << 1) | 1),
             std::uint8_t(muxRate >> 14), std::uint8_t(muxRate >> 6), std::uint8_t((muxRate << 2) | 3),
             std::uint8_t(0xF8 | stuffing)});
  h.insert(h.end(), stuffing, 0xFF);
  return h;
}

// A PES packet of the MPEG-2 form. pts/dts 0 leave them out; extraHeader adds stuffing to the header.
Bytes Pes(std::uint8_t id, const Bytes& payload, std::uint64_t pts = 0, std::uint64_t dts = 0) {
  Bytes header;
  std::uint8_t flags = 0;
  if (pts) {
    flags = dts ? 0xC0 : 0x80;
    AppendTimeStamp(header, dts ? 3 : 2, pts);
    if (dts) AppendTimeStamp(header, 1, dts);
  }
  Bytes p = {0, 0, 1, id};
  const std::size_t length = 3 + header.size() + payload.size();
  Append(p, {std::uint8_t(length >> 8), std::uint8_t(length), 0x81, flags, std::uint8_t(header.size())});
  p.insert(p.end(), header.begin(), header.end());
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// An MPEG-1 pack header (ISO/IEC 11172-1) with its 90 kHz clock and mux rate.
Bytes Mpeg1PackHeader(std::uint64_t clock, std::uint32_t muxRate) {
  Bytes h = {0, 0, 1, 0xBA};
  AppendTimeStamp(h, 2, clock);
  Append(h, {std::uint8_t(0x80 | (muxRate >> 15)), std::uint8_t(muxRate >> 7), std::uint8_t((muxRate << 1) | 1)});
  return h;
}

// A packet of an MPEG-1 pack: the given header bytes (stuffing, STD buffer, time stamps), the payload.
Bytes Mpeg1Pes(std::uint8_t id, const Bytes& header, const Bytes& payload) {
  Bytes p = {0, 0, 1, id, std::uint8_t((header.size() + payload.size()) >> 8),
             std::uint8_t(header.size() + payload.size())};
  p.insert(p.end(), header.begin(), header.end());
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// The header bytes of an MPEG-1 packet: stuffing bytes, the STD buffer size when std, then a PTS,
// a PTS and a DTS, or 0x0F without them.
Bytes Mpeg1Header(int stuffing, bool std, std::uint64_t pts = 0, std::uint64_t dts = 0) {
  Bytes h(std::size_t(stuffing), 0xFF);
  if (std) Append(h, {0x60, 0x2E});  // '01', scale 1, size 46 x 1024 bytes
  if (pts) {
    AppendTimeStamp(h, dts ? 3 : 2, pts);
    if (dts) AppendTimeStamp(h, 1, dts);
  } else {
    h.push_back(0x0F);
  }
  return h;
}

// A packet with a 16-bit length and no PES header (padding, NAV data), or raw bytes after the length.
Bytes RawPacket(std::uint8_t id, const Bytes& body) {
  Bytes p = {0, 0, 1, id, std::uint8_t(body.size() >> 8), std::uint8_t(body.size())};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// One 2048-byte pack: header, the packets, then a padding packet filling the sector.
Bytes Sector(const Bytes& header, std::initializer_list<Bytes> packets) {
  Bytes s = header;
  for (const Bytes& p : packets) s.insert(s.end(), p.begin(), p.end());
  EXPECT_LE(s.size() + 6, kSector);
  Bytes pad = RawPacket(0xBE, Bytes(kSector - s.size() - 6, 0xFF));
  s.insert(s.end(), pad.begin(), pad.end());
  return s;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Got {
  std::uint32_t streamId, substreamId;
  std::uint64_t pts;
  Bytes payload;
  bool operator==(const Got&) const = default;
};

// Reads every packet of data, handing each payload and descriptor to take; the reader must end on
// the end of the data.
template <class Take>
void ForEachPacket(const Bytes& data, Take take) {
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  EXPECT_TRUE(reader.SetSource(&stream));
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  while (reader.ReadPacket(&payload, &packet)) take(payload, packet);
  EXPECT_EQ(packet.payloadSize, CPesPacket::kNoPacketSize);
}

std::vector<Got> ReadAll(const Bytes& data) {
  std::vector<Got> got;
  ForEachPacket(data, [&](const std::uint8_t* payload, const CPesPacket& packet) {
    got.push_back({packet.streamId, packet.substreamId, packet.presentationTime,
                   Bytes(payload, payload + packet.payloadSize)});
  });
  return got;
}

// The descriptor of every packet read.
std::vector<CPesPacket> Descriptors(const Bytes& data) {
  std::vector<CPesPacket> all;
  ForEachPacket(data, [&](const std::uint8_t*, const CPesPacket& packet) { all.push_back(packet); });
  return all;
}

const Bytes kData = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kAc3 = {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0xAA};

}  // namespace

TEST(ProgramStreamReaderTest, PacketsOfOneSector) {
  struct Case {
    const char* name;
    Bytes sector;
    std::vector<Got> expected;
  };
  const Bytes pack = PackHeader(90000, 0, 25200);
  const Case cases[] = {
      {"video with PTS", Sector(pack, {Pes(0xE0, kData, 93600)}), {{0xE0, 0, 93600 * 300, kData}}},
      {"PTS and DTS report the PTS", Sector(pack, {Pes(0xE0, kData, 97200, 93600)}), {{0xE0, 0, 97200 * 300, kData}}},
      {"no PTS reports 0", Sector(pack, {Pes(0xC0, kData)}), {{0xC0, 0, 0, kData}}},
      {"AC-3 loses its substream id and frame header", Sector(pack, {Pes(0xBD, kAc3, 93600)}),
       {{0xBD, 0x80, 93600 * 300, {0x0B, 0x77, 0xAA}}}},
      {"sub-picture loses its substream id only", Sector(pack, {Pes(0xBD, {0x21, 9, 8, 7})}), {{0xBD, 0x21, 0, {9, 8, 7}}}},
      {"padding, NAV and system header are skipped",
       Sector(pack, {RawPacket(0xBB, Bytes(12, 0)), RawPacket(0xBF, Bytes(980, 0)), Pes(0xE0, kData)}),
       {{0xE0, 0, 0, kData}}},
      {"stuffing bytes of the pack header", Sector(PackHeader(90000, 0, 25200, 5), {Pes(0xE1, kData)}), {{0xE1, 0, 0, kData}}},
      {"empty video payload", Sector(pack, {Pes(0xE0, {})}), {{0xE0, 0, 0, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.sector), c.expected);
  }
}

// MPEG-1 system streams: their packs and the PES headers of their packets (stuffing, STD buffer
// size, PTS, PTS with DTS, neither) are read; a header of none of these forms drops its packet.
TEST(ProgramStreamReaderTest, PacketsOfAnMpeg1Pack) {
  struct Case {
    const char* name;
    Bytes packet;
    std::vector<Got> expected;
  };
  const Bytes pack = Mpeg1PackHeader(90000, 2520);
  Bytes mpeg2Header = {0x81, 0x80, 5};  // '10' flags, a PTS
  AppendTimeStamp(mpeg2Header, 2, 95400);
  const Case cases[] = {
      {"PTS", Mpeg1Pes(0xE0, Mpeg1Header(0, false, 93600), kData), {{0xE0, 0, 93600 * 300, kData}}},
      {"PTS and DTS report the PTS", Mpeg1Pes(0xE0, Mpeg1Header(0, false, 97200, 93600), kData),
       {{0xE0, 0, 97200 * 300, kData}}},
      {"no time stamps", Mpeg1Pes(0xC0, Mpeg1Header(0, false), kData), {{0xC0, 0, 0, kData}}},
      {"stuffing and STD buffer size before the PTS", Mpeg1Pes(0xE0, Mpeg1Header(3, true, 93600), kData),
       {{0xE0, 0, 93600 * 300, kData}}},
      {"16 stuffing bytes, STD buffer size, no time stamps", Mpeg1Pes(0xC0, Mpeg1Header(16, true), kData),
       {{0xC0, 0, 0, kData}}},
      {"17 stuffing bytes", Mpeg1Pes(0xE0, Mpeg1Header(17, false), kData), {}},
      {"a DTS without a PTS", Mpeg1Pes(0xE0, {0x11, 0, 1, 0, 1}, kData), {}},
      {"a PTS cut short by the packet's end", Mpeg1Pes(0xE0, {0x21, 0, 1}, {}), {}},
      {"only stuffing", Mpeg1Pes(0xE0, Bytes(6, 0xFF), {}), {}},
      {"an MPEG-2 PES header is read in its own form", Mpeg1Pes(0xE0, mpeg2Header, kData),
       {{0xE0, 0, 95400 * 300, kData}}},
  };
  const Bytes good = Sector(Mpeg1PackHeader(180000, 2520), {Mpeg1Pes(0xC0, Mpeg1Header(0, false, 183600), {42})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Got> expected = c.expected;
    expected.push_back({0xC0, 0, 183600 * 300, {42}});
    EXPECT_EQ(ReadAll(Join({Sector(pack, {c.packet}), good})), expected);
  }
}

// Each damaged packet is followed, in its sector, by a good one the reader may or may not find, and
// by a good sector it must find: damage costs at most the rest of its sector, never a wrong packet.
TEST(ProgramStreamReaderTest, DamagedPacketsAreSkipped) {
  const Bytes pack = PackHeader(90000, 0, 25200);
  Bytes shortLength = Pes(0xE0, kData);
  shortLength[4] = 0, shortLength[5] = 2;  // length below the 3 bytes of flags and header length
  Bytes headerBeyondPacket = Pes(0xE0, kData);
  headerBeyondPacket[8] = 40;  // header data length past the packet's end
  Bytes ptsWithoutRoom = Pes(0xE0, kData);
  ptsWithoutRoom[7] = 0x80;  // PTS flag, header data length 0
  Bytes mpeg1Header = Pes(0xE0, kData);
  mpeg1Header[6] = 0x0F;  // not the '10' of an MPEG-2 PES header
  Bytes zeroLength = RawPacket(0xE0, {});
  Bytes pastThePack = Pes(0xC0, kData);
  pastThePack[4] = 0x7F, pastThePack[5] = 0xFF;  // a consistent header, but 32 KiB long in a 2 KiB pack
  const struct Case {
    const char* name;
    Bytes bad;
  } cases[] = {
      {"PES length below its header", shortLength},
      {"header data length beyond the packet", headerBeyondPacket},
      {"PTS flag without room for the PTS", ptsWithoutRoom},
      {"MPEG-1 PES header", mpeg1Header},
      {"empty private stream 1", Pes(0xBD, {})},
      {"AC-3 without room for its frame header", Pes(0xBD, {0x80, 1, 0})},
      {"length 0", zeroLength},
      {"length past the end of its pack", pastThePack},
      {"broken start code", Bytes{0, 0, 2, 0xE0, 0, 0}},
      {"elementary start code in place of a packet", Bytes{0, 0, 1, 0xB3, 0, 8}},
      {"unknown pack type", Bytes{0, 0, 1, 0xBA, 0x00, 0x11}},
  };
  const Bytes good = Sector(PackHeader(180000, 0, 25200), {Pes(0xC0, {42, 43}, 183600)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Got> got = ReadAll(Join({Sector(pack, {c.bad, Pes(0xE0, kData)}), good}));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (Got{0xC0, 0, 183600 * 300, {42, 43}}));
    for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], (Got{0xE0, 0, 0, kData}));
  }
}

TEST(ProgramStreamReaderTest, GarbageBeforeTheFirstPackAndTruncatedEnds) {
  const Bytes sector = Sector(PackHeader(90000, 0, 25200), {Pes(0xE0, kData, 93600)});
  EXPECT_EQ(ReadAll(Join({Bytes(kSector, 0x5A), sector})).size(), 1u);
  // A file cut inside a packet ends the reading without a packet.
  for (std::size_t cut : {std::size_t(3), std::size_t(10), std::size_t(14 + 8), std::size_t(14 + 20)}) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(ReadAll(Bytes(sector.begin(), sector.begin() + cut)).empty());
  }
}

TEST(ProgramStreamReaderTest, DescriptorCarriesPackClockAndByteCount) {
  const std::vector<CPesPacket> d =
      Descriptors(Sector(PackHeader(900000, 123, 25200, 2), {Pes(0xE0, kData, 903600), Pes(0xC0, {1})}));
  ASSERT_GE(d.size(), 2u);
  EXPECT_TRUE(d[0].newPack);
  EXPECT_EQ(d[0].systemClock, 900000u * 300 + 123);
  EXPECT_EQ(d[0].muxRate, 25200u);
  EXPECT_EQ(d[0].bytesSincePack, 14u + 2 + 14 + kData.size());
  EXPECT_FALSE(d[1].newPack);
  EXPECT_EQ(d[1].bytesSincePack, 16u + 14 + kData.size() + 10);

  // An MPEG-1 pack: its 90 kHz clock at 27 MHz, a 12-byte header.
  const std::vector<CPesPacket> m =
      Descriptors(Sector(Mpeg1PackHeader(90000, 2520), {Mpeg1Pes(0xE0, Mpeg1Header(0, false), kData)}));
  ASSERT_GE(m.size(), 1u);
  EXPECT_TRUE(m[0].newPack);
  EXPECT_EQ(m[0].systemClock, 90000u * 300);
  EXPECT_EQ(m[0].muxRate, 2520u);
  EXPECT_EQ(m[0].bytesSincePack, 12u + 6 + 1 + kData.size());
}

// A packet is placed at its own pack, past the padding and the NAV pack passed over before it (a
// picture placed before its VOBU was once not shown from there); read from inside a pack, at its
// own start code.
TEST(ProgramStreamReaderTest, PacketsArePlacedAtTheirPack) {
  const Bytes pack = PackHeader(90000, 0, 25200);
  const Bytes nav = Sector(pack, {RawPacket(0xBB, Bytes(12, 0)), RawPacket(0xBF, Bytes(980, 0))});
  const Bytes data =
      Join({Sector(pack, {Pes(0xE0, kData)}), nav, Sector(pack, {Pes(0xE0, kData), Pes(0xC0, {1})})});
  std::vector<std::int64_t> places;
  ForEachPacket(data, [&](const std::uint8_t*, const CPesPacket& packet) { places.push_back(packet.packPosition); });
  EXPECT_EQ(places, (std::vector<std::int64_t>{0, 2 * kSector, 2 * kSector}));

  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  ASSERT_TRUE(reader.SetSource(&stream));
  ASSERT_TRUE(reader.Seek(2 * kSector + pack.size()));
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  ASSERT_TRUE(reader.ReadPacket(&payload, &packet));
  EXPECT_EQ(packet.packPosition, static_cast<std::int64_t>(2 * kSector + pack.size()));
}

// Cells joined with restarting clocks: the second pack is placed where the first would have ended
// at its mux rate, and the times go on from there.
TEST(ProgramStreamReaderTest, TimelineIsContinuousAcrossClockRestarts) {
  struct Case {
    const char* name;
    std::uint32_t muxRate;
    std::uint64_t secondClock;
  };
  for (const Case& c : {Case{"restart at 0", 25200, 0}, Case{"same clock again", 25200, 90000},
                        Case{"mux rate 0 gives no correction", 0, 0}}) {
    SCOPED_TRACE(c.name);
    const Bytes data = Join({Sector(PackHeader(90000, 0, c.muxRate), {Pes(0xE0, kData, 99000)}),
                             Sector(PackHeader(c.secondClock, 0, c.muxRate), {Pes(0xE0, kData, c.secondClock + 9000)})});
    CMemoryByteStream stream(data);
    CProgramStreamReader reader;
    ASSERT_TRUE(reader.SetSource(&stream));
    std::uint8_t* payload = nullptr;
    CPesPacket first, second;
    ASSERT_TRUE(reader.ReadStreamPacket(&payload, &first));
    EXPECT_EQ(first.systemClock, 0u);
    EXPECT_EQ(first.presentationTime, 9000u * 300);
    ASSERT_TRUE(reader.ReadStreamPacket(&payload, &second));
    const std::uint64_t gap =
        c.muxRate ? std::uint64_t((first.bytesSincePack + 1.0) / (c.muxRate * 50.0) * 27000000.0) : 0;
    EXPECT_EQ(second.systemClock, gap);
    EXPECT_EQ(second.presentationTime, gap + 9000u * 300);
    reader.ResetTimeline();
    ASSERT_TRUE(reader.Seek(0));
    ASSERT_TRUE(reader.ReadStreamPacket(&payload, &first));
    EXPECT_EQ(first.systemClock, 0u);
  }
}

TEST(ProgramStreamReaderTest, FindPackStart) {
  Bytes broken = Sector(PackHeader(180000, 0, 25200), {Pes(0xE0, kData)});
  broken[6] &= ~0x04;  // a marker bit of the clock: not a valid pack header
  const Bytes data = Join({Sector(PackHeader(90000, 0, 25200), {Pes(0xE0, kData)}), Bytes(kSector, 0),
                           Sector(PackHeader(90000, 0, 25200), {Pes(0xE0, kData)}), broken,
                           Sector(PackHeader(90000, 0, 25200), {Pes(0xE0, kData)})});
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  ASSERT_TRUE(reader.SetSource(&stream));
  ASSERT_TRUE(reader.Seek(777));
  struct Case {
    std::int64_t position, start;
  };
  for (const Case& c : {Case{4 * kSector, 4 * kSector}, Case{2 * kSector, 2 * kSector}, Case{2 * kSector + 5, 0},
                        Case{3 * kSector + 5, 2 * kSector}, Case{4 * kSector + 100, 2 * kSector},
                        Case{kSector, 0}, Case{5, 0}, Case{0, 0}, Case{5 * kSector, 4 * kSector}}) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(reader.FindPackStart(c.position), c.start);
    EXPECT_EQ(reader.Tell(), 777);
  }
}

TEST(ProgramStreamReaderTest, FindPreviousPacketStepsBackByStream) {
  const Bytes data = Join({Sector(PackHeader(90000, 0, 25200), {Pes(0xE0, kData), Pes(0xC0, {1, 2})}),
                           Sector(PackHeader(90000, 0, 25200), {Pes(0xC0, {3}), Pes(0xE0, {4, 5, 6})})});
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  ASSERT_TRUE(reader.SetSource(&stream));
  ASSERT_TRUE(reader.Seek(static_cast<std::int64_t>(data.size())));
  ASSERT_TRUE(reader.FindPreviousPacket(0xE0));
  const std::int64_t second = kSector + 14 + 10;
  EXPECT_EQ(reader.Tell(), second);
  EXPECT_TRUE(reader.PreviousPackIsMpeg2());
  EXPECT_EQ(reader.PreviousPacketDistanceFromPack(), 24);
  std::uint8_t* payload = nullptr;
  CPesPacket p;
  ASSERT_TRUE(reader.ReadPacket(&payload, &p));
  EXPECT_EQ(Bytes(payload, payload + p.payloadSize), (Bytes{4, 5, 6}));
  ASSERT_TRUE(reader.Seek(second));
  ASSERT_TRUE(reader.FindPreviousPacket(0xE0));
  EXPECT_EQ(reader.Tell(), 14);
  EXPECT_FALSE(reader.FindPreviousPacket(0xE0));
  EXPECT_EQ(reader.Tell(), 14);
  EXPECT_FALSE(reader.FindPreviousPacket(0xE2));
}

TEST(ProgramStreamReaderTest, SectorCursor) {
  const Bytes data = Join({Bytes(kSector, 1), Bytes(kSector, 2), Bytes(100, 3)});
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  EXPECT_FALSE(reader.LoadNextSector());
  ASSERT_TRUE(reader.SetSource(&stream));
  EXPECT_FALSE(reader.LoadPreviousSector());
  ASSERT_TRUE(reader.LoadNextSector());
  EXPECT_EQ(reader.GetSectorBase(), 0);
  ASSERT_TRUE(reader.LoadSectorAt(2 * kSector + 50));
  EXPECT_EQ(reader.GetSectorBytes(), 100u);
  EXPECT_EQ(reader.GetSectorData()[0], 3);
  EXPECT_FALSE(reader.LoadNextSector());
  ASSERT_TRUE(reader.LoadPreviousSector());
  EXPECT_EQ(reader.GetSectorData()[0], 2);
  EXPECT_EQ(reader.Tell(), 0);
}

TEST(ProgramStreamReaderTest, WithoutSourceEverythingFails) {
  CProgramStreamReader reader;
  EXPECT_FALSE(reader.SetSource(nullptr));
  std::uint8_t* payload = nullptr;
  CPesPacket p;
  EXPECT_FALSE(reader.ReadPacket(&payload, &p));
  EXPECT_EQ(p.payloadSize, CPesPacket::kNoPacketSize);
  EXPECT_FALSE(reader.Seek(0));
  EXPECT_EQ(reader.Tell(), 0);
  EXPECT_EQ(reader.GetSize(), 0);
  EXPECT_EQ(reader.FindPackStart(100), 0);
  EXPECT_FALSE(reader.FindPreviousPacket(0xE0));
}

namespace {

namespace fs = std::filesystem;

struct CStreamRef {
  std::uint32_t streamId, substreamId;
  const char* ffmpegId;      // for -map 0:i:<id> and -select_streams i:<id>
  const char* ffmpegFormat;  // the raw elementary-stream muxer
};

struct CVobCase {
  const char* disc;
  const char* file;
  std::vector<CStreamRef> streams;
};

const CStreamRef kVideo{0xE0, 0, "0x1e0", "mpeg2video"};
const CStreamRef kAc3Stream{0xBD, 0x80, "0x80", "ac3"};
const CStreamRef kMp2{0xC1, 0, "0x1c1", "mp2"};

const CVobCase kVobCases[] = {
    {"pal_menus", "VTS_01_1.VOB", {kVideo, kAc3Stream, kMp2}},
    {"ntsc_menus", "VTS_01_1.VOB", {kVideo, kAc3Stream, kMp2}},
};

bool Matches(const CPesPacket& p, const CStreamRef& s) {
  return p.streamId == s.streamId && (s.streamId != 0xBD || p.substreamId == s.substreamId);
}

// The PTS of every PES packet that starts a frame, per stream id, as ffprobe reads them (90 kHz).
std::map<std::string, std::vector<std::uint64_t>> FfprobePts(const fs::path& vob) {
  std::string streams, packets;
  const std::string file = " '" + vob.string() + "'";
  EXPECT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries stream=index,id -of csv=p=0" + file, &streams), 0);
  EXPECT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries packet=stream_index,pts,pos -of csv=p=0" + file, &packets), 0);
  std::map<std::string, std::string> idOfIndex;
  std::istringstream streamLines(streams);
  std::string line;
  while (std::getline(streamLines, line)) {
    std::istringstream fields(line);
    std::string index, id;
    std::getline(fields, index, ',');
    std::getline(fields, id, ',');
    if (!id.empty()) idOfIndex[index] = id;
  }
  std::map<std::string, std::vector<std::uint64_t>> pts;
  std::istringstream packetLines(packets);
  while (std::getline(packetLines, line)) {
    std::istringstream fields(line);
    std::string index, time, pos;
    std::getline(fields, index, ',');
    std::getline(fields, time, ',');
    std::getline(fields, pos, ',');
    if (time == "N/A" || pos == "N/A" || time.empty()) continue;
    pts[idOfIndex[index]].push_back(std::stoull(time));
  }
  return pts;
}

}  // namespace

namespace {

// Every payload byte of each stream, in order, is what ffmpeg copies out of the same file, and every
// presentation time is one ffprobe gives a packet of that stream.
void ExpectStreamsLikeFfmpeg(const fs::path& file, const std::vector<CStreamRef>& streams,
                             const testsupport::TempDir& temp) {
  const Bytes data = testsupport::ReadFileBytes(file);
  // One run of each tool per file: ffmpeg copies every stream out, ffprobe lists every packet.
  std::string command = "ffmpeg -nostdin -v quiet -y -i '" + file.string() + "'";
  for (const CStreamRef& s : streams) {
    command += std::string(" -map 0:i:") + s.ffmpegId + " -c copy -f " + s.ffmpegFormat + " '" +
               (temp / s.ffmpegId).string() + "'";
  }
  ASSERT_EQ(testsupport::RunCommand(command), 0);
  const auto ffprobePts = FfprobePts(file);
  for (const CStreamRef& s : streams) {
    SCOPED_TRACE(file.filename().string() + " stream " + s.ffmpegId);
    CMemoryByteStream stream(data);
    CProgramStreamReader reader;
    ASSERT_TRUE(reader.SetSource(&stream));
    Bytes payloads;
    std::vector<std::uint64_t> pts;
    std::uint8_t* payload = nullptr;
    CPesPacket p;
    while (reader.ReadPacket(&payload, &p)) {
      if (!Matches(p, s)) continue;
      payloads.insert(payloads.end(), payload, payload + p.payloadSize);
      if (p.presentationTime) pts.push_back(p.presentationTime / 300);
    }
    const Bytes expected = testsupport::ReadFileBytes(temp / s.ffmpegId);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(payloads.size(), expected.size());
    EXPECT_TRUE(payloads == expected);
    ASSERT_TRUE(ffprobePts.count(s.ffmpegId));
    EXPECT_EQ(pts, ffprobePts.at(s.ffmpegId));
  }
}

}  // namespace

// The video, AC-3 and MPEG audio streams of the test discs' title VOBs.
TEST(ProgramStreamReaderTest, TestDiscStreamsMatchFfmpeg) {
  testsupport::TempDir temp;
  for (const CVobCase& c : kVobCases) {
    const fs::path vob = testsupport::DiscDir(c.disc) / c.file;
    if (!fs::exists(vob)) GTEST_SKIP() << "no test discs";
    SCOPED_TRACE(std::string(c.disc) + "/" + c.file);
    ExpectStreamsLikeFfmpeg(vob, c.streams, temp);
  }
}

// An MPEG-1 system stream as ffmpeg writes one: MPEG-1 packs and PES headers, video and audio.
TEST(ProgramStreamReaderTest, Mpeg1SystemStreamMatchesFfmpeg) {
  testsupport::TempDir temp;
  const fs::path file = temp / "system.mpg";
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100 -t 2 -c:v mpeg1video -q:v 4 -c:a mp2 -f mpeg '" +
                           file.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
  ExpectStreamsLikeFfmpeg(file, {{0xE0, 0, "0x1e0", "mpeg1video"}, {0xC0, 0, "0x1c0", "mp2"}}, temp);
}

// Title VOBs of two discs read as one stream: the clock and each audio stream's times only go
// forward, across the joins of cells and of files.
TEST(ProgramStreamReaderTest, TimesAreMonotonicAcrossConcatenatedVobs) {
  Bytes data;
  for (const char* disc : {"pal_menus", "pal_simple", "pal_menus"}) {
    const fs::path vob = testsupport::DiscDir(disc) / "VTS_01_1.VOB";
    if (!fs::exists(vob)) GTEST_SKIP() << "no test discs";
    const Bytes part = testsupport::ReadFileBytes(vob);
    data.insert(data.end(), part.begin(), part.end());
  }
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  ASSERT_TRUE(reader.SetSource(&stream));
  std::uint8_t* payload = nullptr;
  CPesPacket p;
  std::uint64_t clock = 0;
  std::map<std::uint32_t, std::uint64_t> lastPts;
  int packets = 0, restarts = 0;
  std::uint64_t rawClock = 0;
  while (reader.ReadStreamPacket(&payload, &p)) {
    ++packets;
    ASSERT_GE(p.systemClock, clock) << "packet " << packets;
    clock = p.systemClock;
    if (p.streamId == 0xBD && p.substreamId == 0x80) {
      ASSERT_GT(p.presentationTime + (p.presentationTime == 0), lastPts[0x80]) << "packet " << packets;
      if (p.presentationTime) lastPts[0x80] = p.presentationTime;
    }
  }
  // The three files, and the two titles inside pal_menus, restart their clocks.
  CMemoryByteStream again(data);
  ASSERT_TRUE(reader.SetSource(&again));
  while (reader.ReadPacket(&payload, &p)) {
    if (p.newPack && p.systemClock < rawClock) ++restarts;
    rawClock = p.systemClock;
  }
  EXPECT_GE(restarts, 2);
  EXPECT_GT(packets, 1000);
}

namespace {

// The packets of a VOB by the sector they end in.
std::map<std::int64_t, std::vector<Got>> PacketsBySector(const Bytes& data) {
  CMemoryByteStream stream(data);
  CProgramStreamReader reader;
  EXPECT_TRUE(reader.SetSource(&stream));
  std::map<std::int64_t, std::vector<Got>> bySector;
  std::uint8_t* payload = nullptr;
  CPesPacket p;
  while (reader.ReadPacket(&payload, &p))
    bySector[(reader.Tell() - 1) / 2048].push_back(
        {p.streamId, p.substreamId, p.presentationTime, Bytes(payload, payload + p.payloadSize)});
  return bySector;
}

}  // namespace

// A title VOB with damaged PES headers in some of its packs: every other pack reads as before, and
// a damaged pack gives at most its packets up to the damaged one, that one cut short when its
// shorter length still makes a consistent header.
TEST(ProgramStreamReaderTest, DamagedLengthsInARealVob) {
  const fs::path vob = testsupport::DiscDir("pal_menus") / "VTS_01_1.VOB";
  if (!fs::exists(vob)) GTEST_SKIP() << "no test discs";
  const Bytes original = testsupport::ReadFileBytes(vob);
  const auto expected = PacketsBySector(original);
  struct Damage {
    const char* name;
    std::uint8_t streamId;
    void (*apply)(std::uint8_t* packet);  // at the packet's start code
  };
  const Damage damages[] = {
      {"video PES length 2", 0xE0, [](std::uint8_t* p) { p[4] = 0, p[5] = 2; }},
      {"video PES length 7", 0xE0, [](std::uint8_t* p) { p[4] = 0, p[5] = 7; }},
      {"video header data length past the packet", 0xE0, [](std::uint8_t* p) { p[4] = 0, p[5] = 10, p[8] = 20; }},
      {"AC-3 packet without payload", 0xBD, [](std::uint8_t* p) { p[4] = 0, p[5] = std::uint8_t(3 + p[8]); }},
      {"AC-3 packet with its substream id only", 0xBD, [](std::uint8_t* p) { p[4] = 0, p[5] = std::uint8_t(4 + p[8]); }},
      {"MPEG audio length past the sector", 0xC1, [](std::uint8_t* p) { p[4] = 0x7F, p[5] = 0xFF; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes damaged = original;
    std::vector<std::int64_t> sectors;
    // Every 20th pack whose first packet is of the stream.
    for (std::size_t s = 0; s * 2048 + 2048 <= damaged.size() && sectors.size() < 8; s += 1) {
      std::uint8_t* pack = damaged.data() + s * 2048;
      if (!mpegps::IsStartCode(pack, mpegps::kPackStartCode)) continue;
      std::uint8_t* packet = pack + mpegps::FirstPacketOffset(pack);
      if (!mpegps::IsStartCode(packet, d.streamId) || (s % 20 != 0 && d.streamId == 0xE0)) continue;
      d.apply(packet);
      sectors.push_back(static_cast<std::int64_t>(s));
    }
    ASSERT_FALSE(sectors.empty());
    const auto actual = PacketsBySector(damaged);
    for (const auto& [sector, packets] : expected) {
      const bool isDamaged = std::find(sectors.begin(), sectors.end(), sector) != sectors.end();
      const auto found = actual.find(sector);
      if (!isDamaged) {
        ASSERT_NE(found, actual.end()) << "sector " << sector;
        EXPECT_EQ(found->second, packets) << "sector " << sector;
      } else if (found != actual.end()) {
        ASSERT_LE(found->second.size(), packets.size()) << "sector " << sector;
        for (std::size_t i = 0; i < found->second.size(); ++i) {
          const Got& got = found->second[i];
          const Got& was = packets[i];
          EXPECT_TRUE(got.streamId == was.streamId && got.substreamId == was.substreamId && got.pts == was.pts &&
                      got.payload.size() <= was.payload.size() &&
                      std::equal(got.payload.begin(), got.payload.end(), was.payload.begin()))
              << "sector " << sector << " packet " << i;
        }
      }
    }
  }
}
