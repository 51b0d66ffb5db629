/*
 * Answers a disc node's questions about its place in the tree by climbing parent pointers to the
 * root, the domain owner or a node whose type settles the matter. Command domains, paths and short
 * names are worked out anew on each call from node types, numbers and a few virtual facts, so they
 * follow the tree as it stands. Change notices go up to the root and do nothing on a node outside
 * a disc. Walks run the other way, handing a node and then its children's walks to a visitor.
 * Field references build their text on the node's path.
 */
#include "DVD/node/DvdNode.h"

#include <atomic>

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/MessageSink.h"

namespace {
// One process-wide counter; the first node made gets 1. Never reset, never decremented.
std::atomic<std::uint64_t> g_nodeSerial{0};

const char* const kLinkDirections[] = {"left", "right", "up", "down"};

// Takes the high byte as the first letter: 0x656E gives "en". If either byte is not an ASCII
// letter the result is empty, which GetShortName's caller for a PGC takes as "no prefix".
std::string LanguageText(std::uint16_t code) {
  char a = static_cast<char>(code >> 8);
  char b = static_cast<char>(code & 0xFF);
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(a) || !letter(b)) return std::string();
  return std::string{a, b};
}

// A list directly under the VMG counts as a menu list whatever IsMenuBlockList answers, since that
// flag only tells apart the two lists of a title set. Null counts as a movie list.
bool IsMenuList(const CDvdNode* list) {
  if (!list) return false;
  const CDvdNode* parent = list->GetParent();
  return (parent && parent->GetType() == NODE_VMG) || list->IsMenuBlockList();
}
}  // namespace

CDvdNode::CDvdNode(std::uint8_t type, CDvdNode* parent)
    : m_parent(parent), m_type(type), m_serial(++g_nodeSerial) {}

// The copy shares its source's serial and draws no new one, so a serial alone does not tell the
// two apart. It starts with no parent and a place hint of 0.
CDvdNode::CDvdNode(const CDvdNode& other)
    : m_parent(nullptr), m_type(other.m_type), m_flags(other.m_flags), m_serial(other.m_serial) {}

// Parent, type and place hint stay as they are, because they describe where the target stands, not
// what it holds.
CDvdNode& CDvdNode::operator=(const CDvdNode& other) {
  m_flags = other.m_flags;
  m_serial = other.m_serial;
  return *this;
}

std::uint64_t CDvdNode::GetLastSerial() { return g_nodeSerial.load(); }

CDvdNode* CDvdNode::FindChildOfType(std::uint8_t type) const {
  // A list may hold null children; they are passed over.
  for (int i = 0; i < GetChildCount(); ++i)
    if (CDvdNode* child = GetChild(i); child && child->GetType() == type) return child;
  return nullptr;
}

void CDvdNode::AcceptClass(CNodeClassVisitor& visitor) { visitor.VisitOther(*this); }

// Visits this node alone. A container has to override this, or its children are not walked.
bool CDvdNode::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  return visitor.Visit(CFieldRef(this), problems);
}

bool CDvdNode::TakeWalkStep(const CWalkStep& step, CDvdVisitor& visitor, CProblemList* problems) {
  if (!step.child) return visitor.Visit(CFieldRef(this), problems);
  // The checks of a child ask for its place (its number in messages and links): known at once.
  if (step.place != CWalkStep::kNoPlace) step.child->SetPlaceHint(step.place);
  return step.child->Accept(visitor, problems);
}

// The steps are gathered before the first visit and hold plain pointers, so a visitor must not
// delete a child whose step is still to come. A node without steps visits nothing and returns
// false.
bool CDvdNode::AcceptSteps(CDvdVisitor& visitor, CProblemList* problems) {
  std::vector<CWalkStep> steps;
  GetWalkSteps(steps);
  bool reported = false;
  // The step stands left of the || so that it still runs after an earlier one has reported.
  for (const CWalkStep& step : steps) reported = TakeWalkStep(step, visitor, problems) || reported;
  return reported;
}

CDvd* CDvdNode::GetDisc() const {
  CDvdRootBase* root = GetRoot();
  return root ? root->GetRootDisc() : nullptr;
}

