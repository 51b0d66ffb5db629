#pragma once
// An edit its rule refuses, before it changes anything: the reason goes to the notes the view
// passed (when given), so the log says why nothing happened.
#include <string>

#include "Shared/MessageSink.h"

// Always false, the answer of the refused edit.
inline bool RefuseEdit(CMessageSink* notes, const std::string& why) {
  if (notes && !why.empty()) notes->Warning(why);
  return false;
}
