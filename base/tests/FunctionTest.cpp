// function: the two words of each kind, what copying, clearing and calling do to them, member
// resolution at bind time, and the copies and destructions of stored functors.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "base/Function.h"
#include "runtime/Alloc.h"
#include "runtime/FatalTesting.h"
#include "runtime/String.h"

namespace {

int twice(int x) {
  return 2 * x;
}

struct Shape {
  Shape() { bound = function<int()>(this, &Shape::sides); }
  virtual ~Shape() = default;
  virtual int sides() { return 0; }
  int scaled(int k) const { return const_cast<Shape*>(this)->sides() * k; }
  function<int()> bound;  // bound while only the base part exists
};
struct Square : Shape {
  int sides() override { return 4; }
};

// A member of a second base needs the object adjusted to that base.
struct Left {
  virtual ~Left() = default;
  long l = 1;
};
struct Right {
  virtual ~Right() = default;
  virtual int value() { return 10; }
  long r = 2;
};
struct Both : Left, Right {
  int value() override { return 20 + int(l + r); }
};

TEST(Function, EmptyTestsFalseAndClearZeroesBothWords) {
  function<void()> f;
  EXPECT_FALSE(f);
  EXPECT_EQ(f.code_word(), 0);
  EXPECT_EQ(f.data_word(), 0u);
  function<int(int)> g(&twice);
  EXPECT_TRUE(g);
  g.clear();
  EXPECT_FALSE(g);
  EXPECT_EQ(g.code_word(), 0);
  EXPECT_EQ(g.data_word(), 0u);
  function<int(int)> null(static_cast<int (*)(int)>(nullptr));
  EXPECT_FALSE(null);
}

TEST(Function, PlainFunctionIsItsAddressTwice) {
  function<int(int)> f(&twice);
  EXPECT_EQ(f.code_word(), reinterpret_cast<intptr_t>(&twice));
  EXPECT_EQ(f.data_word(), uintptr_t(f.code_word()));
  EXPECT_EQ(f(21), 42);
}

TEST(Function, BoundMemberCopiesTwoWordsAndCallsTheSameObject) {
  Square sq;
  Shape* shape = &sq;
  AllocProbe probe;
  function<int(int)> f(shape, &Shape::scaled);
  function<int(int)> copy(f);
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(copy.code_word(), f.code_word());
  EXPECT_EQ(copy.data_word(), reinterpret_cast<uintptr_t>(shape));
  EXPECT_EQ(f(3), 12);
  EXPECT_EQ(copy(5), 20);
  EXPECT_EQ(bind_member(static_cast<Shape const*>(shape), &Shape::scaled)(2), 8);
}

TEST(Function, VirtualMemberResolvesWhenBound) {
  Square sq;
  // Bound in the base constructor: the base's own override, for good.
  EXPECT_EQ(sq.bound(), 0);
  // Bound through the base's member pointer on the finished object: the derived override.
  function<int()> f(static_cast<Shape*>(&sq), &Shape::sides);
  EXPECT_EQ(f(), 4);

  Both both;
  function<int()> g(&both, &Right::value);
  EXPECT_EQ(g.data_word(), reinterpret_cast<uintptr_t>(static_cast<Right*>(&both)));
  EXPECT_EQ(g(), 23);
  function<int()> h(&both, &Both::value);
  EXPECT_EQ(h(), 23);
}

TEST(Function, ResultsComeBackToTheCaller) {
  function<bool(int)> even([](int x) { return x % 2 == 0; });
  EXPECT_TRUE(even(4));
  EXPECT_FALSE(even(3));
}

TEST(Function, StringArgumentIsACopyForTheCallee) {
  string seen;
  function<void(string)> f([&seen](string s) {
    s.append("!");
    seen = s;
  });
  string mine("hello");
  f(mine);
  EXPECT_EQ(mine, string("hello"));
  EXPECT_EQ(seen, string("hello!"));
}

// A functor that counts copies and destructions; `Extra` decides its size and whether its copy
// is a plain byte copy.
struct Counts {
  int copies = 0;
  int destroyed = 0;
};

struct Owning {  // owns a string: polymorphic
  Counts* counts;
  string text;
  Owning(Counts* c, char const* t) : counts(c), text(t) {}
  Owning(Owning const& o) : counts(o.counts), text(o.text) { ++counts->copies; }
  ~Owning() { ++counts->destroyed; }
  int operator()(int x) const { return x + int(text.size()); }
};

TEST(Function, HeapCopyGetsABlockOfItsOwnOnCopy) {
  long a = 40, b = 2;
  AllocProbe probe;
  function<int(int)> f([a, b](int x) { return int(a + b) + x; });
  EXPECT_EQ(probe.allocs(), 1u);
  EXPECT_GT(f.code_word(), 0);
  EXPECT_EQ(f.data_word() & 1, 1u);
  function<int(int)> copy(f);
  EXPECT_EQ(probe.allocs(), 2u);
  EXPECT_EQ(copy.data_word() & 1, 1u);
  EXPECT_NE(copy.data_word(), f.data_word());
  void const* mine = reinterpret_cast<void const*>(f.data_word() & ~uintptr_t(1));
  void const* theirs = reinterpret_cast<void const*>(copy.data_word() & ~uintptr_t(1));
  EXPECT_EQ(sizeOfAllocatedMem(theirs), sizeOfAllocatedMem(mine));
  EXPECT_EQ(std::memcmp(mine, theirs, sizeOfAllocatedMem(mine)), 0);
  f.clear();
  EXPECT_EQ(probe.live(), 1);
  EXPECT_EQ(copy(1), 43);
  copy.clear();
  EXPECT_EQ(probe.live(), 0);
}

TEST(Function, InlineFunctorLivesInTheDataWord) {
  int base = 7;
  int* p = &base;
  AllocProbe probe;
  function<int(int)> f([p](int x) { return *p + x; });
  function<int(int)> copy(f);
  function<int(int)> empty([](int x) { return x; });  // no capture: one byte
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_LT(f.code_word(), 0);
  EXPECT_EQ(f.data_word(), reinterpret_cast<uintptr_t>(p));
  EXPECT_EQ(copy(1), 8);
  EXPECT_EQ(empty(5), 5);
}

TEST(Function, PolymorphicCopyClonesOnceAndClearDestroysOnlyTheClone) {
  Counts counts;
  {
    function<int(int)> f(Owning(&counts, "abc"));
    EXPECT_EQ(f.code_word(), 0);
    EXPECT_NE(f.data_word(), 0u);
    int copiesAfterMaking = counts.copies;
    int destroyedAfterMaking = counts.destroyed;  // the temporary
    function<int(int)> copy(f);
    EXPECT_EQ(counts.copies, copiesAfterMaking + 1);
    EXPECT_NE(copy.data_word(), f.data_word());
    copy.clear();
    EXPECT_EQ(counts.destroyed, destroyedAfterMaking + 1);
    EXPECT_EQ(f(1), 4);
  }
  EXPECT_EQ(counts.destroyed, counts.copies + 1);  // every copy and the original, once each
}

// What making, copying, moving and clearing costs per kind: heap blocks and functor copies.
TEST(Function, CopiesAndDestructionsPerKind) {
  struct Case {
    char const* kind;
    function<int(int)> (*make)(Counts*);
    uint64_t blocksPerValue;  // heap blocks a value holds
    int copiesPerCopy;        // functor copy constructions a copy of the value makes
  };
  static long words[2] = {1, 2};
  Case const cases[] = {
      {"plain", [](Counts*) { return function<int(int)>(&twice); }, 0, 0},
      {"inline", [](Counts*) { return function<int(int)>([w = &words[0]](int x) { return int(*w) + x; }); },
       0, 0},
      {"heap copy",
       [](Counts*) {
         return function<int(int)>([a = words[0], b = words[1]](int x) { return int(a + b) + x; });
       },
       1, 0},
      {"polymorphic", [](Counts* c) { return function<int(int)>(Owning(c, "xy")); }, 2,
       1},  // object + string
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kind);
    Counts counts;
    AllocProbe probe;
    {
      function<int(int)> f = c.make(&counts);
      EXPECT_EQ(uint64_t(probe.live()), c.blocksPerValue);
      int copiesBefore = counts.copies;
      function<int(int)> copy(f);
      EXPECT_EQ(uint64_t(probe.live()), 2 * c.blocksPerValue);
      EXPECT_EQ(counts.copies - copiesBefore, c.copiesPerCopy);
      // Moving takes the words over: no copy, no allocation; the source is empty.
      function<int(int)> moved(std::move(copy));
      EXPECT_FALSE(copy);
      EXPECT_EQ(uint64_t(probe.live()), 2 * c.blocksPerValue);
      EXPECT_EQ(counts.copies - copiesBefore, c.copiesPerCopy);
      // Self-assignment changes nothing.
      intptr_t code = f.code_word();
      uintptr_t data = f.data_word();
      auto& self = f;
      f = self;
      f = std::move(self);
      EXPECT_EQ(f.code_word(), code);
      EXPECT_EQ(f.data_word(), data);
      // Assignment clears the target first.
      moved = f;
      EXPECT_EQ(uint64_t(probe.live()), 2 * c.blocksPerValue);
      EXPECT_EQ(moved(1), f(1));
    }
    EXPECT_EQ(probe.live(), 0);
    EXPECT_EQ(counts.destroyed, counts.copies + (counts.copies ? 1 : 0));
  }
}

struct Bytes {  // alignment 1, so an odd address is a valid object address
  char c = 0;
  int get() { return 1; }
};

TEST(FunctionDeathTest, OddObjectAddressStops) {
  alignas(8) static char storage[16];
  Bytes* odd = reinterpret_cast<Bytes*>(storage + 1);
  EXPECT_EXIT((function<int()>(odd, &Bytes::get)), ::testing::KilledBySignal(SIGABRT), "");
}

// A null member would give a code word of 0, the mark of a polymorphic functor: the object would
// be cloned and deleted as one.
TEST(FunctionDeathTest, NullMemberStops) {
  Bytes b;
  int (Bytes::*none)() = nullptr;
  EXPECT_EXIT((function<int()>(&b, none)), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(FunctionDeathTest, CallingAnEmptyValueIsTheFatalStop) {
  function<int(int)> f;
  EXPECT_DEATH(
      {
        reportFatalMessageOnAbort();
        f(1);
      },
      "fatalMessage=function: empty value called");
}

}  // namespace
