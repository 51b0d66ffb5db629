#pragma once
// Base of every object of the disc model, the services every node offers, and field references.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "DVD/node/CommandDomain.h"

enum DvdNodeType : std::uint8_t {
  NODE_DVD = 1,
  NODE_VMG = 2,
  NODE_VTS = 3,
  NODE_LANGUAGE_UNITS = 4,
  NODE_LANGUAGE_UNIT = 5,
  NODE_PGC_LIST = 6,
  NODE_PGC = 7,
  NODE_TITLES = 8,
  NODE_TITLE = 9,
  NODE_ANGLE_BLOCK = 10,
  NODE_ANGLE_BLOCKS = 11,
  NODE_VOB_CELL = 12,
  NODE_BUTTON = 13,
  NODE_BUTTON_SET = 14,
  NODE_COMMANDS = 15,
  NODE_PGC_BLOCKS = 16,
  NODE_VMG_TITLES = 17,
  NODE_PGC_BLOCK = 18,
  NODE_STREAMS = 19,
};

enum DvdNodeFlags : std::uint8_t {
  NODE_FLAG_BREAKPOINT = 0x02,
  NODE_FLAG_MODIFIED = 0x08,
  NODE_FLAG_SWEEP = 0x80,
};

// Tree-wide notices (Notify): broadcast to a subtree, containers forward them to all children.
enum NodeNotifyCode : std::uint32_t {
  NOTIFY_SINGLE_ANGLE = 1,
  NOTIFY_ANGLES_SPLIT = 2,
  NOTIFY_COLLECT_USERS = 3,
  NOTIFY_BLOCK_SPLIT = 4,
  NOTIFY_SPLIT_CELLS = 5,
  NOTIFY_ANGLE_COUNT = 6,
  NOTIFY_HIDDEN = 7,
  NOTIFY_CLEAR_BREAKPOINTS = 12,
  NOTIFY_REMOVE_COMMANDS = 13,
  // p1: a CBlockUserMap* that every PGC adds its PGC blocks to; sender null.
  NOTIFY_MAP_BLOCK_USERS = 14,
};

class CDvdNode;
class CPgcBlock;
// Of the PGC blocks that play one angle block (NOTIFY_COLLECT_USERS): the first, and the last of
// those whose PGC has the fewest cell commands.
struct CBlockUsers {
  CPgcBlock* first = nullptr;
  CPgcBlock* fewestCellCommands = nullptr;
};
// The users of every angle block of a domain that some PGC plays, from one notice to the domain.
using CBlockUserMap = std::unordered_map<const CDvdNode*, CBlockUsers>;
// The titles of a title set (by index from 0, ascending) with a chapter in each of its title PGCs (by
// index from 0); MapTitlesOfPgcs (CommandTarget.h) makes it.
using CPgcTitleMap = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

// Which command group of a PGC a command group is.
enum CommandGroupKind : int {
  COMMANDS_NONE = 0,
  COMMANDS_PRE = 1,
  COMMANDS_POST = 2,
  COMMANDS_CELL = 3,
};

class CAngleBlockList;
class CDvdNode;
class CDvd;
class CDvdRootBase;
class CDvdVisitor;
class CNodeClassVisitor;
class CPgc;
class CProblemList;
template <typename T>
class CDynArray;

// One field of one node: problem lists, breakpoints, command destinations, view locations.
// The fields a field reference names, one set per node kind; field 0 names the node itself. The
// fields of a command group are its kinds (COMMANDS_PRE, COMMANDS_POST, COMMANDS_CELL; index: the
// command); every field of a VOB cell names a VOBU (index: the VOBU).
enum PgcField : std::uint8_t {
  PGC_FIELD_PROGRAM = 1,  // index: the program
  PGC_FIELD_NEXT = 2,
  PGC_FIELD_PREVIOUS = 3,
  PGC_FIELD_GO_UP = 4,
  PGC_FIELD_CLUT = 5,  // index: the colour
  PGC_FIELD_PLAYBACK_MODE = 6,
  PGC_FIELD_STILL_TIME = 7,
  PGC_FIELD_AUDIO = 8,       // index: the stream
  PGC_FIELD_SUBPICTURE = 9,  // index: the stream
  PGC_FIELD_CATEGORY = 10,
  PGC_FIELD_USER_OPERATIONS = 11,
};
enum TitleField : std::uint8_t { TITLE_FIELD_CHAPTER = 1 };  // index: the chapter
enum VmgTitlesField : std::uint8_t { VMG_TITLES_FIELD_TITLE = 1 };  // index: the title
// Index: the button group; a link also names its direction (see ButtonLink).
enum ButtonField : std::uint8_t { BUTTON_FIELD_COMMAND = 1, BUTTON_FIELD_COLOR_SCHEME = 2, BUTTON_FIELD_LINK = 3 };
enum ButtonSetField : std::uint8_t { BUTTON_SET_FIELD_FORCED_SELECT = 1, BUTTON_SET_FIELD_FORCED_ACTION = 2 };
enum PgcBlockField : std::uint8_t {
  PGC_BLOCK_FIELD_VOBU = 1,  // index: the VOBU
  PGC_BLOCK_FIELD_STILL_TIME = 2,
  PGC_BLOCK_FIELD_CELL_COMMAND = 3,
};
constexpr std::uint8_t kVobCellFieldVobu = 1;

class CButtonSet;
class CCommandGroup;
class CMenuButton;
class CTitle;
class CVmgTitles;
class CVobCell;

// A reference is made by the maker of its node's class (DVD/tree/FieldRefMakers.cpp), so that a
// field is named only on a node that has it. The index is 32 bits; the upper 32 bits of the stored
// index are 0.
class CFieldRef {
public:
  // Field 0 of every node: the node itself.
  static constexpr std::uint8_t kNodeItself = 0;

  CFieldRef() = default;
  // The node itself.
  explicit CFieldRef(CDvdNode* node) : m_node(node) {}

  static CFieldRef OfPgc(CPgc* pgc, PgcField field, std::uint32_t index = 0);
  // A chapter of a title (from 0).
  static CFieldRef Chapter(CTitle* title, std::uint32_t chapter);
  // An entry of the VMG's title table (from 0).
  static CFieldRef VmgTitle(CVmgTitles* titles, std::uint32_t title);
  // A button's command or colour scheme in one button group.
  static CFieldRef OfButton(CMenuButton* button, ButtonField field, std::uint32_t group);
  // A button's link in one group; direction 0-3 is up, down, left, right.
  static CFieldRef ButtonLink(CMenuButton* button, std::uint32_t group, std::uint32_t direction);
  static CFieldRef OfButtonSet(CButtonSet* set, ButtonSetField field);
  static CFieldRef OfPgcBlock(CPgcBlock* block, PgcBlockField field, std::uint32_t index = 0);
  // A command of a group (from 0); the field is the group's kind (COMMANDS_PRE, ...), 0 for a group
  // of no kind.
  static CFieldRef Command(CCommandGroup* group, std::uint32_t index);
  // A VOBU of a cell (from 0).
  static CFieldRef Vobu(CVobCell* cell, std::uint32_t vobu);
  // The same field of the same node at another index.
  CFieldRef AtIndex(std::uint32_t index) const { return CFieldRef(m_node, m_fieldId, index); }

  bool IsWithin(const CDvdNode* node) const;
  std::uint8_t GetButtonGroup() const { return static_cast<std::uint8_t>(m_index & 0xFF); }
  std::uint64_t GetLinkDirection() const { return m_index >> 8; }
  std::string GetText() const;

  bool operator==(const CFieldRef& o) const {
    return m_node == o.m_node && m_fieldId == o.m_fieldId && m_index == o.m_index;
  }

