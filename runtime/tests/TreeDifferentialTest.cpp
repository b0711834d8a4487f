// Random operation sequences on tree_base (through its untyped interface and through the typed
// containers) and on intrusive_tree, compared after every step with std::multimap / std::set
// and checked against the red-black invariants.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TreeCheck.h"
#include "runtime/IntrusiveTree.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"

namespace {

// Names the seed and step of a failure; cheaper than a SCOPED_TRACE on every step.
struct Step {
  // Meant to be built at the top of a loop body. A failed ASSERT returns from the function, and
  // the destructor runs on the way out, when seed and step are still known.
  Step(unsigned seed, int step) : seed_(seed), step_(step) {}
  ~Step() {
    // The fatal-failure flag stays set for the rest of the test, so the destructors of later steps
    // see it too. The counter moves past 0 at the first report and silences them; && leaves it
    // alone while nothing has failed.
    if (::testing::Test::HasFatalFailure() && !reported_++)
      ADD_FAILURE() << "seed " << seed_ << " step " << step_;
  }
  unsigned seed_;
  int step_;
  // Shared by the whole program, so one report is made in all, not one per test or seed.
  static inline int reported_ = 0;
};

using Contents = std::vector<std::pair<int, int>>;  // key, serial, in iteration order
using Model = std::multimap<int, int>;

// A node for the untyped interface: {links, key, serial}.
struct RawNode {
  // Must stay the first member: raw() and rawCopier cast between a pointer to the link and a
  // pointer to the whole node.
  tree_node_base link;
  int key;
  int serial;
};
// Raised by rawFactory and rawCopier, lowered by rawDestroyer. A leaked node leaves it above 0 at
// the end of the test.
int liveRawNodes = 0;

RawNode* raw(tree_node_base* n) {
  return reinterpret_cast<RawNode*>(n);
}
// The tree passes pointers to the keys, not to the nodes. RawImpl builds its tree with no
// comparator argument, so `arg` has to arrive as 0.
bool rawLess(uintptr_t arg, void const* a, void const* b) {
  EXPECT_EQ(arg, 0u);
  return *static_cast<int const*>(a) < *static_cast<int const*>(b);
}
// Copies both ints out of the caller's variables, since RawImpl passes the addresses of its own
// parameters, which are gone once the insertion returns.
tree_node_base* rawFactory(void const* key, void const* value) {
  ++liveRawNodes;
  auto* n =
      new RawNode{{0, nullptr, nullptr}, *static_cast<int const*>(key), *static_cast<int const*>(value)};
  return &n->link;
}
// The copied link still holds the source node's pointers and colour, so it means nothing until the
// tree has relinked the node. The copy step of runDifferential checks the resulting parent links.
tree_node_base* rawCopier(tree_node_base const* n) {
  ++liveRawNodes;
  return &(new RawNode(*reinterpret_cast<RawNode const*>(n)))->link;
}
void rawDestroyer(tree_node_base* n) {
  --liveRawNodes;
  delete raw(n);
}

// The untyped tree_base with the node functions above.
class RawImpl {
 public:
  // The tree knows its keys by their byte offset within the node, so this must be the offset of
  // the int that rawLess reads.
  explicit RawImpl(bool unique) : unique_(unique), tree_(&rawLess, offsetof(RawNode, key)) {}
  // Starts from an empty tree with the same comparator and clones the nodes into it, so that each
  // RawImpl owns its nodes and frees them in its own destructor.
  RawImpl(RawImpl const& other) : unique_(other.unique_), tree_(&rawLess, offsetof(RawNode, key)) {
    tree_.assign(other.tree_, &rawCopier, &rawDestroyer);
  }
  // The untyped tree does not know how its nodes were allocated, so the destroyer has to be passed
  // here as in every other call that may drop nodes.
  ~RawImpl() { tree_.clear(&rawDestroyer); }

