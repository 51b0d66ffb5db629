// Button sets: construction from the highlight information, the button edits and the project record.
#include "DVD/vob/ButtonSet.h"

#include <cstring>
#include <memory>

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

namespace {

// A highlight time the set does not use (the PCI writes all ones).
constexpr std::uint32_t kNoTime = 0xFFFFFFFFu;
// A field the button set record still carries from an earlier layout: written as 13, ignored when read.
constexpr CRecordFiller<std::uint32_t> kButtonSetFiller{13};

}  // namespace

CButtonSet::CButtonSet(CDvdNode* parent) : CDvdNode(NODE_BUTTON_SET, parent) {}

CButtonSet::CButtonSet(std::int32_t firstVobu, const CHighlightInfo& hli, std::uint32_t t, CDvdNode* parent,
                       CMessageSink* sink)
    : CDvdNode(NODE_BUTTON_SET, parent) {
  // m_vobuCount stays 0 here, because the highlight information of one VOBU does not tell how long
  // the run is.
  m_firstVobu = firstVobu;
  std::memcpy(m_colorTable, hli.GetColorTable(), kColorTableSize);
  // The buttons first: the relative times depend on whether the set has buttons.
  MakeButtons(hli, sink);
  SetFromHli(hli, t);
}

CButtonSet::CButtonSet(const CButtonSet& source, CDvdNode* parent)
    : CDvdNode(source), CButtonSetFields(source) {
  SetParent(parent);
  for (const CMenuButton* b : source.m_buttons)
    if (b) m_buttons.Add(std::make_unique<CMenuButton>(*b, this));
}

CButtonSet::~CButtonSet() = default;

void CButtonSet::MakeButtons(const CHighlightInfo& hli, CMessageSink* sink) {
  int groups = hli.GetGroupCount();
  // The groups share one table of 36 entries: 2 groups leave 18 buttons, 3 leave 12. With 0 groups
  // the division is avoided and the buttons are made without any entry being read.
  int limit = groups > 0 ? CHighlightInfo::kMaxButtons / groups : CHighlightInfo::kMaxButtons;
  int count = hli.GetButtonCount();
  if (count > limit) {
    if (sink)
      sink->Warning(FormatText("Highlight information announces %d buttons, the button table holds %d.", count, limit));
    count = limit;
  }
  for (int b = 1; b <= count; ++b) {
    CMenuButton* button = new CMenuButton(this);
    if (groups > 0) button->SetGroupCount(groups);
    for (int g = 0; g < groups; ++g) {
      // Button numbers in the highlight information start at 1, positions in m_buttons at 0. A
      // missing entry leaves that group at its defaults, but the button is still added, so later
      // buttons keep their positions.
      const CButtonInfo* info = hli.GetButtonInfo(g, b);
      if (!info) continue;
      button->GetGroup(g).FromButtonInfo(*info, hli.GetGroupMode(g));
    }
    // The buttons as found on the disc are not an edit.
    button->ClearModified();
    m_buttons.Add(button);
  }
}

void CButtonSet::SetFromHli(const CHighlightInfo& hli, std::uint32_t t) {
  m_buttonOffset = hli.GetButtonOffset();
  m_numericButtons = hli.GetNumericButtonCount();
  // The disc counts buttons from 1 and uses 0 for none. Here they are indices with -1 for none, so
  // 5 becomes 4 and 0 becomes -1.
  m_forcedSelect = static_cast<std::int32_t>(hli.GetForcedSelectButton()) - 1;
  m_forcedAction = static_cast<std::int32_t>(hli.GetForcedActionButton()) - 1;
  bool hasButtons = m_buttons.GetCount() > 0;
  // All ones becomes -1. Otherwise the result is the distance from t, cut to 0 for a time at or
  // before t or a set without buttons. With t = 90000, a time of 180000 gives 90000 and one of
  // 45000 gives 0. Comparing before subtracting keeps the unsigned difference from wrapping.
  auto relative = [&](std::uint32_t v) -> std::int32_t {
    if (v == kNoTime) return -1;
    if (hasButtons && t < v) return static_cast<std::int32_t>(v - t);
    return 0;
  };
  m_highlightStart = relative(hli.GetStartPtm());
  m_highlightEnd = relative(hli.GetEndPtm());
  // Needs m_forcedAction from above. Without a forced action the value is not used: WriteHli then
  // repeats the highlight end.
  m_selectEnd = m_forcedAction >= 0 ? relative(hli.GetSelectEndPtm()) : 0;
}

