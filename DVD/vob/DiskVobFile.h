#pragma once
// The VOB files of one domain being written on export: the VMG menus into VIDEO_TS.VOB, a title
// set's menus into VTS_nn_0.VOB, its titles into VTS_nn_1.VOB, VTS_nn_2.VOB, ... (a new part before
// a part would grow past 0x3FFFF800 bytes, nine parts at most).
//
// Cells hand their VOBUs in one by one (CVobCell::Export): a patched copy of the NAV pack and the
// byte ranges of the packs that follow it. Every byte handed in has its place in the output at once;
// the packs of a VOBU are written once all of them are handed in. Packs passed on unread are joined into
// long runs that go file to file inside the system. Packs the cell export read to look at them
// (where streams are left out, the runs of kept packs between the dropped ones are many and short)
// are written from the bytes it read, all the runs of a VOBU in one write, so that nothing is read
// twice and no run costs a call of its own. The disk is asked to write what the copies and these
// writes wrote one stretch of 64 MiB at a time, however many made it. A NAV pack is held back
// until every sector it points forward to has been handed in, so that all its distances can be
// translated through the sector map of the packs left out; then it is written in its place (over
// the source's NAV pack, where a run took that along). A few hundred VOBUs cover what an ordinary
// NAV pack points to; where the packs held pass kHeldNavPacks (a cell of small VOBUs pointing far
// ahead), the oldest is written as it stands, holding its source sector and its VOBU's length, and
// read back and set in its place once the sectors it points to are known: the memory a domain takes
// does not grow with how far its NAV packs point. Only those NAV packs' sectors are read back, not
// the packs between them, and the disk is asked for the next ones together (their places are kept,
// up to kAheadPlaces of them), so that setting them costs little more where the output is no longer
// in memory. The disk is asked to write the output from the oldest such NAV pack on only once it is
// set, so that it writes those bytes once. Where the caller tells the layout of the source ahead (a
// cell export reads it ahead where its NAV packs point further than the packs held reach), the NAV
// packs that point into it are set at once and written once, in their place.
//
// A domain is complete only when Finish wrote every VOBU handed in: a writer closed before that, or
// after a cancel or a failed write, removes the parts it wrote, so that a cancelled export never
// leaves VOB files that look whole.
//
// A writer made for the layout only goes the same way without touching a file: every pack handed in
// gets the place a written one gets, and the parts are counted and limited as written ones are, but
// no part is created, written, copied into or removed. An export of the modified files runs it over
// a domain it does not write, so that the tables it writes describe the VOBs a whole export writes.
//
// Every writer keeps a digest of all it was handed since Open (the domain's name, the NAV packs as
// patched, the source ranges with the identity of their files, the packs left out): the bytes of the
// domain's files follow from these and nothing else, so two domains handed the same things are written
// alike. An export records the digest of each domain it writes; an update keeps a domain's files only
// where the digest of the state it would write now is the one recorded, whatever edit came between.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DVD/ifo/SectorMap.h"
#include "Shared/Digest.h"
#include "Shared/DvdSector.h"
#include "Shared/dataAccess.h"
#include "platform/File.h"

class CMessageSink;
class CVobData;

class CDiskVobFile {
public:
  static constexpr std::uint64_t kMaxPartBytes = 0x3FFFF800u;
  // NAV packs held in memory (4 KiB each) while what they point to is not known.
  static constexpr std::size_t kHeldNavPacks = 1024;
  // Places of NAV packs written ahead kept (8 bytes each) to ask the disk for them before they are
  // read back; those written ahead past them are found from the ones before as they are read back.
  static constexpr std::size_t kAheadPlaces = std::size_t(1) << 19;
  // NAV packs written ahead the disk is asked for at once, ahead of reading them back.
  static constexpr std::size_t kReadAheadNavPacks = 256;
  static constexpr int kMaxTitleParts = 9;
  // The highest numbered part an older disc's files are looked for under before a domain is
  // written: a stale part after a gap would join the new set.
  static constexpr int kMaxOldParts = 99;
  static constexpr std::size_t kMaxPathLength = 1023;
  static constexpr std::uint8_t kClosedTitleSet = 255;

