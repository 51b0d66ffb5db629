#pragma once
// Field references that no maker of CFieldRef makes: a field a node does not have, a stand-in node of
// a test, a button link on such a node.
#include <cstdint>

#include "DVD/node/DvdNode.h"

struct CFieldRefForTests {
  static CFieldRef Make(CDvdNode* node, std::uint8_t fieldId, std::uint32_t index) {
    return CFieldRef(node, fieldId, index);
  }
  static CFieldRef ButtonLink(CDvdNode* button, std::uint32_t group, std::uint32_t direction) {
    return CFieldRef(button, BUTTON_FIELD_LINK, group + (direction << 8));
  }
};
