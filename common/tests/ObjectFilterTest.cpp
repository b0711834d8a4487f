// Object filters: interning identity and eviction per kind, what each kind matches, and filtered
// views over a mirror whose events are checked against re-filtering the whole list after every
// random change.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/app/AppContext.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/LocalEnum.h"
#include "common/mirror/Mirror.h"
#include "common/object/EnumCombinators.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/MirrorRecords.h"
#include "common/tests/TypeTesting.h"
#include "common/types/Device.h"
#include "message/tests/TransportFakes.h"

namespace {

using mirror_records::dead;
using mirror_records::objects;

using type_testing::fieldId;

// Each constant names one Device field in the form the filter constructors take. In these tests
// filterRef is given the single id typeId, while filterContains and filterAnyRef are given the id
// lists netMaps and parents.
constexpr MemberAccess status = memberAccess<&DeviceFields::status>();
constexpr MemberAccess typeId = memberAccess<&DeviceFields::typeID>();
constexpr MemberAccess netMaps = memberAccess<&DeviceFields::netMapIDs>();
constexpr MemberAccess parents = memberAccess<&DeviceFields::parentIDs>();
constexpr MemberAccess customField = memberAccess<&DeviceFields::customField1>();

// Builds a Device by hand, with no mirror or message involved. Only the id, status, custom text
// and map ids are set, so a test that needs typeID assigns it afterwards. The returned reference
// owns the object, so a device passed straight into matches() lives until the end of that
// statement.
ref_ptr<Device> device(uint32_t id, char const* custom, uint32_t st, std::vector<uint32_t> maps = {}) {
  ref_ptr<Device> d = new Device;
  d->setId(id);
  d->customField1 = string(custom);
  d->status = st;
  for (uint32_t m : maps)
    d->netMapIDs.push_back(m);
  return d;
}

// Takes the reference a caller of a filter constructor takes: a filter nobody ever held stays in
// its cache until the cache goes.
ref_ptr<IObjectFilter> held(IObjectFilter* f) {
  // When the result is used as a temporary, it is released at the end of the statement, so a
  // filter built only for a comparison does not stay cached for the rest of the test.
  return ref_ptr<IObjectFilter>(f);
}

// Gives each test its own loop, captured output and application context. The members are
// constructed before SetUp runs, so the context already exists when the object types are
// registered, and app_ is destroyed first because it is declared last.
class ObjectFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  testing_transport::LoopContext loop_;
  testing_transport::CoutCapture quiet_;
  AppContext app_;
};