  void insert(int k, int s) {
    if (unique_)
      tree_.insert_unique(&k, &rawFactory, &s);
    else
      tree_.insert_equal(&k, &rawFactory, &s);
  }
  void insertHint(size_t index, int k, int s) {
    tree_iterator_base pos = at(index);
    if (unique_)
      tree_.insert_unique_hint(pos, &k, &rawFactory, &s);
    else
      tree_.insert_equal_hint(pos, &k, &rawFactory, &s);
  }
  bool eraseKey(int k) { return tree_.erase_key(&k, &rawDestroyer); }
  // `index` must be below size(): at(size()) is end(), which has no element to erase.
  // runDifferential draws it below the model's size.
  void eraseAt(size_t index) { tree_.erase_node(at(index).node, &rawDestroyer); }
  void eraseRange(size_t first, size_t last) { tree_.erase_range(at(first), at(last), &rawDestroyer); }
  size_t lowerBound(int k) const { return indexOf(tree_.lower_bound(&k)); }
  size_t upperBound(int k) const { return indexOf(tree_.upper_bound(&k)); }
  size_t find(int k) const { return indexOf(tree_.find(&k)); }
  uint32_t count(int k) const { return tree_.count(&k); }
  void assign(RawImpl const& other) { tree_.assign(other.tree_, &rawCopier, &rawDestroyer); }
  void swap(RawImpl& other) { tree_.swap(other.tree_); }
  void clear() { tree_.clear(&rawDestroyer); }

  Contents contents() const {
    Contents c;
    for (tree_iterator_base it = tree_.begin(); it != tree_.end(); it.increment())
      c.emplace_back(raw(it.node)->key, raw(it.node)->serial);
    return c;
  }
  tree_node_base const* header() const { return tree_.header(); }
  uint32_t size() const { return tree_.size(); }

 private:
  // Counts from begin(), so `index` may run from 0 to size(), the last giving end(). Indices let
  // the driver name the same place in the tree and in the model, whose iterators have nothing in
  // common.
  tree_iterator_base at(size_t index) const {
    tree_iterator_base it = tree_.begin();
    while (index-- > 0)
      it.increment();
    return it;
  }
  // The inverse of at(): end() gives size(), which is how a failed lookup shows up. `pos` must
  // belong to this tree, or the loop has nothing to stop at.
  size_t indexOf(tree_iterator_base pos) const {
    size_t i = 0;
    for (tree_iterator_base it = tree_.begin(); it != pos; it.increment())
      ++i;
    return i;
  }

  bool unique_;
  tree_base tree_;
};

// The typed containers: map<int, int> for unique keys, multimap<int, int> for equal ones.
template <class Container>
class TypedImpl {
 public:
  static constexpr bool unique = !std::is_same_v<Container, multimap<int, int>>;
  // The flag is ignored because the container type settles whether keys are unique. The caller
  // must pass runDifferential a `unique` that agrees with it, or the model follows the other rule.
  explicit TypedImpl(bool) {}

  void insert(int k, int s) { c_.insert(k, s); }
  void insertHint(size_t index, int k, int s) { c_.insert(at(index), k, s); }
  bool eraseKey(int k) { return c_.erase(k); }
  void eraseAt(size_t index) { c_.erase(at(index)); }
  void eraseRange(size_t first, size_t last) { c_.erase(at(first), at(last)); }
  size_t lowerBound(int k) const { return indexOf(c_.lower_bound(k)); }
  size_t upperBound(int k) const { return indexOf(c_.upper_bound(k)); }
  size_t find(int k) const { return indexOf(c_.find(k)); }
  uint32_t count(int k) const { return c_.count(k); }
  void assign(TypedImpl const& other) { c_ = other.c_; }
  void swap(TypedImpl& other) { c_.swap(other.c_); }
  void clear() { c_.clear(); }

