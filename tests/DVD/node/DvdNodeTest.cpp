/*
 * Checks what a CDvdNode derives from its place in the tree: path, short name, command domain,
 * owner, root and edit rights, and the CFieldRef texts built on those. TestNode and TestRoot keep
 * their children in a ChildList and answer the virtual queries from plain fields, so a test shapes
 * a node by setting a field. Disc builds a sample tree from them, fresh for each test that uses
 * it. Edit calls on a node travel up to TestRoot, which records them in its log.
 */
#include "DVD/node/DvdNode.h"
#include "tests/support/FieldRefForTests.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TestNode;

// Children kept in one list; a child's number counts only the children of its own kind.
struct ChildList {
  std::vector<std::unique_ptr<TestNode>> children;
  TestNode* Add(std::uint8_t type, CDvdNode* parent);
  int IndexOf(const CDvdNode* child) const;
};

// A minimal tree of generic nodes with the facts the node services ask for.
class TestNode : public CDvdNode {
public:
  TestNode(std::uint8_t type, CDvdNode* parent) : CDvdNode(type, parent) {}
  TestNode* Add(std::uint8_t type) { return list.Add(type, this); }
  int IndexOfChild(const CDvdNode* child) const override { return list.IndexOf(child); }
  std::uint16_t GetLanguageCode() const override { return language; }
  bool IsMenuBlockList() const override { return menuList; }
  std::uint32_t GetAngleCount() const override { return angles; }
  int GetCommandGroupKind() const override { return groupKind; }
  std::uint32_t GetFirstCellNumber() const override { return firstCell; }
  std::uint32_t GetAngleEntryCount() const override { return angleEntries; }
  std::uint32_t GetCellCommandNumber() const override { return cellCommand; }

  ChildList list;
  std::uint16_t language = 0;
  bool menuList = false;
  std::uint32_t angles = 1;
  int groupKind = COMMANDS_NONE;
  std::uint32_t firstCell = 1;
  std::uint32_t angleEntries = 1;
  std::uint32_t cellCommand = 0;
};

// Defined after TestNode because make_unique needs the complete type. The returned pointer stays
// valid as the list grows, since the vector moves the unique_ptrs and not the nodes.
TestNode* ChildList::Add(std::uint8_t type, CDvdNode* parent) {
  children.push_back(std::make_unique<TestNode>(type, parent));
  return children.back().get();
}

// Returns the zero-based position among siblings of the same type, or -1 if the child isn't in the
// list. In VTS 1 the PGC list follows two block lists and the language units, yet its index is 0.
int ChildList::IndexOf(const CDvdNode* child) const {
  int i = 0;
  for (const auto& c : children) {
    // Tested before counting; the other way round a child would count itself and the first of its
    // kind would get 1.
    if (c.get() == child) return i;
    if (c->GetType() == child->GetType()) ++i;
  }
  return -1;
}

class TestRoot : public CDvdRootBase {
public:
  TestNode* Add(std::uint8_t type) { return list.Add(type, this); }
  int IndexOfChild(const CDvdNode* child) const override { return list.IndexOf(child); }
  bool IsEditable() const override { return editable; }
  void BeginChange(CDvdNode* node, const char* name, const std::string& path) override {
    log.push_back(std::string("begin ") + name + " " + path);
  }
  void EndChange(CDvdNode* node) override { log.push_back("end " + node->GetPath()); }
  void NotifyNodeChanged(CDvdNode* node) override { log.push_back("changed " + node->GetPath()); }

  ChildList list;
  // Holds the edit calls as text in the order they came, so a test can compare the whole sequence
  // at once.
  std::vector<std::string> log;
  bool editable = true;
};

struct Disc {
  // Owns the whole tree; the pointers below just name nodes in it. Top-level nodes hold this
  // member's address as their parent, so a Disc must stay where it was built.
  TestRoot root;
  TestNode* vmg;
  TestNode* firstPlay;
  TestNode* vmgBlocks;
  TestNode* vmgCell;
  TestNode* vmgButton;
  TestNode* vts1;
  TestNode* vts2;
  TestNode* menuBlocks;
  TestNode* movieBlocks;
  TestNode* menuCell;
  TestNode* menuButtonSet;
  TestNode* menuButton;
  TestNode* ilvuCell;
  TestNode* ilvuButton;
  TestNode* lus;
  TestNode* luDe;
  TestNode* menuPgc;
  TestNode* pgcList;
  TestNode* pgc1;
  TestNode* pgc3;
  TestNode* block3;
  TestNode* cellCmds;
  TestNode* preCmds;
  TestNode* titles;
  TestNode* title2;

