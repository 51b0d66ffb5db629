#pragma once
// VOB data sets: the picture and sound material of the disc model. A data set stands for one VOB file
// set and never changes its files: the VMG menus, the menus or the titles of one title set, a loose
// .vob file, one of the stock images the program carries, or an image built in memory during export.
// It keeps its files, the tested (or rebuilt) cell and VOBU tables, the source list of angle blocks
// built from them, its stream attributes and per-VOBU stream counters that its own thread fills in
// the background.
//
// Data sets are shared and reference counted by the cells that use them; they are deleted only by
// ReleaseUnused (and at exit). The registry of data sets is guarded by the scheduler's object lock.
//
// The bodies of CVobData are split by subject: VobData.cpp holds construction, the registry, the
// files and the project records; VobDataRecovery.cpp the test of the cell and VOBU tables against the
// material, their rebuild and the building of the angle blocks; VobDataScan.cpp the stream counters,
// the scan thread and the scheduler.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "Shared/DvdSector.h"
#include "Shared/DynArray.h"
#include "Shared/WorkerThread.h"
#include "Shared/dataAccess.h"

class CAngleBlockList;
class CSequentialReader;
class CNavRecords;
class CVobCell;
class CMessageSink;
class CProgressSink;
class CInStream;
class COutStream;
class CVobData;

// VTS numbers of data sets that are no VMG (0) or title set (1-99).
inline constexpr std::uint8_t kVobDataHolder = 253;   // empty holder (reads a state record to drop it)
inline constexpr std::uint8_t kVobDataLooseFile = 254;
inline constexpr std::uint8_t kVobDataMemory = 255;   // stock material or export image

// Scan states of a data set.
enum ScanState : std::int32_t {
  kScanIdle = 0,
  kScanPreliminary = 1,
  kScanExact = 2,
};

// Commands of the scan threads (kWorkerCommandQuit = 1, as for every worker). The scheduler starts a
// preliminary scan with the workers' start command, the same 3.
enum ScanCommand : std::int32_t {
  kScanCommandStop = 2,
  kScanCommandPreliminary = kWorkerCommandStart,
  kScanCommandExact = 4,
  kScanCommandWake = 5,  // looks again whether scans may go on (the end of a pause)
};

// VOBUs of every cell the preliminary scan counts.
inline constexpr std::uint32_t kPreliminaryScanVobus = 10;
// Sectors a scan reads at a time (256 KiB, a piece that stays in the processor's cache while it is
// counted): runs of whole VOBUs, or pieces of a long one. Half as many reads as 128 KiB ones cost a
// whole scan about 5 % less processor time; larger pieces gain no more.
inline constexpr std::uint32_t kScanRunSectors = 128;
// Sectors of one unit of the exact scan (2 MiB): the VOBUs it counts between two looks at its
// commands, read front to back in whole runs (a unit of one VOBU would read each VOBU on its own, in
// pieces that do not fill a run).
inline constexpr std::uint32_t kScanUnitSectors = 1024;
// Every how many VOBUs the table test reads the NAV pack.
inline constexpr std::uint32_t kTableTestStride = 1277;

// Names of the stock images.
inline constexpr const char* kStockEmptyPal = "Stock::Empty_Pal";
inline constexpr const char* kStockEmptyNtsc = "Stock::Empty_Ntsc";
inline constexpr const char* kStockMerge2Pal = "Stock::Merge_2_Pal";
inline constexpr const char* kStockMerge2Ntsc = "Stock::Merge_2_Ntsc";
// Stock cells: 0 blank PAL, 1 blank NTSC, 2-4 PAL merge menus with 2, 3, 4 buttons, 5-7 the NTSC ones.
inline constexpr int kStockCellCount = 8;

// Stream counts of one VOBU. Word 0: sectors of the VOBU (0 = not counted yet); words 1-8: sectors of
// audio streams 0-7; words 9-40: sectors of sub-picture streams 0-31. Counts saturate at 65535.
struct CStreamCounterEntry {
  static constexpr int kAudioWord = 1;
  static constexpr int kSubpictureWord = 9;
  static constexpr int kWordCount = 41;
  std::uint16_t m_words[kWordCount] = {};
};

