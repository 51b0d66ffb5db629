#include "DVD/node/NodeArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/HugePages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
// Blocks double from the first size up to the largest, so that a small model takes little and a
// large one few blocks.
constexpr std::size_t kFirstBlockBytes = std::size_t(1) << 20;
constexpr std::size_t kLargestBlockBytes = std::size_t(64) << 20;
// The pages given to a block ahead at a time: a large page each, and a request to stop is heard soon.
constexpr std::size_t kPreparedStep = std::size_t(2) << 20;

// Bytes no node holds are poisoned for the address sanitizer, so that a node used after its delete is
// caught as it is on the heap.
void MarkUnused([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

void MarkUsed([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

std::size_t Rounded(std::size_t bytes) { return (std::max<std::size_t>(bytes, 1) + kAlign - 1) & ~(kAlign - 1); }

struct CBlockRange {
  char* begin;
  std::size_t bytes;
  bool Holds(const void* p) const {
    const char* c = static_cast<const char*>(p);
    return c >= begin && c < begin + bytes;
  }
};

}  // namespace

struct CNodeArena::CBlocks {
  // Written by the owning thread with g_lock held; read by it without, by others with the lock.
  std::vector<CBlockRange> ranges;
  char* next = nullptr;
  char* end = nullptr;
  std::size_t nextBlockBytes = kFirstBlockBytes;
  // What holds the blocks: while the arena serves, the nodes it gave and did not take back are
  // counted by its thread alone (served), and refs holds kServing less the nodes freed elsewhere;
  // when it ends, refs takes the served ones, and the blocks go when it comes to 0.
  static constexpr std::int64_t kServing = std::int64_t(1) << 62;
  std::size_t served = 0;
  std::atomic<std::int64_t> refs{kServing};
  // Nodes freed while the arena serves, by size: each freed place holds the next one of its size.
  struct CFreed {
    std::size_t bytes;
    void* head;
  };
  std::vector<CFreed> freed;

  // The block to be filled after the present one, and the thread that gives it its pages.
  CBlockRange ahead{};
  std::jthread preparing;

  bool Holds(const void* p) const {
    return std::any_of(ranges.begin(), ranges.end(), [p](const CBlockRange& r) { return r.Holds(p); });
  }
  void* Take(std::size_t bytes);
  void Recycle(void* p, std::size_t bytes);
  // Makes a block of at least bytes the one filled now.
  void AddBlock(std::size_t bytes);
  CBlockRange MapBlock(std::size_t bytes);
  void StopPreparing();
};

namespace {

std::mutex g_lock;
std::atomic<std::size_t> g_liveArenas{0};
std::atomic<std::size_t> g_heldBytes{0};
thread_local CNodeArena::CBlocks* t_current = nullptr;

// Every arena not released yet, for a node freed on a thread it does not serve. Never destroyed: a
// node kept past its arena may be freed at the program's end.
std::vector<CNodeArena::CBlocks*>& Arenas() {
  static auto* arenas = new std::vector<CNodeArena::CBlocks*>;
  return *arenas;
}

// Ends an arena whose scope and nodes are all gone: its blocks go back to the system.
void Release(CNodeArena::CBlocks* arena) {
  {
    const std::lock_guard<std::mutex> lock(g_lock);
    Arenas().erase(std::find(Arenas().begin(), Arenas().end(), arena));
  }
  for (const CBlockRange& r : arena->ranges) {
    MarkUsed(r.begin, r.bytes);
    platform::UnmapBlock(r.begin, r.bytes);
    g_heldBytes -= r.bytes;
  }
  delete arena;
  --g_liveArenas;
}

// A node of an arena freed on a thread it does not serve, or after it ended.
void Drop(CNodeArena::CBlocks* arena) {
  if (arena->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Release(arena);
}

}  // namespace

CBlockRange CNodeArena::CBlocks::MapBlock(std::size_t bytes) {
  void* block = platform::MapHugePageBlock(bytes);
  if (!block) throw std::bad_alloc();
  MarkUnused(block, bytes);
  const CBlockRange range{static_cast<char*>(block), bytes};
  {
    const std::lock_guard<std::mutex> lock(g_lock);
    ranges.push_back(range);
  }
  g_heldBytes += bytes;
  return range;
}

void CNodeArena::CBlocks::AddBlock(std::size_t bytes) {
  const std::size_t size = std::max(nextBlockBytes, bytes);
  nextBlockBytes = std::min(nextBlockBytes * 2, kLargestBlockBytes);
  StopPreparing();
  const CBlockRange block = ahead.bytes >= size ? ahead : MapBlock(size);
  if (block.begin == ahead.begin) ahead = CBlockRange{};
  next = block.begin;
  end = block.begin + block.bytes;
  // The system fills a fresh page as it is first written, and that is most of the cost of a large
  // model: the next block is given its pages on another thread while this one is filled.
  if (!ahead.begin) ahead = MapBlock(nextBlockBytes);
  preparing = std::jthread([range = ahead](const std::stop_token& stop) {
    for (std::size_t at = 0; at < range.bytes && !stop.stop_requested(); at += kPreparedStep)
      platform::PopulateForWriting(range.begin + at, std::min(kPreparedStep, range.bytes - at));
  });
}

void CNodeArena::CBlocks::StopPreparing() {
  if (!preparing.joinable()) return;
  preparing.request_stop();
  preparing.join();
}

void* CNodeArena::CBlocks::Take(std::size_t bytes) {
  bytes = Rounded(bytes);
  void* p = nullptr;
  for (CFreed& f : freed) {
    if (f.bytes == bytes && f.head) {
      p = f.head;
      MarkUsed(p, sizeof(void*));
      f.head = *static_cast<void**>(p);
      break;
    }
  }
  if (!p) {
    if (std::size_t(end - next) < bytes) AddBlock(bytes);
    p = next;
    next += bytes;
  }
  MarkUsed(p, bytes);
  ++served;
  return p;
}

void CNodeArena::CBlocks::Recycle(void* p, std::size_t bytes) {
  bytes = Rounded(bytes);
  auto kind = std::find_if(freed.begin(), freed.end(), [bytes](const CFreed& f) { return f.bytes == bytes; });
  if (kind == freed.end()) kind = freed.insert(freed.end(), CFreed{bytes, nullptr});
  *static_cast<void**>(p) = kind->head;
  kind->head = p;
  --served;
  MarkUnused(p, bytes);
}

CNodeArena::CNodeArena() : m_blocks(new CBlocks), m_outer(t_current) {
  {
    const std::lock_guard<std::mutex> lock(g_lock);
    Arenas().push_back(m_blocks);
  }
  ++g_liveArenas;
  t_current = m_blocks;
}

CNodeArena::~CNodeArena() {
  t_current = m_outer;
  m_blocks->StopPreparing();
  const std::int64_t handed = std::int64_t(m_blocks->served) - CBlocks::kServing;
  if (m_blocks->refs.fetch_add(handed, std::memory_order_acq_rel) + handed == 0) Release(m_blocks);
}

void* CNodeArena::Allocate(std::size_t bytes) {
  if (CBlocks* arena = t_current) return arena->Take(bytes);
  return ::operator new(bytes);
}

void CNodeArena::Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  // No arena anywhere: the heap's, as nearly always.
  if (g_liveArenas.load(std::memory_order_acquire) == 0) {
    ::operator delete(p);
    return;
  }
  // The arena serving this thread takes its own back for the next node of the size.
  if (CBlocks* arena = t_current; arena && arena->Holds(p)) {
    arena->Recycle(p, bytes);
    return;
  }
  CBlocks* owner = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_lock);
    for (CBlocks* arena : Arenas())
      if (arena->Holds(p)) owner = arena;
  }
  if (!owner) {
    ::operator delete(p);
    return;
  }
  MarkUnused(p, Rounded(bytes));
  Drop(owner);
}

std::size_t CNodeArena::GetHeldBytes() { return g_heldBytes.load(); }
