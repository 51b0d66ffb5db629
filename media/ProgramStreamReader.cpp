#include "media/ProgramStreamReader.h"

#include <cstring>

#include "Shared/ByteOrder.h"
#include "Shared/MpegProgramStream.h"

namespace {

using namespace mpegps;

constexpr std::uint8_t kFirstSubpictureId = 0x20;
constexpr std::uint8_t kLastSubpictureId = 0x3F;
// The frame header private stream 1 carries in front of audio (frame count, first access unit).
constexpr std::uint32_t kPrivateAudioHeaderSize = 3;
// The packet buffer holds the longest body a 16-bit length can give.
constexpr std::uint32_t kPacketBufferSize = 65540;
constexpr std::uint64_t kClockMultiplier = 300;  // 90 kHz to 27 MHz

bool IsPackStart(const std::uint8_t* p) { return IsStartCode(p, kPackStartCode); }

// A 33-bit time stamp of a PES header (PTS, DTS) or an MPEG-1 pack: 3 + 15 + 15 bits with markers.
std::uint64_t TimeStamp33(const std::uint8_t* p) {
  return (std::uint64_t(p[0] >> 1) & 7) << 30 | std::uint64_t(p[1]) << 22 | std::uint64_t(p[2] >> 1) << 15 |
         std::uint64_t(p[3]) << 7 | std::uint64_t(p[4] >> 1);
}

// An MPEG-2 pack header after its start code: 6 bytes of clock, 3 of mux rate, 1 of stuffing count.
bool IsMpeg2PackHeader(const std::uint8_t* p) {
  return (p[0] & 0xC4) == 0x44 && (p[2] & 0x04) && (p[4] & 0x04) && (p[5] & 0x01);
}
// An MPEG-1 pack header after its start code: 5 bytes of clock, 3 of mux rate.
bool IsMpeg1PackHeader(const std::uint8_t* p) { return (p[0] & 0xF1) == 0x21 && (p[2] & 0x01) && (p[4] & 0x01); }

// The header of a PES packet of an MPEG-2 pack: two flag bytes ('10' first), the header data length,
// the header data. False when the header does not fit the packet or a PTS does not fit the header.
bool ParseMpeg2PesHeader(const std::uint8_t* body, std::uint32_t length, std::uint32_t* headerSize,
                         const std::uint8_t** pts) {
  const std::uint32_t dataLength = body[2];
  const bool hasPts = (body[1] & 0x80) != 0;
  if ((body[0] & 0xC0) != 0x80 || dataLength > length - 3 || (hasPts && dataLength < 5)) return false;
  *headerSize = 3 + dataLength;
  *pts = hasPts ? body + 3 : nullptr;
  return true;
}

// The header of a PES packet of an MPEG-1 pack (ISO/IEC 11172-1): up to 16 stuffing bytes 0xFF, the
// STD buffer size ('01' and 14 bits), then a PTS ('0010' and 36 bits), a PTS and a DTS ('0011',
// 36 bits, '0001', 36 bits) or the byte 0x0F. False when it does not fit the packet or is none of
// these.
bool ParseMpeg1PesHeader(const std::uint8_t* body, std::uint32_t length, std::uint32_t* headerSize,
                         const std::uint8_t** pts) {
  constexpr std::uint32_t kMaxStuffing = 16;
  std::uint32_t at = 0;
  while (at < length && body[at] == 0xFF) ++at;
  if (at > kMaxStuffing) return false;
  if (at < length && (body[at] & 0xC0) == 0x40) at += 2;
  if (at >= length) return false;
  *pts = nullptr;
  switch (body[at] >> 4) {
    case 0x2:
      if (length - at < 5) return false;
      *pts = body + at;
      at += 5;
      break;
    case 0x3:
      if (length - at < 10) return false;
      *pts = body + at;
      at += 10;
      break;
    default:
      if (body[at] != 0x0F) return false;
      at += 1;
      break;
  }
  *headerSize = at;
  return true;
}

}  // namespace

