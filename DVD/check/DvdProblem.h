#pragma once
// A problem the structure checker found on one field: the field and what is wrong with it.
#include <string>
#include <utility>

#include "DVD/node/CheckItem.h"

class CDvdProblem : public CCheckItem {
public:
  CDvdProblem(const CFieldRef& field, std::string message) : CCheckItem(field), m_message(std::move(message)) {}

  std::string GetText() const override { return m_message; }

private:
  std::string m_message;
};
