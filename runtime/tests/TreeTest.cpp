// The ordered containers' own promises: empty trees, stepping at the ends, balance under sorted
// input, equal keys, swap, copies, node storage and value lifetimes, intrusive moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TreeCheck.h"
#include "runtime/IntrusiveTree.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"

namespace {

// Builds a node comparator that reads an int `offset` bytes past each node's start, so the checker
// needs no node type. The offset is captured by value, so the lambda can outlive this call.
auto intLess(size_t offset) {
  return [offset](tree_node_base const* a, tree_node_base const* b) {
    return *reinterpret_cast<int const*>(reinterpret_cast<char const*>(a) + offset) <
           *reinterpret_cast<int const*>(reinterpret_cast<char const*>(b) + offset);
  };
}

// Hands the checker the header, the expected count and a comparator at the tree's own key offset.
// The key must be an int, because the comparator reads its bytes as one.
template <class C>
::testing::AssertionResult validInts(C const& c) {
  return tree_check::valid(c.base().header(), c.size(), intLess(c.base().key_offset()));
}

// Collects keys by walking the iterators, so the result shows iteration order and would reveal a
// skipped or repeated node.
template <class C>
std::vector<int> keys(C const& c) {
  std::vector<int> out;
  for (auto const& e : c)
    out.push_back(e.key);
  return out;
}

TEST(Tree, EmptyTreeBeginsAtEndAndFindsNothing) {
  map<int, int> m;
  EXPECT_TRUE(m.begin() == m.end());
  // The header stands in for both extremes while there are no nodes, which is why begin() equals
  // end().
  EXPECT_EQ(m.base().leftmost(), m.base().header());
  EXPECT_EQ(m.base().rightmost(), m.base().header());
  EXPECT_TRUE(m.find(1) == m.end());
  EXPECT_FALSE(m.erase(1));
  m.clear();
  EXPECT_TRUE(validInts(m));
  int k = 1;
  // The untyped base takes the key by address and answers with its own end position when the key
  // is absent.
  EXPECT_EQ(m.base().find(&k), m.base().end());
  EXPECT_EQ(m.base().count(&k), 0u);
}

TEST(Tree, StepsAroundTheEnds) {
  map<int, int> m;
  for (int k : {5, 1, 9, 3})
    m.insert(k, k * 10);
  // Stepping back from end must land on the greatest key, 9, and stepping forward again must
  // return to end.
  auto last = --m.end();
  EXPECT_EQ(last->key, 9);
  EXPECT_TRUE(++last == m.end());
  EXPECT_EQ((--m.end())->value, 90);
  EXPECT_EQ(keys(m), (std::vector<int>{1, 3, 5, 9}));

  // A one-node tree: the root is both ends.
  map<int, int> one;
  one[7] = 1;
  EXPECT_EQ((--one.end())->key, 7);
  EXPECT_TRUE(++one.begin() == one.end());
}

TEST(Tree, AscendingInsertionStaysBalanced) {
  // Runs once with plain inserts and once with end() as the hint, which is the right place for
  // each key of a rising sequence.
  for (bool hinted : {false, true}) {
    set<int> s;
    for (int k = 1; k <= 1000; ++k) {
      if (hinted)
        s.insert(s.end(), k);
      else
        s.insert(k);
    }
    // Asserted rather than expected, so a broken tree ends the test before its height is measured.
    ASSERT_TRUE(validInts(s));
    // A red-black tree of n nodes is at most 2*log2(n+1) high. For 1000 nodes that is about 19.9,
    // while a tree degenerated into a chain would be near 1000.
    EXPECT_LE(tree_check::height(s.base().root()), 2 * std::log2(1000 + 1));
    EXPECT_EQ(s.size(), 1000u);
  }
}

TEST(Tree, EqualKeysUniqueAndEqualInsertion) {
  multimap<int, int> m;
  m.insert(4, 1);
  m.insert(2, 0);
  // The base offers unique insertion on the same nodes, although the multimap's own insert accepts
  // equal keys.
  tree_base& t = m.base();
  // Unique insertion of a present key hands back the present node and changes nothing.
  int key = 4;
  tree_insert_result r = t.insert_unique(&key, &decltype(m)::factory, nullptr);
  EXPECT_FALSE(r.inserted);
  using Node = decltype(m)::node;
  // The value 1 identifies the node as the one made by the first insert(4, 1).
  EXPECT_EQ(static_cast<Node*>(r.node)->value, 1);
  EXPECT_EQ(m.size(), 2u);
  // Equal insertion goes behind the present ones.
  m.insert(4, 2);
  m.insert(4, 3);
  std::vector<int> values;
  for (auto const& e : m)
    values.push_back(e.value);
  // Key 2 comes first with value 0, then the three nodes of key 4 in the order they were inserted:
  // 1, 2, 3.
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(m.count(4), 3u);
  EXPECT_EQ(t.count(&key), 3u);
  // Erasing by key takes one of them, the first.
  EXPECT_TRUE(t.erase_key(&key, &decltype(m)::destroyer));
  EXPECT_EQ(m.count(4), 2u);
  // The node with value 1 is gone, so find now stops at the next oldest of the equal keys, value
  // 2.
  EXPECT_EQ(m.find(4)->value, 2);
  EXPECT_TRUE(validInts(m));
}

// A tree's outermost links point at the header of its own container. A swap must therefore
// redirect them as well as exchange the header's contents, or each tree would still lead into the
// other container.
TEST(Tree, SwapLeavesBothHeadersConsistent) {
  map<int, int> empty, full;
  for (int k = 0; k < 20; ++k)
    full[k] = k;
  empty.swap(full);
  EXPECT_TRUE(validInts(empty));
  EXPECT_TRUE(validInts(full));
  // The side that received no nodes must point at its own header, not at the one it swapped with.
  EXPECT_EQ(full.base().leftmost(), full.base().header());
  EXPECT_EQ(full.base().rightmost(), full.base().header());
  EXPECT_EQ(empty.size(), 20u);
  EXPECT_EQ(empty.base().root()->parent(), empty.base().header());
  full.swap(empty);
  EXPECT_EQ(full.size(), 20u);
  EXPECT_TRUE(validInts(full));
  EXPECT_TRUE(validInts(empty));
}

TEST(Tree, CopyKeepsOrderShapeAndColours) {
  map<int, int> m;
  // 211 is prime, so multiplying by 37 gives 200 distinct keys in scattered order: 0, 37, 74, 111,
  // 148, 185, 11 and so on.
  for (int k = 0; k < 200; ++k)
    m[(k * 37) % 211] = k;
  map<int, int> copy(m);
  EXPECT_TRUE(validInts(copy));
  EXPECT_TRUE(tree_check::sameShape(copy.base().root(), m.base().root()));
  EXPECT_EQ(keys(copy), keys(m));

  // Assigning a map to itself through an alias must keep the nodes. An unchanged root address
  // shows that the tree was not cleared and rebuilt.
  tree_node_base* rootBefore = m.base().root();
  auto& self = m;
  m = self;
  EXPECT_EQ(m.base().root(), rootBefore);
  EXPECT_EQ(m.size(), 200u);

  map<int, int> assigned;
  // Gives the target a node of its own, so the assignment has old contents to replace. Key 1000
  // does not occur in m.
  assigned[1000] = 1;
  assigned = m;
  EXPECT_TRUE(tree_check::sameShape(assigned.base().root(), m.base().root()));
  assigned = map<int, int>();
  EXPECT_TRUE(assigned.empty());
  EXPECT_TRUE(validInts(assigned));
}

// A value that counts its constructions and destructions.
struct Counted {
  // All instances share these counters, so a test resets them before it makes its first value.
  static inline int made = 0, destroyed = 0;
  int v = 0;
  Counted() { ++made; }
  Counted(int x) : v(x) { ++made; }
  // Declaring the copy constructor suppresses an implicit move constructor, so a value passed on
  // as an rvalue is also counted as a copy.
  Counted(Counted const& o) : v(o.v) { ++made; }
  ~Counted() { ++destroyed; }
};

TEST(Tree, ValuesAreMadeOnceAndDieOnce) {
  Counted::made = Counted::destroyed = 0;
  {
    map<int, Counted> m;
    m[1].v = 10;  // absent: one node, one default value
    m[1].v += 1;  // present: the same value
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m[1].v, 11);
    // Four subscripts of key 1 have made one value between them; the lookups of a present key made
    // no temporary.
    EXPECT_EQ(Counted::made, 1);
    EXPECT_TRUE(m.insert(2, Counted(20)).inserted);
    // A refused insert leaves the stored 20 in place. Its temporary argument is still counted in
    // `made`, so later checks compare against a snapshot.
    EXPECT_FALSE(m.insert(2, Counted(21)).inserted);
    EXPECT_EQ(m.get(2)->v, 20);
    EXPECT_EQ(m.get(3), nullptr);
    int before = Counted::made;
    map<int, Counted> copy(m);
    // Two nodes are copied, with one construction each and no temporaries.
    EXPECT_EQ(Counted::made, before + 2);
    int destroyedBefore = Counted::destroyed;
    m.erase(m.begin());
    EXPECT_EQ(Counted::destroyed, destroyedBefore + 1);
    copy = m;
    EXPECT_EQ(copy.size(), 1u);
  }
  // Read after the scope has closed, so the values destroyed along with both maps are included.
  EXPECT_EQ(Counted::made, Counted::destroyed);
}