CProgramStreamReader::CProgramStreamReader()
    : m_packet(new std::uint8_t[kPacketBufferSize]), m_sector(new std::uint8_t[kSectorSize]) {}

CProgramStreamReader::~CProgramStreamReader() = default;

bool CProgramStreamReader::SetSource(CByteStream* source) {
  CCritSecLock lock(m_lock);
  m_source = source;
  m_packIsMpeg2 = false;
  m_muxRate = 0;
  m_mpeg1Clock = 0;
  m_clockBase = 0;
  m_clockExtension = 0;
  m_bytesSincePack = 0;
  m_packPosition = -1;
  m_presentationTime = 0;
  m_sectorBytes = 0;
  m_sectorBase = -1;
  m_previousPackIsMpeg2 = false;
  m_previousPacketDistance = -1;
  ResetTimeline();
  if (!m_source) return false;
  m_source->Seek(0);
  return true;
}

bool CProgramStreamReader::Seek(std::int64_t position) {
  CCritSecLock lock(m_lock);
  m_packPosition = -1;
  return m_source && position >= 0 && m_source->Seek(static_cast<std::uint64_t>(position));
}

std::int64_t CProgramStreamReader::Tell() {
  CCritSecLock lock(m_lock);
  return m_source ? static_cast<std::int64_t>(m_source->Tell()) : 0;
}

std::int64_t CProgramStreamReader::GetSize() {
  CCritSecLock lock(m_lock);
  return m_source ? static_cast<std::int64_t>(m_source->GetSize()) : 0;
}

bool CProgramStreamReader::ReadExact(std::uint8_t* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t n = m_source->Read(buffer + done, count - done);
    if (n == 0) return false;
    done += n;
  }
  return true;
}

bool CProgramStreamReader::SkipBytes(std::uint32_t count) {
  const std::uint64_t target = m_source->Tell() + count;
  if (target > m_source->GetSize()) {
    m_source->Seek(m_source->GetSize());
    return false;
  }
  return m_source->Seek(target);
}

bool CProgramStreamReader::Resynchronise() {
  std::uint64_t position = m_source->Tell();
  position = (position + kSectorSize - 1) / kSectorSize * kSectorSize;
  const std::uint64_t size = m_source->GetSize();
  std::uint8_t start[4];
  for (; position + 4 <= size; position += kSectorSize) {
    if (!m_source->Seek(position) || !ReadExact(start, 4)) break;
    if (IsPackStart(start)) return m_source->Seek(position);
  }
  m_source->Seek(size);
  return false;
}

// After the pack start code. *ok false for a pack type that is neither MPEG-2 nor MPEG-1; the result
// false at the end of the data.
bool CProgramStreamReader::ReadPackHeader(bool* ok) {
  std::uint8_t h[10];
  *ok = false;
  if (!ReadExact(h, 1)) return false;
  if (h[0] > 63) {
    if (!ReadExact(h + 1, 9)) return false;
    m_packIsMpeg2 = true;
    m_clockBase = (std::uint64_t(h[0] >> 3) & 7) << 30 | std::uint64_t(h[0] & 3) << 28 | std::uint64_t(h[1]) << 20 |
                  std::uint64_t(h[2] >> 3) << 15 | std::uint64_t(h[2] & 3) << 13 | std::uint64_t(h[3]) << 5 |
                  std::uint64_t(h[4] >> 3);
    m_clockExtension = std::uint32_t(h[4] & 3) << 7 | std::uint32_t(h[5] >> 1);
    m_muxRate = std::uint32_t(h[6]) << 14 | std::uint32_t(h[7]) << 6 | std::uint32_t(h[8] >> 2);
    const std::uint32_t stuffing = h[9] & 7;
    m_bytesSincePack = 4 + 10 + stuffing;
    *ok = true;
    return SkipBytes(stuffing);
  }
  if ((h[0] >> 4) == 2) {
    if (!ReadExact(h + 1, 7)) return false;
    m_packIsMpeg2 = false;
    m_mpeg1Clock = TimeStamp33(h);
    m_muxRate = std::uint32_t(h[5] & 0x7F) << 15 | std::uint32_t(h[6]) << 7 | std::uint32_t(h[7] >> 1);
    m_bytesSincePack = 4 + 8;
    *ok = true;
    return true;
  }
  return true;
}

