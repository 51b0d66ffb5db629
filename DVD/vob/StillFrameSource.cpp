// The frame a still cell shows and the one-picture VOBU the export builds from it.
#include "DVD/vob/StillFrameSource.h"

#include <cstring>

#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"

namespace {

using namespace mpegps;

// A reference picture longer than this is not believed (a damaged DSI or project record): a VOBU of
// one second at the highest DVD rate takes about 620 sectors.
constexpr std::uint32_t kMaxReferencePacks = 4096;
// The byte after the still record's version: always written as 1, ignored when read.
constexpr CRecordFiller<std::uint8_t> kStillFiller{1};

bool ReadSourceSector(const CVobData* data, std::uint32_t sector, std::uint8_t* buffer) {
  if (!data) return false;
  return data->GetFiles().ReadAt(buffer, std::uint64_t(sector) * kSectorSize, kSectorSize) == kSectorSize;
}

// First byte of the PES payload of a video pack.
std::size_t PayloadStart(const std::uint8_t* pack) {
  std::size_t pes = FirstPacketOffset(pack);
  return pes + 9 + pack[pes + 8];
}

// First start code of the given kind at from..2044; -1 when none.
int FindCode(const std::uint8_t* pack, std::size_t from, std::uint8_t a, std::uint8_t b) {
  for (std::size_t p = from; p + 4 <= kSectorSize; ++p)
    if (IsStartCode(pack + p, a) || IsStartCode(pack + p, b)) return static_cast<int>(p);
  return -1;
}

// Where the search for the end of the reference picture starts in its last pack: the payload start,
// or just after the picture's own start code when the picture begins in that pack.
std::size_t EndSearchStart(const std::uint8_t* pack, bool pictureSeen) {
  std::size_t from = PayloadStart(pack);
  if (!pictureSeen) {
    int own = FindCode(pack, from, kPictureStartCode, kPictureStartCode);
    if (own >= 0) from = static_cast<std::size_t>(own) + 4;
  }
  return from;
}

// The pack that carries a sequence end code when the picture's last pack has no room for one.
const std::uint8_t kSequenceEndPack[33] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x12, 0x4C, 0x55, 0x01,
                                           0x89, 0xC3, 0xF8, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x07, 0x81, 0x00,
                                           0x00, 0x00, 0x00, 0x01, 0xB7, 0x00, 0x00, 0x01, 0xBE, 0x07, 0xDF};