void CButtonSet::WriteHli(CHighlightInfo& hli, std::uint32_t t, bool still) const {
  hli.SetColorTable(m_colorTable);
  std::uint32_t count = m_buttons.GetCount();
  // The first button decides the group count and the modes for the whole set. Groups that other
  // buttons have beyond that count are not written.
  int n = count > 0 ? m_buttons[0]->GetGroupCount() : 0;
  hli.SetGroupCount(n);
  for (int g = 0; g < n; ++g) hli.SetGroupMode(g, m_buttons[0]->GetGroup(g).groupId);

  // These fields are cut to six bits, enough for 36 buttons. The forced buttons go back to numbers
  // from 1, so -1 is written as 0.
  hli.SetButtonCount(static_cast<std::uint8_t>(count & 0x3F));
  hli.SetButtonOffset(static_cast<std::uint8_t>(m_buttonOffset & 0x3F));
  hli.SetNumericButtonCount(static_cast<std::uint8_t>(m_numericButtons & 0x3F));
  hli.SetForcedSelectButton(static_cast<std::uint8_t>((m_forcedSelect + 1) & 0x3F));
  hli.SetForcedActionButton(static_cast<std::uint8_t>((m_forcedAction + 1) & 0x3F));

  for (int g = 0; g < n; ++g) {
    for (std::uint32_t b = 0; b < count; ++b) {
      CButtonInfo* info = hli.GetButtonInfo(g, static_cast<int>(b) + 1);
      if (!info) continue;
      m_buttons[b]->GetGroup(g).ToButtonInfo(*info);
    }
  }

  if (count == 0) {
    hli.SetStartPtm(0);
    hli.SetEndPtm(0);
    hli.SetSelectEndPtm(0);
    return;
  }
  // Turns the relative time back into an absolute one: 90000 with t = 90000 gives 180000. The -1
  // must be tested first, since adding t to it would give t - 1, an ordinary time. A still gets an
  // open end whatever m_highlightEnd holds.
  std::uint32_t end = (still || m_highlightEnd == -1) ? kNoTime : static_cast<std::uint32_t>(m_highlightEnd) + t;
  hli.SetEndPtm(end);
  hli.SetStartPtm(m_highlightStart == -1 ? kNoTime : static_cast<std::uint32_t>(m_highlightStart) + t);
  if (m_forcedAction >= 0)
    hli.SetSelectEndPtm(m_selectEnd == -1 ? kNoTime : static_cast<std::uint32_t>(m_selectEnd) + t);
  else
    hli.SetSelectEndPtm(end);
}

// Does not check the limit itself; CanAddButton answers that beforehand.
int CButtonSet::AddButton(CMenuButton* button) {
  SetModified();
  button->SetParent(this);
  // A set read without buttons can hold 0 for its end times, which would end the highlight at t.
  // The first button therefore opens both ends.
  if (m_buttons.GetCount() == 0) {
    m_highlightEnd = -1;
    m_selectEnd = -1;
  }
  return static_cast<int>(m_buttons.Add(button));
}

std::uint32_t CButtonSet::GetButtonLimit() const {
  const int groups = m_buttons.GetCount() > 0 ? m_buttons[0]->GetGroupCount() : 0;
  // An empty set, or one whose first button has a single group, gets the full 36.
  return static_cast<std::uint32_t>(groups > 1 ? CHighlightInfo::kMaxButtons / groups : CHighlightInfo::kMaxButtons);
}

bool CButtonSet::CanAddButton(std::string* why) const {
  const std::uint32_t limit = GetButtonLimit();
  // Asks about one more button: 35 of 36 still pass, 36 are refused.
  if (m_buttons.GetCount() < limit) return true;
  if (why)
    *why = FormatText("%s; %s has %u. Nothing was changed.", DescribeButtonLimit(true).c_str(), GetPath().c_str(),
                      m_buttons.GetCount());
  return false;
}