TEST(Tree, KeysSitRightBehindTheLinkWordsAtTheirAlignment) {
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((map<char, char>().base().key_offset()), sizeof(tree_node_base));
  EXPECT_EQ((map<int64_t, char>().base().key_offset()), sizeof(tree_node_base));
  EXPECT_EQ((map<double, int>().base().key_offset()), sizeof(tree_node_base));
  EXPECT_EQ((set<uint32_t>().base().key_offset()), sizeof(tree_node_base));
  EXPECT_EQ(tree_key_offset<long double>(), 32u);
}

TEST(Tree, ByteStringKeysOrderByTheirOrder) {
  // A record order handed in at construction decides iteration, here descending.
  struct Descending {
    // Swapping the operands reverses the order: "c" goes before "b" because "b" < "c".
    bool operator()(std::string const& a, std::string const& b) const { return b < a; }
  };
  map<std::string, int, Descending> m;
  m["a"] = 1;
  m["c"] = 3;
  m["b"] = 2;
  std::vector<std::string> got;
  for (auto const& e : m)
    got.push_back(e.key);
  EXPECT_EQ(got, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Tree, StringKeysInsertOnceAndOrderBySignedBytes) {
  map<string, int> m;
  // Subscripting an absent key inserts it with a zero value, so even this check adds a node.
  EXPECT_EQ(m["name"], 0);
  EXPECT_EQ(m.size(), 1u);
  m["name"] = 5;
  EXPECT_EQ(m["name"], 5);
  EXPECT_EQ(m.size(), 1u);
  m["A"] = 1;
  // The hex escape ends at the 't', which is not a hex digit. The first byte is -61 when signed,
  // against 65 for 'A' and 110 for 'n'.
  m["\xC3\xA9t\xC3\xA9"] = 2;
  std::vector<int> order;
  for (auto const& e : m)
    order.push_back(e.value);
  // 0xC3 is negative as a signed byte, so it orders before 'A'.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 5}));
  EXPECT_TRUE(m.erase(string("A")));
  EXPECT_EQ(m.size(), 2u);
}

TEST(IntrusiveTree, AnObjectThatDiesLeavesItsTree) {
  struct Entry : intrusive_tree_link<> {
    int key = 0;
  };
  struct Order {
    bool operator()(Entry const& a, Entry const& b) const { return a.key < b.key; }
  };
  intrusive_set<Entry, Order> s;
  // Declared after the set, so it is destroyed first and can still unlink itself from a living
  // tree.
  Entry a;
  a.key = 1;
  s.insert_unique(&a);
  {
    // The set links the object itself, so b has to leave the tree when its scope ends, or the set
    // would keep a pointer to a dead local.
    Entry b;
    b.key = 2;
    s.insert_unique(&b);
    EXPECT_EQ(s.size(), 2u);
  }
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.last(), &a);
}