  Contents contents() const {
    Contents out;
    for (auto const& e : c_)
      out.emplace_back(e.key, e.value);
    return out;
  }
  tree_node_base const* header() const { return c_.base().header(); }
  uint32_t size() const { return c_.size(); }

 private:
  typename Container::const_iterator at(size_t index) const {
    auto it = c_.begin();
    while (index-- > 0)
      ++it;
    return it;
  }
  size_t indexOf(typename Container::const_iterator pos) const {
    size_t i = 0;
    for (auto it = c_.begin(); it != pos; ++it)
      ++i;
    return i;
  }

  Container c_;
};

// Reads the int key `offset` bytes past the start of each node, so one function serves both
// RawNode and the nodes of the typed containers.
bool nodeLessInt(tree_node_base const* a, tree_node_base const* b, size_t offset) {
  return *reinterpret_cast<int const*>(reinterpret_cast<char const*>(a) + offset) <
         *reinterpret_cast<int const*>(reinterpret_cast<char const*>(b) + offset);
}

template <class Impl>
::testing::AssertionResult valid(Impl const& impl, size_t keyOffset) {
  return tree_check::valid(
      impl.header(), impl.size(),
      [keyOffset](tree_node_base const* a, tree_node_base const* b) { return nodeLessInt(a, b, keyOffset); });
}

size_t indexIn(Model const& m, Model::const_iterator pos) {
  return size_t(std::distance(m.begin(), pos));
}

Contents contentsOf(Model const& m) {
  return Contents(m.begin(), m.end());
}

// Drives one implementation and the model through the same random operations.
template <class Impl>
void runDifferential(bool unique, unsigned seed, size_t keyOffset, int steps, int keyRange) {
  // The sequence of mt19937 is fixed by the standard and the draws are reduced by a plain
  // remainder, so a reported seed and step lead to the same operations on any platform.
  std::mt19937 rng(seed);
  // `n` must be above 0. Hence the + 1 where an index may also mean end(), and the test for an
  // empty model before drawing an element.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  Impl impl(unique), other(unique);
  // A multimap models the unique trees as well; the driver keeps its keys unique by testing
  // count() before each insertion.
  Model model, otherModel;
  int serial = 0;

  for (int step = 0; step < steps; ++step) {
    Step here(seed, step);
    int k = pick(keyRange);
    int op = pick(100);
    if (op < 30) {
      // The serial is used up even when a unique tree refuses the key. As contents() compares
      // serials too, a tree that overwrote the old entry would differ from the model.
      int s = serial++;
      impl.insert(k, s);
      if (!unique || model.count(k) == 0)
        model.emplace(k, s);
    } else if (op < 45) {
      // A hint anywhere: right ones are taken, wrong ones fall back to the plain insertion.
      size_t index = size_t(pick(int(model.size()) + 1));
      int s = serial++;
      impl.insertHint(index, k, s);
      // The model has not changed yet, so `index` still means the place that the tree was given as
      // its hint.
      auto pos = std::next(model.begin(), std::ptrdiff_t(index));
      // A hint fits when k may stand just before it without breaking the order. With keys 5, 5, 8
      // and k = 5, index 1 fits and the new entry lands between the two fives. Index 3 does not,
      // as 8 <= 5 fails, and the entry goes after the last five.
      bool fits =
          (pos == model.begin() || std::prev(pos)->first <= k) && (pos == model.end() || k <= pos->first);
      if (unique) {
        if (model.count(k) == 0)
          model.emplace(k, s);
      } else if (fits) {
        model.emplace_hint(pos, k, s);
      } else {
        model.emplace(k, s);
      }
    } else if (op < 60) {
      // Of several equal keys the first must go, and just that one. With entries (7, 3) and (7,
      // 9), erasing 7 has to leave (7, 9), which the contents check below tells apart by serial.
      auto first = model.lower_bound(k);
      bool present = first != model.end() && first->first == k;
      ASSERT_EQ(impl.eraseKey(k), present);
      if (present)
        model.erase(first);
    } else if (op < 68 && !model.empty()) {
      // With an empty model this branch is passed over and the draw falls through to the range
      // erase, which then gets the empty range 0 to 0.
      size_t index = size_t(pick(int(model.size())));
      impl.eraseAt(index);
      model.erase(std::next(model.begin(), std::ptrdiff_t(index)));
    } else if (op < 72) {
      // Both ends may equal the size, meaning end(), and a == b is an empty range that must change
      // nothing.
      size_t a = size_t(pick(int(model.size()) + 1)), b = size_t(pick(int(model.size()) + 1));
      if (a > b)
        std::swap(a, b);
      if (pick(10) == 0) {
        a = 0;  // the whole tree goes through clear
        b = model.size();
      }
      impl.eraseRange(a, b);
      model.erase(std::next(model.begin(), std::ptrdiff_t(a)), std::next(model.begin(), std::ptrdiff_t(b)));
    } else if (op < 85) {
      // Positions are compared as indices, which also pins down where a lookup lands among equal
      // keys.
      ASSERT_EQ(impl.lowerBound(k), indexIn(model, model.lower_bound(k)));
      ASSERT_EQ(impl.upperBound(k), indexIn(model, model.upper_bound(k)));
      ASSERT_EQ(impl.count(k), model.count(k));
      auto lb = model.lower_bound(k);
      // find must give the first of several equal keys. For an absent key the expected index is
      // the size, which is what indexOf returns for end().
      ASSERT_EQ(impl.find(k), lb != model.end() && lb->first == k ? indexIn(model, lb) : model.size());
    } else if (op < 90) {
      // A copy has the same shape and colours; it lives on as the other tree.
      Impl copy(impl);
      ASSERT_TRUE(valid(copy, keyOffset));
      ASSERT_TRUE(tree_check::sameShape(copy.header()->parent(), impl.header()->parent()));
      ASSERT_EQ(copy.contents(), impl.contents());
      // `copy` dies at the end of this branch, so `other` must hold nodes of its own. A shared
      // node would be destroyed twice or read after it was freed.
      other.assign(copy);
      otherModel = model;
      other.assign(other);  // assigning to itself changes nothing
      ASSERT_EQ(other.contents(), contentsOf(otherModel));
    } else if (op < 95) {
      impl.swap(other);
      std::swap(model, otherModel);
      // The checks at the end of the step look at `impl` alone, so the tree on the other side of
      // the swap is checked here.
      ASSERT_TRUE(valid(other, keyOffset));
      ASSERT_EQ(other.contents(), contentsOf(otherModel));
    } else if (op < 96) {
      impl.clear();
      model.clear();
    }
    // Runs after lookups as well, and after draws of 96 to 99, which do nothing.
    ASSERT_TRUE(valid(impl, keyOffset));
    ASSERT_EQ(impl.contents(), contentsOf(model));
  }
}

constexpr size_t typedKeyOffset = tree_key_offset<int>();
// An int key follows the links without padding; nodeLessInt reads it there for the map, multimap
// and set nodes.
static_assert(typedKeyOffset == sizeof(tree_node_base));

struct DifferentialCase {
  char const* name;
  void (*run)(unsigned seed);
};

// The lambdas capture nothing and so convert to plain function pointers. The equal-key cases draw
// from 60 keys to get long runs of duplicates; the unique ones draw from 200, so that more
// insertions find a new key.
DifferentialCase const differentialCases[] = {
    {"untyped tree, equal keys",
     [](unsigned seed) { runDifferential<RawImpl>(false, seed, offsetof(RawNode, key), 3000, 60); }},
    {"untyped tree, unique keys",
     [](unsigned seed) { runDifferential<RawImpl>(true, seed, offsetof(RawNode, key), 3000, 200); }},
    {"multimap",
     [](unsigned seed) {
       runDifferential<TypedImpl<multimap<int, int>>>(false, seed, typedKeyOffset, 3000, 60);
     }},
    {"map",
     [](unsigned seed) { runDifferential<TypedImpl<map<int, int>>>(true, seed, typedKeyOffset, 3000, 200); }},
};

// An ASSERT that fails inside run() leaves just that run. The remaining seeds and cases still go
// ahead, and the trace tells which case a failure belongs to.
TEST(TreeDifferential, RandomOperationsMatchStandardContainers) {
  for (auto const& c : differentialCases) {
    SCOPED_TRACE(c.name);
    for (unsigned seed = 1; seed <= 3; ++seed)
      c.run(seed);
  }
  // Checked after all runs, when the trees they built have been destroyed. The typed containers do
  // not touch this counter.
  EXPECT_EQ(liveRawNodes, 0);
}

// set and multiset against std::set and std::multiset, with the typed lookups.
TEST(TreeDifferential, SetsMatchStandardSets) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    set<int> s;
    multiset<int> ms;
    std::set<int> ref;
    std::multiset<int> mref;
    for (int step = 0; step < 2500; ++step) {
      Step here(seed, step);
      int k = int(rng() % 150);
      switch (rng() % 5) {
        case 0:
        case 1: {
          auto [pos, inserted] = s.insert(k);
          ASSERT_EQ(inserted, ref.insert(k).second);
          ASSERT_EQ(*pos, k);
          ms.insert(k);
          mref.insert(k);
          break;
        }
        case 2: {
          // The hint is the lower bound of an unrelated key, so it is mostly wrong for k. The
          // result must point at k whether it was inserted now or was there before. The multiset
          // takes no part in this case.
          auto hint = s.lower_bound(int(rng() % 150));
          ASSERT_EQ(*s.insert(hint, k), k);
          ref.insert(k);
          break;
        }
        case 3:
          ASSERT_EQ(s.erase(k), ref.erase(k) == 1);
          // The multiset's erase drops one element, while std::multiset::erase by key would drop
          // every equal one, so the reference erases through an iterator.
          if (ms.erase(k))
            mref.erase(mref.find(k));
          break;
        default:
          ASSERT_EQ(s.contains(k), ref.count(k) == 1);
          ASSERT_EQ(ms.count(k), mref.count(k));
          break;
      }
      auto less = [](tree_node_base const* a, tree_node_base const* b) {
        return nodeLessInt(a, b, typedKeyOffset);
      };
      ASSERT_TRUE(tree_check::valid(s.base().header(), s.size(), less));
      ASSERT_TRUE(tree_check::valid(ms.base().header(), ms.size(), less));
      ASSERT_TRUE(std::equal(s.begin(), s.end(), ref.begin(), ref.end()));
      ASSERT_TRUE(std::equal(ms.begin(), ms.end(), mref.begin(), mref.end()));
    }
  }
}

