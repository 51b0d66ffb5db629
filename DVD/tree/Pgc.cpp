/*
 * Holds the state of a program chain, copies it, and answers questions about its cells, programs,
 * links and streams. The type of the parent node decides the domain, and through it the PGC list,
 * the angle blocks and the stream set that the other queries build on. Cells are not stored as
 * such: their numbers follow from the angle counts of the blocks in order, and the program map
 * holds block indexes, not cell numbers. CreateBlankBlock, at the end, makes stock material for a
 * domain's angle block list.
 */
#include "DVD/tree/Pgc.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"

const char* MenuTypeName(std::uint8_t type) {
  // The mask allows a whole category byte to be passed: 0x83 gives 3, "Root".
  switch (type & kMenuTypeMask) {
    case MENU_TITLE: return "Title";
    case MENU_ROOT: return "Root";
    case MENU_SUBPICTURE: return "Sub-picture";
    case MENU_AUDIO: return "Audio";
    case MENU_ANGLE: return "Angle";
    case MENU_CHAPTERS: return "Chapters";
    default: return "";
  }
}

// ---- Construction and copying ----------------------------------------------------------------------

CPgc::CPgc(std::uint8_t menu, CDvdNode* parent)
    : CDvdNode(NODE_PGC, parent),
      m_menu(menu),
      m_pre(COMMANDS_PRE, this),
      m_post(COMMANDS_POST, this),
      m_cell(COMMANDS_CELL, this),
      m_blocks(this) {}

// The delegated constructor first makes the command groups and block list belong to this PGC; only
// their contents are then copied.
CPgc::CPgc(const CPgc& source, const CAngleBlockPairs* map, CDvdNode* parent, bool keepIdentity)
    : CPgc(source.m_menu, parent) {
  CopyContents(source, map, keepIdentity);
}

CPgc::~CPgc() = default;

std::unique_ptr<CPgc> CPgc::Clone(CDvdNode* parent) const {
  auto copy = std::make_unique<CPgc>(m_menu, parent);
  copy->CopyContents(*this, nullptr, false);
  return copy;
}

void CPgc::CopyContents(const CPgc& source, const CAngleBlockPairs* map, bool keepIdentity) {
  Reset();
  m_menu = source.m_menu;
  m_fields = source.m_fields;
  if (&source == this) return;
  m_pre.CopyFrom(source.m_pre);
  m_post.CopyFrom(source.m_post);
  m_cell.CopyFrom(source.m_cell);
  for (const CPgcBlock* block : source.m_blocks.GetBlocks()) {
    CAngleBlock* angleBlock = block->GetAngleBlock();
    if (map) {
      // An angle block that the map does not hold stays as it is, so the copy then plays the
      // source's own.
      if (const auto* pair = map->Find(angleBlock)) angleBlock = pair->newBlock;
    }
    auto copy = std::make_unique<CPgcBlock>(block->GetSeamless(), block->GetRestricted(), block->GetStillTime(),
                                            block->GetCommandNumber(), angleBlock, block->GetAngles(), this);
    // Copies the node part of the block, its flags and serial, which the constructor above does
    // not take. This happens whatever keepIdentity says, as that concerns the PGC alone.
    copy->CDvdNode::operator=(*block);
    m_blocks.Add(std::move(copy));
  }
  m_programs = source.m_programs;
  // Last, so that the flags taken from the source are the final ones.
  if (keepIdentity) CDvdNode::operator=(source);
}

void CPgc::Reset() {
  m_fields = CPgcFields();
  m_pre.RemoveAll();
  m_post.RemoveAll();
  m_cell.RemoveAll();
  m_programs.RemoveAll();
  m_blocks.RemoveAll();
}

// ---- Node operations ---------------------------------------------------------------------------------

int CPgc::IndexOfChild(const CDvdNode* child) const {
  // The type is checked before the cast below, which is valid for PGC blocks only.
  if (!child || child->GetType() != NODE_PGC_BLOCK) return -1;
  return m_blocks.Find(static_cast<const CPgcBlock*>(child->SelfConst()));
}

