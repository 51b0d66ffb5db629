/*
 * Helpers the views and dialogs share: text for sizes and times, link checks, combo boxes, popup
 * menus, list columns, dock panes and the checks before an export. The menu builders store a
 * command id in each action, and RunPopupMenu hands the chosen action's id back to its caller. The
 * export check goes from the folder's existence through the source files and the old disc files to
 * the free space, and stops at the first refusal. The dialogs and the free-space figure first
 * consult the answerers in AppServices().
 */
#include "DvdGui/common/InterfaceUtils.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "DVD/commands/NavCommandText.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/framework/DockPaneList.h"
#include "Shared/MessageSink.h"
#include "controls/MessageBox.h"
#include "controls/NotifyReceiver.h"
#include "controls/TreeListCtrl.h"
#include "platform/File.h"
#include "platform/qt/Profile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMegabyte = 1048576.0;
// The dynamic property under which AddMenuItem stores an action's command id and GetMenuCommandId
// finds it again.
constexpr const char* kCommandIdProperty = "quillmoorCommandId";

// A letter range of the language and country menus: entries whose name begins with first..last.
struct CLetterRange {
  char first;
  char last;
};

// CreateTableMenu tests only the last letter of a range, so the ranges must ascend without gaps
// and end at Z; entries beyond the final range would get no sub-menu.
constexpr CLetterRange kLanguageRanges[] = {{'A', 'A'}, {'B', 'B'}, {'C', 'E'}, {'F', 'H'}, {'I', 'K'},
                                            {'L', 'N'}, {'O', 'R'}, {'S', 'S'}, {'T', 'T'}, {'U', 'Z'}};
constexpr CLetterRange kCountryRanges[] = {{'A', 'A'}, {'B', 'B'}, {'C', 'C'}, {'D', 'F'}, {'G', 'H'}, {'I', 'L'},
                                           {'M', 'M'}, {'N', 'O'}, {'P', 'R'}, {'S', 'S'}, {'T', 'T'}, {'U', 'Z'}};

// A range of one letter gives "A", a wider one "C - E".
std::string RangeLabel(const CLetterRange& range) {
  std::string label(1, range.first);
  if (range.last != range.first) label += std::string(" - ") + range.last;
  return label;
}

// "undefined", then one sub-menu per letter range; the table is walked once in its order, each
// range taking the following entries while their first letter is not beyond its last letter.
template <std::size_t N>
std::unique_ptr<QMenu> CreateTableMenu(QWidget* owner, const CLetterRange (&ranges)[N], int count,
                                       std::string (*name)(int), int undefinedId, int current) {
  auto menu = std::make_unique<QMenu>(owner);
  // Ids follow the table: "undefined" has undefinedId and entry i has undefinedId + 1 + i, so a
  // caller gets the index back by subtraction. A current of -1 marks "undefined"; -2 matches no
  // item and leaves the menu unmarked.
  AddMenuItem(menu.get(), undefinedId, "undefined", "", true, current == -1);
  // Kept outside the range loop, so the entry that ends one sub-menu is the first one tried for
  // the next.
  int i = 0;
  for (const CLetterRange& range : ranges) {
    QMenu* sub = menu->addMenu(QString::fromStdString(RangeLabel(range)));
    bool holdsCurrent = false;
    for (; i < count; ++i) {
      std::string entry = name(i);
      // An entry without a name counts as Z and so falls into the last range. The cast to unsigned
      // char keeps toupper defined for bytes above 127.
      char letter = entry.empty() ? 'Z' : static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
      if (letter > range.last) break;
      AddMenuItem(sub, undefinedId + 1 + i, entry, "", true, i == current);
      holdsCurrent = holdsCurrent || i == current;
    }
    // The sub-menu's own item shows that it holds the marked entry.
    sub->menuAction()->setCheckable(holdsCurrent);
    sub->menuAction()->setChecked(holdsCurrent);
  }
  return menu;
}

// These two give the name lookups the exact signature that CreateTableMenu takes as a function
// pointer.
std::string LanguageName(int i) { return GetLanguageName(i); }
std::string CountryName(int i) { return GetCountryName(i); }