// Objects that carry their own link; bit 1 of the parent word is theirs to keep.
struct Item : intrusive_tree_link<> {
  int key = 0;
  int id = 0;
  // Whether bit 1 should be set while the item is linked: the expected value that the walk over
  // the trees compares the real bit with.
  bool mark = false;
};
// The two mixed overloads let find, count and the bounds take a bare int instead of a made-up
// Item.
struct ItemOrder {
  bool operator()(Item const& a, Item const& b) const { return a.key < b.key; }
  bool operator()(Item const& a, int k) const { return a.key < k; }
  bool operator()(int k, Item const& b) const { return k < b.key; }
};
using ItemSet = intrusive_set<Item, ItemOrder>;

// Call after linking. A detached item must have a parent word of 0, the bit included, so the mark
// is lost on unlinking and has to be set again after each insertion.
void setMark(Item& item) {
  if (item.mark)
    ItemSet::link_of(&item)->parent_word |= 2;
}

TEST(TreeDifferential, IntrusiveTreeMatchesStandardMultimap) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    // The trees link these objects in place and do not own them. The vector must not grow while
    // items are linked, and it is declared before the trees so that it outlives them.
    std::vector<Item> items(120);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].id = int(i);
      items[i].mark = i % 3 == 0;
    }
    ItemSet trees[2];
    Model models[2];  // key -> id, in tree order
    // Gives the index of the tree that should hold the item, or -1 for a detached one. An item has
    // one link, so it is in one tree at most.
    auto where = [&](Item& item) -> int {
      for (int t = 0; t < 2; ++t)
        for (auto const& [k, id] : models[t])
          if (id == item.id)
            return t;
      return -1;
    };
    // Searches by id because many items share a key: 120 items draw from 40 keys.
    auto dropFromModel = [&](Item& item) {
      for (auto& m : models)
        for (auto it = m.begin(); it != m.end(); ++it)
          if (it->second == item.id) {
            m.erase(it);
            return;
          }
    };
    for (int step = 0; step < 2500; ++step) {
      Step here(seed, step);
      Item& item = items[rng() % items.size()];
      int t = int(rng() % 2);
      switch (rng() % 6) {
        case 0:
        case 1: {
          // A linked item moves: first out of whichever tree holds it.
          dropFromModel(item);
          // The item may still be linked here, which leaves its old tree out of order until the
          // insertion takes it out.
          item.key = int(rng() % 40);
          trees[t].insert_equal(&item);
          setMark(item);
          models[t].emplace(item.key, item.id);
          break;
        }
        case 2: {
          dropFromModel(item);
          item.key = int(rng() % 40);
          // A refused item ends up detached even if it was linked before, so dropping it from the
          // model beforehand is right in both outcomes.
          auto [object, inserted] = trees[t].insert_unique(&item);
          // Counted after the item itself was dropped from the model, so an item that was the sole
          // holder of its key does not stand in its own way.
          bool present = models[t].count(item.key) > 0;
          ASSERT_EQ(inserted, !present);
          ASSERT_EQ(object->key, item.key);
          if (inserted) {
            setMark(item);
            models[t].emplace(item.key, item.id);
          } else {
            // With equal keys present (from insert_equal) the last of them answers.
            ASSERT_EQ(object->id, std::prev(models[t].upper_bound(item.key))->second);
            ASSERT_FALSE(ItemSet::linked(&item));
          }
          break;
        }
        case 3: {
          // unlink finds the tree by climbing; a detached item is left alone.
          ItemSet::unlink(&item);
          dropFromModel(item);
          break;
        }
        case 4: {
          // erase is called on the tree that holds the item and on no other; unlink above needs no
          // such test.
          if (where(item) == t) {
            trees[t].erase(&item);
            dropFromModel(item);
          }
          break;
        }
        default: {
          int k = int(rng() % 40);
          ASSERT_EQ(trees[t].count(k), models[t].count(k));
          Item* found = trees[t].find(k);
          // Among equal keys find answers with the first, while a refused insert_unique answers
          // with the last. With ids 4 and 9 under one key, find gives 4 and insert_unique gives 9.
          auto lb = models[t].lower_bound(k);
          if (lb == models[t].end() || lb->first != k)
            ASSERT_EQ(found, nullptr);
          else
            ASSERT_EQ(found->id, lb->second);
          Item* upper = trees[t].upper_bound(k);
          auto ub = models[t].upper_bound(k);
          // Ids start at 0, so -1 can stand for "no such item" on both sides.
          ASSERT_EQ(upper ? upper->id : -1, ub == models[t].end() ? -1 : ub->second);
          break;
        }
      }
      // Both trees are checked at each step, since moving an item changes the one it leaves as
      // well as the one it enters.
      for (int i = 0; i < 2; ++i) {
        auto less = [](tree_node_base const* a, tree_node_base const* b) {
          return ItemSet::object_of(const_cast<tree_node_base*>(a))->key <
                 ItemSet::object_of(const_cast<tree_node_base*>(b))->key;
        };
        ASSERT_TRUE(tree_check::valid(&trees[i].tree().header(), trees[i].size(), less));
        Contents got;
        for (Item* x = trees[i].first(); x; x = trees[i].next(x)) {
          got.emplace_back(x->key, x->id);
          // Rebalancing rewrites parent pointers and colours, which share this word with the mark,
          // also in nodes that the operation did not name.
          ASSERT_EQ((ItemSet::link_of(x)->parent_word & 2) != 0, x->mark) << "bit 1 was not kept";
        }
        ASSERT_EQ(got, contentsOf(models[i]));
      }
      for (Item& x : items) {
        if (where(x) < 0) {
          tree_node_base const* l = ItemSet::link_of(&x);
          ASSERT_TRUE(l->parent_word == 0 && l->left == nullptr && l->right == nullptr);
        }
      }
    }
    trees[0].clear();
    trees[1].clear();
    for (Item& x : items)
      ASSERT_FALSE(ItemSet::linked(&x));
  }
}