// The per-VOBU counters of a data set, same index as its VOBU sector table.
class CStreamCounterTable {
public:
  // Record versions: 1 holds a 16-bit entry count, 2 (written now) a 32-bit one.
  static constexpr std::uint8_t kVersion = 2;

  CStreamCounterTable();
  // Codings 255, every entry cleared, seen counts 0, last counted VOBU -1.
  void Reset();
  // Entries sized to n, all cleared.
  void SetEntryCount(std::uint32_t n);
  bool Save(CMessageSink& sink, COutStream& out) const;
  // Reads a record; a table of more than maxEntries entries (the VOBUs of the data set it belongs
  // to), or any table without keepEntries (a record only judged), is read past and left empty.
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress, std::uint32_t maxEntries,
            bool keepEntries = true);

  std::uint8_t m_audioCodings[kMaxAudioStreams];
  CDynArray<CStreamCounterEntry> m_entries;
  std::atomic<std::int32_t> m_lastCounted{-1};
  std::uint8_t m_audioSeen = 0;
  std::uint8_t m_subpictureSeen = 0;
};

// A folder or file the user pointed to when a project named one that no longer exists.
struct CMovedPath {
  std::string m_named;
  std::string m_chosen;
};

// The places the user chose for missing VOB files while one project is read, so that the other sets
// of a moved folder follow the first one asked for. A choice serves only the reading that asked
// (the innermost scope of the thread) and only where the place the project names holds no such file
// now; outside a scope nothing is remembered.
class CMovedPathsScope {
public:
  CMovedPathsScope();
  ~CMovedPathsScope();
  CMovedPathsScope(const CMovedPathsScope&) = delete;
  CMovedPathsScope& operator=(const CMovedPathsScope&) = delete;

  // The reading's scope on this thread; null outside one.
  static CMovedPathsScope* Current();
  // Where the user said the folder or file named went; null when nobody was asked.
  const std::string* Find(const std::string& named) const;
  // Keeps the choice; a name asked for again takes the new place.
  void Remember(const std::string& named, const std::string& chosen);

private:
  std::vector<CMovedPath> m_moved;
  CMovedPathsScope* m_outer = nullptr;
};

// While it lives on a thread, the project reader there reads back a file just written from a disc:
// the VOB data sets its records name are the disc's own, found among the given ones by what each
// record says of its set (kind, place, size and tables), so that no VOB file is opened again and
// nothing is asked. A record that names none of them is refused. The reading keeps only what later
// records are judged by (angle blocks keep the number of their angles, not their cells): the model
// it builds is judged and dropped.
class CReadBackScope {
public:
  explicit CReadBackScope(const CDynArray<CVobData*>& dataSets);
  ~CReadBackScope();
  CReadBackScope(const CReadBackScope&) = delete;
  CReadBackScope& operator=(const CReadBackScope&) = delete;

  // The reading's scope on this thread; null outside one.
  static CReadBackScope* Current();
  // The data set a record describes; null when none of the given ones is it.
  CVobData* Find(const std::string& path, std::uint8_t vtsNumber, bool menu, std::uint64_t size, std::uint32_t cells,
                 std::uint32_t vobus) const;

private:
  std::vector<CVobData*> m_dataSets;
  CReadBackScope* m_outer = nullptr;
};

// Asks the user where a missing VOB file went: given the missing file's path, returns the chosen
// file's full path, or empty when the user refused. The shell installs one (a question box, then a
// file-open dialog filtered to "DVD vob file (*.vob)"); without one, nothing is asked and the open
// fails with "File %s is not found".
using MovedFilePrompt = std::function<std::string(const std::string& missingPath)>;
// What the shell's prompt shows: a warning box with Yes and No asking the question (the missing path
// in place of %s); Yes opens a file-open dialog with this filter and default extension, proposing the
// missing file's name, for an existing file only.
inline constexpr const char* kMovedFileQuestion = "File %s is not found. Would you like to browse for its new location?";
inline constexpr const char* kMovedFileFilter = "DVD vob file (*.vob)||";
inline constexpr const char* kMovedFileExtension = "vob";
void SetMovedFilePrompt(MovedFilePrompt prompt);
std::string PromptForMovedFile(const std::string& path);

