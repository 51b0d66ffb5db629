/*
 * Checks how a node known only as CDvdNode is matched to a function by its class. VisitNode calls
 * the function that fits, NodeFits only asks whether one would, and NodeOfClass gives the typed
 * pointer or null.
 */
#include "DVD/tree/VisitNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which of a menu's functions a node reaches: the exact class before a base class.
std::string Reached(CDvdNode& node) {
  // Stays "none" when no function takes the node, which is the expected outcome for a PGC.
  std::string reached = "none";
  VisitNode(
      node, [&](CLanguageUnit&) { reached = "unit"; }, [&](CPgcList&) { reached = "list"; },
      [&](OneOf<CVmg, CVts> auto&) { reached = "owner"; });
  return reached;
}

TEST(VisitNode, ReachesTheFunctionOfTheNodesOwnClass) {
  CPgcList list(0, nullptr);
  CLanguageUnit unit(0x656E, nullptr);  // "en"
  CPgc pgc(1, nullptr);
  CVts vts(nullptr);
  struct Case {
    const char* name;
    CDvdNode& node;
    const char* reached;
  } cases[] = {
      {"a PGC list", list, "list"},
      {"a language unit: its own function, not its base's", unit, "unit"},
      {"a title set through a concept", vts, "owner"},
      {"a PGC: none takes it", pgc, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reached(c.node), c.reached);
  }
  // Without its own function a language unit is a PGC list.
  int lists = 0;
  // The result tells whether a function was called; here the base class takes the unit.
  EXPECT_TRUE(VisitNode(unit, [&](const CPgcList&) { ++lists; }));
  EXPECT_EQ(lists, 1);
}

TEST(VisitNode, FitsAsksWithoutCallingAndClassLookupsAnswerNullOtherwise) {
  CPgc pgc(0, nullptr);
  const CDvdNode& node = pgc;
  int calls = 0;
  // The functions count their calls to prove that NodeFits runs neither.
  EXPECT_TRUE(NodeFits(node, [&](CPgc&) { ++calls; }));
  EXPECT_FALSE(NodeFits(node, [&](CPgcList&) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(NodeOfClass<CPgc>(&node), &pgc);
  EXPECT_EQ(NodeOfClass<CPgcList>(&node), nullptr);
  EXPECT_EQ(NodeOfClass<CPgc>(static_cast<CDvdNode*>(nullptr)), nullptr);
}

}  // namespace
