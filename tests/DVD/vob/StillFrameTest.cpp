// Cuts of cells at VOBU boundaries, stills made from cells, and the one-picture VOBU of a still:
// menu stills decoded by ffmpeg, hand-made pictures for the ends of the reference picture.
#include <gtest/gtest.h>

#include "DVD/ifo/TimeCode.h"
#include "Shared/DataStream.h"
#include "Shared/MpegProgramStream.h"
#include "tests/DVD/VobCellTestSupport.h"

using celltest::Domain;
using celltest::OpenDomain;

namespace {

constexpr std::size_t kSector = 2048;

std::uint64_t ScrOf(const std::uint8_t* pack) { return ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4); }

// What the VOB writer does with the packs of a still: those with SCR 0 get their place after the NAV pack.
void RenumberLikeTheWriter(std::vector<std::uint8_t>& vobu) {
  CPackClock clock(ScrOf(vobu.data()));
  for (std::size_t at = kSector; at < vobu.size(); at += kSector) {
    clock.AdvancePacks(1);
    if (ScrOf(vobu.data() + at) == 0) clock.WriteScr(vobu.data() + at + 4);
  }
}

// The video elementary stream carried by the packs, and the PES packets' bounds checked on the way.
std::vector<std::uint8_t> VideoStream(const std::vector<std::uint8_t>& vobu) {
  std::vector<std::uint8_t> es;
  for (std::size_t at = kSector; at < vobu.size(); at += kSector) {
    const std::uint8_t* pack = vobu.data() + at;
    std::size_t p = mpegps::FirstPacketOffset(pack);
    while (p + 6 <= kSector) {
      EXPECT_TRUE(mpegps::HasStartCodePrefix(pack + p)) << "bytes outside any packet at " << p;
      if (!mpegps::HasStartCodePrefix(pack + p)) break;
      std::size_t length = mpegps::PacketLength(pack + p);
      if (pack[p + 3] == mpegps::kVideoStream) {
        std::size_t payload = p + 9 + pack[p + 8];
        es.insert(es.end(), pack + payload, pack + p + 6 + length);
      }
      p += 6 + length;
    }
    EXPECT_EQ(p, kSector) << "packets do not fill pack " << at / kSector;
  }
  return es;
}

std::vector<std::size_t> StartCodes(const std::vector<std::uint8_t>& es, std::uint8_t code) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 4 <= es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == code) at.push_back(i);
  return at;
}

}  // namespace

// ---- Stills of the menus of the test discs ------------------------------------------------------