  Disc() {
    vmg = root.Add(NODE_VMG);
    firstPlay = vmg->Add(NODE_PGC);
    // The menu flag stays false here, yet the expected path is VMG/menu blocks: under the VMG the
    // name doesn't depend on it.
    vmgBlocks = vmg->Add(NODE_ANGLE_BLOCKS);
    vmgCell = vmgBlocks->Add(NODE_ANGLE_BLOCK)->Add(NODE_VOB_CELL);
    vmgButton = vmgCell->Add(NODE_BUTTON_SET)->Add(NODE_BUTTON);
    vts1 = root.Add(NODE_VTS);
    vts2 = root.Add(NODE_VTS);
    menuBlocks = vts1->Add(NODE_ANGLE_BLOCKS);
    // Both block lists have the same type; this flag marks the one whose nodes are expected to get
    // menu paths and DOMAIN_VTSM.
    menuBlocks->menuList = true;
    movieBlocks = vts1->Add(NODE_ANGLE_BLOCKS);
    menuCell = menuBlocks->Add(NODE_ANGLE_BLOCK)->Add(NODE_VOB_CELL);
    menuButtonSet = menuCell->Add(NODE_BUTTON_SET);
    menuButton = menuButtonSet->Add(NODE_BUTTON);
    // Eleven empty blocks take indices 0 to 10, so the next one has index 11 and reads as movie
    // block 12.
    for (int i = 0; i < 11; ++i) movieBlocks->Add(NODE_ANGLE_BLOCK);
    TestNode* block12 = movieBlocks->Add(NODE_ANGLE_BLOCK);
    // In this block with three angles the second cell is expected as ILVU 2, while menuCell, in a
    // block with one angle, adds no part of its own to the path.
    block12->angles = 3;
    block12->Add(NODE_VOB_CELL);
    ilvuCell = block12->Add(NODE_VOB_CELL);
    ilvuButton = ilvuCell->Add(NODE_BUTTON_SET)->Add(NODE_BUTTON);
    ilvuButton->GetParent();
    // Adds a second and a third button to the set, leaving ilvuButton on BTN 3. The cast is valid
    // because ChildList::Add creates TestNode objects; it wouldn't be for a child of the root.
    static_cast<TestNode*>(ilvuButton->GetParent())->Add(NODE_BUTTON);
    ilvuButton = static_cast<TestNode*>(ilvuButton->GetParent())->Add(NODE_BUTTON);
    lus = vts1->Add(NODE_LANGUAGE_UNITS);
    luDe = lus->Add(NODE_LANGUAGE_UNIT);
    // Two ASCII letters with the first in the high byte: 0x64 and 0x65 make 0x6465, shown as "de".
    luDe->language = ('d' << 8) | 'e';
    menuPgc = luDe->Add(NODE_PGC);
    pgcList = vts1->Add(NODE_PGC_LIST);
    pgc1 = pgcList->Add(NODE_PGC);
    pgcList->Add(NODE_PGC);
    pgc3 = pgcList->Add(NODE_PGC);
    pgc1->Add(NODE_PGC_BLOCK);
    pgc1->Add(NODE_PGC_BLOCK);
    block3 = pgc1->Add(NODE_PGC_BLOCK);
    // First cell 3 with three angle entries gives the list c3,c4,c5; command number 2 appears as
    // cmd(2) in the field texts.
    block3->firstCell = 3;
    block3->angleEntries = 3;
    block3->cellCommand = 2;
    preCmds = pgc1->Add(NODE_COMMANDS);
    preCmds->groupKind = COMMANDS_PRE;
    cellCmds = pgc1->Add(NODE_COMMANDS);
    cellCmds->groupKind = COMMANDS_CELL;
    titles = vts1->Add(NODE_TITLES);
    titles->Add(NODE_TITLE);
    title2 = titles->Add(NODE_TITLE);
  }
};

// Adds nothing to the base and so can be copied, unlike TestNode with its unique_ptr children.
class PlainNode : public CDvdNode {
public:
  using CDvdNode::CDvdNode;
};

TEST(DvdNode, SerialsCopiesAndAssignment) {
  // The serial counter is shared by the whole process and other tests advance it, so the checks
  // are relative to this value.
  std::uint64_t before = CDvdNode::GetLastSerial();
  PlainNode a(NODE_PGC, nullptr);
  EXPECT_EQ(a.GetSerial(), before + 1);
  PlainNode b(NODE_TITLE, &a);
  EXPECT_EQ(b.GetSerial(), before + 2);
  b.SetFlags(NODE_FLAG_MODIFIED | NODE_FLAG_BREAKPOINT);

  // A copy takes over type, flags and serial but starts without a parent, as no child list holds
  // it.
  PlainNode copy(b);
  EXPECT_EQ(copy.GetSerial(), b.GetSerial());
  EXPECT_EQ(copy.GetType(), NODE_TITLE);
  EXPECT_EQ(copy.GetParent(), nullptr);
  EXPECT_EQ(copy.GetFlags(), b.GetFlags());

  a = b;  // flags and serial only
  EXPECT_EQ(a.GetSerial(), b.GetSerial());
  EXPECT_EQ(a.GetType(), NODE_PGC);
  EXPECT_EQ(a.GetFlags(), b.GetFlags());
  EXPECT_EQ(CDvdNode::GetLastSerial(), before + 2);  // copies take no new serial
}

