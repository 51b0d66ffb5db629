#pragma once
// Memory for the nodes of a model that is built only to be judged and then dropped whole, on the
// thread that builds it (a saved project read back before it replaces the file). While a CNodeArena
// lives, the nodes that thread makes take their bytes from large blocks the system fills in one step,
// instead of a heap allocation each: a project at the block limit reads back hundreds of thousands of
// nodes, and a fault for every fresh page of them costs more than the reading. A node deleted
// meanwhile leaves its bytes to the next node of its size. The blocks go once the arena has ended
// and the last of its nodes is gone: a node kept past the arena (on any thread) keeps them.
//
// Every CDvdNode is allocated through Allocate and freed through Free; outside an arena they are the
// heap's.
#include <cstddef>

class CNodeArena {
public:
  // Serves the calling thread's nodes until it ends (an arena made inside another serves alone).
  CNodeArena();
  ~CNodeArena();
  CNodeArena(const CNodeArena&) = delete;
  CNodeArena& operator=(const CNodeArena&) = delete;

  // Bytes from the calling thread's arena, or from the heap when it has none.
  static void* Allocate(std::size_t bytes);
  // Gives back bytes Allocate gave, on any thread.
  static void Free(void* p, std::size_t bytes) noexcept;

  // Bytes of blocks that arenas hold at the moment, ended or not.
  static std::size_t GetHeldBytes();

  // An arena's blocks and the count of what holds them (NodeArena.cpp).
  struct CBlocks;

private:
  CBlocks* m_blocks;
  CBlocks* m_outer;
};