CDvdRootBase* CDvdNode::GetRoot() const {
  // The cast rests on the type alone: a node made with NODE_DVD must derive from CDvdRootBase. The
  // climb starts at this node, so a root finds itself.
  for (const CDvdNode* n = this; n; n = n->m_parent)
    if (n->m_type == NODE_DVD) return static_cast<CDvdRootBase*>(const_cast<CDvdNode*>(n));
  return nullptr;
}

// The nearest owner wins, and a VMG, title set or root is its own owner; GetPath has to allow for
// that.
CDvdNode* CDvdNode::GetDomainOwner() const {
  for (const CDvdNode* n = this; n; n = n->m_parent)
    if (n->m_type == NODE_DVD || n->m_type == NODE_VMG || n->m_type == NODE_VTS) return const_cast<CDvdNode*>(n);
  return nullptr;
}

bool CDvdNode::IsEditable() const {
  CDvdRootBase* root = GetRoot();
  return root && root->IsEditable();
}

void CDvdNode::BeginChange(const char* name) {
  // The path is taken now, before the edit can renumber or move the node.
  if (CDvdRootBase* root = GetRoot()) root->BeginChange(this, name, GetPath());
}

void CDvdNode::EndChange() {
  // The root is looked up afresh, so the node must still be in the tree here for the end notice to
  // match its begin.
  if (CDvdRootBase* root = GetRoot()) root->EndChange(this);
}

void CDvdNode::NotifyChanged() {
  if (CDvdRootBase* root = GetRoot()) root->NotifyNodeChanged(this);
}

// IndexOfChild gives -1 for a node its parent does not list, which also ends as 0.
int CDvdNode::GetNumber() const { return m_parent ? m_parent->IndexOfChild(this) + 1 : 0; }

std::uint8_t CDvdNode::GetCommandDomain() const { return DomainFrom(this); }

// Climbs until a node type settles the domain; start is the node first asked about and is passed
// on through the recursion. A button in a title set's menu blocks gets 8 | 0x10 = 0x18, one in the
// VMG's gets 4 | 0x10 = 0x14.
std::uint8_t CDvdNode::DomainFrom(const CDvdNode* start) const {
  auto menuDomainOf = [](const CDvdNode* n) -> std::uint8_t {
    const CDvdNode* owner = n->GetDomainOwner();
    // Without a VMG as owner, and even with no owner at all, the answer is the title-set menu
    // domain.
    return owner && owner->GetType() == NODE_VMG ? DOMAIN_VMGM : DOMAIN_VTSM;
  };
  for (const CDvdNode* n = this; n; n = n->m_parent) {
    switch (n->m_type) {
      case NODE_VMG:
      case NODE_VMG_TITLES:
        return DOMAIN_VMGM;
      case NODE_LANGUAGE_UNITS:
        return menuDomainOf(start);
      case NODE_LANGUAGE_UNIT:
        return menuDomainOf(n);
      case NODE_PGC_LIST:
        return DOMAIN_TT;
      case NODE_PGC: {
        const CDvdNode* parent = n->m_parent;
        // A PGC hanging directly from the VMG, outside any language unit, is the First Play PGC.
        if (parent && parent->m_type == NODE_VMG) return DOMAIN_FP;
        if (parent && parent->m_type == NODE_PGC_LIST) return DOMAIN_TT;
        if (!parent) return DOMAIN_ANY;
        return menuDomainOf(n);
      }
      case NODE_TITLES:
        return DOMAIN_TT;
      case NODE_ANGLE_BLOCKS:
        if (n->m_parent && n->m_parent->m_type == NODE_VTS) return n->IsMenuBlockList() ? DOMAIN_VTSM : DOMAIN_TT;
        // A block list outside a title set decides nothing itself; the climb goes on, to the VMG
        // for instance.
        break;
      case NODE_BUTTON:
      case NODE_BUTTON_SET: {
        if (!n->m_parent) return DOMAIN_ANY;
        std::uint8_t d = n->m_parent->DomainFrom(start);
        // A button inside a button set passes here twice, which is harmless as the flag is only
        // or-ed in. DOMAIN_ANY (63) already contains it.
        return d == DOMAIN_ANY ? d : static_cast<std::uint8_t>(d | DOMAIN_BUTTON);
      }
      case NODE_COMMANDS:
        // Only cell commands gain the button flag: in a title PGC they get 2 | 0x10 = 0x12, while
        // pre and post commands climb on to the PGC and get 2.
        if (n->GetCommandGroupKind() == COMMANDS_CELL) {
          if (!n->m_parent) return DOMAIN_ANY;
          std::uint8_t d = n->m_parent->DomainFrom(start);
          return d == DOMAIN_ANY ? d : static_cast<std::uint8_t>(d | DOMAIN_BUTTON);
        }
        break;
      default:
        break;
    }
  }
  return DOMAIN_ANY;
}

