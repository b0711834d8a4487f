// vector_base and vector<T>: growth read back from the allocation layer, element lifetimes,
// the byte vector's own rules and the free algorithms; random edits against std::vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/Alloc.h"
#include "runtime/FileBuf.h"
#include "runtime/FileStream.h"
#include "runtime/IntrusiveTree.h"
#include "runtime/List.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"
#include "runtime/StringBuf.h"
#include "runtime/Vector.h"

namespace {

// Relocating bitwise means moving an element's bytes to a new block without running constructors.
// Common std::string implementations can point into their own small buffer, and that pointer would
// go stale.
static_assert(!bitwise_relocatable<std::string>::value);
static_assert(bitwise_relocatable<string>::value);
static_assert(bitwise_relocatable<list<int>>::value);  // its sentinel lives on the heap

// Types with a pointer into themselves are refused as vector elements, one check per type.
static_assert(!bitwise_relocatable<tree_base>::value);
static_assert(!bitwise_relocatable<tree_node_base>::value);
static_assert(!bitwise_relocatable<map<int, int>>::value);
static_assert(!bitwise_relocatable<multimap<int, int>>::value);
static_assert(!bitwise_relocatable<set<int>>::value);
static_assert(!bitwise_relocatable<multiset<int>>::value);
static_assert(!bitwise_relocatable<intrusive_tree>::value);
// The neighbours of a linked object hold its address, so moving its bytes would leave them
// pointing at the old place.
static_assert(!bitwise_relocatable<intrusive_tree_link<>>::value);
struct Linked : intrusive_tree_link<> {
  int key;
};
struct ByKey {
  bool operator()(Linked const& a, Linked const& b) const { return a.key < b.key; }
};
static_assert(!bitwise_relocatable<intrusive_set<Linked, ByKey>>::value);
static_assert(!bitwise_relocatable<intrusive_list>::value);
static_assert(!bitwise_relocatable<intrusive_node>::value);
static_assert(!bitwise_relocatable<streambuf>::value);
static_assert(!bitwise_relocatable<stringbuf>::value);
static_assert(!bitwise_relocatable<ifilebuf>::value);
static_assert(!bitwise_relocatable<ostream>::value);
static_assert(!bitwise_relocatable<istream>::value);
static_assert(!bitwise_relocatable<ostringstream>::value);
static_assert(!bitwise_relocatable<istringstream>::value);
static_assert(!bitwise_relocatable<ofstream>::value);
static_assert(!bitwise_relocatable<ifstream>::value);

// vector(n) and resize(n) make value-initialised elements: a type without a default constructor
// must not compile there (it would be left as raw bytes), while the forms with a value still do.
struct NoDefault {
  // Declaring this constructor suppresses the implicit default constructor, which is the property
  // the checks below depend on.
  explicit NoDefault(int v) : value(v) {}
  int value;
};
// is_constructible looks at the declaration, not the body, so the count constructor has to be
// constrained in its signature to give false here.
static_assert(!std::is_constructible_v<vector<NoDefault>, unsigned>);
static_assert(std::is_constructible_v<vector<NoDefault>, unsigned, NoDefault const&>);
// The requires-expression turns an invalid resize(1u) into a false result instead of a compile
// error, so its absence can be asserted.
template <class V>
concept resizableByCount = requires(V& v) {
  v.resize(1u);
};
template <class V>
concept resizableWithValue = requires(V& v, typename V::value_type const& x) {
  v.resize(1u, x);
};
static_assert(!resizableByCount<vector<NoDefault>>);
static_assert(resizableWithValue<vector<NoDefault>>);
static_assert(resizableByCount<vector<int>>);
static_assert(sizeof(vector<int>) == 2 * sizeof(void*));
static_assert(sizeof(string) == sizeof(void*));

// Copies into a std::vector so that gtest can compare and print the contents. An empty vector's
// null begin and end form a valid empty range.
template <class T>
std::vector<T> items(vector<T> const& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Counts live instances, so that every construction is matched by one destruction.
struct Counted {
  // Shared by all instances, so a test sets it to zero before making its first element.
  static inline int live = 0;
  int value;
  Counted(int v = 0) : value(v) { ++live; }
  // With a copy constructor declared there is no implicit move constructor, so moving an element
  // counts as making another.
  Counted(Counted const& o) : value(o.value) { ++live; }
  ~Counted() { --live; }
  // Assignment neither makes nor ends an object, so it leaves the count alone.
  Counted& operator=(Counted const& o) = default;
  bool operator==(Counted const& o) const { return value == o.value; }
};

TEST(Vector, EmptyHoldsNoBlock) {
  // Created before the vectors and read after their scope closes, so it covers their destructors
  // too.
  AllocProbe probe;
  {
    vector<int> v;
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.end(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
    // A count of zero must not allocate either.
    vector<unsigned char> bytes(0u);
    EXPECT_EQ(bytes.data(), nullptr);
  }
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(probe.frees(), 0u);
}

TEST(Vector, PushBackGrowthTable) {
  // Records the capacity after each push, so the expected lists show at which push the block grew.
  auto track = [](auto& v, auto value, int pushes) {
    std::vector<unsigned> caps;
    for (int i = 0; i < pushes; ++i) {
      v.push_back(value);
      caps.push_back(v.capacity());
    }
    return caps;
  };
  // At 12 bytes, the size is not a multiple of 8, so rounding up the block becomes visible.
  struct Twelve {
    uint32_t a, b, c;
  };
  vector<uint32_t> four;
  // The first block is 8 bytes, room for two elements. Growth then doubles it to 16 and 32 bytes,
  // giving capacities 4 and 8.
  EXPECT_EQ(track(four, 7u, 5), (std::vector<unsigned>{2, 2, 4, 4, 8}));
  EXPECT_EQ(sizeOfAllocatedMem(four.data()), 32u);
  vector<Twelve> twelve;
  // One element needs 12 bytes and gets 16, which still holds one. Then 24, 48 and 96 bytes hold
  // 2, 4 and 8.
  EXPECT_EQ(track(twelve, Twelve{}, 5), (std::vector<unsigned>{1, 2, 4, 4, 8}));
  std::vector<size_t> blocks;
  vector<Twelve> t2;
  for (int i = 0; i < 3; ++i) {
    t2.push_back(Twelve{});
    blocks.push_back(sizeOfAllocatedMem(t2.data()));
  }
  EXPECT_EQ(blocks, (std::vector<size_t>{16, 24, 48}));
  vector<unsigned char> bytes;
  // The first byte already gets an 8-byte block, and the ninth push doubles it to 16.
  EXPECT_EQ(track(bytes, (unsigned char)1, 10), (std::vector<unsigned>{8, 8, 8, 8, 8, 8, 8, 8, 16, 16}));
}

TEST(Vector, InsertGrowsToTheExactSize) {
  vector<uint32_t> v;
  uint32_t three[] = {1, 2, 3};
  v.insert(v.end(), three, three + 3);
  EXPECT_EQ(sizeOfAllocatedMem(v.data()), 16u);  // 12 rounded up to 8
  // Five elements need 20 bytes and get 24. Doubling the old block, as push_back does, would have
  // given 32.
  v.insert(v.begin(), 2u, 9u);
  EXPECT_EQ(sizeOfAllocatedMem(v.data()), 24u);  // 20 rounded up
  EXPECT_EQ(items(v), (std::vector<uint32_t>{9, 9, 1, 2, 3}));
  v.reserve(3);
  EXPECT_EQ(sizeOfAllocatedMem(v.data()), 24u);  // never shrinks
  v.clear();
  // Clearing keeps the block. The capacity is 24 / 4 = 6, counted from the real block and not from
  // the five elements asked for.
  EXPECT_EQ(v.capacity(), 6u);
}

TEST(Vector, ElementLifetimes) {
  Counted::live = 0;
  {
    // The temporary dies at the end of the statement, leaving the three copies in the vector.
    vector<Counted> v(3u, Counted(5));
    EXPECT_EQ(Counted::live, 3);
    v.push_back(Counted(1));
    // Three elements plus one pushed plus two inserted make six; moving to a larger block must not
    // change the count.
    v.insert(v.begin() + 1, 2u, Counted(2));
    EXPECT_EQ(Counted::live, 6);
    v.erase(v.begin(), v.begin() + 2);
    EXPECT_EQ(Counted::live, 4);
    vector<Counted> copy(v);
    EXPECT_EQ(Counted::live, 8);
    // Source and target both hold four elements, so the total stays at eight.
    copy = v;
    EXPECT_EQ(Counted::live, 8);
    // Shrinking from four to one destroys three elements: 8 - 3 = 5.
    copy.resize(1);
    EXPECT_EQ(Counted::live, 5);
    copy.resize(3, Counted(8));
    EXPECT_EQ(Counted::live, 7);
    // The move hands over the elements without duplicating them, so the count does not change.
    vector<Counted> moved(std::move(copy));
    EXPECT_EQ(Counted::live, 7);
    // The four elements of v go, and the three that `moved` took over remain.
    v.clear();
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Vector, ValueInitialisedByCount) {
  vector<int> v(4u);
  EXPECT_EQ(items(v), (std::vector<int>{0, 0, 0, 0}));
  vector<string> s(2u);
  EXPECT_TRUE(s[0].isShared());
}

// Random edits on vector<string> and vector<unsigned char> against std::vector.
TEST(Vector, EditsMatchStdVector) {
  // The fixed seed repeats the same edits on every run, so the round and step in a failure message
  // lead back to it.
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    vector<string> v;
    std::vector<std::string> expected;
    vector<unsigned char> b;
    std::vector<unsigned char> eb;
    for (int step = 0; step < 40; ++step) {
      // The position runs from 0 to size inclusive, so inserting at the end and into an empty
      // vector both occur.
      unsigned pos = unsigned(rng() % (expected.size() + 1));
      unsigned bpos = unsigned(rng() % (eb.size() + 1));
      unsigned n = rng() % 4;
      // Lengths 0 to 2 include the empty string, and the letter changes with the step so that
      // misplaced elements show up.
      std::string text(rng() % 3, char('a' + step % 26));
      unsigned char byte = (unsigned char)(rng());
      unsigned op = rng() % 8;
      switch (op) {
        case 0:
          v.push_back(string(text.data(), unsigned(text.size())));
          expected.push_back(text);
          b.push_back(byte);
          eb.push_back(byte);
          break;
        case 1: {
          string s(text.data(), unsigned(text.size()));
          // n can be 0, so inserting nothing is covered as well.
          v.insert(v.begin() + pos, n, s);
          expected.insert(expected.begin() + pos, n, text);
          b.insert(b.begin() + bpos, n, byte);
          eb.insert(eb.begin() + bpos, n, byte);
          break;
        }
        case 2: {
          string range[3] = {string("x"), string("yy"), string("")};
          v.insert(v.begin() + pos, range, range + n % 4);
          for (unsigned i = 0; i < n % 4 && i < 3; ++i)
            expected.insert(expected.begin() + pos + i, std::string(range[i].data(), range[i].size()));
          unsigned char bytes[3] = {1, 2, 3};
          b.insert(b.begin() + bpos, bytes, bytes + n % 4);
          eb.insert(eb.begin() + bpos, bytes, bytes + n % 4);
          break;
        }
        case 3: {
          // Clamps the end of the range to the size: with 5 elements, pos 4 and n 3, it erases
          // from 4 to 5. An empty range at the end is possible too.
          unsigned last = std::min<unsigned>(pos + n, unsigned(expected.size()));
          v.erase(v.begin() + pos, v.begin() + last);
          expected.erase(expected.begin() + pos, expected.begin() + last);
          unsigned blast = std::min<unsigned>(bpos + n, unsigned(eb.size()));
          b.erase(b.begin() + bpos, b.begin() + blast);
          eb.erase(eb.begin() + bpos, eb.begin() + blast);
          break;
        }
        case 4: {
          // A size from 0 to 11 can shrink the vector or grow it, and growing fills the new places
          // with the given value.
          unsigned size = rng() % 12;
          v.resize(size, string("r"));
          expected.resize(size, "r");
          b.resize(size, byte);
          eb.resize(size, byte);
          break;
        }
        case 5:
          // Clears in about one of four such steps, so the vectors get a chance to grow in
          // between.
          if (rng() % 4 == 0) {
            v.clear();
            expected.clear();
            b.clear();
            eb.clear();
          }
          break;
        case 6: {
          // Sends the contents through a copy and back, which must leave them unchanged.
          vector<string> copy(v);
          v = copy;
          vector<unsigned char> bc(b);
          b = bc;
          break;
        }
        case 7:
          // pop_back needs an element to remove, hence the guard. The byte vectors sit this
          // operation out.
          if (!expected.empty()) {
            v.pop_back();
            expected.pop_back();
          }
          break;
      }
      // Sizes are asserted first, because the loop below indexes `expected` by the size of v.
      ASSERT_EQ(v.size(), expected.size()) << round << "/" << step << " op " << op;
      for (unsigned i = 0; i < v.size(); ++i)
        ASSERT_EQ(std::string(v[i].data(), v[i].size()), expected[i]) << round << "/" << step;
      ASSERT_EQ(items(b), eb) << round << "/" << step << " op " << op;
      ASSERT_GE(v.capacity(), v.size());
    }
  }
}

// push_back, insert and resize of a value that lives in the vector itself, right when the
// block is full and must move.
TEST(Vector, SourcesInsideTheVectorAreSafe) {
  vector<string> v;
  v.push_back(string("first"));
  v.push_back(string("second"));
  // Makes sure the next push has to grow; otherwise it would not test a source in the old block.
  ASSERT_EQ(v.size(), v.capacity());
  v.push_back(v[0]);
  EXPECT_EQ(std::string(v[2].data()), "first");
  while (v.size() < v.capacity())
    v.push_back(string("pad"));
  // The source v[1] is itself moved by this insertion, so its value must be secured before the
  // elements shift.
  v.insert(v.begin(), 3u, v[1]);
  EXPECT_EQ(std::string(v[0].data()), "second");
  // The first four elements are now "second" three times and then "first", so 7 + 4 = 11 and the
  // last one is "first".
  v.insert(v.end(), v.begin(), v.begin() + 4);
  EXPECT_EQ(v.size(), 11u);
  EXPECT_EQ(std::string(v[10].data()), "first");
  v.resize(40, v[0]);
  EXPECT_EQ(std::string(v[39].data()), "second");
  // emplace_back of its own element while full: the source lives in the block that growing frees.
  while (v.size() < v.capacity())
    v.push_back(string("pad"));
  v.emplace_back(v[0]);
  EXPECT_EQ(std::string(v.back().data()), "second");
  // Small plain values (copied out before the growth) and a 12-byte record, by both forms.
  vector<int> ints = {11, 12};
  while (ints.size() < ints.capacity())
    ints.push_back(13);
  ints.push_back(ints[0]);
  EXPECT_EQ(ints.back(), 11);
  while (ints.size() < ints.capacity())
    ints.push_back(13);
  // The rvalue form takes a reference into the block as well, so it needs the same care as the
  // copying form.
  ints.push_back(std::move(ints[1]));
  EXPECT_EQ(ints.back(), 12);
  vector<key3> keys;
  keys.push_back(key3{1, 2, 3});
  while (keys.size() < keys.capacity())
    keys.push_back(key3{4, 5, 6});
  keys.push_back(keys[0]);
  EXPECT_TRUE(keys.back() == (key3{1, 2, 3}));
  vector<Counted> counted;
  // An empty vector has size and capacity both 0 and would count as full, so the first condition
  // forces at least two elements in.
  while (counted.size() < 2 || counted.size() < counted.capacity())
    counted.emplace_back(7);
  counted.emplace_back(counted[0]);
  EXPECT_EQ(counted.back().value, 7);

  vector<unsigned char> b = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(b.size(), b.capacity());
  // The range is the whole vector, inserted after its first byte: 1, then 1 to 8, then the old
  // tail 2 to 8, 16 bytes in all.
  b.insert(b.begin() + 1, b.begin(), b.end());
  EXPECT_EQ(items(b), (std::vector<unsigned char>{1, 1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 4, 5, 6, 7, 8}));
  // 16 + 20 = 36 bytes, so index 35 is the last copy of b[15], which is 8.
  b.insert(b.end(), 20u, b[15]);
  EXPECT_EQ(b[35], 8);
  // The source lies within the bytes being overwritten, at indexes 2 to 4, which hold 2, 3 and 4.
  b.assign(b.begin() + 2, b.begin() + 5);
  EXPECT_EQ(items(b), (std::vector<unsigned char>{2, 3, 4}));
}

TEST(Vector, ByteVectorRules) {
  vector<unsigned char> v(0u);
  EXPECT_EQ(v.data(), nullptr);
  v.reserve(10);
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v.size(), 0u);
  // Reserved bytes beyond the size read as zero, so the new block has been cleared.
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(v.data()[i], 0);

  unsigned char raw[] = {9, 8, 7, 6, 5};
  vector<unsigned char> r(raw, raw + 5);
  EXPECT_EQ(sizeOfAllocatedMem(r.data()), 8u);
  // Starts at index 3 and asks for 99 bytes, but just two are left, so the count is cut to 2.
  vector<unsigned char> sub(r, 3, 99);
  EXPECT_EQ(items(sub), (std::vector<unsigned char>{6, 5}));
  vector<unsigned char> filled(3u, (unsigned char)0xAB);
  EXPECT_EQ(items(filled), (std::vector<unsigned char>{0xAB, 0xAB, 0xAB}));

  unsigned char* block = r.data();
  // Resizing to the present size, or down to zero, keeps the same block, so its address and
  // capacity stay.
  r.resize(5);
  EXPECT_EQ(r.data(), block);
  r.resize(0);
  EXPECT_EQ(r.data(), block);
  EXPECT_EQ(r.capacity(), 8u);
  r = vector<unsigned char>{1, 2};
  vector<unsigned char>& self = r;
  r = self;
  EXPECT_EQ(items(r), (std::vector<unsigned char>{1, 2}));
  r.assign(4u, 7);
  EXPECT_EQ(items(r), (std::vector<unsigned char>{7, 7, 7, 7}));
}

TEST(Vector, ByteVectorOrderAndEquality) {
  using B = vector<unsigned char>;
  // Listed in ascending order: a prefix goes before its extension, and 0x80 comes last because
  // bytes compare unsigned; as a signed byte it would come first.
  B chain[] = {B{1, 2}, B{1, 2, 0}, B{1, 3}, B{0x80}};
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) {
      // Comparing each pair in both directions, and each value with itself, also checks that
      // less-than is strict.
      EXPECT_EQ(chain[i] < chain[j], i < j) << i << " " << j;
      EXPECT_EQ(chain[i] == chain[j], i == j) << i << " " << j;
    }
  EXPECT_FALSE(B{} < B{});
  // B{0} is a list of one zero byte, not a count of zero, so the empty vector is a proper prefix
  // of it.
  EXPECT_TRUE(B{} < B{0});
  vector<unsigned> a = {1, 2}, b = {1, 2}, c = {1, 2, 3};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
}

TEST(Vector, Key3Order) {
  // Listed in ascending order: the first field outweighs the second and the second the third.
  // 0xFFFFFFFF in last place shows an unsigned comparison.
  key3 keys[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0xFFFFFFFF, 0, 0}};
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned j = 0; j < 5; ++j)
      EXPECT_EQ(keys[i] < keys[j], i < j) << i << " " << j;
}