TEST(StillFrameDiscs, MenuStillDecodesAsOnePictureWithRisingClock) {
  testsupport::TempDir temp;
  int checked = 0;
  for (auto [disc, vts] : std::vector<std::pair<std::string, int>>{{"pal_menus", 0}, {"pal_menus", 1}, {"ntsc_menus", 1}}) {
    SCOPED_TRACE(disc + " " + std::to_string(vts));
    Domain domain;
    if (!OpenDomain(disc, vts, true, domain)) GTEST_SKIP() << "no test discs";
    CVobCell& cell = *domain.cells[0];
    CMessageSink sink;
    ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
    const std::uint32_t vobus = cell.GetVobuCount();
    ASSERT_TRUE(cell.MakeStill());
    EXPECT_FALSE(cell.MakeStill());  // already a still
    // One button set: every VOBU and the set stay.
    EXPECT_EQ(cell.GetVobuCount(), vobus);
    ASSERT_EQ(cell.GetButtonSets().GetCount(), 1u);
    EXPECT_EQ(cell.GetButtonSets()[0]->GetVobuCount(), static_cast<int>(vobus));
    const CStillFrameSource* still = cell.GetStillSource();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetNavSector(), cell.GetVobuSectors()[vobus / 2]);
    ASSERT_GT(still->GetPicturePacks(), 0u);

    const std::uint32_t t = 123456;
    CDynArray<std::uint8_t> built;
    ASSERT_TRUE(still->BuildStillVobu(t, built));
    ASSERT_EQ(built.GetCount(), (1 + still->GetPicturePacks()) * kSector);
    std::vector<std::uint8_t> vobu(built.begin(), built.end());
    for (std::size_t at = kSector; at < vobu.size(); at += kSector) EXPECT_EQ(ScrOf(vobu.data() + at), 0u) << at;

    // The picture: one picture start code with temporal reference 0, a closed GOP, the time stamp t,
    // and a sequence end code after it followed by nothing but zero bytes.
    std::vector<std::uint8_t> es = VideoStream(vobu);
    auto pictures = StartCodes(es, 0x00);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(es[pictures[0] + 4], 0);
    EXPECT_EQ(es[pictures[0] + 5] & 0xC0, 0);
    auto gops = StartCodes(es, 0xB8);
    ASSERT_FALSE(gops.empty());
    EXPECT_NE(es[gops[0] + 7] & 0x40, 0);
    auto ends = StartCodes(es, 0xB7);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_GT(ends[0], pictures[0]);
    for (std::size_t i = ends[0] + 4; i < es.size(); ++i) ASSERT_EQ(es[i], 0) << i;
    const std::uint8_t* first = vobu.data() + kSector;
    ASSERT_NE(first[21] & 0x80, 0);
    EXPECT_EQ(ReadTimeStamp33(first + 23), t);

    RenumberLikeTheWriter(vobu);
    for (std::size_t at = kSector; at < vobu.size(); at += kSector)
      EXPECT_GT(ScrOf(vobu.data() + at), ScrOf(vobu.data() + at - kSector)) << at;

    auto path = temp / (disc + std::to_string(vts) + ".vob");
    testsupport::WriteFileBytes(path, vobu);
    celltest::ExpectOnePicture(path);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

TEST(StillFrameDiscs, StillCellsRefuseWhatTheyCannotShow) {
  Domain pal, ntsc;
  if (!OpenDomain("pal_menus", 1, true, pal) || !OpenDomain("ntsc_menus", 1, true, ntsc)) GTEST_SKIP() << "no test discs";
  CVobCell& palCell = *pal.cells[0];
  CVobCell& ntscCell = *ntsc.cells[0];
  CMessageSink sink;
  ASSERT_TRUE(ntscCell.ParseButtonSets(sink, true, nullptr));
  // A PAL frame on an NTSC cell changes nothing.
  EXPECT_FALSE(ntscCell.ReplaceWithStill(palCell, 0));
  EXPECT_EQ(ntscCell.GetStillSource(), nullptr);
  EXPECT_FALSE(ntscCell.IsModified());
  // A VOBU outside the source cell gives no frame.
  EXPECT_FALSE(palCell.ReplaceWithStill(palCell, static_cast<int>(palCell.GetVobuCount())));
  // Stock cells stay as they are.
  palCell.SetStock(true);
  EXPECT_FALSE(palCell.ReplaceWithStill(palCell, 0));
  palCell.SetStock(false);
  EXPECT_TRUE(palCell.ReplaceWithStill(palCell, 0));
}

TEST(StillFrameDiscs, ExportSizeOfAStillCell) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  CVobCell& cell = *domain.cells[0];
  const std::uint64_t full = cell.GetExportSize();
  EXPECT_LE(full, cell.GetSectorCount() * kSector);
  ASSERT_TRUE(cell.MakeStill());
  const std::uint64_t base = (std::uint64_t(cell.GetStillSource()->GetPicturePacks()) + cell.GetVobuCount()) * kSector;
  EXPECT_EQ(cell.GetExportSize(0, 0), base);
  bool exact = false;
  std::uint64_t streams = 0;
  for (int s = 0; s < 32; ++s) streams += cell.GetSubpictureStreamSize(s, &exact);
  for (int a = 0; a < 8; ++a) streams += cell.GetAudioStreamSize(a, &exact);
  EXPECT_EQ(cell.GetExportSize(0xFF, 0xFFFFFFFFu), base + streams);
  cell.SetStock(true);
  EXPECT_EQ(cell.GetExportSize(0, 0), base);
}

// ---- Hand-made pictures -------------------------------------------------------------------------

namespace {

// An MPEG-2 picture as the encoder would lay it out: sequence header, GOP header, picture header,
// then slice bytes that never form a start code.
std::vector<std::uint8_t> Picture(std::size_t bytes) {
  std::vector<std::uint8_t> es = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x24, 0x9F, 0x23, 0x80,
                                  0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00,
                                  0x00, 0x00, 0x01, 0x00, 0x01, 0xCF, 0xFF, 0xF8};
  while (es.size() < bytes) es.push_back(0x55);
  return es;
}