// The folder's own file system answers, not the mount table, which a chroot or a container may
// leave without the folder's volume.
std::optional<std::uint64_t> SystemFreeSpace(const std::string& folder) { return platform::GetAvailableSpace(folder); }

// The real path of an existing folder, or an empty path.
fs::path RealFolder(const std::string& folder) {
  std::error_code ec;
  // canonical fails for a path that does not exist, and the error code turns that into an empty
  // result instead of an exception.
  fs::path real = fs::canonical(fs::path(folder), ec);
  if (ec || !fs::is_directory(real, ec)) return fs::path();
  return real;
}

// True when inner is outer or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Compares whole path components, not characters: /a/bc is not within /a/b, while /a/b/c is,
  // because outer runs out first. Nothing is looked up on disk, so both paths must be real ones
  // already. An empty outer would contain everything.
  auto [endOuter, endInner] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return endOuter == outer.end();
}

bool IsOldDiscFile(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_regular_file follows links and is false for a broken one, so links are accepted separately,
  // whatever they point to.
  if (!entry.is_regular_file(ec) && !entry.is_symlink(ec)) return false;
  std::string ext = entry.path().extension().string();
  // Lower case makes .VOB and .vob the same; the unsigned char parameter keeps tolower defined for
  // every byte.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ifo" || ext == ".bup" || ext == ".vob";
}

// Where a file's name leads with every link followed, also when the last link points at a name that
// does not exist yet (an export would then create the file the link reads); empty after a loop.
fs::path ResolvedFile(fs::path file) {
  constexpr int kMaxLinks = 40;
  std::error_code ec;
  // symlink_status looks at the link itself, so each round follows exactly one link. A path that
  // is still a link after 40 rounds is treated as a loop.
  for (int hop = 0; fs::is_symlink(fs::symlink_status(file, ec)); ++hop) {
    if (hop == kMaxLinks) return fs::path();
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) return fs::path();
    // A relative target counts from the folder that holds the link, not from the working
    // directory.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  // Resolves links among the parent folders too, and unlike canonical accepts a last name that
  // does not exist.
  fs::path real = fs::weakly_canonical(file, ec);
  return ec ? fs::path() : real;
}

// The folder a source reads from and the files it reads: a loose VOB file is read alone from its
// folder; a disc folder's IFO, BUP and VOB files are all the disc's.
struct CSourceFiles {
  fs::path folder;
  std::vector<fs::path> files;
};

CSourceFiles SourceFilesOf(const std::string& source) {
  std::error_code ec;
  const fs::path path(source);
  // A single file brings only itself: for /discs/x.vob the folder is /discs and the list holds
  // that one path, not its neighbours.
  if (fs::is_regular_file(path, ec)) return {path.parent_path(), {path}};
  CSourceFiles set{path, {}};
  // With the error code, a folder that cannot be opened gives an empty list rather than an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
    if (IsOldDiscFile(entry)) set.files.push_back(entry.path());
  return set;
}

// True when an export into destination (a real path) could replace, remove or write through a file
// the source reads: the destination is the source's folder or lies inside it, or a source file
// leads, links followed, to a name directly in the destination, where the export writes and removes.
// A folder that merely holds the source's folder is no danger: the export writes no sub-folders.
bool ExportTouchesSource(const fs::path& destination, const std::string& source) {
  const CSourceFiles set = SourceFilesOf(source);
  const fs::path folder = RealFolder(set.folder.string());
  // The empty check matters: IsWithin would find any destination inside an empty path, so a source
  // folder that is gone would block each export.
  if (!folder.empty() && IsWithin(destination, folder)) return true;
  for (const fs::path& file : set.files) {
    const fs::path real = ResolvedFile(file);
    // Only the file's immediate folder counts. If a source file links to /data/x.vob, the
    // destination /data is refused here, but /data/sub is not.
    if (!real.empty() && real.parent_path() == destination) return true;
  }
  return false;
}

constexpr std::size_t kListedFiles = 20;

