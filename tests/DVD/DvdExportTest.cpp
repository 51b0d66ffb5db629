// The export of a whole disc as the place it writes into sees it: it never writes into the folder it
// reads from or through a name that leads there, and a failed export never leaves a folder that
// passes for a disc; the streams no PGC plays any more are left out of what it writes. Every test
// reads a copy of a test disc and compares its bytes afterwards.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/CellOperations.h"
#include "DVD/edit/CommandOperations.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/ExportFolderLock.h"
#include "DVD/tree/ExportFolderRule.h"
#include "DVD/tree/ExportRecord.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "platform/File.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/ScopedBindMount.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::map<std::string, Bytes> FolderBytes(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path());
  return files;
}

bool HasMessageStartingWith(const CMessageSink& sink, std::uint32_t type, const std::string& start) {
  for (const CLogMessage* m : sink.GetMessages())
    if (m && m->type == type && m->text && m->text->rfind(start, 0) == 0) return true;
  return false;
}

// The errors the sink kept, one a line, for a failure's report.
std::string Errors(const CMessageSink& sink) {
  std::string text;
  for (const CLogMessage* m : sink.GetMessages())
    if (m && m->type == LOG_ERROR && m->text) text += *m->text + "\n";
  return text;
}

// The files that make the disc: what an interrupted export may leave under names of its own
// ("….part") is no part of it.
std::map<std::string, Bytes> DiscBytes(const fs::path& folder) {
  std::map<std::string, Bytes> files = FolderBytes(folder);
  std::erase_if(files, [](const auto& file) { return file.first.ends_with(".part"); });
  return files;
}

// True when libdvdread opens the VMG and every title set it names, or when lsdvd reads the folder.
bool ReadersTakeForADisc(const fs::path& folder) {
  bool opened = false;
  {
    const testsupport::DvdReadDisc reader(folder);
    const testsupport::IfoHandle vmg = reader.Open(0);
    opened = vmg != nullptr;
    for (int i = 1; opened && i <= vmg->vmgi_mat->vmg_nr_of_title_sets; ++i) opened = reader.Open(i) != nullptr;
  }
  return opened || testsupport::RunCommand("lsdvd '" + folder.string() + "' >/dev/null 2>&1") == 0;
}

// Lets only the given number of further changes to files go ahead, as if the process were killed
// after them; no limit afterwards.
class ScopedFileChangeLimit {
public:
  explicit ScopedFileChangeLimit(std::uint64_t changes) { platform::SetFileChangeLimitForTesting(changes); }
  ~ScopedFileChangeLimit() { platform::SetFileChangeLimitForTesting(std::nullopt); }
  ScopedFileChangeLimit(const ScopedFileChangeLimit&) = delete;
  ScopedFileChangeLimit& operator=(const ScopedFileChangeLimit&) = delete;
};

// A file as the system knows it: the same identity after an operation means the file was not written
// (nor replaced by another of that name).
struct FileIdentity {
  ino_t inode = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FileIdentity& id) {
  return out << "inode " << id.inode << ", modified " << id.modifiedNs;
}
FileIdentity IdentityOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A copy of a test disc in a folder of its own, imported; its bytes as they were.
class DvdExportTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
    m_source = testsupport::CopyDisc("pal_menus", m_temp / "disc" / "VIDEO_TS");
    m_before = FolderBytes(m_source);
    CMessageSink sink;
    ASSERT_TRUE(m_dvd.ImportFolder(sink, m_source.string(), nullptr));
  }
  void TearDown() override {
    if (!m_source.empty()) {
      EXPECT_EQ(FolderBytes(m_source), m_before) << "the source was written";
    }
  }

  testsupport::TempDir m_temp;
  fs::path m_source;
  std::map<std::string, Bytes> m_before;
  CDvd m_dvd;
};

}  // namespace

// Every spelling of the source folder or of a folder inside it, and no folder at all, are refused
// before anything is written, with a message naming the folder and a source file (or the source
// folder it lies inside).
TEST_F(DvdExportTest, RefusesTheSourceFolderInEverySpelling) {
  fs::create_directory(m_source / "inner");
  fs::create_directory_symlink(m_source, m_temp / "link");
  struct Case {
    const char* name;
    std::string folder;
    bool inside;  // a folder inside the source rather than the source folder itself
  };
  std::vector<Case> cases = {
      {"the source folder", m_source.string(), false},
      {"with a trailing slash", m_source.string() + "/", false},
      {"through ..", (m_source / ".." / "VIDEO_TS").string(), false},
      {"through a symbolic link", (m_temp / "link").string(), false},
      {"a folder inside it", (m_source / "inner").string(), true},
      {"a folder not made yet inside it", (m_source / "new" / "deeper").string(), true},
  };
  // A bind mount of the source has another path but the same device and inode.
  const testsupport::ScopedBindMount bind(m_source, m_temp / "bind");
  if (bind.IsMounted()) cases.push_back({"a bind mount of it", (m_temp / "bind").string(), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    EXPECT_FALSE(m_dvd.ExportFolder(sink, c.folder, false, nullptr, true));
    const std::string expected =
        c.inside ? "Can't export disk to " + c.folder + ": it lies inside " + m_source.string()
                 : "Can't export disk to source directory: " + c.folder + " holds " + m_source.string() +
                       "/VIDEO_TS.BUP, a file the disc is read from.";
    EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, expected)) << Errors(sink);
  }
  CMessageSink sink;
  EXPECT_FALSE(m_dvd.ExportFolder(sink, "", false, nullptr, true));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "No folder was given to export the disc into."));
  EXPECT_FALSE(fs::exists("/VIDEO_TS.IFO"));
  EXPECT_FALSE(fs::exists(m_source / "inner" / "VIDEO_TS.IFO"));
}

// A source folder renamed or moved while the disc is open is still the source: the files the disc
// reads are known by what they are, not by the paths the import recorded, so its new place, and a
// folder inside it, are refused by the model's own export and nothing there is written.
TEST_F(DvdExportTest, RefusesTheSourceFolderRenamedOrMovedWhileOpen) {
  const fs::path places[] = {m_temp / "renamed", m_temp / "elsewhere" / "deeper" / "VIDEO_TS"};
  for (const fs::path& place : places) {
    SCOPED_TRACE(place.string());
    fs::create_directories(place.parent_path());
    fs::rename(m_source, place);
    m_source = place;  // where the source bytes are checked at the end
    fs::create_directory(place / "inner");
    struct Case {
      fs::path folder;
      std::string refusal;
    };
    const Case cases[] = {
        {place, "Can't export disk to source directory: " + place.string() + " holds " + place.string() + "/"},
        {place / "inner", "Can't export disk to " + (place / "inner").string() + ": it lies inside " + place.string()},
    };
    for (const Case& c : cases) {
      CMessageSink sink;
      EXPECT_FALSE(CDvd(m_dvd).ExportFolder(sink, c.folder.string(), false, nullptr, true));
      EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, c.refusal)) << Errors(sink);
    }
    EXPECT_TRUE(fs::is_empty(place / "inner"));
    fs::remove(place / "inner");
  }
}

// A folder the disc was imported from is no source once its name holds none of the files the disc
// reads: renamed while the disc is open, a new folder of the old name (empty, or with another disc
// copied into it) takes the export, while the renamed folder and a link to it are still refused.
TEST_F(DvdExportTest, TheOldNameOfARenamedSourceTakesTheExport) {
  const fs::path old = m_source;
  fs::rename(m_temp / "disc", m_temp / "renamed");
  m_source = m_temp / "renamed" / "VIDEO_TS";
  fs::create_directory_symlink(m_source, m_temp / "link");
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a new empty folder", [&] { fs::create_directories(old); }},
      {"another disc copied there", [&] { testsupport::CopyDisc("pal_simple", old); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_temp / "disc");
    c.make();
    EXPECT_EQ(FindExportSourceClash(old.string(), GetDiscSources(m_dvd)), "");
    CMessageSink sink;
    ASSERT_TRUE(CDvd(m_dvd).ExportFolder(sink, old.string(), false, nullptr, true)) << Errors(sink);
    EXPECT_EQ(testsupport::LsdvdReport(old), testsupport::LsdvdReport(m_source));
    for (const fs::path& refused : {m_source, m_temp / "link"}) {
      CMessageSink refusal;
      EXPECT_FALSE(CDvd(m_dvd).ExportFolder(refusal, refused.string(), false, nullptr, true));
      EXPECT_TRUE(HasMessageStartingWith(refusal, LOG_ERROR,
                                         "Can't export disk to source directory: " + refused.string() + " holds "))
          << Errors(refusal);
    }
  }
}

// The last judgement of the rule reads nothing but the open files' identities: an entry of the
// folder that is the only name of an open file is refused whatever path led there, while another
// name of it (a hard link, a symbolic link) may be replaced.
TEST_F(DvdExportTest, AnEntryThatIsTheOnlyNameOfAnOpenFileIsRefused) {
  CExportSources open;
  open.openFiles = GetDiscSources(m_dvd).openFiles;
  ASSERT_FALSE(open.openFiles.empty());
  const fs::path hard = m_temp / "hard";
  const fs::path soft = m_temp / "soft";
  fs::create_directories(hard);
  fs::create_directories(soft);
  fs::create_symlink(m_source / "VTS_01_1.VOB", soft / "VTS_01_1.VOB");
  struct Case {
    const char* name;
    fs::path folder;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"the source folder", m_source,
       "Can't export disk to source directory: " + m_source.string() + " holds " + (m_source / "VIDEO_TS.VOB").string() +
           ", a file the disc is read from."},
      {"a symbolic link to a source VOB", soft, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindExportSourceClash(c.folder.string(), open), c.refusal);
  }
  // Hard-linked, the source VOB has two names: neither is the only one.
  fs::create_hard_link(m_source / "VTS_01_1.VOB", hard / "VTS_01_1.VOB");
  EXPECT_EQ(FindExportSourceClash(hard.string(), open), "");
  fs::remove(hard / "VTS_01_1.VOB");
}

