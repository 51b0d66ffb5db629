/*
 * Ties the menu and title domains of a title set together as one tree node: each has a block list
 * and the PGCs that play it, and the title domain also has titles whose chapters point to PGCs by
 * number. Changes, notifications and walks are passed on to the five lists. Copying has to pair
 * blocks with their copies before the PGCs are copied, separately for each domain. The title
 * queries go from title through chapter to PGC, and GetTitleSetFacts gathers them for
 * CVmgTitles::WriteTitleTable once the VOBs are written.
 */
#include "DVD/tree/Vts.h"

#include <algorithm>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/VobCell.h"
#include "Shared/MessageSink.h"

// Every list gets this node as its parent. The menu block list is marked as such here because the
// same class serves both domains.
CVts::CVts(CDvdNode* parent)
    : CDvdNode(NODE_VTS, parent), m_titleBlocks(this), m_titles(this), m_pgcs(0, this), m_menuBlocks(this),
      m_units(this) {
  m_menuBlocks.SetMenuList(true);
  m_menuBlocks.GetStreamSet().SetMenu(true);
  Reset();
}

// Builds the lists with this node as parent, not the source's, then leaves the contents to the
// assignment operator.
CVts::CVts(const CVts& source, CDvdNode* parent)
    : CDvdNode(source), m_titleBlocks(this), m_titles(this), m_pgcs(0, this), m_menuBlocks(this), m_units(this) {
  m_parent = parent;
  m_menuBlocks.SetMenuList(true);
  m_menuBlocks.GetStreamSet().SetMenu(true);
  *this = source;
}

// The self-assignment test is essential, since Reset would empty the source before it is copied.
CVts& CVts::operator=(const CVts& source) {
  if (&source == this) return *this;
  Reset();
  // The menu PGCs play the copies of the menu blocks, the title PGCs those of the title blocks.
  CAngleBlockList::CBlockPairs pairs;
  // Assigning the blocks fills pairs with source and copy, which the PGC assignment after it uses
  // to point at the copies. Blocks therefore come before PGCs in both domains.
  m_menuBlocks.Assign(source.m_menuBlocks, pairs);
  m_units.Assign(source.m_units, &pairs);
  // Emptied so that the title PGCs are matched against title blocks only.
  pairs.RemoveAll();
  m_titleBlocks.Assign(source.m_titleBlocks, pairs);
  m_pgcs.Assign(source.m_pgcs, &pairs);
  m_titles.Assign(source.m_titles);
  m_parental = source.m_parental;
  m_category = source.m_category;
  // Done after Reset, which calls SetModified on this node, so the base state taken from the
  // source is not altered again.
  CDvdNode::operator=(source);
  return *this;
}

CVts::~CVts() { Reset(); }

// Used by the constructor, the assignment and the destructor, so it must cope with lists that are
// already empty.
void CVts::Reset() {
  m_category = 0;
  SetModified();
  for (CAngleBlockList* blocks : {&m_titleBlocks, &m_menuBlocks}) {
    blocks->SetModified();
    blocks->DeleteAllBlocks();
    blocks->GetStreamSet().Clear();
  }
  m_units.RemoveAll();
  m_titles.SetModified();
  m_titles.RemoveAll();
  m_pgcs.SetModified();
  m_pgcs.RemoveAll();
  // A title set read or loaded again must not keep the countries of its former parental table.
  m_parental.Clear();
}

// ---- Node operations ---------------------------------------------------------------------------------

bool CVts::IsModified() const {
  // True when the node itself or one of its five lists has changed; ClearModified resets the same
  // six, and the two must cover the same lists.
  return CDvdNode::IsModified() || m_menuBlocks.IsModified() || m_units.IsModified() || m_titleBlocks.IsModified() ||
         m_titles.IsModified() || m_pgcs.IsModified();
}

void CVts::ClearModified() {
  CDvdNode::ClearModified();
  m_menuBlocks.ClearModified();
  m_units.ClearModified();
  m_titleBlocks.ClearModified();
  m_titles.ClearModified();
  m_pgcs.ClearModified();
}

bool CVts::Accept(CDvdVisitor& visitor, CProblemList* problems) { return AcceptSteps(visitor, problems); }

bool CVts::GetWalkSteps(std::vector<CWalkStep>& steps) {
  // Appends to steps, so those already there stay. Each domain's blocks come before the lists that
  // play them.
  steps.insert(steps.end(), {{}, {&m_menuBlocks}, {&m_units}, {&m_titleBlocks}, {&m_titles}, {&m_pgcs}});
  return true;
}

void CVts::InvalidateCache() {
  m_menuBlocks.InvalidateCache();
  m_units.InvalidateCache();
  m_titleBlocks.InvalidateCache();
  m_titles.InvalidateCache();
  m_pgcs.InvalidateCache();
}