// Orders cell addresses by their first sector.
bool LessByFirstSector(const CCellAddress* a, const CCellAddress* b);

// "VOB file <path>" of a set of one file, "VOB files <path>, <path>, ..." of a title set of several
// parts.
std::string VobFilesText(const CDataAccessSet& files);

// Why a read of a source VOB file at offset (bytes into that file) came short: the file holds fewer
// bytes now than when it was opened (cut since), or the system's reason (readError, errno; 0 when the
// read just ended early). Names the file and the sector.
std::string ReadFaultText(const CDataAccess& file, std::uint64_t offset, int readError);
// The same for a read of a set's files at offset (bytes into the set): the file that holds it is
// named; an offset past the set's files says so.
std::string ReadFaultText(const CDataAccessSet& files, std::uint64_t offset, int readError);

// The folder part of a path with a trailing '/', as the IFO readers pass folders.
std::string GetFolderOfPath(const std::string& path);

class CVobData : public CWorkerThread {
public:
  // Reference record versions: 0-2 hold 16-bit table counts, 3 (written now) 32-bit ones; versions 2
  // and 3 carry the state record.
  static constexpr std::uint8_t kRecordVersion = 3;
  static constexpr std::uint8_t kStateVersion = 1;

  // VMG (vtsNumber 0) or title set; folder ends with '/'. With a project stream the state record
  // that follows is read (or skipped when the set is already open). With ask, a missing folder, or a
  // folder without the set's first file, is asked for by that file's path through the moved-file
  // prompt. savedSize, when not 0, is the size of the files when the project was saved: files of
  // another size fail the open, naming the file that changed, before the state is read. The tables
  // are tested against the files whatever check says (the IFO readers set it, old project records
  // clear it) and rebuilt when they do not fit.
  static CVobData* OpenTitleSet(CMessageSink& sink, CInStream* project, const std::string& folder,
                                std::uint8_t vtsNumber, bool menu, const CStreamSet& streams,
                                const CCellAddressList& cells, const CVobuAddressList& vobus, bool check,
                                CProgressSink* progress, bool ask, std::uint64_t savedSize = 0);
  // A loose .vob file.
  static CVobData* OpenFile(CMessageSink& sink, CInStream* project, const std::string& path,
                            CProgressSink* progress, bool ask);
  // An export image; kept in g_memoryVobData and never scanned.
  static CVobData* CreateFromMemory(CMessageSink& sink, std::uint64_t size, const std::uint8_t* image);
  // Makes the four stock images into data sets once; true when they exist.
  static bool CreateStockMaterial();
  // Stock cell 0-7 (null before CreateStockMaterial or for another index).
  static CVobCell* GetStockCell(int index);

  ~CVobData() override;

  // Appends copies of the source list's blocks, each remembering its source cell as original.
  void CopyBlocksTo(CAngleBlockList& list, CProgressSink* progress = nullptr);

  void AddRef();
  // Every Release answers an AddRef; one more asserts in a debug build.
  void Release();
  std::uint32_t GetRefCount() const { return m_refCount; }
  // References from outside the data set's own source list.
  std::uint32_t GetOutsideRefCount() const;
  static int CountUnused();
  // Deletes every registered data set that nothing outside its own source list refers to.
  static void ReleaseUnused();

  std::uint8_t GetVtsNumber() const { return m_vtsNumber; }
  // The data set as a user knows it: "The VOB file set of VTS 2's title domain", "The VOB file set of
  // the VMG menu domain"; "A VOB file set" for one of no disc domain.
  std::string GetSourceName() const;
  bool IsStockMaterial() const { return m_stock; }
  // Whether the packs are a disc's own, read from its VOB files: not stock material, not a data set
  // made in memory (such as a still picture built here).
  bool HoldsDiscPacks() const;
  bool IsMenu() const { return m_menu != 0; }
  // The folder of a VMG or title set, the path of a loose file, the name of a stock image.
  const std::string& GetFolder() const { return m_path; }
  // Index of the VOBU starting at that sector, or of the last one starting before it; -1 when the
  // table is empty or the sector lies outside its first and last entries.
  int FindVobuIndex(std::uint32_t sector) const;

