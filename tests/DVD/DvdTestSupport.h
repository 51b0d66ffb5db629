#pragma once
// What the disc-level tests share: a test disc imported whole, its project saved and opened again,
// the messages of a sink, and the walk of a disc through libdvdnav as a player would play it (its one
// home is the test support's DiscPlayback).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "Shared/DataStream.h"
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

// The disc's project saved and opened again, as a new root; null when either fails.
inline std::unique_ptr<CDvd> Reopened(const CDvd& disc) {
  CMessageSink sink;
  CMemoryOutStream saved;
  if (!disc.Save(sink, saved, nullptr)) return nullptr;
  CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
  auto loaded = std::make_unique<CDvd>();
  return loaded->Load(sink, in, nullptr) ? std::move(loaded) : nullptr;
}

// The messages of one type (LOG_ERROR, LOG_WARNING, ...) a sink was told, one a line.
inline std::string MessagesOf(const CMessageSink& sink, std::uint32_t type) {
  std::string text;
  for (const CLogMessage* message : sink.GetMessages())
    if (message->type == type && message->text) text += *message->text + "\n";
  return text;
}

// The lines of a walk (testsupport::NavigationPath) that start with prefix.
inline long CountLines(const std::vector<std::string>& path, const std::string& prefix) {
  return std::count_if(path.begin(), path.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

using testsupport::WalkDisc;

}  // namespace dvdtest
