/*
 * Tests the helpers the interface shares: size and time texts, site links, combo boxes, popup
 * menus, the checks before an export, and destinations opened through their disc. Most tests walk
 * a table of named cases and trace the name, so a failure tells which row broke. The export tests
 * share a fixture with a source and an output folder on disk, a fixed free-space answer and a
 * recorder of message boxes. Answers are pushed before the call that may ask, and the boxes shown
 * add up over a test, so each check compares their number with the one taken just before the call.
 */
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/ExportDestination.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/SiteUrls.h"
#include "DvdGui/common/SizeAndTimeText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

TEST(InterfaceHelpers, SizeAndTimeTexts) {
  struct Case {
    const char* name;
    std::uint64_t bytes;
    const char* megabytes;
    const char* ceil;
  };
  // FormatMegabytes gives two decimals, while FormatMegabytesCeil goes up to the next whole
  // megabyte: 1048577 bytes are "1.00 Mb" in one and "2 Mb" in the other. The largest 64-bit count
  // lies just under 2^64, and 2^64 / 2^20 = 17592186044416, so both texts show that figure; read
  // as signed, the same bits would be -1.
  const Case cases[] = {
      {"nothing", 0, "0.00 Mb", "0 Mb"},
      {"one byte", 1, "0.00 Mb", "1 Mb"},
      {"one megabyte", 1048576, "1.00 Mb", "1 Mb"},
      {"one byte more", 1048577, "1.00 Mb", "2 Mb"},
      {"the largest count stays unsigned", std::numeric_limits<std::uint64_t>::max(), "17592186044416.00 Mb",
       "17592186044416 Mb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatMegabytes(c.bytes), c.megabytes);
    EXPECT_EQ(FormatMegabytesCeil(c.bytes), c.ceil);
  }

  struct Time {
    const char* name;
    // Hours, minutes, seconds and frames, each in BCD, so 0x23 reads as 23. The top two bits of
    // the last byte hold the frame-rate code and are no part of the frame count: 0x67 is code 01
    // with 0x27, shown as 27, and 0xC0 is code 11 with no frames.
    std::uint8_t bytes[4];
    const char* text;
  };
  const Time times[] = {
      {"frame-rate code 01, 27 frames", {0x01, 0x23, 0x45, 0x67}, "01:23:45.27"},
      {"29.97 fps code only", {0x00, 0x00, 0x00, 0xC0}, "00:00:00.00"},
      {"25 fps, 24 frames", {0x23, 0x59, 0x59, 0x64}, "23:59:59.24"},
  };
  for (const Time& t : times) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(FormatPlaybackTime(t.bytes[0], t.bytes[1], t.bytes[2], t.bytes[3]), t.text);
  }
}

// The Help links come from settings a user or another program may have written: only a plain https
// address goes to the desktop, never a command or a local file.
TEST(InterfaceHelpers, SiteAddressesMustBeHttps) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"https://example.org/manual.pdf", true},
      {"  https://example.org/forum  ", true},
      {"http://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"xdg-open; rm -rf ~", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QUrl url = MakeSiteUrl(c.text);
    // A refusal comes back as an invalid QUrl, so a caller has to test isValid() before using the
    // address.
    EXPECT_EQ(url.isValid(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(url.scheme().toStdString(), "https");
    }
  }
}

