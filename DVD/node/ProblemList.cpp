/*
 * Builds a list of findings without duplicates, in the order they were added, and renders its
 * first entries as text.
 */
#include "DVD/node/ProblemList.h"

bool CProblemList::Add(std::unique_ptr<CCheckItem> item) {
  if (!item) return false;
  const CFieldRef& field = item->GetField();
  // The key is built while item still owns the object, before the move below; a repeat is deleted
  // together with item.
  if (!m_said.emplace(field.m_node, field.m_fieldId, field.m_index, item->GetText()).second) return false;
  m_items.Add(std::move(item));
  return true;
}

void CProblemList::RemoveAll() {
  m_items.Clear();
  m_said.clear();
}

std::string CProblemList::Format(std::uint32_t n) const {
  std::string text;
  const std::uint32_t shown = n < m_items.GetCount() ? n : m_items.GetCount();
  for (std::uint32_t i = 0; i < shown; ++i) {
    if (i > 0) text += '\n';
    text += m_items[i]->GetField().GetText() + " >> " + m_items[i]->GetText();
  }
  if (shown < m_items.GetCount()) {
    if (shown > 0) text += '\n';
    text += " ... ";
  }
  return text;
}