// A disc whose title sets have no VOB material is still read from its folder (its IFOs): the copy an
// export works on refuses that folder too.
TEST_F(DvdExportTest, RefusesTheFolderOfADiscWithoutVobMaterial) {
  const fs::path bare = testsupport::CopyDisc("pal_menus", m_temp / "bare" / "VIDEO_TS");
  for (const auto& entry : fs::directory_iterator(bare))
    if (entry.path().extension() == ".VOB") fs::remove(entry.path());
  const auto before = FolderBytes(bare);
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, bare.string(), nullptr));
  CDvd copy(dvd);
  EXPECT_FALSE(copy.ExportFolder(sink, (bare / ".").string(), false, nullptr, true));
  EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR,
                                     "Can't export disk to source directory: " + (bare / ".").string() + " holds " +
                                         (bare / "VIDEO_TS.BUP").string() + ", a file the disc is read from."));
  EXPECT_EQ(FolderBytes(bare), before);
}

// The folder that holds the source's folder (discs/name/VIDEO_TS exported into discs) gets the whole
// disc: no file written there is a source file, and the source stays as it was.
TEST_F(DvdExportTest, TheFolderHoldingTheSourceTakesTheExport) {
  const fs::path around = m_source.parent_path();
  const auto source = FolderBytes(m_source);
  CMessageSink sink;
  ASSERT_TRUE(m_dvd.ExportFolder(sink, around.string(), false, nullptr, true));
  EXPECT_FALSE(sink.m_error);
  // Written there (readers would fall back on its VIDEO_TS folder otherwise), the source untouched.
  EXPECT_TRUE(fs::exists(around / "VIDEO_TS.IFO"));
  EXPECT_EQ(FolderBytes(m_source), source);
  EXPECT_EQ(testsupport::LsdvdReport(around), testsupport::LsdvdReport(m_source));
}

// A folder a source file leads into, links followed, is refused through the model's own export,
// whoever calls it, by any path to it: a source IFO or VOB that is a symbolic link into the
// destination, one whose link has a relative target, and one that names it there in another case,
// each reached by its own path and by a bind mount of the folder. The error names the folder and the
// file; nothing is written.
TEST_F(DvdExportTest, AFolderASourceFileLeadsIntoIsRefused) {
  struct Case {
    const char* name;
    const char* sourceName;  // the file of the source folder moved into the destination
    const char* movedName;   // its name there
    bool relative;           // the link's target given relative to the source folder
  };
  const Case cases[] = {
      {"a title VOB linked into the destination", "VTS_01_1.VOB", "VTS_01_1.VOB", false},
      {"a title set IFO linked into the destination", "VTS_01_0.IFO", "VTS_01_0.IFO", false},
      {"the VMG's BUP by a relative link", "VIDEO_TS.BUP", "VIDEO_TS.BUP", true},
      {"a menu VOB named in lower case there", "VTS_01_0.VOB", "vts_01_0.vob", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path source = testsupport::CopyDisc("pal_menus", temp / "disc" / "VIDEO_TS");
    const fs::path out = temp / "out";
    fs::create_directory(out);
    fs::rename(source / c.sourceName, out / c.movedName);
    fs::create_symlink(c.relative ? fs::path("../../out") / c.movedName : out / c.movedName, source / c.sourceName);
    const auto before = FolderBytes(out);
    CDvd dvd;
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, source.string(), nullptr));
    const testsupport::ScopedBindMount bind(out, temp / "bind");
    std::vector<fs::path> folders = {out};
    if (bind.IsMounted()) folders.push_back(temp / "bind");
    for (const fs::path& folder : folders) {
      SCOPED_TRACE(folder.string());
      EXPECT_FALSE(dvd.ExportFolder(sink, folder.string(), false, nullptr, true));
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Can't export disk to source directory: " + folder.string() + " holds " +
                                                 (out / c.movedName).string() + ", a file the disc is read from (as " +
                                                 (source / c.sourceName).string() + ")."))
          << Errors(sink);
      EXPECT_EQ(FolderBytes(out), before);
    }
  }
}

// Names in the destination that lead to the source files (hard and symbolic links) or to something
// that is no file (a FIFO) are replaced by new files; nothing is written through them.
TEST_F(DvdExportTest, NamesInTheDestinationAreReplacedNotWrittenThrough) {
  const fs::path out = m_temp / "out";
  fs::create_directory(out);
  int i = 0;
  for (const auto& [name, bytes] : m_before) {
    const fs::path source = m_source / name;
    if (name == "VIDEO_TS.BUP")
      ASSERT_EQ(::mkfifo((out / name).c_str(), 0644), 0) << std::strerror(errno);
    else if (i++ % 2 == 0)
      fs::create_hard_link(source, out / name);
    else
      fs::create_symlink(source, out / name);
  }
  CMessageSink sink;
  ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
  for (const auto& entry : fs::directory_iterator(out)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry.path())));
    EXPECT_EQ(fs::hard_link_count(entry.path()), 1u);
  }
  EXPECT_EQ(testsupport::ReadFileBytes(out / "VIDEO_TS.BUP"), testsupport::ReadFileBytes(out / "VIDEO_TS.IFO"));
}

// A failed export ends as a cancelled one: no VIDEO_TS.IFO (neither its own nor an older disc's),
// failure, and a message naming the file and the system's reason.
TEST_F(DvdExportTest, AFailedExportLeavesNoDisc) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::uint64_t sizeLimit;  // 0: none
    std::string message;      // the start of the error, after the folder
    bool dropAudio = false;   // audio track 2 deleted from title set 1's titles before the export
  };
  const Case cases[] = {
      // The older disc's backup cannot be removed: the export stops before it writes anything.
      {"a folder named like the last file", [](const fs::path& out) {
         fs::remove(out / "VIDEO_TS.BUP");
         fs::create_directory(out / "VIDEO_TS.BUP");
       }, 0,
       "VIDEO_TS.BUP: " + std::string(std::strerror(EISDIR))},
      {"a disk full over an older disc", [](const fs::path&) {}, 64 << 10, ""},
      // The title VOB is written from the packs read where the stream is left out.
      {"a disk full in titles that lose a stream", [](const fs::path&) {}, 800 << 10, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path out = temp / "out";
    fs::create_directory(out);
    {
      CMessageSink sink;
      ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    }
    c.spoil(out);
    CDvd dvd(m_dvd);
    if (c.dropAudio) {
      ASSERT_TRUE(DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
    }
    CMessageSink sink;
    {
      testsupport::ScopedFileSizeLimit limit(c.sizeLimit ? c.sizeLimit : RLIM_INFINITY);
      EXPECT_FALSE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    }
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.IFO"));
    EXPECT_NE(testsupport::RunCommand("lsdvd '" + out.string() + "' >/dev/null 2>&1"), 0);
    if (!c.message.empty()) {
      EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, "Can't remove " + (out / c.message).string() + ". "));
    } else {
      EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, "Can't write " + out.string() + "/"));
    }
    if (c.dropAudio) {
      EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, "Can't write " + (out / "VTS_01_1.VOB: ").string()));
    }
  }
}

// An export over an older disc, stopped after any number of changes to files as a kill or a power
// loss stops it: at every point the folder is no disc to libdvdread and lsdvd, or the older disc as
// it was, or the whole new one; never a mixture, nor a disc with a file missing or cut short.
TEST_F(DvdExportTest, AnExportStoppedAtAnyPointIsNoDiscOrAWholeOne) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "no test disc";
  testsupport::TempDir temp;
  const fs::path whole = temp / "whole";
  testsupport::CopyDisc("pal_simple", whole);
  const auto older = FolderBytes(whole);
  const std::uint64_t start = platform::GetFileChangeCountForTesting();
  {
    CMessageSink sink;
    ASSERT_TRUE(m_dvd.ExportFolder(sink, whole.string(), false, nullptr, true));
  }
  const std::uint64_t changes = platform::GetFileChangeCountForTesting() - start;
  ASSERT_TRUE(ReadersTakeForADisc(whole));
  const auto exported = FolderBytes(whole);
  ASSERT_NE(exported, older);
  for (std::uint64_t n = 0; n < changes; ++n) {
    SCOPED_TRACE(testing::Message() << "stopped after " << n << " of " << changes << " changes");
    const fs::path out = temp / "stopped";
    testsupport::CopyDisc("pal_simple", out);
    {
      ScopedFileChangeLimit limit(n);
      CMessageSink sink;
      EXPECT_FALSE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    }
    if (ReadersTakeForADisc(out)) {
      const auto left = DiscBytes(out);
      EXPECT_TRUE(left == older || left == exported) << "a folder that is neither disc passes for one";
    }
    fs::remove_all(out);
  }
}

// An older disc whose VIDEO_TS.IFO cannot be removed (an immutable file; a folder of that name in
// another spelling) stops the export before anything is written: the folder stays as it was.
TEST_F(DvdExportTest, AnOlderDiscThatCannotBeRemovedStopsTheExportFirst) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "no test disc";
  struct Immutable {
    fs::path path;
    bool set = false;
    ~Immutable() {
      if (set) testsupport::RunCommand("chattr -i '" + path.string() + "'");
    }
  };
  struct Case {
    const char* name;
    std::function<bool(const fs::path& out, Immutable& guard)> prepare;  // false: not possible here
    const char* stays;
    int error;
  };
  const Case cases[] = {
      {"an immutable VIDEO_TS.IFO",
       [](const fs::path& out, Immutable& guard) {
         testsupport::CopyDisc("pal_simple", out);
         guard.path = out / "VIDEO_TS.IFO";
         guard.set = testsupport::RunCommand("chattr +i '" + guard.path.string() + "' 2>/dev/null") == 0;
         return guard.set;
       },
       "VIDEO_TS.IFO", EPERM},
      {"a folder named video_ts.ifo",
       [](const fs::path& out, Immutable&) {
         fs::create_directories(out / "video_ts.ifo" / "inside");
         return true;
       },
       "video_ts.ifo", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path out = temp / "out";
    fs::create_directory(out);
    Immutable guard;
    if (!c.prepare(out, guard)) {
      std::printf("skipped: %s (no privilege here)\n", c.name);
      continue;
    }
    const auto before = FolderBytes(out);
    const auto names = std::distance(fs::directory_iterator(out), fs::directory_iterator());
    CMessageSink sink;
    EXPECT_FALSE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_TRUE(HasMessageStartingWith(sink, LOG_ERROR, "Can't remove " + (out / c.stays).string() + ": " +
                                                            std::strerror(c.error) + "."));
    EXPECT_EQ(FolderBytes(out), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), names);
  }
}