bool CPgc::IsModified() const {
  // The plain fields and the program map have no flag of their own. Code that changes them through
  // Fields() or GetProgramMap() must call SetModified on the PGC, or the change does not show
  // here.
  return CDvdNode::IsModified() || m_pre.IsModified() || m_cell.IsModified() || m_post.IsModified() ||
         m_blocks.IsModified();
}

void CPgc::ClearModified() {
  CDvdNode::ClearModified();
  m_pre.ClearModified();
  m_cell.ClearModified();
  m_post.ClearModified();
  m_blocks.ClearModified();
}

bool CPgc::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // Each result is merged with |=, so a report from one part does not keep the visitor from the
  // later ones.
  reported |= m_pre.Accept(visitor, problems);
  reported |= m_cell.Accept(visitor, problems);
  reported |= m_post.Accept(visitor, problems);
  reported |= m_blocks.Accept(visitor, problems);
  auto visit = [&](PgcField field, std::uint32_t index) { reported |= visitor.Visit(CFieldRef::OfPgc(this, field, index), problems); };
  // All 8 audio and 32 sub-picture entries are visited, whether marked available or not.
  for (std::uint32_t i = 0; i < 8; ++i) visit(PGC_FIELD_AUDIO, i);
  for (std::uint32_t i = 0; i < 32; ++i) visit(PGC_FIELD_SUBPICTURE, i);
  visit(PGC_FIELD_NEXT, 0);
  visit(PGC_FIELD_PREVIOUS, 0);
  visit(PGC_FIELD_GO_UP, 0);
  visit(PGC_FIELD_STILL_TIME, 0);
  visit(PGC_FIELD_PLAYBACK_MODE, 0);
  for (std::uint32_t i = 0; i < 16; ++i) visit(PGC_FIELD_CLUT, i);
  for (std::uint32_t i = 0; i < m_programs.GetCount(); ++i) visit(PGC_FIELD_PROGRAM, i);
  visit(PGC_FIELD_CATEGORY, 0);
  visit(PGC_FIELD_USER_OPERATIONS, 0);
  return reported;
}

// ---- Domain ------------------------------------------------------------------------------------------

std::uint8_t CPgc::GetDomain() const {
  // Only the First Play PGC hangs directly under the VMG. The VMG's menu PGCs have a language unit
  // as parent and are told apart further down by their domain owner.
  if (m_parent && m_parent->GetType() == NODE_VMG) return DOMAIN_FP;
  if (m_parent && m_parent->GetType() == NODE_PGC_LIST) return DOMAIN_TT;
  const CDvdNode* owner = GetDomainOwner();
  // A PGC for which no domain owner is found is also answered as DOMAIN_VTSM.
  return owner && owner->GetType() == NODE_VMG ? DOMAIN_VMGM : DOMAIN_VTSM;
}

CPgcList* CPgc::GetList() const {
  if (m_parent && (m_parent->GetType() == NODE_PGC_LIST || m_parent->GetType() == NODE_LANGUAGE_UNIT))
    return static_cast<CPgcList*>(m_parent);
  return nullptr;
}

CAngleBlockList* CPgc::GetDomainBlocks() const {
  // First Play has no PGC list to ask, so the VMG is asked directly.
  if (m_parent && m_parent->GetType() == NODE_VMG) return m_parent->GetDomainBlockList(true);
  if (const CPgcList* list = GetList()) return list->GetDomainBlocks();
  return nullptr;
}

const CStreamSet* CPgc::GetDomainStreamSet() const {
  const CAngleBlockList* list = GetDomainBlocks();
  return list ? &list->GetStreamSet() : nullptr;
}

// ---- Cells and programs ------------------------------------------------------------------------------

std::uint32_t CPgc::GetCellCount() const {
  std::uint32_t n = 0;
  for (const CPgcBlock* block : m_blocks.GetBlocks()) n += block->GetAngles().GetCount();
  return n;
}

// With blocks of 1, 3 and 1 angles, block 2 starts at cell 4. An index past the last block gives
// the total number of cells.
std::uint32_t CPgc::GetFirstCellOfBlock(std::uint32_t i) const {
  std::uint32_t n = 0;
  for (std::uint32_t b = 0; b < i && b < m_blocks.GetCount(); ++b) n += m_blocks.GetBlock(b)->GetAngles().GetCount();
  return n;
}