// Passes notices on to all five lists, except an ownership question that names this node.
void CVts::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  // Here p1 must point to a byte, which is set to 1. The question ends here; one about another
  // sender goes on to the lists.
  if (code == kNotifyIsOwner && sender == this) {
    *static_cast<std::uint8_t*>(p1) = 1;
    return;
  }
  // Clears this node's own breakpoint flag and then goes on, as the lists hold breakpoints too.
  if (code == NOTIFY_CLEAR_BREAKPOINTS) SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  m_menuBlocks.Notify(sender, code, p1, p2);
  m_units.Notify(sender, code, p1, p2);
  m_titleBlocks.Notify(sender, code, p1, p2);
  m_titles.Notify(sender, code, p1, p2);
  m_pgcs.Notify(sender, code, p1, p2);
}

// The 2 stands for the PGC list and the title list, which are there even without language units.
std::uint16_t CVts::GetChildCount() const { return static_cast<std::uint16_t>(m_units.GetCount() + 2); }

// For language units only the first is returned; GetChild reaches the others.
CDvdNode* CVts::FindChildOfType(std::uint8_t type) const {
  // The children: the language units, the PGC list, the title list.
  switch (type) {
    case NODE_LANGUAGE_UNIT: return m_units.GetUnit(0);
    case NODE_PGC_LIST: return const_cast<CPgcList*>(&m_pgcs);
    case NODE_TITLES: return const_cast<CTitleList*>(&m_titles);
    default: return nullptr;
  }
}

// With two language units, 0 and 1 are the units, 2 is the PGC list, 3 the title list, and 4 or a
// negative index gives null. GetChildName and GetChildCount rely on the same order.
CDvdNode* CVts::GetChild(int i) const {
  if (i < 0) return nullptr;
  const std::uint32_t units = m_units.GetCount();
  if (static_cast<std::uint32_t>(i) < units) return m_units.GetUnit(static_cast<std::uint32_t>(i));
  if (static_cast<std::uint32_t>(i) == units) return const_cast<CPgcList*>(&m_pgcs);
  if (static_cast<std::uint32_t>(i) == units + 1) return const_cast<CTitleList*>(&m_titles);
  return nullptr;
}

std::string CVts::GetChildName(int i) const {
  if (i < 0) return std::string();
  const std::uint32_t units = m_units.GetCount();
  if (static_cast<std::uint32_t>(i) < units) {
    std::uint8_t code[2];
    const std::uint16_t value = m_units.GetUnit(static_cast<std::uint32_t>(i))->GetLanguageCode();
    // The code is split high byte first: 0x656E becomes 0x65, 0x6E, the letters "en".
    code[0] = static_cast<std::uint8_t>(value >> 8);
    code[1] = static_cast<std::uint8_t>(value);
    return FormatText("Menus %s", LanguageCodeText(code).c_str());
  }
  if (static_cast<std::uint32_t>(i) == units) return "Program Chains";
  if (static_cast<std::uint32_t>(i) == units + 1) return "Titles";
  return std::string();
}

CAngleBlockList* CVts::GetDomainBlockList(bool menu) const {
  return const_cast<CAngleBlockList*>(menu ? &m_menuBlocks : &m_titleBlocks);
}

// ---- Queries -----------------------------------------------------------------------------------------

CDynArray<const CPgc*> CVts::GetDomainPgcs(bool menu) const {
  // The array holds pointers into the lists, not copies, so it must not outlive a deletion of
  // PGCs. Menu PGCs come unit by unit.
  CDynArray<const CPgc*> pgcs;
  if (!menu) {
    for (std::uint32_t i = 0; i < m_pgcs.GetCount(); ++i) pgcs.Add(m_pgcs.GetPgc(i));
    return pgcs;
  }
  for (std::uint32_t u = 0; u < m_units.GetCount(); ++u) {
    const CLanguageUnit& unit = *m_units.GetUnit(u);
    for (std::uint32_t i = 0; i < unit.GetCount(); ++i) pgcs.Add(unit.GetPgc(i));
  }
  return pgcs;
}

std::uint8_t CVts::GetTitlePlaybackType(std::uint32_t title) const {
  const CTitle* t = m_titles.GetTitle(title);
  // Only the PGC of the first chapter counts. A missing title, one without chapters, or a chapter
  // whose PGC is not found gives type 0.
  const CPgc* pgc = t && t->GetChapterCount() != 0 ? m_pgcs.GetPgc(t->GetChapter(0).pgc) : nullptr;
  if (!pgc) return 0;
  std::uint8_t type = 0;
  if (!m_pgcs.IsOneSequentialPgcTitle(title) || pgc->Fields().playbackMode != 0 || pgc->HasInfiniteStill()) type |= 0x40;
  // The three jump values share bit 0x04 and each adds one of its own, so they can be OR-ed:
  // buttons and cells together give 0x2C.
  if (pgc->HasJumpInButtonCommands()) type |= 0x0C;
  if (pgc->HasJumpInPrePostCommands()) type |= 0x14;
  if (pgc->HasJumpInCellCommands()) type |= 0x24;
  // The two user operations a player must know before the title starts (time play and search).
  type |= pgc->Fields().userOperations[3] & 0x03;
  return type;
}

