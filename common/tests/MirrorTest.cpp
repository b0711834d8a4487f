// Enumerations, mirrors and the refresher fed with server messages directly (no connection):
// walking orders, paged reads and their single reset, notifications, dead objects, ordered
// lists from either end, refresh sweeps, failed reads, and the refresher's queue.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/mirror/Mirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/tests/MirrorRecords.h"
#include "message/ReplyStatus.h"
#include "message/tests/TransportFakes.h"

namespace {

using testing_transport::CoutCapture;

struct Event {
  unsigned kind;
  uint32_t id;
  bool operator==(Event const& o) const { return kind == o.kind && id == o.id; }
};

std::ostream& operator<<(std::ostream& os, Event const& e) {
  return os << "{" << e.kind << "," << e.id << "}";
}

ob::bytes object(uint32_t id, char const* name, uint32_t nextId = BaseObject::noId, bool withNext = false) {
  ob::message m;
  m.set<ob::U32>(ob::STD_ID, id);
  m.set<ob::String>(ob::STD_NAME, string(name));
  if (withNext)
    m.set<ob::U32>(ob::STD_NEXTID, nextId);
  return m.flatten();
}

using mirror_records::dead;

ob::message page(std::vector<ob::bytes> const& objs, uint32_t cursor = BaseObject::noId) {
  return mirror_records::objects(objs, false, cursor);
}

ob::message notify(std::vector<ob::bytes> const& objs) {
  ob::message m = page(objs);
  m.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
  return m;
}

ob::message errorReply(uint32_t code) {
  ob::message m;
  ob::makeErrorReply(m, code, string("busy here"));
  return m;
}

template <class T>
class Recorder {
 public:
  explicit Recorder(AMirror* m)
      : sub_(m->subscribe([this](unsigned kind, BaseObject* o) {
          events.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
        })) {}
  std::vector<Event> events;

 private:
  ref_ptr<IBase> sub_;
};

// A refresher queue of two mirrors: the first with a listener that records the kinds of change it
// hears, the second without one.
ref_ptr<MirrorRefresher> refresherOfTwo(AMirror* first, AMirror* second, std::vector<unsigned>& kinds) {
  ref_ptr<MirrorRefresher> r = new MirrorRefresher;
  r->add(first, [&kinds](unsigned kind, BaseObject*) { kinds.push_back(kind); });
  r->add(second, EnumCallback());
  return r;
}

std::vector<uint32_t> walk(ObjectEnum* e) {
  std::vector<uint32_t> out;
  for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
    out.push_back(o->getId());
  return out;
}

std::vector<uint32_t> walkBack(ObjectEnum* e) {
  std::vector<uint32_t> out;
  for (BaseObject* o = e->prev(nullptr); o; o = e->prev(o))
    out.push_back(o->getId());
  return out;
}

class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  // A mirror without a messenger: start and refresh only change its state; replies and
  // notifications are handed in by the test.
  template <class T>
  ref_ptr<Mirror<T>> make(bool ordered = false) {
    ref_ptr<Mirror<T>> m = new Mirror<T>;
    m->start(vector<uint32_t>{103, 15}, ordered);
    return m;
  }
  testing_transport::LoopContext loop_;
  CoutCapture quiet_;
};

TEST_F(MirrorTest, IdsWalkAsUnsignedNumbersAndFindNeedsTheExactId) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(0x80000000, "c"), object(1, "a"), object(5, "b")}));
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 5, 0x80000000}));
  EXPECT_EQ(walkBack(m), (std::vector<uint32_t>{0x80000000, 5, 1}));
  EXPECT_EQ(m->find(4), nullptr);
  ASSERT_NE(m->find(5), nullptr);
  EXPECT_EQ(m->find(5)->name(), "b");
  EXPECT_EQ(m->subscribe(EnumCallback()), nullptr);
}

TEST_F(MirrorTest, FindByNameSkipsTheGivenId) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(7, "gw"), object(9, "gw"), object(3, "other")}));
  EXPECT_EQ(m->findByName("gw", 0xFFFFFFFF)->getId(), 7u);
  EXPECT_EQ(m->findByName("gw", 7)->getId(), 9u);
  EXPECT_EQ(m->findByName("GW", 0xFFFFFFFF), nullptr);
}

TEST_F(MirrorTest, ClearLeavesHeldObjectsAliveWithoutIds) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  ref_ptr<BaseObject> kept = m->find(2);
  m->clear();
  EXPECT_EQ(kept->getId(), BaseObject::noId);
  EXPECT_EQ(kept->refCount(), 1);
  EXPECT_EQ(m->next(nullptr), nullptr);
}

TEST_F(MirrorTest, PagesArriveSilentlyThenOneResetThenFreshCallbacksOnce) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  Recorder<Device> rec(m);
  int freshCalls = 0;
  ref_ptr<IBase> fresh = m->addFreshCb([&] { ++freshCalls; });
  ASSERT_NE(fresh.get(), nullptr);
  m->onGetall(page({object(1, "a"), object(2, "b")}, 10));
  m->onGetall(page({object(3, "c")}, 20));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(freshCalls, 0);
  m->onGetall(page({object(4, "d")}));
  EXPECT_EQ(rec.events, (std::vector<Event>{{enum_change::reset, 0xFFFFFFFF}}));
  EXPECT_EQ(freshCalls, 1);
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 2, 3, 4}));
  int late = 0;
  EXPECT_EQ(m->addFreshCb([&] { ++late; }), nullptr);
  EXPECT_EQ(late, 1);
  // A later read does not fire the queue again.
  m->refresh(7);
  m->onGetall(page({object(1, "a"), object(2, "b"), object(3, "c"), object(4, "d")}));
  EXPECT_EQ(freshCalls, 1);
}

TEST_F(MirrorTest, WithdrawnFreshCallbackIsNotCalled) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  int calls = 0;
  ref_ptr<IBase> fresh = m->addFreshCb([&] { ++calls; });
  fresh = nullptr;
  m->onGetall(page({}));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(m->isFresh());
}

TEST_F(MirrorTest, NotificationChangesTheObjectInPlaceWithOneEvent) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  BaseObject* before = m->find(2);
  Recorder<Device> rec(m);
  m->onNotify(notify({object(2, "renamed")}));
  EXPECT_EQ(m->find(2), before);
  EXPECT_EQ(before->name(), "renamed");
  EXPECT_EQ(rec.events, (std::vector<Event>{{enum_change::changed, 2}}));
  m->onNotify(notify({object(9, "new")}));
  EXPECT_EQ(rec.events.back(), (Event{enum_change::added, 9}));
}

TEST_F(MirrorTest, DeadObjectIsRemovedWithAnEventWhileStillHeld) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  ref_ptr<BaseObject> kept = m->find(1);
  uint32_t idSeenInEvent = 0;
  ref_ptr<IBase> sub = m->subscribe([&](unsigned kind, BaseObject* o) {
    if (kind == enum_change::removed)
      idSeenInEvent = o->getId();
  });
  m->onNotify(notify({dead(1), dead(77)}));
  EXPECT_EQ(idSeenInEvent, 1u);
  EXPECT_EQ(kept->getId(), BaseObject::noId);
  EXPECT_EQ(m->find(1), nullptr);
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{2}));
}

TEST_F(MirrorTest, NotificationDuringTheFirstReadIsAppliedWhenItEnds) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  Recorder<Device> rec(m);
  m->onGetall(page({object(1, "a"), object(2, "b")}, 10));
  // The server changed object 1 (delivered already) and removed 2 while the read went on.
  m->onNotify(notify({object(1, "changed"), dead(2)}));
  m->onGetall(page({object(3, "c")}));
  EXPECT_EQ(m->find(1)->name(), "changed");
  // A removal may have shifted the pages behind it: the list is read once more, silently, and
  // only that read makes the mirror fresh.
  EXPECT_FALSE(m->isFresh());
  EXPECT_TRUE(rec.events.empty());
  m->onGetall(page({object(1, "changed"), object(3, "c"), object(4, "d")}));
  EXPECT_TRUE(m->isFresh());
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(rec.events, (std::vector<Event>{{enum_change::reset, 0xFFFFFFFF}}));
  EXPECT_FALSE(m->isStale());
}