TEST(Vector, ShellSortMatchesStdSort) {
  uint32_t example[] = {3, 1, 2, 0xFFFFFFFF};
  shellSort(example, 4);
  EXPECT_EQ(std::vector<uint32_t>(example, example + 4), (std::vector<uint32_t>{1, 2, 3, 0xFFFFFFFF}));

  std::mt19937 rng(3);
  // Sizes 0 and 1 cover the cases with nothing to sort.
  for (unsigned size : {0u, 1u, 2u, 5u, 57u, 300u, 5000u}) {
    std::vector<uint32_t> values(size);
    // About a quarter of the values are 0xFFFFFFFD to 0xFFFFFFFF and the rest lie below 1000, so
    // both ends of the range and many duplicates occur.
    for (uint32_t& x : values)
      x = rng() % 4 == 0 ? 0xFFFFFFFF - rng() % 3 : rng() % 1000;
    std::vector<uint32_t> expected = values;
    std::sort(expected.begin(), expected.end());
    shellSort(values.data(), size);
    EXPECT_EQ(values, expected) << size;

    std::vector<int32_t> signedValues(size);
    for (int32_t& x : signedValues)
      x = int32_t(rng());
    std::vector<int32_t> signedExpected = signedValues;
    std::sort(signedExpected.begin(), signedExpected.end(), std::greater<int32_t>());
    // The caller's comparison replaces the default and sorts descending, with negative values
    // included.
    shellSort(signedValues.data(), size, [](int32_t a, int32_t b) { return a > b; });
    EXPECT_EQ(signedValues, signedExpected) << size;
  }
}