  // What becomes of the packs handed in: the domain's files, or their places only.
  enum class Output { kFiles, kLayoutOnly };

  explicit CDiskVobFile(Output output = Output::kFiles) : m_layoutOnly(output == Output::kLayoutOnly) {}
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
  // Writes every pack and NAV pack handed in; false with an error when some cannot be written. The
  // domain then counts as complete unless it was abandoned.
  bool Finish(CMessageSink& sink);
  // The source sectors the next packs come from: from first on in a data set (material). Where they
  // go on after the last ones handed in from the same material, the sectors between count as left
  // out, and the NAV packs still waiting translate every distance across them and into the next
  // cells, whatever block these belong to. Elsewhere nothing the waiting NAV packs point to past
  // the sectors handed in reaches the output: they are written with those distances out of reach,
  // and the sector map starts afresh. False with an error when some cannot be written.
  bool BeginSourceRange(CMessageSink& sink, const CVobData* material, std::uint32_t first);
  // The last source sector of the range whose packs were handed in.
  void EndSourceRange(std::uint32_t last) {
    m_covered = last;
    m_digest.Add('E');
    m_digest.Add(last);
  }
  // The domain will not be completed (the export was cancelled): Close removes its parts.
  void Abandon() { m_abandoned = true; }
  // Closes the parts; removes every part of the domain when it is not complete.
  void Close();

  // Takes over a patched NAV pack (its nv_pck_lbn fields hold its source sector), after writing the
  // packs of the VOBU before, and writes the queued NAV packs whose references are all resolved.
  // False when the sink is canceled or has an error.
  // With stillCell the VOBU belongs to a still cell, whose picture packs push the later packs' place
  // in time: every pack that would not come after the one before it in the pack clock (within the
  // VOB) is given the next place.
  // With asRead, the NAV pack as the source holds it: where a run took that along and the patched
  // pack came out the same, the source's copy is left as it is.
  bool QueueVobu(CMessageSink& sink, std::unique_ptr<std::uint8_t[]> navPack, bool stillCell = false,
                 std::unique_ptr<std::uint8_t[]> asRead = nullptr);
  // A range of packs following the newest queued NAV pack in the output. With asIs every pack of
  // it is written exactly as read (no picture pack made here, no still cell): the bytes may then go
  // from file to file inside the system. With held (asIs only), the caller holds the range's bytes
  // as read from it, until it calls WritePending: they are written from there, not read again.
  void AddDataRange(const CDataRange& range, bool asIs = false, const std::uint8_t* held = nullptr);
  // Writes the packs handed in since the newest NAV pack, or joins them to the run; the bytes the
  // caller held for them are no longer used. False with an error when some cannot be written.
  bool WritePending(CMessageSink& sink);
  // Source sectors left out (written = 0) or replaced by `written` output sectors.
  void AddSkippedRange(const CSectorRange& range);

  // The layout of source sectors ahead, told before their packs are handed in: every sector after
  // those handed in up to `last` (in the range begun last) is handed in, but for the sectors left out
  // told by ForecastSkipped, each before ForecastThrough names a sector past it. The NAV packs held
  // translate their distances into that stretch at once: none pointing there is written ahead of
  // what it points to. What is handed in must then be that layout; where it is not (a source file
  // changed under the export), the export fails.
  void ForecastSkipped(std::uint32_t first, std::uint32_t last);
  void ForecastThrough(std::uint32_t last) { m_forecastThrough = std::max<std::int64_t>(m_forecastThrough, last); }
  // The last source sector whose layout is known ahead (-1: none).
  std::int64_t GetForecastThrough() const { return m_forecastThrough; }
  // How many VOBUs ahead a NAV pack points before its cell's layout is worth reading ahead (fewer
  // are held until the packs they point to are handed in).
  std::size_t GetForecastReach() const { return m_forecastReach; }
  // Whether the packs handed in are written (not only laid out).
  bool WritesFiles() const { return !m_layoutOnly; }