TEST_F(MirrorTest, StartOnAnotherPathForgetsWhatTheOldReadHeld) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a")}, 10));
  // Held for the end of the read of [103, 15], then the view moves on to another device.
  m->onNotify(notify({object(1, "changed"), object(2, "old row")}));
  m->onGetall(errorReply(ob::ERROR_BUSY));
  m->start(vector<uint32_t>{103, 16}, false);
  EXPECT_TRUE(m->readError().empty());
  EXPECT_EQ(m->queuedBytes(), 0u);
  m->onGetall(page({object(7, "x"), object(8, "y")}));
  EXPECT_TRUE(m->isFresh());
  // Nothing held for the old path reached the new collection (the old path's own objects
  // are swept by the read a mirror with a messenger starts).
  EXPECT_EQ(m->find(2), nullptr);
  ASSERT_NE(m->find(1), nullptr);
  EXPECT_EQ(m->find(1)->name(), "a");
}

TEST_F(MirrorTest, AReReadOverAChangedOrderEndsInTheServersOrder) {
  ref_ptr<Mirror<DeviceType>> m = make<DeviceType>(true);
  m->onGetall(page({object(3, "c", 1, true), object(1, "a", 2, true), object(2, "b", 0xFFFFFFFF, true)}));
  ASSERT_EQ(walk(m), (std::vector<uint32_t>{3, 1, 2}));
  // The server's order is now 1, 2, 3. Each object placed before its next as it comes leaves
  // 2, 1, 3: 2 moved away from 1 after 1 was placed before it.
  m->refresh(7);
  m->onGetall(page({object(1, "a", 2, true), object(2, "b", 3, true), object(3, "c", 0xFFFFFFFF, true)}));
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(walkBack(m), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(MirrorTest, ChangesDuringAReadMakeItReadAgainBeforeAnythingIsSwept) {
  struct Case {
    char const* name;
    ob::message change;
    bool again;
  };
  Case const cases[] = {
      {"a removal", notify({dead(1)}), true},
      {"an addition", notify({object(9, "new")}), true},
      {"a change of fields", notify({object(1, "renamed")}), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ref_ptr<Mirror<Device>> m = make<Device>();
    m->onGetall(page({object(1, "a"), object(2, "b"), object(3, "c")}));
    Recorder<Device> rec(m);
    m->refresh(7);
    m->onGetall(page({object(1, "a")}, 10));
    m->onNotify(c.change);
    // The page after a shift misses object 2.
    m->onGetall(page({object(3, "c")}));
    EXPECT_EQ(m->isRefreshing(), c.again);
    if (c.again) {
      // Nothing was swept: 2 is alive at the server.
      ASSERT_NE(m->find(2), nullptr);
      m->onGetall(page({object(2, "b"), object(3, "c"), object(9, "new")}));
      EXPECT_FALSE(m->isRefreshing());
    }
    // Without a shift the sweep is right to take 2: the server no longer returned it.
    bool removed2 = false;
    for (Event const& e : rec.events)
      removed2 = removed2 || (e.kind == enum_change::removed && e.id == 2);
    EXPECT_EQ(removed2, !c.again);
    EXPECT_FALSE(m->isStale());
  }
}

TEST_F(MirrorTest, ReadsThatNeverSettleEndMarkedStaleWithoutSweeping) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  m->refresh(7);
  CoutCapture log;
  uint32_t added = 100;
  for (uint32_t pass = 0; pass <= AMirror::rereadLimit; ++pass) {
    ASSERT_TRUE(m->isRefreshing());
    m->onGetall(page({object(1, "a")}, 10));
    m->onNotify(notify({object(added++, "new")}));
    m->onGetall(page({}));
  }
  EXPECT_FALSE(m->isRefreshing());
  EXPECT_TRUE(m->isStale());
  EXPECT_NE(m->find(2), nullptr);
  EXPECT_NE(log.text().find("kept changing"), std::string::npos);
  for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
    EXPECT_EQ(o->flags() & BaseObject::staleFlag, 0u);
}

TEST_F(MirrorTest, EmptyPagesWhoseCursorsCycleEndTheRead) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a")}, 1));
  m->onGetall(page({}, 2));
  EXPECT_FALSE(m->isFresh());
  m->onGetall(page({}, 1));
  EXPECT_TRUE(m->isFresh());
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1}));
}

