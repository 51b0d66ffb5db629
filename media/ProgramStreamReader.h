#pragma once
// The demultiplexer of the MPEG-2 program streams stored in VOB files (2048-byte packs). It reads
// the next PES packet with its stream id, private-stream-1 substream id, the clock of its pack and
// its presentation time; keeps one continuous time line across the clock restarts where cells or
// files join; finds the pack start before a byte position; and steps backwards packet by packet for
// the picture search of the video decoder.
//
// Damaged data never reaches the caller: a broken start code, an unknown pack type, a packet whose
// lengths contradict each other or a packet that would reach past the sector of its MPEG-2 pack is
// skipped, and reading resumes at the next sector that begins with a pack header, so damage costs
// at most the rest of its sector.
//
// Every operation takes the reader's lock. The lock is re-entrant; the video decoder holds it around
// whole decoding steps and uses it as its own main lock.
#include <cstdint>
#include <memory>

#include "Shared/ByteStream.h"
#include "Shared/CritSec.h"
#include "Shared/DvdSector.h"

// One packet as ReadPacket returns it. Clocks and times are in 27 MHz units.
struct CPesPacket {
  static constexpr std::uint32_t kNoPacketSize = 255;

  bool newPack = false;              // a pack header was read before this packet
  std::uint32_t bytesSincePack = 0;  // from the start of the pack header to the end of this packet
  std::uint32_t streamId = 0;        // 0xBD private stream 1, 0xC0-0xDF MPEG audio, 0xE0-0xEF video
  std::uint32_t substreamId = 0;     // first payload byte of private stream 1, else 0
  std::uint64_t systemClock = 0;     // clock of the last MPEG-2 pack: base x 300 + extension
  std::uint32_t muxRate = 0;         // of the last pack, in units of 50 bytes per second
  std::uint64_t presentationTime = 0;  // PTS x 300; 0 when the packet has none
  std::uint32_t payloadSize = kNoPacketSize;
  // Source position of the pack header the packet follows; of the packet's own start code when no
  // pack header was read since the reader was positioned. Padding, navigation packets and pack
  // headers passed over before the packet lie before it.
  std::int64_t packPosition = 0;
};

class CProgramStreamReader {
public:
  CProgramStreamReader();
  CProgramStreamReader(const CProgramStreamReader&) = delete;
  CProgramStreamReader& operator=(const CProgramStreamReader&) = delete;
  ~CProgramStreamReader();

  // Reads from the source (not owned; null detaches): clears every clock, count, the time line and
  // the sector cursor, and seeks the source to 0. True when the source is not null.
  bool SetSource(CByteStream* source);
  bool Seek(std::int64_t position);
  std::int64_t Tell();
  std::int64_t GetSize();

  // The next packet; *payload points into the reader's packet buffer and stays valid until the next
  // read. False at the end of the data (payload size 255).
  bool ReadPacket(std::uint8_t** payload, CPesPacket* packet);
  // ReadPacket with the clock and the presentation time made continuous: they count from the first
  // pack read after ResetTimeline, and a pack whose clock goes back (another cell or file joined on)
  // is placed where the one before would have ended at its mux rate.
  bool ReadStreamPacket(std::uint8_t** payload, CPesPacket* packet);
  void ResetTimeline();

  // The position of the valid pack header found searching backwards: the position itself when it
  // is on a sector boundary, else from the start of the sector before the one holding it. The
  // source's position is kept.
  std::int64_t FindPackStart(std::int64_t position);
  // Positions the source on the start code of the packet of that stream before the source's
  // position, one whose length leads to another start code. False (position kept) when there is
  // none.
  bool FindPreviousPacket(std::uint32_t streamId);
  // Of the packet FindPreviousPacket found: whether its pack is MPEG-2, and its distance in bytes
  // from the start of that pack (-1 when no pack header precedes it).
  bool PreviousPackIsMpeg2();
  std::int64_t PreviousPacketDistanceFromPack();

  // Move the sector buffer one sector back or forward (false before the first or past the last
  // sector), or to the sector holding a position. The source's position is kept.
  bool LoadPreviousSector();
  bool LoadNextSector();
  bool LoadSectorAt(std::int64_t position);
  const std::uint8_t* GetSectorData() const { return m_sector.get(); }
  std::uint32_t GetSectorBytes() const { return m_sectorBytes; }
  std::int64_t GetSectorBase() const { return m_sectorBase; }

  CCritSec& GetLock() { return m_lock; }

private:
  // Reads exactly count bytes; false (and the count read so far lost) at the end of the data.
  bool ReadExact(std::uint8_t* buffer, std::uint32_t count);
  bool SkipBytes(std::uint32_t count);
  // From a broken place: on to the next sector boundary, then to the first sector that starts with
  // a pack start code. False at the end of the data.
  bool Resynchronise();
  bool ReadPackHeader(bool* ok);
  // One byte of the source through the sector buffer; -1 outside the data.
  int ByteAt(std::int64_t position);
  bool LoadSector(std::int64_t base);

  // The last pack.
  bool m_packIsMpeg2 = false;
  std::uint32_t m_muxRate = 0;
  std::uint64_t m_mpeg1Clock = 0;
  std::uint64_t m_clockBase = 0;
  std::uint32_t m_clockExtension = 0;
  std::uint32_t m_bytesSincePack = 0;
  // Where the last pack header began; -1 when none was read since the reader was positioned.
  std::int64_t m_packPosition = -1;
  // The last packet: its stream id byte and body (after the 16-bit length) in the buffer.
  std::unique_ptr<std::uint8_t[]> m_packet;
  std::uint64_t m_presentationTime = 0;

  CByteStream* m_source = nullptr;

  std::unique_ptr<std::uint8_t[]> m_sector;
  std::uint32_t m_sectorBytes = 0;
  std::int64_t m_sectorBase = -1;

  // The time line.
  std::int64_t m_timeOffset = 0;
  std::uint64_t m_previousClock = 0;
  std::uint32_t m_previousBytes = 0;
  std::uint32_t m_previousMuxRate = 0;
  bool m_firstPacket = true;

  // What FindPreviousPacket found.
  bool m_previousPackIsMpeg2 = false;
  std::int64_t m_previousPacketDistance = -1;

  CCritSec m_lock;
};
