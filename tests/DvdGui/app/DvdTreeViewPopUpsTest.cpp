// The disc tree's pop-up entries per node type, and the commands behind them on the test discs:
// one undo step each with its label, on the node it belongs to, begun before anything changes.
#include "DvdGui/app/DvdTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/ProhibitedOpsDlg.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/TitleSelDlg.h"
#include "Shared/ByteOrder.h"
#include "Shared/Callback.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Reduces a disc to the exact text a project save writes, so two states of the model count as
// equal when their saved forms match. The tests use it as baseline, as snapshot and as final
// state. A failing save is reported as a test failure, but whatever was written so far is still
// returned.
std::string ProjectBytes(const CDvd& disc) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(disc.Save(sink, out, nullptr));
  return out.GetBytes();
}

// One change notice as the document would see it; at a begin notice the disc's project bytes are
// kept, which is what the document's snapshot (and so Undo) gives back.
struct Notice {
  // Label and place are held as strings of the log's own, so they can be compared after the
  // command has finished. The node is a bare address that the tests only compare and never follow.
  std::uint32_t kind;
  const CDvdNode* node;
  std::string label;
  std::string place;
};
// Listens to one disc and records its notices in order of arrival. The disc only holds a pointer
// to the log, so the log has to be detached with SetChangeListener(nullptr) before the disc is
// changed again after the log is gone; TearDown does this for tests whose log is a local variable.
class CNoticeLog : public CCallback<CDvdChange*> {
public:
  explicit CNoticeLog(const CDvd* disc) : m_disc(disc) {}
  std::int64_t Invoke(CDvdChange* change) override {
    notices.push_back({change->kind, change->node, change->label, change->place});
    // The disc is saved inside the begin notice itself. A command that edited first and announced
    // afterwards would leave its edit in this snapshot, and the comparison with the bytes taken
    // before the command would fail.
    if (change->kind == CHANGE_BEGIN) atBegin.push_back(ProjectBytes(*m_disc));
    // Runs after the end notice has been recorded and before the command gets control back, so a
    // refill done here is in place for whatever the command still does, such as selecting a new
    // row.
    if (change->kind == CHANGE_END && onEnd) onEnd();
    return 0;
  }
  // What the views do at the end of a change (the tree is filled again).
  std::function<void()> onEnd;
  std::vector<Notice> notices;
  std::vector<std::string> atBegin;

private:
  const CDvd* m_disc;
};

// The log while it exists: the warnings it was told and how often its operation ended.
class LogSink : public CMessageSink {
public:
  // Records the text and then passes it on to the base class, so the sink still behaves as an
  // ordinary message sink.
  void Warning(const char* text, const char* location) override {
    warnings.push_back(text);
    CMessageSink::Warning(text, location);
  }
  // Counts the ends of operations; the tests that expect a warning also expect exactly one reset,
  // which shows that the command closed its message operation once.
  void Reset() override {
    ++resets;
    CMessageSink::Reset();
  }
  std::vector<std::string> warnings;
  int resets = 0;

private:
  // Members are built in declaration order and destroyed in reverse. Standing last, this one
  // enters the sink as the log service only when the warning list and the counter exist, and it
  // goes before they do.
  testsupport::ServiceValue<CMessageSink*> m_installed{&CAppServices::logSink, this};
};

// Empties the copy buffers before and after a test.
class ClipboardGuard {
public:
  // The copy buffers are reached through free functions and outlive a single test, so a PGC copied
  // by one test would enable the paste entries in the next one's menus.
  ClipboardGuard() { ClearClipboard(); }
  ~ClipboardGuard() { ClearClipboard(); }
};

// The entries of a pop-up menu: "id text\tshortcut", "!" before a disabled one, " [x]" after a
// checked one, "-" for a separator, "> title" and indented entries for a sub-menu. The language
// sub-menu shows only the id of its checked entry.
void Describe(const QMenu* menu, const std::string& indent, std::vector<std::string>& out) {
  // Walks the actions in menu order and recurses into sub-menus with two more spaces of indent, so
  // the root menu entry below "> Set menu category" reads "  4776 &Root menu [x]". Positions in
  // the result matter, because some checks pick a line by its index, with separators and sub-menu
  // titles counted.
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out.push_back(indent + "-");
    } else if (QMenu* sub = a->menu()) {
      if (sub->title() == "Set language code") {
        // Stays 0 when no language entry is checked, which the expected text would then show as ">
        // Set language code 0".
        int checked = 0;
        // The entries may sit in nested sub-menus, so the search calls itself; a lambda can do
        // that only through a named std::function captured by reference. With several checked
        // entries the last one found would win.
        std::function<void(const QMenu*)> find = [&](const QMenu* m) {
          for (QAction* e : m->actions()) {
            if (e->menu()) find(e->menu());
            else if (e->isChecked()) checked = GetMenuCommandId(e);
          }
        };
        find(sub);
        out.push_back(indent + "> Set language code " + std::to_string(checked));
      } else {
        out.push_back(indent + "> " + sub->title().toStdString());
        Describe(sub, indent + "  ", out);
      }
    } else {
      // The action's text is taken raw: "&" marks the mnemonic and the shortcut follows a tab. A
      // disabled entry without a shortcut thus becomes "!1130 Move &Up", an enabled one with a
      // shortcut "1135 Delete VTS\tDel".
      out.push_back(indent + (a->isEnabled() ? "" : "!") + std::to_string(GetMenuCommandId(a)) + " " +
                    a->text().toStdString() + (a->isChecked() ? " [x]" : ""));
    }
  }
}

// Parent for the tree pane: a widget that also takes the pane's notifications and answers each
// with 0, so no program window is needed around the tree.
class CPaneHost : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR*) override { return 0; }
};