std::string CButtonSet::DescribeButtonLimit(bool capital) const {
  const std::uint32_t limit = GetButtonLimit();
  const char* const a = capital ? "A" : "a";
  // The full limit comes only with no buttons or at most one group. Past this test there are at
  // least two groups, so m_buttons[0] exists.
  if (limit == static_cast<std::uint32_t>(CHighlightInfo::kMaxButtons))
    return FormatText("%s button set holds at most %u buttons", a, limit);
  return FormatText("%s button set of %d display groups holds at most %u buttons", a,
                    m_buttons[0]->GetGroupCount(), limit);
}

bool CButtonSet::SetButtons(const COwningArray<CMenuButton>& buttons, CMessageSink& sink) {
  // Checked before anything is touched, so a refused list does not even mark the set as modified.
  if (!CheckMenuButtons(buttons, sink)) return false;
  SetModified();
  // Must be asked before the copy replaces the old buttons. The end times are opened for the same
  // reason as in AddButton.
  if (m_buttons.GetCount() == 0 && buttons.GetCount() > 0) {
    m_highlightEnd = -1;
    m_selectEnd = -1;
  }
  CopyButtonArray(m_buttons, buttons);
  // CopyButtonArray is not told the parent, so the copies are attached to this set here.
  for (CMenuButton* b : m_buttons)
    if (b) b->SetParent(this);
  return true;
}

void CButtonSet::SetColorTable(const std::uint8_t table[kColorTableSize]) {
  SetModified();
  std::memcpy(m_colorTable, table, kColorTableSize);
}

void CButtonSet::MoveButton(int index, int delta) {
  int count = static_cast<int>(m_buttons.GetCount());
  // A move that would leave the array is ignored whole, not shortened, and does not mark the set
  // as modified.
  if (delta == 0 || index < 0 || index >= count || index + delta < 0 || index + delta >= count) return;
  int target = index + delta;
  // Gives the new index of the button a link led to. Moving button 1 by +2 turns 1 into 3, 2 into
  // 1 and 3 into 2, while 0 stays. A link of -1 matches no case and is kept.
  auto remap = [&](std::int32_t link) -> std::int32_t {
    if (link == index) return target;
    if (delta > 0 && link > index && link <= target) return link - 1;
    if (delta < 0 && link >= target && link < index) return link + 1;
    return link;
  };
  for (CMenuButton* b : m_buttons)
    for (int g = 0; g < b->GetGroupCount(); ++g)
      for (int d = 0; d < 4; ++d) b->GetGroup(g).links[d] = remap(b->GetGroup(g).links[d]);
  // The forced buttons keep pointing at the same buttons, like the links.
  if (m_forcedSelect >= 0) m_forcedSelect = remap(m_forcedSelect);
  if (m_forcedAction >= 0) m_forcedAction = remap(m_forcedAction);
  // Detach hands the button over without deleting it. The target counts positions after the
  // removal, so it holds for both directions: B taken from A B C D and inserted at 3 gives A C D
  // B.
  CMenuButton* moved = m_buttons.Detach(static_cast<std::uint32_t>(index));
  m_buttons.InsertAt(static_cast<std::uint32_t>(target), moved);
  SetModified();
}

namespace {

// A button (`self`, its links `links`) whose link in `direction` led to the button being removed
// (`gone`, its links `goneLinks`) is led past it:
// - that link leads on where the removed button led in the same direction, unless that is back to
//   this button or to the removed one;
// - a link to one side (perpendicular to the direction) that turned back to this button takes the
//   removed button's link to that side;
// - a direction still without a target takes the removed button's link to the first side, else to
//   the other side, else leads back to this button.
void RelinkPastRemoved(std::int32_t* links, std::int32_t self, const std::int32_t* goneLinks, std::int32_t gone,
                       int direction) {
  const std::int32_t onward = goneLinks[direction];
  // Here -1 marks a direction still open for the steps below. In a row 0, 1, 2, removing 1 leads
  // button 0's link to the right on to 2. Had button 1 led back to itself there, the link would be
  // open.
  links[direction] = (onward == self || onward == gone) ? -1 : onward;
  const int side = PerpendicularDirection(direction);
  const int otherSide = OppositeDirection(side);
  if (links[side] == self && goneLinks[side] != gone) links[side] = goneLinks[side];
  if (links[direction] == -1 && goneLinks[side] != gone && goneLinks[side] != self) links[direction] = goneLinks[side];
  if (links[otherSide] == self && goneLinks[otherSide] != gone) links[otherSide] = goneLinks[otherSide];
  // Neither choice is the removed button, so the link cannot stay on it.
  if (links[direction] == -1)
    links[direction] = (goneLinks[otherSide] != gone && goneLinks[otherSide] != self) ? goneLinks[otherSide] : self;
}

}  // namespace