// The disc a destination lies in, or null.
CDvd* DiscOf(const CFieldRef& destination) {
  // A reference without a node belongs to no disc.
  return destination.m_node ? destination.m_node->GetDisc() : nullptr;
}

}  // namespace

std::string FormatMegabytes(std::uint64_t bytes) {
  // 1572864 bytes give "1.50 Mb".
  return FormatText("%.2f Mb", static_cast<double>(bytes) / kMegabyte);
}

// Rounds up, so the figure is not below the real need: 1048576 bytes give "1 Mb" and 1048577 give
// "2 Mb".
std::string FormatMegabytesCeil(std::uint64_t bytes) {
  // Whole megabytes plus one for any rest: exact for every count, where a double quotient rounds.
  std::uint64_t whole = bytes / 1048576u + (bytes % 1048576u != 0 ? 1 : 0);
  return FormatText("%.0f Mb", static_cast<double>(whole));
}

std::string FormatPlaybackTime(const CTimeCode& time) {
  return FormatText("%02d:%02d:%02d.%02d", time.GetHours(), time.GetMinutes(), time.GetSeconds(), time.GetFrames());
}

std::string FormatPlaybackTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t frames) {
  // The order of the four bytes is what CTimeCode's constructor reads; their values are passed on
  // unchanged.
  const std::uint8_t bytes[4] = {hours, minutes, seconds, frames};
  return FormatPlaybackTime(CTimeCode(bytes));
}

// Returns an empty QUrl for anything but a complete https link. Text without a scheme is refused,
// not completed; spaces around it are dropped first.
QUrl MakeSiteUrl(const std::string& text) {
  QUrl url(QString::fromStdString(text).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty()) return QUrl();
  return url;
}

QUrl MakeMailUrl(const std::string& text) {
  QString value = QString::fromStdString(text).trimmed();
  if (value.isEmpty()) return QUrl();
  // Accepts a bare address as well as one with the scheme; ignoring case keeps "MAILTO:" from
  // getting a second prefix.
  if (!value.startsWith("mailto:", Qt::CaseInsensitive)) value.prepend("mailto:");
  QUrl url(value, QUrl::StrictMode);
  const QString address = url.path();
  // Only one plain address passes: a query could add a subject or further recipients. path() is
  // decoded, so a space written as %20 is caught as well.
  if (!url.isValid() || url.scheme() != "mailto" || url.hasQuery() || url.hasFragment() || address.count('@') != 1 ||
      address.startsWith('@') || address.endsWith('@') || address.contains(' '))
    return QUrl();
  return url;
}

// The result -1 is ambiguous in a register combo, where the "value" item carries -1 as its data.
int GetComboSelData(const QComboBox* combo) {
  int index = combo->currentIndex();
  if (index < 0) return -1;
  return combo->itemData(index).toInt();
}

bool SelectComboByData(QComboBox* combo, int value) {
  int index = combo->findData(value);
  // Without a match the first item is selected, so the combo still shows something and only the
  // return value tells that the data was missing.
  combo->setCurrentIndex(index >= 0 ? index : 0);
  return index >= 0;
}

void FillRegisterCombo(QComboBox* combo, bool generalRegisters, bool systemRegisters, bool value,
                       std::uint16_t usedMask) {
  combo->clear();
  // Register numbers start at 0, so -1 cannot collide with one.
  if (value) combo->addItem("value", -1);
  if (generalRegisters)
    for (int r = 0; r < kGeneralRegisterCount; ++r) {
      std::string text = RegisterName(r);
      // The star is only in the text; the item data stays the plain number, so SelectComboByData
      // finds marked registers too.
      if (usedMask & (1u << r)) text += "*";
      combo->addItem(QString::fromStdString(text), r);
    }
  if (systemRegisters)
    for (int r = kSystemRegisterBase; r <= kSystemRegisterLast; ++r) combo->addItem(QString::fromStdString(RegisterName(r)), r);
}

int GetMenuCommandId(const QAction* action) {
  // No action, or one that AddMenuItem did not make, gives 0, so 0 should not be used as a command
  // id.
  return action ? action->property(kCommandIdProperty).toInt() : 0;
}