// Drives the tree view on an imported disc without a document. A test opens a disc, then either
// reads a node's menu with Menu or carries out a command with Run, and watches the effect through
// a listener on the disc. The tree is declared last and so destroyed first, while the host and the
// disc it was given still exist.
class DvdTreeViewPopUpsTest : public ::testing::Test {
protected:
  // Hidden blocks play blank stock material.
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
  void Open(const char* name) {
    if (!testsupport::DiscPresent(name)) GTEST_SKIP() << name << " is not built";
    CMessageSink sink;
    ASSERT_TRUE(disc.ImportFolder(sink, testsupport::DiscDir(name).string(), nullptr));
    // The tree is filled only once the scans of the imported disc are done, so a test doesn't
    // start on a disc that is still being read.
    ASSERT_TRUE(cmdedittest::WaitForDiscScans(disc));
    // The control is missing until Create has run, so the pane is made at the first Open and would
    // merely be filled anew by a later one.
    if (!tree.GetTreeCtrl()) {
      host.resize(400, 600);
      ASSERT_TRUE(tree.Create("DT", 0x50000000, QRect(0, 0, 400, 600), &host, 106));
    }
    tree.Fill(&disc, nullptr);
  }
  // The notice logs are locals of the test bodies and no longer exist here, so the listener is
  // taken off first. Then the tree drops the disc's nodes before either of them is destroyed.
  void TearDown() override {
    disc.SetChangeListener(nullptr);
    tree.Fill(nullptr, nullptr);
  }
  // Searches the rows in display order and compares nodes by address. The result is null when no
  // row stands for the node, and a row found before a refill should not be used after it.
  CTreeListItem* ItemOf(const CDvdNode* node) {
    for (CTreeListItem* item = tree.GetTreeCtrl()->GetFirstItem(); item; item = tree.GetTreeCtrl()->GetNextItem(item))
      if (tree.NodeOfItem(item) == node) return item;
    return nullptr;
  }
  // Asks for the menu by node alone, so neither a row nor a selection is needed; the tree's mode
  // and the disc's editable flag decide the entries. BuildContextMenu must return true even where
  // the list is empty: a locked disc node has a menu with no entries, which differs from a node
  // that has no menu.
  std::vector<std::string> Menu(CDvdNode* node) {
    QMenu menu;
    std::vector<std::string> out;
    EXPECT_TRUE(tree.BuildContextMenu(&menu, node));
    Describe(&menu, "", out);
    return out;
  }
  // Runs a command on a node of the shown disc as its pop-up entry does.
  void Run(CDvdNode* node, std::uint32_t id) { Run(disc, node, id); }
  // Fills the tree with the given disc first, so the node has a row even if it was created after
  // the last fill. The node must belong to that same disc; a node of another copy has no row here
  // and fails the check.
  void Run(CDvd& shown, CDvdNode* node, std::uint32_t id) {
    tree.Fill(&shown, nullptr);
    CTreeListItem* item = ItemOf(node);
    ASSERT_NE(item, nullptr) << node->GetPath();
    // The returned menu is dropped at once, but the call is needed: OnCmdMsg takes only a command
    // id, and the node reaches the tree through the item the menu is built for.
    tree.BuildPopupMenu(item);
    // True means only that the tree took the id. Commands refused because of a lock, an empty
    // clipboard or a missing condition also pass here, so callers check the effect themselves.
    ASSERT_TRUE(tree.OnCmdMsg(id, nullptr)) << id;
  }
  CVts& Vts(std::uint32_t i) { return *disc.GetVts(i); }
  CLanguageUnit& Unit(CLanguageUnitList& list, std::uint32_t i) { return *list.GetUnit(i); }

  testsupport::SettingsSandbox settings;
  ClipboardGuard clipboard;
  CDvd disc;
  CPaneHost host;
  CDvdTreeView tree;
};