// The links are led past the button first, while all indices are still the old ones. Only then is
// the button hidden, which keeps every index, or taken out, which moves the later ones down.
void CButtonSet::RemoveButton(int index, bool hide) {
  const int count = static_cast<int>(m_buttons.GetCount());
  if (index < 0 || index >= count) return;
  CMenuButton* removed = m_buttons[static_cast<std::uint32_t>(index)];
  // In every group, each link to the removed button is led past it.
  for (int g = 0; g < removed->GetGroupCount(); ++g) {
    const std::int32_t* goneLinks = removed->GetGroup(g).links;
    for (int other = 0; other < count; ++other) {
      if (other == index) continue;
      std::int32_t* links = m_buttons[static_cast<std::uint32_t>(other)]->GetGroup(g).links;
      // RelinkPastRemoved may also change side links, but it sets none of them to the removed
      // index, so directions already passed need no second look.
      for (int direction = 0; direction < 4; ++direction)
        if (links[direction] == index) RelinkPastRemoved(links, other, goneLinks, index, direction);
    }
  }

  if (hide) {
    for (int g = 0; g < CMenuButton::kMaxGroups; ++g) {
      CButtonGroup& group = removed->GetGroup(g);
      // The corners differ by 1, below the 2 that isVisible asks for. That size is the only mark
      // of a hidden button, so any button this small counts as hidden.
      group.x1 = 1;
      group.y1 = 1;
      group.x2 = 2;
      group.y2 = 2;
    }
    auto isVisible = [](const CMenuButton* b) {
      const CButtonGroup& g0 = b->GetGroup(0);
      return g0.x2 - g0.x1 >= 2 && g0.y2 - g0.y1 >= 2;
    };
    // Every hidden button acts at once and highlights the first visible one (none: it does nothing).
    int firstVisible = -1;
    for (int i = 0; i < count && firstVisible < 0; ++i)
      if (isVisible(m_buttons[static_cast<std::uint32_t>(i)])) firstVisible = i;
    // Buttons hidden earlier are set again too, since the one they led to may be the one hidden
    // now. If button 0 led to button 1 and 1 is hidden, both now lead to 2.
    for (CMenuButton* b : m_buttons) {
      if (isVisible(b)) continue;
      for (int g = 0; g < CMenuButton::kMaxGroups; ++g) {
        CButtonGroup& group = b->GetGroup(g);
        if (firstVisible >= 0) {
          group.autoAction = 1;
          // The command takes the button number counted from 1, so index 2 is passed as 3.
          group.command.MakeLinkTopCell(static_cast<std::uint16_t>(firstVisible + 1));
        } else {
          group.autoAction = 0;
          group.command.Clear();
        }
      }
    }
  } else {
    // Links to the buttons after the removed one move down with them.
    for (int other = 0; other < count; ++other) {
      if (other == index) continue;
      CMenuButton* b = m_buttons[static_cast<std::uint32_t>(other)];
      for (int g = 0; g < CMenuButton::kMaxGroups; ++g)
        for (int direction = 0; direction < 4; ++direction)
          if (b->GetGroup(g).links[direction] > index) --b->GetGroup(g).links[direction];
    }
    // The count covers buttons from the front: with 5 selectable, removing index 2 leaves 4, while
    // removing index 5 leaves 5.
    if (index < m_numericButtons) --m_numericButtons;
    // Forced buttons after the removed one move down with it.
    if (m_forcedSelect == index)
      m_forcedSelect = -1;
    else if (m_forcedSelect > index)
      --m_forcedSelect;
    if (m_forcedAction == index)
      m_forcedAction = -1;
    else if (m_forcedAction > index)
      --m_forcedAction;
    // Comes last, because the steps above still work with the old count and indices.
    m_buttons.RemoveAt(static_cast<std::uint32_t>(index));
  }
  SetModified();
}

