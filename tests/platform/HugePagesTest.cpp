// Which regions of a maps text are the heaps of the calling thread's arena, the ones asked for 2 MiB
// pages: a mapping of another shape (the first thread's heap, a file, a misaligned or a cut region, a
// heap of another arena) must never be made writable. And the pages a table about to be filled gets
// at once.
#include "platform/HugePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::hugepages::CHeapRegion;
using platform::hugepages::FindArenaHeaps;
using platform::hugepages::kHeapRegion;

constexpr std::uintptr_t kHeapA = 0x7f0000000000;  // aligned to the heap size
constexpr std::uintptr_t kHeapB = kHeapA + 2 * kHeapRegion;
constexpr std::uintptr_t kHeapC = kHeapA + 4 * kHeapRegion;
constexpr std::uintptr_t kArenaA = kHeapA + 0x20;  // an arena's record follows its first heap's
constexpr std::uintptr_t kArenaC = kHeapC + 0x20;

std::string Line(std::uintptr_t start, std::uintptr_t end, const char* perms, const char* rest = "00000000 00:00 0") {
  char text[160];
  std::snprintf(text, sizeof text, "%lx-%lx %s %s\n", static_cast<unsigned long>(start),
                static_cast<unsigned long>(end), perms, rest);
  return text;
}

// A heap whose first `front` bytes are writable and the rest reserved.
std::string Heap(std::uintptr_t start, std::uintptr_t front) {
  std::string text = Line(start, start + front, "rw-p");
  if (front < kHeapRegion) text += Line(start + front, start + kHeapRegion, "---p");
  return text;
}

TEST(HugePages, FindsTheHeapsOfTheCallersArenaOnly) {
  const std::string program = Line(0x555555554000, 0x555555556000, "r-xp", "00000000 fe:00 1234   /usr/bin/x") +
                              Line(0x555555600000, 0x555555700000, "rw-p", "00000000 00:00 0   [heap]");
  const std::string library = Line(0x7f8000000000, 0x7f8000200000, "r--p", "00000000 fe:00 99   /usr/lib/libc.so.6");
  // The arena named by the record at each region's start.
  const std::map<std::uintptr_t, std::uintptr_t> records = {
      {kHeapA, kArenaA}, {kHeapB, kArenaA}, {kHeapC, kArenaC}, {kHeapA + kHeapRegion, 0x1234}};
  const auto arenaOf = [&](std::uintptr_t start) {
    const auto it = records.find(start);
    return it == records.end() ? std::uintptr_t(0) : it->second;
  };
  struct Case {
    const char* name;
    std::string maps;
    std::uintptr_t address;
    std::vector<CHeapRegion> expected;
  };
  const Case cases[] = {
      {"a growing heap: its front writable, the rest reserved", program + Heap(kHeapA, 0x21000) + library,
       kHeapA + 0x1000, {{kHeapA, kHeapA + 0x21000}}},
      {"a heap written to its end", Heap(kHeapA, kHeapRegion), kHeapA + 0x1000, {{kHeapA, kHeapA + kHeapRegion}}},
      {"every heap of the arena, none of another's",
       Heap(kHeapA, 0x21000) + Heap(kHeapB, 0x400000) + Heap(kHeapC, 0x21000), kHeapB + 0x100,
       {{kHeapA, kHeapA + 0x21000}, {kHeapB, kHeapB + 0x400000}}},
      {"the first thread's heap", program + Heap(kHeapA, 0x21000), 0x555555600100, {}},
      {"an address in the reserved rest", Heap(kHeapA, 0x21000), kHeapA + 0x30000, {}},
      {"a region off the heap alignment",
       Line(kHeapA + 0x1000, kHeapA + 0x22000, "rw-p") + Line(kHeapA + 0x22000, kHeapA + kHeapRegion, "---p"),
       kHeapA + 0x2000, {}},
      {"a reserved rest that ends short of the region",
       Line(kHeapA, kHeapA + 0x21000, "rw-p") + Line(kHeapA + 0x21000, kHeapA + 0x100000, "---p"), kHeapA + 0x1000, {}},
      {"a mapped file of the heap's shape",
       Line(kHeapA, kHeapA + 0x21000, "rw-p", "00000000 fe:00 7   /tmp/f") +
           Line(kHeapA + 0x21000, kHeapA + kHeapRegion, "---p"),
       kHeapA + 0x1000, {}},
      {"a region whose record names no arena in a heap", Heap(kHeapA + kHeapRegion, 0x21000),
       kHeapA + kHeapRegion + 0x1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CHeapRegion> found = FindArenaHeaps(c.maps, c.address, arenaOf);
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].start, c.expected[i].start);
      EXPECT_EQ(found[i].writableEnd, c.expected[i].writableEnd);
    }
  }
}

// The whole pages inside the range get their memory, the bytes as they were; pages only partly
// inside are left alone, and a range inside one page is refused.
TEST(HugePages, PopulatesTheWholePagesOfARangeForWriting) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 8;
  void* map = ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(map);
  std::memset(bytes + 3 * page, 0x5A, page);  // page 3 holds bytes of its own
  const auto resident = [&] {
    std::vector<unsigned char> pages(kPages);
    EXPECT_EQ(::mincore(map, kPages * page, pages.data()), 0);
    std::string text;
    for (unsigned char p : pages) text += (p & 1) ? 'x' : '.';
    return text;
  };
  EXPECT_EQ(resident(), "...x....");
  // From the middle of page 1 to the middle of page 6: pages 2 to 5 lie whole inside.
  EXPECT_TRUE(platform::PopulateForWriting(bytes + page + page / 2, 5 * page));
  EXPECT_EQ(resident(), "..xxxx..");
  for (std::size_t i = 2 * page; i < 6 * page; ++i)
    ASSERT_EQ(bytes[i], i / page == 3 ? 0x5A : 0) << "byte " << i;
  EXPECT_FALSE(platform::PopulateForWriting(bytes + 7 * page + 16, page / 2));
  EXPECT_EQ(resident(), "..xxxx..");
  ::munmap(map, kPages * page);
}

}  // namespace
