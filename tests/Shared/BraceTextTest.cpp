// Brace-text files a user names (button layouts, colour schemes, colour tables) and the bitmaps of
// the same commands: only regular files of a sane size are read, and only regular files written,
// so that a FIFO, a socket or a device given as a file name cannot hang the program or be replaced.
#include "Shared/BraceText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/button.h"
#include "Shared/BmpFile.h"
#include "Shared/FileFailure.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kSchemes = "{\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n}\n";
const char* const kButton = "{\n   {\n      rect={1 2 3 4}\n   }\n}\n";
const std::string kClut = "{\n" + [] {
  std::string entries;
  for (int i = 0; i < kClutEntries; ++i) entries += "   { 16 , 128 , 128 }\n";
  return entries;
}() + "}\n";

// A file of the given length: the text, then blanks; made sparse-free but small enough to write.
void WritePadded(const fs::path& path, const std::string& text, std::size_t length) {
  std::string bytes = text;
  bytes.resize(length, ' ');
  testsupport::WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Each import refuses what is no regular file at once, with its own message, and leaves its target
// as it was. Before, a FIFO without a writer blocked the open for ever (the colour table's import
// still did, also through a link), and /dev/zero was read until memory ran out. A read that waits at
// the FIFO is let go by the watchdog, so the test ends either way.
TEST(BraceTextFile, OnlyRegularFilesOfASaneSizeAreImported) {
  testsupport::TempDir dir;
  WritePadded(dir / "schemes.mct", kSchemes, kBraceTextFileLimit);
  WritePadded(dir / "layout.mbl", kButton, kBraceTextFileLimit);
  WritePadded(dir / "table.clt", kClut, kBraceTextFileLimit);
  WritePadded(dir / "long.mct", kSchemes, kBraceTextFileLimit + 1);
  WritePadded(dir / "long.mbl", kButton, kBraceTextFileLimit + 1);
  WritePadded(dir / "long.clt", kClut, kBraceTextFileLimit + 1);
  struct Case {
    std::string name;
    std::string schemes;  // path given to the colour scheme import
    std::string layout;   // path given to the button layout import
    std::string clut;     // path given to the colour table import
    bool read;
  };
  std::vector<Case> cases = {
      {"regular files at the size limit", (dir / "schemes.mct").string(), (dir / "layout.mbl").string(),
       (dir / "table.clt").string(), true},
      {"endless device", "/dev/zero", "/dev/zero", "/dev/zero", false},
      {"one byte over the limit", (dir / "long.mct").string(), (dir / "long.mbl").string(),
       (dir / "long.clt").string(), false},
      {"missing file", (dir / "none.mct").string(), (dir / "none.mbl").string(), (dir / "none.clt").string(), false},
  };
  // A read-only file is read as any other.
  for (const testsupport::NamedPath& target : testsupport::MakeRefusedTargets(dir / "refused"))
    if (target.name != "read-only file")
      cases.push_back({target.name, target.path.string(), target.path.string(), target.path.string(), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FifoWatchdog watchdog(dir / "refused" / "fifo");
    CMessageSink sink;
    std::uint8_t table[24];
    std::memset(table, 0xA5, sizeof table);
    EXPECT_EQ(ImportColorSchemesFile(c.schemes, table, sink), c.read);
    EXPECT_EQ(table[0], c.read ? 1 : 0xA5);
    EXPECT_EQ(sink.HasMessage(LOG_ERROR, "Error importing color table."), !c.read);

    CMenuButton parent(nullptr);
    COwningArray<CMenuButton> buttons;
    buttons.Add(std::make_unique<CMenuButton>(&parent));
    buttons[0]->GetGroup(0).x1 = 77;
    EXPECT_EQ(ImportButtonLayoutFile(c.layout, &parent, buttons, sink), c.read);
    ASSERT_EQ(buttons.GetCount(), 1u);
    EXPECT_EQ(buttons[0]->GetGroup(0).x1, c.read ? 1 : 77);
    EXPECT_EQ(sink.HasMessage(LOG_ERROR, "Error loading buttons layout from file!"), !c.read);

    CClut clut{};
    clut[0][1] = 77;
    std::string error;
    EXPECT_EQ(ImportClutFile(c.clut, clut, &error), c.read);
    EXPECT_EQ(clut[0][1], c.read ? 16 : 77);
    EXPECT_EQ(error, c.read ? "" : kClutImportFailed);
    EXPECT_FALSE(watchdog.Stop()) << "an import waited at the FIFO";
  }
}

// Each export writes a regular file whole, a new one or over an old one, and refuses at once every
// entry that is none (a FIFO, a socket, a link to a FIFO, a folder, a device) and a file the user
// made read-only: nothing is written into it, waited on or put in its place, and the message names
// the file and the reason after the command's own words. Before, the colour table's export renamed
// its new file over a FIFO, a socket or a device, and the other exports gave no reason.
TEST(BraceTextFile, ExportsWriteOnlyRegularFilesAndSayWhyTheyRefuse) {
  testsupport::TempDir dir;
  WritePadded(dir / "old.txt", "old", 100);
  struct Case {
    std::string name;
    std::string path;
    bool written;
    std::string reason;  // after "<path>: " in each refusal
  };
  std::vector<Case> cases = {
      {"new regular file", (dir / "new.txt").string(), true, ""},
      {"existing regular file", (dir / "old.txt").string(), true, ""},
      {"missing folder", (dir / "none" / "x.txt").string(), false, std::strerror(ENOENT)},
  };
  for (const testsupport::NamedPath& target : testsupport::MakeRefusedTargets(dir / "refused"))
    cases.push_back({target.name, target.path.string(), false,
                     target.name == "read-only file" ? kReadOnlyFileText : kNotRegularUserFileText});
  CMenuButton parent(nullptr);
  COwningArray<CMenuButton> buttons;
  buttons.Add(std::make_unique<CMenuButton>(&parent));
  const std::uint8_t table[24] = {1, 2, 3};
  CClut clut{};
  clut[0] = {0, 16, 128, 128};
  CRgbImage image;
  image.width = 2;
  image.height = 2;
  image.pixels.assign(12, 0x80);
  const auto entry = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? std::make_pair(st.st_mode, st.st_ino) : std::make_pair(mode_t(0), ino_t(0));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = entry(c.path);
    const std::string reason = "\n\n" + c.path + ": " + c.reason;
    const auto said = [&](const CMessageSink& sink, const std::string& text) {
      return c.written ? !sink.m_error : sink.HasMessage(LOG_ERROR, text + reason);
    };
    CMessageSink sink;
    EXPECT_EQ(ExportColorSchemesFile(c.path, table, sink), c.written);
    EXPECT_TRUE(said(sink, "Error exporting color table."));
    EXPECT_EQ(ExportButtonLayoutFile(c.path, buttons, sink), c.written);
    EXPECT_TRUE(said(sink, "Error saving buttons layout into file!"));
    std::string error;
    EXPECT_EQ(ExportClutFile(c.path, clut, &error), c.written);
    EXPECT_EQ(error, c.written ? "" : kClutExportFailed + reason);
    error.clear();
    EXPECT_EQ(SaveBitmapAsBmp(image, c.path, &error), c.written);
    EXPECT_EQ(error, c.written ? "" : kBmpCantOpenFile + reason);
    if (c.written) {
      EXPECT_EQ(fs::file_size(c.path), 54u + 16u);  // two rows of 6 bytes padded to 8
    } else {
      EXPECT_EQ(entry(c.path), before);  // the same entry, not a regular file put in its place
    }
  }
  for (const char* left : {"fifo", "folder"}) EXPECT_TRUE(fs::exists(dir / "refused" / left));
  EXPECT_TRUE(fs::is_empty(dir / "refused" / "folder"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "refused" / "read-only"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
