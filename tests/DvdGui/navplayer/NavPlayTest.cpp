// The headless walk of quillmoor-bench navplay against libdvdnav's walk of the same test disc with
// the same presses: the same cells (domain, title set, title, chapter, PGC, program, cell), the same
// button activations and the same end. A walk that our player ends as a loop (or at its state limit)
// must agree with libdvdnav's for as far as it went. The discs' First Play draws random numbers, so
// the walk is run with a few seeds; libdvdnav's path must be one of ours.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

struct Walk {
  std::vector<std::string> lines;  // without the closing "end reason=..." line
  std::string reason;
};

Walk NavPlay(const std::string& disc, const std::string& options, int seed) {
  std::string output;
  const std::string command = std::string(QUILLMOOR_BENCH) + " navplay " + options + " -s " + std::to_string(seed) +
                              " '" + testsupport::DiscDir(disc).parent_path().string() + "'";
  Walk walk;
  if (testsupport::RunCommand(command, &output) != 0) {
    walk.reason = "navplay failed";
    return walk;
  }
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("end reason=", 0) == 0)
      walk.reason = line.substr(11, line.find(' ', 11) - 11);
    else
      walk.lines.push_back(line);
  }
  return walk;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Our walk as far as it went against libdvdnav's: whole for a stop or wait, else the common part.
bool SamePath(const Walk& ours, const std::vector<std::string>& reference) {
  if (ours.reason == "stop" || ours.reason == "wait") return ours.lines == reference;
  std::vector<std::string> lines = ours.lines;
  if (!lines.empty() && lines.back() == "LOOP") lines.pop_back();
  return reference.size() >= lines.size() && std::equal(lines.begin(), lines.end(), reference.begin());
}

TEST(NavPlay, PathsAgreeWithLibdvdnav) {
  struct Case {
    std::string disc;
    bool cyclic;
    int angle;
  };
  std::vector<Case> cases;
  for (const char* disc : testsupport::kTestDiscs) {
    cases.push_back({disc, false, 0});
    cases.push_back({disc, true, 0});
  }
  for (int angle = 1; angle <= 3; ++angle) cases.push_back({"multiangle", false, angle});
  int checked = 0;
  for (const Case& c : cases) {
    if (!testsupport::DiscPresent(c.disc)) continue;
    const std::string name = c.disc + (c.cyclic ? " cyclic" : " button 1") + (c.angle ? " angle " + std::to_string(c.angle) : "");
    SCOPED_TRACE(name);
    const std::string options = std::string(c.cyclic ? "-c" : "") + (c.angle ? " -a " + std::to_string(c.angle) : "");
    const std::vector<std::string> reference =
        testsupport::NavigationPath(testsupport::DiscDir(c.disc).parent_path(), c.cyclic, c.angle, 2000);
    Walk first;
    bool matched = false;
    for (int seed = 1; seed <= 16 && !matched; ++seed) {
      const Walk walk = NavPlay(c.disc, options, seed);
      if (seed == 1) first = walk;
      ASSERT_NE(walk.reason, "navplay failed");
      matched = SamePath(walk, reference);
    }
    EXPECT_TRUE(matched) << "navplay (" << first.reason << "):\n" << Join(first.lines) << "libdvdnav:\n" << Join(reference);
    // Every walk starts at least one cell.
    EXPECT_NE(Join(first.lines).find("CELL "), std::string::npos);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

// A folder that is no disc fails the import, with a non-zero exit.
TEST(NavPlay, ImportFailureExitsNonZero) {
  testsupport::TempDir empty;
  EXPECT_NE(testsupport::RunCommand(std::string(QUILLMOOR_BENCH) + " navplay '" + empty.Path().string() + "' 2>/dev/null"), 0);
}

}  // namespace
