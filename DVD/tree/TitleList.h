#pragma once
// The titles of one title set (its child of node type 8, "/Titles"), read from and written to the
// title set's VTS_PTT_SRPT. A title's number is its index + 1.
#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/Title.h"
#include "Shared/DynArray.h"

class CInStream;
class CMessageSink;
class COutStream;
class CPgcList;
class CProgressSink;

// VTS_PTT_SRPT, big-endian, offsets from the start of the table:
//   0  2      number of titles n
//   2  2      reserved
//   4  4      end address: the table's size - 1
//   8  4 x n  offset of the chapter list of title i at 8 + 4i
//   then the chapter lists, title by title (CPttEntry each)
inline constexpr std::size_t kPttHeaderSize = 8;

class CTitleList : public CDvdNode {
public:
  static constexpr std::uint8_t kVersion = 1;

  explicit CTitleList(CDvdNode* titleSet);
  CTitleList(const CTitleList&) = delete;
  CTitleList& operator=(const CTitleList&) = delete;

  int IndexOfChild(const CDvdNode* child) const override;
  CTitleList* Self() override { return this; }
  const CTitleList* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  std::uint32_t GetCount() const { return m_titles.GetCount(); }
  // Deletes every title; the list is marked modified.
  void RemoveAll() {
    SetModified();
    m_titles.Clear();
  }
  CTitle* GetTitle(std::uint32_t t) const { return t < m_titles.GetCount() ? m_titles[t] : nullptr; }
  // The title set's title PGCs (null outside a title set).
  CPgcList* GetPgcList() const;

  void Assign(const CTitleList& other);
  // "add title": a new title with the one chapter.
  std::uint32_t AddTitle(const CChapter& chapter);
  // "delete VTS title": later titles move up, and every reference to them follows. The VMG titles
  // that play this title go with it (commands that jumped to them name no title afterwards), each
  // with a note to notes (when given).
  bool DeleteTitle(std::uint32_t t, CMessageSink* notes = nullptr);
  // Whether "delete VTS title with PGCs" takes title t: not the last title of a title set (the title
  // set goes instead); why not, when why is given.
  bool CanDeleteTitleWithPgcs(std::uint32_t t, std::string* why = nullptr) const;
  // "delete VTS title with PGCs": also deletes the PGCs only this title's chapters use. What
  // CanDeleteTitleWithPgcs refuses is refused (false, the reason to warnings when given).
  bool DeleteTitleWithPgcs(std::uint32_t t, CMessageSink* warnings = nullptr);
  CFieldRef ResolveTitle(std::uint32_t t, std::string* message) const;
  void CollectOtherTitlesPgcs(CDynArray<std::uint16_t>& list, std::uint32_t t) const;
  // A chapter that loses its program goes; the note saying so goes to notes (when given).
  void RenumberProgramReferences(std::uint16_t pgc, std::uint16_t first, int delta, CMessageSink* notes = nullptr);
  void RenumberPgcReferences(std::uint16_t first, int delta);

  // VTS_PTT_SRPT. The reader takes the bytes from the table's start to the end of the IFO data and
  // checks every count and offset against them; a damaged table is refused with an error.
  bool ReadIfo(CMessageSink& sink, const std::uint8_t* table, std::size_t available);
  std::uint32_t GetIfoSize() const;
  // Writes into zeroed memory of at least GetIfoSize bytes (room).
  bool WriteIfo(CMessageSink& sink, std::uint8_t* table, std::size_t room) const;

  bool Save(CMessageSink& sink, COutStream& out) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress);

private:
  COwningArray<CTitle> m_titles;
};

// The title list of a title set (its child of type NODE_TITLES); null when it has none.
CTitleList* FindTitleListOf(const CDvdNode* titleSet);