// The one-picture VOBU of the frame whose NAV pack is at sector nav: the NAV pack, the video packs up
// to the end of the reference picture with SCR 0, and a sequence end code after the picture. False
// when a sector cannot be read.
bool BuildStill(const CVobData* data, std::uint32_t nav, std::uint32_t referenceEnd, std::uint32_t t,
                CDynArray<std::uint8_t>& out) {
  out.RemoveAll();
  if (!data || referenceEnd > kMaxReferencePacks) return false;
  out.SetSize(static_cast<std::int32_t>((referenceEnd + 2) * kSectorSize));
  std::uint8_t* base = out.GetData();
  std::size_t used = 0;
  if (!ReadSourceSector(data, nav, base)) return false;
  used += kSectorSize;

  const bool pal = data->GetStreamSet().m_video.IsPal();
  bool firstVideo = true;
  bool pictureSeen = false;
  bool endWritten = false;
  for (std::uint32_t i = 1; i <= referenceEnd; ++i) {
    std::uint8_t* pack = base + used;
    if (!ReadSourceSector(data, nav + i, pack)) return false;
    if (!IsVideoPack(pack)) continue;
    CPackClock(0).WriteScr(pack + 4);
    const std::size_t pes = FirstPacketOffset(pack);
    const std::size_t payload = PayloadStart(pack);

    if (firstVideo) {
      firstVideo = false;
      bool picture = false;
      bool gop = false;
      for (std::size_t p = 0; p + 4 <= kSectorSize - 1 && !(picture && gop); ++p) {
        if (!picture && IsStartCode(pack + p, kPictureStartCode) && p + 5 < kSectorSize) {
          pack[p + 4] = 0;  // temporal_reference 0
          pack[p + 5] &= 0x3F;
          picture = true;
        } else if (!gop && IsStartCode(pack + p, kGroupStartCode) && p + 7 < kSectorSize) {
          pack[p + 7] |= 0x40;  // closed_gop
          gop = true;
        }
      }
      std::uint8_t flags = pack[pes + 7];
      if (flags & 0x80) WriteTimeStamp33(pack + pes + 9, t);
      if ((flags & 0xC0) == 0xC0)
        WriteTimeStamp33(pack + pes + 14, static_cast<std::uint32_t>(t - CTimeCode::TicksPerFrame(pal)));
    }

    if (i == referenceEnd) {
      int p = FindCode(pack, EndSearchStart(pack, pictureSeen), kPictureStartCode, kSequenceEndCode);
      if (p >= 0) {
        const std::size_t at = static_cast<std::size_t>(p);
        pack[at + 3] = kSequenceEndCode;
        std::size_t videoEnd;
        if (at + 10 < kSectorSize) {
          // A padding packet fills the rest of the pack.
          std::size_t pad = kSectorSize - (at + 4) - 6;
          std::uint8_t* q = pack + at + 4;
          q[0] = 0;
          q[1] = 0;
          q[2] = 1;
          q[3] = kPaddingStream;
          PutBigEndian16(q + 4, static_cast<std::uint16_t>(pad));
          std::memset(q + 6, 0xFF, pad);
          videoEnd = at + 4;
        } else {
          // Too little room for a padding packet: the video packet keeps the rest as zero bytes.
          std::memset(pack + at + 4, 0, kSectorSize - (at + 4));
          videoEnd = kSectorSize;
        }
        std::size_t length = videoEnd - (pes + 6);
        PutBigEndian16(pack + pes + 4, static_cast<std::uint16_t>(length));
        endWritten = true;
      }
    } else if (!pictureSeen) {
      pictureSeen = FindCode(pack, payload, kPictureStartCode, kPictureStartCode) >= 0;
    }
    used += kSectorSize;
  }

  if (!endWritten && used > kSectorSize) {
    std::uint8_t* pack = base + used;
    std::memcpy(pack, kSequenceEndPack, sizeof kSequenceEndPack);
    std::memset(pack + sizeof kSequenceEndPack, 0xFF, kSectorSize - sizeof kSequenceEndPack);
    // SCR 0 like every other pack of the still: the writer gives it its place in the clock.
    CPackClock(0).WriteScr(pack + 4);
    used += kSectorSize;
  }
  out.SetSize(static_cast<std::int32_t>(used));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time stamps

void WriteTimeStamp33(std::uint8_t field[5], std::uint32_t time) {
  field[0] = static_cast<std::uint8_t>((field[0] & 0xF1) | ((time >> 29) & 0x06));
  field[1] = static_cast<std::uint8_t>(time >> 22);
  field[2] = static_cast<std::uint8_t>((((time >> 15) & 0x7F) << 1) | 1);
  field[3] = static_cast<std::uint8_t>(time >> 7);
  field[4] = static_cast<std::uint8_t>(((time & 0x7F) << 1) | 1);
}

std::uint32_t ReadTimeStamp33(const std::uint8_t field[5]) {
  return (std::uint32_t((field[0] >> 1) & 3) << 30) | (std::uint32_t(field[1]) << 22) |
         (std::uint32_t(field[2] >> 1) << 15) | (std::uint32_t(field[3]) << 7) | std::uint32_t(field[4] >> 1);
}

// ---------------------------------------------------------------------------------------------
// CStillFrameSource

CStillFrameSource::CStillFrameSource(const CVobCell& cell, int vobu) {
  if (vobu < 0 || static_cast<std::uint32_t>(vobu) >= cell.GetVobuCount()) return;
  CVobData* data = cell.GetVobData();
  m_navSector = cell.GetVobuSectors()[static_cast<std::uint32_t>(vobu)];
  std::uint8_t pack[kSectorSize];
  if (!ReadSourceSector(data, m_navSector, pack) || !navpack::IsNavPack(pack)) return;
  CDsi dsi;
  dsi.ReadFromPack(pack);
  m_referenceEnd = dsi.GetReferenceEnd(0);
  // The packs are counted in the VOBU the export builds: the edits of the picture's headers can make
  // or hide a start code in a damaged pack, and the count must still match the bytes written.
  CDynArray<std::uint8_t> built;
  if (!BuildStill(data, m_navSector, m_referenceEnd, 0, built)) return;
  m_picturePacks = built.GetCount() / kSectorSize - 1;
  SetVobData(data);
}

CStillFrameSource::CStillFrameSource(const CStillFrameSource& source)
    : m_navSector(source.m_navSector), m_referenceEnd(source.m_referenceEnd), m_picturePacks(source.m_picturePacks) {
  SetVobData(source.m_vobData);
}

CStillFrameSource::~CStillFrameSource() { SetVobData(nullptr); }

void CStillFrameSource::SetVobData(CVobData* data) {
  if (data == m_vobData) return;
  if (data) data->AddRef();
  if (m_vobData) m_vobData->Release();
  m_vobData = data;
}

bool CStillFrameSource::BuildStillVobu(std::uint32_t t, CDynArray<std::uint8_t>& out) const {
  out.RemoveAll();
  return m_vobData && BuildStill(m_vobData, m_navSector, m_referenceEnd, t, out);
}

bool CStillFrameSource::Save(CMessageSink& sink, COutStream& out, const CDynArray<CVobData*>& vobDataList) const {
  std::int32_t key = vobDataList.Find(m_vobData);
  if (!m_vobData || key < 0) {
    sink.Error("Can't find source data");
    return false;
  }
  out.TransferValue(kVersion);
  out.TransferFiller(kStillFiller);
  out.TransferValue(m_navSector);
  out.TransferValue(m_referenceEnd);
  out.TransferValue(m_picturePacks);
  out.TransferValue(static_cast<std::uint16_t>(key));
  return out.m_ok;
}

bool CStillFrameSource::FitsData(std::uint32_t nav, std::uint32_t referenceEnd, std::uint32_t picturePacks,
                                 std::uint64_t sectors) {
  return referenceEnd <= kMaxReferencePacks && std::uint64_t(nav) + referenceEnd < sectors && picturePacks != 0 &&
         picturePacks <= referenceEnd + 1;
}

bool CStillFrameSource::FitsItsData() const {
  return m_vobData && FitsData(m_navSector, m_referenceEnd, m_picturePacks, m_vobData->GetSectorCount());
}

bool CStillFrameSource::Load(CMessageSink& sink, CInStream& in, const CDynArray<CVobData*>& vobDataList) {
  std::uint8_t version = 0;
  std::uint32_t nav = 0;
  std::uint32_t ref = 0;
  std::uint32_t packs = 0;
  std::uint16_t key = 0;
  in.TransferValue(version);
  if (in.m_ok && version == kVersion) {
    in.TransferFiller(kStillFiller);
    in.TransferValue(nav);
    in.TransferValue(ref);
    in.TransferValue(packs);
    in.TransferValue(key);
  }
  if (!in.m_ok || version != kVersion || key >= vobDataList.GetCount() || !vobDataList[key]) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  if (!FitsData(nav, ref, packs, vobDataList[key]->GetSectorCount())) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  m_navSector = nav;
  m_referenceEnd = ref;
  m_picturePacks = packs;
  SetVobData(vobDataList[key]);
  return true;
}
