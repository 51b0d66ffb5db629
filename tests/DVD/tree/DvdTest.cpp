// The disc root: the test discs imported and exported whole (libdvdread, lsdvd and the BUPs agree with
// the source), the project record, damaged and cancelled imports and exports, and the change notices.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::LsdvdReport;
using testsupport::ReadFileBytes;
using Bytes = std::vector<std::uint8_t>;

using dvdtest::WalkDisc;

namespace {

// Every file of a folder with its bytes.
std::map<std::string, Bytes> FolderBytes(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  return files;
}

std::vector<std::string> IfoNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".IFO") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Cancels when asked after the given number of steps were reported.
class CancelAfter : public CProgressSink {
public:
  explicit CancelAfter(std::uint64_t steps) : m_steps(steps) {}
  // A step is any move of the bar forward, by Advance or by SetPosition.
  void Advance(std::uint64_t amount) override {
    CProgressSink::Advance(amount);
    if (amount > 0) ++m_seen;
  }
  void SetPosition(std::uint64_t position) override {
    if (position > m_position) ++m_seen;
    CProgressSink::SetPosition(position);
  }
  bool IsCancelled() override { return m_seen >= m_steps; }

private:
  std::uint64_t m_steps;
  std::uint64_t m_seen = 0;
};

// Waits until the background scans of every data set the disc plays have finished.
bool WaitForScans(const CDvd& dvd) {
  std::vector<const CAngleBlockList*> lists{&dvd.GetVmg().GetMenuBlocks()};
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    lists.push_back(&dvd.GetVts(i)->GetMenuBlocks());
    lists.push_back(&dvd.GetVts(i)->GetTitleBlocks());
  }
  return vobtest::WaitForScans(lists);
}

class Recorder : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    kinds.push_back(change->kind);
    return 0;
  }
  std::vector<std::uint32_t> kinds;
};

class DvdTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

// Each test disc imported and exported: every IFO opens in libdvdread, every BUP equals its IFO, lsdvd
// reports the same titles, chapters, lengths, cells and streams, and the source folder is untouched.
// Saved, loaded and exported again, the IFOs are byte-identical to the direct export.
TEST_F(DvdTest, TestDiscsImportExportSaveAndLoad) {
  int checked = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    SCOPED_TRACE(disc);
    testsupport::TempDir temp;
    const fs::path source = testsupport::DiscDir(disc);
    const auto before = FolderBytes(source);

    CMessageSink sink;
    CDvd dvd;
    // Given without the trailing separator: the same files are read.
    ASSERT_TRUE(dvd.ImportFolder(sink, source.string(), nullptr));
    EXPECT_FALSE(sink.m_error);
    const fs::path out = temp / "direct" / "VIDEO_TS";
    fs::create_directories(out);
    ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_FALSE(sink.m_error);

    EXPECT_EQ(IfoNames(out), IfoNames(source));
    for (const std::string& name : IfoNames(out)) {
      SCOPED_TRACE(name);
      fs::path bup = out / name;
      bup.replace_extension(".BUP");
      EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(bup));
    }
    const testsupport::DvdReadDisc reader(out.parent_path());
    ASSERT_TRUE(reader);
    for (std::uint32_t i = 0; i <= dvd.GetVtsCount(); ++i) {
      const testsupport::IfoHandle ifo = reader.Open(static_cast<int>(i));
      EXPECT_TRUE(ifo) << "IFO " << i;
    }
    EXPECT_EQ(LsdvdReport(out.parent_path()), LsdvdReport(source.parent_path()));
    const std::vector<std::string> walk = WalkDisc(source.parent_path());
    EXPECT_GT(std::count_if(walk.begin(), walk.end(), [](const std::string& l) { return l.find(" cell ") != l.npos; }), 1);
    EXPECT_EQ(WalkDisc(out.parent_path()), walk);
    if (std::getenv("QUILLMOOR_SHOW_WALK"))
      for (const std::string& line : walk) std::printf("%s\n", line.c_str());
    EXPECT_EQ(FolderBytes(source), before);

    // The project record: saved, loaded, saved again it is the same; exported, the IFOs are those
    // of the direct export.
    ASSERT_TRUE(WaitForScans(dvd));
    CMemoryOutStream saved;
    ASSERT_TRUE(dvd.Save(sink, saved, nullptr));
    CDvd loaded;
    CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
    ASSERT_TRUE(loaded.Load(sink, in, nullptr));
    CMemoryOutStream again;
    ASSERT_TRUE(loaded.Save(sink, again, nullptr));
    EXPECT_EQ(again.GetBytes(), saved.GetBytes());
    const fs::path fromProject = temp / "project" / "VIDEO_TS";
    fs::create_directories(fromProject);
    ASSERT_TRUE(loaded.ExportFolder(sink, fromProject.string(), false, nullptr, true));
    for (const std::string& name : IfoNames(out)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFileBytes(fromProject / name), ReadFileBytes(out / name));
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

// Two projects in one process: what the first one holds open or found moved does not decide what the
// second one reads. A folder whose disc was deleted and another copied in its place while the first
// project reads the old files, and the old place of a folder the first project's reading found moved
// (with a disc copied there since), are imported by the second project from the files there now:
// without an error or a warning, and exported as the disc there is.
TEST_F(DvdTest, ASecondProjectReadsTheDiscThatIsInTheFolderNow) {
  if (!testsupport::DiscPresent("pal_simple") || !testsupport::DiscPresent("pal_languages"))
    GTEST_SKIP() << "no test disc";
  struct Case {
    const char* name;
    // What the first project does with the disc at folder, in temp; it is kept open until the end.
    std::function<void(CDvd& first, const fs::path& folder, const fs::path& temp)> first;
  };
  const Case cases[] = {
      {"the disc replaced while the first project reads it",
       [](CDvd& first, const fs::path& folder, const fs::path&) {
         CMessageSink sink;
         ASSERT_TRUE(first.ImportFolder(sink, folder.string(), nullptr));
         fs::remove_all(folder);
       }},
      {"the first project's disc found moved",
       [](CDvd& first, const fs::path& folder, const fs::path& temp) {
         CMemoryOutStream saved;
         {
           CDvd imported;
           CMessageSink sink;
           ASSERT_TRUE(imported.ImportFolder(sink, folder.string(), nullptr));
           ASSERT_TRUE(WaitForScans(imported));
           ASSERT_TRUE(imported.Save(sink, saved, nullptr));
         }
         CVobData::ReleaseUnused();
         const fs::path moved = temp / "moved" / "VIDEO_TS";
         fs::create_directories(moved.parent_path());
         fs::rename(folder, moved);
         testsupport::ScopedMovedFilePrompt prompt(
             [&](const std::string&) { return (moved / "VIDEO_TS.VOB").string(); });
         CMessageSink sink;
         CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
         ASSERT_TRUE(first.Load(sink, in, nullptr));
         EXPECT_FALSE(sink.m_error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path folder = testsupport::CopyDisc("pal_simple", temp / "disc" / "VIDEO_TS");
    CDvd first;
    c.first(first, folder, temp.Path());
    if (HasFatalFailure()) return;
    testsupport::CopyDisc("pal_languages", folder);
    CDvd second;
    CMessageSink sink;
    ASSERT_TRUE(second.ImportFolder(sink, folder.string(), nullptr));
    EXPECT_FALSE(sink.m_error || sink.m_warning) << *sink.GetMessages()[sink.GetMessages().GetCount() - 1]->text;
    const fs::path out = temp / "out" / "VIDEO_TS";
    fs::create_directories(out);
    ASSERT_TRUE(second.ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_EQ(LsdvdReport(out.parent_path()), LsdvdReport(testsupport::DiscDir("pal_languages").parent_path()));
    EXPECT_EQ(WalkDisc(out.parent_path()), WalkDisc(testsupport::DiscDir("pal_languages").parent_path()));
  }
  CVobData::ReleaseUnused();
}

// Damaged copies of a disc: each gives its reader's message, never a crash, and leaves the source
// files as they were. A refused import leaves the empty disc; a missing VOB is replaced by blank
// cells with a warning, and the import goes on.
TEST_F(DvdTest, DamagedDiscsGiveTheirMessages) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    bool imported;
    std::uint32_t type;
    const char* message;
    // An error that names the file: its text after the disc folder's path and "/".
    const char* fileError = nullptr;
  };
  auto cut = [](const char* file, std::size_t size) {
    return [=](const fs::path& dir) {
      Bytes bytes = ReadFileBytes(dir / file);
      bytes.resize(size);
      testsupport::WriteFileBytes(dir / file, bytes);
    };
  };
  const Case cases[] = {
      {"VMG IFO of 2047 bytes", cut("VIDEO_TS.IFO", 2047), false, LOG_ERROR, "Bad file size.",
       "VIDEO_TS.IFO is damaged; the disc cannot be read."},
      {"VTS IFO of 2047 bytes", cut("VTS_01_0.IFO", 2047), false, LOG_ERROR, "Bad file size",
       "VTS_01_0.IFO is damaged; the title set cannot be read."},
      {"VTS IFO removed", [](const fs::path& dir) { fs::remove(dir / "VTS_01_0.IFO"); }, false, LOG_INFO,
       "can't load VTS 1", "VTS_01_0.IFO: No such file or directory"},
      {"PGCIT beyond the file",
       [](const fs::path& dir) {
         Bytes ifo = ReadFileBytes(dir / "VTS_01_0.IFO");
         PutBigEndian32(ifo.data() + 28, 200);  // the IFO claims 201 sectors
         PutBigEndian32(ifo.data() + 12, 100000);
         PutBigEndian32(ifo.data() + 204, 150);
         testsupport::WriteFileBytes(dir / "VTS_01_0.IFO", ifo);
       },
       false, LOG_INFO, "can't load VTS 1", "VTS_01_0.IFO is damaged; the title set cannot be read."},
      {"title VOB removed", [](const fs::path& dir) { fs::remove(dir / "VTS_01_1.VOB"); }, true, LOG_WARNING,
       "Can't open title set vob - will substitute blanks."},
      {"menu VOB removed", [](const fs::path& dir) { fs::remove(dir / "VTS_01_0.VOB"); }, true, LOG_WARNING,
       "Can't open title set menu vob - will substitute blanks."},
      // The cells after the cut are missing from the rebuilt tables: the PGC that plays them is named.
      {"title VOB cut", [&](const fs::path& dir) { cut("VTS_01_1.VOB", 2048 * 40)(dir); }, true, LOG_WARNING,
       "Cell #2 of VTS 1/PGC 1 uses vobus (vobID=1, cellID=2) not present in vob file. Substituting blank cell "
       "instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path dir = testsupport::CopyDisc("pal_menus", temp / "VIDEO_TS");
    c.damage(dir);
    const auto before = FolderBytes(dir);
    CMessageSink sink;
    CDvd dvd;
    EXPECT_EQ(dvd.ImportFolder(sink, dir.string() + "/", nullptr), c.imported);
    EXPECT_TRUE(sink.HasMessage(c.type, c.message));
    if (c.fileError) {
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, (dir / c.fileError).string()));
    }
    if (!c.imported) {
      EXPECT_EQ(dvd.GetVtsCount(), 1u);
    }
    EXPECT_EQ(FolderBytes(dir), before);
  }
  CMessageSink sink;
  CDvd dvd;
  EXPECT_FALSE(dvd.ImportFolder(sink, "/nonexistent/disc", nullptr));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Path to DVD does not exist."));
  EXPECT_EQ(dvd.GetVtsCount(), 1u);
}

// Damage in a table a reader of the disc cannot do without (libdvdread refuses most of these discs,
// and reads the others with links and chapters that lead nowhere) is named at import in a warning
// with the table and the title set, and the disc is read all the same; where the import rebuilds or
// replaces the table, the export opens in libdvdread.
TEST_F(DvdTest, DamagedTablesAreNamedAtImport) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  constexpr std::size_t kTitleSearchField = 196, kAttributeTableField = 208;  // VMGI_MAT
  constexpr std::size_t kPttField = 0xC8, kPgcitField = 0xCC;                 // VTSI_MAT
  constexpr std::size_t kTitleVobuMapField = testsupport::kIfoTitleVobuMap;
  constexpr std::size_t kMenuVobuMapField = testsupport::kIfoMenuVobuMap;
  constexpr std::size_t kVmgMenuField = 0xC8, kVtsMenuField = 0xD0;          // VMGM_PGCI_UT / VTSM_PGCI_UT
  constexpr std::size_t kPgcNextLink = 0x9C, kPgcPreviousLink = 0x9E, kPgcGoUpLink = 0xA0;  // in a PGC
  auto table = [](Bytes& ifo, std::size_t field) { return ifo.data() + std::size_t(GetBigEndian32(ifo.data() + field)) * 2048; };
  // The first PGC of the first language unit of a menu table.
  auto firstMenuPgc = [&](Bytes& ifo, std::size_t field) {
    std::uint8_t* unit = table(ifo, field) + GetBigEndian32(table(ifo, field) + 12);
    return unit + GetBigEndian32(unit + 12);
  };
  // TT_SRPT entry k (from 0), and a PTT entry's program (after its PGC).
  constexpr std::size_t kTitleSetOfTitle = 6, kTitleOfTitle = 7, kPttProgram = 2;
  auto title = [&](Bytes& ifo, std::size_t k) { return table(ifo, kTitleSearchField) + 8 + 12 * k; };
  auto tableOffset = [](const Bytes& ifo, std::size_t field) { return std::size_t(GetBigEndian32(ifo.data() + field)) * 2048; };
  struct Case {
    const char* name;
    int ifo;  // the IFO damaged, with its BUP: 0 the VMG's, n title set n's
    std::function<void(Bytes&)> damage;
    std::string warning;  // a part of one warning
    bool exportOpens;
    bool readerRefuses = true;
    bool playsAsSource = false;  // the repaired disc exports to what lsdvd reads of the source
    const char* exportRefused = nullptr;  // a part of the error of an export that refuses the disc
    const char* notWarned = nullptr;      // a part of a warning the damage does not give
  };
  const Case cases[] = {
      // Title set 2 of pal_menus ends in its title VOBU map of 8 entries (36 bytes).
      {"VTS_VOBU_ADMAP cut inside", 2, [&](Bytes& ifo) { ifo.resize(tableOffset(ifo, kTitleVobuMapField) + 20); },
       "VTS 2: the VOBU address map of the titles (VTS_VOBU_ADMAP) is cut short by the end of VTS_02_0.IFO (20 of its "
       "36 bytes are there); its 4 whole entries of 8 were read, the export writes it whole.",
       true, true, true},
      {"VTS_VOBU_ADMAP without its last byte", 2,
       [&](Bytes& ifo) { ifo.resize(tableOffset(ifo, kTitleVobuMapField) + 35); },
       "VTS 2: the VOBU address map of the titles (VTS_VOBU_ADMAP) is cut short by the end of VTS_02_0.IFO (35 of its "
       "36 bytes are there); its 7 whole entries of 8 were read",
       true, true, true},
      {"VTS IFO without its last byte", 2, [](Bytes& ifo) { ifo.pop_back(); },
       "VTS 2: VTS_02_0.IFO ends 1 byte(s) before its last sector does; its last table, the VOBU address map of the "
       "titles (VTS_VOBU_ADMAP), is whole and was read; the export writes the file whole.",
       true, true, true},
      // libdvdread does not read VIDEO_TS.IFO's VOBU map; the import used to refuse the disc.
      {"VMGM_VOBU_ADMAP cut inside", 0, [&](Bytes& ifo) { ifo.resize(tableOffset(ifo, kMenuVobuMapField) + 8); },
       "VMG: the VOBU address map of the menus (VMGM_VOBU_ADMAP) is cut short by the end of VIDEO_TS.IFO (8 of its 16 "
       "bytes are there); its 1 whole entries of 3 were read, the export writes it whole.",
       true, false, true},
      {"TT_SRPT ending at its header", 0, [&](Bytes& ifo) { PutBigEndian32(table(ifo, kTitleSearchField) + 4, 7); },
       "VMG: the title search table (TT_SRPT) claims 8 bytes where its 3 titles take 44; all of them were read, the "
       "export writes it anew.",
       true},
      // libdvdread reads only the first title of this one.
      {"TT_SRPT ending inside its second title", 0,
       [&](Bytes& ifo) { PutBigEndian32(table(ifo, kTitleSearchField) + 4, 30); },
       "VMG: the title search table (TT_SRPT) claims 31 bytes where its 3 titles take 44;", true, false},
      {"PGC link past the list", 1,
       [&](Bytes& ifo) {
         std::uint8_t* pgcit = table(ifo, kPgcitField);
         PutBigEndian16(pgcit + GetBigEndian32(pgcit + 12) + kPgcNextLink, 7);
       },
       "VTS 1: in the program chain table (VTS_PGCIT), PGC 1's next link names PGC 7 of 2; it is kept as read.", true,
       false},
      {"chapter naming PGC 0", 1,
       [&](Bytes& ifo) {
         std::uint8_t* ptt = table(ifo, kPttField);
         PutBigEndian16(ptt + GetBigEndian32(ptt + 8), 0);
       },
       "VTS 1: in the title table (VTS_PTT_SRPT), chapter(s) 1 of title 1 name PGC 0; they are kept as read.", false,
       false, false, "VTS 1, title 1 can't be written"},
      // Links, VMG titles and chapters that lead nowhere are named, each with its table and entry.
      {"VMG menu PGC link past the list", 0,
       [&](Bytes& ifo) { PutBigEndian16(firstMenuPgc(ifo, kVmgMenuField) + kPgcNextLink, 9); },
       "VMG: in the menu table (VMGM_PGCI_UT), language unit 1: PGC 1's next link names PGC 9 of 1; it is kept as "
       "read.",
       true, false},
      {"title PGC previous link of 0xFFFF", 1,
       [&](Bytes& ifo) {
         std::uint8_t* pgcit = table(ifo, kPgcitField);
         PutBigEndian16(pgcit + GetBigEndian32(pgcit + 12) + kPgcPreviousLink, 0xFFFF);
       },
       "VTS 1: in the program chain table (VTS_PGCIT), PGC 1's previous link names PGC 65535 of 2; it is kept as "
       "read.",
       true, false},
      {"title PGC go-up link past the list", 1,
       [&](Bytes& ifo) {
         std::uint8_t* pgcit = table(ifo, kPgcitField);
         PutBigEndian16(pgcit + GetBigEndian32(pgcit + 12) + kPgcGoUpLink, 7);
       },
       "VTS 1: in the program chain table (VTS_PGCIT), PGC 1's go-up link names PGC 7 of 2; it is kept as read.",
       true, false},
      // As a go-up link of a menu, 0xFFFF names no PGC.
      {"menu PGC next and go-up links of 0xFFFF", 1,
       [&](Bytes& ifo) {
         PutBigEndian16(firstMenuPgc(ifo, kVtsMenuField) + kPgcNextLink, 0xFFFF);
         PutBigEndian16(firstMenuPgc(ifo, kVtsMenuField) + kPgcGoUpLink, 0xFFFF);
       },
       "VTS 1: in the menu table (VTSM_PGCI_UT), language unit 1: PGC 1's next link names PGC 65535 of 2; it is kept "
       "as read.",
       true, false, false, nullptr, "go-up link"},
      {"VMG title naming a missing title set", 0, [&](Bytes& ifo) { title(ifo, 2)[kTitleSetOfTitle] = 5; },
       "VMG: in the title search table (TT_SRPT), title 3 names VTS 5 of 2; it is kept as read.", false, false,
       false, "VMG title 3 refers to VTS 5 while only 2 title sets are available."},
      {"VMG title naming title set 0", 0, [&](Bytes& ifo) { title(ifo, 0)[kTitleSetOfTitle] = 0; },
       "VMG: in the title search table (TT_SRPT), title 1 names VTS 0 of 2; it is kept as read.", false, false},
      // The zeros after the 3 titles of the table's sector read as 57 titles naming VTS 0.
      {"60 VMG titles", 0,
       [&](Bytes& ifo) {
         PutBigEndian16(table(ifo, kTitleSearchField), 60);
         PutBigEndian32(table(ifo, kTitleSearchField) + 4, 8 + 12 * 60 - 1);
       },
       "VMG: in the title search table (TT_SRPT), 7 more titles name no title of the disc; they are kept as read.",
       false, false, false, nullptr, "title 54 names"},
      {"VMG title naming a missing title", 0, [&](Bytes& ifo) { title(ifo, 1)[kTitleOfTitle] = 9; },
       "VMG: in the title search table (TT_SRPT), title 2 names title 9 of VTS 1, which has 2; it is kept as read.",
       false, false},
      {"chapter naming a program past its PGC", 1,
       [&](Bytes& ifo) {
         std::uint8_t* ptt = table(ifo, kPttField);
         PutBigEndian16(ptt + GetBigEndian32(ptt + 8) + kPttProgram, 50);
       },
       "VTS 1: in the title table (VTS_PTT_SRPT), chapter(s) 1 of title 1 name a program past the 3 of PGC 1; they "
       "are kept as read.",
       false, false, false, "VTS 1, title 1 can't be written"},
      {"VTS_ATRT missing", 0, [](Bytes& ifo) { PutBigEndian32(ifo.data() + kAttributeTableField, 0); },
       "VMG: the title set attribute table (VTS_ATRT) is missing; the export writes it anew.", true},
      {"VTS_ATRT with the attributes of VTS 2 past the end", 0,
       [&](Bytes& ifo) { PutBigEndian32(table(ifo, kAttributeTableField) + 12, 0x00FFFFF0); },
       "VMG: the title set attribute table (VTS_ATRT) is damaged: the attributes of VTS 2 lie past the end of the "
       "file; it is not used, the export writes it anew.",
       true},
      {"VTS_ATRT of 65535 title sets", 0, [&](Bytes& ifo) { PutBigEndian16(table(ifo, kAttributeTableField), 0xFFFF); },
       "the offsets of its 65535 title sets run past the end of the file", true},
      {"TT_SRPT missing", 0, [](Bytes& ifo) { PutBigEndian32(ifo.data() + kTitleSearchField, 0); },
       "VMG: the title search table (TT_SRPT) lists no titles; it was made anew from the ", true},
      {"TT_SRPT claiming 16 MiB", 0, [&](Bytes& ifo) { PutBigEndian32(table(ifo, kTitleSearchField) + 4, 0x00FFFFFF); },
       "VMG: the title search table (TT_SRPT) claims 16777216 bytes where the file has ", true},
      {"VTS_PTT_SRPT missing", 2, [](Bytes& ifo) { PutBigEndian32(ifo.data() + kPttField, 0); },
       "VTS 2: the title table (VTS_PTT_SRPT) is missing; the title set is read without titles.", false},
      {"VTS_PTT_SRPT without titles", 2, [&](Bytes& ifo) { PutBigEndian16(table(ifo, kPttField), 0); },
       "VTS 2: the title table (VTS_PTT_SRPT) lists no titles.", false},
      {"VTS_PGCIT missing", 2, [](Bytes& ifo) { PutBigEndian32(ifo.data() + kPgcitField, 0); },
       "VTS 2: the program chain table (VTS_PGCIT) is missing; the title set is read without program chains.",
       false},
  };
  auto warned = [](const CMessageSink& sink, const std::string& part) {
    for (const CLogMessage* m : sink.GetMessages())
      if (m && m->type == LOG_WARNING && m->text && m->text->find(part) != std::string::npos) return true;
    return false;
  };
  auto texts = [](const CMessageSink& sink) {
    std::string all;
    for (const CLogMessage* m : sink.GetMessages())
      if (m && m->text) all += *m->text + "\n";
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path dir = testsupport::CopyDisc("pal_menus", temp / "disc" / "VIDEO_TS");
    for (const char* extension : {".IFO", ".BUP"}) {
      fs::path file = dir / testsupport::IfoName(c.ifo);
      file.replace_extension(extension);
      Bytes bytes = ReadFileBytes(file);
      c.damage(bytes);
      testsupport::WriteFileBytes(file, bytes);
    }
    {
#if defined(__SANITIZE_ADDRESS__)
      // libdvdread loses what it allocated for a VTS_ATRT it then refuses.
      const __lsan::ScopedDisabler readerLeaks;
#endif
      const testsupport::DvdReadDisc reader(dir.parent_path());
      if (c.readerRefuses) {
        EXPECT_FALSE(reader.Open(c.ifo)) << "libdvdread reads the damaged disc";
      }
    }
    CMessageSink sink;
    CDvd dvd;
    ASSERT_TRUE(dvd.ImportFolder(sink, dir.string(), nullptr));
    EXPECT_TRUE(warned(sink, c.warning)) << texts(sink);
    if (c.notWarned) {
      EXPECT_FALSE(warned(sink, c.notWarned)) << texts(sink);
    }
    if (c.warning.find("kept as read") != std::string::npos) {
      // What leads nowhere is named again when the project is opened.
      CMemoryOutStream saved;
      ASSERT_TRUE(dvd.Save(sink, saved, nullptr));
      CMessageSink loadSink;
      CDvd loaded;
      CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
      ASSERT_TRUE(loaded.Load(loadSink, in, nullptr));
      EXPECT_TRUE(warned(loadSink, c.warning)) << texts(loadSink);
    }
    if (c.exportRefused) {
      // Kept as read, the disc cannot be written until the user mends it: the export names the title.
      const fs::path out = temp / "out";
      fs::create_directory(out);
      CMessageSink exportSink;
      EXPECT_FALSE(dvd.ExportFolder(exportSink, out.string(), false, nullptr, true));
      EXPECT_NE(texts(exportSink).find(c.exportRefused), std::string::npos) << texts(exportSink);
    }
    if (!c.exportOpens) continue;
    const fs::path out = temp / "out";
    fs::create_directory(out);
    ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    const testsupport::DvdReadDisc reader(out);
    for (std::uint32_t i = 0; i <= dvd.GetVtsCount(); ++i) EXPECT_TRUE(reader.Open(static_cast<int>(i))) << "IFO " << i;
    if (c.playsAsSource) {
      EXPECT_EQ(LsdvdReport(out), LsdvdReport(testsupport::DiscDir("pal_menus").parent_path()));
    }
  }
}

// A cancel after the first title set of an export leaves no VMG IFO, so lsdvd does not read the
// folder as a disc; a cancel during an import leaves the empty disc and the sink's cancel mark.
TEST_F(DvdTest, CancelledExportAndImport) {
  if (!testsupport::DiscPresent("multiangle")) GTEST_SKIP() << "no test disc";
  const fs::path source = testsupport::DiscDir("multiangle");
  CMessageSink sink;
  CDvd dvd;
  ASSERT_TRUE(dvd.ImportFolder(sink, source.string(), nullptr));
  testsupport::TempDir temp;
  CancelAfter cancel(1);
  CMessageSink exportSink;
  EXPECT_FALSE(dvd.ExportFolder(exportSink, temp.Path().string(), false, &cancel, true));
  EXPECT_TRUE(exportSink.m_canceled);
  EXPECT_FALSE(fs::exists(temp / "VIDEO_TS.IFO"));
  EXPECT_NE(testsupport::RunCommand("lsdvd '" + temp.Path().string() + "' >/dev/null 2>&1"), 0);

  CancelAfter early(1);
  CMessageSink importSink;
  CDvd cancelled;
  EXPECT_FALSE(cancelled.ImportFolder(importSink, source.string(), &early));
  EXPECT_TRUE(importSink.m_canceled);
  EXPECT_EQ(cancelled.GetVtsCount(), 1u);
}