// Edits keep the tables players read: a chapter whose program is deleted goes (it would be written as
// program 0, and the caller is told), and the last title of a title set stays (with a warning).
// libdvdread then opens every title set and finds no chapter without its program.
TEST_F(DvdExportTest, EditsKeepTheTablesReadersNeed) {
  CVts* first = m_dvd.GetVts(0);
  CTitle* title = first->GetTitles().GetTitle(0);
  ASSERT_EQ(title->GetChapterCount(), 3u);
  const CChapter last = title->GetChapter(2);
  CPgc* pgc = first->GetPgcs().GetPgc(last.pgc);
  CMessageSink notes;
  ASSERT_TRUE(pgc->DeleteProgramAndBlocks(last.program, true, &notes));
  EXPECT_EQ(title->GetChapterCount(), 2u);
  EXPECT_TRUE(notes.HasMessage(LOG_INFO, "Chapter 3 of title 1 lost its program and was removed."));
  for (std::uint32_t c = 0; c < title->GetChapterCount(); ++c)
    EXPECT_LT(title->GetChapter(c).program, pgc->GetProgramCount());

  CVts* second = m_dvd.GetVts(1);
  ASSERT_EQ(second->GetTitles().GetCount(), 1u);
  CMessageSink warnings;
  EXPECT_FALSE(second->GetTitles().DeleteTitleWithPgcs(0, &warnings));
  EXPECT_EQ(second->GetTitles().GetCount(), 1u);
  EXPECT_TRUE(warnings.HasMessage(LOG_WARNING,
                                  "The last title of a title set can't be deleted: delete the title set instead."));

  const fs::path out = m_temp / "out";
  fs::create_directory(out);
  CMessageSink sink;
  ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
  EXPECT_FALSE(sink.m_warning);
  const testsupport::DvdReadDisc reader(out);
  ASSERT_TRUE(reader);
  for (int vts = 1; vts <= 2; ++vts) {
    SCOPED_TRACE(vts);
    const testsupport::IfoHandle ifo = reader.Open(vts);
    ASSERT_TRUE(ifo);
    ASSERT_NE(ifo->vts_ptt_srpt, nullptr);
    for (int t = 0; t < ifo->vts_ptt_srpt->nr_of_srpts; ++t)
      for (int c = 0; c < ifo->vts_ptt_srpt->title[t].nr_of_ptts; ++c) EXPECT_NE(ifo->vts_ptt_srpt->title[t].ptt[c].pgn, 0);
  }
}

// A disc with problems that readers or players refuse is still written (users repair damaged discs),
// but the export logs each problem as a warning before it writes.
TEST_F(DvdExportTest, ProblemsPlayersRefuseAreLoggedBeforeWriting) {
  struct Case {
    const char* name;
    std::function<void(CDvd&)> damage;
    std::string line;  // the end of one warning
  };
  const Case cases[] = {
      {"a title set without titles", [](CDvd& dvd) { ASSERT_TRUE(dvd.GetVts(1)->GetTitles().DeleteTitle(0)); },
       " >> There are no titles in the VTS"},
      {"a deleted VMG menu PGC that another one jumps to",
       [](CDvd& dvd) {
         CLanguageUnit* unit = dvd.GetVmg().GetLanguageUnits().GetUnit(0);
         const std::uint32_t added = unit->Add(unit->GetPgc(0)->Clone(unit));
         unit->GetPgc(0)->GetPostCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_PGC, std::uint16_t(added + 1)));
         unit->DeletePgc(added, true, false);
       },
       " >> Reference to invalid VMG PGC. Was it deleted?"},
      {"a chapter naming a PGC that is not there",
       [](CDvd& dvd) { dvd.GetVts(0)->GetTitles().GetTitle(0)->AddChapter(CChapter{40, 0}); },
       " >> Reference to PGC 41 while there are only 2 PGC(s) available in the VTS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd(m_dvd);
    c.damage(dvd);
    testsupport::TempDir temp;
    CMessageSink sink;
    // Whether the writers can lay such a disc out at all is theirs to say; the warnings come first.
    CDvdChecker checker;
    dvd.ExportFolder(sink, temp.Path().string(), false, nullptr, true, &checker);
    EXPECT_TRUE(HasMessageStartingWith(sink, LOG_WARNING, "The disc has "));
    bool found = false;
    for (const CLogMessage* m : sink.GetMessages())
      if (m && m->type == LOG_WARNING && m->text && m->text->size() >= c.line.size() &&
          m->text->compare(m->text->size() - c.line.size(), c.line.size(), c.line) == 0)
        found = true;
    EXPECT_TRUE(found);
  }
}

// A table of titles left empty by the edits: the last title of a title set deleted without its PGCs,
// or every VMG title. libdvdread refuses such a disc (its ifoOpen of that title set or of the VMG
// fails; lsdvd, which opens only the title sets the VMG's titles name, reads the first one all the
// same), so the export refuses it before it writes the VMG, with an error saying why, and leaves no
// folder that passes for a disc.
TEST_F(DvdExportTest, AnEmptyTitleTableIsNotWritten) {
  struct Case {
    const char* name;
    std::function<bool(CDvd&)> edit;
    std::string error;
  };
  const Case cases[] = {
      {"the only title of VTS 2 deleted without its PGC",
       [](CDvd& dvd) { return DeleteVtsTitle(dvd.GetVts(1)->GetTitles(), 0, false, nullptr); },
       "VTS 2 can't be written (players and readers would refuse the title set): it has no titles."},
      {"every VMG title deleted",
       [](CDvd& dvd) { return DeleteVmgTitles(dvd.GetVmg().GetVmgTitles(), {0, 1, 2}) == 0; },
       "The disc can't be written (players and readers would refuse it): the VMG has no titles."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd(m_dvd);
    ASSERT_TRUE(c.edit(dvd));
    testsupport::TempDir disc;
    const fs::path out = disc / "VIDEO_TS";
    fs::create_directory(out);
    CMessageSink sink;
    EXPECT_FALSE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, c.error.c_str()));
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.IFO"));
    EXPECT_FALSE(ReadersTakeForADisc(disc.Path()));
  }
}

namespace {

// Packets per stream of a VOB as ffprobe reads it, by stream id ("0x1e0" video, "0x80" AC-3 stream
// 0, "0x1c1" MPEG audio stream 1, "0x20" sub-picture stream 0, ...). A stream without packets is
// not listed.
std::map<std::string, int> PacketsPerStream(const fs::path& vob) {
  std::string text;
  if (testsupport::RunCommand("ffprobe -v error -show_entries packet=stream_index:stream=index,id -of csv '" +
                                  vob.string() + "'",
                              &text) != 0)
    return {{"ffprobe failed", 0}};
  std::map<std::string, std::string> ids;
  std::map<std::string, int> packets;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    if (fields.size() >= 2 && fields[0] == "packet") ++packets[fields[1]];
    if (fields.size() >= 3 && fields[0] == "stream") ids[fields[1]] = fields[2];
  }
  std::map<std::string, int> perId;
  for (const auto& [index, id] : ids) perId[id] = packets[index];
  return perId;
}

std::uint64_t FilesSize(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

// NAV packs of a VOB whose DSI still names audio stream s: an audio gap or a sync offset of it.
int NavPacksNamingAudio(const Bytes& vob, int s) {
  int naming = 0;
  for (std::size_t at = 0; at + kSectorSize <= vob.size(); at += kSectorSize) {
    if (!navpack::IsNavPack(vob.data() + at)) continue;
    CDsi dsi;
    dsi.ReadFromPack(vob.data() + at);
    bool named = dsi.GetSyncInfo().GetRawAudioOffset(s) != 0;
    for (int field = 0; field < 4; ++field) named = named || dsi.GetAudioGap(s, field) != 0;
    naming += named;
  }
  return naming;
}

// The tree's size of each VOB file of the disc and of the whole disc.
std::map<std::string, std::uint64_t> ShownVobSizes(const CDvd& dvd) {
  std::map<std::string, std::uint64_t> sizes{{"VIDEO_TS.VOB", dvd.GetVmg().GetMenuExportSize()}};
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    const CVts& vts = *dvd.GetVts(i);
    if (vts.GetMenuExportSize() != 0) sizes[CDiskVobFile::PartName(std::uint8_t(i + 1), 0)] = vts.GetMenuExportSize();
    sizes[CDiskVobFile::PartName(std::uint8_t(i + 1), 1)] = vts.GetTitleExportSize();
  }
  return sizes;
}

// Every data set of the disc counted to its end, so that the tree's sizes are exact.
bool CountEveryStream(CDvd& dvd) {
  std::vector<CAngleBlockList*> lists{&dvd.GetVmg().GetMenuBlocks()};
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    lists.push_back(&dvd.GetVts(i)->GetMenuBlocks());
    lists.push_back(&dvd.GetVts(i)->GetTitleBlocks());
  }
  for (CAngleBlockList* list : lists) list->StartExactScan();
  return vobtest::WaitFor([&] {
    return std::all_of(lists.begin(), lists.end(), [](const CAngleBlockList* list) { return list->IsExactScanComplete(); });
  });
}

}  // namespace