std::unique_ptr<QMenu> CreateLanguageMenu(QWidget* owner, const char* code) {
  // No code (null) becomes -2, which marks nothing; -1 from the lookup marks "undefined".
  int current = code ? FindLanguage(code) : -2;
  return CreateTableMenu(owner, kLanguageRanges, GetLanguageCount(), LanguageName, kLanguageMenuUndefined, current);
}

std::unique_ptr<QMenu> CreateCountryMenu(QWidget* owner, std::optional<std::uint16_t> number) {
  // As with languages, an absent number marks nothing, whereas -1 from the lookup marks
  // "undefined".
  int current = number ? FindCountry(*number) : -2;
  return CreateTableMenu(owner, kCountryRanges, GetCountryCount(), CountryName, kCountryMenuUndefined, current);
}

std::unique_ptr<QMenu> CreateButtonNumberMenu(QWidget* owner, int current) {
  auto menu = std::make_unique<QMenu>(owner);
  // current counts from 0 while the labels count from 1: a current of 0 checks "Button 1", whose
  // id is kButtonMenuFirst.
  for (int i = 0; i < kButtonMenuCount; ++i)
    AddMenuItem(menu.get(), kButtonMenuFirst + i, FormatText("Button %d", i + 1), "", true, i == current);
  return menu;
}

std::unique_ptr<QMenu> CreateLanguageOrButtonMenu(QWidget* owner, int currentButton, const char* code) {
  auto menu = std::make_unique<QMenu>(owner);
  // The sub-menu is made as a child of menu, which deletes it. addMenu takes no ownership, and
  // release() keeps the unique_ptr from deleting it a second time.
  std::unique_ptr<QMenu> languages = CreateLanguageMenu(menu.get(), code);
  languages->setTitle("Language Code");
  menu->addMenu(languages.release());
  std::unique_ptr<QMenu> buttons = CreateButtonNumberMenu(menu.get(), currentButton);
  buttons->setTitle("Button");
  menu->addMenu(buttons.release());
  return menu;
}

// Meant for an event filter: returns the key event the caller should handle, or null when the
// event is not for this list or is no key press or release. The viewport is checked too, since a
// scroll area's events can arrive there.
QKeyEvent* PaneKeyEvent(QObject* watched, QEvent* event, const QAbstractScrollArea* list,
                        const std::function<bool(const QKeyEvent&)>& handles) {
  if (!list || (watched != list && watched != list->viewport())) return nullptr;
  const QEvent::Type type = event->type();
  // Qt sends this event before it tries shortcuts. Accepting it makes the key arrive as an
  // ordinary KeyPress, which a later call returns; nothing is to be done with the key yet, hence
  // null.
  if (type == QEvent::ShortcutOverride) {
    if (handles(*static_cast<QKeyEvent*>(event))) event->accept();
    return nullptr;
  }
  return type == QEvent::KeyPress || type == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
}

void InsertSavedColumns(CTreeListCtrl& list, const std::string& prefix, std::span<const CSavedColumn> columns) {
  constexpr std::uint32_t kTextColumnFormat = 0x100101;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Each width is stored under the prefix followed by the column's index, the key
    // SaveColumnWidth writes. The column's own width is the default when nothing was saved.
    const int kept = platform::GetProfileInt("Settings", prefix + std::to_string(c), columns[c].width);
    // A saved width below the minimum is raised to it, so a column cannot come back too narrow to
    // see.
    list.InsertColumn(columns[c].caption, kTextColumnFormat, std::max(columns[c].minimum, kept), -1, columns[c].minimum);
  }
  // An empty column of width 0 closes the row; its index equals columns.size().
  list.InsertColumn("", kTextColumnFormat, 0);
  // Stretched only once all columns stand, so the first ones keep their widths.
  list.SetExStyle(0x1);
}

void SaveColumnWidth(const CTreeListCtrl& list, const std::string& prefix, std::size_t columns, int column) {
  // The index may equal columns, because InsertSavedColumns adds an empty column after the given
  // ones. Other indexes outside the list are ignored.
  if (column >= 0 && static_cast<std::size_t>(column) <= columns)
    platform::WriteProfileInt("Settings", prefix + std::to_string(column), list.GetColumnWidth(column));
}