TEST(Vector, LowerBoundMatchesStd) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 19, so the empty range is covered too.
    std::vector<uint32_t> v(rng() % 20);
    for (uint32_t& x : v)
      x = rng() % 10;
    std::sort(v.begin(), v.end());
    // Keys reach 11 while the values stop at 9, so 10 and 11 must give the end position.
    uint32_t key = rng() % 12;
    auto less = [](uint32_t a, uint32_t b) { return a < b; };
    // Offsets are compared because one search returns a pointer and the other an iterator.
    EXPECT_EQ(::lower_bound(v.data(), v.data() + v.size(), key, less) - v.data(),
              std::lower_bound(v.begin(), v.end(), key) - v.begin());
  }
}

TEST(Vector, LowerBoundNewestFirst) {
  struct Point {
    int64_t time;
    double value;
  };
  // Times descend, and the search returns the first point not later than the one asked for: 45
  // gives index 1, 40 the first of its two equals, and 5 the end.
  Point points[] = {{50, 0}, {40, 0}, {40, 1}, {30, 0}, {10, 0}};
  struct Case {
    int64_t time;
    unsigned index;
  };
  for (Case c : {Case{60, 0}, Case{50, 0}, Case{45, 1}, Case{40, 1}, Case{35, 3}, Case{10, 4}, Case{5, 5}})
    EXPECT_EQ(lower_bound_newest_first(points, points + 5, c.time) - points, c.index) << c.time;
}

