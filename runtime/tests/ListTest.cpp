// list_base, list<T> and intrusive_list: ring invariants, owned values, splicing, reversing.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/Alloc.h"
#include "runtime/List.h"

namespace {

// Exercises the rings behind the owning list<T> and the intrusive_list, whose links sit inside the
// caller's own objects. In both, the end is a sentinel node, and an empty ring is the sentinel
// linked to itself. The helpers that collect values follow next only, so tests that relink nodes
// also call expectRing to catch a stale prev. Allocation counts show the difference in ownership:
// list<T> allocates its sentinel and nodes and must free them, while intrusive_list must allocate
// nothing.
template <class T>
std::vector<T> items(list<T> const& l) {
  std::vector<T> out;
  for (T const& v : l)
    out.push_back(v);
  return out;
}

// Walks the ring both ways and checks that every prev mirrors a next.
void expectRing(list_node const* sentinel) {
  list_node const* n = sentinel;
  do {
    // This check also bounds the walk: a ring that closed on some node other than the sentinel
    // would give that node two predecessors, and its prev can match only one. A failed ASSERT
    // returns at once, before a broken link is followed further.
    ASSERT_EQ(n->next->prev, n);
    n = n->next;
  } while (n != sentinel);
}

TEST(List, NewListIsEmpty) {
  list<int> l;
  EXPECT_EQ(l.size(), 0u);
  EXPECT_TRUE(l.begin() == l.end());
  intrusive_list il;
  EXPECT_EQ(il.size(), 0u);
  EXPECT_EQ(il.first(), il.sentinel());
}

TEST(List, OwnedNodesAreAllocatedAndFreed) {
  AllocProbe probe;
  {
    list<int> l;  // the sentinel
    for (int i = 0; i < 5; ++i)
      l.push_back(i);
    // Five values and the sentinel.
    EXPECT_EQ(probe.live(), 6);
    l.erase(++l.begin());
    EXPECT_EQ(probe.live(), 5);
    EXPECT_EQ(items(l), (std::vector<int>{0, 2, 3, 4}));
  }
  EXPECT_EQ(probe.live(), 0);
}

TEST(List, NthCountsTheStepsLeft) {
  list_base base;
  list_node nodes[3];
  for (list_node& n : nodes)
    list_base::link_before(base.sentinel(), &n);
  EXPECT_EQ(base.size(), 3u);
  unsigned n = 5;
  // nth takes its argument by reference and counts it down. Of 5 steps, three pass the nodes and
  // reach the sentinel, where it stops with 2 left.
  EXPECT_EQ(base.nth(n), base.sentinel());
  EXPECT_EQ(n, 2u);
  n = 1;
  EXPECT_EQ(base.nth(n), &nodes[1]);
  EXPECT_EQ(n, 0u);
  list_base::unlink_range(&nodes[0], base.sentinel());  // nodes[] are not the list's to free
  EXPECT_TRUE(base.empty());
}

TEST(List, Reverse) {
  list<int> l;
  l.reverse();
  EXPECT_TRUE(l.empty());
  for (int i = 1; i <= 3; ++i)
    l.push_back(i);
  l.reverse();
  EXPECT_EQ(items(l), (std::vector<int>{3, 2, 1}));
  expectRing(l.end().node_ptr());
}

TEST(List, SpliceCases) {
  struct Case {
    char const* name;
    // For b, -2 means index 1 and -4 means index 3, which is its end.
    int position;     // index in a (size = end), or -1 - index in b
    int first, last;  // range in a
    std::vector<int> a, b;
  };
  // a starts 0..4, b starts 10..12; ranges are taken from a.
  Case cases[] = {
      {"onto its own end position", 3, 1, 3, {0, 1, 2, 3, 4}, {10, 11, 12}},
      {"empty range", 0, 2, 2, {0, 1, 2, 3, 4}, {10, 11, 12}},
      {"to the front", 0, 3, 5, {3, 4, 0, 1, 2}, {10, 11, 12}},
      {"to the back", 5, 0, 2, {2, 3, 4, 0, 1}, {10, 11, 12}},
      {"into another list", -2, 1, 4, {0, 4}, {10, 1, 2, 3, 11, 12}},
      {"whole list into another's end", -4, 0, 5, {}, {10, 11, 12, 0, 1, 2, 3, 4}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    list<int> a, b;
    for (int i = 0; i < 5; ++i)
      a.push_back(i);
    for (int i = 10; i < 13; ++i)
      b.push_back(i);
    auto at = [](list<int>& l, int index) {
      auto it = l.begin();
      for (int i = 0; i < index; ++i)
        ++it;
      return it;
    };
    auto position = c.position >= 0 ? at(a, c.position) : at(b, -1 - c.position);
    // The range is half open: 1 to 3 moves the values 1 and 2. In the first case the position
    // equals the end of the range, so those values are already in place and the order must not
    // change. The call is made on a, the source, even when the position lies in b.
    a.splice(position, at(a, c.first), at(a, c.last));
    EXPECT_EQ(items(a), c.a);
    EXPECT_EQ(items(b), c.b);
    expectRing(a.end().node_ptr());
    expectRing(b.end().node_ptr());
  }
}

TEST(List, ErasingARangeDetachesItBeforeDestroying) {
  // Each value's destructor counts the list it belonged to: the range must already be gone.
  struct Watcher {
    list<Watcher>* owner;
    std::vector<unsigned>* seen;
    Watcher(list<Watcher>* o, std::vector<unsigned>* s) : owner(o), seen(s) {}
    Watcher(Watcher const&) = default;
    ~Watcher() {
      if (seen)
        seen->push_back(owner->size());
    }
  };
  std::vector<unsigned> seen;
  list<Watcher> l;
  // The watchers start with a null seen, so the temporaries and copies destroyed while filling the
  // list record nothing; recording is switched on once all four are in place.
  for (int i = 0; i < 4; ++i)
    l.push_back(Watcher(&l, nullptr));
  for (Watcher& w : l)
    w.seen = &seen;
  auto first = ++l.begin();
  auto last = first;
  ++last;
  ++last;
  l.erase(first, last);
  // Both destructors see the two remaining values. Unlinking and destroying one node at a time
  // would record 3 and then 2.
  EXPECT_EQ(seen, (std::vector<unsigned>{2, 2}));
  seen.clear();
  l.clear();
  EXPECT_EQ(seen, (std::vector<unsigned>{0, 0}));
}

TEST(List, CopySwapAndMove) {
  list<int> a;
  a.push_back(1);
  a.push_back(2);
  list<int> b(a);
  // Changing the copy before the swap shows that the two lists do not share nodes.
  b.push_back(3);
  a.swap(b);
  EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(items(b), (std::vector<int>{1, 2}));
  list<int> c(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(items(c), (std::vector<int>{1, 2, 3}));
  // Assignment replaces the three values c held rather than adding to them.
  c = b;
  EXPECT_EQ(items(c), (std::vector<int>{1, 2}));
}

struct Item {
  intrusive_node link;
  int value;
};

std::vector<int> values(intrusive_list const& l) {
  std::vector<int> out;
  // The sentinel is not inside an Item, so the loop has to stop before converting it; every other
  // node must be the link of one.
  for (list_node* n = l.first(); n != l.sentinel(); n = n->next)
    out.push_back(reinterpret_cast<Item*>(reinterpret_cast<char*>(n) - offsetof(Item, link))->value);
  return out;
}

TEST(IntrusiveList, PushBackMovesBetweenLists) {
  Item a{{}, 1}, b{{}, 2}, c{{}, 3};
  intrusive_list one, two;
  one.push_back(&a.link);
  one.push_back(&b.link);
  one.push_back(&c.link);
  // b is still linked into one here; push_back takes it out of there first, so the caller need not
  // unlink it.
  two.push_back(&b.link);
  EXPECT_EQ(values(one), (std::vector<int>{1, 3}));
  EXPECT_EQ(values(two), (std::vector<int>{2}));
  // Pushing a list's own sentinel must change nothing.
  one.push_back(one.sentinel());
  EXPECT_EQ(values(one), (std::vector<int>{1, 3}));
  one.push_back(&a.link);  // already in it: to the back
  EXPECT_EQ(values(one), (std::vector<int>{3, 1}));
  expectRing(one.sentinel());
}

TEST(IntrusiveList, UnlinkAndClearLeaveNodesSelfLinked) {
  Item a{{}, 1}, b{{}, 2}, lone{{}, 9};
  intrusive_list l;
  l.push_back(&a.link);
  l.push_back(&b.link);
  intrusive_list::unlink(&lone.link);  // harmless when alone
  EXPECT_FALSE(lone.link.linked());
  EXPECT_EQ(values(l), (std::vector<int>{1, 2}));
  intrusive_list::unlink(&a.link);
  EXPECT_FALSE(a.link.linked());
  EXPECT_EQ(values(l), (std::vector<int>{2}));
  l.push_back(&a.link);
  // Clearing has to relink each node to itself, not just reset the sentinel, or a and b would keep
  // pointing at each other and at the list.
  l.clear();
  EXPECT_FALSE(a.link.linked());
  EXPECT_FALSE(b.link.linked());
  EXPECT_TRUE(l.empty());
}

TEST(IntrusiveList, NodesLeaveWhenDestroyedAndTheListNeverAllocates) {
  AllocProbe probe;
  intrusive_list l;
  Item keep{{}, 1};
  l.push_back(&keep.link);
  {
    // Leaving the scope destroys the Item, and its link takes itself out of l.
    Item gone{{}, 2};
    l.push_back(&gone.link);
    EXPECT_EQ(l.size(), 2u);
  }
  EXPECT_EQ(values(l), (std::vector<int>{1}));
  {
    intrusive_list shortLived;
    // Declared after the list, so it is destroyed first and unlinks itself; only keep, moved here
    // from l, is left for the list's destructor to release.
    Item moved{{}, 3};
    shortLived.push_back(&moved.link);
    shortLived.push_back(&keep.link);
  }  // its destructor leaves `keep` self-linked, not pointing into a dead sentinel
  EXPECT_FALSE(keep.link.linked());
  // The probe was set up before the list, so this covers its construction too.
  EXPECT_EQ(probe.allocs(), 0u);
}

}  // namespace