// Video packs carrying the stream, full packs except the last, which ends in a padding packet; a
// PTS in the first. Returns the packs.
std::vector<std::vector<std::uint8_t>> Packetize(const std::vector<std::uint8_t>& templatePack,
                                                 const std::vector<std::uint8_t>& es) {
  std::vector<std::vector<std::uint8_t>> packs;
  std::size_t done = 0;
  while (done < es.size()) {
    std::vector<std::uint8_t> pack(templatePack.begin(), templatePack.begin() + 14);
    const bool first = packs.empty();
    const std::size_t header = first ? 5 : 0;
    const std::size_t room = kSector - 14 - 9 - header;
    const std::size_t n = std::min(room, es.size() - done);
    const std::size_t length = 3 + header + n;
    const std::uint8_t pes[9] = {0, 0, 1, 0xE0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                                 0x81, static_cast<std::uint8_t>(first ? 0x80 : 0), static_cast<std::uint8_t>(header)};
    pack.insert(pack.end(), pes, pes + 9);
    if (first) {
      const std::uint8_t pts[5] = {0x21, 0x00, 0x01, 0x00, 0x01};
      pack.insert(pack.end(), pts, pts + 5);
    }
    pack.insert(pack.end(), es.begin() + static_cast<std::ptrdiff_t>(done), es.begin() + static_cast<std::ptrdiff_t>(done + n));
    done += n;
    if (pack.size() < kSector) {
      std::size_t pad = kSector - pack.size() - 6;
      const std::uint8_t head[6] = {0, 0, 1, 0xBE, static_cast<std::uint8_t>(pad >> 8), static_cast<std::uint8_t>(pad)};
      pack.insert(pack.end(), head, head + 6);
      pack.resize(kSector, 0xFF);
    }
    packs.push_back(pack);
  }
  return packs;
}

// Payload start of a pack made by Packetize.
std::size_t PayloadOf(const std::vector<std::uint8_t>& pack) { return 23 + pack[22]; }

class StillFrames : public ::testing::Test {
protected:
  void SetUp() override {
    if (!celltest::LoadTemplates(m_templates)) GTEST_SKIP() << "no test discs";
  }
  // A one-VOBU cell: the NAV pack with the given reference end, then the packs.
  std::unique_ptr<CVobCell> Cell(const std::vector<std::vector<std::uint8_t>>& packs, std::uint32_t referenceEnd) {
    std::vector<std::uint8_t> image = m_templates.nav;
    CDsi dsi;
    dsi.ReadFromPack(image.data());
    dsi.SetLbn(0);
    dsi.SetVobuEnd(static_cast<std::uint32_t>(packs.size()));
    dsi.SetReferenceEnd(0, referenceEnd);
    dsi.SetReferenceEnd(1, 0);
    dsi.SetReferenceEnd(2, 0);
    dsi.WriteToPack(image.data());
    for (const auto& p : packs) image.insert(image.end(), p.begin(), p.end());
    CVobData* data = celltest::MemoryData(image);
    EXPECT_NE(data, nullptr);
    CCellAddress a;
    a.m_vobId = 1;
    a.m_cellId = 1;
    a.m_lastSector = static_cast<std::uint32_t>(packs.size());
    CVobuAddressList vobus;
    vobus.Add(0);
    return std::make_unique<CVobCell>(data, a, vobus, nullptr);
  }
  celltest::PackTemplates m_templates;
};

}  // namespace