// A track deleted from the titles of title set 1 or disabled in all their PGCs takes its stream out
// of the exported VOBs: no packet of it is left and no NAV pack names it, every other stream keeps
// all its packets under its own id, every pack but the NAV packs as the source has it and in its
// order (those of VOBUs the count shows without the stream passed on unread, the others written
// from what the export read), each VOB is as large as the tree showed, the other domains come
// out as from an unedited disc, and lsdvd and libdvdnav read and play the disc as before.
TEST_F(DvdExportTest, AStreamNoPgcPlaysAnyMoreIsLeftOutOfTheVobs) {
  ASSERT_TRUE(CountEveryStream(m_dvd));
  const fs::path sourceDisc = m_source.parent_path();
  const std::map<std::string, int> sourcePackets = PacketsPerStream(m_source / "VTS_01_1.VOB");
  ASSERT_EQ(sourcePackets.size(), 6u) << "NAV packs, video, two audio and two sub-picture streams";
  const std::vector<std::string> sourcePath = testsupport::NavigationPath(sourceDisc, false, 1, 200);

  testsupport::TempDir unedited;
  {
    CDvd dvd(m_dvd);
    CMessageSink sink;
    ASSERT_TRUE(dvd.ExportFolder(sink, unedited.Path().string(), false, nullptr, true));
    EXPECT_EQ(PacketsPerStream(unedited / "VTS_01_1.VOB"), sourcePackets);
  }

  struct Case {
    const char* name;
    std::function<bool(CAngleBlockList&)> edit;
    std::set<std::string> dropped;  // ffprobe's ids of the streams left out
    int droppedAudio;               // audio stream left out, -1 none
    const char* title1;                     // lsdvd's counts of the streams title 1 plays
    std::set<std::string> lsdvdKept, lsdvdDropped;  // stream ids lsdvd lists, or must not, for title 1
    std::uint8_t audioMask;                         // the streams kept
    std::uint32_t subpictureMask;
  };
  const Case cases[] = {
      {"audio track 2 deleted", [](CAngleBlockList& b) { return DeleteDomainTracksFrom(b, TrackKind::kAudio, 1); },
       {"0x1c1"}, 1, "Audio streams: 01, Subpictures: 02", {"0x80", "0x20", "0x21"}, {"0xc1"}, 0xFD, 0xFFFFFFFFu},
      // lsdvd lists a title's sub-picture tracks as if the played ones came first: with track 1 off
      // it shows track 1's empty entry, so the stream kept is not looked for there.
      {"sub-picture track 1 disabled",
       [](CAngleBlockList& b) { return DisableDomainTrack(b, TrackKind::kSubpicture, 0); }, {"0x20"}, -1,
       "Audio streams: 02, Subpictures: 01", {"0x80", "0xc1"}, {"0x20"}, 0xFF, 0xFFFFFFFEu},
      // The audio stream kept is stream 1 still, under its own id: the PGCs play it through track 2.
      {"audio track 1 disabled and sub-picture track 2 deleted",
       [](CAngleBlockList& b) {
         return DisableDomainTrack(b, TrackKind::kAudio, 0) && DeleteDomainTracksFrom(b, TrackKind::kSubpicture, 1);
       },
       {"0x80", "0x21"}, 0, "Audio streams: 01, Subpictures: 01", {"0xc1", "0x20"}, {"0x80", "0x21"}, 0xFE, 0xFFFFFFFDu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd(m_dvd);
    ASSERT_TRUE(c.edit(dvd.GetVts(0)->GetTitleBlocks()));
    const std::map<std::string, std::uint64_t> shown = ShownVobSizes(dvd);
    const std::uint64_t shownDisc = dvd.GetExportSize();
    testsupport::TempDir disc;
    const fs::path out = disc / "VIDEO_TS";
    fs::create_directory(out);
    CMessageSink sink;
    ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true));

    for (const auto& [name, size] : shown) EXPECT_EQ(testsupport::FileSize(out / name), size) << name;
    EXPECT_EQ(FilesSize(out), shownDisc);

    const std::map<std::string, int> packets = PacketsPerStream(out / "VTS_01_1.VOB");
    for (const auto& [id, count] : sourcePackets) {
      if (c.dropped.count(id)) {
        EXPECT_EQ(packets.count(id), 0u) << id;
      } else {
        EXPECT_EQ(packets.count(id) ? packets.at(id) : 0, count) << id;
      }
    }
    const vobtest::KeptPacks kept =
        vobtest::KeptPacksOf(testsupport::ReadFileBytes(m_source / "VTS_01_1.VOB"), c.audioMask, c.subpictureMask);
    EXPECT_TRUE(vobtest::KeptPacksOf(testsupport::ReadFileBytes(out / "VTS_01_1.VOB"), 0xFF, 0xFFFFFFFFu).bytes ==
                kept.bytes);
    if (c.droppedAudio >= 0) {
      EXPECT_GT(NavPacksNamingAudio(testsupport::ReadFileBytes(m_source / "VTS_01_1.VOB"), c.droppedAudio), 0);
      EXPECT_EQ(NavPacksNamingAudio(testsupport::ReadFileBytes(out / "VTS_01_1.VOB"), c.droppedAudio), 0);
    }
    for (const char* same : {"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_02_1.VOB"})
      EXPECT_TRUE(testsupport::ReadFileBytes(out / same) == testsupport::ReadFileBytes(unedited / same)) << same;

    // lsdvd: title 1's line with its counts, then the streams of title 1 up to title 2's line.
    const std::string report = testsupport::LsdvdReport(disc.Path());
    const std::size_t title1 = report.find("Title: 01,"), title2 = report.find("Title: 02,");
    ASSERT_LT(title1, title2) << report;
    const std::string lines = report.substr(title1, title2 - title1);
    EXPECT_NE(lines.substr(0, lines.find('\n')).find(c.title1), std::string::npos) << lines;
    std::set<std::string> ids;
    const std::regex id("Stream id: (0x[0-9a-f]+)");
    for (auto m = std::sregex_iterator(lines.begin(), lines.end(), id); m != std::sregex_iterator(); ++m)
      ids.insert((*m)[1]);
    for (const std::string& kept : c.lsdvdKept) EXPECT_EQ(ids.count(kept), 1u) << kept << "\n" << lines;
    for (const std::string& dropped : c.lsdvdDropped) EXPECT_EQ(ids.count(dropped), 0u) << dropped << "\n" << lines;
    EXPECT_EQ(testsupport::NavigationPath(disc.Path(), false, 1, 200), sourcePath);
  }
}

// "Export modified files" after a track is deleted writes the title set's VOBs anew, without the
// stream; a title set that did not change keeps the files of the last export.
TEST_F(DvdExportTest, AnExportOfTheModifiedFilesRewritesADomainThatLostAStream) {
  ASSERT_TRUE(CountEveryStream(m_dvd));
  const fs::path out = m_temp / "out" / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  CExportRecord record;
  ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true, nullptr, &record));
  m_dvd.ClearModified();
  std::map<std::string, int> kept = PacketsPerStream(out / "VTS_01_1.VOB");
  ASSERT_EQ(kept.erase("0x1c1"), 1u);
  const Bytes otherTitleSet = testsupport::ReadFileBytes(out / "VTS_02_1.VOB");

  CAngleBlockList& titles = m_dvd.GetVts(0)->GetTitleBlocks();
  ASSERT_TRUE(DeleteDomainTracksFrom(titles, TrackKind::kAudio, 1));
  EXPECT_TRUE(titles.IsModified());
  EXPECT_FALSE(m_dvd.GetVts(1)->IsModified());
  ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), true, nullptr, true, nullptr, &record));
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(PacketsPerStream(out / "VTS_01_1.VOB"), kept);
  EXPECT_EQ(testsupport::FileSize(out / "VTS_01_1.VOB"), titles.GetExportSize());
  EXPECT_TRUE(testsupport::ReadFileBytes(out / "VTS_02_1.VOB") == otherTitleSet);
  EXPECT_EQ(testsupport::NavigationPath(out.parent_path(), false, 1, 200),
            testsupport::NavigationPath(m_source.parent_path(), false, 1, 200));
}

// Many discs leave a menu PGC's stream tables empty, and players still show the menu's first
// sub-picture stream (its buttons) and play its first audio stream: those go out with every menu VOB.
TEST_F(DvdExportTest, AMenuWhosePgcsNameNoStreamKeepsItsButtonsAndSound) {
  ASSERT_TRUE(CountEveryStream(m_dvd));
  std::vector<CLanguageUnitList*> menus{&m_dvd.GetVmg().GetLanguageUnits()};
  for (std::uint32_t i = 0; i < m_dvd.GetVtsCount(); ++i) menus.push_back(&m_dvd.GetVts(i)->GetLanguageUnits());
  for (CLanguageUnitList* units : menus)
    for (std::uint32_t u = 0; u < units->GetCount(); ++u)
      for (std::uint32_t p = 0; p < units->GetUnit(u)->GetCount(); ++p) {
        CPgcFields& fields = units->GetUnit(u)->GetPgc(p)->Fields();
        for (CAudioControl& audio : fields.audio) audio = {};
        for (CSubpictureControl& subpicture : fields.subpictures) subpicture = {};
      }
  m_dvd.GetVmg().GetMenuBlocks().InvalidateCache();
  for (std::uint32_t i = 0; i < m_dvd.GetVtsCount(); ++i) m_dvd.GetVts(i)->GetMenuBlocks().InvalidateCache();
  const std::map<std::string, std::uint64_t> shown = ShownVobSizes(m_dvd);

  const fs::path out = m_temp / "out" / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  ASSERT_TRUE(m_dvd.ExportFolder(sink, out.string(), false, nullptr, true));
  for (const char* menu : {"VIDEO_TS.VOB", "VTS_01_0.VOB"}) {
    SCOPED_TRACE(menu);
    const std::map<std::string, int> packets = PacketsPerStream(out / menu);
    EXPECT_EQ(packets, PacketsPerStream(m_source / menu));
    EXPECT_EQ(packets.count("0x20"), 1u);
    EXPECT_EQ(packets.count("0x80"), 1u);
    EXPECT_EQ(testsupport::FileSize(out / menu), shown.at(menu));
  }
}