// Compares addresses to prove interning: the constructors return raw pointers, so a repeated call
// with equal parameters must give the pointer already held. The reference count of the enumeration
// shows from outside when a filter that holds it is really gone.
TEST_F(ObjectFilterTest, EqualParametersGiveTheSameFilterWhileHeldAndANewOneAfter) {
  ref_ptr<LocalEnum<Device>> objects = new LocalEnum<Device>;
  // The count is measured rather than assumed to be 1, so the later checks only depend on the
  // difference a filter makes.
  int32_t enumCountAlone = objects->refCount();
  ref_ptr<IObjectFilter> five = filterEquals(status, 5);
  EXPECT_EQ(filterEquals(status, 5), five.get());
  EXPECT_NE(held(filterEquals(status, 6)), five);
  // The value 5 is the same but the field differs, so the field has to be part of the key.
  EXPECT_NE(held(filterEquals(typeId, 5)), five);
  {
    ref_ptr<IObjectFilter> ref = filterRef(typeId, objects, five);
    // The filter holds exactly one reference to its enumeration. The "any ref" filter made below
    // takes its own and must have given it back by the end of the block, or the count would not
    // return to the starting value.
    EXPECT_EQ(objects->refCount(), enumCountAlone + 1);
    EXPECT_EQ(filterRef(typeId, objects, five), ref.get());
    EXPECT_NE(held(filterAnyRef(typeId, objects, five)), ref);
  }
  // The last release destroyed the reference filter and with it its hold on the enumeration.
  EXPECT_EQ(objects->refCount(), enumCountAlone);

  // Every kind: equal keys meet, keys differing in one part do not.
  ref_ptr<IObjectFilter> six = filterEquals(status, 6);
  // One constructor per row behind a common signature. The lambdas capture nothing, so they
  // convert to plain function pointers, and a kind ignores the arguments it has no use for.
  struct Case {
    char const* what;
    IObjectFilter* (*make)(IObjectFilter* a, IObjectFilter* b, IEnum* e);
  };
  Case const cases[] = {
      {"not", [](IObjectFilter* a, IObjectFilter*, IEnum*) { return filterNot(a); }},
      {"and", [](IObjectFilter* a, IObjectFilter* b, IEnum*) { return filterAnd(a, b); }},
      {"or", [](IObjectFilter* a, IObjectFilter* b, IEnum*) { return filterOr(a, b); }},
      {"contains", [](IObjectFilter*, IObjectFilter*, IEnum*) { return filterContains(netMaps, 3); }},
      {"regexp",
       [](IObjectFilter*, IObjectFilter*, IEnum*) { return filterRegexp(customField, string("^r[0-9]")); }},
      {"ref", [](IObjectFilter* a, IObjectFilter*, IEnum* e) { return filterRef(typeId, e, a); }},
      {"any ref", [](IObjectFilter* a, IObjectFilter*, IEnum* e) { return filterAnyRef(parents, e, a); }},
  };
  for (Case const& c : cases) {
    // The first result must stay held while the second is made. Without that reference the second
    // call would not show whether equal keys meet while a filter is in use.
    ref_ptr<IObjectFilter> first = c.make(five, six, objects);
    EXPECT_EQ(c.make(five, six, objects), first.get()) << c.what;
  }
  ref_ptr<IObjectFilter> fiveAndSix = filterAnd(five, six);
  // The order of the operands belongs to the key: "five and six" and "six and five" accept the
  // same objects but are two filters. The next line shows that the kind belongs to it as well.
  EXPECT_NE(held(filterAnd(six, five)), fiveAndSix);
  EXPECT_NE(held(filterOr(five, six)), fiveAndSix);
  ref_ptr<IObjectFilter> notFive = filterNot(five);
  EXPECT_NE(held(filterNot(six)), notFive);
  ref_ptr<IObjectFilter> pattern = filterRegexp(customField, string("a"));
  EXPECT_NE(held(filterRegexp(customField, string("b"))), pattern);
  EXPECT_EQ(filterRegexp(customField, string("a")), pattern.get());
}

// Builds a chain in which only the outermost filter is held by the test: not, then and, then the
// reference filter, which holds the enumeration. Dropping the outer one must release the whole
// chain, and the enumeration's count falling back to its start shows that the innermost link went
// too.
TEST_F(ObjectFilterTest, AnEvictedFilterLetsGoOfItsInnerFilters) {
  ref_ptr<LocalEnum<Device>> objects = new LocalEnum<Device>;
  int32_t alone = objects->refCount();
  ref_ptr<IObjectFilter> outer =
      filterNot(filterAnd(filterEquals(status, 1), filterRef(typeId, objects, filterEquals(status, 2))));
  EXPECT_EQ(objects->refCount(), alone + 1);
  outer = nullptr;
  EXPECT_EQ(objects->refCount(), alone);
}

// Interning depends on the global appContext. With it set to null, two calls with equal parameters
// give two separate filters, and each still matches normally.
TEST_F(ObjectFilterTest, FiltersWithoutAnApplicationContextAreNotShared) {
  AppContext* saved = appContext;
  appContext = nullptr;
  ref_ptr<IObjectFilter> kept = filterEquals(status, 1);
  ref_ptr<IObjectFilter> other = filterEquals(status, 1);
  // Restored before the checks and before the two filters are released, so the rest of the test
  // and the fixture's teardown run with the context in place.
  appContext = saved;
  EXPECT_NE(other.get(), kept.get());
  EXPECT_TRUE(kept->matches(device(1, "", 1)));
  // Uncached filters are deleted by their last release (ASan would report a leak otherwise).
}