TEST(InterfaceHelpers, RegisterComboAndComboData) {
  QComboBox combo;
  // With nothing selected the answer is -1, the same number that the "value" entry carries as its
  // data below, so -1 alone doesn't tell the two apart.
  EXPECT_EQ(GetComboSelData(&combo), -1);
  // The last argument is a bit mask over the general registers, and a set bit puts a star after
  // the name: 0x0005 has bits 0 and 2, so R[0] and R[2] are starred and R[1] isn't.
  FillRegisterCombo(&combo, true, true, true, 0x0005);
  // One "value" entry, then the 16 general registers, then 23 registers whose data starts at 0x80.
  // The second group therefore begins at index 1 + 16 = 17 and ends at index 39 with 0x80 + 22 =
  // 0x96.
  ASSERT_EQ(combo.count(), 1 + 16 + 23);
  EXPECT_EQ(combo.itemText(0).toStdString(), "value");
  EXPECT_EQ(combo.itemData(0).toInt(), -1);
  EXPECT_EQ(combo.itemText(1).toStdString(), "R[0]*");
  EXPECT_EQ(combo.itemText(2).toStdString(), "R[1]");
  EXPECT_EQ(combo.itemText(3).toStdString(), "R[2]*");
  EXPECT_EQ(combo.itemData(17).toInt(), 0x80);
  EXPECT_EQ(combo.itemData(39).toInt(), 0x96);

  EXPECT_TRUE(SelectComboByData(&combo, 0x85));
  EXPECT_EQ(GetComboSelData(&combo), 0x85);
  // 0x97 is one past the last register. A value that isn't found doesn't leave the old selection
  // (0x85) in place: the combo falls back to its first entry.
  EXPECT_FALSE(SelectComboByData(&combo, 0x97));
  EXPECT_EQ(combo.currentIndex(), 0);

  // Filling again replaces the 40 entries already there, and with only the second flag set the 23
  // registers from 0x80 on are left. The mask stars general registers, so it adds no entries here.
  FillRegisterCombo(&combo, false, true, false, 0xFFFF);
  EXPECT_EQ(combo.count(), 23);
}

// Every checked entry of a menu and its sub-menus, as "sub-menu/entry".
void CollectChecked(const QMenu* menu, const std::string& prefix, std::vector<std::string>* out, int* entries) {
  for (QAction* action : menu->actions()) {
    if (action->menu()) {
      // A checked sub-menu is recorded before its own entries and ends in a slash, so the expected
      // lists name the range first and then the entry, as in "C - E/" and "C - E/English".
      if (action->isChecked()) out->push_back(prefix + action->text().toStdString() + "/");
      CollectChecked(action->menu(), prefix + action->text().toStdString() + "/", out, entries);
    } else if (!action->isSeparator()) {
      // Only entries that can be chosen are counted: sub-menus and separators are left out, which
      // lets the callers compare the sum with the size of a table.
      ++*entries;
      if (action->isChecked()) out->push_back(prefix + action->text().toStdString());
    }
  }
}

