#pragma once
// What a walk over the disc's field references found (DvdVisitor.h): problems of the structure
// checker, or the breakpoints the debugger shows. The list owns its items.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "DVD/node/CheckItem.h"
#include "Shared/DynArray.h"

class CProblemList {
public:
  CProblemList() = default;
  CProblemList(const CProblemList&) = delete;
  CProblemList& operator=(const CProblemList&) = delete;

  // Takes the item. An item that says the same (same node, field id, index and text) as one already
  // held is dropped, so a field reached on two ways through the tree is reported once; a null item is
  // ignored. True when the item was appended.
  bool Add(std::unique_ptr<CCheckItem> item);
  // Deletes every item and releases the storage.
  void RemoveAll();

  std::uint32_t GetCount() const { return m_items.GetCount(); }
  bool IsEmpty() const { return m_items.IsEmpty(); }
  const CCheckItem* GetItem(std::uint32_t i) const { return i < m_items.GetCount() ? m_items[i] : nullptr; }

  // The first n items, one line each: the field's text (CFieldRef::GetText), " >> " and the item's
  // text, joined by "\n"; when more items follow, a last line " ... ".
  std::string Format(std::uint32_t n) const;

private:
  COwningArray<CCheckItem> m_items;
  // What each held item says, so that a repeat is found without a walk over the list.
  std::set<std::tuple<const CDvdNode*, std::uint8_t, std::uint64_t, std::string>> m_said;
};