TEST_F(ObjectFilterTest, EachKindMatchesAsItsTableSays) {
  // The objects that the reference rows look up: id 10 has status 1 and id 11 has status 3. Id 99
  // is left out on purpose, to act as a dangling reference.
  ref_ptr<LocalEnum<Device>> types = new LocalEnum<Device>;
  ASSERT_TRUE(types->add(device(10, "router", 1)));
  ASSERT_TRUE(types->add(device(11, "switch", 3)));
  ref_ptr<IObjectFilter> up = filterEquals(status, 1);
  ref_ptr<IObjectFilter> routerName = filterRegexp(customField, string("^rout"));
  struct Case {
    char const* what;
    ref_ptr<IObjectFilter> filter;
    uint32_t st;
    char const* custom;
    std::vector<uint32_t> maps;
    uint32_t type;
    bool expected;
  };
  // In "ref missing" id 99 is not found, and the result is false even though the inner filter is a
  // negation: a missing object is no match, not an object that fails "up". In "any ref second" 99
  // is missing, 10 has status 1 and 11 has status 3, so the list matches through its last entry;
  // one dead id does not end the search.
  Case const cases[] = {
      {"equals yes", up, 1, "", {}, 0, true},
      {"equals no", up, 2, "", {}, 0, false},
      {"not", filterNot(up), 2, "", {}, 0, true},
      {"and both", filterAnd(up, routerName), 1, "router7", {}, 0, true},
      {"and one", filterAnd(up, routerName), 1, "switch", {}, 0, false},
      {"or one", filterOr(up, routerName), 3, "router", {}, 0, true},
      {"or none", filterOr(up, routerName), 3, "core", {}, 0, false},
      {"contains", filterContains(netMaps, 7), 0, "", {1, 7}, 0, true},
      {"contains not", filterContains(netMaps, 7), 0, "", {1, 8}, 0, false},
      {"contains empty", filterContains(netMaps, 7), 0, "", {}, 0, false},
      {"regexp search", filterRegexp(customField, string("b+c")), 0, "aabbbc", {}, 0, true},
      {"regexp anchored", filterRegexp(customField, string("^b")), 0, "ab", {}, 0, false},
      {"regexp refused matches nothing", filterRegexp(customField, string("(((")), 0, "(((", {}, 0, false},
      {"ref matching", filterRef(typeId, types, up), 0, "", {}, 10, true},
      {"ref not matching", filterRef(typeId, types, up), 0, "", {}, 11, false},
      {"ref missing", filterRef(typeId, types, filterNot(up)), 0, "", {}, 99, false},
      {"any ref second", filterAnyRef(netMaps, types, filterEquals(status, 3)), 0, "", {99, 10, 11}, 0, true},
      {"any ref none", filterAnyRef(netMaps, types, filterEquals(status, 4)), 0, "", {10, 11}, 0, false},
  };
  for (Case const& c : cases) {
    ref_ptr<Device> d = device(1, c.custom, c.st, c.maps);
    // device() does not set typeID, so the id used by the "ref" rows is filled in here. The other
    // rows use 0, which their filters do not read.
    d->typeID = c.type;
    EXPECT_EQ(c.filter->matches(d), c.expected) << c.what;
  }
}

// A refused pattern still yields a usable filter object, one that matches nothing. Callers
// therefore get no null and no exception here, only an empty result and a line in the output.
TEST_F(ObjectFilterTest, PatternsTheEngineRefusesMatchNothingAndSaySo) {
  // This pattern has no syntax error, so it stands for refusal by size, while the short ones stand
  // for refusal by syntax. The array below points into these two strings, so they have to outlive
  // it.
  std::string tooManyStates(64, 'a');
  std::string huge(200000, '(');
  char const* const refused[] = {"(((", "(a|b", "a)", "[abc", tooManyStates.c_str(), huge.c_str()};
  for (char const* pattern : refused) {
    // Pattern and text are cut to 20 characters in the failure message because one of them is
    // 200000 characters long.
    ref_ptr<IObjectFilter> f = filterRegexp(customField, string(pattern));
    // Texts that would match the pattern read literally, or anything at all.
    EXPECT_FALSE(f->matches(device(1, pattern, 0))) << std::string(pattern).substr(0, 20);
    EXPECT_FALSE(f->matches(device(1, "", 0)));
    EXPECT_FALSE(f->matches(device(1, "aaa", 0)));
  }
  EXPECT_NE(quiet_.text().find("not accepted; the filter matches nothing"), std::string::npos);
  // A pattern that is accepted still works on a huge text, and the refused one stays refused.
  std::string longText(1 << 20, 'x');
  // The text is 1048576 times "x" plus 6 characters. Since the pattern ends in "$" and its match
  // lies at the very end, the search has to get through the whole text to succeed.
  longText += "needle";
  ref_ptr<IObjectFilter> needle = filterRegexp(customField, string("ne+dle$"));
  EXPECT_TRUE(needle->matches(device(1, longText.c_str(), 0)));
}