TEST(TreeDeathTest, InsertNodeWithoutParentStops) {
  map<int, int> m;
  // This node is made outside the tree and is not linked into it, so the test has to destroy it
  // itself at the end.
  tree_node_base* z = decltype(m)::create(1);
  // The death statement runs in a child process, so the map here stays as it was. The first call
  // lacks the parent y, the second the node z.
  EXPECT_DEATH(m.base().insert_node(nullptr, nullptr, z), "y && z");
  EXPECT_DEATH(m.base().insert_node(nullptr, m.base().header(), nullptr), "y && z");
  decltype(m)::destroyer(z);
}

struct Timerish : intrusive_tree_link<> {
  unsigned due = 0;
  int id = 0;
};
// The mixed overloads let a bare due value be looked up without building a Timerish: element
// before key for a lower bound, key before element for an upper bound.
struct DueOrder {
  bool operator()(Timerish const& a, Timerish const& b) const { return a.due < b.due; }
  bool operator()(Timerish const& a, unsigned k) const { return a.due < k; }
  bool operator()(unsigned k, Timerish const& b) const { return k < b.due; }
};
using TimerSet = intrusive_set<Timerish, DueOrder>;

TEST(IntrusiveTree, ReinsertingMovesAndUnlinkOfDetachedDoesNothing) {
  // Declared before the sets, so the elements outlive them.
  Timerish t[4];
  TimerSet s;
  for (int i = 0; i < 4; ++i) {
    t[i].id = i;
    t[i].due = unsigned(10 * i);
    s.insert_equal(&t[i]);
  }
  // Re-inserting a queued element moves it without duplicating it.
  t[0].due = 25;
  // Changing `due` on a linked element leaves it out of order until this call moves it, so no
  // lookup may come between the two.
  s.insert_equal(&t[0]);
  EXPECT_EQ(s.size(), 4u);
  std::vector<int> order;
  for (Timerish* x = s.first(); x; x = s.next(x))
    order.push_back(x->id);
  // The due values are now 10, 20, 25 and 30, which belong to ids 1, 2, 0 and 3.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
  // Equal keys keep insertion order.
  t[1].due = 25;
  s.insert_equal(&t[1]);
  EXPECT_EQ(s.lower_bound(25u)->id, 0);
  EXPECT_EQ(s.count(25u), 2u);
  // The upper bound passes both elements due at 25 and stops at the one due at 30, id 3.
  EXPECT_EQ(s.upper_bound(25u)->id, 3);

  // Unlinking names no set, yet the size of s drops: the element finds its tree through its own
  // link.
  TimerSet::unlink(&t[2]);
  EXPECT_FALSE(TimerSet::linked(&t[2]));
  EXPECT_EQ(s.size(), 3u);
  TimerSet::unlink(&t[2]);  // already out: nothing
  EXPECT_EQ(s.size(), 3u);

  // Copying an object does not copy its place in the tree.
  Timerish copy = t[3];
  // A copied link would claim a place that the neighbouring nodes do not know about.
  EXPECT_FALSE(TimerSet::linked(&copy));
  EXPECT_TRUE(TimerSet::linked(&t[3]));

  // Moving an element into another tree takes it out of the first.
  TimerSet other;
  other.insert_unique(&t[3]);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(other.first(), &t[3]);
  // Stepping back from null gives the last element. Two elements due at 25 remain, and t[1] was
  // inserted after t[0].
  EXPECT_EQ(s.prev(nullptr), &t[1]);
}