  const CDataAccessSet& GetFiles() const { return m_files; }
  std::uint64_t GetTotalSize() const { return m_files.GetSize(); }
  std::uint64_t GetSectorCount() const { return m_files.GetSize() / kSectorSize; }
  // Reads one sector into buffer (2048 bytes); false when fewer bytes were there.
  bool ReadSector(std::uint32_t sector, std::uint8_t* buffer) const;

  const CStreamSet& GetStreamSet() const { return m_streams; }
  bool HasGivenStreamSet() const { return m_streamSetGiven != 0; }
  // The cell counter, post-increment.
  std::uint16_t NextCellSequence() { return m_cellCounter++; }
  const CAngleBlockList& GetSourceList() const { return *m_sourceList; }
  CAngleBlockList& GetSourceList() { return *m_sourceList; }
  const CCellAddressList& GetCellAddresses() const { return m_cells; }
  const CVobuAddressList& GetVobuSectors() const { return m_vobus; }
  std::uint32_t GetVobuCount() const { return m_vobus.GetCount(); }

  // Table test, recovery and block building.
  // True when the tables fit the material; otherwise, when fault is given, what was wrong. The NAV
  // records it reads (of the cells' first and last VOBUs) are kept with the data set; the progress
  // moves through the cells as their NAV packs are read.
  bool TestTables(CMessageSink& sink, std::string* fault = nullptr, CProgressSink* progress = nullptr);
  // The part of the test that reads nothing: the tables inside the files, in order, without gaps,
  // and with cellStarts every cell starting with a VOBU (the cells are sorted by first sector).
  bool TestTableShape(std::string* fault = nullptr, bool cellStarts = true);
  // The NAV records of the NAV pack at that sector when the table test read them; else null. Every
  // cell of the set takes them instead of reading the NAV pack again: those built from the tables,
  // those a project load reads after the test, and the copies an edit's undo step keeps of either.
  std::shared_ptr<const CNavRecords> FindTestedNavRecords(std::uint32_t sector) const;
  bool RecoverCells(CMessageSink& sink, CProgressSink* progress);
  bool FindSegment(CMessageSink& sink, const CCellAddress& address, const CVobuAddressList& vobus,
                   CVobuAddressList& out) const;
  bool BuildAngleBlocks(CMessageSink& sink, CAngleBlockList& list, CProgressSink* progress);
  // A data set without an IFO takes the video standard of its first cell.
  void ApplyVideoStandardRule();

  // Stream sectors summed over the given VOBU sectors of a cell (extrapolated over uncounted VOBUs);
  // true when every VOBU was counted.
  bool GetStreamSectors(const CDynArray<std::uint32_t>& vobus, std::uint32_t audio[kMaxAudioStreams],
                        std::uint32_t subpictures[kMaxSubpictureStreams]);
  // Coding of audio stream i as last seen in a pack; 255 = not seen.
  std::uint8_t GetAudioCoding(int i) const;
  // Stops the scan (the counts so far stay) and waits until the scan thread took the command.
  void StopScan();
  void StartExactScan() { PostCommand(kScanCommandExact, 0); }

  // Values polled without the lock; a result may be one unit of work behind.
  ScanState GetScanState() const { return m_scanState.load(); }
  bool IsScanned() const { return m_scanned.load(); }
  std::int32_t GetBlocksPreScanned() const { return m_blocksPreScanned.load(); }
  std::int32_t GetExactScanPosition() const { return m_exactNext.load(); }
  std::int32_t GetLastCountedVobu() const { return m_counters.m_lastCounted.load(); }
  // Copy of one counter entry, under the object lock.
  CStreamCounterEntry GetCounterEntry(std::uint32_t vobu);