// Cells count from 0, and first runs ahead as the end of block b. With blocks of 1, 3 and 1
// angles, cell 3 fails against 1 and passes against 4, so it lies in block 1; cell 5 gives -1.
int CPgc::FindBlockOfCell(std::uint32_t cell) const {
  std::uint32_t first = 0;
  for (std::uint32_t b = 0; b < m_blocks.GetCount(); ++b) {
    first += m_blocks.GetBlock(b)->GetAngles().GetCount();
    if (cell < first) return static_cast<int>(b);
  }
  return -1;
}

int CPgc::GetProgramOfBlock(std::uint32_t block) const {
  if (m_programs.IsEmpty()) return -1;
  // The last program starting at or before the block wins, which relies on an ascending map. With
  // starts 0, 2 and 5, block 4 belongs to program 1. A block before the first start counts as
  // program 0.
  int program = 0;
  for (std::uint32_t p = 0; p < m_programs.GetCount(); ++p)
    if (m_programs[p] <= block) program = static_cast<int>(p);
  return program;
}

bool CPgc::IsInSameTitle(std::uint32_t index) const {
  const CPgcList* list = GetList();
  if (!list || index >= list->GetCount()) return false;
  // Title numbers are compared without the entry bit, so an entry PGC and a later PGC of its title
  // match.
  return list->GetPgc(index)->GetTitleNumber() == GetTitleNumber();
}

std::uint32_t CPgc::GetMaxAngleCount() const {
  std::uint32_t most = 0;
  for (const CPgcBlock* block : m_blocks.GetBlocks()) most = std::max(most, block->GetAngles().GetCount());
  return most;
}

void CPgc::CollectAngleBlocks(CDynArray<CAngleBlock*>& list) const {
  list.RemoveAll();
  // A set, not a search of the list per block: a PGC of 255 cells is asked for each refresh.
  std::unordered_set<const CAngleBlock*> seen;
  // The second member of insert's result is true only for a block not seen before, so the list
  // keeps the order of first use.
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    if (block->GetAngleBlock() && seen.insert(block->GetAngleBlock()).second) list.Add(block->GetAngleBlock());
}

// ---- Links -------------------------------------------------------------------------------------------

void CPgc::SetCategory(std::uint8_t category) {
  m_fields.category = category;
  SetModified();
}

void CPgc::SetLink(std::uint8_t field, std::uint16_t pgcNumber) {
  std::uint16_t* link = field == 2 ? &m_fields.next : field == 3 ? &m_fields.previous : field == 4 ? &m_fields.goUp : nullptr;
  if (!link) return;
  *link = pgcNumber;
  SetModified();
}

void CPgc::SetStillTime(std::uint8_t seconds) {
  m_fields.stillTime = seconds;
  SetModified();
}

void CPgc::SetPlaybackMode(std::uint8_t mode) {
  m_fields.playbackMode = mode;
  SetModified();
}

void CPgc::SetParentalMask(std::uint16_t mask) {
  m_fields.parentalMask = mask;
  SetModified();
}

void CPgc::SetAudioControl(std::uint32_t track, const CAudioControl& entry) {
  if (track >= std::size(m_fields.audio)) return;
  m_fields.audio[track] = entry;
  SetModified();
}

void CPgc::SetSubpictureControl(std::uint32_t track, const CSubpictureControl& entry) {
  if (track >= std::size(m_fields.subpictures)) return;
  m_fields.subpictures[track] = entry;
  SetModified();
}