TEST_F(StillFrames, TheEndOfTheReferencePictureIsFoundWhereverItLies) {
  struct Case {
    const char* name;
    std::size_t pictureBytes;   // bytes of the reference picture in the stream
    std::size_t endCodeAt;      // offset in the last pack where the next code is placed; 0 = none
    std::uint8_t endCode;       // 0x00 next picture or 0xB7 sequence end
    std::uint32_t picturePacks; // expected
    std::size_t pesLength;      // expected length of the last video packet, 0 = not checked
  };
  const Case cases[] = {
      // A small I picture in one pack: its own picture header stays, the next picture's is replaced.
      {"one-pack picture, next picture in the same pack", 400, 1000, 0x00, 1, 1000 - 16},
      {"sequence end already there", 3000, 1500, 0xB7, 2, 1500 - 16},
      // The picture fills its last pack: one more pack carries the sequence end code.
      {"picture ends at the end of a pack", 2 * (kSector - 23) - 5, 0, 0, 3, 0},
      // Too little room for a padding packet: the video packet takes the rest of the pack.
      {"end code at 2040", 2400, 2040, 0x00, 2, kSector - 20},
      {"end code at 2044", 2400, 2044, 0x00, 2, kSector - 20},
      {"end code at 2037: one byte of padding", 2400, 2037, 0x00, 2, 2037 - 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto packs = Packetize(m_templates.video, Picture(c.pictureBytes));
    if (c.endCodeAt) {
      // Place the code in the last pack and fill the pack's payload up to it with slice bytes.
      auto& last = packs.back();
      std::size_t payload = PayloadOf(last);
      std::vector<std::uint8_t> tail(last.begin() + static_cast<std::ptrdiff_t>(payload), last.end());
      std::size_t used = packs.size() == 1 ? c.pictureBytes : c.pictureBytes - (kSector - 28);
      ASSERT_LE(payload + used, c.endCodeAt);
      for (std::size_t i = payload + used; i < kSector; ++i) last[i] = 0x55;
      last[c.endCodeAt] = 0;
      last[c.endCodeAt + 1] = 0;
      last[c.endCodeAt + 2] = 1;
      last[c.endCodeAt + 3] = c.endCode;
      std::size_t length = kSector - 20;
      last[18] = static_cast<std::uint8_t>(length >> 8);
      last[19] = static_cast<std::uint8_t>(length);
    }
    auto cell = Cell(packs, static_cast<std::uint32_t>(packs.size()));
    CStillFrameSource still(*cell, 0);
    EXPECT_EQ(still.GetPicturePacks(), c.picturePacks);
    CDynArray<std::uint8_t> built;
    ASSERT_TRUE(still.BuildStillVobu(90000, built));
    ASSERT_EQ(built.GetCount(), (1 + c.picturePacks) * kSector);
    std::vector<std::uint8_t> vobu(built.begin(), built.end());
    for (std::size_t at = kSector; at < vobu.size(); at += kSector) EXPECT_EQ(ScrOf(vobu.data() + at), 0u) << at;
    std::vector<std::uint8_t> es = VideoStream(vobu);
    auto pictures = StartCodes(es, 0x00);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], 20u);  // the picture's own header
    auto ends = StartCodes(es, 0xB7);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_GE(ends[0], c.pictureBytes);
    if (c.pesLength) {
      const std::uint8_t* last = vobu.data() + vobu.size() - kSector;
      EXPECT_EQ((std::size_t(last[18]) << 8) | last[19], c.pesLength);
    }
  }
}

TEST_F(StillFrames, DamagedPictureHeadersStillCountThePacksBuilt) {
  // A GOP header cut short: setting its closed_gop bit lands in the picture start code that follows,
  // so the build no longer sees that picture and looks for its end after a later picture code.
  std::vector<std::uint8_t> es = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x24, 0x9F, 0x23, 0x80,
                                  0x00, 0x00, 0x01, 0xB8, 0x00, 0x08,
                                  0x00, 0x00, 0x01, 0x00, 0x01, 0xCF, 0xFF, 0xF8};
  es.resize(300, 0x55);
  const std::uint8_t sequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
  es.insert(es.end(), sequenceEnd, sequenceEnd + 4);
  es.resize(1000, 0x55);
  const std::uint8_t picture[8] = {0x00, 0x00, 0x01, 0x00, 0x02, 0x17, 0xFF, 0xF8};
  es.insert(es.end(), picture, picture + 8);
  es.resize(1900, 0x55);
  auto packs = Packetize(m_templates.video, es);
  ASSERT_EQ(packs.size(), 1u);
  auto cell = Cell(packs, 1);
  CStillFrameSource still(*cell, 0);
  ASSERT_GT(still.GetPicturePacks(), 0u);
  CDynArray<std::uint8_t> built;
  ASSERT_TRUE(still.BuildStillVobu(90000, built));
  EXPECT_EQ(built.GetCount(), (1 + still.GetPicturePacks()) * kSector);
}

