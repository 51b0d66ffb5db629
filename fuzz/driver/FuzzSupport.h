#pragma once
// Shared pieces of the fuzz targets.
#include <cstdlib>

#include "DVD/source/MessageSink.h"

namespace fuzzsupport {

// Stops the run at once when a property does not hold.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Keeps the flags only: the messages are not looked at, and not keeping them keeps runs fast.
class CFlagSink : public CMessageSink {
public:
  using CMessageSink::Error;
  using CMessageSink::Info;
  using CMessageSink::Warning;
  void Error(const char*, const char*) override { m_error = true; }
  void Warning(const char*, const char*) override { m_warning = true; }
  void Info(const char*, const char*) override {}
};

}  // namespace fuzzsupport