// The rules differ by field. Next must stay within the title, or may name any PGC of a menu list;
// previous must stay within the title, and in a menu may name only the PGC itself; go-up must stay
// within the title, or may name any PGC of a menu list.
CFieldRef CPgc::ResolveLink(std::uint8_t field, std::string* message) const {
  std::string ignored;
  // Callers that want no reason pass null; the text then goes to a local string, and the code
  // below needs no null checks.
  std::string& text = message ? *message : ignored;
  text.clear();
  const std::uint8_t domain = GetDomain();
  const bool titleDomain = (domain & DOMAIN_TT) != 0;
  const bool menu = (domain & (DOMAIN_VMGM | DOMAIN_VTSM)) != 0;
  const std::uint16_t n = field == PGC_FIELD_NEXT       ? m_fields.next
                          : field == PGC_FIELD_PREVIOUS ? m_fields.previous
                                                        : m_fields.goUp;
  // The selection above treats every unknown field as go-up, so the range test is what rejects
  // those. A link of 0 means none and gives a null reference without a message.
  if (n == 0 || field < PGC_FIELD_NEXT || field > PGC_FIELD_GO_UP) return CFieldRef();
  CPgcList* list = GetList();
  const std::uint32_t count = list ? list->GetCount() : 0;
  // Links count PGCs from 1, the list from 0: link 3 is index 2. The return above for 0 keeps this
  // from wrapping.
  const std::uint32_t target = n - 1u;
  // The target is this PGC itself (a comparison of places, not a search for this PGC's own).
  const bool self = target < count && list->GetPgc(target) == this;
  auto pgcRef = [&]() { return CFieldRef(list->GetPgc(target)); };
  if (field == PGC_FIELD_NEXT) {
    if (target < count && ((titleDomain && IsInSameTitle(target)) || menu || self)) return pgcRef();
    text = "Invalid NextPGC destination";
    return CFieldRef();
  }
  if (field == PGC_FIELD_PREVIOUS) {
    if (target < count && ((titleDomain && IsInSameTitle(target)) || self)) return pgcRef();
    text = menu ? "PrevPGC link can't be used in menu domain" : "Invalid PrevPGC destination";
    return CFieldRef();
  }
  if (menu) {
    // Tested before the range, so that the "none" value of a menu is not reported as a broken
    // link.
    if (n == kNoMenuGoUp) return CFieldRef();
    if (target < count) return pgcRef();
    text = "Invalid GoUpPGC destination";
    return CFieldRef();
  }
  if (titleDomain) {
    if (target < count && IsInSameTitle(target)) return pgcRef();
    text = "Invalid GoUpPGC destination";
  }
  // A domain that is neither menu nor title also ends here, with no message whatever its go-up
  // link holds.
  return CFieldRef();
}

// ---- Facts -------------------------------------------------------------------------------------------

bool CPgc::HasButtons() const {
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    if (block->HasButtons()) return true;
  return false;
}

bool CPgc::HasInfiniteStill() const {
  if (m_fields.stillTime == kInfiniteStill) return true;
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    if (block->GetStillTime() == kInfiniteStill) return true;
  return false;
}

bool CPgc::HasJumpInPrePostCommands() const { return m_pre.HasLink() || m_post.HasLink(); }
bool CPgc::HasJumpInCellCommands() const { return m_cell.HasLink(); }

bool CPgc::HasJumpInButtonCommands() const {
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k)
      if (const CVobCell* cell = block->GetCell(k); cell && cell->HasButtonProperty()) return true;
  return false;
}

std::uint16_t CPgc::GetUsedRegisterMask() const {
  // Covers the three command groups of the PGC; registers used by button commands are not in this
  // mask.
  return static_cast<std::uint16_t>(m_pre.GetUsedRegisterMask() | m_post.GetUsedRegisterMask() |
                                    m_cell.GetUsedRegisterMask());
}

std::uint32_t CPgc::GetFrameRate() const {
  if (const CAngleBlockList* list = GetDomainBlocks(); list && list->GetBlockCount() > 0) {
    const CVobCell* cell = list->GetBlock(0)->GetCell(0);
    if (cell) return cell->GetFirstPci().GetCellElapsedTime().GetWholeFrameRate();
  }
  const CStreamSet* set = GetDomainStreamSet();
  // Without a stream set the argument is false, so the rate is that of video that is not PAL.
  return CTimeCode::WholeFrameRate(set && set->m_video.IsPal());
}

CTimeCode CPgc::GetPlaybackTime() const {
  CTimeCode total(0, 0, 0, 0, GetFrameRate());
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    if (const CVobCell* cell = block->GetCell(0)) total.Add(GetCellPlaybackTime(*cell));
  return total;
}

