// IBase, RefCounted and ref_ptr: counts, deletion at zero and the assignment order.
#include <gtest/gtest.h>

#include "base/RefCounted.h"
#include "base/RefPtr.h"

namespace {

struct Tracked : RefCounted {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  ref_ptr<Tracked> next;  // lets one object keep another alive

 private:
  int* deaths_;
};

TEST(RefPtr, NewObjectIsUncountedUntilKept) {
  int deaths = 0;
  auto* t = new Tracked(&deaths);
  EXPECT_EQ(t->refCount(), 0);
  {
    ref_ptr<Tracked> p(t);
    EXPECT_EQ(t->refCount(), 1);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(RefPtr, SelfAssignmentKeepsThePointee) {
  int deaths = 0;
  ref_ptr<Tracked> p(new Tracked(&deaths));
  ref_ptr<Tracked>& alias = p;
  p = alias;
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(p->refCount(), 1);
  p = p.get();
  EXPECT_EQ(p->refCount(), 1);
}

TEST(RefPtr, AssigningWhatOnlyTheOldPointeeKeeps) {
  int deaths = 0;
  ref_ptr<Tracked> p(new Tracked(&deaths));
  p->next = new Tracked(&deaths);
  Tracked* inner = p->next.get();
  p = p->next;  // the old pointee dies; inner must survive it
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(p.get(), inner);
  EXPECT_EQ(inner->refCount(), 1);
}

TEST(RefPtr, NullAssignmentReleases) {
  int deaths = 0;
  ref_ptr<Tracked> p(new Tracked(&deaths));
  p = nullptr;
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(p);
  ref_ptr<Tracked> empty;
}

TEST(RefPtr, PlainObjectAnswersNoInterface) {
  int deaths = 0;
  ref_ptr<Tracked> p(new Tracked(&deaths));
  for (uint32_t id : {0u, 1u, 5u, 20u, 29u})
    EXPECT_EQ(p->getInterface(id), nullptr);
}

}  // namespace

namespace {

// A class whose first base is another interface keeps its own count and reaches it through
// either base.
struct IOther {
  virtual ~IOther() = default;
  virtual int other() = 0;
};
struct OwnCount : IOther, IBase {
  int count = 0;
  int* deaths;
  explicit OwnCount(int* d) : deaths(d) {}
  ~OwnCount() override { ++*deaths; }
  int other() override { return 7; }
  void addRef() override { ++count; }
  void release() override {
    if (--count == 0)
      delete this;
  }
  void* getInterface(uint32_t id) override { return id == 99 ? static_cast<IOther*>(this) : nullptr; }
};

TEST(RefPtr, OwnCountReachedThroughEitherBase) {
  int deaths = 0;
  auto* o = new OwnCount(&deaths);
  ref_ptr<IBase> keep(o);
  IBase* asBase = o;
  asBase->addRef();
  o->release();  // through the class itself
  EXPECT_EQ(o->count, 1);
  auto* other = static_cast<IOther*>(keep->getInterface(99));
  EXPECT_EQ(other->other(), 7);
  EXPECT_EQ(keep->getInterface(20), nullptr);
  keep = nullptr;
  EXPECT_EQ(deaths, 1);
}

// A wrapper answers its own id and passes every other id to what it wraps.
struct Wrapped : RefCounted {
  void* getInterface(uint32_t id) override { return id == iid::window ? this : nullptr; }
};
struct Wrapper : RefCounted {
  ref_ptr<IBase> inner;
  void* getInterface(uint32_t id) override { return id == iid::enumeration ? this : inner->getInterface(id); }
};

TEST(RefPtr, WrapperPassesOtherIdsOn) {
  ref_ptr<Wrapper> w(new Wrapper);
  auto* inner = new Wrapped;
  w->inner = inner;
  EXPECT_EQ(w->getInterface(iid::enumeration), w.get());
  EXPECT_EQ(w->getInterface(iid::window), inner);
  EXPECT_EQ(w->getInterface(iid::table), nullptr);
}

TEST(RefPtr, CopiesMovesAndConversions) {
  int deaths = 0;
  ref_ptr<Tracked> a(new Tracked(&deaths));
  ref_ptr<Tracked> b(a);
  EXPECT_EQ(a->refCount(), 2);
  ref_ptr<IBase> base(a);  // to a base class
  EXPECT_EQ(a->refCount(), 3);
  ref_ptr<Tracked> c(std::move(b));
  EXPECT_FALSE(b);
  EXPECT_EQ(a->refCount(), 3);
  c = std::move(a);  // both held the same object: one reference goes
  EXPECT_EQ(c->refCount(), 2);
  c = std::move(c);
  EXPECT_EQ(c->refCount(), 2);
  // The count is checked between the two releases: unchecked, g++ 12 -O3 took the first release
  // for one that may delete and warned of a use after free in the second.
  base = nullptr;  // one of the two references
  EXPECT_EQ(deaths, 0);
  ASSERT_EQ(c->refCount(), 1);
  c = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST(RefPtr, CopyOfACountedObjectStartsUncounted) {
  int deaths = 0;
  ref_ptr<Tracked> a(new Tracked(&deaths));
  auto* copy = new Tracked(*a);
  EXPECT_EQ(copy->refCount(), 0);
  ref_ptr<Tracked> keep(copy);
  EXPECT_EQ(a->refCount(), 1);
}

}  // namespace
