#pragma once
// The VOB files of one domain being written on export: the VMG menus into VIDEO_TS.VOB, a title
// set's menus into VTS_nn_0.VOB, its titles into VTS_nn_1.VOB, VTS_nn_2.VOB, ... (a new part before
// a part would grow past 0x3FFFF800 bytes, nine parts at most).
//
// Cells hand their VOBUs in one by one (CVobCell::Export): a patched copy of the NAV pack and the
// byte ranges of the packs that follow it. A VOBU is held back until every sector its NAV pack points
// forward to has been handed in, so that all its distances can be translated through the sector map
// of the packs left out; then it gets its output sector and is written.
//
// A domain is complete only when Finish wrote every VOBU handed in: a writer closed before that, or
// after a cancel or a failed write, removes the parts it wrote, so that a cancelled export never
// leaves VOB files that look whole.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DVD/ifo/SectorMap.h"
#include "Shared/dataAccess.h"
#include "Shared/DvdSector.h"

class CMessageSink;

class CDiskVobFile {
public:
  static constexpr std::uint64_t kMaxPartBytes = 0x3FFFF800u;
  static constexpr int kMaxTitleParts = 9;
  static constexpr std::size_t kMaxPathLength = 1023;
  static constexpr std::uint8_t kClosedTitleSet = 255;

  CDiskVobFile() = default;
  CDiskVobFile(const CDiskVobFile&) = delete;
  CDiskVobFile& operator=(const CDiskVobFile&) = delete;
  virtual ~CDiskVobFile();

  // Bytes a domain may hold: one part for menus, nine for titles.
  static std::uint64_t MaxDomainBytes(bool menu) { return menu ? kMaxPartBytes : kMaxPartBytes * kMaxTitleParts; }
  // False, with an error, when a domain of that many bytes cannot be written (checked before any
  // file is touched).
  static bool CheckDomainSize(CMessageSink& sink, bool menu, std::uint64_t bytes);

  // Closes what is open, removes the old files of the domain in folder (which ends with a path
  // separator) and opens the first part. On failure everything is closed again.
  bool Open(CMessageSink& sink, const std::string& folder, std::uint8_t titleSet, bool menu);
  bool Reopen(CMessageSink& sink, const std::string& folder, std::uint8_t titleSet, bool menu);
  // Writes every queued VOBU; false with an error when some cannot be written. The domain then counts
  // as complete unless it was abandoned.
  bool Finish(CMessageSink& sink);
  // The domain will not be completed (the export was cancelled): Close removes its parts.
  void Abandon() { m_abandoned = true; }
  // Closes the open part; removes every part of the domain when it is not complete.
  void Close();

  // Takes over a patched NAV pack (its nv_pck_lbn fields hold its source sector) and writes the
  // queued VOBUs whose references are all resolved. False when the sink is canceled or has an error.
  // With stillCell the VOBU belongs to a still cell, whose picture packs push the later packs' place
  // in time: every pack that would not come after the one before it in the pack clock (within the
  // VOB) is given the next place.
  bool QueueVobu(CMessageSink& sink, std::unique_ptr<std::uint8_t[]> navPack, bool stillCell = false);
  // A range of packs following the newest queued NAV pack in the output. With asIs every pack of
  // it is written exactly as read (no picture pack made here, no still cell): the bytes may then go
  // from file to file inside the system.
  void AddDataRange(const CDataRange& range, bool asIs = false);
  // Source sectors left out (written = 0) or replaced by `written` output sectors.
  void AddSkippedRange(const CSectorRange& range) { m_sectorMap.Append(range); }

  // Written bytes plus the bytes queued.
  std::uint64_t GetWrittenBytes() const { return m_totalWritten + GetQueuedBytes(); }
  std::uint64_t GetQueuedBytes() const;
  std::uint32_t GetQueuedCount() const { return static_cast<std::uint32_t>(m_queue.size()); }
  std::uint32_t GetPartCount() const { return m_partCounter; }
  CSectorMap& GetSectorMap() { return m_sectorMap; }
  // Name of a part: "VIDEO_TS.VOB" (title set 0) or "VTS_nn_p.VOB".
  static std::string PartName(std::uint8_t titleSet, int part);

  // Writes bytes, opening the next part where the open one is full. False, with an error, on failure.
  bool Write(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count);

protected:
  // Writes count bytes at offset of the open part (descriptor fd); the bytes written, -1 on failure.
  // A test writer may store less, as long as the part gets its length.
  virtual std::int64_t WritePart(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset);
  // Copies count bytes of a file from fromOffset into the open part (descriptor fd) at offset inside
  // the system; the bytes copied, -1 when none could be (the writer then copies through memory).
  virtual std::int64_t CopyPart(int fd, CDataAccess& from, std::uint64_t fromOffset, std::size_t count,
                                std::uint64_t offset);

private:
  struct QueuedRange {
    CDataRange range;
    bool asIs = false;
  };
  struct QueuedVobu {
    std::unique_ptr<std::uint8_t[]> nav;
    std::vector<QueuedRange> ranges;
    std::uint32_t furthest = 0;
    std::uint64_t bytes = kSectorSize;  // the NAV pack
    bool stillCell = false;
  };

  void DeleteOldFiles();
  bool OpenNextPart(CMessageSink& sink);
  bool WriteQueuedVobu(CMessageSink& sink, bool forced);
  bool WriteRange(CMessageSink& sink, const CDataRange& range, std::uint64_t& clock, bool stillCell);
  // Copies as much of an as-is range as the system copies file to file, from its start on, in whole
  // packs (copied: the bytes done). The rest is left to WriteRange, which reads, writes and reports.
  // False, with an error, when the next part cannot be opened.
  bool CopyRangeInSystem(CMessageSink& sink, const CDataRange& range, std::uint64_t& copied);
  // The SCR a pack is written with; updates the clock of the last pack written.
  std::uint64_t PlacePack(std::uint8_t* pack, std::uint64_t clock, bool stillCell);
  void RemoveParts();

  int m_fd = -1;
  std::string m_folder;
  std::uint64_t m_totalWritten = 0;
  std::uint64_t m_partWritten = 0;
  std::uint64_t m_queuedBytes = 0;
  bool m_menu = false;
  std::uint8_t m_titleSet = kClosedTitleSet;
  std::uint8_t m_partCounter = 0;
  bool m_finished = false;
  bool m_abandoned = false;
  // The SCR of the last pack written (27 MHz), the VOB of its VOBU and whether that was a still cell's.
  std::uint64_t m_lastScr = 0;
  std::uint16_t m_lastVobId = 0;
  bool m_lastStillCell = false;
  std::deque<std::unique_ptr<QueuedVobu>> m_queue;
  CSectorMap m_sectorMap;
  std::vector<std::uint8_t> m_buffer;
  // Cleared when the system refused a copy: the rest of the domain goes through memory.
  bool m_copyInSystem = true;
};
