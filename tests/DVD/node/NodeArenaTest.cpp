// The node arena: nodes made while it serves come from its blocks, a freed node's place serves the
// next node of its size, and the blocks go once the arena has ended and its last node is gone, on
// whichever thread that node goes.
#include "DVD/node/NodeArena.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "DVD/node/DvdNode.h"

namespace {

// A node of its own size, so that no other node of the program shares its freed places.
class CProbeNode : public CDvdNode {
public:
  CProbeNode() : CDvdNode(0, nullptr) {}
  char payload[200] = {};
};

TEST(NodeArena, NodesMadeWhileItServesGoWithIt) {
  const std::size_t before = CNodeArena::GetHeldBytes();
  {
    const CNodeArena arena;
    auto first = std::make_unique<CProbeNode>();
    EXPECT_GT(CNodeArena::GetHeldBytes(), before);
    CProbeNode* const place = first.get();
    first.reset();
    auto second = std::make_unique<CProbeNode>();
    EXPECT_EQ(second.get(), place);  // the freed place serves the next node of the size
    // Another thread has no arena: its nodes are the heap's, and go there on this thread too.
    std::unique_ptr<CProbeNode> elsewhere;
    std::thread([&] { elsewhere = std::make_unique<CProbeNode>(); }).join();
    const std::size_t held = CNodeArena::GetHeldBytes();
    elsewhere.reset();
    EXPECT_EQ(CNodeArena::GetHeldBytes(), held);
  }
  EXPECT_EQ(CNodeArena::GetHeldBytes(), before);
  // Outside an arena nodes are the heap's.
  auto heap = std::make_unique<CProbeNode>();
  EXPECT_EQ(CNodeArena::GetHeldBytes(), before);
}

TEST(NodeArena, ANodeKeptPastTheArenaKeepsItsBlocksUntilItGoes) {
  const std::size_t before = CNodeArena::GetHeldBytes();
  std::unique_ptr<CProbeNode> kept;
  {
    const CNodeArena arena;
    kept = std::make_unique<CProbeNode>();
    auto dropped = std::make_unique<CProbeNode>();
  }
  EXPECT_GT(CNodeArena::GetHeldBytes(), before);
  kept->payload[199] = 1;  // still its own memory
  std::thread([&] { kept.reset(); }).join();
  EXPECT_EQ(CNodeArena::GetHeldBytes(), before);
}

}  // namespace