// Discs whose menu attributes declare no sub-picture stream, or no stream at all, while the menu
// VOBs carry the buttons and the sound the menu PGCs show: the export of the disc as read writes
// every packet of every VOB, each VOB and the menu PGC as large as the tree showed. So does the
// project saved and loaded again, where a track an edit deletes from the titles still takes its
// stream with it, and a project saved with the block lists' record before they kept the streams
// (whose lists find them from their PGCs once loaded).
TEST_F(DvdExportTest, MenusWhoseAttributesDeclareNoStreamKeepEveryPacket) {
  struct Case {
    const char* name;
    bool noAudio;  // the audio streams declared are none too
    // A project of the disc with no sub-picture stream declared in its menus, stored in
    // tests/DVD/data, opened instead of the import.
    const char* project = nullptr;
  };
  const Case cases[] = {
      {"no sub-picture stream declared", false},
      {"no stream declared", true},
      // Saved from a copy of the disc whose VTS 1 titles declare audio stream 1 alone, of 0x80 and
      // 0x1c1, in a folder that is gone: the user points at this copy.
      {"a project of the block lists' record version 1", false, "pal_menus-block-lists-version-1.qvp"},
  };
  const std::vector<std::string> vobs{"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"};
  std::map<std::string, std::map<std::string, int>> sourcePackets;
  for (const std::string& vob : vobs) sourcePackets[vob] = PacketsPerStream(m_source / vob);
  for (const char* menu : {"VIDEO_TS.VOB", "VTS_01_0.VOB"}) {
    ASSERT_EQ(sourcePackets[menu].count("0x20"), 1u) << "the buttons of " << menu;
    ASSERT_EQ(sourcePackets[menu].count("0x80"), 1u) << "the sound of " << menu;
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path source = testsupport::CopyDisc("pal_menus", temp / "disc" / "VIDEO_TS");
    for (const char* ifo : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"}) {
      Bytes bytes = testsupport::ReadFileBytes(source / ifo);
      PutBigEndian16(bytes.data() + kIfoMenuAttributeBlockOffset + kAttrSubpictureCountOffset, 0);
      if (c.noAudio) PutBigEndian16(bytes.data() + kIfoMenuAttributeBlockOffset + kAttrAudioCountOffset, 0);
      testsupport::WriteFileBytes(source / ifo, bytes);
    }
    CDvd dvd;
    CMessageSink sink;
    if (c.project) {
      const testsupport::ScopedMovedFilePrompt moved(
          [&](const std::string& missing) { return (source / fs::path(missing).filename()).string(); });
      const Bytes project = testsupport::ReadFileBytes(testsupport::SourceDir() / "tests/DVD/data" / c.project);
      CMemoryInStream in(project.data(), project.size());
      ASSERT_TRUE(dvd.Load(sink, in, nullptr));
      ASSERT_EQ(dvd.GetVts(0)->GetTitleBlocks().GetStreamSet().GetAudioCount(), 1u);
    } else {
      ASSERT_TRUE(dvd.ImportFolder(sink, source.string(), nullptr));
    }
    for (const CAngleBlockList* menus : {&dvd.GetVmg().GetMenuBlocks(), &dvd.GetVts(0)->GetMenuBlocks()}) {
      ASSERT_EQ(menus->GetStreamSet().GetSubpictureCount(), 0u);
      ASSERT_EQ(menus->GetStreamSet().GetAudioCount(), c.noAudio ? 0u : 1u);
    }
    ASSERT_TRUE(CountEveryStream(dvd));

    // The disc as read, and as a saved project loaded again.
    CMemoryOutStream saved;
    ASSERT_TRUE(dvd.Save(sink, saved, nullptr));
    CDvd loaded;
    CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
    ASSERT_TRUE(loaded.Load(sink, in, nullptr));
    for (CDvd* disc : {&dvd, &loaded}) {
      SCOPED_TRACE(disc == &dvd ? "imported" : "loaded");
      const std::map<std::string, std::uint64_t> shown = ShownVobSizes(*disc);
      testsupport::TempDir exported;
      CDvd copy(*disc);
      ASSERT_TRUE(copy.ExportFolder(sink, exported.Path().string(), false, nullptr, true));
      for (const std::string& vob : vobs) {
        EXPECT_EQ(PacketsPerStream(exported / vob), sourcePackets[vob]) << vob;
        EXPECT_EQ(testsupport::FileSize(exported / vob), shown.at(vob)) << vob;
      }
      // The tree's size of the VMG menu PGC, which plays the one cell of VIDEO_TS.VOB.
      ASSERT_EQ(disc->GetVmg().GetMenuBlocks().GetBlockCount(), 1);
      EXPECT_EQ(disc->GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0)->GetExportSize(), shown.at("VIDEO_TS.VOB"));
    }
    // The titles of the stored project declare no second track to delete.
    if (c.project) continue;

    ASSERT_TRUE(DeleteDomainTracksFrom(loaded.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
    testsupport::TempDir edited;
    ASSERT_TRUE(loaded.ExportFolder(sink, edited.Path().string(), false, nullptr, true));
    std::map<std::string, int> titles = sourcePackets["VTS_01_1.VOB"];
    titles.erase("0x1c1");
    EXPECT_EQ(PacketsPerStream(edited / "VTS_01_1.VOB"), titles);
    // The cell view's sizes of the title cells add up to what was written.
    std::uint64_t cellSizes = 0;
    const CAngleBlockList& titleBlocks = loaded.GetVts(0)->GetTitleBlocks();
    for (std::uint32_t b = 0; b < titleBlocks.GetBlockCount(); ++b)
      for (const CVobCell* cell : titleBlocks.GetBlock(b)->GetCells()) cellSizes += cell->GetExportSize();
    EXPECT_EQ(cellSizes, testsupport::FileSize(edited / "VTS_01_1.VOB"));
    for (const char* menu : {"VIDEO_TS.VOB", "VTS_01_0.VOB"})
      EXPECT_EQ(PacketsPerStream(edited / menu), sourcePackets[menu]) << menu;
    EXPECT_FALSE(sink.m_error);
  }
}

// "Export modified files" over the export of the disc before an edit writes what a whole export of
// the edited disc writes, file for file, the IFO of a title set the edit did not touch (its time
// map) included. Each export works on a copy of the disc, as the program's do, so the export of the
// modified files finds no trace of the one before in the cells it does not write. An earlier edit
// that laid a domain out otherwise than its source (a stream left out, a block removed, a cell cut,
// menus made stills) holds for the domains the second export does not write, in the project as it
// stayed open and as it was saved and opened again. It decides what it keeps from what it would
// write, not from the marks an edit left: with every mark cleared after the edit (as an edit that
// forgot one would leave the disc), the changed domains are written all the same, the title sets
// that moved down a number included, and the files of a title set no longer there are removed; with
// no record of an export, every domain is written.
TEST_F(DvdExportTest, AnExportOfTheModifiedFilesWritesWhatAWholeExportWrites) {
  using Edit = std::function<bool(CDvd&)>;
  const Edit none = [](CDvd&) { return true; };
  const Edit dropSecondAudioOfTitleSet1 = [](CDvd& dvd) {
    return DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1);
  };
  const Edit deleteAudioOfTitleSet2 = [](CDvd& dvd) {
    return DeleteDomainTracksFrom(dvd.GetVts(1)->GetTitleBlocks(), TrackKind::kAudio, 0);
  };
  const Edit deleteTitle2OfTitleSet1 = [](CDvd& dvd) {
    return DeleteVtsTitle(dvd.GetVts(0)->GetTitles(), 1, false, nullptr);
  };
  struct Case {
    const char* name;
    Edit before;  // exported whole, then the disc counts as not modified
    Edit edit;    // exported as modified files over that export
    const char* kept;  // a VOB of a domain the edit did not change: the second export leaves it as it is
    bool reopened = false;      // the project saved and opened again between the two
    bool marksCleared = false;  // the edit's modified marks cleared before the second export
    bool recorded = true;       // the record of the first export given to the second
  };
  const Case cases[] = {
      {"a title of title set 1 deleted", none, deleteTitle2OfTitleSet1, "VTS_02_1.VOB"},
      {"an audio track of title set 2 deleted", none, deleteAudioOfTitleSet2, "VTS_01_1.VOB"},
      {"title set 1 without its second audio stream, then title set 2 without its audio",
       dropSecondAudioOfTitleSet1, deleteAudioOfTitleSet2, "VTS_01_1.VOB"},
      {"the same in the project opened again", dropSecondAudioOfTitleSet1, deleteAudioOfTitleSet2, "VTS_01_1.VOB",
       true},
      {"title set 1 without the blocks of its second title, then title set 2 without its audio",
       [](CDvd& dvd) { return DeleteVtsTitle(dvd.GetVts(0)->GetTitles(), 1, true, nullptr); },
       deleteAudioOfTitleSet2, "VTS_01_1.VOB"},
      {"the first VOBU of title set 1 cut, then title set 2 without its audio",
       [](CDvd& dvd) { return CutCellBefore(*dvd.GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0), 1); },
       deleteAudioOfTitleSet2, "VTS_01_1.VOB"},
      {"the menus made stills, then title set 2 without its audio",
       [](CDvd& dvd) { return ConvertMenusToStill(dvd); }, deleteAudioOfTitleSet2, "VIDEO_TS.VOB"},
      {"title set 2 without its audio, then a title of title set 1 deleted", deleteAudioOfTitleSet2,
       deleteTitle2OfTitleSet1, "VTS_02_1.VOB"},
      {"title set 2 without its audio, its marks cleared", none, deleteAudioOfTitleSet2, "VTS_01_1.VOB", false, true},
      {"title set 1 deleted, its marks cleared", none, [](CDvd& dvd) { return DeleteTitleSet(*dvd.GetVts(0)); },
       nullptr, false, true},
      {"title set 2 without its audio, no export recorded", none, deleteAudioOfTitleSet2, nullptr, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path updated = temp / "updated", whole = temp / "whole";
    fs::create_directories(updated);
    fs::create_directories(whole);
    CDvd dvd(m_dvd);
    CMessageSink sink;
    CExportRecord record;
    ASSERT_TRUE(c.before(dvd));
    ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, updated.string(), false, nullptr, true, nullptr, &record)) << Errors(sink);
    dvd.ClearModified();
    if (c.reopened) {
      CMemoryOutStream saved;
      ASSERT_TRUE(dvd.Save(sink, saved, nullptr));
      CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
      ASSERT_TRUE(dvd.Load(sink, in, nullptr));
    }
    ASSERT_TRUE(c.edit(dvd));
    if (c.marksCleared) dvd.ClearModified();
    if (!c.recorded) record.Clear();
    const std::optional<FileIdentity> kept =
        c.kept ? std::optional<FileIdentity>(IdentityOf(updated / c.kept)) : std::nullopt;
    ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, updated.string(), true, nullptr, true, nullptr, &record)) << Errors(sink);
    if (kept) {
      EXPECT_EQ(IdentityOf(updated / c.kept), *kept) << c.kept << " was written anew";
    }
    ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, whole.string(), false, nullptr, true)) << Errors(sink);
    EXPECT_FALSE(sink.m_error) << Errors(sink);
    EXPECT_EQ(testsupport::FilesThatDiffer(updated, whole), std::vector<std::string>());
  }
}