TEST_F(StillFrames, PacksOtherThanVideoAreLeftOutAndUnreadableFramesRefused) {
  auto packs = Packetize(m_templates.video, Picture(3000));
  // An audio-like pack (private stream 1) between the video packs and at the end of the range.
  std::vector<std::uint8_t> other = packs[0];
  other[17] = 0xBD;
  packs.insert(packs.begin() + 1, other);
  packs.push_back(other);
  auto cell = Cell(packs, static_cast<std::uint32_t>(packs.size()));
  CStillFrameSource still(*cell, 0);
  // Two video packs, and one more for the sequence end that the last pack cannot carry.
  EXPECT_EQ(still.GetPicturePacks(), 3u);
  CDynArray<std::uint8_t> built;
  ASSERT_TRUE(still.BuildStillVobu(0, built));
  EXPECT_EQ(built.GetCount(), 4 * kSector);
  std::vector<std::uint8_t> vobu(built.begin(), built.end());
  EXPECT_EQ(StartCodes(VideoStream(vobu), 0xB7).size(), 1u);

  // A reference end beyond the file: no frame, no reference on the data set.
  auto broken = Cell(packs, 50);
  CVobData* data = broken->GetVobData();
  std::uint32_t refs = data->GetRefCount();
  CStillFrameSource none(*broken, 0);
  EXPECT_EQ(none.GetPicturePacks(), 0u);
  EXPECT_EQ(none.GetVobData(), nullptr);
  EXPECT_EQ(data->GetRefCount(), refs);
  EXPECT_FALSE(broken->ReplaceWithStill(*broken, 0));
  EXPECT_EQ(broken->GetStillSource(), nullptr);
}

TEST(StillFrameRecords, RoundTripAndDamagedRecords) {
  Domain domain;
  if (!OpenDomain("pal_menus", 0, true, domain)) GTEST_SKIP() << "no test discs";
  CStillFrameSource still(*domain.cells[0], 1);
  ASSERT_GT(still.GetPicturePacks(), 0u);
  CDynArray<CVobData*> list;
  list.Add(nullptr);
  list.Add(domain.data);
  CMessageSink sink;
  CMemoryOutStream out;
  ASSERT_TRUE(still.Save(sink, out, list));
  const std::string bytes = out.GetBytes();
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[14], 1);  // key
  std::uint32_t refs = domain.data->GetRefCount();
  {
    CStillFrameSource back;
    CMemoryInStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Load(sink, in, list));
    EXPECT_EQ(back.GetNavSector(), still.GetNavSector());
    EXPECT_EQ(back.GetReferenceEnd(), still.GetReferenceEnd());
    EXPECT_EQ(back.GetPicturePacks(), still.GetPicturePacks());
    EXPECT_EQ(back.GetVobData(), domain.data);
    EXPECT_EQ(domain.data->GetRefCount(), refs + 1);
  }
  EXPECT_EQ(domain.data->GetRefCount(), refs);

  std::string badVersion = bytes;
  badVersion[0] = 2;
  std::string badKey = bytes;
  badKey[14] = 2;
  for (const std::string& b : {badVersion, badKey, bytes.substr(0, 10)}) {
    CStillFrameSource back;
    CMessageSink fail;
    CMemoryInStream in(b.data(), b.size());
    EXPECT_FALSE(back.Load(fail, in, list));
    EXPECT_TRUE(fail.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    EXPECT_EQ(back.GetVobData(), nullptr);
    EXPECT_EQ(back.GetNavSector(), 0u);
  }
  // Records whose numbers the frame's sectors cannot hold: before, a still of 16 million picture
  // packs loaded and asked the export for 32 GB.
  const std::uint32_t sectors = static_cast<std::uint32_t>(domain.data->GetSectorCount());
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"16 million picture packs", with(10, 16u << 20)},
      {"more picture packs than the reference sectors and one", with(10, still.GetReferenceEnd() + 2)},
      {"no picture packs", with(10, 0)},
      {"a reference picture of implausible length", with(6, 5000)},
      {"a NAV sector beyond the files", with(2, sectors)},
      {"a reference picture running past the files", with(2, sectors - still.GetReferenceEnd())},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.name);
    CStillFrameSource back;
    CMessageSink fail;
    CMemoryInStream in(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(back.Load(fail, in, list));
    EXPECT_TRUE(fail.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    EXPECT_EQ(back.GetVobData(), nullptr);
  }
  EXPECT_EQ(domain.data->GetRefCount(), refs);

  CDynArray<CVobData*> other;
  CMessageSink fail;
  CMemoryOutStream out2;
  EXPECT_FALSE(still.Save(fail, out2, other));
  EXPECT_TRUE(fail.HasMessage(LOG_ERROR, "Can't find source data"));
}