bool CProgramStreamReader::ReadPacket(std::uint8_t** payload, CPesPacket* packet) {
  CCritSecLock lock(m_lock);
  packet->payloadSize = CPesPacket::kNoPacketSize;
  if (!m_source) return false;
  packet->newPack = false;
  for (;;) {
    std::uint8_t code[4];
    if (!ReadExact(code, 3)) return false;
    m_bytesSincePack += 3;
    if (code[0] != 0 || code[1] != 0 || code[2] != 1) {
      if (!Resynchronise()) return false;
      continue;
    }
    if (!ReadExact(code + 3, 1)) return false;
    m_bytesSincePack += 1;
    const std::uint8_t id = code[3];

    const std::int64_t start = static_cast<std::int64_t>(m_source->Tell()) - 4;
    if (id == kPackStartCode) {
      packet->newPack = true;
      m_packPosition = start;
      bool ok = false;
      if (!ReadPackHeader(&ok)) return false;
      if (!ok && !Resynchronise()) return false;
      continue;
    }
    if (id == kProgramEndCode) continue;  // the end code has no length
    if (id < kFirstPacketStreamId) {
      // Not a packet: a start code of the elementary streams found where a packet should begin.
      if (!Resynchronise()) return false;
      continue;
    }

    std::uint8_t lengthBytes[2];
    if (!ReadExact(lengthBytes, 2)) return false;
    const std::uint32_t length = GetBigEndian16(lengthBytes);
    m_bytesSincePack += 2;
    // In a VOB every pack is one sector: a packet of an MPEG-2 pack that starts a sector cannot end
    // past that sector, so a longer length is damage, not a packet to swallow the next packs with.
    const std::uint64_t packStart = m_source->Tell() - m_bytesSincePack;
    if (m_packIsMpeg2 && packStart % kSectorSize == 0 && m_bytesSincePack + length > kSectorSize) {
      if (!Resynchronise()) return false;
      continue;
    }
    const bool parsed = id == kPrivateStream1 || (id >= kMpegAudioStream && id <= kLastVideoStream);
    if (!parsed) {
      m_bytesSincePack += length;
      if (!SkipBytes(length)) return false;
      continue;
    }
    // An MPEG-2 PES body too short for its own header: its length cannot be trusted.
    if (m_packIsMpeg2 && length < 3) {
      if (!Resynchronise()) return false;
      continue;
    }
    std::uint8_t* body = m_packet.get();
    if (!ReadExact(body, length)) return false;
    m_bytesSincePack += length;
    // The two forms of PES header differ in their first byte: '10' begins the MPEG-2 form, which
    // no MPEG-1 header does. An MPEG-1 header in an MPEG-2 pack is damage; where no pack header
    // was read yet (a read from the middle of a pack) the header's own form counts. A header that
    // does not fit its packet, a PTS that does not fit its header or a private-stream-1 packet
    // without room for its substream header drops the packet.
    std::uint32_t headerSize = 0;
    const std::uint8_t* pts = nullptr;
    const bool mpeg2Header = length >= 3 && (body[0] & 0xC0) == 0x80;
    if (mpeg2Header ? !ParseMpeg2PesHeader(body, length, &headerSize, &pts)
                    : (m_packIsMpeg2 || !ParseMpeg1PesHeader(body, length, &headerSize, &pts)))
      continue;
    std::uint8_t* data = body + headerSize;
    std::uint32_t size = length - headerSize;
    std::uint32_t substream = 0;
    if (id == kPrivateStream1) {
      if (size < 1) continue;
      substream = data[0];
      ++data;
      --size;
      if (substream < kFirstSubpictureId || substream > kLastSubpictureId) {
        if (size < kPrivateAudioHeaderSize) continue;
        data += kPrivateAudioHeaderSize;
        size -= kPrivateAudioHeaderSize;
      }
    }
    m_presentationTime = pts ? TimeStamp33(pts) : 0;

    packet->bytesSincePack = m_bytesSincePack;
    packet->packPosition = m_packPosition >= 0 ? m_packPosition : start;
    packet->streamId = id;
    packet->substreamId = substream;
    // An MPEG-1 pack's clock counts at 90 kHz only.
    packet->systemClock = m_packIsMpeg2 ? m_clockBase * kClockMultiplier + m_clockExtension
                                        : m_mpeg1Clock * kClockMultiplier;
    packet->muxRate = m_muxRate;
    packet->presentationTime = m_presentationTime * kClockMultiplier;
    packet->payloadSize = size;
    *payload = data;
    return true;
  }
}

