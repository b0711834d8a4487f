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