std::string CDvdNode::CellNumbersText() const {
  std::string text;
  std::uint32_t first = GetFirstCellNumber();
  std::uint32_t count = GetAngleEntryCount();
  // First cell 3 with two angle entries gives " c3,c4"; the leading blank is part of the text, and
  // no entries give an empty one.
  for (std::uint32_t i = 0; i < count; ++i) text += FormatText(i == 0 ? " c%u" : ",c%u", first + i);
  return text;
}

std::string CDvdNode::GetPath() const {
  const CDvdNode* parent = m_parent;
  auto parentPath = [&]() { return parent ? parent->GetPath() : std::string(); };
  // Skips the lists in between, so a title PGC reads "VTS 1/PGC 3" without "/PGCs".
  auto ownerPath = [&]() {
    const CDvdNode* owner = GetDomainOwner();
    // Without the test against this, a node that is its own owner would ask itself for its path
    // without end.
    return owner && owner != this ? owner->GetPath() : std::string();
  };
  switch (m_type) {
    case NODE_DVD:
      return "DVD";
    case NODE_VMG:
      return "VMG";
    case NODE_VTS:
      return FormatText("VTS %d", GetNumber());
    case NODE_LANGUAGE_UNITS:
      return parentPath() + "/LUs";
    case NODE_LANGUAGE_UNIT:
      return ownerPath() + "/Menu " + LanguageText(GetLanguageCode());
    case NODE_PGC_LIST:
      return parentPath() + "/PGCs";
    case NODE_PGC:
      if (parent && parent->m_type == NODE_VMG) return "VMG/First Play";
      if (parent && parent->m_type == NODE_PGC_LIST) return ownerPath() + FormatText("/PGC %d", GetNumber());
      // A PGC in a language unit keeps the unit in its path, as in "VTS 1/Menu en/PGC 2".
      return parentPath() + FormatText("/PGC %d", GetNumber());
    case NODE_TITLES:
    case NODE_VMG_TITLES:
      return parentPath() + "/Titles";
    case NODE_TITLE:
      return ownerPath() + FormatText("/Title %d", GetNumber());
    case NODE_ANGLE_BLOCK:
      return ownerPath() + FormatText(IsMenuList(parent) ? "/menu block %d" : "/movie block %d", GetNumber());
    case NODE_ANGLE_BLOCKS:
      return parentPath() + (IsMenuList(this) ? "/menu blocks" : "/movie blocks");
    case NODE_VOB_CELL:
      // Cells are numbered only when the block has several angles; a single one goes by its
      // block's path.
      if (parent && parent->GetAngleCount() > 1) return parentPath() + FormatText("/ILVU %d", GetNumber());
      return parentPath();
    case NODE_BUTTON_SET:
      return parentPath() + FormatText("/BTN SEG %d", GetNumber());
    case NODE_BUTTON:
      return parentPath() + FormatText("/BTN %d", GetNumber());
    case NODE_COMMANDS:
      switch (GetCommandGroupKind()) {
        case COMMANDS_PRE:
          return parentPath() + "/pre cmd";
        case COMMANDS_POST:
          return parentPath() + "/post cmd";
        case COMMANDS_CELL:
          return parentPath() + "/cell cmd";
        default:
          return parentPath();
      }
    case NODE_PGC_BLOCKS:
      return parentPath() + "/blocks";
    case NODE_PGC_BLOCK:
      return parentPath() + "/" + CellNumbersText();
    case NODE_STREAMS:
      return parentPath() + "/streams";
    default:
      return std::string();
  }
}

std::string CDvdNode::GetShortName() const {
  switch (m_type) {
    case NODE_LANGUAGE_UNIT:
      return LanguageText(GetLanguageCode());
    case NODE_PGC_LIST:
      return std::string();
    case NODE_PGC: {
      if (m_parent && m_parent->m_type == NODE_VMG) return "First Play";
      std::string name = m_parent ? m_parent->GetShortName() : std::string();
      // A menu PGC becomes "en : pgc2"; a PGC list has an empty short name, so a title PGC is
      // plain "pgc2".
      if (!name.empty()) name += " : ";
      return name + FormatText("pgc%d", GetNumber());
    }
    case NODE_PGC_BLOCK: {
      std::string pgc = m_parent ? m_parent->GetShortName() : std::string();
      return pgc + " :" + CellNumbersText();
    }
    default:
      return std::string();
  }
}

// The node itself counts as within; a reference without a node is within nothing.
bool CFieldRef::IsWithin(const CDvdNode* node) const {
  for (const CDvdNode* n = m_node; n; n = n->GetParent())
    if (n == node) return true;
  return false;
}

std::string CFieldRef::GetText() const {
  if (!m_node) return std::string();
  std::string path = m_node->GetPath();
  // Indexes count from 0 and the text from 1. For button fields this number is unused, because
  // their index packs the group in the low byte and the link direction above it: 0x0201 is group 2
  // in the text, direction 2.
  unsigned number = static_cast<std::uint32_t>(m_index) + 1;
  unsigned group = GetButtonGroup() + 1u;
  switch (m_node->GetType()) {
    case NODE_PGC:
      switch (m_fieldId) {
        case PGC_FIELD_PROGRAM: return path + FormatText(":prog %u", number);
        case PGC_FIELD_NEXT: return path + ":NextPgc";
        case PGC_FIELD_PREVIOUS: return path + ":PrevPgc";
        case PGC_FIELD_GO_UP: return path + ":GoUpPgc";
        case PGC_FIELD_CLUT: return path + FormatText(":CLUT color %u", number);
        case PGC_FIELD_PLAYBACK_MODE: return path + ":playback mode";
        case PGC_FIELD_STILL_TIME: return path + ":still time";
        case PGC_FIELD_AUDIO: return path + FormatText(":audio %u", number);
        case PGC_FIELD_SUBPICTURE: return path + FormatText(":subs %u", number);
        case PGC_FIELD_CATEGORY: return path + ":category";
        case PGC_FIELD_USER_OPERATIONS: return path + ":PUOPs";
        default: return path;
      }
    case NODE_TITLE:
      return m_fieldId == TITLE_FIELD_CHAPTER ? path + FormatText(":chapter %u", number) : path;
    case NODE_VOB_CELL:
      return path + FormatText(":vobu %u", number);
    case NODE_BUTTON:
      switch (m_fieldId) {
        case BUTTON_FIELD_COMMAND: return path + FormatText(":GRP %u: CMD", group);
        case BUTTON_FIELD_COLOR_SCHEME: return path + FormatText(":GRP %u: color table id", group);
        case BUTTON_FIELD_LINK: {
          // Checked before the array is read; a direction past 3 leaves the name blank.
          std::uint64_t dir = GetLinkDirection();
          return path + FormatText(":GRP %u: link %s", group, dir < 4 ? kLinkDirections[dir] : "");
        }
        default: return path;
      }
    case NODE_BUTTON_SET:
      if (m_fieldId == BUTTON_SET_FIELD_FORCED_SELECT) return path + ":force select button";
      if (m_fieldId == BUTTON_SET_FIELD_FORCED_ACTION) return path + ":force action button";
      return path;
    case NODE_COMMANDS:
      // The path already names the group, so index 4 of the pre commands reads "/pre cmd 5". Field
      // 0 leaves the path alone.
      return m_fieldId >= COMMANDS_PRE && m_fieldId <= COMMANDS_CELL ? path + FormatText(" %u", number) : path;
    case NODE_VMG_TITLES:
      return m_fieldId == VMG_TITLES_FIELD_TITLE ? path + FormatText(":VMG title %u", number) : path;
    case NODE_PGC_BLOCK:
      switch (m_fieldId) {
        case PGC_BLOCK_FIELD_VOBU: return path + FormatText(":vobu %u", number);
        case PGC_BLOCK_FIELD_STILL_TIME: return path + ":still time";
        // The stored number already counts from 1, so nothing is added; 0 means no command.
        case PGC_BLOCK_FIELD_CELL_COMMAND: return path + FormatText(":cmd(%u)", m_node->GetCellCommandNumber());
        default: return path;
      }
    default:
      return path;
  }
}
