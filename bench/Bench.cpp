// Helpers shared by the measurements.
#include "bench/Bench.h"

#include <cctype>

namespace fs = std::filesystem;

fs::path VideoTsOf(const fs::path& source) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "VIDEO_TS.IFO") return source;
  }
  return source / "VIDEO_TS";
}

std::string SelfPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("quillmoor-bench") : self.string();
}