TEST_F(DvdTest, RootRecordVersionsAndLimits) {
  CMessageSink sink;
  CDvd dvd;
  CMemoryOutStream out;
  ASSERT_TRUE(dvd.Save(sink, out, nullptr));
  const std::string record = out.GetBytes();
  ASSERT_GE(record.size(), 3u);
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record[1], 0);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    const char* warning = nullptr;
  };
  std::string version1 = record;
  version1.erase(1, 1);
  version1[0] = 1;
  std::string version0 = record;
  version0[0] = 0;
  std::string version3 = record;
  version3[0] = 3;
  const Case cases[] = {
      {"version 2", record, true},
      {"version 1 without the extra byte", version1, true},
      {"version 0", version0, false},
      {"version 3", version3, false},
      {"three bytes after the last record", record + "abc", true,
       "The project file holds 3 bytes after its last record; they were ignored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink loadSink;
    CDvd loaded;
    CMemoryInStream in(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(loaded.Load(loadSink, in, nullptr), c.loads);
    if (!c.loads) {
      // A first byte that is no project version: the file is said to be no project.
      EXPECT_TRUE(loadSink.HasMessage(
          LOG_ERROR, FormatText("The file is no project file of this program: it does not begin with a project "
                                "record (its first byte is %u, a project's is 1 to 2).",
                                unsigned(std::uint8_t(c.bytes[0])))));
    }
    EXPECT_EQ(loadSink.m_warning, c.warning != nullptr);
    if (c.warning) {
      EXPECT_TRUE(loadSink.HasMessage(LOG_WARNING, c.warning));
    }
    EXPECT_EQ(loaded.GetVtsCount(), 1u);
  }
}

TEST_F(DvdTest, TreeAnswersCopiesAndNotices) {
  CDvd dvd;
  EXPECT_EQ(dvd.GetVtsCount(), 1u);
  EXPECT_TRUE(dvd.IsEditable());
  EXPECT_TRUE(dvd.GetFlags() & NODE_FLAG_MODIFIED);
  EXPECT_EQ(dvd.GetChild(0), &dvd.GetVmg());
  EXPECT_EQ(dvd.IndexOfChild(&dvd.GetVmg()), -1);
  EXPECT_EQ(dvd.IndexOfChild(dvd.GetVts(0)), 0);
  EXPECT_EQ(dvd.GetChildName(1), "Video Title Set 1");
  // The last title set cannot go.
  EXPECT_FALSE(dvd.DeleteVts(0));

  Recorder recorder;
  dvd.SetChangeListener(&recorder);
  dvd.SetEditable(false);
  dvd.AddVtsCopy(*dvd.GetVts(0));
  dvd.AddVtsCopy(*dvd.GetVts(0));
  dvd.GetVmg().GetVmgTitles().AddEntry({1, 0});
  dvd.GetVmg().GetVmgTitles().AddEntry({2, 0});
  ASSERT_TRUE(dvd.DeleteVts(1));
  EXPECT_EQ(dvd.GetVtsCount(), 2u);
  // The VMG title of title set 2 went with it; that of former title set 3 follows it to number 2.
  ASSERT_EQ(dvd.GetVmg().GetVmgTitles().GetCount(), 1u);
  EXPECT_EQ(dvd.GetVmg().GetVmgTitles().GetEntry(0).titleSet, 1);

  dvd.BeginChange(dvd.GetVts(0), "edit", "/VTS 1");
  dvd.EndChange(dvd.GetVts(0));
  dvd.NotifyNodeChanged(dvd.GetVts(0));
  dvd.NotifyOpenNode(CFieldRef(dvd.GetVts(0)));
  EXPECT_EQ(recorder.kinds, (std::vector<std::uint32_t>{CHANGE_BEGIN, CHANGE_END, CHANGE_WITHOUT_UNDO, CHANGE_OPEN_NODE}));

  CDvd copy(dvd);
  EXPECT_EQ(copy.GetSerial(), dvd.GetSerial());
  EXPECT_EQ(copy.GetFlags(), dvd.GetFlags());
  EXPECT_TRUE(copy.IsEditable());
  copy.BeginChange(&copy, "silent", "/");
  EXPECT_EQ(recorder.kinds.size(), 4u);
}

TEST(SetMaskedBits, ReplacesTheMaskedBitsAndClearsTheReservedOnes) {
  struct Case {
    const char* name;
    std::uint8_t word[4], mask[4], bits[4], expected[4];
    bool changed;
  };
  const Case cases[] = {
      {"nothing selected", {0x01, 0x02, 0x03, 0x04}, {}, {}, {0x01, 0x02, 0x03, 0x04}, false},
      {"only the reserved bits change", {0xFF, 0, 0, 0}, {}, {}, {0x01, 0, 0, 0}, true},
      {"every operation allowed", {0x01, 0xFF, 0xFF, 0xFF}, {0x01, 0xFF, 0xFF, 0xFF}, {}, {0, 0, 0, 0}, true},
      {"one bit set", {0, 0, 0, 0}, {0, 0, 0, 0x04}, {0, 0, 0, 0x04}, {0, 0, 0, 0x04}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t word[4];
    std::copy(std::begin(c.word), std::end(c.word), word);
    EXPECT_EQ(SetMaskedBits(word, c.mask, c.bits), c.changed);
    EXPECT_TRUE(std::equal(std::begin(word), std::end(word), std::begin(c.expected)));
  }
}

// A title set whose title cannot be written so that readers take it (its chapter's PGC has no cell,
// as an imported disc can have it, or names a deleted PGC) is refused with an error naming the title,
// before any IFO is written: no export reports success for a disc libdvdread refuses.
TEST_F(DvdTest, ATitleReadersWouldRefuseFailsTheExport) {
  struct Case {
    const char* name;
    std::function<void(CVts&)> damage;
    const char* error;
  };
  const Case cases[] = {
      {"the chapter's PGC has no cells",
       [](CVts& vts) {
         CPgc* pgc = vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(0)->GetChapter(0).pgc);
         while (pgc->GetBlockCount() > 0) pgc->DeleteBlock(0, true, nullptr);
       },
       "VTS 1, title 1 can't be written (players and readers would refuse the title set): chapter 1 plays PGC 1, which "
       "has no cells."},
      {"the chapter names a deleted PGC",
       [](CVts& vts) { vts.GetTitles().GetTitle(0)->SetChapter(0, CChapter{}); },
       "VTS 1, title 1 can't be written (players and readers would refuse the title set): chapter 1: Reference to "
       "invalid PGC. Was it deleted?"},
  };
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(disc) + ": " + c.name);
      CMessageSink sink;
      CDvd dvd;
      ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr));
      ASSERT_EQ(dvd.GetVts(0)->GetTitles().GetTitle(0)->GetChapter(0).pgc, 0u);
      c.damage(*dvd.GetVts(0));
      testsupport::TempDir temp;
      CMessageSink exportSink;
      EXPECT_FALSE(dvd.ExportFolder(exportSink, temp.Path().string(), false, nullptr, true));
      std::vector<std::string> errors;
      for (const CLogMessage* m : exportSink.GetMessages())
        if (m->text && m->text->find("can't be written") != std::string::npos) errors.push_back(*m->text);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors[0], c.error);
      EXPECT_TRUE(IfoNames(temp.Path()).empty());
    }
  }
}