void CProgramStreamReader::ResetTimeline() {
  CCritSecLock lock(m_lock);
  m_timeOffset = 0;
  m_previousClock = 0;
  m_previousBytes = 0;
  m_previousMuxRate = 0;
  m_firstPacket = true;
}

bool CProgramStreamReader::ReadStreamPacket(std::uint8_t** payload, CPesPacket* packet) {
  CCritSecLock lock(m_lock);
  if (!ReadPacket(payload, packet)) return false;
  const std::uint64_t clock = packet->systemClock;
  if (m_firstPacket) {
    m_timeOffset = -static_cast<std::int64_t>(clock);
    m_firstPacket = false;
  } else if (packet->newPack && clock <= m_previousClock) {
    // The clock went back: another cell or file joined on. The new pack goes where the previous
    // one would have ended at its mux rate; without a mux rate, right where it began.
    std::int64_t rest = 0;
    if (m_previousMuxRate != 0)
      rest = static_cast<std::int64_t>((m_previousBytes + 1.0) / (m_previousMuxRate * 50.0) * 27000000.0);
    m_timeOffset += rest + static_cast<std::int64_t>(m_previousClock) - static_cast<std::int64_t>(clock);
  }
  m_previousClock = clock;
  m_previousBytes = packet->bytesSincePack;
  m_previousMuxRate = packet->muxRate;
  packet->systemClock = static_cast<std::uint64_t>(static_cast<std::int64_t>(clock) + m_timeOffset);
  if (packet->presentationTime != 0) {
    // A stamp before the first clock of the time line (damaged) is taken as no stamp.
    const std::int64_t time = static_cast<std::int64_t>(packet->presentationTime) + m_timeOffset;
    packet->presentationTime = time > 0 ? static_cast<std::uint64_t>(time) : 0;
  }
  return true;
}

bool CProgramStreamReader::LoadSector(std::int64_t base) {
  const std::uint64_t size = m_source->GetSize();
  if (base < 0 || static_cast<std::uint64_t>(base) >= size) return false;
  const std::uint64_t kept = m_source->Tell();
  std::uint32_t got = 0;
  if (m_source->Seek(static_cast<std::uint64_t>(base))) {
    for (std::uint32_t n = 1; got < kSectorSize && n != 0; got += n) n = m_source->Read(m_sector.get() + got, kSectorSize - got);
  }
  m_source->Seek(kept);
  if (got == 0) return false;
  m_sectorBase = base;
  m_sectorBytes = got;
  return true;
}

bool CProgramStreamReader::LoadPreviousSector() {
  CCritSecLock lock(m_lock);
  if (!m_source || m_sectorBase <= 0) return false;
  return LoadSector(m_sectorBase - kSectorSize);
}

bool CProgramStreamReader::LoadNextSector() {
  CCritSecLock lock(m_lock);
  if (!m_source) return false;
  return LoadSector(m_sectorBase < 0 ? 0 : m_sectorBase + kSectorSize);
}

bool CProgramStreamReader::LoadSectorAt(std::int64_t position) {
  CCritSecLock lock(m_lock);
  if (!m_source || position < 0) return false;
  return LoadSector(position / kSectorSize * kSectorSize);
}

