// Local enumerations: the ids they hand out, the events their listeners see and when, and the
// type name they carry.
#include <gtest/gtest.h>

#include <vector>

#include "common/mirror/LocalEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Device.h"

namespace {

struct Seen {
  unsigned kind;
  uint32_t id;
  bool operator==(Seen const& o) const { return kind == o.kind && id == o.id; }
};
std::ostream& operator<<(std::ostream& os, Seen const& s) {
  return os << "{" << s.kind << "," << s.id << "}";
}

class LocalEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    list_ = new LocalEnum<Device>;
    sub_ = list_->subscribe([this](unsigned kind, BaseObject* o) {
      seen_.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
    });
  }
  ref_ptr<Device> add(uint32_t id = BaseObject::noId) {
    ref_ptr<Device> d = new Device;
    d->setId(id);
    EXPECT_TRUE(list_->add(d));
    return d;
  }
  std::vector<uint32_t> ids() {
    std::vector<uint32_t> out;
    for (BaseObject* o = list_->next(nullptr); o; o = list_->next(o))
      out.push_back(o->getId());
    return out;
  }
  ref_ptr<LocalEnum<Device>> list_;
  ref_ptr<IBase> sub_;
  std::vector<Seen> seen_;
};

TEST_F(LocalEnumTest, IdsFollowTheLargestHeld) {
  // Each row: an action (0 add new, 1 add with the given id, 2 remove the id) and the id the
  // added object ends with, or the id removed.
  struct Step {
    int action;
    uint32_t id;
    std::vector<uint32_t> after;
  };
  Step const steps[] = {
      {0, 1, {1}},
      {0, 2, {1, 2}},
      {0, 3, {1, 2, 3}},
      {2, 3, {1, 2}},
      {0, 3, {1, 2, 3}},
      {2, 1, {2, 3}},
      {0, 4, {2, 3, 4}},
      {1, 10, {2, 3, 4, 10}},
      {0, 11, {2, 3, 4, 10, 11}},
      {1, 7, {2, 3, 4, 7, 10, 11}},
      {0, 12, {2, 3, 4, 7, 10, 11, 12}},
      {2, 99, {2, 3, 4, 7, 10, 11, 12}},
  };
  for (Step const& s : steps) {
    if (s.action == 0)
      EXPECT_EQ(add()->getId(), s.id);
    else if (s.action == 1)
      EXPECT_EQ(add(s.id)->getId(), s.id);
    else
      list_->remove(s.id);
    EXPECT_EQ(ids(), s.after) << "after step with id " << s.id;
  }
}

TEST_F(LocalEnumTest, TheLargestPossibleIdIsFollowedByTheLowestFreeOne) {
  add(0xFFFFFFFE);
  add(1);
  // The largest plus 1 would be the number that means "no id".
  EXPECT_EQ(add()->getId(), 2u);
  EXPECT_EQ(add()->getId(), 3u);
  EXPECT_EQ(list_->find(0xFFFFFFFF), nullptr);
}

TEST_F(LocalEnumTest, AnIdHeldAlreadyIsRefused) {
  ref_ptr<Device> first = add(5);
  ref_ptr<Device> second = new Device;
  second->setId(5);
  EXPECT_FALSE(list_->add(second));
  EXPECT_EQ(list_->find(5), first.get());
  EXPECT_EQ(second->refCount(), 1);
  EXPECT_EQ(seen_, (std::vector<Seen>{{enum_change::added, 5}}));
}

TEST_F(LocalEnumTest, ListenersSeeRemovalWhileTheObjectIsHeldWithItsId) {
  ref_ptr<Device> d = add();
  add();
  bool heldDuringEvent = false;
  ref_ptr<IBase> check = list_->subscribe([&](unsigned kind, BaseObject* o) {
    if (kind == enum_change::removed)
      heldDuringEvent = o->getId() == 1 && list_->find(1) == o;
  });
  int32_t before = d->refCount();
  list_->remove(1);
  EXPECT_TRUE(heldDuringEvent);
  EXPECT_EQ(d->getId(), BaseObject::noId);
  EXPECT_EQ(d->refCount(), before - 1);
  EXPECT_EQ(seen_,
            (std::vector<Seen>{{enum_change::added, 1}, {enum_change::added, 2}, {enum_change::removed, 1}}));
}

