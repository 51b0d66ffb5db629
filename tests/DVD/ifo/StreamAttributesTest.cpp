/*
 * Checks that a stream set, the video, audio and sub-picture attributes of a menu or title domain,
 * passes unchanged between IFO blocks, project records and memory. ReadIfo or Load fills a
 * CStreamSet, WriteIfo or Save puts it out again, and the tests compare the bytes; on the test
 * discs libdvdread serves as a second opinion. The menu flag decides the block size and the
 * sub-picture limit, so the order of SetMenu and the calls that fill a set matters. The last tests
 * cover stream numbers, names, packet classification and the playback mode byte.
 */
#include "DVD/ifo/StreamAttributes.h"

#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <cstring>
#include <vector>

#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts are stored high byte first, so 33 becomes 00 21 in hex. Bits above the low 16 are
// dropped.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// A title-domain set with every field filled with distinct bytes.
void Fill(CStreamSet& set, std::uint32_t audio, std::uint32_t subpictures, std::uint8_t seed) {
  set.m_video.m_bytes[0] = static_cast<std::uint8_t>(0x10 | seed);
  set.m_video.m_bytes[1] = static_cast<std::uint8_t>(seed + 1);
  // The count comes first because it creates the records that GetAudio returns; true also zeroes
  // any that were there.
  set.SetAudioCount(audio, true);
  for (std::uint32_t i = 0; i < audio; ++i)
    for (std::uint32_t b = 0; b < CAudioAttr::kSize; ++b)
      set.GetAudio(i)->m_bytes[b] = static_cast<std::uint8_t>(seed + 16 * i + b + 1);
  set.SetSubpictureCount(subpictures, true);
  // Steps of 7 exceed the six bytes of a record, and 31 * 7 + 5 = 222 stays below 256, so no two
  // sub-picture bytes of a full set are equal and a moved record shows.
  for (std::uint32_t i = 0; i < subpictures; ++i)
    for (std::uint32_t b = 0; b < CSubpictureAttr::kSize; ++b)
      set.GetSubpicture(i)->m_bytes[b] = static_cast<std::uint8_t>(seed + 7 * i + b + 3);
  for (std::size_t b = 0; b < kMultichannelBlockSize; ++b) set.m_multichannel[b] = static_cast<std::uint8_t>(b ^ seed);
}

Bytes SaveRecord(const CStreamSet& set) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(set.Save(sink, out));
  const std::string& s = out.GetBytes();
  return Bytes(s.begin(), s.end());
}

// --- Test discs ---------------------------------------------------------------------------------

struct Block {
  const char* name;
  std::size_t offset;
  std::size_t size;
  bool menu;
};

