// Brace-text files a user names (button layouts, colour schemes): only regular files of a sane size
// are read, so that a FIFO or a device given as a file name cannot hang the program.
#include "Shared/BraceText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/button.h"
#include "Shared/BmpFile.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kSchemes = "{\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n}\n";
const char* const kButton = "{\n   {\n      rect={1 2 3 4}\n   }\n}\n";

// A file of the given length: the text, then blanks; made sparse-free but small enough to write.
void WritePadded(const fs::path& path, const std::string& text, std::size_t length) {
  std::string bytes = text;
  bytes.resize(length, ' ');
  testsupport::WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Each import refuses what is no regular file at once, with its own message, and leaves its target
// as it was. Before, a FIFO without a writer blocked the open for ever, and /dev/zero was read until
// memory ran out.
TEST(BraceTextFile, OnlyRegularFilesOfASaneSizeAreImported) {
  testsupport::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  WritePadded(dir / "schemes.mct", kSchemes, kBraceTextFileLimit);
  WritePadded(dir / "layout.mbl", kButton, kBraceTextFileLimit);
  WritePadded(dir / "long.mct", kSchemes, kBraceTextFileLimit + 1);
  WritePadded(dir / "long.mbl", kButton, kBraceTextFileLimit + 1);
  struct Case {
    const char* name;
    std::string schemes;  // path given to the colour scheme import
    std::string layout;   // path given to the button layout import
    bool read;
  };
  const Case cases[] = {
      {"regular files at the size limit", (dir / "schemes.mct").string(), (dir / "layout.mbl").string(), true},
      {"FIFO without a writer", (dir / "pipe").string(), (dir / "pipe").string(), false},
      {"endless device", "/dev/zero", "/dev/zero", false},
      {"folder", (dir / "folder").string(), (dir / "folder").string(), false},
      {"one byte over the limit", (dir / "long.mct").string(), (dir / "long.mbl").string(), false},
      {"missing file", (dir / "none.mct").string(), (dir / "none.mbl").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
  }
}

// Each export refuses at once a target that is a FIFO without a reader, a folder or a path in a
// missing folder, instead of blocking in the open; a regular file is replaced whole.
TEST(BraceTextFile, ExportsNeverBlockOnATargetThatIsNoRegularFile) {
  testsupport::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  WritePadded(dir / "old.txt", "old", 100);
  struct Case {
    const char* name;
    std::string path;
    bool written;
  };
  const Case cases[] = {
      {"new regular file", (dir / "new.txt").string(), true},
      {"existing regular file", (dir / "old.txt").string(), true},
      {"FIFO without a reader", (dir / "pipe").string(), false},
      {"folder", (dir / "folder").string(), false},
      {"missing folder", (dir / "none" / "x.txt").string(), false},
  };
  CMenuButton parent(nullptr);
  COwningArray<CMenuButton> buttons;
  buttons.Add(std::make_unique<CMenuButton>(&parent));
  const std::uint8_t table[24] = {1, 2, 3};
  CRgbImage image;
  image.width = 2;
  image.height = 2;
  image.pixels.assign(12, 0x80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    EXPECT_EQ(ExportColorSchemesFile(c.path, table, sink), c.written);
    EXPECT_EQ(sink.HasMessage(LOG_ERROR, "Error exporting color table."), !c.written);
    EXPECT_EQ(ExportButtonLayoutFile(c.path, buttons, sink), c.written);
    std::string error;
    EXPECT_EQ(SaveBitmapAsBmp(image, c.path, &error), c.written);
    if (c.written) {
      EXPECT_EQ(fs::file_size(c.path), 54u + 16u);  // two rows of 6 bytes padded to 8
    }
  }
}

}  // namespace