TEST(InterfaceHelpers, LanguageAndCountryMenusMarkTheCurrentEntry) {
  struct Case {
    const char* name;
    const char* code;
    std::vector<std::string> checked;
  };
  // A null code and an unknown one differ: null leaves the whole menu unmarked, while a code that
  // isn't in the table marks "undefined". For a known code the range holding the language is
  // marked too, so the user can find it without opening each sub-menu.
  const Case cases[] = {
      {"no code marks nothing", nullptr, {}},
      {"a code missing from the table marks undefined", "qq", {"undefined"}},
      {"English in C - E", "en", {"C - E/", "C - E/English"}},
      {"Zulu in U - Z", "zu", {"U - Z/", "U - Z/Zulu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QMenu> menu = CreateLanguageMenu(nullptr, c.code);
    std::vector<std::string> checked;
    int entries = 0;
    CollectChecked(menu.get(), "", &checked, &entries);
    EXPECT_EQ(checked, c.checked);
    // The 1 is the "undefined" entry, which stands at the top level and in no range. A language
    // that fell between two ranges, or into two of them, would change this sum.
    EXPECT_EQ(entries, 1 + GetLanguageCount());  // every language lands in one range
    EXPECT_EQ(menu->actions().size(), 11);
  }
  // Entry i has the command 3025 + i; the sub-menus follow the table's order.
  std::unique_ptr<QMenu> menu = CreateLanguageMenu(nullptr, "en");
  QList<QAction*> top = menu->actions();
  // The "undefined" entry takes the number just before the first language, so command - 3025 gives
  // the table index for languages and -1 for "undefined".
  EXPECT_EQ(GetMenuCommandId(top[0]), 3024);
  EXPECT_EQ(top[1]->text().toStdString(), "A");
  EXPECT_EQ(GetMenuCommandId(top[1]->menu()->actions()[0]), 3025);
  EXPECT_EQ(top[3]->text().toStdString(), "C - E");

  std::unique_ptr<QMenu> countries = CreateCountryMenu(nullptr, std::uint16_t{276});  // Germany
  std::vector<std::string> checked;
  int entries = 0;
  CollectChecked(countries.get(), "", &checked, &entries);
  EXPECT_EQ(entries, 1 + GetCountryCount());
  EXPECT_EQ(countries->actions().size(), 13);
  EXPECT_EQ(checked, (std::vector<std::string>{"G - H/", "G - H/Germany"}));
  // The first country entry has 7024 where the first language entry has 3024, which keeps the two
  // menus' first commands apart.
  EXPECT_EQ(GetMenuCommandId(countries->actions()[0]), 7024);
}

TEST(InterfaceHelpers, ButtonMenus) {
  // The current button is passed counting from zero while the texts count from one, so 4 marks
  // "Button 5". The menu holds 36 entries, and the last one, at index 35, has the command 3260.
  std::unique_ptr<QMenu> menu = CreateButtonNumberMenu(nullptr, 4);
  ASSERT_EQ(menu->actions().size(), 36);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Button 1");
  EXPECT_EQ(GetMenuCommandId(menu->actions()[35]), 3260);
  std::vector<std::string> checked;
  int entries = 0;
  CollectChecked(menu.get(), "", &checked, &entries);
  EXPECT_EQ(checked, std::vector<std::string>{"Button 5"});

  std::unique_ptr<QMenu> both = CreateLanguageOrButtonMenu(nullptr, 0, nullptr);
  ASSERT_EQ(both->actions().size(), 2);
  EXPECT_EQ(both->actions()[0]->text().toStdString(), "Language Code");
  EXPECT_EQ(both->actions()[1]->text().toStdString(), "Button");

  QMenu plain;
  QAction* item = AddMenuItem(&plain, 5685, "&Copy Log to Clipboard", "Ctrl+C", false, true);
  // The shortcut is joined to the text after a tab, which Qt menus show as a column of its own.
  // Code that compares an item's text has to allow for that part.
  EXPECT_EQ(item->text().toStdString(), "&Copy Log to Clipboard\tCtrl+C");
  EXPECT_FALSE(item->isEnabled());
  EXPECT_TRUE(item->isChecked());
  AddMenuSeparator(&plain);
  EXPECT_TRUE(plain.actions()[1]->isSeparator());
}

// Stands in for the file system's free-space answer while it exists.
class ScopedFreeSpace : public testsupport::ServiceValue<CAppServices::FreeSpaceQuery> {
public:
  // The query captures the figure by value and ignores the folder it is asked about, so each path
  // gets the same answer. An empty optional stands for a file system that can't tell its free
  // space.
  explicit ScopedFreeSpace(std::optional<std::uint64_t> bytes)
      : ServiceValue(&CAppServices::freeSpaceQuery, [bytes](const std::string&) { return bytes; }) {}
};

// Gives each test its own temporary tree with a small source folder and an empty output folder.
// The member order matters: source and destination are built from dir, so dir has to be declared
// before them.
class ExportDestinationTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(source);
    fs::create_directories(destination);
    testsupport::WriteFileBytes(source / "VIDEO_TS.IFO", {1, 2, 3});
    testsupport::WriteFileBytes(source / "VTS_01_1.VOB", {4, 5, 6});
  }
  // Compares the contents and not just the names, so a source file that was truncated or
  // overwritten in place is noticed as well as one that was removed.
  bool SourceUnchanged() const {
    return testsupport::ReadFileBytes(source / "VIDEO_TS.IFO") == std::vector<std::uint8_t>{1, 2, 3} &&
           testsupport::ReadFileBytes(source / "VTS_01_1.VOB") == std::vector<std::uint8_t>{4, 5, 6};
  }

  testsupport::TempDir dir;
  fs::path source = dir / "disc" / "VIDEO_TS";
  fs::path destination = dir / "out";
  testsupport::MessageBoxAnswers boxes;
  // 2^40 bytes are far more than the single byte most tests ask for, so the free-space check can't
  // be what decides a case about folders. A test that needs another figure puts its own
  // ScopedFreeSpace over this one.
  ScopedFreeSpace space{std::uint64_t{1} << 40};
};