// Each block goes through ReadIfo, then three ways back: straight to bytes, with byte 7 of the
// audio entries filled in, and by way of a project record. libdvdread reads the same file, so a
// mistake shared by ReadIfo and WriteIfo still shows in counts and formats.
TEST(StreamAttributes, TestDiscBlocksReadAndWriteBackIdenticalWithEveryByte) {
  auto files = testsupport::AllIfoFiles();
  if (files.empty()) GTEST_SKIP() << "no test discs in " << testsupport::FixturesDir();
  // Without a disc that has audio the format checks would be skipped and the test would still
  // pass; this flag makes that a failure.
  bool sawAudio = false;
  for (const auto& f : files) {
    SCOPED_TRACE(f.disc + "/" + f.name);
    std::vector<Block> blocks = {{"menu block", kIfoMenuAttributeBlockOffset, kMenuAttributeBlockSize, true}};
    if (!f.IsVmg()) blocks.push_back({"title block", kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize, false});

    const testsupport::DvdReadDisc dvd(f.videoTs);
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle ifo = f.IsVmg() ? dvd.OpenVmgi() : dvd.OpenVtsi(f.titleSet);
    ASSERT_TRUE(ifo);

    for (const auto& b : blocks) {
      SCOPED_TRACE(b.name);
      ASSERT_LE(b.offset + b.size, f.bytes.size());
      CStreamSet set;
      ASSERT_TRUE(set.ReadIfo(f.bytes.data() + b.offset, b.size, b.menu));
      EXPECT_EQ(set.IsMenu(), b.menu);

      // What libdvdread makes of the same block.
      std::uint32_t audio = 0, subpictures = 0, width = 0;
      const audio_attr_t* audioAttr = nullptr;
      if (f.IsVmg()) {
        audio = ifo->vmgi_mat->nr_of_vmgm_audio_streams;
        subpictures = ifo->vmgi_mat->nr_of_vmgm_subp_streams;
        audioAttr = &ifo->vmgi_mat->vmgm_audio_attr;
      } else if (b.menu) {
        audio = ifo->vtsi_mat->nr_of_vtsm_audio_streams;
        subpictures = ifo->vtsi_mat->nr_of_vtsm_subp_streams;
        audioAttr = &ifo->vtsi_mat->vtsm_audio_attr;
      } else {
        audio = ifo->vtsi_mat->nr_of_vts_audio_streams;
        subpictures = ifo->vtsi_mat->nr_of_vts_subp_streams;
        audioAttr = &ifo->vtsi_mat->vts_audio_attr[0];
        // Picture size 0 is the full 720 width. A width of 0 here means that the check below is
        // skipped, as for menu blocks and the other sizes.
        width = ifo->vtsi_mat->vts_video_attr.picture_size == 0 ? 720 : 0;
      }
      EXPECT_EQ(set.GetAudioCount(), audio);
      EXPECT_EQ(set.GetSubpictureCount(), subpictures);
      if (audio > 0) {
        EXPECT_EQ(set.GetAudio(0)->GetCodingMode(), audioAttr->audio_format);
        EXPECT_EQ(set.GetAudio(0)->GetChannelCount(), audioAttr->channels + 1u);
        sawAudio = true;
      }
      if (width) {
        EXPECT_EQ(set.m_video.GetWidth(), width);
      }

      // Written into a zeroed block, every byte of the IFO's block comes back.
      Bytes out(b.size, 0);
      ASSERT_TRUE(set.WriteIfo(out.data(), out.size()));
      EXPECT_TRUE(std::equal(out.begin(), out.end(), f.bytes.begin() + b.offset)) << "block written back differs";

      // The discs leave byte 7 of the audio entries (application information) at 0; with it set the
      // block still comes back whole.
      Bytes patched(f.bytes.begin() + b.offset, f.bytes.begin() + b.offset + b.size);
      for (std::uint32_t i = 0; i < audio; ++i) patched[kAttrAudioOffset + 8 * i + 7] = static_cast<std::uint8_t>(0x11 + i);
      CStreamSet withByte7;
      ASSERT_TRUE(withByte7.ReadIfo(patched.data(), patched.size(), b.menu));
      Bytes patchedOut(b.size, 0);
      ASSERT_TRUE(withByte7.WriteIfo(patchedOut.data(), patchedOut.size()));
      EXPECT_EQ(patchedOut, patched);

      // And so does a project record of the set.
      CStreamSet loaded;
      Bytes record = SaveRecord(set);
      CMessageSink sink;
      CMemoryInStream in(record.data(), record.size());
      ASSERT_TRUE(loaded.Load(sink, in));
      // Equals passes over the menu flag and the multichannel block, so the bytes are compared as
      // well further down.
      EXPECT_TRUE(loaded.Equals(set));
      Bytes again(b.size, 0);
      ASSERT_TRUE(loaded.WriteIfo(again.data(), again.size()));
      EXPECT_EQ(again, out);
    }
  }
  EXPECT_TRUE(sawAudio);
}

// --- IFO blocks ---------------------------------------------------------------------------------