  CDvdNode* m_node = nullptr;
  std::uint8_t m_fieldId = kNodeItself;
  std::uint64_t m_index = 0;

private:
  // Tests build references that no maker makes (an unknown field, a fake node).
  friend struct CFieldRefForTests;
  CFieldRef(CDvdNode* node, std::uint8_t fieldId, std::uint32_t index)
      : m_node(node), m_fieldId(fieldId), m_index(index) {}
};

// One step of a node's walk (Accept), for a walk that pauses between steps: the visit of the node
// itself (no child), or the whole walk of a child, which a child of a list is told its place in first.
struct CWalkStep {
  static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;
  CDvdNode* child = nullptr;
  std::uint32_t place = kNoPlace;
};

class CDvdNode {
public:
  CDvdNode(std::uint8_t type, CDvdNode* parent);
  // Copies type, flags and serial; the new owner sets the parent.
  CDvdNode(const CDvdNode& other);
  // Copies the flags and the serial only.
  CDvdNode& operator=(const CDvdNode& other);
  virtual ~CDvdNode() = default;

  // Position of a child in this node's own list, -1 when it is not one.
  virtual int IndexOfChild(const CDvdNode* child) const { return -1; }
  virtual CDvdNode* Self() { return this; }
  virtual const CDvdNode* SelfConst() const { return this; }
  virtual bool IsModified() const { return (m_flags & NODE_FLAG_MODIFIED) != 0; }
  virtual void ClearModified() { m_flags = static_cast<std::uint8_t>(m_flags & ~NODE_FLAG_MODIFIED); }
  // Hands a reference to itself (and to its fields) to the visitor (DVD/node/DvdVisitor.h);
  // containers then let their children accept. True when the visitor reported anything.
  virtual bool Accept(CDvdVisitor& visitor, CProblemList* problems);
  // Appends the node's walk as steps, in the order of Accept, which walks the same steps; false (the
  // list untouched) for a node only walked whole.
  virtual bool GetWalkSteps(std::vector<CWalkStep>& steps) { return false; }
  // Takes one of the node's steps; true when the visitor reported anything.
  bool TakeWalkStep(const CWalkStep& step, CDvdVisitor& visitor, CProblemList* problems);
  // Calls the visitor's Visit of this node's own class (DVD/node/NodeClassVisitor.h).
  virtual void AcceptClass(CNodeClassVisitor& visitor);
  virtual void InvalidateCache() {}
  virtual void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {}
  // The tree the disc tree pane shows.
  virtual std::uint16_t GetChildCount() const { return 0; }
  virtual CDvdNode* GetChild(int i) const { return nullptr; }
  virtual std::string GetChildName(int i) const { return std::string(); }
  // The first child of the type; null when there is none. A node with many children of one kind
  // answers for the others without a walk past them.
  virtual CDvdNode* FindChildOfType(std::uint8_t type) const;

  // Facts of the concrete classes that the path, the short name and the command domain need.
  // Language unit: its language code (two bytes, first character in the high byte).
  virtual std::uint16_t GetLanguageCode() const { return 0; }
  // Angle block list of a title set: true for its menu list.
  virtual bool IsMenuBlockList() const { return false; }
  // Angle block: its number of angles.
  virtual std::uint32_t GetAngleCount() const { return 1; }
  // Angle block: adds the PGC blocks that play it to users.
  virtual void CollectUsers(CDynArray<CPgcBlock*>& users) {}
  // Command group: which group of its PGC it is.
  virtual int GetCommandGroupKind() const { return COMMANDS_NONE; }
  // PGC block: its first cell number in the PGC (1-based) and its number of angle entries.
  virtual std::uint32_t GetFirstCellNumber() const { return 1; }
  virtual std::uint32_t GetAngleEntryCount() const { return 1; }
  // PGC: itself; PGC block: the PGC it belongs to (null when it belongs to none).
  virtual CPgc* GetOwningPgc() const { return nullptr; }
  // PGC block: the colour lookup table of its PGC (a CClut, DVD/ifo/DVDTypes.h; null without a PGC).
  virtual const std::array<std::array<std::uint8_t, 4>, 16>* GetPalette() const { return nullptr; }
  // PGC block: its cell-command number as stored (1-based, 0 none).
  virtual std::uint32_t GetCellCommandNumber() const { return 0; }
  // VMG title table: its number of titles.
  virtual std::uint32_t GetVmgTitleCount() const { return 0; }
  // VMG or title set: the angle block list of its menus (menu set) or of its titles.
  virtual CAngleBlockList* GetDomainBlockList(bool menu) const { return nullptr; }
  // Title set: deletes the blocks of its titles that no PGC plays.
  virtual void RemoveUnusedTitleBlocks() {}