TEST_F(LocalEnumTest, AListenerThatRemovesTheObjectItselfDoesNotMakeItGoTwice) {
  add();
  ref_ptr<IBase> again = list_->subscribe([&](unsigned kind, BaseObject*) {
    if (kind == enum_change::removed)
      list_->remove(1);
  });
  list_->remove(1);
  EXPECT_EQ(ids(), std::vector<uint32_t>{});
}

TEST_F(LocalEnumTest, ClearReleasesEveryObjectThenResets) {
  ref_ptr<Device> a = add();
  ref_ptr<Device> b = add();
  seen_.clear();
  list_->clear();
  EXPECT_EQ(a->getId(), BaseObject::noId);
  EXPECT_EQ(b->refCount(), 1);
  EXPECT_EQ(seen_, (std::vector<Seen>{{enum_change::reset, 0xFFFFFFFF}}));
  EXPECT_EQ(add()->getId(), 1u);
}

TEST_F(LocalEnumTest, TheTypeNameIsTheObjectClasss) {
  EXPECT_EQ(list_->type, "Device");
  ref_ptr<LocalEnum<BaseObject>> plain = new LocalEnum<BaseObject>;
  EXPECT_EQ(plain->type, ifaceOf<BaseObject>()->typeName);
}

}  // namespace

TEST_F(LocalEnumTest, AWalkSeesChangesMadeWhileItRuns) {
  // Walks after the first have the order at hand; a change in the middle of a walk must show in
  // the rest of it as it did when each step asked the tree. Each case: the id a walk has reached,
  // the change there (add or remove an id), and what the walk meets after that id.
  struct Case {
    uint32_t reached;
    bool add;
    uint32_t id;
    std::vector<uint32_t> rest;
  };
  Case const cases[] = {
      {4, false, 5, {6, 7, 8}},   {4, true, 10, {5, 6, 7, 8, 10}},
      {4, true, 0, {5, 6, 7, 8}}, {8, true, 9, {9}},
      {4, false, 4, {}},          {1, false, 8, {2, 3, 4, 5, 6, 7}},
      {7, false, 8, {}},          {3, true, 9, {4, 5, 6, 7, 8, 9}},
  };
  for (Case const& c : cases) {
    for (BaseObject* o = list_->next(nullptr); o;) {
      BaseObject* after = list_->next(o);
      list_->remove(o->getId());
      o = after;
    }
    std::vector<ref_ptr<Device>> held;
    for (uint32_t id = 1; id <= 8; ++id)
      held.push_back(add(id));
    // Once whole, once as far as the reached id: the second walk runs over the kept order.
    EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    BaseObject* at = list_->next(nullptr);
    while (at && at->getId() != c.reached)
      at = list_->next(at);
    ASSERT_TRUE(at);
    if (c.add)
      held.push_back(add(c.id));
    else
      list_->remove(c.id);
    std::vector<uint32_t> rest;
    for (BaseObject* o = list_->next(at); o; o = list_->next(o))
      rest.push_back(o->getId());
    EXPECT_EQ(rest, c.rest) << "reached " << c.reached << (c.add ? " add " : " remove ") << c.id;
  }
}

TEST_F(LocalEnumTest, InterleavedWalksEachKeepTheirPlace) {
  std::vector<ref_ptr<Device>> held;
  for (uint32_t id : {3u, 1u, 7u, 5u, 9u})
    held.push_back(add(id));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3, 5, 7, 9}));
  // Two walks step in turn: each step of one comes after a step of the other.
  std::vector<uint32_t> first, second;
  BaseObject* a = list_->next(nullptr);
  BaseObject* b = list_->next(nullptr);
  b = list_->next(b);
  while (a || b) {
    if (a) {
      first.push_back(a->getId());
      a = list_->next(a);
    }
    if (b) {
      second.push_back(b->getId());
      b = list_->next(b);
    }
  }
  EXPECT_EQ(first, (std::vector<uint32_t>{1, 3, 5, 7, 9}));
  EXPECT_EQ(second, (std::vector<uint32_t>{3, 5, 7, 9}));
}