TEST(DvdNode, Paths) {
  Disc d;
  // Numbers in paths are the index plus one. List nodes have a name of their own but add no part
  // to the paths below them, as in VTS 1/PGC 3.
  const std::vector<std::pair<const CDvdNode*, std::string>> cases = {
      {&d.root, "DVD"},
      {d.vmg, "VMG"},
      {d.firstPlay, "VMG/First Play"},
      {d.vmgBlocks, "VMG/menu blocks"},
      {d.vts2, "VTS 2"},
      {d.menuBlocks, "VTS 1/menu blocks"},
      {d.movieBlocks, "VTS 1/movie blocks"},
      {d.menuCell, "VTS 1/menu block 1"},
      {d.menuButton, "VTS 1/menu block 1/BTN SEG 1/BTN 1"},
      {d.ilvuCell, "VTS 1/movie block 12/ILVU 2"},
      {d.ilvuButton, "VTS 1/movie block 12/ILVU 2/BTN SEG 1/BTN 3"},
      {d.lus, "VTS 1/LUs"},
      {d.luDe, "VTS 1/Menu de"},
      {d.menuPgc, "VTS 1/Menu de/PGC 1"},
      {d.pgcList, "VTS 1/PGCs"},
      {d.pgc3, "VTS 1/PGC 3"},
      {d.block3, "VTS 1/PGC 1/ c3,c4,c5"},
      {d.preCmds, "VTS 1/PGC 1/pre cmd"},
      {d.cellCmds, "VTS 1/PGC 1/cell cmd"},
      {d.titles, "VTS 1/Titles"},
      {d.title2, "VTS 1/Title 2"},
  };
  for (const auto& [node, path] : cases) EXPECT_EQ(node->GetPath(), path);

  // A digit isn't a letter, so the whole code is expected to vanish from the path, not just its
  // second half.
  d.luDe->language = ('d' << 8) | '1';
  EXPECT_EQ(d.luDe->GetPath(), "VTS 1/Menu ");
}

TEST(DvdNode, ShortNames) {
  Disc d;
  EXPECT_EQ(d.pgc3->GetShortName(), "pgc3");
  EXPECT_EQ(d.menuPgc->GetShortName(), "de : pgc1");
  EXPECT_EQ(d.block3->GetShortName(), "pgc1 : c3,c4,c5");
  EXPECT_FALSE(d.firstPlay->GetShortName().empty());
}

TEST(DvdNode, CommandDomains) {
  Disc d;
  TestNode orphan(NODE_VOB_CELL, nullptr);
  TestNode* firstPlayPre = d.firstPlay->Add(NODE_COMMANDS);
  firstPlayPre->groupKind = COMMANDS_PRE;
  TestNode* firstPlayCell = d.firstPlay->Add(NODE_COMMANDS);
  firstPlayCell->groupKind = COMMANDS_CELL;
  // Button and cell commands get DOMAIN_BUTTON on top of the domain of their place; pre commands
  // don't. A VTS itself and a node without a parent give DOMAIN_ANY.
  const std::vector<std::pair<const CDvdNode*, int>> cases = {
      {firstPlayPre, DOMAIN_FP},  // a First Play pre command
      {firstPlayCell, DOMAIN_FP | DOMAIN_BUTTON},
      {d.menuButton, DOMAIN_VTSM | DOMAIN_BUTTON},  // button command of a VTS menu cell
      {d.cellCmds, DOMAIN_TT | DOMAIN_BUTTON},      // cell command of a title PGC
      {d.preCmds, DOMAIN_TT},
      {d.firstPlay, DOMAIN_FP},
      {d.vmgButton, DOMAIN_VMGM | DOMAIN_BUTTON},  // button command of a VMG menu cell
      {d.menuPgc, DOMAIN_VTSM},
      {d.luDe, DOMAIN_VTSM},
      {d.lus, DOMAIN_VTSM},
      {d.title2, DOMAIN_TT},
      {d.ilvuCell, DOMAIN_TT},
      {d.vts1, DOMAIN_ANY},
      {&orphan, DOMAIN_ANY},
  };
  for (const auto& [node, domain] : cases) EXPECT_EQ(node->GetCommandDomain(), domain) << node->GetPath();
}