TEST(Vector, FindValueAndValueAt) {
  uint32_t values[] = {4, 5, 6, 5};
  // The first of the two 5s is found, at index 1. A missing value gives the end, index 4.
  EXPECT_EQ(find_value(values, values + 4, 5u) - values, 1);
  EXPECT_EQ(find_value(values, values + 4, 9u) - values, 4);
  vector<int> v = {3, -1, 7};
  EXPECT_EQ(value_at_or(v, 0, 42), 3);
  // The index is in range, but a stored -1 also yields the fallback.
  EXPECT_EQ(value_at_or(v, 1, 42), 42);
  EXPECT_EQ(value_at_or(v, 2, 42), 7);
  EXPECT_EQ(value_at_or(v, 3, 42), 42);
  // The largest unsigned index must fail the range check too, so that check may not wrap around.
  EXPECT_EQ(value_at_or(v, 0xFFFFFFFF, 42), 42);
}

TEST(Vector, SwapExchangesBlocks) {
  vector<int> a = {1, 2}, b = {3};
  // Finding this address in b afterwards shows that the blocks changed hands and no elements were
  // copied.
  int* blockA = a.data();
  a.swap(b);
  EXPECT_EQ(b.data(), blockA);
  EXPECT_EQ(items(a), (std::vector<int>{3}));
  // One side has no block at all, so the swap must cope with a null pointer.
  vector<unsigned char> x = {1}, y;
  x.swap(y);
  EXPECT_TRUE(x.empty());
  EXPECT_EQ(y.size(), 1u);
}

}  // namespace