TEST(StillFrame, TimeStampsKeepPrefixAndMarkers) {
  const std::uint32_t times[] = {0, 1, 3003, 90000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678};
  for (std::uint8_t prefix : {0x21, 0x31, 0x11}) {
    for (std::uint32_t t : times) {
      std::uint8_t f[5] = {prefix, 0xAA, 0xAA, 0xAA, 0xAA};
      WriteTimeStamp33(f, t);
      EXPECT_EQ(ReadTimeStamp33(f), t);
      EXPECT_EQ(f[0] & 0xF1, prefix & 0xF1);  // prefix nibble and marker kept
      EXPECT_EQ(f[0] & 0x08, 0);              // bit 32 clear
      EXPECT_EQ(f[2] & 1, 1);
      EXPECT_EQ(f[4] & 1, 1);
    }
  }
  // The layout: bits 31-30 in bits 2-1 of byte 0, then 8, 7 (+ marker), 8, 7 (+ marker) bits.
  std::uint8_t f[5] = {0x21, 0, 0, 0, 0};
  WriteTimeStamp33(f, 0xC0000000u | (1u << 22) | (1u << 15) | (1u << 7) | 1u);
  EXPECT_EQ(f[0], 0x27);
  EXPECT_EQ(f[1], 0x01);
  EXPECT_EQ(f[2], 0x03);
  EXPECT_EQ(f[3], 0x01);
  EXPECT_EQ(f[4], 0x03);
}

// ---- Cuts ---------------------------------------------------------------------------------------

namespace {
class Cuts : public ::testing::Test {
protected:
  void SetUp() override {
    if (!celltest::LoadTemplates(m_templates)) GTEST_SKIP() << "no test discs";
    // Ten VOBUs of two sectors: highlight A (2 buttons) on 0..4, B (3 buttons) from 5.
    m_specs.resize(10);
    for (int i = 0; i < 10; ++i) {
      auto& v = m_specs[i];
      v.startPtm = 1000 + 45000u * i;
      v.endPtm = 1000 + 45000u * (i + 1);
      v.buttons = i < 5 ? 2 : 3;
      v.firstX = i < 5 ? 0 : 100;
      v.status = (i == 0 || i == 5) ? 1 : 2;
    }
    m_data = celltest::MemoryData(celltest::MakeImage(m_templates, m_specs));
    ASSERT_NE(m_data, nullptr);
  }
  // Over sectors 0..19 as one piece, or as two pieces 0..9 and 10..19.
  std::unique_ptr<CVobCell> Cell(bool twoPieces) {
    CCellAddress a;
    a.m_vobId = 1;
    a.m_cellId = 1;
    a.m_lastSector = twoPieces ? 9 : 19;
    CVobuAddressList v;
    for (std::uint32_t s = 0; s <= a.m_lastSector; s += 2) v.Add(s);
    auto cell = std::make_unique<CVobCell>(m_data, a, v, nullptr);
    if (twoPieces) {
      a.m_firstSector = 10;
      a.m_lastSector = 19;
      CVobuAddressList w;
      for (std::uint32_t s = 10; s <= 19; s += 2) w.Add(s);
      cell->AddSegment(a, w);
    }
    CMessageSink sink;
    EXPECT_TRUE(cell->ParseButtonSets(sink, true, nullptr));
    return cell;
  }
  celltest::PackTemplates m_templates;
  std::vector<celltest::VobuSpec> m_specs;
  CVobData* m_data = nullptr;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> Pieces(const CVobCell& cell) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> v;
  for (const CSectorPair& p : cell.GetSegments()) v.push_back({p.first, p.last});
  return v;
}
using PieceList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
}  // namespace