TEST_F(MirrorTest, AReadEndsPastItsPageOrObjectLimit) {
  // A server that names a new cursor with every page, as 1, 2, 3, ... for ever.
  struct Case {
    char const* name;
    uint32_t pageLimit;
    uint32_t objectLimit;
    std::vector<std::vector<ob::bytes>> pages;
    std::string error;
    std::vector<uint32_t> held;
  } const cases[] = {
      {"the same object on every page",
       4,
       100,
       {{object(1, "a")}, {object(1, "a")}, {object(1, "a")}, {object(1, "a")}, {object(1, "a")}},
       "the read passed its limit of 4 pages",
       {1}},
      {"empty pages",
       4,
       100,
       {{object(1, "a")}, {}, {}, {}, {}},
       "the read passed its limit of 4 pages",
       {1}},
      {"more objects than the list holds",
       100,
       3,
       {{object(1, "a"), object(2, "b")}, {object(3, "c"), object(4, "d")}},
       "the read passed its limit of 3 objects",
       {1, 2}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ref_ptr<Mirror<Device>> m = make<Device>();
    m->setReadLimits(c.pageLimit, c.objectLimit);
    CoutCapture log;
    uint32_t cursor = 1;
    for (std::vector<ob::bytes> const& objs : c.pages) {
      ASSERT_FALSE(m->isFresh());
      m->onGetall(page(objs, cursor++));
    }
    EXPECT_TRUE(m->isFresh());
    EXPECT_TRUE(m->isStale());
    EXPECT_EQ(std::string(m->readError().c_str()), c.error);
    EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
    EXPECT_EQ(walk(m), c.held);
  }
  // A read within the limits ends as ever.
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->setReadLimits(4, 3);
  m->onGetall(page({object(1, "a")}, 1));
  m->onGetall(page({object(2, "b")}, 2));
  m->onGetall(page({object(3, "c")}, 3));
  m->onGetall(page({}));
  EXPECT_TRUE(m->isFresh());
  EXPECT_FALSE(m->isStale());
  EXPECT_TRUE(m->readError().empty());
}

// A list of large objects: the bytes of one pass are bounded as its objects are, and the read
// ends the same way (the pages before kept, the list stale, the reason in its read error).
TEST_F(MirrorTest, AReadOfLargeObjectsEndsPastItsByteLimit) {
  std::string const name(3000, 'n');
  auto large = [&name](uint32_t id) { return object(id, name.c_str()); };
  uint64_t const one = large(1).size();
  uint64_t const small = object(3, "a").size();
  struct Case {
    char const* name;
    uint64_t byteLimit;
    std::vector<std::vector<ob::bytes>> pages;
    bool stale;
    std::vector<uint32_t> held;
  } const cases[] = {
      {"pages that pass the limit together",
       3 * one,
       {{large(1), large(2)}, {large(3), large(4)}},
       true,
       {1, 2}},
      {"one page past the limit on its own", 2 * one - 1, {{large(1), large(2)}}, true, {}},
      {"a small object past the limit",
       2 * one + small - 1,
       {{large(1), large(2)}, {object(3, "a")}},
       true,
       {1, 2}},
      {"a list within the limit",
       4 * one,
       {{large(1), large(2)}, {large(3), large(4)}, {}},
       false,
       {1, 2, 3, 4}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ref_ptr<Mirror<Device>> m = make<Device>();
    m->setReadLimits(AMirror::defaultPageLimit, AMirror::defaultObjectLimit, c.byteLimit);
    CoutCapture log;
    uint32_t cursor = 1;
    for (uint32_t i = 0; i < c.pages.size(); ++i) {
      ASSERT_FALSE(m->isFresh());
      m->onGetall(page(c.pages[i], i + 1 < c.pages.size() ? cursor++ : BaseObject::noId));
    }
    EXPECT_TRUE(m->isFresh());
    EXPECT_EQ(m->isStale(), c.stale);
    EXPECT_EQ(walk(m), c.held);
    std::string error =
        c.stale ? "the read passed its limit of " + std::to_string(c.byteLimit) + " bytes" : "";
    EXPECT_EQ(std::string(m->readError().c_str()), error);
    size_t lines = 0;
    for (size_t at = log.text().find("the read passed its limit"); at != std::string::npos;
         at = log.text().find("the read passed its limit", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.stale ? 1u : 0u) << log.text();
  }
}

TEST_F(MirrorTest, OrderedListsEndInTheServersOrderFromEitherEnd) {
  struct Case {
    char const* name;
    std::vector<ob::bytes> objs;
  };
  // Server order: 30, 10, 20.
  Case cases[] = {
      {"front to back",
       {object(30, "x", 10, true), object(10, "y", 20, true), object(20, "z", 0xFFFFFFFF, true)}},
      {"back to front",
       {object(20, "z", 0xFFFFFFFF, true), object(10, "y", 20, true), object(30, "x", 10, true)}},
      {"middle first",
       {object(10, "y", 20, true), object(30, "x", 10, true), object(20, "z", 0xFFFFFFFF, true)}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ref_ptr<Mirror<DeviceType>> m = make<DeviceType>(true);
    m->onGetall(page(c.objs));
    EXPECT_EQ(walk(m), (std::vector<uint32_t>{30, 10, 20}));
    EXPECT_EQ(walkBack(m), (std::vector<uint32_t>{20, 10, 30}));
    // A move: 20 now stands before 30; an unknown next id goes last.
    m->onNotify(notify({object(20, "z", 30, true)}));
    EXPECT_EQ(walk(m), (std::vector<uint32_t>{20, 30, 10}));
    m->onNotify(notify({object(40, "w", 999, true)}));
    EXPECT_EQ(walk(m), (std::vector<uint32_t>{20, 30, 10, 40}));
    m->onNotify(notify({dead(30)}));
    EXPECT_EQ(walk(m), (std::vector<uint32_t>{20, 10, 40}));
  }
}

TEST_F(MirrorTest, RefreshRemovesWhatTheServerNoLongerReturns) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b"), object(3, "c")}));
  Recorder<Device> rec(m);
  m->refresh(5);
  EXPECT_TRUE(m->isRefreshing());
  // A second refresh while one runs changes nothing.
  m->refresh(7);
  EXPECT_EQ(m->filter(), 5u);
  m->onGetall(page({object(1, "a"), object(3, "c2")}));
  EXPECT_FALSE(m->isRefreshing());
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(
      rec.events,
      (std::vector<Event>{{enum_change::changed, 1}, {enum_change::changed, 3}, {enum_change::removed, 2}}));
  for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
    EXPECT_EQ(o->flags() & BaseObject::staleFlag, 0u);
}

// A server may send only the fields that changed. Each partial notice changes what it carries
// and leaves every other field of the object as it was, on the same object, with one changed
// event; a field the type does not know changes nothing.
TEST_F(MirrorTest, APartialNoticeChangesOnlyTheFieldsItCarries) {
  ref_ptr<Device> whole = new Device;
  whole->setId(1);
  whole->setName(string("gw"));
  whole->addresses = {ipv4Address(10, 0, 0, 1)};
  whole->netMapIDs = {40, 41};
  whole->customField2 = string("rack 7");
  whole->status = 3;
  ob::message wholeMsg;
  whole->writeFields(wholeMsg, field::maskRead);
  ob::message rename, status, unknown, next;
  rename.set<ob::String>(ob::STD_NAME, string("edge"));
  status.set<ob::U32>(0x101F5B, 1);
  unknown.set<ob::String>(0x10FFF1, string("spare"));
  next.set<ob::U32>(ob::STD_NEXTID, 10);
  struct Case {
    char const* what;
    bool ordered;  // a list of device types, ordered, instead of devices
    ob::message const& change;
    bool seen;  // the object's fields show the change
    std::vector<uint32_t> order;
  } const cases[] = {
      {"status only", false, status, true, {}},
      {"name only", false, rename, true, {}},
      {"a field unknown to the type", false, unknown, false, {}},
      {"next id only", true, next, false, {11, 10, 12}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<AMirror> m;
    if (c.ordered) {
      m = make<DeviceType>(true).get();
      m->onGetall(
          page({object(10, "a", 11, true), object(11, "b", 12, true), object(12, "c", 0xFFFFFFFF, true)}));
      ASSERT_EQ(walk(m), (std::vector<uint32_t>{10, 11, 12}));
    } else {
      m = make<Device>().get();
      m->onGetall(page({wholeMsg.flatten()}));
    }
    uint32_t id = c.ordered ? 11 : 1;
    BaseObject* held = m->find(id);
    ASSERT_NE(held, nullptr);
    ob::message before;
    held->writeFields(before, field::maskRead);
    if (!c.ordered) {
      EXPECT_EQ(before, wholeMsg);
    }
    Recorder<Device> rec(m);
    ob::message notice = c.change;
    notice.set<ob::U32>(ob::STD_ID, id);
    m->onNotify(notify({notice.flatten()}));
    ASSERT_EQ(m->find(id), held);
    EXPECT_EQ(rec.events, (std::vector<Event>{{1, id}}));
    ob::message expected = before;
    if (c.seen)
      expected.merge(c.change);
    ob::message after;
    held->writeFields(after, field::maskRead);
    EXPECT_EQ(after, expected);
    if (c.ordered) {
      EXPECT_EQ(walk(m), c.order);
    }
  }
}

TEST_F(MirrorTest, FailedPageKeepsTheObjectsAndReportsTheError) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  Recorder<Device> rec(m);
  m->refresh(7);
  m->onGetall(page({object(1, "a")}, 10));
  // The failed page is asked for once more before the read gives up.
  m->onGetall(errorReply(ob::ERROR_BUSY));
  EXPECT_TRUE(m->isRefreshing());
  m->onGetall(errorReply(ob::ERROR_BUSY));
  EXPECT_FALSE(m->isRefreshing());
  EXPECT_TRUE(m->isStale());
  // Nothing is swept: a failed read does not say what is gone.
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(rec.events, (std::vector<Event>{{enum_change::changed, 1}}));
  EXPECT_NE(std::string(m->readError().c_str()).find("busy here"), std::string::npos);
  for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
    EXPECT_EQ(o->flags() & BaseObject::staleFlag, 0u);
  // The next good read clears the error.
  m->refresh(7);
  m->onGetall(page({object(1, "a"), object(2, "b")}));
  EXPECT_TRUE(m->readError().empty());
  EXPECT_FALSE(m->isStale());
}

TEST_F(MirrorTest, FailedFirstReadEndsTheWaitAndSaysWhy) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  int fresh = 0;
  ref_ptr<IBase> sub = m->addFreshCb([&] { ++fresh; });
  m->onGetall(errorReply(ob::ERROR_NOTALLOWED));
  EXPECT_FALSE(m->isFresh());
  m->onGetall(errorReply(ob::ERROR_NOTALLOWED));
  EXPECT_TRUE(m->isFresh());
  EXPECT_TRUE(m->isStale());
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(m->next(nullptr), nullptr);
  EXPECT_FALSE(m->readError().empty());
}

TEST_F(MirrorTest, MalformedElementIsDroppedAndTheRestApplied) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  ob::bytes broken = object(2, "b");
  broken.resize(broken.size() - 1);
  CoutCapture log;
  m->onGetall(page({object(1, "a"), broken, object(3, "c")}));
  EXPECT_EQ(walk(m), (std::vector<uint32_t>{1, 3}));
  EXPECT_NE(log.text().find("AMirror-"), std::string::npos);
  EXPECT_NE(log.text().find("drop malformed object"), std::string::npos);
}

TEST_F(MirrorTest, CopyObjectKeepsCountAndFlagsAndCopiesIdAndName) {
  ref_ptr<Mirror<Device>> m = make<Device>();
  ref_ptr<BaseObject> a = m->createObject(), b = m->createObject();
  ref_ptr<BaseObject> extra = b;
  a->setId(5);
  a->setName("five");
  static_cast<Device*>(a.get())->probeInterval = 99;
  b->setFlags(BaseObject::staleFlag);
  m->copyObject(b, a);
  EXPECT_EQ(b->getId(), 5u);
  EXPECT_EQ(b->name(), "five");
  EXPECT_EQ(static_cast<Device*>(b.get())->probeInterval, 99u);
  EXPECT_EQ(b->refCount(), 2);
  EXPECT_EQ(b->flags(), BaseObject::staleFlag);
}

TEST_F(MirrorTest, LogPrefixNamesTypePathAndOrdering) {
  ref_ptr<Mirror<DeviceType>> m = new Mirror<DeviceType>;
  m->type = "Device Type";
  m->start(vector<uint32_t>{103, 14}, true);
  EXPECT_EQ(std::string(m->logPrefix().c_str()), "AMirror-Device Type-[103, 14]-1: ");
  EXPECT_EQ(m->getId(), 14u);
}

// ---- the refresher ----------------------------------------------------------------------------

TEST_F(MirrorTest, RefresherWithFreshMirrorsConnectsAllAndFinishesInsideStart) {
  ref_ptr<MirrorRefresher> r = new MirrorRefresher;
  std::vector<ref_ptr<Mirror<Device>>> mirrors;
  int changes = 0;
  for (int i = 0; i < 3; ++i) {
    mirrors.push_back(make<Device>());
    mirrors.back()->onGetall(page({object(1, "a")}));
    r->add(mirrors.back(), [&](unsigned, BaseObject*) { ++changes; });
  }
  bool done = false;
  r->start([&] { done = true; });
  EXPECT_TRUE(done);
  for (auto& m : mirrors)
    m->onNotify(notify({object(1, "b")}));
  EXPECT_EQ(changes, 3);
}

TEST_F(MirrorTest, RefresherListenerHearsNoResetOnlyLaterChanges) {
  ref_ptr<Mirror<Device>> first = make<Device>(), second = make<Device>();
  std::vector<unsigned> kinds;
  ref_ptr<MirrorRefresher> r = refresherOfTwo(first, second, kinds);
  int done = 0;
  r->start([&] { ++done; });
  EXPECT_TRUE(r->waiting());
  // The second mirror's read ends first: the refresher still waits for the first.
  second->onGetall(page({object(1, "a")}));
  EXPECT_EQ(done, 0);
  first->onGetall(page({object(1, "a")}));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(kinds.empty());
  first->onNotify(notify({object(1, "b")}));
  EXPECT_EQ(kinds, (std::vector<unsigned>{enum_change::changed}));
  // An empty callback subscribed nothing, and the refresher can be fed again.
  ref_ptr<Mirror<Device>> third = make<Device>();
  r->add(third, EnumCallback());
  r->start([&] { done += 10; });
  third->onGetall(page({}));
  EXPECT_EQ(done, 11);
}

// A second start while the first mirror still reads only replaces the done callback: the
// mirror is not taken as fresh, its listener is connected after its read, not before.
TEST_F(MirrorTest, RefresherStartedAgainWhileWaitingKeepsWaiting) {
  ref_ptr<Mirror<Device>> first = make<Device>(), second = make<Device>();
  std::vector<unsigned> kinds;
  ref_ptr<MirrorRefresher> r = refresherOfTwo(first, second, kinds);
  int done = 0;
  r->start([&] { done += 1; });
  r->start([&] { done += 10; });
  EXPECT_TRUE(r->waiting());
  first->onGetall(page({object(1, "a")}));
  EXPECT_TRUE(r->waiting());
  EXPECT_TRUE(kinds.empty());
  second->onGetall(page({}));
  EXPECT_FALSE(r->waiting());
  EXPECT_EQ(done, 10);
  first->onNotify(notify({object(1, "b")}));
  EXPECT_EQ(kinds, (std::vector<unsigned>{enum_change::changed}));
}

TEST_F(MirrorTest, RefresherWithEmptyQueueCallsDoneAtOnceAndDiesCleanlyWhileWaiting) {
  ref_ptr<MirrorRefresher> r = new MirrorRefresher;
  bool done = false;
  r->start([&] { done = true; });
  EXPECT_TRUE(done);
  ref_ptr<Mirror<Device>> m = make<Device>();
  r->add(m, EnumCallback());
  done = false;
  r->start([&] { done = true; });
  r = nullptr;
  // The withdrawn fresh callback is not called with a dead refresher.
  m->onGetall(page({}));
  EXPECT_FALSE(done);
}

}  // namespace