int CButtonSet::IndexOfChild(const CDvdNode* child) const { return IndexOfNode(m_buttons, child); }

bool CButtonSet::IsModified() const { return CDvdNode::IsModified() || AnyNodeModified(m_buttons); }

void CButtonSet::ClearModified() {
  CDvdNode::ClearModified();
  ClearNodesModified(m_buttons);
}

bool CButtonSet::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  // The results are joined with |= and AcceptNodes stands left of the ||, so a true result does
  // not keep the later fields or the buttons from being visited.
  bool result = visitor.Visit(CFieldRef(this), problems);
  result |= visitor.Visit(CFieldRef::OfButtonSet(this, BUTTON_SET_FIELD_FORCED_SELECT), problems);
  result |= visitor.Visit(CFieldRef::OfButtonSet(this, BUTTON_SET_FIELD_FORCED_ACTION), problems);
  return AcceptNodes(m_buttons, visitor, problems) || result;
}

// Load reads the same fields in the same order, so a change here needs a new version and a
// matching branch there.
void CButtonSet::Save(COutStream& out) const {
  out.TransferValue(kVersion);
  out.TransferValue(m_flags);
  out.TransferFiller(kButtonSetFiller);
  out.TransferValue(m_firstVobu);
  out.TransferValue(m_vobuCount);
  out.TransferValue(static_cast<std::uint16_t>(m_buttons.GetCount()));
  for (const CMenuButton* b : m_buttons) b->Save(out);
  out.Transfer(const_cast<std::uint8_t*>(m_colorTable), kColorTableSize);
  out.TransferValue(m_highlightStart);
  out.TransferValue(m_highlightEnd);
  out.TransferValue(m_selectEnd);
  out.TransferValue(m_buttonOffset);
  out.TransferValue(m_numericButtons);
  out.TransferValue(m_forcedSelect);
  out.TransferValue(m_forcedAction);
}

bool CButtonSet::HoldsButtons(std::uint64_t count) { return count <= CHighlightInfo::kMaxButtons; }

bool CButtonSet::Load(CMessageSink& sink, CInStream& in) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  // Version 0 and versions newer than this program writes are refused before anything else is
  // read.
  if (!in.m_ok || version == 0 || version > kVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  if (version >= 3) in.TransferValue(m_flags);
  in.TransferFiller(kButtonSetFiller);
  in.TransferValue(m_firstVobu);
  in.TransferValue(m_vobuCount);
  std::uint16_t count = 0;
  in.TransferValue(count);
  // The count is used only once the stream is known to have delivered it.
  if (!in.m_ok) return in.CheckOk(sink);
  if (!HoldsButtons(count)) {
    sink.Error(FormatText("Too many buttons (%d).", count));
    return false;
  }
  m_buttons.Clear();
  for (std::uint16_t i = 0; i < count; ++i) {
    auto b = std::make_unique<CMenuButton>(this);
    // Failing here leaves the buttons loaded so far in the set, so after false its content is
    // incomplete.
    if (!b->Load(in, sink)) return false;
    m_buttons.Add(std::move(b));
  }
  in.Transfer(m_colorTable, kColorTableSize);
  // A version 1 record ends after the colour table.
  if (version >= 2) {
    in.TransferValue(m_highlightStart);
    in.TransferValue(m_highlightEnd);
    in.TransferValue(m_selectEnd);
    in.TransferValue(m_buttonOffset);
    in.TransferValue(m_numericButtons);
    in.TransferValue(m_forcedSelect);
    in.TransferValue(m_forcedAction);
  } else {
    m_highlightStart = m_highlightEnd = m_selectEnd = 0;
    m_buttonOffset = m_numericButtons = m_forcedSelect = m_forcedAction = 0;
  }
  // The transfers since the buttons are not checked one by one; a short read among them shows up
  // here.
  return in.CheckOk(sink);
}