// An export is refused exactly where an output could replace, remove or write through a source
// file, however the folders are written; a folder that only holds the source's folder is fine.
TEST_F(ExportDestinationTest, RefusedExactlyWhereAnOutputTouchesASource) {
  fs::create_directory_symlink(source, dir / "link");
  fs::create_directories(source / "sub");
  // A second disc whose IFO is a link to a file in the folder "linked", and whose VOB is a link to a
  // name in "dangling" that the export would create.
  const fs::path linkedDisc = dir / "linkedDisc";
  fs::create_directories(linkedDisc);
  fs::create_directories(dir / "linked" / "sub");
  fs::create_directories(dir / "dangling");
  testsupport::WriteFileBytes(dir / "linked" / "VIDEO_TS.IFO", {1, 2, 3});
  fs::create_symlink(dir / "linked" / "VIDEO_TS.IFO", linkedDisc / "VIDEO_TS.IFO");
  // A relative link is resolved from the folder that holds it, so this one leads to "dangling"
  // beside "linkedDisc". Its target doesn't exist yet: a check that looked only at existing files
  // would miss that an export to "dangling" creates the very file the disc reads.
  fs::create_symlink(fs::path("..") / "dangling" / "VTS_01_1.VOB", linkedDisc / "VTS_01_1.VOB");
  // A loose VOB file read through a link to a file in "target/sub".
  fs::create_directories(dir / "target" / "sub");
  testsupport::WriteFileBytes(dir / "target" / "sub" / "movie.vob", {7});
  fs::create_directories(dir / "loose");
  fs::create_symlink(dir / "target" / "sub" / "movie.vob", dir / "loose" / "movie.vob");

  // The start of each refusal: the folder, and what of the source it holds or lies inside.
  const auto holds = [](const std::string& folder, const fs::path& file) {
    return "Can't export disk to source directory: " + folder + " holds " + file.string() +
           ", a file the disc is read from";
  };
  const std::string missing = "Path specified for DVD export does not exist.";
  const std::string sourceIfo = (source / "VIDEO_TS.IFO").string();
  struct Case {
    const char* name;
    std::string folder;
    std::string source;
    std::string box;  // the start of the box's text; empty: accepted without a box
  };
  // The refusals turn on the folder the outputs would be written to directly. A folder one or more
  // levels above a source file, or above the target of a link, is accepted because no output name
  // falls on that file; a folder below the source folder is refused with a text of its own.
  const Case cases[] = {
      {"missing folder", (dir / "none").string(), source.string(), missing},
      {"empty text", "", source.string(), missing},
      {"the source itself", source.string(), source.string(), holds(source.string(), sourceIfo)},
      {"trailing slash", source.string() + "/", source.string(), holds(source.string() + "/", sourceIfo)},
      {"source given with a trailing slash", source.string(), source.string() + "/",
       holds(source.string(), source.string() + "/VIDEO_TS.IFO")},
      {"dot segment", (dir / "disc" / "." / "VIDEO_TS").string(), source.string(),
       holds((dir / "disc" / "." / "VIDEO_TS").string(), sourceIfo)},
      {"dot-dot segment", (dir / "out" / ".." / "disc" / "VIDEO_TS").string(), source.string(),
       holds((dir / "out" / ".." / "disc" / "VIDEO_TS").string(), sourceIfo)},
      {"symbolic link to the source", (dir / "link").string(), source.string(), holds((dir / "link").string(), sourceIfo)},
      {"inside the source", (source / "sub").string(), source.string(),
       "Can't export disk to " + (source / "sub").string() + ": it lies inside " + source.string()},
      {"the folder holding the source", (dir / "disc").string(), source.string(), ""},
      {"two levels above the source", dir.Path().string(), source.string(), ""},
      {"a neighbour", destination.string(), source.string(), ""},
      {"a source IFO links into it", (dir / "linked").string(), linkedDisc.string(),
       holds((dir / "linked").string(), dir / "linked" / "VIDEO_TS.IFO")},
      {"a source VOB links to a name it lacks", (dir / "dangling").string(), linkedDisc.string(),
       holds((dir / "dangling").string(), dir / "dangling" / "VTS_01_1.VOB")},
      {"links lead only below it", dir.Path().string(), linkedDisc.string(), ""},
      {"a loose file's folder", (dir / "loose").string(), (dir / "loose" / "movie.vob").string(),
       holds((dir / "loose").string(), dir / "loose" / "movie.vob")},
      {"a loose file's link leads into it", (dir / "target" / "sub").string(),
       (dir / "loose" / "movie.vob").string(), holds((dir / "target" / "sub").string(), dir / "target" / "sub" / "movie.vob")},
      {"a loose file's link leads below it", (dir / "target").string(), (dir / "loose" / "movie.vob").string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Push(MessageBoxAnswer::Yes);  // were the removal asked, Yes would delete the source
    const std::size_t before = boxes.Boxes().size();
    // Asks for one byte with removal allowed and names the sources itself. The result has to agree
    // with the box: accepted exactly when no text is expected.
    EXPECT_EQ(CheckExportDestination(c.folder, 1, true, {c.source}), c.box.empty());
    const auto shown = boxes.Texts();
    if (!c.box.empty()) {
      ASSERT_EQ(shown.size(), before + 1);
      // rfind with position 0 can only match at the start, so this tests a prefix and leaves the
      // rest of the message free.
      EXPECT_EQ(shown.back().rfind(c.box, 0), 0u) << shown.back();
    } else {
      EXPECT_EQ(shown.size(), before);
    }
    EXPECT_TRUE(SourceUnchanged());
    // Read through the links, so these two lines check the files in "linked" and "target/sub",
    // which SourceUnchanged() doesn't cover.
    EXPECT_EQ(testsupport::ReadFileBytes(linkedDisc / "VIDEO_TS.IFO"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "loose" / "movie.vob"), std::vector<std::uint8_t>{7});
  }
}

// The program's own list of sources: a disc folder that a project reads from is refused, however it
// is written, and so is the folder its linked IFO lives in; none of its files is touched. The folder
// that holds the disc folder takes the export.
TEST_F(ExportDestinationTest, OpenDiscFolderIsRefused) {
  const fs::path disc = testsupport::CopyDisc("pal_simple", dir / "real" / "VIDEO_TS");
  // The title set's IFO lives in "elsewhere" and the disc folder links to it.
  fs::create_directories(dir / "elsewhere");
  // The IFO is moved and a link put at its old name, so the disc still opens from its folder while
  // the data lives in "elsewhere".
  fs::rename(disc / "VTS_01_0.IFO", dir / "elsewhere" / "VTS_01_0.IFO");
  fs::create_symlink(dir / "elsewhere" / "VTS_01_0.IFO", disc / "VTS_01_0.IFO");
  auto domain = testsupport::FindDomain("pal_simple", 1, false);
  ASSERT_TRUE(domain.has_value());
  CMessageSink sink;
  // The domain has to be opened before the checks below: they pass no list of sources, so what is
  // refused depends on the discs that are open.
  ASSERT_NE(testsupport::OpenDomain(sink, *domain, disc), nullptr);
  const auto before = testsupport::ReadFileBytes(disc / "VTS_01_1.VOB");
  const auto ifo = testsupport::ReadFileBytes(disc / "VTS_01_0.IFO");
  // The first folder is the disc folder written with a dot segment and a trailing slash, the
  // second is where the link leads. Both have to be recognized as holding a file of the open disc.
  for (const fs::path& folder : {fs::path((dir / "real" / "." / "VIDEO_TS").string() + "/"), dir / "elsewhere"}) {
    SCOPED_TRACE(folder.string());
    boxes.Push(MessageBoxAnswer::Yes);
    EXPECT_FALSE(CheckExportDestination(folder.string(), 1, true));
    EXPECT_EQ(boxes.Texts().back().rfind("Can't export disk to source directory: " + folder.string() + " holds ", 0), 0u)
        << boxes.Texts().back();
    EXPECT_EQ(testsupport::ReadFileBytes(disc / "VTS_01_1.VOB"), before);
    EXPECT_EQ(testsupport::ReadFileBytes(disc / "VTS_01_0.IFO"), ifo);
  }
  EXPECT_TRUE(CheckExportDestination(destination.string(), 1, false));
  EXPECT_TRUE(CheckExportDestination((dir / "real").string(), 1, false));
  CVobData::ReleaseUnused();
}

TEST_F(ExportDestinationTest, OldDiscFilesAreRemovedOnlyAfterYes) {
  struct Case {
    const char* name;
    MessageBoxAnswer answer;
    bool result;
    bool removed;
  };
  // No and Cancel both keep the files, and only the result tells them apart: after No the export
  // goes on among the old files, after Cancel it stops.
  const Case cases[] = {
      {"Yes removes them and goes on", MessageBoxAnswer::Yes, true, true},
      {"No keeps them and goes on", MessageBoxAnswer::No, true, false},
      {"Cancel keeps them and stops", MessageBoxAnswer::Cancel, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, since Yes removes them. The lower-case "video_ts.bup" shows
    // that the names are matched without regard to case.
    for (const char* name : {"VIDEO_TS.IFO", "video_ts.bup", "VTS_01_1.VOB"})
      testsupport::WriteFileBytes(destination / name, {9});
    // A FIFO is asked about and removed like a file, never opened (an open for writing would wait
    // for a reader for ever); a folder of such a name is no file.
    ASSERT_EQ(::mkfifo((destination / "VTS_01_2.VOB").c_str(), 0644), 0);
    fs::create_directories(destination / "VTS_02_1.VOB");
    testsupport::WriteFileBytes(destination / "notes.txt", {7});
    boxes.Push(c.answer);
    std::size_t before = boxes.Boxes().size();
    EXPECT_EQ(CheckExportDestination(destination.string() + "/", 1, true, {source.string()}), c.result);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), before + 1);
    const std::string& question = shown.back().request.text;
    EXPECT_EQ(question.rfind("There are *.ifo, *.bup or *.vob files in the destination directory. Remove these "
                             "files?",
                             0),
              0u);
    EXPECT_NE(question.find((destination / "VTS_01_1.VOB").string()), std::string::npos) << question;
    EXPECT_NE(question.find((destination / "VTS_01_2.VOB").string()), std::string::npos) << question;
    // The question names the files it would remove, so neither a file of another kind nor the
    // folder with a VOB's name may appear in it.
    EXPECT_EQ(question.find("notes.txt"), std::string::npos);
    EXPECT_EQ(question.find("VTS_02_1.VOB"), std::string::npos);
    EXPECT_EQ(shown.back().request.buttons, MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(fs::exists(destination / "VIDEO_TS.IFO"), !c.removed);
    EXPECT_EQ(fs::exists(destination / "video_ts.bup"), !c.removed);
    EXPECT_EQ(fs::is_fifo(destination / "VTS_01_2.VOB"), !c.removed);
    EXPECT_TRUE(fs::exists(destination / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(destination / "VTS_02_1.VOB"));
    // mkfifo fails on a name that exists, so the FIFO has to go before the next case. After Yes it
    // is already gone, and fs::remove then just returns false.
    fs::remove(destination / "VTS_01_2.VOB");
  }
  // Without the flag nothing is asked.
  std::size_t before = boxes.Boxes().size();
  // The last case was Cancel, so the IFO, BUP and VOB files are still in the folder: it is the
  // flag that keeps the check quiet, not an empty destination.
  EXPECT_TRUE(CheckExportDestination(destination.string(), 1, false, {}));
  EXPECT_EQ(boxes.Boxes().size(), before);
}

TEST_F(ExportDestinationTest, FreeSpace) {
  // 5 megabytes and 3 bytes, so that the exact limit and the rounding of the texts can both be
  // seen: needed - 1 is refused although it still makes 5 whole megabytes.
  const std::uint64_t needed = 5 * 1048576ull + 3;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> available;
    std::optional<MessageBoxAnswer> answer;
    bool result;
    const char* boxStart;  // null: no box
  };
  const Case cases[] = {
      {"exactly enough", needed, std::nullopt, true, nullptr},
      {"one byte short", needed - 1, std::nullopt, false, "Not enough space in "},
      {"unknown, the user goes on", std::nullopt, MessageBoxAnswer::Yes, true, "The free space in "},
      {"unknown, the user stops", std::nullopt, MessageBoxAnswer::No, false, "The free space in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFreeSpace query(c.available);
    if (c.answer) boxes.Push(*c.answer);
    std::size_t before = boxes.Boxes().size();
    // The destination is empty in this test, so the removal question can't come up although it is
    // allowed, and a box can only be about the space.
    EXPECT_EQ(CheckExportDestination(destination.string(), needed, true, {source.string()}), c.result);
    auto texts = boxes.Texts();
    if (!c.boxStart) {
      EXPECT_EQ(texts.size(), before);
      continue;
    }
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back().rfind(c.boxStart, 0), 0u) << texts.back();
  }
  {
    // The figures in whole megabytes, or in kilobytes below a megabyte (a small disc); the log keeps
    // the refusal as a line of its own.
    struct Figures {
      const char* name;
      std::uint64_t needed;
      std::uint64_t available;
      const char* text;
    };
    // Each figure picks its own unit and is cut, not rounded: 300 * 1024 + 1023 bytes are one
    // short of 301 KB and show as 300 KB, and 1048576 bytes against 0 give "1 Mb" beside "0 KB".
    const Figures figures[] = {
        {"megabytes", needed, 2 * 1048576ull + 5, "Not enough space in /x. Needed - 5 Mb, disk free size - 2 Mb."},
        {"a small disc", 700 * 1024ull + 10, 300 * 1024ull + 1023,
         "Not enough space in /x. Needed - 700 KB, disk free size - 300 KB."},
        {"nothing free", 1048576ull, 0, "Not enough space in /x. Needed - 1 Mb, disk free size - 0 KB."},
    };
    CMessageSink log;
    // Declared after the log it points to, so the service gets its former sink back before the log
    // is destroyed.
    testsupport::ServiceValue<CMessageSink*> logged(&CAppServices::logSink, &log);
    for (const Figures& f : figures) {
      SCOPED_TRACE(f.name);
      ScopedFreeSpace query(f.available);
      EXPECT_FALSE(CheckFreeSpace("/x", f.needed));
      EXPECT_EQ(boxes.Texts().back(), f.text);
      EXPECT_TRUE(log.HasMessage(LOG_ERROR, f.text));
    }
  }
  {
    // A small disc needs a megabyte, not "0 Mb"; an export that needs nothing asks nothing.
    ScopedFreeSpace unknown(std::nullopt);
    boxes.Push(MessageBoxAnswer::Yes);
    // Here the need is rounded up, unlike in the refusal above: 3 bytes become "1 Mb".
    EXPECT_TRUE(CheckFreeSpace("/x", 3));
    EXPECT_EQ(boxes.Texts().back(), "The free space in /x is unknown; the export needs 1 Mb. Export anyway?");
    const std::size_t before = boxes.Boxes().size();
    EXPECT_TRUE(CheckFreeSpace("/x", 0));
    EXPECT_EQ(boxes.Boxes().size(), before);
  }
  // The machine's own answer, asked of the folder's file system: known, so nothing is asked.
  const std::size_t before = boxes.Boxes().size();
  EXPECT_TRUE(CheckFreeSpace(destination.string(), 1));
  EXPECT_EQ(boxes.Boxes().size(), before);
}

}  // namespace