// Counts lookups to see whether the second operand was evaluated. The enumeration stays empty, so
// whenever the reference filter is asked, it performs one find, gets null and does not match.
TEST_F(ObjectFilterTest, AndAsksTheSecondOnlyWhenTheFirstMatches) {
  // An "any reference" whose enumeration is the list being filtered would notice a call; a
  // counting enumeration is simpler: a find counts.
  class CountingEnum final : public LocalEnum<Device> {
   public:
    Device* find(uint32_t id) override {
      ++finds;
      return LocalEnum<Device>::find(id);
    }
    int finds = 0;
  };
  ref_ptr<CountingEnum> counted = new CountingEnum;
  ref_ptr<IObjectFilter> ref = filterRef(typeId, counted, filterEquals(status, 0));
  ref_ptr<IObjectFilter> both = filterAnd(filterEquals(status, 1), ref);
  ref_ptr<IObjectFilter> either = filterOr(filterEquals(status, 1), ref);
  // Status 2 fails the first operand of the "and", and status 1 on the next line satisfies the
  // first operand of the "or". Both answers are settled without the reference filter, so the count
  // is still 0.
  EXPECT_FALSE(both->matches(device(1, "", 2)));
  EXPECT_TRUE(either->matches(device(1, "", 1)));
  EXPECT_EQ(counted->finds, 0);
  // With status 1 the first operand matches, so the second has to be asked: one find, nothing
  // found, result false.
  EXPECT_FALSE(both->matches(device(1, "", 1)));
  EXPECT_EQ(counted->finds, 1);
}

// A mirror fed with server messages by hand, and the messages for its devices.
class FilteredMirrorTest : public ObjectFilterTest {
 protected:
  // The base SetUp has to run first because it registers the object types. probe_ is never put
  // into the mirror; it serves to look up the message ids of Device fields by name.
  void SetUp() override {
    ObjectFilterTest::SetUp();
    mirror_ = new Mirror<Device>;
    mirror_->start(vector<uint32_t>{103, 15}, false);
    probe_ = new Device;
  }
  // Encodes one device as the flattened message the mirror reads. Field ids come from fieldId()
  // rather than fixed numbers, so the records follow the registered type. The name is the same in
  // each record, and typeID is not sent.
  ob::bytes record(uint32_t id, uint32_t st, std::string const& custom, std::vector<uint32_t> const& maps) {
    ob::message m;
    m.set<ob::U32>(ob::STD_ID, id);
    m.set<ob::String>(ob::STD_NAME, string("dev"));
    m.set<ob::U32>(fieldId(probe_, "status"), st);
    m.set<ob::String>(fieldId(probe_, "customField1"), string(custom.c_str()));
    vector<uint32_t> v;
    for (uint32_t x : maps)
      v.push_back(x);
    m.set<ob::U32Array>(fieldId(probe_, "netMapIDs"), v);
    return m.flatten();
  }
  // Sends a change notification. The flag is true here, while the tests pass false when they build
  // the full pages for onGetall.
  void notify(std::vector<ob::bytes> const& records) { mirror_->onNotify(objects(records, true)); }

  ref_ptr<Mirror<Device>> mirror_;
  ref_ptr<Device> probe_;
};

// One event as a listener saw it. The vector comparisons need operator==, and the stream operator
// lets a failed check print the events; it sits in the same namespace so that gtest can find it.
struct Seen {
  unsigned kind;
  uint32_t id;
  bool operator==(Seen const& o) const { return kind == o.kind && id == o.id; }
};
std::ostream& operator<<(std::ostream& os, Seen const& s) {
  return os << "{" << s.kind << "," << s.id << "}";
}