// A cancel in an export of the modified files takes back what it wrote, never the VOBs of a domain it
// only laid out: those are the last export's, whole, and no message calls them incomplete.
// Cancelled while it lays out title set 1 (which the edit did not change) and while it writes title
// set 2.
TEST_F(DvdExportTest, ACancelledExportOfTheModifiedFilesKeepsTheVobsOfTheLastExport) {
  // Asks to cancel once the progress text starts with the given one (at once for "").
  class CancelAtText : public CProgressSink {
  public:
    explicit CancelAtText(std::string text) : m_wanted(std::move(text)) {}
    bool IsCancelled() override { return m_text.rfind(m_wanted, 0) == 0; }

  private:
    std::string m_wanted;
  };
  struct Case {
    const char* name;
    const char* cancelAt;
    std::vector<std::string> kept;  // VOBs left as the last export wrote them; every other one goes
  };
  const Case cases[] = {
      {"laying out title set 1", "", {"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}},
      {"writing title set 2", "Writing VTS 2 vob files.", {"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir out;
    CDvd dvd(m_dvd);
    CMessageSink sink;
    CExportRecord record;
    ASSERT_TRUE(DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1));
    ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, out.Path().string(), false, nullptr, true, nullptr, &record))
        << Errors(sink);
    dvd.ClearModified();
    ASSERT_TRUE(DeleteDomainTracksFrom(dvd.GetVts(1)->GetTitleBlocks(), TrackKind::kAudio, 0));
    const std::map<std::string, Bytes> before = DiscBytes(out.Path());

    CancelAtText cancel(c.cancelAt);
    CMessageSink cancelled;
    EXPECT_FALSE(CDvd(dvd).ExportFolder(cancelled, out.Path().string(), true, &cancel, true, nullptr, &record));
    EXPECT_TRUE(cancelled.m_canceled);
    std::vector<std::string> vobs;
    for (const auto& [name, bytes] : DiscBytes(out.Path())) {
      if (!name.ends_with(".VOB")) continue;
      vobs.push_back(name);
      EXPECT_TRUE(bytes == before.at(name)) << name;
    }
    EXPECT_EQ(vobs, c.kept);
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.IFO"));
    // The menu VOB is the last export's, whole: the messages call no VIDEO_TS.VOB incomplete.
    for (const CLogMessage* m : cancelled.GetMessages()) {
      if (m && m->text) {
        EXPECT_EQ(m->text->find("VIDEO_TS.VOB"), std::string::npos) << *m->text;
      }
    }
  }
}

namespace {

// The entries of a folder, each with its identity: the same map after an operation means nothing
// was written, replaced, made or removed there (a lock file left behind included).
std::map<std::string, FileIdentity> FolderIdentities(const fs::path& folder) {
  std::map<std::string, FileIdentity> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = IdentityOf(entry);
  return files;
}

// The VOB files of each domain of an exported disc, their bytes one after the other, by the name of
// the first ("VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB", ...).
std::map<std::string, Bytes> DomainVobBytes(const fs::path& folder) {
  std::map<std::string, Bytes> domains;
  for (const auto& [name, bytes] : DiscBytes(folder)) {
    if (!name.ends_with(".VOB")) continue;
    const bool title = name.starts_with("VTS_") && name.substr(7, 1) != "0";
    Bytes& domain = domains[title ? name.substr(0, 7) + "1.VOB" : name];
    domain.insert(domain.end(), bytes.begin(), bytes.end());
  }
  return domains;
}

}  // namespace

// "Update export" and "Export modified files" keep the VOBs of the domains that did not change and
// write the tables that describe them: where a kept VOB is not the file the last export left (another
// disc was exported into the folder, an export killed on the way cut it, the folder is another one,
// or no export that completed was recorded), the export is refused before it writes any file, naming
// the first such VOB.
TEST_F(DvdExportTest, AnExportOfTheModifiedFilesIsRefusedWhereAKeptVobIsNotTheLastExports) {
  using Edit = std::function<bool(CDvd&)>;
  const Edit titleSet1 = [](CDvd& dvd) {
    return DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 1);
  };
  const Edit vmgMenus = [](CDvd& dvd) { return ConvertMenusToStill(dvd.GetVmg()); };
  // Another export into the folder, as the program makes it: the old disc files go first.
  const auto exportInto = [](const fs::path& folder, const CDvd& disc) {
    for (const auto& entry : fs::directory_iterator(folder))
      fs::remove(entry.path());
    CMessageSink sink;
    ASSERT_TRUE(CDvd(disc).ExportFolder(sink, folder.string(), false, nullptr, true)) << Errors(sink);
  };
  CDvd other;
  CMessageSink sink;
  ASSERT_TRUE(other.ImportFolder(sink, testsupport::DiscDir("pal_simple").string(), nullptr));
  struct Case {
    const char* name;
    std::function<void(const fs::path& out, CExportRecord& record)> after;  // after the recorded export
    Edit edit;
    bool emptyFolder;  // the modified files go into an empty folder instead
    const char* vob;   // the first kept VOB that is not the last export's
    std::string says;
  };
  const Case cases[] = {
      {"another disc exported into the folder", [&](const fs::path& out, CExportRecord&) { exportInto(out, other); },
       titleSet1, false, "VTS_01_0.VOB", "is not there"},
      {"the same disc exported into it by another project",
       [&](const fs::path& out, CExportRecord&) { exportInto(out, m_dvd); }, titleSet1, false, "VTS_01_0.VOB",
       "is not the file the last export left: it was written or replaced since"},
      {"an export killed inside a title VOB",
       [](const fs::path& out, CExportRecord&) {
         fs::resize_file(out / "VTS_01_1.VOB", 1000000);
         fs::remove(out / "VIDEO_TS.IFO");
         fs::remove(out / "VIDEO_TS.BUP");
       },
       vmgMenus, false, "VTS_01_1.VOB", "has 1000000 bytes, not the "},
      {"an empty folder", [](const fs::path&, CExportRecord&) {}, vmgMenus, true, "VTS_01_0.VOB", "is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path out = temp / "out", empty = temp / "empty";
    fs::create_directories(out);
    fs::create_directories(empty);
    CDvd dvd(m_dvd);
    CExportRecord record;
    ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, out.string(), false, nullptr, true, nullptr, &record)) << Errors(sink);
    ASSERT_FALSE(record.IsEmpty());
    dvd.ClearModified();
    c.after(out, record);
    ASSERT_TRUE(c.edit(dvd));
    const fs::path target = c.emptyFolder ? empty : out;
    const std::map<std::string, FileIdentity> before = FolderIdentities(target);
    CMessageSink refused;
    EXPECT_FALSE(CDvd(dvd).ExportFolder(refused, target.string(), true, nullptr, true, nullptr, &record));
    const std::string start = "The modified files can't be exported into " + target.string() + ": " +
                              (target / c.vob).string() + " " + c.says;
    EXPECT_TRUE(HasMessageStartingWith(refused, LOG_ERROR, start)) << start << "\n" << Errors(refused);
    EXPECT_EQ(FolderIdentities(target), before);
  }
}

// A kept title domain of more VOB parts than one (every disc over 1 GiB): an export of the modified
// files judges each part the last export left, not the first only. A generated title set a little
// over one part (0x3FFFF800 bytes) is exported; after a command added to its PGC, which keeps its
// VOBs, the modified files are written with both parts left as they were, and once part 2 was
// written since, the export is refused before it writes any file, naming part 2.
TEST_F(DvdExportTest, AnExportOfTheModifiedFilesJudgesEveryPartOfAKeptTitleDomain) {
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 1;
  shape.vobusPerCell = 1040;
  shape.vobuSectors = 512;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Errors(sink);
  const fs::path out = temp / "out";
  fs::create_directories(out);
  CExportRecord record;
  ASSERT_TRUE(CDvd(dvd).ExportFolder(sink, out.string(), false, nullptr, true, nullptr, &record)) << Errors(sink);
  ASSERT_TRUE(record.Holds("VTS_01_2.VOB"));
  ASSERT_FALSE(fs::exists(out / "VTS_01_3.VOB"));
  dvd.ClearModified();
  ASSERT_GE(AddCommand(dvd.GetVts(0)->GetPgcs().GetPgc(0)->GetPreCommands(), CCommandBytes()), 0);

  const std::map<std::string, FileIdentity> exported = FolderIdentities(out);
  CMessageSink written;
  ASSERT_TRUE(CDvd(dvd).ExportFolder(written, out.string(), true, nullptr, true, nullptr, &record)) << Errors(written);
  for (const char* part : {"VTS_01_1.VOB", "VTS_01_2.VOB"})
    EXPECT_EQ(FolderIdentities(out).at(part), exported.at(part)) << part << " was written again";

  const fs::path part2 = out / "VTS_01_2.VOB";
  Bytes bytes = testsupport::ReadFileBytes(part2);
  bytes.back() ^= 0xFF;
  testsupport::WriteFileBytes(part2, bytes);
  const std::map<std::string, FileIdentity> before = FolderIdentities(out);
  CMessageSink refused;
  EXPECT_FALSE(CDvd(dvd).ExportFolder(refused, out.string(), true, nullptr, true, nullptr, &record));
  const std::string start = "The modified files can't be exported into " + out.string() + ": " + part2.string() +
                            " is not the file the last export left";
  EXPECT_TRUE(HasMessageStartingWith(refused, LOG_ERROR, start)) << start << "\n" << Errors(refused);
  EXPECT_EQ(FolderIdentities(out), before);
}