// A destination reaches the project windows as the open notice of its own disc; a reference without a
// node, or to a node of no disc, opens nothing.
TEST(InterfaceHelpers, DestinationsAreOpenedThroughTheirDisc) {
  // Keeps the kind and the destination of each notice in the order they arrive. They are stored in
  // its own list, so they can be compared after the calls have returned.
  struct Recorder : CCallback<CDvdChange*> {
    std::int64_t Invoke(CDvdChange* change) override {
      seen.push_back({change->kind, change->destination});
      return 0;
    }
    std::vector<std::pair<std::uint32_t, CFieldRef>> seen;
  } recorder;
  CDvd dvd;
  dvd.SetChangeListener(&recorder);
  const CFieldRef title = CFieldRef::VmgTitle(&dvd.GetVmg().GetVmgTitles(), 2);
  // Made without a parent, so no disc can be reached from it and there is no listener to tell.
  CDvdNode loose(NODE_VMG, nullptr);

  OpenDestination(title);
  OpenDestinationInNewWindow(title);
  OpenDestination(CFieldRef());
  OpenDestinationInNewWindow(CFieldRef(&loose));

  // Four calls, two notices: the empty reference and the loose node add nothing. ASSERT is used
  // because the lines below index the list.
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].first, std::uint32_t{CHANGE_OPEN_NODE});
  EXPECT_EQ(recorder.seen[1].first, std::uint32_t{CHANGE_OPEN_NODE_NEW_WINDOW});
  EXPECT_EQ(recorder.seen[0].second, title);
  EXPECT_EQ(recorder.seen[1].second, title);
  // Detached before the locals go, so nothing the disc does while it is destroyed reaches the
  // recorder.
  dvd.SetChangeListener(nullptr);
}