TEST(IntrusiveTree, InsertNodeLinksWhereTheCallerSays) {
  Timerish t[3];
  TimerSet s;
  t[0].due = 5;
  t[1].due = 9;
  t[2].due = 1;
  // object_of takes a non-const node, hence the casts; the comparison only reads.
  auto less = [](tree_node_base const* a, tree_node_base const* b) {
    return TimerSet::object_of(const_cast<tree_node_base*>(a))->due <
           TimerSet::object_of(const_cast<tree_node_base*>(b))->due;
  };
  intrusive_tree& tree = s.tree();
  tree.insert_node(less, nullptr, tree.end(), TimerSet::link_of(&t[0]));        // the empty tree: the root
  // With a null second argument the comparison picks the side: 9 is not less than 5, so the node
  // goes right.
  tree.insert_node(less, nullptr, tree.rightmost(), TimerSet::link_of(&t[1]));  // right of 5
  // A non-null second argument forces the left side, so the caller must already know that 1
  // belongs before 5.
  tree.insert_node(less, tree.leftmost(), tree.leftmost(), TimerSet::link_of(&t[2]));  // asked left
  EXPECT_TRUE(tree_check::valid(&tree.header(), tree.size(), less));
  std::vector<unsigned> order;
  for (Timerish* x = s.first(); x; x = s.next(x))
    order.push_back(x->due);
  EXPECT_EQ(order, (std::vector<unsigned>{1, 5, 9}));
}

TEST(IntrusiveTree, DestroyingTheTreeDetachesItsNodes) {
  Timerish t[3];
  {
    TimerSet s;
    // All three are due at 0, so they are equal keys and need insert_equal to be accepted
    // together.
    for (auto& x : t)
      s.insert_equal(&x);
  }
  // The elements outlive the set, so their links must be cleared, or their own destructors would
  // reach into a tree that is gone.
  for (auto& x : t)
    EXPECT_FALSE(TimerSet::linked(&x));
}

}  // namespace