// Two exports never write into one folder at once: while another process holds the folder's export
// lock, an export is refused, naming the folder, and touches nothing there. The lock file a killed
// holder leaves behind blocks nobody, and the export that completes takes it away.
TEST_F(DvdExportTest, AnExportIsRefusedWhileAnotherWritesIntoTheFolder) {
  const fs::path out = m_temp / "out";
  fs::create_directories(out);
  testsupport::WriteFileBytes(out / "VTS_01_1.VOB", Bytes(kSectorSize, 1));  // the other export's
  const fs::path lockFile = out / kExportLockName;
  // Whether some process holds the lock file's lock (taken and given back at once when none does).
  const auto held = [&] {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
  };
  // The other writer: a process of its own that holds the lock until it is killed.
  std::string pid;
  ASSERT_EQ(testsupport::RunCommand("bash -c 'exec 9>\"" + lockFile.string() +
                                        "\" && flock -n 9 && exec sleep 60' >/dev/null 2>&1 & echo $!",
                                    &pid),
            0);
  const pid_t holder = static_cast<pid_t>(std::stol(pid));
  for (int i = 0; i < 500 && !held(); ++i)
    ::usleep(10000);
  ASSERT_TRUE(held());
  const std::map<std::string, FileIdentity> before = FolderIdentities(out);

  CMessageSink refused;
  EXPECT_FALSE(CDvd(m_dvd).ExportFolder(refused, out.string(), false, nullptr, true));
  EXPECT_TRUE(HasMessageStartingWith(refused, LOG_ERROR, "Another export is writing into " + out.string()))
      << Errors(refused);
  EXPECT_EQ(FolderIdentities(out), before);

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  for (int i = 0; i < 500 && held(); ++i)
    ::usleep(10000);
  ASSERT_TRUE(fs::exists(lockFile)) << "the killed holder's lock file";
  CMessageSink sink;
  ASSERT_TRUE(CDvd(m_dvd).ExportFolder(sink, out.string(), false, nullptr, true)) << Errors(sink);
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_EQ(testsupport::LsdvdReport(out), testsupport::LsdvdReport(m_source));
}

// After an edit that leaves a stream out, hides a block, cuts a cell, or cuts and leaves out at
// once, every NAV pack of every domain points where a player follows it (the checker walks each one
// against the source): a sync offset reaches the very pack the source's reached, also in the next
// cell and across the cell a block left, and is out of reach where that pack is gone; both elapsed
// times count from the start of the cell, also of a cell a cut made.
TEST_F(DvdExportTest, EveryNavPointerLandsOnItsPackAfterDropsHidesAndCuts) {
  auto titles = [](CDvd& dvd) -> CAngleBlockList& { return dvd.GetVts(0)->GetTitleBlocks(); };
  auto dropAudio2 = [&](CDvd& dvd) { return DeleteDomainTracksFrom(titles(dvd), TrackKind::kAudio, 1); };
  auto cutFirstCell = [&](CDvd& dvd) {
    CAngleBlock& block = *titles(dvd).GetBlock(0);
    return CutBlockAt(block, *block.GetCell(0), 1);
  };
  struct Case {
    const char* name;
    std::function<bool(CDvd&)> edit;
    std::uint8_t audioMask;  // the title set 1 titles' streams kept
    bool outOfReach;         // some sync offset points into a cell the output no longer holds
  };
  const Case cases[] = {
      {"unedited", [](CDvd&) { return true; }, 0xFF, false},
      {"audio track 2 deleted", dropAudio2, 0xFD, false},
      {"block 2 hidden", [&](CDvd& dvd) { return HideBlock(*titles(dvd).GetBlock(1)); }, 0xFF, true},
      {"cell 1 cut at its VOBU 1", cutFirstCell, 0xFF, false},
      {"cell 1 cut and audio track 2 deleted", [&](CDvd& dvd) { return cutFirstCell(dvd) && dropAudio2(dvd); }, 0xFD,
       false},
  };
  const std::map<std::string, Bytes> source = DomainVobBytes(m_source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd(m_dvd);
    ASSERT_TRUE(c.edit(dvd));
    testsupport::TempDir out;
    CMessageSink sink;
    ASSERT_TRUE(dvd.ExportFolder(sink, out.Path().string(), false, nullptr, true)) << Errors(sink);
    const std::map<std::string, Bytes> exported = DomainVobBytes(out.Path());
    ASSERT_EQ(exported.size(), source.size());
    for (const auto& [name, bytes] : exported) {
      SCOPED_TRACE(name);
      const bool edited = name == "VTS_01_1.VOB";
      const vobtest::NavPointerReport report =
          vobtest::CheckNavPointers(source.at(name), bytes, edited ? c.audioMask : 0xFF, 0xFFFFFFFFu);
      EXPECT_EQ(report.faults.size(), 0u) << report.faults.size() << " faults, the first: " << report.faults.front();
      EXPECT_GT(report.navPacks, 0u);
      if (!edited) continue;
      // The title cells' sync offsets reach into the next cell, the edits' weak spot.
      EXPECT_GT(report.intoOtherCells, 0u);
      EXPECT_EQ(report.outOfReach > 0, c.outOfReach);
    }
  }
}