TEST_F(Cuts, EnablingTests) {
  auto cell = Cell(false);
  EXPECT_FALSE(cell->CanCutAt(0));
  EXPECT_TRUE(cell->CanCutAt(1));
  EXPECT_TRUE(cell->CanCutAt(9));
  EXPECT_FALSE(cell->CanCutAt(10));
  EXPECT_TRUE(cell->CanCutAfter(8));
  EXPECT_FALSE(cell->CanCutAfter(9));
  EXPECT_FALSE(cell->CanCutAfter(-1));
  // Split only where a highlight starts (status 1) or there is none (0).
  EXPECT_TRUE(cell->CanSplitAt(5));
  EXPECT_FALSE(cell->CanSplitAt(6));  // status 2: continues
  EXPECT_FALSE(cell->CanSplitAt(0));
}

TEST_F(Cuts, KeepFirstVobusTakesSectorsOffTheEnd) {
  struct Case {
    bool twoPieces;
    int keep;
    std::uint32_t vobus;
    PieceList pieces;
    std::uint32_t cutAtEnd;
  };
  const Case cases[] = {
      {false, 10, 10, {{0, 19}}, 0},             // nothing
      {false, 0, 10, {{0, 19}}, 0},              // nothing: a cell keeps a VOBU
      {false, 9, 9, {{0, 17}}, 2},               // exactly the last VOBU
      {true, 5, 5, {{0, 9}}, 10},                // the whole second piece
      {true, 4, 4, {{0, 7}}, 12},                // into the first piece
      {true, 7, 7, {{0, 9}, {10, 13}}, 6},       // into the second piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s, keep %d", c.twoPieces ? "two pieces" : "one piece", c.keep));
    auto cell = Cell(c.twoPieces);
    cell->KeepFirstVobus(c.keep);
    EXPECT_EQ(cell->GetVobuCount(), c.vobus);
    EXPECT_EQ(Pieces(*cell), c.pieces);
    EXPECT_EQ(cell->GetCutAtEnd(), c.cutAtEnd);
    EXPECT_EQ(cell->GetCutAtStart(), 0u);
    EXPECT_EQ(cell->GetOutputVobuSectors().GetCount(), c.vobus);
    EXPECT_EQ(cell->GetLastPci().GetLbn(), 2 * (c.vobus - 1));
    int covered = 0;
    for (const CButtonSet* s : cell->GetButtonSets()) covered += s->GetVobuCount();
    EXPECT_EQ(covered, static_cast<int>(c.vobus));
  }
}