// Lookups of unique keys stop at the node holding the key when the order compares in one step
// (numbers, string) and take the lower bound otherwise (a record with its own operator<). Each
// kind against std::map through random inserts, erases and lookups of present and absent keys,
// the invariants checked after every change.
struct Pair {
  int major, minor;
  bool operator<(Pair const& o) const { return major != o.major ? major < o.major : minor < o.minor; }
};

// The order expected of the runtime's string: bytes compare as signed char, so 0x80 (-128) sorts
// before 0x01. std::string's own operator< compares them as unsigned and would put 0x80 last of
// the two.
struct SignedLess {
  bool operator()(std::string const& a, std::string const& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<signed char>(x) < static_cast<signed char>(y);
    });
  }
};
struct PairLess {
  bool operator()(Pair const& a, Pair const& b) const { return a < b; }
};

template <class K>
bool keyLess(tree_node_base const* a, tree_node_base const* b) {
  // The same offset is used for map and set nodes, so the key has to sit at one place in both.
  size_t offset = tree_key_offset<K>();
  return *reinterpret_cast<K const*>(reinterpret_cast<char const*>(a) + offset) <
         *reinterpret_cast<K const*>(reinterpret_cast<char const*>(b) + offset);
}

// Keys as the tests' own type, and the runtime's type from them.
template <class K>
struct KeyKind;
template <>
struct KeyKind<int> {
  using Model = int;
  using ModelLess = std::less<int>;
  // Gives -200 to 199. The cast comes before the subtraction, which in unsigned arithmetic would
  // wrap around.
  static int make(std::mt19937& rng) { return int(rng() % 400) - 200; }
  static int ours(int k) { return k; }
};
template <>
struct KeyKind<double> {
  using Model = double;
  using ModelLess = std::less<double>;
  // Quarter steps from 0 to 99.75, all exact in binary, so a key drawn twice compares equal.
  static double make(std::mt19937& rng) { return double(int(rng() % 400)) / 4; }
  static double ours(double k) { return k; }
};
template <>
struct KeyKind<string> {
  using Model = std::string;
  using ModelLess = SignedLess;
  // Short and long keys sharing prefixes, with bytes on both sides of 0x80 where they differ.
  static std::string make(std::mt19937& rng) {
    static char const bytes[] = {'a', 'b', char(0x7F), char(0x80), char(0xFF), char(0x01)};
    // One key in three has 40 to 99 bytes, the others 0 to 5, so the empty key turns up too.
    std::string k(size_t(rng() % 3 == 0 ? 40 + rng() % 60 : rng() % 6), 'k');
    // Short keys are random throughout. A long one changes in its last three bytes alone: with 50
    // bytes, 47 stay 'k', and a comparison has to get through them before it finds a difference.
    for (size_t i = k.size() > 6 ? k.size() - 3 : 0; i < k.size(); ++i)
      k[i] = bytes[rng() % std::size(bytes)];
    return k;
  }
  static string ours(std::string const& k) { return string(k.data(), unsigned(k.size())); }
};
template <>
struct KeyKind<Pair> {
  using Model = Pair;
  using ModelLess = PairLess;
  // Just 20 values for each half, so that major is often equal and minor has to decide.
  static Pair make(std::mt19937& rng) { return {int(rng() % 20), int(rng() % 20)}; }
  static Pair ours(Pair k) { return k; }
};