// Walks through the ways a source event can translate. What the view reports depends on membership
// before and after: out to in is added, in to out is removed, in to in is changed, and out to out
// is silent.
TEST_F(FilteredMirrorTest, SourceChangesBecomeTheChangesOfTheSubset) {
  mirror_->onGetall(objects({record(1, 1, "a", {}), record(2, 2, "b", {}), record(3, 1, "c", {})}, false));
  ref_ptr<IObjectFilter> up = filterEquals(status, 1);
  // A null filter means no filtering: the source itself comes back, not a wrapper. The cast on the
  // next line therefore relies on the filter being non-null.
  EXPECT_EQ(filterEnum(mirror_, nullptr), static_cast<IEnum*>(mirror_.get()));
  ref_ptr<FilteredEnum> view = static_cast<FilteredEnum*>(filterEnum(mirror_, up));
  std::vector<Seen> seen;
  ref_ptr<IBase> sub = view->subscribe([&](unsigned kind, BaseObject* o) {
    // An event without an object is recorded with the id 0xFFFFFFFF, so it would show up in the
    // comparison instead of crashing the listener.
    seen.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
  });
  EXPECT_EQ(view->count(), 2u);
  EXPECT_EQ(view->find(2), nullptr);
  ASSERT_NE(view->find(3), nullptr);
  EXPECT_EQ(view->next(nullptr)->getId(), 1u);
  // Asking for the object after 1 gives 3, because the walk skips 2, which has status 2.
  EXPECT_EQ(view->next(view->find(1))->getId(), 3u);
  EXPECT_EQ(view->next(view->find(3)), nullptr);

  notify({record(2, 1, "b", {})});   // starts matching
  notify({record(1, 2, "a", {})});   // stops matching
  notify({record(3, 1, "cc", {})});  // still matches
  notify({record(4, 2, "d", {})});   // a new object outside the subset
  notify({dead(4)});                 // a removal of an object never in the subset
  notify({record(5, 1, "e", {})});   // a new object inside
  notify({dead(3)});                 // a removal inside
  EXPECT_EQ(seen, (std::vector<Seen>{{enum_change::added, 2},
                                     {enum_change::removed, 1},
                                     {enum_change::changed, 3},
                                     {enum_change::added, 5},
                                     {enum_change::removed, 3}}));
  // The subset started as {1, 3}; 2 and 5 came in, 1 and 3 went out, which leaves {2, 5}.
  EXPECT_EQ(view->count(), 2u);
  seen.clear();
  mirror_->refresh(7);
  // The record for 2 carries the same values as before and is still reported as changed: the view
  // passes the event on without comparing contents.
  mirror_->onGetall(objects({record(2, 1, "b", {}), record(5, 2, "e", {})}, false));
  // The sweep removes 1 (not in the subset, so unseen); 5 stops matching.
  EXPECT_EQ(seen, (std::vector<Seen>{{enum_change::changed, 2}, {enum_change::removed, 5}}));
  // The subscription goes first and the view second, so the notification that follows reaches a
  // mirror whose former view no longer exists.
  sub = nullptr;
  view = nullptr;
  // The view's subscription ended with it: the mirror fires into nothing.
  notify({record(9, 1, "z", {})});
}

// On a removal the view has to go by the membership it recorded, not by asking the filter again.
// Trusting the filter here would report the removal of an object the listener was never told
// about.
TEST_F(FilteredMirrorTest, ARemovedEventForAnObjectThatNowMatchesButWasOutsideIsDropped) {
  // The object matches by the time its removal arrives, but it was never in the subset.
  ref_ptr<LocalEnum<Device>> list = new LocalEnum<Device>;
  ref_ptr<Device> d = device(BaseObject::noId, "", 2);
  ASSERT_TRUE(list->add(d));
  ref_ptr<FilteredEnum> view = new FilteredEnum(list, filterEquals(status, 1));
  std::vector<Seen> seen;
  ref_ptr<IBase> sub = view->subscribe([&](unsigned kind, BaseObject* o) {
    seen.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
  });
  // Changed without firing an event, so the view cannot have learned that the object matches now.
  d->status = 1;
  list->remove(d->getId());
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(view->count(), 0u);
}

