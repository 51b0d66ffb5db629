#pragma once
// Shared pieces of the fuzz targets.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Shared/MessageSink.h"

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

// Writes one seed input into the folder named by QUILLMOOR_FUZZ_SEEDS, when it is set: the targets
// that make their seeds from the test discs hand them to libFuzzer this way (run the target once with
// the variable set and no inputs, then give the folder as its corpus).
inline void WriteSeed(const std::string& name, const std::string& bytes) {
  const char* folder = std::getenv("QUILLMOOR_FUZZ_SEEDS");
  if (!folder || !*folder) return;
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzsupport
