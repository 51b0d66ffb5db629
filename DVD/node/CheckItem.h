#pragma once
// One finding of a walk over the disc's field references: the field it concerns. A plain item marks
// the field (a breakpoint); a problem of the structure checker adds its message (DvdProblem.h).
#include <string>

#include "DVD/node/DvdNode.h"

class CCheckItem {
public:
  explicit CCheckItem(const CFieldRef& field) : m_field(field) {}
  virtual ~CCheckItem() = default;
  CCheckItem(const CCheckItem&) = delete;
  CCheckItem& operator=(const CCheckItem&) = delete;

  // What is said about the field; nothing for a plain item.
  virtual std::string GetText() const { return std::string(); }

  const CFieldRef& GetField() const { return m_field; }

private:
  CFieldRef m_field;
};