  // Reference record (with the state record for data sets of files).
  bool Save(CMessageSink& sink, COutStream& out);
  static CVobData* ReadArchive(CMessageSink& sink, CInStream& in, CProgressSink* progress);
  // State record: source list, counters and scan progress.
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* existing);
  static bool ReadArchivedState(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* data);

  // Sectors [first, end) of a VOBU: from its NAV pack to the next VOBU, to the end of the cell piece
  // that holds it, or to the tables' last sector, whichever comes first; never past the files. A
  // tail of the files that no table names is no part of any VOBU. {0, 0} for an index outside the
  // table.
  std::pair<std::uint64_t, std::uint64_t> GetVobuExtent(std::int32_t index) const;

protected:
  int Run() override;

private:
  friend class CVobDataScheduler;
  CVobData();  // empty holder, no files
  CVobData(CMessageSink& sink, CInStream* project, const std::string& folder, std::uint8_t vtsNumber, bool menu,
           const CStreamSet& streams, const CCellAddressList& cells, const CVobuAddressList& vobus, bool check,
           CProgressSink* progress, std::uint64_t savedSize);
  CVobData(CMessageSink& sink, CInStream* project, const std::string& path, CProgressSink* progress);
  CVobData(CMessageSink& sink, const std::string& name, std::uint64_t size, const std::uint8_t* image,
           const CStreamSet* streams);

  bool OpenVobFiles(CMessageSink& sink, const std::string& folder, std::uint8_t vtsNumber, bool menu);
  // Warns, rebuilds the tables from the material and builds the source list again.
  // fault: why the tables failed their test, told after the warning; empty when they passed.
  bool RecoverAndRebuild(CMessageSink& sink, CProgressSink* progress, const std::string& fault = std::string());
  // The test of tables read with a project's state record: true when they fit the files, or when
  // the files rebuild to them (an import recovered them from damaged material), told with the
  // recovery's warnings. Otherwise false, with an error that says whether the project file or a VOB
  // file is at fault.
  bool CheckSavedTables(CMessageSink& sink, CProgressSink* progress);
  // Rebuilds the tables from the material; true, with the warnings of a recovery (fault: why the
  // saved tables failed their test), when that gives the saved ones, which are kept either way.
  bool RecoversToSavedTables(CMessageSink& sink, CProgressSink* progress, const std::string& fault);
  // True, with an error naming the next part, when the tables of a title set reach past its parts
  // while its last part is full: that part is missing, and a rebuild would drop what lies in it.
  bool RefuseMissingLastPart(CMessageSink& sink);
  bool LoadState(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* existing, bool* hadState);
  bool WriteState(CMessageSink& sink, COutStream& out);
  void ResetCounters();
  // Orders the cell pieces for GetVobuExtent; the tables do not change afterwards.
  void PrepareVobuExtents();
  void StopAndJoin();
  void DoScanUnit();

  // The counts of one VOBU, made without the object lock and entered under it.
  struct CVobuTally {
    std::int32_t index = -1;
    bool skip = false;  // counted already (or outside the table): nothing to enter
    CStreamCounterEntry entry;
    std::uint8_t codings[kMaxAudioStreams] = {};
    std::uint8_t codingSeen = 0;  // bit a: codings[a] holds the coding of the last pack of stream a
  };
  static void CountPack(CVobuTally& tally, const std::uint8_t* packet, std::size_t size);
  // Counts the listed VOBUs in order (scan thread), reading their sectors in runs of up to
  // kScanRunSectors without the object lock. Before each read a waiting command ends the count.
  // readOn: a read may go on past the last listed VOBU (the exact scan counts what follows next).
  // Returns how many of the listed VOBUs were done; their tallies are in m_tallies.
  std::size_t ScanVobus(const std::int32_t* indexes, std::size_t count, bool readOn);
  // Enters the tallies up to count that are not entered yet (under the object lock, which the
  // caller holds).
  void EnterTallies(std::size_t count);
  std::uint32_t CountOwnCells() const;
  // Hands a new data set to the registry (a memory set to g_memoryVobData); null, with the set
  // deleted, when its construction reported an error or was canceled.
  static CVobData* Register(CMessageSink& sink, std::unique_ptr<CVobData> data, bool memory);

  // A preview stream may make and drop a private still cell on its own thread.
  std::atomic<std::uint32_t> m_refCount{0};
  std::atomic<std::uint16_t> m_cellCounter{0};
  CDataAccessSet m_files;
  std::string m_path;
  std::uint8_t m_vtsNumber = kVobDataHolder;
  std::uint8_t m_menu = 0;
  std::uint8_t m_streamSetGiven = 0;
  bool m_stock = false;  // one of the stock images
  CStreamSet m_streams;
  CCellAddressList m_cells;
  CVobuAddressList m_vobus;
  std::unique_ptr<CAngleBlockList> m_sourceList;
  // Of the cells' first and last VOBUs, the NAV records the table test read, by ascending sector;
  // written while the data set is made, read from any thread afterwards (nothing changes them).
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const CNavRecords>>> m_testedNav;
  // The cell pieces by first sector, and the end of the last sector the tables name.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> m_pieces;
  std::uint64_t m_tableEnd = 0;

  // Owned by the scan thread: its reader (open while the thread has work), read buffer and tallies.
  std::unique_ptr<CSequentialReader> m_scanReader;
  std::vector<std::uint8_t> m_scanBuffer;
  std::uint64_t m_scanHeld = 0, m_scanHeldEnd = 0;  // the sectors the read buffer holds
  std::vector<CVobuTally> m_tallies;
  std::size_t m_talliesEntered = 0;

  CStreamCounterTable m_counters;
  std::atomic<ScanState> m_scanState{kScanIdle};
  std::atomic<bool> m_scanned{false};
  std::atomic<std::int32_t> m_blocksPreScanned{0};
  std::atomic<std::int32_t> m_exactNext{0};
  // An exact scan was asked for and has not ended or been stopped (a preliminary scan may interrupt it).
  std::atomic<bool> m_exactWanted{false};
};