  // Bytes handed in: written or still to be written.
  std::uint64_t GetWrittenBytes() const { return m_handedIn; }
  std::uint32_t GetPartCount() const { return m_partCounter; }
  CSectorMap& GetSectorMap() { return m_sectorMap; }
  // The digest of everything handed in since Open: equal digests, equal files.
  CDigestValue GetDigest() const { return m_digest.Value(); }
  // Name of a part: "VIDEO_TS.VOB" (title set 0) or "VTS_nn_p.VOB".
  static std::string PartName(std::uint8_t titleSet, int part);
  // Called with the descriptors of the parts when a writer starts to set the NAV packs it wrote ahead
  // (once a chain of them): a measurement drops the output from the page cache there. None by default.
  using SettingAheadHook = void (*)(const std::vector<int>& parts);
  static void SetBeforeSettingAhead(SettingAheadHook hook);

  // Writes bytes after those handed in, opening the next part where one is full. False, with an
  // error, on failure.
  bool Write(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count);

protected:
  // Writes the pieces one after the other at offset of a part (descriptor fd); the bytes written, -1
  // on failure. A test writer may store less, as long as the part gets its length.
  virtual std::int64_t WritePart(int fd, const platform::WritePiece* pieces, std::size_t count, std::uint64_t offset);
  // Copies count bytes of a file from fromOffset into a part (descriptor fd) at offset inside
  // the system; the bytes copied, -1 when none could be (the writer then copies through memory).
  // The file is read through a descriptor of the writer's own that asks the system to read ahead
  // (the data set's descriptors ask it not to).
  virtual std::int64_t CopyPart(int fd, CDataAccess& from, std::uint64_t fromOffset, std::size_t count,
                                std::uint64_t offset);
  // Asks the disk to start writing count bytes of a part (descriptor fd) from offset.
  virtual void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count);
  // Reads count bytes of a part (descriptor fd) at offset; the bytes read, -1 on failure.
  virtual std::int64_t ReadPart(int fd, std::uint8_t* bytes, std::size_t count, std::uint64_t offset);
  // Asks the disk to start reading count bytes of a part (descriptor fd) from offset.
  virtual void StartReading(int fd, std::uint64_t offset, std::uint64_t count);
  // How many NAV packs are held before the oldest is written ahead of its distances (at least 1).
  void SetHeldNavPacks(std::size_t count) { m_heldNavPacks = std::max<std::size_t>(count, 1); }
  void SetForecastReach(std::size_t vobus) { m_forecastReach = std::max<std::size_t>(vobus, 1); }

