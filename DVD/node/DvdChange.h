#pragma once
// The notice the disc root sends its one listener (the project document) about the model.
#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"

enum DvdChangeKind : std::uint32_t {
  CHANGE_END = 1,                 // an undoable change ended
  CHANGE_BEGIN = 2,               // an undoable change begins
  CHANGE_OPEN_NODE = 3,           // open the destination in the active window
  CHANGE_OPEN_NODE_NEW_WINDOW = 4,  // open the destination in a new window
  CHANGE_WITHOUT_UNDO = 5,        // changed without an undo step (breakpoint toggles and the like)
};

struct CDvdChange {
  std::uint32_t kind = 0;
  CDvdNode* node = nullptr;
  CFieldRef destination;  // kinds 3 and 4
  std::string label;      // the operation name of a begin notice, empty otherwise
  std::string place;      // the node's path text of a begin notice, empty otherwise
  // Of an end notice: why the edit is refused (it took the disc past a limit), empty when it stands.
  // The listener then gives back the model as it was before the begin notice, with no undo step.
  std::string refusal;
  // Of an end notice whose edit stands: what the user is to be told about the disc it leaves (a
  // disc that came to hold pictures of both video standards), empty when nothing.
  std::string warning;
};