// The thread that lets one data set at a time run its preliminary scan, in registration order. Its
// object lock guards the registry g_vobDataSets.
//
// Lock rule: the scheduler holds the registry lock while it sends a data set the start command and
// waits for the reply, so that ReleaseUnused (which deletes data sets under the same lock) cannot
// delete the set it talks to. A scan thread therefore never takes the registry lock; it answers after
// at most one unit of work, and only posts to the scheduler (Kick), which takes no lock.
class CVobDataScheduler : public CWorkerThread {
public:
  enum Command : std::int32_t {
    kCommandPause = 2,
    kCommandPick = 3,
  };

  CVobDataScheduler() = default;
  // Pauses and stops the thread, clears the stock cells and deletes every data set.
  ~CVobDataScheduler() override;

  // Posts "pick the next data set" (starting the thread when needed).
  static void Kick();
  // Appends a data set to the registry under the lock, then kicks.
  static void Enqueue(CVobData* data);
  // Empties g_stockCells and clears g_stockCreated.
  static void ClearStockCells();
  // While one is held, no data set starts its preliminary scan: a long operation that registers
  // data sets (an import) keeps the machine to itself, and the scans start when the last hold ends.
  class CHold {
  public:
    CHold();
    ~CHold();
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
  };
  // While one is held, no scan reads anything: a scan running stops after the read it is in and
  // goes on where it stopped when the last pause ends; none starts meanwhile. Work that reads the
  // whole disc itself and needs no count (an export) has the disc to itself.
  class CPause {
  public:
    CPause();
    ~CPause();
    CPause(const CPause&) = delete;
    CPause& operator=(const CPause&) = delete;

  private:
    CHold m_hold;
  };
  static bool ScansPaused();
  // The registry lock.
  CCritSec& GetLock() { return m_objectLock; }
  // Stops the thread and deletes every data set (the end of the program; also used by tests).
  void Shutdown();

protected:
  int Run() override;

private:
  enum State : std::int32_t { kIdle, kPicking };
  std::atomic<State> m_state{kIdle};
  std::atomic<std::int32_t> m_holds{0};
  std::atomic<std::int32_t> m_pauses{0};
};

extern COwningArray<CVobData> g_vobDataSets;
extern COwningArray<CVobData> g_memoryVobData;
extern CDynArray<CVobCell*> g_stockCells;
extern bool g_stockCreated;
extern CVobDataScheduler g_vobDataScheduler;