template <class K>
void runUniqueLookups(unsigned seed) {
  using Kind = KeyKind<K>;
  std::mt19937 rng(seed);
  map<K, int> m;
  set<K> s;
  std::map<typename Kind::Model, int, typename Kind::ModelLess> ref;
  for (int step = 0; step < 1500; ++step) {
    Step here(seed, step);
    auto model = Kind::make(rng);
    K k = Kind::ours(model);
    switch (rng() % 4) {
      case 0: {
        // emplace keeps the old value when the key is present. The map must do the same, or the
        // value checks below and in the final walk fail.
        bool fresh = ref.emplace(model, step).second;
        ASSERT_EQ(m.insert(k, step).inserted, fresh);
        ASSERT_EQ(s.insert(k).inserted, fresh);
        break;
      }
      case 1: {
        bool present = ref.erase(model) == 1;
        ASSERT_EQ(m.erase(k), present);
        ASSERT_EQ(s.erase(k), present);
        break;
      }
      default: {
        auto it = ref.find(model);
        bool present = it != ref.end();
        ASSERT_EQ(m.contains(k), present);
        ASSERT_EQ(s.contains(k), present);
        ASSERT_EQ(m.count(k), present ? 1u : 0u);
        ASSERT_EQ(s.count(k), present ? 1u : 0u);
        ASSERT_EQ(m.find(k) != m.end(), present);
        ASSERT_EQ(s.find(k) != s.end(), present);
        int* v = m.get(k);
        ASSERT_EQ(v != nullptr, present);
        if (present) {
          ASSERT_EQ(*v, it->second);
          // Equality is tested through operator< alone, as Pair has no operator==.
          ASSERT_FALSE(m.find(k)->key < k || k < m.find(k)->key);
          ASSERT_FALSE(*s.find(k) < k || k < *s.find(k));
        }
        // Continues the loop over steps, not the switch: a lookup changes nothing, so the tree
        // checks are skipped.
        continue;
      }
    }
    ASSERT_TRUE(tree_check::valid(m.base().header(), m.size(), keyLess<K>));
    ASSERT_TRUE(tree_check::valid(s.base().header(), s.size(), keyLess<K>));
    ASSERT_EQ(m.size(), ref.size());
    ASSERT_EQ(s.size(), ref.size());
  }
  // Sizes were compared after each change, so walking the map to its end also covers all of `ref`.
  auto r = ref.begin();
  for (auto const& e : m) {
    ASSERT_TRUE(r != ref.end());
    ASSERT_FALSE(e.key < Kind::ours(r->first) || Kind::ours(r->first) < e.key);
    ASSERT_EQ(e.value, r->second);
    ++r;
  }
}

TEST(TreeDifferential, UniqueLookupsOfEveryKeyKindMatchStdMap) {
  // These hold the key kinds to both ways of looking up. If Pair gained a one-step comparison, the
  // lower-bound way would go untested here, and the build fails instead.
  static_assert(tree_has_order3<tree_order<int>, int> && tree_has_order3<tree_order<string>, string>);
  static_assert(!tree_has_order3<tree_order<Pair>, Pair>);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    runUniqueLookups<int>(seed);
    runUniqueLookups<double>(seed);
    runUniqueLookups<string>(seed);
    runUniqueLookups<Pair>(seed);
  }
}

}  // namespace