TEST(StreamAttributes, TitleBlockRoundTripKeepsEveryAttributeAndAudioByte7) {
  CStreamSet set;
  Fill(set, 8, 32, 0x20);
  Bytes block(kTitleAttributeBlockSize, 0);
  ASSERT_TRUE(set.WriteIfo(block.data(), block.size()));
  // Byte 7 of each audio entry is written, the reserved bytes are not.
  EXPECT_EQ(block[kAttrAudioOffset + 8 * 3 + 7], set.GetAudio(3)->m_bytes[7]);
  // The audio entries end at 4 + 8 * 8 = 68, and the sub-picture count follows at 84.
  EXPECT_TRUE(std::all_of(block.begin() + 68, block.begin() + 84, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(block[278], 0);
  EXPECT_EQ(block[279], 0);
  CStreamSet back;
  ASSERT_TRUE(back.ReadIfo(block.data(), block.size(), false));
  EXPECT_TRUE(back.Equals(set));
  EXPECT_EQ(std::memcmp(back.m_multichannel, set.m_multichannel, kMultichannelBlockSize), 0);
  EXPECT_EQ(back.GetAudio(7)->m_bytes[7], set.GetAudio(7)->m_bytes[7]);
}

// The menu limit comes from the block size: 28 entries of 6 bytes from offset 86 end at 254,
// inside the 256 bytes, and a 29th would end at 260.
TEST(StreamAttributes, SubpictureLimitsByKindOfBlock) {
  struct Case {
    const char* name;
    bool menu;
    std::uint32_t audio, subpictures;
    bool accepted;
  };
  const Case cases[] = {
      {"menu block with 28", true, 1, 28, true},    {"menu block with 29", true, 1, 29, false},
      {"title block with 29", false, 2, 29, true},  {"title block with 32", false, 2, 32, true},
      {"title block with 33", false, 2, 33, false}, {"9 audio streams", false, 9, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block(kAttributeImageSize, 0);
    block[0] = 0x4D;
    Put16(&block[kAttrAudioCountOffset], c.audio);
    Put16(&block[kAttrSubpictureCountOffset], c.subpictures);
    CStreamSet set;
    EXPECT_EQ(set.ReadIfo(block.data(), c.menu ? kMenuAttributeBlockSize : kTitleAttributeBlockSize, c.menu), c.accepted);
    // A refusal doesn't undo what was read so far: the video bytes stay, and so do the audio
    // records when only the sub-picture count is too high.
    EXPECT_EQ(set.m_video.m_bytes[0], 0x4D);
    if (c.audio > kMaxAudioStreams)
      EXPECT_EQ(set.GetAudioCount(), 0u);
    else
      EXPECT_EQ(set.GetAudioCount(), c.audio);
    EXPECT_EQ(set.GetSubpictureCount(), c.accepted ? c.subpictures : 0u);
  }
}

TEST(StreamAttributes, BlocksTooSmallForTheirKindAreRefused) {
  Bytes block(kTitleAttributeBlockSize, 0);
  CStreamSet set;
  EXPECT_FALSE(set.ReadIfo(block.data(), kTitleAttributeBlockSize - 1, false));
  EXPECT_FALSE(set.ReadIfo(block.data(), kMenuAttributeBlockSize - 1, true));
  EXPECT_FALSE(set.ReadIfo(nullptr, 0, true));
  EXPECT_TRUE(set.ReadIfo(block.data(), kMenuAttributeBlockSize, true));
  // The successful menu read above left the set marked as a menu, so the menu size applies here;
  // SetMenu(false) then raises the required size to that of a title block.
  EXPECT_FALSE(set.WriteIfo(block.data(), kMenuAttributeBlockSize - 1));
  set.SetMenu(false);
  EXPECT_FALSE(set.WriteIfo(block.data(), kTitleAttributeBlockSize - 1));
}

TEST(StreamAttributes, MenuSetsNeverPassTheirBlock) {
  // A menu set holds at most 28 sub-pictures however it is filled, and writes neither past byte 256
  // nor the multichannel area.
  CStreamSet title;
  Fill(title, 2, 32, 0x40);
  CStreamSet menu;
  menu.SetMenu(true);
  // SetMenu has to come before this call: the flag is what cuts 32 down to 28.
  menu.SetSubpictureCount(32, false);
  EXPECT_EQ(menu.GetSubpictureCount(), kMaxMenuSubpictureStreams);
  menu.CopySubpicturesFrom(title);
  EXPECT_EQ(menu.GetSubpictureCount(), kMaxMenuSubpictureStreams);
  EXPECT_TRUE(menu.IsModified());

  CStreamSet converted(title);  // a title set turned into a menu set keeps its 32 records...
  // Changing the flag trims nothing, so WriteIfo has to apply the limit itself, to the count it
  // stores as well as to the entries.
  converted.SetMenu(true);
  Bytes ifo(kAttributeImageSize, 0xA5);
  ASSERT_TRUE(converted.WriteIfo(ifo.data(), kMenuAttributeBlockSize));
  // ...but writes only 28 of them.
  EXPECT_EQ(ifo[kAttrSubpictureCountOffset], 0);
  EXPECT_EQ(ifo[kAttrSubpictureCountOffset + 1], 28);
  EXPECT_TRUE(std::all_of(ifo.begin() + kMenuAttributeBlockSize, ifo.end(), [](std::uint8_t b) { return b == 0xA5; }));
  // The reserved bytes between the audio and sub-picture entries are left as they were.
  EXPECT_EQ(ifo[70], 0xA5);
}

// --- Project records ----------------------------------------------------------------------------

TEST(StreamAttributes, RecordRoundTripKeepsAllBytes) {
  for (bool menuSet : {false, true}) {
    CStreamSet set;
    Fill(set, 3, menuSet ? 28 : 5, 0x11);
    set.SetMenu(menuSet);
    Bytes record = SaveRecord(set);
    ASSERT_EQ(record.size(), 1 + kAttributeImageSize);
    EXPECT_EQ(record[0], (menuSet ? kStreamRecordMenu : 0) | kStreamRecordFullAudio);
    CStreamSet back;
    CMessageSink sink;
    CMemoryInStream in(record.data(), record.size());
    ASSERT_TRUE(back.Load(sink, in));
    EXPECT_TRUE(back.Equals(set));
    EXPECT_EQ(back.IsMenu(), menuSet);
    EXPECT_EQ(back.GetAudio(2)->m_bytes[7], set.GetAudio(2)->m_bytes[7]);
    if (!menuSet) {
      EXPECT_EQ(std::memcmp(back.m_multichannel, set.m_multichannel, kMultichannelBlockSize), 0);
    }
    // A load must use up exactly its own record, or whatever follows it in an archive would be
    // read from the wrong place.
    EXPECT_EQ(in.m_byteCount, record.size());
    EXPECT_FALSE(sink.m_error);
  }
}

TEST(StreamAttributes, RecordsOfOlderVersionsStillLoad) {
  // Older records: the flag byte is the menu flag alone and byte 7 of the audio entries means nothing.
  Bytes record(1 + kAttributeImageSize, 0);
  std::uint8_t* image = &record[1];
  image[0] = 0x0D;
  Put16(image + kAttrAudioCountOffset, 2);
  // The coding mode is the top three bits of the first byte: 0x60 >> 5 = 3.
  image[kAttrAudioOffset] = 0x60;
  // With kStreamRecordFullAudio missing from the flag byte, Load has to turn these two values into
  // 0.
  image[kAttrAudioOffset + 7] = 0x99;
  image[kAttrAudioOffset + 8 + 7] = 0x77;
  Put16(image + kAttrSubpictureCountOffset, 1);
  image[kAttrSubpictureOffset + 2] = 'e';
  CStreamSet set;
  CMessageSink sink;
  CMemoryInStream in(record.data(), record.size());
  ASSERT_TRUE(set.Load(sink, in));
  EXPECT_FALSE(set.IsMenu());
  ASSERT_EQ(set.GetAudioCount(), 2u);
  EXPECT_EQ(set.GetAudio(0)->GetCodingMode(), 3);
  EXPECT_EQ(set.GetAudio(0)->m_bytes[7], 0);
  EXPECT_EQ(set.GetAudio(1)->m_bytes[7], 0);
  ASSERT_EQ(set.GetSubpictureCount(), 1u);
  EXPECT_EQ(set.GetSubpicture(0)->m_bytes[2], 'e');

  // Older versions let a menu set hold up to 32 sub-pictures: the first 28 are kept, with a warning.
  record[0] = 1;
  Put16(image + kAttrSubpictureCountOffset, 30);
  image[kAttrSubpictureOffset + 6 * 27] = 0x5A;
  CStreamSet menu;
  CMessageSink sink2;
  CMemoryInStream in2(record.data(), record.size());
  ASSERT_TRUE(menu.Load(sink2, in2));
  EXPECT_TRUE(menu.IsMenu());
  ASSERT_EQ(menu.GetSubpictureCount(), 28u);
  EXPECT_EQ(menu.GetSubpicture(27)->m_bytes[0], 0x5A);
  EXPECT_TRUE(sink2.m_warning);
  EXPECT_FALSE(sink2.m_error);
}

TEST(StreamAttributes, DamagedRecordsFailWithUnexpectedArchiveContent) {
  CStreamSet good;
  Fill(good, 2, 3, 0x05);
  const Bytes valid = SaveRecord(good);
  struct Case {
    const char* name;
    Bytes record;
  };
  std::vector<Case> cases;
  // Apart from the empty record, each case starts from the same valid one, so only the change it
  // names can cause the failure.
  cases.push_back({"empty", {}});
  cases.push_back({"image cut short", Bytes(valid.begin(), valid.end() - 1)});
  Bytes flags = valid;
  flags[0] = 0x82;
  cases.push_back({"unknown flag bits", flags});
  Bytes audio = valid;
  Put16(&audio[1 + kAttrAudioCountOffset], 9);
  cases.push_back({"9 audio streams", audio});
  Bytes subs = valid;
  Put16(&subs[1 + kAttrSubpictureCountOffset], 33);
  cases.push_back({"33 sub-picture streams", subs});
  Bytes menuSubs = valid;
  menuSubs[0] = kStreamRecordMenu | kStreamRecordFullAudio;
  // A menu record with 30 is trimmed with a warning, but this is above even the old limit of 32
  // and is an error.
  Put16(&menuSubs[1 + kAttrSubpictureCountOffset], 0xFFFF);
  cases.push_back({"menu record with 65535 sub-pictures", menuSubs});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStreamSet set;
    CMessageSink sink;
    CMemoryInStream in(c.record.data(), c.record.size());
    EXPECT_FALSE(set.Load(sink, in));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
  }
}

// --- Set operations -----------------------------------------------------------------------------

TEST(StreamAttributes, CopiesAssignmentAndEquality) {
  CDvdNode parent(NODE_ANGLE_BLOCKS, nullptr);
  CStreamSet source(&parent);
  Fill(source, 2, 3, 0x30);
  source.SetFlags(NODE_FLAG_MODIFIED);
  CStreamSet copy(source, &parent);
  EXPECT_EQ(copy.GetSerial(), source.GetSerial());
  EXPECT_EQ(copy.GetParent(), &parent);
  EXPECT_EQ(copy.GetType(), NODE_STREAMS);
  EXPECT_TRUE(copy.Equals(source));
  EXPECT_NE(copy.GetAudio(0), source.GetAudio(0));  // deep copies

  CStreamSet other;
  other = source;
  EXPECT_TRUE(other.Equals(source));
  EXPECT_EQ(other.GetSerial(), source.GetSerial());
  EXPECT_EQ(other.GetParent(), nullptr);
  EXPECT_TRUE(other.IsModified());

  // The multichannel block and the menu flag do not count; every audio byte, byte 7 included, does.
  other.m_multichannel[5] ^= 0xFF;
  other.SetMenu(true);
  EXPECT_TRUE(other.Equals(source));
  other.GetAudio(1)->m_bytes[7] ^= 1;
  EXPECT_FALSE(other.Equals(source));
  // Flipping the bit again restores equality, so the next check depends on the sub-picture byte
  // alone.
  other.GetAudio(1)->m_bytes[7] ^= 1;
  other.GetSubpicture(2)->m_bytes[5] ^= 1;
  EXPECT_FALSE(other.Equals(source));
}

TEST(StreamAttributes, CountsRemovalAndClear) {
  CStreamSet set;
  Fill(set, 3, 2, 0x01);
  set.ClearModified();
  // Read before the removal: the records behind index 1 move down, so the value 1 + 32 + 0 + 1 =
  // 34 of index 2 must turn up at index 1.
  std::uint8_t third = set.GetAudio(2)->m_bytes[0];
  set.RemoveAudio(1);
  EXPECT_TRUE(set.IsModified());
  ASSERT_EQ(set.GetAudioCount(), 2u);
  EXPECT_EQ(set.GetAudio(1)->m_bytes[0], third);
  set.SetAudioCount(4, false);  // existing records stay, new ones are zeroed
  EXPECT_EQ(set.GetAudio(1)->m_bytes[0], third);
  EXPECT_EQ(set.GetAudio(3)->m_bytes[0], 0);
  set.SetAudioCount(2, true);  // clear all: every record zeroed
  EXPECT_EQ(set.GetAudio(1)->m_bytes[0], 0);
  set.SetAudioCount(20, false);
  EXPECT_EQ(set.GetAudioCount(), kMaxAudioStreams);
  set.SetSubpictureCount(40, false);
  EXPECT_EQ(set.GetSubpictureCount(), kMaxSubpictureStreams);
  set.RemoveSubpicture(0);
  EXPECT_EQ(set.GetSubpictureCount(), kMaxSubpictureStreams - 1);
  std::uint8_t video = set.m_video.m_bytes[0];
  // Cleared first, which shows that Clear itself does not mark the set as modified, unlike
  // RemoveAudio.
  set.ClearModified();
  set.Clear();
  EXPECT_EQ(set.GetAudioCount(), 0u);
  EXPECT_EQ(set.GetSubpictureCount(), 0u);
  EXPECT_EQ(set.m_video.m_bytes[0], video);
  EXPECT_FALSE(set.IsModified());
}

TEST(StreamAttributes, VideoPictureSizes) {
  struct Case {
    std::uint8_t byte0, byte1;
    std::uint32_t width, height;
  };
  // Bits 2 and 3 of byte 1 choose the size and bit 4 of byte 0 the 576-line system. Value 3 halves
  // the height as well: 0x0C gives 352 by 240, or 288 with 0x10 set. The last case sets the aspect
  // bits too, which must not matter.
  const Case cases[] = {
      {0x00, 0x00, 720, 480}, {0x10, 0x00, 720, 576}, {0x00, 0x04, 704, 480}, {0x10, 0x08, 352, 576},
      {0x00, 0x0C, 352, 240}, {0x1C, 0x0C, 352, 288},
  };
  for (const auto& c : cases) {
    CVideoAttr v;
    v.m_bytes[0] = c.byte0;
    v.m_bytes[1] = c.byte1;
    EXPECT_EQ(v.GetWidth(), c.width) << int(c.byte0) << "/" << int(c.byte1);
    EXPECT_EQ(v.GetHeight(), c.height) << int(c.byte0) << "/" << int(c.byte1);
  }
  CVideoAttr wide;
  // 0x0D has aspect bits 3, which is 16:9, and display conversion bits 1; bit 1 of the second byte
  // is the letterbox flag.
  wide.m_bytes[0] = 0x0D;
  wide.m_bytes[1] = 0x02;
  EXPECT_TRUE(wide.IsWide());
  EXPECT_EQ(wide.GetDisplayConversions(), 1);
  EXPECT_TRUE(wide.IsLetterboxed());
}

// --- Naming, classification, playback mode ------------------------------------------------------

TEST(StreamAttributes, StreamNamesAndIds) {
  // The arguments are coding mode and track. MPEG audio has a stream ID per track, from 0xC0 or
  // 0xD0; the others share 0xBD and differ in the sub-stream number, from 0x80 for AC3, 0x88 for
  // DTS, 0x90 for SDDS and 0xA0 for LPCM. DTS track 3 is thus 0x88 + 3 = 0x8B.
  EXPECT_EQ(AudioStreamIdText(2, 2), "0xC2");
  EXPECT_EQ(AudioStreamIdText(3, 1), "0xD1");
  EXPECT_EQ(AudioStreamIdText(0, 1), "0xBD:0x81");
  EXPECT_EQ(AudioStreamIdText(4, 0), "0xBD:0xA0");
  EXPECT_EQ(AudioStreamIdText(6, 3), "0xBD:0x8B");
  EXPECT_EQ(AudioStreamIdText(1, 0), "0xBD:0x00");
  EXPECT_EQ(SubpictureStreamIdText(31), "0xBD:0x3F");
  EXPECT_EQ(AudioPesStreamId(7, 0), 0xBD);
  EXPECT_EQ(AudioPesStreamId(5, 0), 0);
  EXPECT_EQ(AudioPesStreamId(8, 0), 0);
  EXPECT_EQ(AudioSubstreamId(7, 2), 0x92);
  EXPECT_EQ(AudioSubstreamId(2, 2), 0);
  EXPECT_EQ(AudioFormatName(3), "Mpeg-2ext");
  EXPECT_EQ(AudioFormatName(5), "");
  EXPECT_EQ(AudioCodeExtensionText(4), "alternate director comments");
  EXPECT_EQ(AudioCodeExtensionText(5), "");
  EXPECT_EQ(SubpictureCodeExtensionText(9), "forced");
  EXPECT_EQ(SubpictureCodeExtensionText(15), "director comments for children");
  EXPECT_EQ(SubpictureCodeExtensionText(4), "");
}

// Builds a PES packet: start code, stream ID, a length that is a fixed 20, two flag bytes and the
// header length at byte 8. The payload starts at 9 + headerLength, so with 5 the sub-stream number
// sits at byte 14, behind five bytes of 0xFF.
Bytes Packet(std::uint8_t streamId, std::uint8_t headerLength, std::uint8_t firstPayload) {
  Bytes p = {0, 0, 1, streamId, 0, 20, 0x81, 0x80, headerLength};
  p.resize(9 + headerLength, 0xFF);
  p.push_back(firstPayload);
  p.push_back(0);
  return p;
}

TEST(StreamAttributes, PacketClassification) {
  struct Case {
    const char* name;
    Bytes packet;
    std::uint8_t audioTrack, coding, subpictureTrack;
  };
  // A value that no coding mode has, so a case can tell "set to 255" from "not written". The
  // coding becomes 255 for a 0xBD packet in which no audio is found and stays untouched for the
  // other refused packets below.
  const std::uint8_t untouched = 0x77;
  // MPEG audio tracks end at 0xC7, so 0xC8 is no track. In the header length case the payload
  // would begin at 9 + 200 = 209 of a 10-byte packet, so no sub-stream number can be read.
  const Case cases[] = {
      {"DTS sub-stream 0x8B", Packet(0xBD, 5, 0x8B), 3, 6, 255},
      {"sub-picture 0x20", Packet(0xBD, 0, 0x20), 255, 255, 0},
      {"sub-picture 0x3F", Packet(0xBD, 3, 0x3F), 255, 255, 31},
      {"AC3 0x81", Packet(0xBD, 0, 0x81), 1, 0, 255},
      {"LPCM 0xA7", Packet(0xBD, 0, 0xA7), 7, 4, 255},
      {"SDDS 0x90", Packet(0xBD, 0, 0x90), 0, 7, 255},
      {"MPEG-1 0xC3", Packet(0xC3, 0, 0), 3, 2, 255},
      {"MPEG-2 ext 0xD7", Packet(0xD7, 0, 0), 7, 3, 255},
      {"MPEG audio 0xC8", Packet(0xC8, 0, 0), 255, untouched, 255},
      {"video", Packet(0xE0, 0, 0x80), 255, untouched, 255},
      {"header length past the packet", Bytes{0, 0, 1, 0xBD, 0, 3, 0x81, 0x80, 200, 0x80}, 255, 255, 255},
      {"cut after the start code", Bytes{0, 0, 1}, 255, untouched, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t coding = untouched;
    EXPECT_EQ(AudioTrackOfPacket(c.packet.data(), c.packet.size(), &coding), c.audioTrack);
    EXPECT_EQ(coding, c.coding);
    EXPECT_EQ(AudioTrackOfPacket(c.packet.data(), c.packet.size()), c.audioTrack);
    EXPECT_EQ(SubpictureTrackOfPacket(c.packet.data(), c.packet.size()), c.subpictureTrack);
  }
}

TEST(StreamAttributes, PlaybackModeByte) {
  // The low seven bits hold the program count less one and the top bit means shuffle. A count of 1
  // still gives the byte for two programs, 0x81, and 10 gives 9. For 200, 199 = 0xC7 loses its top
  // bit and becomes 0x47, so the mode stays random. Sequential is 0 even with a count of 10.
  EXPECT_EQ(MakePlaybackMode(PLAYBACK_SHUFFLE, 1), 0x81);
  EXPECT_EQ(MakePlaybackMode(PLAYBACK_RANDOM, 10), 0x09);
  EXPECT_EQ(MakePlaybackMode(PLAYBACK_SEQUENTIAL, 10), 0x00);
  EXPECT_EQ(MakePlaybackMode(PLAYBACK_RANDOM, 200), 0x47);
  EXPECT_EQ(PlaybackModeText(0x89), "shuffle - 10 programs");
  EXPECT_EQ(PlaybackModeText(0x01), "random - 2 programs");
  EXPECT_EQ(PlaybackModeText(0), "sequential");
  EXPECT_EQ(PlaybackModeKind(0x80), PLAYBACK_SHUFFLE);
  EXPECT_EQ(PlaybackModeKind(0x05), PLAYBACK_RANDOM);
  EXPECT_EQ(PlaybackModeProgramCount(0), 0u);
  EXPECT_EQ(PlaybackModeProgramCount(0xFF), 128u);
}

}  // namespace