private:
  // Packs handed in after the newest NAV pack and not written yet, with their place in the output.
  struct PendingRange {
    CDataRange range;
    std::uint64_t position = 0;
    bool asIs = false;
    const std::uint8_t* held = nullptr;  // the range's bytes as the caller read them
  };
  // A NAV pack waiting for the sectors it points to.
  struct QueuedVobu {
    std::unique_ptr<std::uint8_t[]> nav;
    std::unique_ptr<std::uint8_t[]> asRead;  // the source's bytes of it, when known
    std::uint64_t position = 0;
    std::uint32_t furthest = 0;
    bool inRun = false;  // a run copies the source's NAV pack into its place
  };
  // Bytes of one source file that go to one place of the output file to file.
  struct CopyRun {
    CDataAccess* file = nullptr;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint64_t length = 0;
  };

  void DeleteOldFiles();
  bool OpenNextPart(CMessageSink& sink);
  // The path of a part, counted from 0.
  std::string PartPath(std::size_t part) const;
  // The part that holds an output position (parts are opened up to it) and the offset in it.
  bool FindPart(CMessageSink& sink, std::uint64_t position, std::size_t& part, std::uint64_t& offset);
  bool WriteAt(CMessageSink& sink, const std::uint8_t* bytes, std::size_t count, std::uint64_t position);
  // A layout's copy or write of count bytes at an output position: nothing is read or written, the
  // parts they reach count as opened (and limited) as a write opens them.
  bool LayOut(CMessageSink& sink, std::uint64_t position, std::uint64_t count);
  // Writes the pieces one after the other from an output position, part by part.
  bool WritePieces(CMessageSink& sink, const platform::WritePiece* pieces, std::size_t count, std::uint64_t position);
  bool WriteQueuedVobu(CMessageSink& sink, bool forced);
  // Whether the sectors handed in after the NAV pack at an output position (the sector map at its
  // source sector) reach its furthest reference.
  bool ReachesFurthest(std::uint64_t position, std::uint32_t furthest) const;
  // The NAV pack at an output position (the map at its source sector) given its sector, its
  // distances translated and its VOBU's length.
  void Relocate(std::uint8_t* nav, std::uint64_t position, std::uint32_t vobuEnd);
  // Writes a NAV pack at its place, after the run that holds the place.
  bool WriteNavPack(CMessageSink& sink, const std::uint8_t* nav, std::uint64_t position);
  // Writes the oldest NAV pack held as it stands (its references not all known), its VOBU's length
  // in the DSI's sector field; it joins those written ahead.
  bool WriteAhead(CMessageSink& sink);
  // Sets the distances of the oldest NAV pack written ahead when the sectors it points to are known
  // (or forced); false when it waits or a read or write failed.
  bool SetWrittenAhead(CMessageSink& sink, bool forced);
  // Reads the sector of a NAV pack written ahead back from the output, after asking the disk for the
  // next ones whose places are kept.
  bool ReadBack(CMessageSink& sink, std::uint8_t* nav, std::uint64_t position);
  // Writes every NAV pack waiting, the sectors after the last ones handed in left out, and starts the
  // sector map afresh.
  bool EndMaterial(CMessageSink& sink);
  // False, with an error and the domain abandoned, once something handed in left the layout told
  // ahead.
  bool CheckForecast(CMessageSink& sink);
  // Something handed in at a source sector: no range told left out may start before it unconfirmed.
  void ConfirmForecastBefore(std::int64_t sector);
  // The sectors up to covered were all handed in: the layout told ahead must have come to its end.
  void EndForecastAt(std::int64_t covered);
  // Writes the pending ranges [first, end), whose bytes the caller holds, in one write: they follow
  // each other in the output.
  bool WriteHeld(CMessageSink& sink, std::size_t first, std::size_t end);
  // Packs passed on as they are join the run where they follow it in the source file and in the
  // output, also across the one NAV pack between two VOBUs; else the run is written and they start
  // the next one.
  bool JoinRun(CMessageSink& sink, const CDataRange& range, std::uint64_t position);
  // Writes the run; with keepUnalignedEnd, the bytes past the last multiple of kCopyAlignment in
  // their part stay as the start of the next run.
  bool FlushRun(CMessageSink& sink, bool keepUnalignedEnd = false);
  // Copies as much of the run as the system copies file to file, from its start on, in whole packs
  // (copied: the bytes done). False, with an error, when a part cannot be opened.
  bool CopyRunInSystem(CMessageSink& sink, const CopyRun& run, std::uint64_t& copied);
  // Reads the packs and writes them as they are, or (placeClocks) with the clock values PlacePack
  // gives them.
  bool CopyThroughMemory(CMessageSink& sink, const CDataRange& range, std::uint64_t position, bool placeClocks,
                         bool stillCell);
  // Bytes copied or written at an output position join the stretch the disk is to write: it is asked
  // to once the stretch is long, or when they do not go on from it (but for a NAV pack's place).
  void AddToWriteBack(std::uint64_t position, std::uint64_t count);
  void StartWriteBackOfStretch();
  // Asks the disk to write the bytes whose write was put off for the NAV packs written ahead in them
  // (up to the oldest one left, once a long stretch is ready before it).
  void StartDeferredWriteBack();
  // Asks the disk to write count bytes from an output position, part by part.
  void StartWriteBackOf(std::uint64_t position, std::uint64_t count);
  // The SCR a pack is written with; updates the clock of the last pack written.
  std::uint64_t PlacePack(std::uint8_t* pack, std::uint64_t clock, bool stillCell);
  void RemoveParts();
  // The digest takes in a range of packs by what its bytes are: the identity of the source file it
  // lies in (device, inode, size, time written) and the place in it, or, for material this program
  // made in a file of its own (a still picture, stock material), the bytes themselves.
  void DigestRange(const CDataRange& range);

  const bool m_layoutOnly = false;
  std::vector<int> m_fds;  // the parts opened, in order (-1 for each part of a layout)
  // Descriptors of the writer's own over the source files copied from (-1: none could be had).
  std::vector<std::pair<const CDataAccess*, int>> m_sources;
  std::string m_folder;
  std::uint64_t m_handedIn = 0;
  bool m_menu = false;
  std::uint8_t m_titleSet = kClosedTitleSet;
  std::uint8_t m_partCounter = 0;
  bool m_finished = false;
  bool m_abandoned = false;
  // The SCR of the last pack placed (27 MHz), the VOB of its VOBU and whether that was a still cell's.
  std::uint64_t m_lastScr = 0;
  std::uint16_t m_lastVobId = 0;
  bool m_lastStillCell = false;
  // The clock of the newest VOBU's next pack.
  std::uint64_t m_clock = 0;
  std::deque<std::unique_ptr<QueuedVobu>> m_queue;
  std::size_t m_heldNavPacks = kHeldNavPacks;
  std::size_t m_forecastReach = kHeldNavPacks / 2;
  // The layout told ahead: the sector map holds it up to m_forecastThrough; the ranges left out that
  // were not handed in yet, and the first source sector where what came in left it (-1: none).
  std::int64_t m_forecastThrough = -1;
  std::deque<CSectorRange> m_forecast;
  std::int64_t m_forecastBrokenAt = -1;
  // The NAV packs written ahead of their distances, one a VOBU from m_aheadAt on up to the oldest one
  // held, and the oldest of them as written.
  std::size_t m_ahead = 0;
  std::uint64_t m_aheadAt = 0;
  std::uint32_t m_aheadFurthest = 0;
  std::unique_ptr<std::uint8_t[]> m_aheadNav;
  // The places of the oldest NAV packs written ahead (from m_aheadAt on, at most kAheadPlaces), of
  // which the first m_aheadAsked were asked of the disk; whether setting them has begun.
  std::deque<std::uint64_t> m_aheadPlaces;
  std::size_t m_aheadAsked = 0;
  bool m_settingAhead = false;
  // Output bytes copied or written whose write the disk is asked for once the NAV packs written ahead
  // in them are set.
  std::uint64_t m_deferredAt = 0;
  std::uint64_t m_deferredEnd = 0;
  std::vector<PendingRange> m_pending;
  CopyRun m_run;
  CSectorMap m_sectorMap;
  // The data set the sector map counts in and its last sector handed in (-1: none yet).
  const CVobData* m_material = nullptr;
  std::int64_t m_covered = -1;
  std::vector<std::uint8_t> m_buffer;
  std::vector<platform::WritePiece> m_pieces;
  // Output bytes copied one after the other that the disk was not asked to write yet.
  std::uint64_t m_writeBackAt = 0;
  std::uint64_t m_writeBackLength = 0;
  // Cleared when the system refused a copy: the rest of the domain goes through memory.
  bool m_copyInSystem = true;
  CDigest m_digest;
  // The materials handed in since Open, in their order (the digest names them by it), and the
  // identities of the source files, taken once each.
  std::vector<const CVobData*> m_digestMaterials;
  std::vector<std::pair<const CDataAccess*, std::optional<platform::FileIdentity>>> m_digestFiles;
};
