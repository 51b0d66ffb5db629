#pragma once
// Empties every copy buffer when a test ends, passed or failed, so no test sees another's copies.
#include "DVD/edit/Clipboard.h"

namespace dvdtest {

struct ClipboardGuard {
  ~ClipboardGuard() {
    ClearClipboard();
    ClearCopiedCommands();
    GetCopiedStreamSet().Clear();
  }
};

}  // namespace dvdtest
