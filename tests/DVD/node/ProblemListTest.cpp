// The problem list: one item per field and text, and the text of its first items.
#include "DVD/node/ProblemList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVD/check/DvdProblem.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/tree/Dvd.h"
#include "tests/support/FieldRefForTests.h"

namespace {

// A new disc: the root, its VMG and one title set give three fields with short paths.
struct Fields {
  // The disc stands first because members are initialised in the order of declaration, and the
  // three references below take pointers into it.
  CDvd dvd;
  CFieldRef root{&dvd};
  CFieldRef vmg{&dvd.GetVmg()};
  CFieldRef vts{dvd.GetVts(0)};
};

std::unique_ptr<CCheckItem> Problem(const CFieldRef& field, const char* text) {
  return std::make_unique<CDvdProblem>(field, text);
}

}  // namespace

TEST(ProblemListTest, AddKeepsOneItemPerFieldAndText) {
  Fields f;
  // Both references name the same node and differ only in the last argument, so a list that
  // compared nodes alone would drop the second item.
  const CFieldRef otherIndex = CFieldRefForTests::Make(f.vts.m_node, 1, 1);
  const CFieldRef otherField = CFieldRefForTests::Make(f.vts.m_node, 1, 0);
  struct Case {
    const char* name;
    std::vector<std::pair<CFieldRef, const char*>> added;  // a null text adds a plain item
    // What Add must answer for each item in turn; the number of true entries is also the length
    // the list must have: {true, true, false} leaves 2 items.
    std::vector<bool> appended;
  };
  const Case cases[] = {
      {"the same problem twice", {{f.vts, "a"}, {f.vts, "a"}}, {true, false}},
      {"two messages on one field", {{f.vts, "a"}, {f.vts, "b"}}, {true, true}},
      {"texts differ only in case", {{f.vts, "a"}, {f.vts, "A"}}, {true, true}},
      {"one message on two nodes", {{f.vts, "a"}, {f.vmg, "a"}}, {true, true}},
      {"one message on two fields of a node", {{otherField, "a"}, {otherIndex, "a"}}, {true, true}},
      {"two plain items on one field", {{f.vts, nullptr}, {f.vts, nullptr}}, {true, false}},
      {"a plain item and a problem on one field", {{f.vts, nullptr}, {f.vts, "a"}}, {true, true}},
      {"a repeat after another item", {{f.vts, "a"}, {f.vmg, "b"}, {f.vts, "a"}}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProblemList list;
    std::vector<bool> appended;
    for (const auto& [field, text] : c.added)
      appended.push_back(list.Add(text ? Problem(field, text) : std::make_unique<CCheckItem>(field)));
    EXPECT_EQ(appended, c.appended);
    EXPECT_EQ(list.GetCount(), std::count(c.appended.begin(), c.appended.end(), true));
  }
  CProblemList list;
  // A null item is refused, and no empty slot stays behind.
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_TRUE(list.IsEmpty());
}

TEST(ProblemListTest, FormatShowsTheFirstItemsAndMarksTheRest) {
  Fields f;
  struct Case {
    const char* name;
    int items;
    std::uint32_t n;
    const char* text;
  };
  // A line break stands between items, and before the mark when items are left out: 3 items with n
  // = 2 end in "two\n ... ". The mark depends on what is left over, so n = 0 gives it alone for 3
  // items and gives nothing for an empty list.
  const Case cases[] = {
      {"two of three", 3, 2, "DVD >> one\nVMG >> two\n ... "},
      {"all three", 3, 3, "DVD >> one\nVMG >> two\nVTS 1 >> three"},
      {"more asked than held", 3, 5, "DVD >> one\nVMG >> two\nVTS 1 >> three"},
      {"none of three", 3, 0, " ... "},
      {"none of none", 0, 0, ""},
      {"one asked of none", 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProblemList list;
    const std::pair<CFieldRef, const char*> items[] = {{f.root, "one"}, {f.vmg, "two"}, {f.vts, "three"}};
    for (int i = 0; i < c.items; ++i) list.Add(Problem(items[i].first, items[i].second));
    EXPECT_EQ(list.Format(c.n), c.text);
  }
}

TEST(ProblemListTest, AWalkOverTheDiscStartsFromAnEmptyList) {
  Fields f;
  CProblemList list;
  // This item goes in before the walk, so an empty list afterwards shows that Accept cleared it;
  // the visitor below overrides nothing and adds no item of its own.
  list.Add(Problem(f.vts, "left over"));
  struct NothingFound : CDvdVisitor {
  } visitor;
  EXPECT_FALSE(f.dvd.Accept(visitor, &list));
  EXPECT_TRUE(list.IsEmpty());
}
