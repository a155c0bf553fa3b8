/*
 * Drives TreeCursor over small trees built by hand, to check both its walks and the faults it
 * reports on malformed shapes. HandTree serves nodes from a map by reference number, starting at
 * node 1, and the cursor asks it for nodes as it descends. Errors reach the test through the fault
 * string handed to the cursor, since First and Next answer only whether they stand on an entry.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rdd/detail/IndexTree.h"

namespace {

using rdd::detail::KeyDesc;
using rdd::detail::Node;

// Nodes made by hand, for shapes no writer produces.
class HandTree : public rdd::detail::NodeReader {
 public:
  // With bTree set, interior keys are entries with record numbers of their own; otherwise they
  // only guide the descent, and the tests give them record 0. maxEntries is the entry count the
  // cursor is told to expect.
  HandTree(bool bTree, uint64_t maxEntries) : bTree_(bTree), maxEntries_(maxEntries) {}
  std::map<uint64_t, Node> nodes;
  uint64_t Root() const override { return 1; }
  bool InteriorEntries() const override { return bTree_; }
  bool Read(uint64_t ref, Node& node, std::string* error) const override {
    auto it = nodes.find(ref);
    // An unlisted reference stands in for an unreadable node; its message has to come through in
    // the cursor's fault.
    if (it == nodes.end()) {
      *error = "no node " + std::to_string(ref);
      return false;
    }
    node = it->second;
    return true;
  }
  uint64_t MaxEntries() const override { return maxEntries_; }
  const std::string& FileName() const override { return name_; }

 private:
  bool bTree_;
  uint64_t maxEntries_;
  std::string name_ = "HAND.CDX";
};

const KeyDesc kDesc{rdd::detail::Format::Cdx, 'C', 1, 0};

// Every interior node's two children are the same node: 21 nodes yield 2^20 entries.
TEST(IndexTree, SharedChildrenEndTheWalkWithAFault) {
  // The tree claims at most 100 entries, yet 20 doubling levels lead to the leaf 2^20 times.
  HandTree tree(false, 100);
  for (uint64_t level = 1; level <= 20; ++level) {
    tree.nodes[level] = Node{{"Z", "Z"}, {0, 0}, {level + 1, level + 1}};
  }
  tree.nodes[21] = Node{{"A", "B"}, {1, 2}, {}};
  std::string fault;
  rdd::detail::TreeCursor cursor(tree, kDesc, &fault);
  size_t steps = 0;
  // The bound lies above the full walk, so a cursor that fails to stop early still ends and is
  // caught by the step check below.
  for (bool ok = cursor.First(); ok && steps < 10000000; ok = cursor.Next()) ++steps;
  EXPECT_LT(steps, 10000u);
  EXPECT_NE(fault.find("HAND.CDX"), std::string::npos) << fault;
}

struct ShapeCase {
  const char* name;
  bool bTree;
  std::map<uint64_t, Node> nodes;
  const char* fault;  // part of the expected message
};

// Each walk must end in a fault containing the case's text. In the missing node case, the root's
// key M stands between child 2, which reads well, and child 9, which is not in the map.
TEST(IndexTree, MalformedShapesAreFaults) {
  const ShapeCase cases[] = {
      {"child is an ancestor",
       false,
       {{1, Node{{"Z"}, {0}, {2}}}, {2, Node{{"Z"}, {0}, {1}}}},
       "too deep"},
      {"leaves at different depths",
       false,
       {{1, Node{{"B", "Z"}, {0, 0}, {2, 3}}},
        {2, Node{{"A"}, {1}, {}}},
        {3, Node{{"Z"}, {0}, {4}}},
        {4, Node{{"Z"}, {2}, {}}}},
       "different depths"},
      {"empty leaf below the root",
       false,
       {{1, Node{{"B", "Z"}, {0, 0}, {2, 3}}}, {2, Node{{"A"}, {1}, {}}}, {3, Node{}}},
       "empty"},
      {"missing node",
       true,
       {{1, Node{{"M"}, {5}, {2, 9}}}, {2, Node{{"A"}, {1}, {}}}},
       "no node 9"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandTree tree(c.bTree, 1000);
    tree.nodes = c.nodes;
    std::string fault;
    rdd::detail::TreeCursor cursor(tree, kDesc, &fault);
    size_t steps = 0;
    // The cap of 100 steps keeps a cursor that misses the damage from looping forever; the fault
    // check then fails instead.
    for (bool ok = cursor.First(); ok && steps < 100; ok = cursor.Next()) ++steps;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

// A B-tree yields interior keys between their children, both ways.
TEST(IndexTree, BTreeInteriorKeysAreEntriesInOrder) {
  HandTree tree(true, 1000);
  // Two keys separate three children, and record numbers follow key order, so a correct walk gives
  // 1 to 9.
  tree.nodes[1] = Node{{"D", "H"}, {4, 8}, {2, 3, 4}};
  tree.nodes[2] = Node{{"A", "B", "C"}, {1, 2, 3}, {}};
  tree.nodes[3] = Node{{"E", "F", "G"}, {5, 6, 7}, {}};
  tree.nodes[4] = Node{{"I"}, {9}, {}};
  std::string fault;
  rdd::detail::TreeCursor cursor(tree, kDesc, &fault);
  std::vector<uint32_t> forward, backward;
  for (bool ok = cursor.First(); ok; ok = cursor.Next()) forward.push_back(cursor.Recno());
  for (bool ok = cursor.Last(); ok; ok = cursor.Prev())
    backward.insert(backward.begin(), cursor.Recno());
  const std::vector<uint32_t> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(forward, all);
  EXPECT_EQ(backward, all);
  struct Bound {
    const char* probe;
    bool upper;
    uint32_t recno;  // 0: past the end
  };
  // Without upper, Bound finds the first entry not below the probe; with it, the first entry
  // above. "D" gives 4 in the root, or 5 at the start of node 3; "C" upper must climb from the end
  // of node 2 to the root's 4.
  const Bound bounds[] = {{"D", false, 4}, {"D", true, 5},  {"C", true, 4}, {"H", true, 9},
                          {"I", true, 0},  {"0", false, 1}, {"G", false, 7}};
  for (const Bound& b : bounds) {
    rdd::detail::Probe p{b.probe, true};
    bool on = cursor.Bound(p, b.upper);
    EXPECT_EQ(on ? cursor.Recno() : 0u, b.recno) << b.probe << (b.upper ? " upper" : "");
  }
  // Running off either end, or finding no entry for a bound, must not count as a fault.
  EXPECT_TRUE(fault.empty()) << fault;
}

}  // namespace
