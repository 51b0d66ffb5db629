#pragma once
// What the disc-level tests share: a test disc imported whole, and the walk of a disc through
// libdvdnav as a player would play it (its one home is the test support's DiscPlayback).
#include <memory>
#include <string>

#include "DVD/tree/Dvd.h"
#include "Shared/MessageSink.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestSupport.h"

namespace dvdtest {

// The test disc imported into a new root; null when it is not built or its import fails.
inline std::unique_ptr<CDvd> ImportDisc(const std::string& disc) {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!dvd->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr)) return nullptr;
  return dvd;
}

using testsupport::WalkDisc;

}  // namespace dvdtest