  CDvdRootBase* GetRoot() const;
  // The disc this node belongs to (null outside a disc).
  CDvd* GetDisc() const;
  CDvdNode* GetDomainOwner() const;
  bool IsEditable() const;
  void BeginChange(const char* name);
  void EndChange();
  void NotifyChanged();
  std::uint8_t GetCommandDomain() const;
  std::string GetPath() const;
  std::string GetShortName() const;

  CDvdNode* GetParent() const { return m_parent; }
  void SetParent(CDvdNode* parent) { m_parent = parent; }
  std::uint8_t GetType() const { return m_type; }
  std::uint8_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint8_t flags) { m_flags = flags; }
  void SetModified() { m_flags |= NODE_FLAG_MODIFIED; }
  bool HasBreakpoint() const { return (m_flags & NODE_FLAG_BREAKPOINT) != 0; }
  std::uint64_t GetSerial() const { return m_serial; }
  // Position + 1 of this node in its parent's list, 0 when it has none.
  int GetNumber() const;
  // Where this node was last found in its parent's array (IndexOfNode looks there first, so that
  // asking a long list for the same node again costs no walk); a guess, never trusted unchecked.
  std::uint32_t GetPlaceHint() const { return m_placeHint; }
  void SetPlaceHint(std::uint32_t place) const { m_placeHint = place; }

  // The last serial handed out (0 before any node was made).
  static std::uint64_t GetLastSerial();

protected:
  // Accept of a node that has steps: each of them in turn.
  bool AcceptSteps(CDvdVisitor& visitor, CProblemList* problems);

  CDvdNode* m_parent;
  std::uint8_t m_type;
  std::uint8_t m_flags = 0;
  mutable std::uint32_t m_placeHint = 0;
  std::uint64_t m_serial;

private:
  std::uint8_t DomainFrom(const CDvdNode* start) const;
  std::string CellNumbersText() const;
};

// The DVD root as the node services see it: the change notices and the editable flag.
class CDvdRootBase : public CDvdNode {
public:
  CDvdRootBase() : CDvdNode(NODE_DVD, nullptr) {}
  CDvdRootBase(const CDvdRootBase&) = default;

  virtual bool IsEditable() const = 0;
  virtual void BeginChange(CDvdNode* node, const char* name, const std::string& path) = 0;
  virtual void EndChange(CDvdNode* node) = 0;
  virtual void NotifyNodeChanged(CDvdNode* node) = 0;
  // The root as the disc (null for a root that is no disc, such as a test's).
  virtual CDvd* GetRootDisc() { return nullptr; }
  // The video standard of the disc (PAL true); blank material made without a standard of its own
  // takes it.
  virtual bool IsPal() const { return false; }
  // Every stored reference of the given kind (REF_*) from first up to limit moves by delta; with a
  // negative delta those naming a removed item lose the reference. True when anything changed.
  virtual bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
    return false;
  }
  // The same for the references the VMG stores alone: its title table and its jumps.
  virtual bool RenumberVmgReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
    return false;
  }
  // Drops from every domain the angle blocks that no PGC plays any longer.
  virtual void RemoveUnusedBlocks() {}
  // The general registers some command of the disc uses (bit n: register n).
  virtual std::uint16_t GetUsedRegisterMask() const { return 0; }
};

// The shared empty function of nodes that have nothing to do.
inline void NoOp() {}