// The angle discs (seamless angles without audio; angles changed at the next VOBU, with audio; both
// kinds with interleaved units of several VOBUs, with audio) after edits of their angle blocks and
// with their audio track deleted. A cut of a block of several angles, from any of its cells, and
// "Cut to here" on one angle's cell are refused with the reason and change nothing. "Cut to here" on
// the cell of a block of one angle leaves that cell's first VOBU searching nothing before it. Every
// NAV pack of the export points where a player follows it (angle addresses at NAV packs, units
// ending before the next unit and linked to their angle's next one, sync offsets at their packs,
// searches inside their cell), and libdvdnav plays every angle to the title's end: the angles no
// edit touched as in the source.
TEST(DvdExportAngles, EveryAngleOfAnEditedBlockPlaysToTheEnd) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  auto titleBlock = [](CDvd& dvd, std::uint32_t b) -> CAngleBlock& {
    return *dvd.GetVts(0)->GetTitleBlocks().GetBlock(b);
  };
  const std::string blockRefusal =
      "angles interleaved on disc; only a block of one angle is cut in two. Nothing was changed.";
  const std::string cellRefusal =
      "angles interleaved on disc, which lead to each other's VOBUs; only the cell of a "
      "block of one angle is cut short. Nothing was changed.";
  constexpr int kEveryAngle = -1;
  struct Case {
    const char* disc;
    const char* name;
    std::function<bool(CDvd&, CMessageSink&)> edit;  // false: refused
    int changedAngle;                 // the angle (from 1) whose material the edit changed, kEveryAngle, or 0
    std::uint8_t audioMask = 0xFF;    // the audio streams the export keeps
    const std::string* refusal = {};  // the reason a refused edit gives
  };
  auto deleteAudio = [](CDvd& dvd, CMessageSink&) {
    return DeleteDomainTracksFrom(dvd.GetVts(0)->GetTitleBlocks(), TrackKind::kAudio, 0);
  };
  // multiangle: blocks of 1, 2, 1, 3 and 1 angles; multiangle_nonseamless: 1, 3 and 1;
  // multiangle_units: 1, 3 (units of 2, 1 and 3 VOBUs), 1, 2 (seamless, units of 1 and 2) and 1.
  const Case cases[] = {
      {"multiangle", "unedited", [](CDvd&, CMessageSink&) { return true; }, 0},
      {"multiangle", "a cut of the two-angle block at VOBU 2, its second angle shown",
       [&](CDvd& dvd, CMessageSink& sink) {
         return CutBlockAt(titleBlock(dvd, 1), *titleBlock(dvd, 1).GetCell(1), 2, &sink);
       },
       0, 0xFF, &blockRefusal},
      {"multiangle", "a cut of the three-angle block at VOBU 1",
       [&](CDvd& dvd, CMessageSink& sink) {
         return CutBlockAt(titleBlock(dvd, 3), *titleBlock(dvd, 3).GetCell(0), 1, &sink);
       },
       0, 0xFF, &blockRefusal},
      {"multiangle", "cut to here at VOBU 1 of the three-angle block's second angle",
       [&](CDvd& dvd, CMessageSink& sink) { return CutCellBefore(*titleBlock(dvd, 3).GetCell(1), 1, &sink); }, 0, 0xFF,
       &cellRefusal},
      {"multiangle_nonseamless", "unedited", [](CDvd&, CMessageSink&) { return true; }, 0},
      {"multiangle_nonseamless", "a cut of the block at VOBU 1, its third angle shown",
       [&](CDvd& dvd, CMessageSink& sink) {
         return CutBlockAt(titleBlock(dvd, 1), *titleBlock(dvd, 1).GetCell(2), 1, &sink);
       },
       0, 0xFF, &blockRefusal},
      {"multiangle_nonseamless", "cut to here at VOBU 1 of the block's second angle",
       [&](CDvd& dvd, CMessageSink& sink) { return CutCellBefore(*titleBlock(dvd, 1).GetCell(1), 1, &sink); }, 0, 0xFF,
       &cellRefusal},
      {"multiangle_nonseamless", "cut to here at VOBU 1 of the first cell",
       [&](CDvd& dvd, CMessageSink&) { return CutCellBefore(*titleBlock(dvd, 0).GetCell(0), 1); }, kEveryAngle},
      {"multiangle_nonseamless", "audio track 1 deleted", deleteAudio, 0, 0xFE},
      {"multiangle_units", "unedited", [](CDvd&, CMessageSink&) { return true; }, 0},
      {"multiangle_units", "audio track 1 deleted", deleteAudio, 0, 0xFE},
      {"multiangle_units", "cut from here at VOBU 0 of the first cell, audio track 1 deleted",
       [&](CDvd& dvd, CMessageSink& sink) {
         return CutCellAfter(*titleBlock(dvd, 0).GetCell(0), 0) && deleteAudio(dvd, sink);
       },
       kEveryAngle, 0xFE},
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disc) + ": " + c.name);
    if (!testsupport::DiscPresent(c.disc)) continue;
    const fs::path source = testsupport::DiscDir(c.disc);
    CDvd dvd;
    CMessageSink imported;
    ASSERT_TRUE(dvd.ImportFolder(imported, source.string(), nullptr));
    CMessageSink notes;
    {
      dvdtest::ChangeRecorder recorder(dvd);
      if (!c.edit(dvd, notes)) {
        EXPECT_TRUE(recorder.changes.empty());
        ASSERT_TRUE(c.refusal);
        ASSERT_EQ(notes.GetMessages().GetCount(), 1u);
        EXPECT_NE(notes.GetMessages()[0]->text->find(*c.refusal), std::string::npos) << *notes.GetMessages()[0]->text;
      } else {
        EXPECT_FALSE(c.refusal);
        EXPECT_EQ(recorder.changes.empty(), c.changedAngle == 0 && c.audioMask == 0xFF);
      }
    }
    testsupport::TempDir out;
    fs::create_directories(out / "VIDEO_TS");
    CMessageSink sink;
    ASSERT_TRUE(dvd.ExportFolder(sink, (out / "VIDEO_TS").string(), false, nullptr, true)) << Errors(sink);
    const vobtest::NavPointerReport report =
        vobtest::CheckNavPointers(testsupport::ReadFileBytes(source / "VTS_01_1.VOB"),
                                  DomainVobBytes(out / "VIDEO_TS").at("VTS_01_1.VOB"), c.audioMask, 0xFFFFFFFFu);
    EXPECT_EQ(report.faults, std::vector<std::string>());
    EXPECT_GT(report.navPacks, 0u);
    for (int angle = 1; angle <= 3; ++angle) {
      SCOPED_TRACE("angle " + std::to_string(angle));
      const Bytes was = testsupport::TitleVideo(source.parent_path(), 1, angle);
      const Bytes is = testsupport::TitleVideo(out.Path(), 1, angle);
      ASSERT_FALSE(was.empty());
      if (angle != c.changedAngle && c.changedAngle != kEveryAngle) {
        EXPECT_TRUE(is == was) << is.size() << " bytes of video, the source's " << was.size();
        continue;
      }
      // The video the cut took away is missing in one piece; what comes before and after it is the same.
      ASSERT_LT(is.size(), was.size());
      const std::size_t before = std::size_t(std::mismatch(is.begin(), is.end(), was.begin()).first - is.begin());
      const std::size_t after = std::size_t(std::mismatch(is.rbegin(), is.rend(), was.rbegin()).first - is.rbegin());
      EXPECT_GE(before + after, is.size()) << before << " bytes the same before, " << after << " after";
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no angle disc built";
}

// "Cut to here" and "Cut from here" on the cells of the angle discs' blocks of several angles, at
// every VOBU where the cell allows the cut, on every angle: refused with the reason (the angles lead
// to each other's VOBUs, which a cut of one would take away), no step, nothing changed. A still of
// an angle whose VOBUs two button sets share cuts it short to one set's VOBUs: refused the same way.
TEST(DvdExportAngles, ACutOfOneAngleOfSeveralIsRefused) {
  int refused = 0;
  for (const char* disc : {"multiangle", "multiangle_nonseamless", "multiangle_units"}) {
    SCOPED_TRACE(disc);
    if (!testsupport::DiscPresent(disc)) continue;
    CDvd dvd;
    CMessageSink imported;
    ASSERT_TRUE(dvd.ImportFolder(imported, testsupport::DiscDir(disc).string(), nullptr));
    CAngleBlockList& blocks = dvd.GetVts(0)->GetTitleBlocks();
    for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) {
      CAngleBlock& block = *blocks.GetBlock(b);
      if (block.GetAngleCount() < 2) continue;
      for (std::uint32_t a = 0; a < block.GetAngleCount(); ++a) {
        CVobCell& cell = *block.GetCell(a);
        const std::uint32_t vobus = cell.GetVobuCount();
        const bool modified = cell.IsModified();
        const std::string reason = cell.GetPath() + " is one of " + std::to_string(block.GetAngleCount()) +
                                   " angles interleaved on disc, which lead to each other's VOBUs; only the cell of a "
                                   "block of one angle is cut short. Nothing was changed.";
        const struct {
          const char* name;
          bool (*cut)(CVobCell&, int, CMessageSink*);
          bool (CVobCell::*allows)(int) const;
        } cuts[] = {{"cut to here", CutCellBefore, &CVobCell::CanSplitAt},
                    {"cut from here", CutCellAfter, &CVobCell::CanCutAfter}};
        for (const auto& cut : cuts) {
          for (int k = 0; k < static_cast<int>(vobus); ++k) {
            if (!(cell.*cut.allows)(k)) continue;
            SCOPED_TRACE(cell.GetPath() + ": " + cut.name + " at VOBU " + std::to_string(k));
            dvdtest::ChangeRecorder recorder(dvd);
            CMessageSink notes;
            EXPECT_FALSE(cut.cut(cell, k, &notes));
            EXPECT_TRUE(recorder.changes.empty());
            ASSERT_EQ(notes.GetMessages().GetCount(), 1u);
            EXPECT_EQ(notes.GetMessages()[0]->type, LOG_WARNING);
            EXPECT_EQ(*notes.GetMessages()[0]->text, reason);
            EXPECT_EQ(cell.GetVobuCount(), vobus);
            EXPECT_EQ(cell.IsModified(), modified);
            ++refused;
          }
        }
        if (a != 1) continue;
        COwningArray<CButtonSet>& sets = cell.GetButtonSets();
        ASSERT_EQ(sets.GetCount(), 1u);
        auto second = std::make_unique<CButtonSet>(*sets[0], &cell);
        sets[0]->SetVobuCount(1);
        second->SetFirstVobu(1);
        second->SetVobuCount(static_cast<std::int32_t>(vobus) - 1);
        sets.Add(std::move(second));
        ASSERT_TRUE(cell.IsCutByStill());
        dvdtest::ChangeRecorder recorder(dvd);
        CMessageSink notes;
        EXPECT_FALSE(ConvertCellToStill(cell, 0, &notes));
        EXPECT_FALSE(ReplaceCellWithStill(cell, *block.GetCell(0), 0, &notes));
        EXPECT_TRUE(recorder.changes.empty());
        ASSERT_EQ(notes.GetMessages().GetCount(), 2u);
        for (const auto& message : notes.GetMessages())
          EXPECT_EQ(*message->text, reason);
        EXPECT_EQ(cell.GetStillSource(), nullptr);
        EXPECT_EQ(cell.GetVobuCount(), vobus);
      }
    }
  }
  if (refused == 0) GTEST_SKIP() << "no angle disc built";
  EXPECT_GT(refused, 40);
}

// A title VOB cut inside a VOBU before the import (the import warns and rebuilds the tables): the
// export's last VOBU ends where its packs end, and a player reads the disc to its end.
TEST(DvdExportCutSource, TheLastVobuOfACutSourceEndsWhereItsPacksEnd) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "no test disc";
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  const fs::path disc = testsupport::CopyDisc("pal_simple", temp / "disc" / "VIDEO_TS");
  const fs::path vob = disc / "VTS_01_1.VOB";
  Bytes bytes = testsupport::ReadFileBytes(vob);
  // Three packs after the NAV pack of a VOBU in the middle of the file, with more packs after them.
  std::vector<std::size_t> navs;
  for (std::size_t at = 0; at + kSectorSize <= bytes.size(); at += kSectorSize)
    if (navpack::IsNavPack(bytes.data() + at)) navs.push_back(at);
  ASSERT_GT(navs.size(), 4u);
  const std::size_t nav = navs[navs.size() / 2];
  ASSERT_GT(navs[navs.size() / 2 + 1], nav + 4 * kSectorSize);
  bytes.resize(nav + 4 * kSectorSize);
  testsupport::WriteFileBytes(vob, bytes);

  CDvd dvd;
  CMessageSink imported;
  ASSERT_TRUE(dvd.ImportFolder(imported, disc.string(), nullptr));
  EXPECT_TRUE(HasMessageStartingWith(imported, LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
  const fs::path out = temp / "out" / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  ASSERT_TRUE(dvd.ExportFolder(sink, out.string(), false, nullptr, true)) << Errors(sink);
  const Bytes exported = testsupport::ReadFileBytes(out / "VTS_01_1.VOB");
  const vobtest::NavPointerReport report = vobtest::CheckNavPointers(bytes, exported, 0xFF, 0xFFFFFFFFu);
  EXPECT_EQ(report.faults, std::vector<std::string>());
  EXPECT_GT(report.navPacks, 0u);
  EXPECT_FALSE(testsupport::TitleVideo(out.parent_path(), 1, 1).empty());
}
