#include "platform/HugePages.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {

namespace hugepages {

namespace {

// One line of the maps text: its range, whether it is private and writable or reserved (no access),
// and whether it maps no file.
struct CMapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool writable = false;
  bool reserved = false;
  bool anonymous = false;
};

bool ParseHex(std::string_view& text, std::uintptr_t& value) {
  value = 0;
  std::size_t n = 0;
  for (; n < text.size() && n < 16; ++n) {
    const char c = text[n];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = value << 4 | std::uintptr_t(digit);
  }
  text.remove_prefix(n);
  return n > 0;
}

std::string_view NextField(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const std::size_t end = line.find(' ');
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

// "start-end perms offset dev inode [path]"; false for a line of another shape.
bool ParseMapping(std::string_view line, CMapping& m) {
  std::string_view range = NextField(line);
  if (!ParseHex(range, m.start) || range.empty() || range.front() != '-') return false;
  range.remove_prefix(1);
  if (!ParseHex(range, m.end) || !range.empty() || m.end <= m.start) return false;
  const std::string_view perms = NextField(line);
  if (perms.size() < 4) return false;
  m.writable = perms == "rw-p";
  m.reserved = perms == "---p";
  NextField(line);  // offset
  NextField(line);  // device
  const std::string_view inode = NextField(line);
  m.anonymous = inode == "0" && NextField(line).empty();
  return true;
}

}  // namespace

std::vector<CHeapRegion> FindArenaHeaps(std::string_view maps, std::uintptr_t address,
                                        const std::function<std::uintptr_t(std::uintptr_t)>& arenaOf) {
  // Regions of a heap's shape, in the order of the text (ascending).
  std::vector<CHeapRegion> shaped;
  CMapping previous;
  bool open = false;  // previous is a writable front at an aligned start still to be closed
  auto close = [&](std::uintptr_t end) {
    if (open && end == previous.start + kHeapRegion) shaped.push_back({previous.start, previous.end});
    open = false;
  };
  while (!maps.empty()) {
    const std::size_t eol = maps.find('\n');
    const std::string_view line = maps.substr(0, eol);
    maps.remove_prefix(eol == std::string_view::npos ? maps.size() : eol + 1);
    CMapping m;
    if (!ParseMapping(line, m)) continue;
    if (open && m.reserved && m.anonymous && m.start == previous.end) {
      close(m.end);
    } else {
      close(previous.end);
      if (m.writable && m.anonymous && m.start % kHeapRegion == 0 && m.end - m.start <= kHeapRegion) {
        previous = m;
        open = true;
        continue;
      }
    }
    previous = m;
  }
  close(previous.end);

  std::vector<CHeapRegion> found;
  const CHeapRegion* holder = nullptr;
  for (const CHeapRegion& r : shaped)
    if (address >= r.start && address < r.writableEnd) holder = &r;
  if (!holder) return found;
  const std::uintptr_t arena = arenaOf(holder->start);
  // The arena's record lies in its first heap: an address that does not is no arena.
  bool arenaInHeap = false;
  for (const CHeapRegion& r : shaped) arenaInHeap = arenaInHeap || (arena > r.start && arena < r.writableEnd);
  if (!arenaInHeap) return found;
  for (const CHeapRegion& r : shaped)
    if (arenaOf(r.start) == arena) found.push_back(r);
  return found;
}

}  // namespace hugepages

namespace {

bool SanitizerAllocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// True when the system gives 2 MiB pages to memory that asks for them, and only to that.
bool HugePagesOnRequest() {
  static const bool onRequest = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(in, text);
    return text.find("[madvise]") != std::string::npos;
  }();
  return onRequest;
}

}  // namespace

bool PreferHugePagesForThreadHeap() {
  if (SanitizerAllocator() || !HugePagesOnRequest()) return false;
  // A fresh small block lies in the calling thread's arena.
  void* probe = std::malloc(64);
  if (!probe) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  std::ifstream in("/proc/self/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The heap record starts with the address of its arena. Read through the system, so that a heap
  // another thread gave back since the maps were read answers 0 instead of a fault.
  const auto arenaOf = [](std::uintptr_t start) {
    std::uintptr_t arena = 0;
    iovec local{&arena, sizeof arena};
    iovec remote{reinterpret_cast<void*>(start), sizeof arena};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof arena) ? arena : 0;
  };
  bool advised = false;
  for (const hugepages::CHeapRegion& r : hugepages::FindArenaHeaps(maps, address, arenaOf)) {
    void* start = reinterpret_cast<void*>(r.start);
    if (r.writableEnd < r.start + hugepages::kHeapRegion &&
        ::mprotect(reinterpret_cast<void*>(r.writableEnd), r.start + hugepages::kHeapRegion - r.writableEnd,
                   PROT_READ | PROT_WRITE) != 0)
      continue;
    advised = ::madvise(start, hugepages::kHeapRegion, MADV_HUGEPAGE) == 0 || advised;
  }
  return advised;
}

bool PopulateForWriting(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (at + page - 1) / page * page;
  const std::uintptr_t end = (at + size) / page * page;
  if (end <= first) return false;
  return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)size;
  return false;
#endif
}

}  // namespace platform