int CProgramStreamReader::ByteAt(std::int64_t position) {
  if (position < 0) return -1;
  if (m_sectorBase < 0 || position < m_sectorBase || position >= m_sectorBase + m_sectorBytes) {
    if (!LoadSector(position / kSectorSize * kSectorSize)) return -1;
    if (position >= m_sectorBase + m_sectorBytes) return -1;
  }
  return m_sector.get()[position - m_sectorBase];
}

std::int64_t CProgramStreamReader::FindPackStart(std::int64_t position) {
  CCritSecLock lock(m_lock);
  if (!m_source) return 0;
  const std::uint64_t kept = m_source->Tell();
  const std::int64_t size = static_cast<std::int64_t>(m_source->GetSize());
  if (position > size) position = size;
  if (position < 0) position = 0;
  std::int64_t sector = position / kSectorSize * kSectorSize;
  if (sector != position) sector -= kSectorSize;
  if (sector < 0) sector = 0;
  std::int64_t result = 0;
  for (; sector >= 0; sector -= kSectorSize) {
    std::uint8_t h[4 + 10] = {};
    if (!m_source->Seek(static_cast<std::uint64_t>(sector))) continue;
    const std::uint32_t got = m_source->Read(h, sizeof h);
    if (got < 4 || !IsPackStart(h)) continue;
    if ((got >= 10 && IsMpeg2PackHeader(h + 4)) || (got >= 9 && IsMpeg1PackHeader(h + 4))) {
      result = sector;
      break;
    }
  }
  m_source->Seek(kept);
  return result;
}

bool CProgramStreamReader::FindPreviousPacket(std::uint32_t streamId) {
  CCritSecLock lock(m_lock);
  if (!m_source) return false;
  const std::int64_t size = static_cast<std::int64_t>(m_source->GetSize());
  for (std::int64_t p = static_cast<std::int64_t>(m_source->Tell()) - 1; p >= 0; --p) {
    // The last byte of a start code prefix, looked for inside the sector buffer first.
    if (ByteAt(p) < 0) return false;
    const std::uint8_t* sector = m_sector.get();
    while (p > m_sectorBase && sector[p - m_sectorBase] != 1) --p;
    if (ByteAt(p) != 1 || ByteAt(p - 1) != 0 || ByteAt(p - 2) != 0) continue;
    const std::int64_t start = p - 2;
    if (ByteAt(start + 3) != static_cast<int>(streamId)) continue;
    const int hi = ByteAt(start + 4), lo = ByteAt(start + 5);
    if (hi < 0 || lo < 0) continue;
    // A packet of consistent length is followed by another start code (or ends the data).
    const std::int64_t next = start + 6 + (hi << 8 | lo);
    if (next > size) continue;
    if (next < size && (ByteAt(next) != 0 || ByteAt(next + 1) != 0 || ByteAt(next + 2) != 1)) continue;
    m_previousPacketDistance = -1;
    m_previousPackIsMpeg2 = false;
    // A packet is never longer than 65541 bytes, so its pack header is not further back than that.
    const std::int64_t limit = start - 4 - 65541;
    for (std::int64_t q = start - 4; q >= 0 && q >= limit; --q) {
      if (ByteAt(q) == 0 && ByteAt(q + 1) == 0 && ByteAt(q + 2) == 1 && ByteAt(q + 3) == kPackStartCode) {
        m_previousPackIsMpeg2 = ByteAt(q + 4) > 63;
        m_previousPacketDistance = start - q;
        break;
      }
    }
    m_source->Seek(static_cast<std::uint64_t>(start));
    return true;
  }
  return false;
}

bool CProgramStreamReader::PreviousPackIsMpeg2() {
  CCritSecLock lock(m_lock);
  return m_previousPackIsMpeg2;
}

std::int64_t CProgramStreamReader::PreviousPacketDistanceFromPack() {
  CCritSecLock lock(m_lock);
  return m_previousPacketDistance;
}