// Takes the highest angle count among the PGCs of all chapters, skipping those not found. The
// result is 0 when no PGC is found.
std::uint8_t CVts::GetTitleAngleCount(std::uint32_t title) const {
  const CTitle* t = m_titles.GetTitle(title);
  std::uint32_t most = 0;
  for (std::uint32_t n = 0; t && n < t->GetChapterCount(); ++n)
    if (const CPgc* pgc = m_pgcs.GetPgc(t->GetChapter(n).pgc)) most = std::max(most, pgc->GetMaxAngleCount());
  return static_cast<std::uint8_t>(most);
}

// A bit set in any chapter's PGC is set for the title: masks 0x0003 and 0x0010 give 0x0013.
std::uint16_t CVts::GetTitleParentalMask(std::uint32_t title) const {
  const CTitle* t = m_titles.GetTitle(title);
  std::uint16_t mask = 0;
  for (std::uint32_t n = 0; t && n < t->GetChapterCount(); ++n)
    if (const CPgc* pgc = m_pgcs.GetPgc(t->GetChapter(n).pgc))
      mask = static_cast<std::uint16_t>(mask | pgc->Fields().parentalMask);
  return mask;
}

std::uint8_t CVts::GetMinMultiAngleCount() const {
  std::uint8_t least = 0;
  for (std::uint32_t t = 0; t < m_titles.GetCount(); ++t) {
    const std::uint8_t angles = GetTitleAngleCount(t);
    // Here 0 means that no multi-angle title has been found yet. Counts of 1, 3 and 2 give 2.
    if (angles > 1 && (least == 0 || angles < least)) least = angles;
  }
  return least;
}

// The output sizes are those of the VOBs as written, so the facts are valid for the title table
// only after the export.
CTitleSetFacts CVts::GetTitleSetFacts() const {
  CTitleSetFacts facts;
  facts.ifoBytes = GetIfoSize();
  facts.menuOutputBytes = GetMenuOutputSize();
  facts.titleOutputBytes = GetTitleOutputSize();
  // Titles are added in list order, since a VMG entry's title index selects from this array. The
  // braces must follow the field order of CTitleSetFacts::Title.
  for (std::uint32_t t = 0; t < m_titles.GetCount(); ++t)
    facts.titles.push_back({GetTitlePlaybackType(t), GetTitleAngleCount(t),
                            static_cast<std::uint16_t>(m_titles.GetTitle(t)->GetChapterCount()),
                            GetTitleParentalMask(t)});
  return facts;
}

// ---- Export preparation and unused blocks ----------------------------------------------------------

bool CVts::PrepareVobsForExport(CMessageSink& sink, bool menu) {
  // The flag picks blocks and PGCs of the same domain; mixing them would prepare blocks for PGCs
  // that do not play them.
  return (menu ? m_menuBlocks : m_titleBlocks).PrepareForExport(sink, GetDomainPgcs(menu));
}

bool CVts::PrepareTitleVobsForExport(CMessageSink& sink) { return PrepareVobsForExport(sink, false); }

bool CVts::PrepareMenuVobForExport(CMessageSink& sink) { return PrepareVobsForExport(sink, true); }

void CVts::RemoveUnusedBlocks(bool menu) {
  CAngleBlockList& blocks = menu ? m_menuBlocks : m_titleBlocks;
  // Stream controls are left alone while any block remains, because its streams can still be
  // selected, and also when the removal returned 0.
  if (!blocks.RemoveUnplayedBlocks(GetDomainPgcs(menu)) || blocks.GetBlockCount() != 0) return;
  // Without material no PGC of the domain can select a stream.
  for (std::uint32_t track = 0; track < 8; ++track) {
    if (menu) m_units.ClearAudioControl(track);
    else m_pgcs.ClearAudioControl(track);
  }
  // A PGC has 8 audio and 32 subpicture stream controls, so both loops together cover all of them
  // in the chosen domain.
  for (std::uint32_t track = 0; track < 32; ++track) {
    if (menu) m_units.ClearSubpictureControl(track);
    else m_pgcs.ClearSubpictureControl(track);
  }
}

void CVts::RemoveUnusedTitleBlocks() { RemoveUnusedBlocks(false); }

void CVts::RemoveUnusedMenuBlocks() { RemoveUnusedBlocks(true); }
