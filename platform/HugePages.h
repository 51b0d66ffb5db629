#pragma once
// 2 MiB pages for the heap a thread builds a large model in, where the system gives them only to
// memory that asks for them (transparent huge pages in "madvise" mode).
//
// An import builds tens of thousands of small records; each 4 KiB page the heap touches first costs a
// fault, and on a virtual machine a fault costs tens of microseconds: most of an import's time goes
// there. A heap backed by 2 MiB pages takes one fault where it took 512.
//
// The C library's allocator gives every thread but the first a heap of its own: a 64 MiB region,
// aligned to its size, of which it makes the front readable and writable as it grows and leaves the
// rest reserved (no access). The heap starts with the library's record of it: the arena it belongs
// to, the heap before it, its size and the size made writable. A 2 MiB page is given only to a 2 MiB
// range that lies whole in memory that asked for it, so the reserved rest is made writable as well
// (it takes no memory until it is touched) and the whole region asks for 2 MiB pages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace platform {

// Asks for 2 MiB pages for every heap of the arena the calling thread allocates from. True when a
// heap was advised. Nothing happens (false) where the system does not give such pages on request
// ("always" gives them anyway, "never" not at all), for the first thread's heap (it grows by moving
// the program break, in steps too small for 2 MiB pages), and in builds whose allocator is not the
// C library's (the sanitizers). Cheap enough to call again as the model grows: a heap the arena
// adds later is advised by the next call, one advised before is left as it is.
bool PreferHugePagesForThreadHeap();

// Gives the whole pages inside [data, data + size) their memory now, in one call, as writing to each
// would: a table about to be filled front to back then takes no fault per 4 KiB page. The bytes do not
// change. False where the system cannot (before Linux 5.14) and for a range that holds no whole page;
// the pages then come at their first touch as before.
bool PopulateForWriting(void* data, std::size_t size);

namespace hugepages {

// The size and alignment of a thread heap of the C library on a 64-bit system.
inline constexpr std::uintptr_t kHeapRegion = std::uintptr_t(64) << 20;

// A heap's region: [start, start + kHeapRegion), of which [start, writableEnd) is writable.
struct CHeapRegion {
  std::uintptr_t start = 0;
  std::uintptr_t writableEnd = 0;
};

// The thread heaps in a text of /proc/self/maps that belong to the arena of the heap holding address:
// regions aligned to kHeapRegion, a writable private anonymous mapping at the start and the rest a
// reserved one right after it. arenaOf(start) reads the arena named by the record at a region's start
// (called only for regions of that shape). None when address lies in no such region.
std::vector<CHeapRegion> FindArenaHeaps(std::string_view maps, std::uintptr_t address,
                                        const std::function<std::uintptr_t(std::uintptr_t)>& arenaOf);

}  // namespace hugepages

}  // namespace platform
