#pragma once
// Button sets: the highlight of a run of consecutive VOBUs of one cell that share the same highlight
// information, with its buttons. A cell (DVD/vob/VobCell.h) holds one set per such run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/button.h"
#include "Shared/DynArray.h"

class CMessageSink;
class CInStream;
class COutStream;

// The plain fields of a button set, copied at once with it: the VOBUs it covers and the highlight
// information it writes.
struct CButtonSetFields {
  static constexpr int kColorTableSize = 24;

  std::int32_t m_firstVobu = 0;
  std::int32_t m_vobuCount = 0;
  std::uint8_t m_colorTable[kColorTableSize] = {};
  std::int32_t m_highlightStart = -1;
  std::int32_t m_highlightEnd = -1;
  std::int32_t m_selectEnd = -1;
  std::int32_t m_buttonOffset = 0;
  std::int32_t m_numericButtons = 0;
  std::int32_t m_forcedSelect = -1;
  std::int32_t m_forcedAction = -1;
};

// The highlight of a run of VOBUs of one cell, with at most 36 buttons.
class CButtonSet : public CDvdNode, private CButtonSetFields {
public:
  static constexpr std::uint8_t kVersion = 3;
  static constexpr int kColorTableSize = CButtonSetFields::kColorTableSize;

  // An empty set (a project load fills it).
  explicit CButtonSet(CDvdNode* parent);
  // The set found at VOBU firstVobu: the colour table, times and numbers of the highlight information
  // and one button per entry. t is the start time (vobu_s_ptm) of that VOBU. A button count beyond
  // what the button table holds for its group count is cut to it, with a warning through the sink
  // when one is given.
  CButtonSet(std::int32_t firstVobu, const CHighlightInfo& hli, std::uint32_t t, CDvdNode* parent,
             CMessageSink* sink = nullptr);
  // Copies every field and the buttons (the copies have this set as parent); flags and serial stay.
  CButtonSet(const CButtonSet& source, CDvdNode* parent);
  CButtonSet(const CButtonSet&) = delete;
  CButtonSet& operator=(const CButtonSet&) = delete;
  ~CButtonSet() override;

  int IndexOfChild(const CDvdNode* child) const override;
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  // Times relative to t (the start time of the set's first VOBU), the button offset, the numerically
  // selectable count and the forced buttons from the highlight information.
  void SetFromHli(const CHighlightInfo& hli, std::uint32_t t);
  // Writes the set into a PCI's highlight information (the status word is left alone).
  void WriteHli(CHighlightInfo& hli, std::uint32_t t, bool still) const;

  // Takes ownership; returns the button's index.
  int AddButton(CMenuButton* button);
  // The buttons the highlight holds for this set: its table of CHighlightInfo::kMaxButtons shared out
  // among the display groups of the set's first button (the groups WriteHli writes).
  std::uint32_t GetButtonLimit() const;
  // Whether one more button fits; why (when given) gets the reason when not.
  bool CanAddButton(std::string* why = nullptr) const;
  // "A button set holds at most 36 buttons", or "A button set of 2 display groups holds at most 18
  // buttons" (with a lower-case first letter when not capital).
  std::string DescribeButtonLimit(bool capital) const;
  // Replaces the buttons by copies of the given ones; refused (false, the set unchanged) with the
  // error of CheckMenuButtons when they do not fit a highlight.
  bool SetButtons(const COwningArray<CMenuButton>& buttons, CMessageSink& sink);
  void SetColorTable(const std::uint8_t table[kColorTableSize]);
  // Moves button index by delta positions, keeping every link and forced button pointed at the same
  // buttons.
  void MoveButton(int index, int delta);
  // Removes the button at index, leading every link to it past it; with hide the button stays as a
  // tiny hidden button.
  void RemoveButton(int index, bool hide);

  std::int32_t GetFirstVobu() const { return m_firstVobu; }
  void SetFirstVobu(std::int32_t v) { m_firstVobu = v; }
  std::int32_t GetVobuCount() const { return m_vobuCount; }
  void SetVobuCount(std::int32_t v) { m_vobuCount = v; }
  std::uint32_t GetButtonCount() const { return m_buttons.GetCount(); }
  CMenuButton* GetButton(std::uint32_t i) const { return m_buttons[i]; }
  const COwningArray<CMenuButton>& GetButtons() const { return m_buttons; }
  const std::uint8_t* GetColorTable() const { return m_colorTable; }
  std::int32_t GetHighlightStart() const { return m_highlightStart; }
  void SetHighlightStart(std::int32_t v) { m_highlightStart = v; }
  std::int32_t GetHighlightEnd() const { return m_highlightEnd; }
  void SetHighlightEnd(std::int32_t v) { m_highlightEnd = v; }
  std::int32_t GetSelectEnd() const { return m_selectEnd; }
  void SetSelectEnd(std::int32_t v) { m_selectEnd = v; }
  std::int32_t GetButtonOffset() const { return m_buttonOffset; }
  void SetButtonOffset(std::int32_t v) { m_buttonOffset = v; }
  std::int32_t GetNumericButtons() const { return m_numericButtons; }
  void SetNumericButtons(std::int32_t v) { m_numericButtons = v; }
  std::int32_t GetForcedSelect() const { return m_forcedSelect; }
  void SetForcedSelect(std::int32_t v) { m_forcedSelect = v; }
  std::int32_t GetForcedAction() const { return m_forcedAction; }
  void SetForcedAction(std::int32_t v) { m_forcedAction = v; }

  // Project record, version 3.
  void Save(COutStream& out) const;
  bool Load(CMessageSink& sink, CInStream& in);
  // The rule the load keeps, also kept by every edit (DVD/tree/EditLimits.h): a set holds at most
  // CHighlightInfo::kMaxButtons buttons.
  static bool HoldsButtons(std::uint64_t count);

private:
  void MakeButtons(const CHighlightInfo& hli, CMessageSink* sink);

  COwningArray<CMenuButton> m_buttons;
};