// Every node type's entries in both modes, editable and while the debugger holds the disc.
TEST_F(DvdTreeViewPopUpsTest, MenusOfEveryNodeType) {
  Open("pal_menus");
  CLanguageUnit& vmgUnit = Unit(disc.GetVmg().GetLanguageUnits(), 0);
  CLanguageUnit& vtsUnit = Unit(Vts(0).GetLanguageUnits(), 0);
  CPgc& titlePgc = *Vts(0).GetPgcs().GetPgc(0);
  CPgc& rootMenu = *vtsUnit.GetPgc(0);
  CPgc& titleMenu = *vmgUnit.GetPgc(0);
  CPgc& firstPlay = *disc.GetVmg().GetFirstPlayPgc();
  // The expected menus of these two PGCs have a check mark at one type, so the disc must really
  // hold these types at these places.
  ASSERT_EQ(rootMenu.GetMenuType(), MENU_ROOT);
  ASSERT_EQ(titleMenu.GetMenuType(), MENU_TITLE);
  // The id at ID_LANGUAGE_CODE_FIRST is the undefined code, and the table's languages follow from
  // the next id on, hence the 1 before the index. The two letters come from the halves of the
  // 16-bit code: for 'en', 0x656E, the high byte 0x65 is 'e' and the low byte 0x6E is 'n'.
  const std::string vtsUnitCode = std::to_string(CDvdTreeView::ID_LANGUAGE_CODE_FIRST + 1 +
                                                 FindLanguage(std::string{char(vtsUnit.GetLanguageCode() >> 8),
                                                                          char(vtsUnit.GetLanguageCode() & 0xFF)}
                                                                  .c_str()));
  struct Case {
    const char* name;
    CDvdNode* node;
    int mode;
    bool editable;
    std::vector<std::string> entries;
  };
  // Locking works in two ways. The disc, the VMG, language units and PGC lists get an empty menu,
  // while title sets and PGCs keep all entries, disabled except for the copy command. The entries
  // that need a copied PGC or title set are disabled throughout the table because the clipboard is
  // empty at this point.
  const std::vector<Case> cases = {
      {"disc, advanced", &disc, 1, true,
       {"1114 Hide menu &transitions", "1138 Convert menus to &still", "-", "1121 Add VTS", "!1119 &Add copied VTS", "-",
        "1145 Remove &navigation", "!1136 &Remove Parental Management", "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"disc, easy", &disc, 0, true,
       {"1114 Hide menu &transitions", "1138 Convert menus to &still", "-", "!1136 &Remove Parental Management",
        "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"disc, locked", &disc, 1, false, {}},
      {"VMG, advanced", &disc.GetVmg(), 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1114 Hide menu &transitions",
        "1138 Convert menus to &still", "-", "!1110 &Add First Play PGC", "1137 &Add Language Unit", "-",
        "1145 Remove &navigation", "!1136 &Remove Parental Management", "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"VMG, locked", &disc.GetVmg(), 1, false, {}},
      {"title set with menus, advanced", &Vts(0), 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1114 Hide menu &transitions",
        "1138 Convert menus to &still", "-", "!1113 Strip angles ...", "1129 Bulk replace...", "1137 &Add Language Unit",
        "-", "1135 Delete VTS\tDel", "1120 Copy VTS\tCtrl+C", "-", "1145 Remove &navigation",
        "!1136 &Remove Parental Management", "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"title set without menus, easy", &Vts(1), 0, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "!1114 Hide menu &transitions",
        "!1138 Convert menus to &still", "-", "!1113 Strip angles ...", "-", "!1136 &Remove Parental Management",
        "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"title set, locked", &Vts(0), 1, false,
       {"!1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "!1114 Hide menu &transitions",
        "!1138 Convert menus to &still", "-", "!1113 Strip angles ...", "!1129 Bulk replace...",
        "!1137 &Add Language Unit", "-", "!1135 Delete VTS\tDel", "1120 Copy VTS\tCtrl+C", "-",
        "!1145 Remove &navigation", "!1136 &Remove Parental Management", "!1108 &Enable all operations\tCtrl+Shift+O"}},
      {"language unit, advanced", &vtsUnit, 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1114 Hide menu &transitions",
        "1138 Convert menus to &still", "-", "1115 &Delete en menus\tDel", "1140 &Duplicate", "-", "!1130 Move &Up",
        "!1131 Move &Down", "-", "> Set language code " + vtsUnitCode, "-", "1110 &Add PGC", "!1111 A&dd copied PGCs",
        "-", "1145 Remove &navigation", "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"the only language unit, easy", &vtsUnit, 0, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1114 Hide menu &transitions",
        "1138 Convert menus to &still", "-", "!1115 &Delete en menus\tDel", "-",
        "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"language unit, locked", &vtsUnit, 1, false, {}},
      {"PGC list, advanced", &Vts(0).GetPgcs(), 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1139 Delete all PGCs\tDel",
        "1145 Remove &navigation", "1110 &Add PGC", "!1111 A&dd copied PGCs", "-",
        "1108 &Enable all operations\tCtrl+Shift+O"}},
      {"PGC list, locked", &Vts(0).GetPgcs(), 1, false, {}},
      {"title PGC", &titlePgc, 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1118 &Delete PGC\tDel",
        "1112 &Copy PGC\tCtrl+C", "1140 &Duplicate", "-", "!1122 A&ppend copied PGC", "1116 Add &post to pre commands",
        "!1144 &Paste attributes...", "1145 Remove &navigation", "-", "!1141 &Assign to title ...", "-",
        "1108 &Enable all operations\tCtrl+Shift+O", "1128 &Set prohibited operations..."}},
      {"title PGC, locked", &titlePgc, 1, false,
       {"!1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "!1118 &Delete PGC\tDel",
        "1112 &Copy PGC\tCtrl+C", "!1140 &Duplicate", "-", "!1122 A&ppend copied PGC",
        "!1116 Add &post to pre commands", "!1144 &Paste attributes...", "!1145 Remove &navigation", "-",
        "!1141 &Assign to title ...", "-", "!1108 &Enable all operations\tCtrl+Shift+O",
        "!1128 &Set prohibited operations..."}},
      {"title-set root menu", &rootMenu, 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1118 &Delete PGC\tDel",
        "1112 &Copy PGC\tCtrl+C", "1140 &Duplicate", "-", "!1122 A&ppend copied PGC", "1116 Add &post to pre commands",
        "!1144 &Paste attributes...", "1145 Remove &navigation", "-", "> Set menu category", "  4776 &Root menu [x]",
        "  4777 &Sub-picture menu", "  4778 &Audio menu", "  4779 &Angle menu", "  4780 &Chapters menu", "-",
        "1108 &Enable all operations\tCtrl+Shift+O", "1128 &Set prohibited operations..."}},
      {"VMG title menu", &titleMenu, 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1118 &Delete PGC\tDel",
        "1112 &Copy PGC\tCtrl+C", "1140 &Duplicate", "-", "!1122 A&ppend copied PGC", "1116 Add &post to pre commands",
        "!1144 &Paste attributes...", "1145 Remove &navigation", "-", "> Set menu category", "  4775 &Title menu [x]",
        "-", "1108 &Enable all operations\tCtrl+Shift+O", "1128 &Set prohibited operations..."}},
      {"First Play PGC: no duplicate", &firstPlay, 1, true,
       {"1109 &Hide all blocks\tCtrl+H", "!1117 Rest&ore all blocks\tCtrl+Shift+Z", "-", "1118 &Delete PGC\tDel",
        "1112 &Copy PGC\tCtrl+C", "-", "!1122 A&ppend copied PGC", "1116 Add &post to pre commands",
        "!1144 &Paste attributes...", "1145 Remove &navigation", "-", "!1141 &Assign to title ...", "-",
        "1108 &Enable all operations\tCtrl+Shift+O", "1128 &Set prohibited operations..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode and lock are set for every row, so no row depends on the one before it.
    tree.SetMode(c.mode);
    disc.SetEditable(c.editable);
    EXPECT_EQ(Menu(c.node), c.entries);
  }
  // Puts back the editable, advanced state that the checks below count on, whatever the last row
  // of the table left.
  disc.SetEditable(true);
  tree.SetMode(1);

  // A unit whose code is not two letters; then a copied PGC enables the clipboard entries.
  vtsUnit.SetLanguageCode(0);
  EXPECT_EQ(Menu(&vtsUnit)[6], "1115 &Delete  menus\tDel");
  // With no valid code the checked entry is the undefined one, the first id of the language range.
  EXPECT_EQ(Menu(&vtsUnit)[12], "> Set language code 3024");
  // From here on the lines that had "!" in the table must appear without it: 7 and 9 in the PGC's
  // menu, 6 in the PGC list's, and 4 in the disc's once a title set is copied too.
  CopyPgc(titlePgc);
  EXPECT_EQ(Menu(&titlePgc)[7], "1122 A&ppend copied PGC");
  EXPECT_EQ(Menu(&titlePgc)[9], "1144 &Paste attributes...");
  EXPECT_EQ(Menu(&Vts(0).GetPgcs())[6], "1111 A&dd copied PGCs");
  CopyTitleSet(Vts(1));
  EXPECT_EQ(Menu(&disc)[4], "1119 &Add copied VTS");
  // Nodes without entries.
  QMenu menu;
  // These nodes return false and add nothing; the same menu object is handed to all three calls,
  // so the final check covers them together.
  EXPECT_FALSE(tree.BuildContextMenu(&menu, nullptr));
  EXPECT_FALSE(tree.BuildContextMenu(&menu, &Vts(0).GetTitles()));
  EXPECT_FALSE(tree.BuildContextMenu(&menu, &Vts(0).GetLanguageUnits()));
  EXPECT_TRUE(menu.isEmpty());
}


// This helper and the ones after it look a node up in the disc they are given. A copied disc has
// nodes of its own, so a pointer taken from the original would not match anything in the copy.
CDvdNode* VtsUnit(CDvd& d, std::uint32_t vts) { return d.GetVts(vts)->GetLanguageUnits().GetUnit(0); }
CDvdNode* VmgUnit(CDvd& d) { return d.GetVmg().GetLanguageUnits().GetUnit(0); }
CPgc* TitlePgc(CDvd& d, std::uint32_t vts, std::uint32_t i) { return d.GetVts(vts)->GetPgcs().GetPgc(i); }
int LanguageIndex(const char* code) { return FindLanguage(code); }

// Every command that edits: one begin and one end notice with its label, on the node the change
// belongs to, placed at the node its place names; the begin comes before anything changed (the
// document's snapshot is what Undo gives back). While the debugger holds the disc, nothing.
TEST_F(DvdTreeViewPopUpsTest, EveryEditIsOneUndoStepOnItsNode) {
  Open("pal_menus");
  using NodeOf = std::function<CDvdNode*(CDvd&)>;
  // One command on one node. The nodes are given as functions because each pass works on a fresh
  // copy of the disc. The functions name the node the command runs on, the node both notices must
  // carry and the node whose path is the recorded place; "before" prepares the copy so that the
  // command has something to act on.
  struct Case {
    const char* name;
    NodeOf node;
    std::uint32_t id;
    const char* label;
    NodeOf changeOn;
    NodeOf place;
    std::function<void(CDvd&)> before;
    bool changes = true;  // false: the disc of the test has nothing the command changes
  };
  const NodeOf discNode = [](CDvd& d) -> CDvdNode* { return &d; };
  const NodeOf vmg = [](CDvd& d) -> CDvdNode* { return &d.GetVmg(); };
  const NodeOf vts1 = [](CDvd& d) -> CDvdNode* { return d.GetVts(0); };
  const NodeOf vts2 = [](CDvd& d) -> CDvdNode* { return d.GetVts(1); };
  const NodeOf list1 = [](CDvd& d) -> CDvdNode* { return &d.GetVts(0)->GetPgcs(); };
  const NodeOf list2 = [](CDvd& d) -> CDvdNode* { return &d.GetVts(1)->GetPgcs(); };
  const NodeOf pgc1 = [](CDvd& d) -> CDvdNode* { return TitlePgc(d, 0, 0); };
  const NodeOf pgc2 = [](CDvd& d) -> CDvdNode* { return TitlePgc(d, 0, 1); };
  const NodeOf unit1 = [](CDvd& d) { return VtsUnit(d, 0); };
  const NodeOf units1 = [](CDvd& d) -> CDvdNode* { return &d.GetVts(0)->GetLanguageUnits(); };
  const NodeOf vmgUnit = [](CDvd& d) { return VmgUnit(d); };
  const NodeOf rootMenu = [](CDvd& d) -> CDvdNode* { return d.GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(0); };
  const NodeOf firstPlay = [](CDvd& d) -> CDvdNode* { return d.GetVmg().GetFirstPlayPgc(); };
  const std::uint32_t french = static_cast<std::uint32_t>(CDvdTreeView::ID_LANGUAGE_CODE_FIRST + 1 + LanguageIndex("fr"));
  // The node of the notices and the place often differ: hiding the blocks of a PGC is recorded on
  // its title set but placed at the PGC. A deletion is placed at the parent, since the node itself
  // goes: deleting the second title PGC is placed at the PGC list, and deleting First Play at the
  // VMG. Labels are compared exactly, including the trailing space of "delete all pgcs in ".
  const std::vector<Case> cases = {
      {"enable all operations, disc", discNode, 1108, "enable all operations", discNode, discNode, nullptr, false},
      {"enable all operations, title set", vts1, 1108, "enable all operations", vts1, vts1, nullptr, false},
      {"enable all operations, PGC", pgc1, 1108, "enable all operations", vts1, pgc1, nullptr, false},
      {"remove parental management, VMG", vmg, 1136, "remove parental management", vmg, vmg, nullptr, false},
      {"remove navigation, disc", discNode, 1145, "remove navigation", discNode, discNode, nullptr},
      {"remove navigation, PGC", pgc1, 1145, "remove navigation", pgc1, pgc1, nullptr},
      {"add LU", vts2, 1137, "add LU", vts2, vts2, nullptr},
      {"hide all blocks, title set", vts1, 1109, "hide all blocks", vts1, vts1, nullptr},
      {"hide all blocks, VMG unit", vmgUnit, 1109, "hide all blocks", vmg, vmgUnit, nullptr},
      {"hide all blocks, PGC", pgc1, 1109, "hide all blocks", vts1, pgc1, nullptr},
      {"restore all blocks, title set", vts1, 1117, "restore all blocks", vts1, vts1,
       [](CDvd& d) { d.GetVts(0)->HideAllTitleBlocks(); }},
      {"add pgc, PGC list", list1, 1110, "add pgc", vts1, list1, nullptr},
      {"add pgc, unit", unit1, 1110, "add pgc", vts1, unit1, nullptr},
      {"add First Play PGC", vmg, 1110, "add pgc", vmg, vmg, [](CDvd& d) { d.GetVmg().DeleteFirstPlayPgc(); }},
      {"add copied pgc", list2, 1111, "add copied pgc", vts2, list2, [](CDvd& d) { CopyPgc(*TitlePgc(d, 0, 0)); }},
      {"append copied pgc", pgc2, 1122, "append copied pgc", vts1, pgc2, [](CDvd& d) { CopyPgc(*TitlePgc(d, 0, 0)); }},
      {"set menu type", rootMenu, 4778, "set menu type", unit1, rootMenu, nullptr},
      {"set language code", unit1, french, "set language code", unit1, unit1, nullptr},
      {"duplicate PGC", pgc1, 1140, "duplicate", pgc1, pgc1, nullptr},
      {"duplicate unit", unit1, 1140, "duplicate", unit1, unit1, nullptr},
      {"delete pgc", pgc2, 1118, "delete pgc", vts1, list1, nullptr},
      {"delete First Play", firstPlay, 1118, "delete pgc", vmg, vmg, nullptr},
      {"delete all pgcs", list2, 1139, "delete all pgcs in ", vts2, vts2, nullptr},
      {"hide transitions, disc", discNode, 1114, "hide transitions", discNode, discNode, nullptr, false},
      {"hide transitions, unit", unit1, 1114, "hide transitions", vts1, unit1, nullptr, false},
      {"convert menus to still, VMG", vmg, 1138, "convert menus to still", vmg, vmg, nullptr},
      {"delete LU", unit1, 1115, "delete LU", vts1, units1, nullptr},
      {"add post to pre commands", pgc1, 1116, "add post to pre commands", pgc1, pgc1, nullptr},
      {"move LU down", unit1, 1131, "move LU down", units1, units1,
       [](CDvd& d) { d.GetVts(0)->GetLanguageUnits().AddLanguageUnit(); }},
      {"move LU up", [](CDvd& d) -> CDvdNode* { return d.GetVts(0)->GetLanguageUnits().GetUnit(1); }, 1130,
       "move LU up", units1, units1, [](CDvd& d) { d.GetVts(0)->GetLanguageUnits().AddLanguageUnit(); }},
      {"add VTS", discNode, 1121, "add VTS", discNode, discNode, nullptr},
      {"add copied VTS", discNode, 1119, "add copied VTS", discNode, discNode,
       [](CDvd& d) { CopyTitleSet(*d.GetVts(1)); }},
      {"delete VTS", vts2, 1135, "delete VTS", discNode, discNode, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool editable : {true, false}) {
      SCOPED_TRACE(editable ? "editable" : "locked");
      // An earlier row may have copied a PGC or title set; each pass starts with empty buffers so
      // that its own preparation alone decides what can be pasted.
      ClearClipboard();
      // Edits go to a copy, so every row starts from the disc as imported and the order of the
      // rows has no influence.
      CDvd work(disc);
      // The preparation comes before the baseline is saved, before the listener is attached and
      // before the lock is set. It therefore counts neither as a notice nor as a change, and it is
      // done even in the locked pass.
      if (c.before) c.before(work);
      const std::string before = ProjectBytes(work);
      // The path is read before the command runs, since the begin notice has to name the place as
      // it was at that moment.
      const std::string place = c.place(work)->GetPath();
      CNoticeLog log(&work);
      work.SetChangeListener(&log);
      work.SetEditable(editable);
      Run(work, c.node(work), c.id);
      // The tree outlives the copy, which ends with this pass, so it must let go of the copy's
      // nodes here.
      tree.Fill(nullptr, nullptr);
      work.SetChangeListener(nullptr);
      if (!editable) {
        EXPECT_TRUE(log.notices.empty());
        EXPECT_EQ(ProjectBytes(work), before);
        continue;
      }
      ASSERT_EQ(log.notices.size(), 2u);
      // Looked up again after the command, which works because each row names a node that its
      // command leaves where it is. The comparison with the begin notice confirms that it is still
      // the same object.
      CDvdNode* on = c.changeOn(work);
      EXPECT_EQ(log.notices[0].kind, CHANGE_BEGIN);
      EXPECT_EQ(log.notices[0].node, on);
      EXPECT_EQ(log.notices[0].label, c.label);
      EXPECT_EQ(log.notices[0].place, place);
      EXPECT_EQ(log.notices[1].kind, CHANGE_END);
      EXPECT_EQ(log.notices[1].node, on);
      ASSERT_EQ(log.atBegin.size(), 1u);
      // EXPECT_TRUE on the comparison keeps a failure from printing two whole projects.
      EXPECT_TRUE(log.atBegin[0] == before) << "the model changed before the change began";
      // Checks both directions: rows marked false must leave the saved form untouched although
      // they still sent a begin and an end notice.
      EXPECT_EQ(ProjectBytes(work) != before, c.changes);
    }
  }
}

// Copies, expand and collapse record nothing and act while the debugger holds the disc; commands
// whose condition fails record nothing either.
TEST_F(DvdTreeViewPopUpsTest, CommandsThatRecordNothing) {
  Open("pal_menus");
  CNoticeLog log(&disc);
  disc.SetChangeListener(&log);
  disc.SetEditable(false);
  Run(TitlePgc(disc, 0, 0), CDvdTreeView::ID_COPY_PGC);
  Run(disc.GetVts(1), CDvdTreeView::ID_COPY_VTS);
  Run(disc.GetVts(0), CDvdTreeView::ID_EXPAND_SUBTREE);
  Run(disc.GetVts(0), CDvdTreeView::ID_COLLAPSE_SUBTREE);
  // PGCs and title sets have separate buffers: copying the title set after the PGC leaves the
  // copied PGC in place.
  EXPECT_EQ(GetCopiedPgcCount(), 1);
  EXPECT_EQ(GetCopiedTitleSetCount(), 1);
  disc.SetEditable(true);
  // Empties what the copies above left, so that the three paste commands below fail for want of a
  // source and not because of the lock, which is already off.
  ClearClipboard();
  Run(&disc.GetVmg(), CDvdTreeView::ID_ADD_PGC);                      // First Play is there
  Run(&disc.GetVts(0)->GetPgcs(), CDvdTreeView::ID_ADD_COPIED_PGCS);  // empty clipboard
  Run(TitlePgc(disc, 0, 0), CDvdTreeView::ID_APPEND_COPIED_PGC);
  Run(&disc, CDvdTreeView::ID_ADD_COPIED_VTS);
  // The title set has a single language unit, which is first and last at once, so it can move
  // neither up nor down.
  Run(disc.GetVts(0)->GetLanguageUnits().GetUnit(0), CDvdTreeView::ID_MOVE_LANGUAGE_UNIT_UP);
  Run(disc.GetVts(0)->GetLanguageUnits().GetUnit(0), CDvdTreeView::ID_MOVE_LANGUAGE_UNIT_DOWN);
  Run(&disc.GetVts(0)->GetTitles(), CDvdTreeView::ID_HIDE_ALL_BLOCKS);  // no such command on titles
  EXPECT_TRUE(log.notices.empty());
  // The last title set stays.
  Run(disc.GetVts(1), CDvdTreeView::ID_DELETE_VTS);
  // The deletion just done was a real one, from two title sets to one, and its notices are
  // dropped. What the log holds afterwards can come only from the attempt on the remaining set.
  log.notices.clear();
  Run(disc.GetVts(0), CDvdTreeView::ID_DELETE_VTS);
  EXPECT_TRUE(log.notices.empty());
  EXPECT_EQ(disc.GetVtsCount(), 1u);
}

// Answers the next modal dialog of type T once it runs.
template <typename T>
void Answer(std::function<void(T&)> work, bool ok) {
  // Must be called before the command that opens the dialog, because that command returns only
  // after the dialog is closed. The zero timer fires in the dialog's own event loop, when the
  // dialog is the active modal widget. The lambda holds copies of its arguments since Answer has
  // returned by then.
  QTimer::singleShot(0, [work, ok] {
    auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Without work the dialog is only accepted or rejected as it opened.
    if (work) work(*dialog);
    if (ok)
      dialog->accept();
    else
      dialog->reject();
  });
}

TEST_F(DvdTreeViewPopUpsTest, DialogCommandsApplyTheirResultOnOkOnly) {
  Open("pal_menus");
  CPgc& pgc = *TitlePgc(disc, 0, 1);
  CPgc& source = *TitlePgc(disc, 0, 0);
  CNoticeLog log(&disc);
  disc.SetChangeListener(&log);
  // This edits the model directly and sends no notice, although the listener is already attached;
  // otherwise the check for an empty log after the cancelled dialogs would fail.
  pgc.SetCategory(0);  // no title: it may be assigned

  // Cancelled dialogs record nothing.
  CopyPgc(source);
  Answer<CProhibitedOpsDlg>(nullptr, false);
  Run(&pgc, CDvdTreeView::ID_SET_PROHIBITED_OPERATIONS);
  Answer<CTitleSelDlg>(nullptr, false);
  Run(&pgc, CDvdTreeView::ID_ASSIGN_TO_TITLE);
  Answer<CPasteAttributesDlg>(nullptr, false);
  Run(&pgc, CDvdTreeView::ID_PASTE_ATTRIBUTES);
  Answer<CPasteAttributesDlg>(nullptr, true);  // OK with nothing chosen
  Run(&pgc, CDvdTreeView::ID_PASTE_ATTRIBUTES);
  EXPECT_TRUE(log.notices.empty());

  // The user-operation word from the dialog, on the title set; the cells follow.
  Answer<CProhibitedOpsDlg>([](CProhibitedOpsDlg& d) { d.GetBox(17427)->setChecked(true); }, true);  // angle change
  Run(&pgc, CDvdTreeView::ID_SET_PROHIBITED_OPERATIONS);
  ASSERT_EQ(log.notices.size(), 2u);
  EXPECT_EQ(log.notices[0].label, "set operations");
  EXPECT_EQ(log.notices[0].node, disc.GetVts(0));
  // The word is stored with its high byte first, so it is converted before the comparison. One
  // checked box gives one bit: 1 << 22 is 0x00400000, stored as the bytes 00 40 00 00. Comparing
  // the whole word also shows that no other operation became prohibited.
  EXPECT_EQ(GetBigEndian32(pgc.Fields().userOperations), 1u << 22);

  // The PGC's title becomes the chosen one, and with the box it is that title's entry PGC.
  log.notices.clear();
  ASSERT_TRUE(CanAssignToTitle(pgc));
  Answer<CTitleSelDlg>([](CTitleSelDlg& d) {
    // The list index counts from 0, so index 1 is title 2, the number that appears in the label
    // and in the category.
    d.GetList()->setCurrentIndex(1);
    d.GetEntryBox()->setChecked(true);
  }, true);
  Run(&pgc, CDvdTreeView::ID_ASSIGN_TO_TITLE);
  ASSERT_EQ(log.notices.size(), 2u);
  EXPECT_EQ(log.notices[0].label, "Assign to title 2");
  EXPECT_EQ(log.notices[0].node, &pgc);
  // The category combines the title number with the entry bit; the 2 comes from the list and the
  // bit from the checked box.
  EXPECT_EQ(pgc.Fields().category, kPgcEntryBit | 2);
  // A PGC a chapter plays cannot be given to another title.
  EXPECT_FALSE(CanAssignToTitle(source));

  // Drops the notices of the assignment, so the two counted next belong to the paste.
  log.notices.clear();
  Answer<CPasteAttributesDlg>([](CPasteAttributesDlg& d) { d.GetBox(17632)->setChecked(true); }, true);
  Run(&pgc, CDvdTreeView::ID_PASTE_ATTRIBUTES);
  ASSERT_EQ(log.notices.size(), 2u);
  EXPECT_EQ(log.notices[0].label, "Paste PGC attributes");
  EXPECT_EQ(log.notices[0].node, &pgc);
  // Only the number of pre commands is compared, not their contents.
  EXPECT_EQ(pgc.GetPreCommands().GetCount(), source.GetPreCommands().GetCount());
}

TEST_F(DvdTreeViewPopUpsTest, AppendingAPgcWithOtherTrackAssignmentsWarnsAndAppends) {
  Open("pal_menus");
  LogSink log;
  CPgc& target = *TitlePgc(disc, 0, 1);
  CPgc& source = *TitlePgc(disc, 0, 0);
  // Tracks 0 and 3 are made to differ between the two PGCs, one by its stream and one by being
  // left empty in the target. The loop below makes the other six audio tracks equal, so the
  // warning must name exactly 0 and 3.
  target.Fields().audio[0] = {0, 1};
  target.Fields().audio[3] = {};
  source.Fields().audio[0] = {1, 1};
  source.Fields().audio[3] = {2, 1};
  for (int t = 1; t < 8; ++t)
    if (t != 3) source.Fields().audio[t] = target.Fields().audio[t];
  // All sub-picture tracks are made equal first, and then track 4 alone gets another last byte, 1
  // against 2. The order matters, because copying afterwards would wipe out the difference. With a
  // single track the message says "track" instead of "tracks".
  std::copy(std::begin(target.Fields().subpictures), std::end(target.Fields().subpictures),
            std::begin(source.Fields().subpictures));
  source.Fields().subpictures[4] = {{0, 0, 0, 1}, 1};
  target.Fields().subpictures[4] = {{0, 0, 0, 2}, 1};
  CopyPgc(source);
  // Taken before the append, as the target's own count grows with it.
  const std::uint32_t cells = target.GetCellCount();
  Run(&target, CDvdTreeView::ID_APPEND_COPIED_PGC);
  EXPECT_EQ(target.GetCellCount(), cells + source.GetCellCount());
  // Audio and sub-picture differences arrive together as the two lines of one warning, and the
  // cells are appended all the same.
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_EQ(log.warnings[0],
            "Append copied PGC >> Different audio streams to tracks assignment (tracks: 0, 3)\r\n"
            "Append copied PGC >> Different sub-picture streams to tracks assignment (track 4)");
  EXPECT_EQ(log.resets, 1);
}

TEST_F(DvdTreeViewPopUpsTest, ThreeCopiedPgcsAreAddedInOrderInOneStepWithTheStreamMessageOnce) {
  Open("pal_menus");
  LogSink log;
  CNoticeLog notices(&disc);
  // Copies of the other title set's PGC (other streams) and of this one's.
  CPgc& other = *TitlePgc(disc, 1, 0);
  // AddCopiedPgc puts a PGC behind those already copied, where CopyPgc would replace them; the
  // same PGC may be copied twice.
  AddCopiedPgc(other);
  AddCopiedPgc(*TitlePgc(disc, 0, 1));
  AddCopiedPgc(other);
  CPgcList& list = disc.GetVts(0)->GetPgcs();
  const std::uint32_t count = list.GetCount();
  // Refills the tree as a view would at the end of a change. The new PGCs have no rows before
  // that, and the command selects one of them.
  notices.onEnd = [&] { tree.Fill(&disc, nullptr); };
  disc.SetChangeListener(&notices);
  Run(&list, CDvdTreeView::ID_ADD_COPIED_PGCS);
  disc.SetChangeListener(nullptr);
  ASSERT_EQ(list.GetCount(), count + 3);
  // One begin and one end for all three PGCs, so a single undo takes them back together.
  EXPECT_EQ(notices.notices.size(), 2u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const CPgc& added = *list.GetPgc(count + i);
    // The new PGCs follow the existing ones in clipboard order: copy i stands at index count + i.
    // The cell count serves as the mark to tell them apart.
    EXPECT_EQ(added.GetCellCount(), GetCopiedPgc(i)->GetCellCount()) << i;
    // An added PGC belongs to no title, whatever category its source had.
    EXPECT_EQ(added.Fields().category, 0) << i;
  }
  // Two of the three copies come from the title set with other streams, yet the message is given
  // once for the whole command.
  EXPECT_EQ(log.warnings,
            std::vector<std::string>{"Copy PGC >> Destination streams are different from streams used by program chain"});
  // The last one added is selected.
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), list.GetPgc(count + 2));
}

TEST_F(DvdTreeViewPopUpsTest, AddCopiedVtsStopsAt99TitleSets) {
  Open("pal_simple");
  // Three copies wait in the buffer, while the disc is filled until room for only one is left. The
  // filling is done before the listener is attached and so is not in the log.
  for (int i = 0; i < 3; ++i) AddCopiedTitleSet(*disc.GetVts(0));
  while (disc.GetVtsCount() < kMaxTitleSets - 1) disc.AddVtsCopy(CVts(nullptr));
  CNoticeLog log(&disc);
  disc.SetChangeListener(&log);
  Run(&disc, CDvdTreeView::ID_ADD_COPIED_VTS);
  // One of the three copies fits and the rest are left out; the part that was added still forms a
  // normal undo step.
  EXPECT_EQ(disc.GetVtsCount(), kMaxTitleSets);
  EXPECT_EQ(log.notices.size(), 2u);
  // With the disc full, neither adding copies nor adding a new title set begins a change, so the
  // log stays at the two notices from before.
  Run(&disc, CDvdTreeView::ID_ADD_COPIED_VTS);
  Run(&disc, CDvdTreeView::ID_ADD_VTS);
  EXPECT_EQ(log.notices.size(), 2u);
}

TEST_F(DvdTreeViewPopUpsTest, MenuCategoriesAndLanguageCodes) {
  Open("pal_languages");
  CLanguageUnitList& units = disc.GetVts(0)->GetLanguageUnits();
  ASSERT_EQ(units.GetCount(), 2u);
  CLanguageUnit& english = *units.GetUnit(0);
  CLanguageUnit& french = *units.GetUnit(1);
  CPgc& root = *english.GetPgc(0);
  CPgc& audio = *english.GetPgc(1);
  ASSERT_EQ(root.GetMenuType(), MENU_ROOT);
  ASSERT_EQ(audio.GetMenuType(), MENU_AUDIO);
  // Another type moves from the PGC that had it; the checked one is taken away.
  Run(&root, CDvdTreeView::ID_MENU_TYPE_FIRST + MENU_AUDIO);
  // A unit has at most one PGC per menu type here: giving the root menu the audio type takes it
  // from the PGC that had it. Choosing the type a PGC already has clears it, as the second run
  // shows.
  EXPECT_EQ(root.GetMenuType(), MENU_AUDIO);
  EXPECT_EQ(audio.GetMenuType(), MENU_NONE);
  Run(&root, CDvdTreeView::ID_MENU_TYPE_FIRST + MENU_AUDIO);
  EXPECT_EQ(root.GetMenuType(), MENU_NONE);

  // Attached only after the menu type changes, so the log starts empty for the language codes.
  CNoticeLog log(&disc);
  disc.SetChangeListener(&log);
  LogSink sink;
  // "undefined" on a unit whose code is not in the table, and the code it has: nothing recorded.
  french.SetLanguageCode(static_cast<std::uint16_t>('q' << 8 | 'q'));
  Run(&french, CDvdTreeView::ID_LANGUAGE_CODE_FIRST);
  // The code 'qq', 0x7171, is kept as it is and not replaced by an empty one.
  EXPECT_EQ(french.GetLanguageCode(), 'q' << 8 | 'q');
  Run(&english, CDvdTreeView::ID_LANGUAGE_CODE_FIRST + 1 + static_cast<std::uint32_t>(LanguageIndex("en")));
  EXPECT_TRUE(log.notices.empty());
  // The other unit's code is refused with a warning.
  Run(&french, CDvdTreeView::ID_LANGUAGE_CODE_FIRST + 1 + static_cast<std::uint32_t>(LanguageIndex("en")));
  EXPECT_TRUE(log.notices.empty());
  EXPECT_EQ(french.GetLanguageCode(), 'q' << 8 | 'q');
  // Within a title set two units cannot be set to the same code. The refusal comes before any
  // change begins, so it leaves a warning but no undo step.
  ASSERT_EQ(sink.warnings.size(), 1u);
  EXPECT_NE(sink.warnings[0].find("'en'"), std::string::npos) << sink.warnings[0];
  EXPECT_EQ(sink.resets, 1);
  // A free code is taken.
  Run(&french, CDvdTreeView::ID_LANGUAGE_CODE_FIRST + 1 + static_cast<std::uint32_t>(LanguageIndex("de")));
  // The letters are packed high byte first: 'd' is 0x64 and 'e' is 0x65, which gives 0x6465.
  EXPECT_EQ(french.GetLanguageCode(), 'd' << 8 | 'e');
  EXPECT_EQ(log.notices.size(), 2u);
  // A duplicated unit keeps its code until one is set.
  Run(&french, CDvdTreeView::ID_DUPLICATE);
  ASSERT_EQ(units.GetCount(), 3u);
  // The copy goes to the end of the list. Duplicating is thus a way for two units to share a code,
  // although setting a code that another unit has is refused.
  EXPECT_EQ(units.GetUnit(2)->GetLanguageCode(), 'd' << 8 | 'e');
  disc.SetChangeListener(nullptr);
}

TEST_F(DvdTreeViewPopUpsTest, WhatIsSelectedAfterDeletingPgcsAndCopyingWithShift) {
  Open("pal_menus");
  CPgcList& list = disc.GetVts(1)->GetPgcs();
  ASSERT_EQ(list.GetCount(), 1u);
  Run(list.GetPgc(0), CDvdTreeView::ID_DELETE_PGC);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), &disc);  // nothing selected: the fill's disc item
  Run(disc.GetVmg().GetFirstPlayPgc(), CDvdTreeView::ID_DELETE_PGC);
  EXPECT_EQ(disc.GetVmg().GetFirstPlayPgc(), nullptr);
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), &disc);
  CPgcList& titles = disc.GetVts(0)->GetPgcs();
  Run(titles.GetPgc(1), CDvdTreeView::ID_DELETE_PGC);
  // The deleted PGC was the last of the two, so no PGC moved into its place and the selection
  // falls back to the one now last.
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()), titles.GetPgc(0));  // the last one

  // Ctrl+C replaces the PGC clipboard, Ctrl+Shift+C appends to it.
  tree.Fill(&disc, nullptr);
  // The copy keys act on the selected row, so the PGC is selected first; the key events are sent
  // straight to the control.
  tree.SelectNode(titles.GetPgc(0));
  QTest::keyClick(tree.GetTreeCtrl(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(tree.GetTreeCtrl(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  // The plain copy leaves one PGC in the buffer and the copy with Shift adds the same PGC again,
  // which makes two. The next plain copy replaces both, which brings the count back to one.
  EXPECT_EQ(GetCopiedPgcCount(), 2);
  QTest::keyClick(tree.GetTreeCtrl(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(GetCopiedPgcCount(), 1);
}

}  // namespace