void CPgc::AddTrackStreams(std::uint32_t audio[8], std::uint32_t subpictures[32], std::uint8_t video) const {
  // Bits are only added, so the caller must have set the arrays up, and several PGCs can be
  // gathered into the same ones. Track 2 playing stream 3 sets bit 3 of audio[2]. The & 7 keeps
  // the shift within the eight streams.
  for (std::uint32_t t = 0; t < 8; ++t)
    if (const CAudioControl& a = m_fields.audio[t]; a.available) audio[t] |= 1u << (a.stream & 7);
  // The modes a 16:9 picture may be shown in: wide always, letterbox and pan-scan unless the video
  // attributes forbid them (bits 0 and 1).
  const bool wide = (video & 0x0C) == 0x0C;
  for (std::uint32_t t = 0; t < 32; ++t) {
    const CSubpictureControl& s = m_fields.subpictures[t];
    if (!s.available) continue;
    auto use = [&](std::uint8_t stream) { subpictures[t] |= 1u << (stream & 31); };
    if (!wide) {
      use(s.streams[0]);
    } else {
      // With video 0x0D the picture is wide and bit 0 is set, so the wide and pan-scan streams are
      // added and the letterbox one is left out.
      use(s.streams[1]);
      if (!(video & 0x01)) use(s.streams[2]);
      if (!(video & 0x02)) use(s.streams[3]);
    }
  }
}

std::uint64_t CPgc::GetExportSize() const {
  if (m_blocks.GetCount() == 0) return 0;
  // The bytes the PGC's cells take in the export, which writes them with the streams the domain
  // keeps, whichever of those this PGC selects.
  const CAngleBlockList* list = GetDomainBlocks();
  // Without a domain list every stream is counted.
  const std::uint8_t audioMask = list ? list->GetAudioStreamMask() : std::uint8_t{0xFF};
  const std::uint32_t subpictureMask = list ? list->GetSubpictureStreamMask() : 0xFFFFFFFFu;
  std::unordered_set<const CVobCell*> seen;
  std::uint64_t size = 0;
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k)
      if (const CVobCell* cell = block->GetCell(k); cell && seen.insert(cell).second)
        size += cell->GetExportSize(audioMask, subpictureMask);
  return size;
}

// ---- Blank material ----------------------------------------------------------------------------------

CAngleBlock* CreateBlankBlock(const CPgc* pgc, CAngleBlockList& list, std::uint16_t vobId, std::uint8_t cellId,
                              CAngleBlock* after) {
  CStreamSet set;
  bool pal;
  // The video standard of material already in the list goes before that of the disc; with neither,
  // the cell is made as not PAL.
  if (list.GetFirstSourceStreamSet(set, nullptr)) {
    pal = set.m_video.IsPal();
  } else {
    const CDvdRootBase* root = pgc ? pgc->GetRoot() : list.GetRoot();
    pal = root && root->IsPal();
  }
  // The stock material has to exist before a stock cell is asked for.
  if (!CVobData::CreateStockMaterial()) return nullptr;
  const CVobCell* stock = CVobData::GetStockCell(pal ? 0 : 1);
  if (!stock) return nullptr;
  auto cell = std::make_unique<CVobCell>(*stock, nullptr);
  // The ids are compared before they are set, as the difference from the stock cell would be gone
  // afterwards.
  if (cell->GetVobId() != vobId || cell->GetCellId() != cellId) cell->SetModified();
  cell->SetVobId(vobId);
  cell->SetCellId(cellId);
  auto block = std::make_unique<CAngleBlock>(cell.release(), const_cast<CVobCell*>(stock), &list);
  // The plain pointer is taken now because block gives up ownership below, while the caller still
  // needs the new block.
  CAngleBlock* made = block.get();
  // block lets go only after InsertAfter has accepted the pointer. If there is no place to insert
  // after, or the insertion is refused, the block is appended instead, so it ends up in the list
  // either way.
  if (after && list.InsertAfter(after, made)) {
    block.release();
  } else {
    list.AppendBlock(block.release());
  }
  return made;
}