// The union yields 5, 9, 12, 1, 7, 20. Object 9 has status 2, so five remain, and finding each of
// them shows that the subset does not depend on the source being sorted by id.
TEST_F(FilteredMirrorTest, ASourceOutOfIdOrderGivesTheSameSubset) {
  // A union walks its first list, then its second: ids that go down as well as up.
  ref_ptr<LocalEnum<Device>> first = new LocalEnum<Device>;
  ref_ptr<LocalEnum<Device>> second = new LocalEnum<Device>;
  for (uint32_t id : {5u, 9u, 12u})
    ASSERT_TRUE(first->add(device(id, "", id == 9 ? 2 : 1)));
  for (uint32_t id : {1u, 7u, 20u})
    ASSERT_TRUE(second->add(device(id, "", 1)));
  ref_ptr<IEnum> both = createEnumUnion(first, second);
  ref_ptr<FilteredEnum> view = new FilteredEnum(both, filterEquals(status, 1));
  EXPECT_EQ(view->count(), 5u);
  for (uint32_t id : {1u, 5u, 7u, 12u, 20u})
    EXPECT_NE(view->find(id), nullptr) << id;
  EXPECT_EQ(view->find(9), nullptr);
}

// Before anyone listens the subset is taken when first needed; a whole walk that nothing
// interrupts provides it. Whatever walked before the subscription, the events afterwards are
// told against the subset as it stands at the subscription.
TEST_F(FilteredMirrorTest, WalksBeforeTheSubscriptionLeaveTheSubsetAsItStands) {
  // Each value is something that happens to the view between its creation and the subscription.
  // The dangerous ones are walks that look complete but saw a different or smaller set than the
  // one that holds when listening starts.
  enum class Before {
    nothing,
    wholeWalk,
    walkInterruptedByAChange,
    walkThatSkips,
    partWalk,
    changeAfterAWalk
  };
  struct Case {
    char const* what;
    Before before;
  } cases[] = {
      {"nothing walked", Before::nothing},
      {"a whole walk", Before::wholeWalk},
      {"a walk a change interrupts", Before::walkInterruptedByAChange},
      {"a walk that skips an entry", Before::walkThatSkips},
      {"a walk stopped half way", Before::partWalk},
      {"a change after a whole walk", Before::changeAfterAWalk},
  };
  for (Case const& c : cases) {
    ref_ptr<LocalEnum<Device>> list = new LocalEnum<Device>;
    std::vector<ref_ptr<Device>> d;
    for (uint32_t id = 1; id <= 6; ++id) {
      d.push_back(device(id, "", id % 2));  // 1, 3 and 5 match
      ASSERT_TRUE(list->add(d.back()));
    }
    ref_ptr<FilteredEnum> view = new FilteredEnum(list, filterEquals(status, 1));
    // Visits at most the given number of objects. walk(2) stops on the second, so 1 and 3 are seen
    // and 5 is not; with -1 the counter, which starts at 1, does not meet the limit and the walk
    // runs to its end.
    auto walk = [&](int steps) {
      BaseObject* o = view->next(nullptr);
      for (int i = 1; o && i != steps; ++i)
        o = view->next(o);
    };
    switch (c.before) {
      case Before::nothing:
        break;
      case Before::wholeWalk:
        walk(-1);
        break;
      case Before::walkInterruptedByAChange: {
        // 1 is walked past, then stops matching; the walk goes on to its end.
        BaseObject* o = view->next(nullptr);
        // The walk has already returned 1, so adopting what it collected would leave 1 in the
        // subset. The right answer is {3, 5}.
        d[0]->status = 0;
        list->fire(enum_change::changed, d[0]);
        while (o)
          o = view->next(o);
        break;
      }
      case Before::walkThatSkips: {
        // 1, then the match after 4 (5) and on to the end: 3 was never walked.
        (void)view->next(nullptr);
        // The cursor is taken from the source, since 4 is not in the view; next() accepts a
        // position outside the subset. Adopting this walk would lose 3.
        for (BaseObject* o = view->next(list->find(4)); o; o = view->next(o)) {
        }
        break;
      }
      case Before::partWalk:
        walk(2);
        break;
      case Before::changeAfterAWalk:
        walk(-1);
        // Here the walk was complete, but it is out of date: 1 leaves and 2 enters, so the subset
        // at the subscription must be {2, 3, 5} instead of {1, 3, 5}.
        d[0]->status = 0;
        list->fire(enum_change::changed, d[0]);
        d[1]->status = 1;
        list->fire(enum_change::changed, d[1]);
        break;
    }
    // Worked out from the status alone, without the view or the filter, so it is an independent
    // answer to compare with.
    std::set<uint32_t> expected;
    for (ref_ptr<Device> const& one : d) {
      if (one->status == 1)
        expected.insert(one->getId());
    }
    std::vector<Seen> seen;
    ref_ptr<IBase> sub = view->subscribe([&](unsigned kind, BaseObject* o) {
      seen.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
    });
    EXPECT_EQ(view->count(), expected.size()) << c.what;
    for (uint32_t id = 1; id <= 6; ++id)
      EXPECT_EQ(view->find(id) != nullptr, expected.count(id) == 1) << c.what << ", id " << id;
    // Every object is told again as it is: the ones in the subset as changed, no other.
    for (ref_ptr<Device> const& one : d)
      list->fire(enum_change::changed, one);
    std::vector<Seen> want;
    for (uint32_t id : expected)
      want.push_back({enum_change::changed, id});
    EXPECT_EQ(seen, want) << c.what;
  }
}