void RunPopupMenu(QMenu& menu, const QPoint& at, const std::function<void(int)>& run) {
  // exec blocks until the menu closes and returns null when it is dismissed, in which case run is
  // not called.
  if (QAction* chosen = menu.exec(at)) run(GetMenuCommandId(chosen));
}

QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout) {
  // The stretch comes first, so it takes the spare room and pushes the buttons to the end of the
  // layout.
  layout->addStretch(1);
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("1");
  // The default button is the one Enter presses in the dialog.
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("2");
  layout->addWidget(ok);
  layout->addWidget(cancel);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return ok;
}

void AddMenuSeparator(QMenu* menu) { menu->addSeparator(); }

bool CreateChildWindow(QWidget* window, const std::string& name, std::uint32_t style, const QRect& rect,
                       QWidget* parent, std::uintptr_t id) {
  // Checked before anything is touched: on false the window is unchanged.
  if (!window || !parent) return false;
  window->setParent(parent);
  window->setWindowTitle(QString::fromStdString(name));
  CNotifyReceiver::SetControlId(window, id);
  window->setGeometry(rect);
  // setParent hides a widget, so it must be shown again afterwards, and only when the style has
  // this bit. Doing it last lets it appear with its final place and id.
  if (style & 0x10000000u) window->show();
  return true;
}

void GiveEmptyPaneContents(CDockPaneList& panes, int first) {
  // A negative first starts at pane 0; one past the end does nothing.
  for (int i = std::max(first, 0); i < panes.GetPaneCount(); ++i) {
    QDockWidget* bar = panes.GetPane(i).bar;
    // The dock widget owns the placeholder, which carries the pane's caption as its object name.
    auto* content = new QWidget(bar);
    content->setObjectName(QString::fromStdString(panes.GetPane(i).caption));
    bar->setWidget(content);
  }
}

QAction* AddMenuItem(QMenu* menu, int id, const std::string& text, const std::string& accelerator, bool enabled,
                     bool checked) {
  // A tab before the accelerator text makes the menu show it right-aligned.
  QString shown = QString::fromStdString(text);
  // The accelerator is only displayed; no shortcut is registered here.
  if (!accelerator.empty()) shown += '\t' + QString::fromStdString(accelerator);
  QAction* action = menu->addAction(shown);
  action->setProperty(kCommandIdProperty, id);
  // Only a marked item is made checkable, so the others are plain entries without an empty check
  // box.
  action->setCheckable(checked);
  action->setChecked(checked);
  action->setEnabled(enabled);
  return action;
}

bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles) {
  // Without a list from the caller, the sources are the paths that CVobData reports.
  return CheckExportDestination(folder, neededBytes, removeOldFiles, CVobData::GetSourcePaths());
}

bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles,
                            const std::vector<std::string>& sources) {
  // The resolved path is what the source check and the removal work on, so both mean the same
  // folder however the user typed it.
  const fs::path destination = folder.empty() ? fs::path() : RealFolder(folder);
  if (destination.empty()) {
    CMessageBox::Show("Path specified for DVD export does not exist.");
    return false;
  }
  // Real paths on both sides: a link, "./", ".." or a trailing separator names the same folder.
  for (const std::string& source : sources) {
    // This has to come before the removal below, which would otherwise be able to delete files a
    // source still reads.
    if (!ExportTouchesSource(destination, source)) continue;
    CMessageBox::Show("Can't export disk to source directory.", CMessageBox::kDefaultCaption,
                      platform::MessageBoxIcon::Warning);
    return false;
  }
  if (removeOldFiles) {
    std::vector<fs::path> old;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(destination, ec))
      if (IsOldDiscFile(entry)) old.push_back(entry.path());
    // Directory order is unspecified; sorting gives the question a steady list.
    std::sort(old.begin(), old.end());
    if (!old.empty()) {
      std::string question =
          "There are *.ifo, *.bup or *.vob files in the destination directory. Remove these files?\n";
      for (std::size_t i = 0; i < old.size() && i < kListedFiles; ++i) question += FormatText("\n%s", old[i].c_str());
      // With 25 files the question names 20 and ends with "... and 5 more", which keeps the box at
      // a usable height.
      if (old.size() > kListedFiles) question += FormatText("\n... and %zu more", old.size() - kListedFiles);
      switch (CMessageBox::Show(question, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Question,
                                MessageBoxButtons::YesNoCancel)) {
        case MessageBoxAnswer::Yes:
          for (const fs::path& file : old) {
            std::error_code removeError;
            // remove returns false without an error when the file is already gone, and that also
            // stops the export. Files deleted before the failure stay deleted.
            if (!fs::remove(file, removeError) || removeError) {
              CMessageBox::Show(FormatText("Can't remove %s. Stop export.", file.string().c_str()));
              return false;
            }
          }
          break;
        // No keeps the old files and goes on with the export; Cancel abandons it.
        case MessageBoxAnswer::No: break;
        default: return false;
      }
    }
  }
  // Measured after the removal, so the space freed by the old files counts.
  return CheckFreeSpace(destination.string(), neededBytes);
}

bool CheckFreeSpace(const std::string& folder, std::uint64_t neededBytes) {
  // A need of zero passes without asking for the free space at all.
  if (neededBytes == 0) return true;
  const CAppServices::FreeSpaceQuery& query = AppServices().freeSpaceQuery;
  // An installed query replaces the system's answer entirely; if it returns none, the system is
  // not tried and the user is asked.
  std::optional<std::uint64_t> available = query ? query(folder) : SystemFreeSpace(folder);
  if (!available) {
    // Not knowing is no reason to stop, but no reason to promise either: the user decides.
    std::string question = FormatText("The free space in %s is unknown; the export needs %s. Export anyway?",
                                      folder.c_str(), FormatMegabytesCeil(neededBytes).c_str());
    return CMessageBox::Show(question, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning,
                             MessageBoxButtons::YesNo) == MessageBoxAnswer::Yes;
  }
  // Exactly enough space passes.
  if (*available < neededBytes) {
    CMessageBox::Show(FormatText("Not enough space in %s. Needed - %llu Mb, disk free size - %llu Mb.", folder.c_str(),
                                 static_cast<unsigned long long>(neededBytes / 1048576u),
                                 static_cast<unsigned long long>(*available / 1048576u)),
                      CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning);
    return false;
  }
  return true;
}

void OpenDestination(const CFieldRef& destination) {
  // A destination outside any disc is silently ignored; otherwise the disc passes the request on,
  // so this code needs no knowledge of the windows.
  if (CDvd* dvd = DiscOf(destination)) dvd->NotifyOpenNode(destination);
}

void OpenDestinationInNewWindow(const CFieldRef& destination) {
  if (CDvd* dvd = DiscOf(destination)) dvd->NotifyOpenNodeInNewWindow(destination);
}

void OpenDestination(const CFieldRef& destination, bool newWindow) {
  if (newWindow)
    OpenDestinationInNewWindow(destination);
  else
    OpenDestination(destination);
}

std::string PromptFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& defaultExtension, bool open) {
  // With a prompter installed, the filter, the default extension and the parent play no part, and
  // its answer is returned as it is.
  if (AppServices().fileNamePrompter) return AppServices().fileNamePrompter(caption, open);
  // "Name (*.a)|*.a|Other (*.b)|*.b||": the names are every other field.
  QStringList names;
  const QStringList fields = QString::fromStdString(filter).split('|');
  // "A (*.a)|*.a||" splits into four fields: index 0 is a name, index 2 is empty and skipped.
  for (int i = 0; i + 1 < fields.size(); i += 2)
    if (!fields[i].isEmpty()) names << fields[i];
  QFileDialog dialog(parent, QString::fromStdString(caption));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(names);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // AnyFile lets the user type a name that does not exist yet, which saving needs.
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Cancel and an empty selection both come back as an empty string, so callers have one case to
  // test.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}