TEST_F(Cuts, DropVobusBeforeTakesSectorsOffTheStart) {
  struct Case {
    bool twoPieces;
    int k;
    std::uint32_t vobus;
    PieceList pieces;
    std::uint32_t cutAtStart;
  };
  const Case cases[] = {
      {false, 0, 10, {{0, 19}}, 0},
      {false, 10, 10, {{0, 19}}, 0},
      {false, 1, 9, {{2, 19}}, 2},
      {true, 5, 5, {{10, 19}}, 10},
      {true, 6, 4, {{12, 19}}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s, drop before %d", c.twoPieces ? "two pieces" : "one piece", c.k));
    auto cell = Cell(c.twoPieces);
    cell->DropVobusBefore(c.k);
    EXPECT_EQ(cell->GetVobuCount(), c.vobus);
    EXPECT_EQ(Pieces(*cell), c.pieces);
    EXPECT_EQ(cell->GetCutAtStart(), c.cutAtStart);
    EXPECT_EQ(cell->GetFirstPci().GetLbn(), cell->GetVobuSectors()[0]);
    ASSERT_FALSE(cell->GetButtonSets().IsEmpty());
    EXPECT_EQ(cell->GetButtonSets()[0]->GetFirstVobu(), 0);
  }
}

TEST_F(Cuts, HighlightTimesFollowTheCut) {
  const std::int32_t vobu = 45000;
  {
    // Cut after VOBU 6: the second set (5..9) keeps 5..6. D = 5 VOBUs, D' = 2, R = 3.
    auto cell = Cell(false);
    CButtonSet* b = cell->GetButtonSets()[1];
    b->SetHighlightStart(vobu);                // within the new length: unchanged
    b->SetHighlightEnd(4 * vobu);              // beyond D' but within D: becomes D'
    b->SetSelectEnd(6 * vobu);                 // beyond D: shortened by R
    cell->GetButtonSets()[0]->SetHighlightEnd(-1);
    cell->ClearModified();
    cell->KeepFirstVobus(7);
    ASSERT_EQ(cell->GetButtonSets().GetCount(), 2u);
    EXPECT_EQ(b->GetVobuCount(), 2);
    EXPECT_EQ(b->GetHighlightStart(), vobu);
    EXPECT_EQ(b->GetHighlightEnd(), 2 * vobu);
    EXPECT_EQ(b->GetSelectEnd(), 3 * vobu);
    EXPECT_TRUE(b->IsModified());
    EXPECT_EQ(cell->GetButtonSets()[0]->GetHighlightEnd(), -1);
    // Cutting at the start of the second set drops it.
    cell->KeepFirstVobus(5);
    EXPECT_EQ(cell->GetButtonSets().GetCount(), 1u);
  }
  {
    // Drop the VOBUs before 7: the second set loses 2 VOBUs of time; the first set goes.
    auto cell = Cell(false);
    CButtonSet* b = cell->GetButtonSets()[1];
    b->SetHighlightStart(vobu);
    b->SetHighlightEnd(-1);
    b->SetSelectEnd(5 * vobu);
    cell->DropVobusBefore(7);
    ASSERT_EQ(cell->GetButtonSets().GetCount(), 1u);
    EXPECT_EQ(cell->GetButtonSets()[0], b);
    EXPECT_EQ(b->GetFirstVobu(), 0);
    EXPECT_EQ(b->GetVobuCount(), 3);
    EXPECT_EQ(b->GetHighlightStart(), 0);
    EXPECT_EQ(b->GetHighlightEnd(), -1);
    EXPECT_EQ(b->GetSelectEnd(), 3 * vobu);
  }
}

TEST_F(Cuts, ThumbnailStaysInsideTheCell) {
  struct Case {
    bool keep;  // KeepFirstVobus, else DropVobusBefore
    int at;
    std::uint16_t before, after;
  };
  const Case cases[] = {
      {true, 9, 9, 0},  // the thumbnail VOBU itself is cut away
      {true, 9, 8, 8},
      {true, 5, 7, 0},
      {false, 3, 5, 2},
      {false, 3, 3, 0},
      {false, 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s %d, thumbnail %d", c.keep ? "keep" : "drop", c.at, c.before));
    auto cell = Cell(false);
    cell->SetThumbnailVobu(c.before);
    if (c.keep)
      cell->KeepFirstVobus(c.at);
    else
      cell->DropVobusBefore(c.at);
    EXPECT_EQ(cell->GetThumbnailVobu(), c.after);
    EXPECT_LT(cell->GetThumbnailVobu(), cell->GetVobuCount());
  }
}

TEST_F(Cuts, ReplacingWithAStillKeepsTheLargestButtonSet) {
  auto cell = Cell(false);
  ASSERT_EQ(cell->GetButtonSets().GetCount(), 2u);
  ASSERT_TRUE(cell->ReplaceWithStill(*cell, 2));
  // The three-button set alone, cut where its highlight starts.
  EXPECT_EQ(cell->GetVobuCount(), 5u);
  EXPECT_EQ(cell->GetCutAtStart(), 10u);
  ASSERT_EQ(cell->GetButtonSets().GetCount(), 1u);
  const CButtonSet* set = cell->GetButtonSets()[0];
  EXPECT_EQ(set->GetButtonCount(), 3u);
  EXPECT_EQ(set->GetFirstVobu(), 0);
  EXPECT_EQ(set->GetVobuCount(), 5);
  EXPECT_EQ(set->GetHighlightStart(), 0);
  EXPECT_EQ(set->GetHighlightEnd(), 5 * 45000);
  EXPECT_EQ(set->GetSelectEnd(), 5 * 45000);
  EXPECT_EQ(cell->GetThumbnailVobu(), 0);
  EXPECT_TRUE(cell->IsModified());
  ASSERT_NE(cell->GetStillSource(), nullptr);
  EXPECT_EQ(cell->GetStillSource()->GetNavSector(), 4u);
}