// Drives one mirror with random messages and watches it through five filters at once. After every
// step, four answers from each view (its events, walk, count and lookups) must agree with running
// the filter over the whole mirror.
TEST_F(FilteredMirrorTest, EveryRandomChangeKeepsTheViewEqualToARefilterOfTheWholeList) {
  ref_ptr<LocalEnum<Device>> types = new LocalEnum<Device>;
  ASSERT_TRUE(types->add(device(500, "t", 1)));
  ASSERT_TRUE(types->add(device(501, "t", 2)));
  // The kinds are combined so that every field in a random record can move an object in or out.
  // For example, the "any ref" filter matches exactly the records that list 501: 500 has status 1,
  // and 3 and 4 are not in types.
  std::vector<ref_ptr<IObjectFilter>> filters = {
      filterEquals(status, 2),
      filterRegexp(customField, string("^r(ou|e)t[0-9]*$")),
      filterAnd(filterRegexp(customField, string("7")), filterEquals(status, 1)),
      filterOr(filterContains(netMaps, 3), filterNot(filterEquals(status, 0))),
      filterAnyRef(netMaps, types, filterEquals(status, 2)),
  };
  // The seed is fixed and values are reduced with % instead of a library distribution, so a
  // failing step number can be reproduced.
  std::mt19937 rng(2026);
  char const* texts[] = {"rout1", "ret77", "switch7", "r", "router", "7", ""};
  std::map<uint32_t, std::pair<uint32_t, std::string>> truth;  // id -> status, text
  std::map<uint32_t, std::vector<uint32_t>> truthMaps;
  // Draws a record and notes its contents in the truth maps before returning it, so the result
  // must be sent to the mirror or the two will drift apart.
  auto randomRecord = [&](uint32_t id) {
    uint32_t st = rng() % 4;
    std::string text = texts[rng() % 7];
    std::vector<uint32_t> maps;
    for (uint32_t k = rng() % 3; k > 0; --k)
      maps.push_back(std::vector<uint32_t>{3, 4, 500, 501}[rng() % 4]);
    truth[id] = {st, text};
    truthMaps[id] = maps;
    return record(id, st, text, maps);
  };
  std::vector<ob::bytes> first;
  for (uint32_t id = 1; id <= 40; ++id)
    first.push_back(randomRecord(id));
  mirror_->onGetall(objects(first, false));

  struct Watch {
    ref_ptr<FilteredEnum> view;
    std::set<uint32_t> model;  // what the events alone say the subset is
    ref_ptr<IBase> sub;
    std::string fault;
  };
  // Sized once and not resized afterwards: each listener below captures a reference to its
  // element, which a reallocation would leave dangling.
  std::vector<Watch> watches(filters.size());
  for (size_t f = 0; f < filters.size(); ++f) {
    Watch& w = watches[f];
    w.view = static_cast<FilteredEnum*>(filterEnum(mirror_, filters[f]));
    // The model starts from one walk of the view. From then on it changes through events, so a
    // missed or surplus event shows up as a difference.
    for (BaseObject* o = w.view->next(nullptr); o; o = w.view->next(o))
      w.model.insert(o->getId());
    // Besides updating the model, the listener checks that each event makes sense: adding an id
    // already present, or changing or removing one that is absent, is noted in fault. A reset
    // carries no single change, so the model is read afresh from the view.
    w.sub = w.view->subscribe([&w](unsigned kind, BaseObject* o) {
      uint32_t id = o ? o->getId() : 0;
      if (kind == enum_change::added && !w.model.insert(id).second)
        w.fault += "added twice " + std::to_string(id) + "; ";
      if (kind == enum_change::changed && !w.model.count(id))
        w.fault += "changed outside " + std::to_string(id) + "; ";
      if (kind == enum_change::removed && !w.model.erase(id))
        w.fault += "removed outside " + std::to_string(id) + "; ";
      if (kind == enum_change::reset) {
        w.model.clear();
        for (BaseObject* e = w.view->next(nullptr); e; e = w.view->next(e))
          w.model.insert(e->getId());
      }
    });
  }

  for (int step = 0; step < 1500; ++step) {
    // Ids run to 60 while the first page held 1 to 40, so some sets create new objects and some
    // removals name objects the mirror does not have.
    uint32_t id = 1 + rng() % 60;
    unsigned action = rng() % 10;
    std::string what;
    if (action < 6) {
      what = "set " + std::to_string(id);
      notify({randomRecord(id)});
    } else if (action < 9) {
      what = "dead " + std::to_string(id);
      truth.erase(id);
      truthMaps.erase(id);
      notify({dead(id)});
    } else {
      // A refresh: a random half of the known objects come back (some changed), the rest go.
      what = "refresh";
      std::vector<ob::bytes> page;
      std::map<uint32_t, std::pair<uint32_t, std::string>> kept;
      std::map<uint32_t, std::vector<uint32_t>> keptMaps;
      for (auto const& [known, value] : truth) {
        if (rng() % 2)
          continue;
        // This writes to truth while the loop is iterating over it. That works because the key
        // already exists: the value is replaced and nothing is inserted, so the iterators stay
        // valid.
        page.push_back(randomRecord(known));
        kept[known] = truth[known];
        keptMaps[known] = truthMaps[known];
      }
      truth = kept;
      truthMaps = keptMaps;
      mirror_->refresh(7);
      mirror_->onGetall(objects(page, false));
    }
    for (size_t f = 0; f < filters.size(); ++f) {
      Watch& w = watches[f];
      std::set<uint32_t> expected;
      for (BaseObject* o = mirror_->next(nullptr); o; o = mirror_->next(o)) {
        if (filters[f]->matches(o))
          expected.insert(o->getId());
      }
      std::set<uint32_t> walked;
      for (BaseObject* o = w.view->next(nullptr); o; o = w.view->next(o))
        walked.insert(o->getId());
      // ASSERT stops at the first wrong step; later steps would only repeat the same difference.
      // The fault text comes first because it names the offending event.
      ASSERT_EQ(w.fault, "") << "filter " << f << " step " << step << " " << what;
      ASSERT_EQ(w.model, expected) << "filter " << f << " step " << step << " " << what;
      ASSERT_EQ(walked, expected) << "filter " << f << " step " << step << " " << what;
      ASSERT_EQ(w.view->count(), expected.size()) << "filter " << f << " step " << step;
      // The ids in use are 1 to 60, so the range includes one unused id at each end.
      for (uint32_t probeId = 0; probeId <= 61; ++probeId)
        ASSERT_EQ(w.view->find(probeId) != nullptr, expected.count(probeId) == 1)
            << "filter " << f << " id " << probeId;
    }
  }
  // The mirror's own state agrees with what the messages said.
  uint32_t count = 0;
  // The comparisons above are made against the mirror, so they would not notice a mirror that lost
  // an update. This loop compares it with the recorded messages, and the count catches objects
  // that went missing.
  for (BaseObject* o = mirror_->next(nullptr); o; o = mirror_->next(o), ++count)
    EXPECT_EQ(static_cast<Device*>(o)->status, truth[o->getId()].first);
  EXPECT_EQ(count, truth.size());
}

}  // namespace