TEST(DvdNode, RootServicesAndEditPattern) {
  Disc d;
  EXPECT_EQ(d.menuButton->GetRoot(), &d.root);
  EXPECT_EQ(d.menuButton->GetDomainOwner(), d.vts1);
  EXPECT_EQ(d.firstPlay->GetDomainOwner(), d.vmg);
  // Without a parent there is no root to ask, so GetRoot returns null and editing is refused.
  TestNode orphan(NODE_PGC, nullptr);
  EXPECT_EQ(orphan.GetRoot(), nullptr);
  EXPECT_FALSE(orphan.IsEditable());

  ASSERT_TRUE(d.pgc3->IsEditable());
  d.pgc3->BeginChange("hide block");
  d.pgc3->EndChange();
  d.pgc3->NotifyChanged();
  EXPECT_EQ(d.root.log, (std::vector<std::string>{"begin hide block VTS 1/PGC 3", "end VTS 1/PGC 3",
                                                  "changed VTS 1/PGC 3"}));
  d.root.editable = false;  // the debugger is open
  EXPECT_FALSE(d.pgc3->IsEditable());
}

TEST(DvdNode, FieldReferenceTexts) {
  Disc d;
  // Indices start at zero and texts at one: CLUT index 15 reads as color 16. For button fields the
  // index picks the group. The block's cmd(2) comes from the node's command number, not from the
  // index. A null node gives an empty text, and a PGC field past the user operations leaves the
  // bare path.
  const std::vector<std::pair<CFieldRef, std::string>> cases = {
      {CFieldRefForTests::Make(nullptr, PGC_FIELD_PROGRAM, 0), ""},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_PROGRAM, 1), "VTS 1/PGC 3:prog 2"},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_NEXT, 0), "VTS 1/PGC 3:NextPgc"},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_CLUT, 15), "VTS 1/PGC 3:CLUT color 16"},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_SUBPICTURE, 0), "VTS 1/PGC 3:subs 1"},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_USER_OPERATIONS, 0), "VTS 1/PGC 3:PUOPs"},
      {CFieldRefForTests::Make(d.pgc3, PGC_FIELD_USER_OPERATIONS + 1, 0), "VTS 1/PGC 3"},
      {CFieldRefForTests::Make(d.title2, TITLE_FIELD_CHAPTER, 4), "VTS 1/Title 2:chapter 5"},
      {CFieldRefForTests::Make(d.ilvuCell, kVobCellFieldVobu, 9), "VTS 1/movie block 12/ILVU 2:vobu 10"},
      {CFieldRefForTests::Make(d.menuButton, BUTTON_FIELD_COMMAND, 2), "VTS 1/menu block 1/BTN SEG 1/BTN 1:GRP 3: CMD"},
      {CFieldRefForTests::Make(d.menuButton, BUTTON_FIELD_COLOR_SCHEME, 0), "VTS 1/menu block 1/BTN SEG 1/BTN 1:GRP 1: color table id"},
      {CFieldRefForTests::ButtonLink(d.menuButton, 1, 3), "VTS 1/menu block 1/BTN SEG 1/BTN 1:GRP 2: link down"},
      {CFieldRefForTests::ButtonLink(d.menuButton, 0, 7), "VTS 1/menu block 1/BTN SEG 1/BTN 1:GRP 1: link "},
      {CFieldRefForTests::Make(d.menuButtonSet, BUTTON_SET_FIELD_FORCED_ACTION, 0), "VTS 1/menu block 1/BTN SEG 1:force action button"},
      {CFieldRefForTests::Make(d.cellCmds, COMMANDS_CELL, 4), "VTS 1/PGC 1/cell cmd 5"},
      {CFieldRefForTests::Make(d.block3, PGC_BLOCK_FIELD_CELL_COMMAND, 0), "VTS 1/PGC 1/ c3,c4,c5:cmd(2)"},
      {CFieldRefForTests::Make(d.block3, PGC_BLOCK_FIELD_VOBU, 0), "VTS 1/PGC 1/ c3,c4,c5:vobu 1"},
  };
  for (const auto& [ref, text] : cases) EXPECT_EQ(ref.GetText(), text);

  // The index packs two values, direction in the high byte and group in the low byte: (2 << 8) | 5
  // is 0x205.
  const CFieldRef ref = CFieldRefForTests::Make(d.menuButton, BUTTON_FIELD_LINK, (2 << 8) | 5);
  EXPECT_EQ(ref.GetButtonGroup(), 5);
  EXPECT_EQ(ref.GetLinkDirection(), 2u);
  // IsWithin accepts the referenced node itself and its ancestors; a sibling branch, a descendant
  // or an empty reference gives false.
  EXPECT_TRUE(ref.IsWithin(d.menuButton));
  EXPECT_TRUE(ref.IsWithin(d.vts1));
  EXPECT_FALSE(ref.IsWithin(d.vts2));
  EXPECT_FALSE(CFieldRef(d.vts1).IsWithin(d.menuButton));
  EXPECT_FALSE(CFieldRef().IsWithin(d.vts1));
}

}  // namespace
