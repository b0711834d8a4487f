// Event sources: listeners that come, go, fire again or drop the source during a firing; the
// null source, pairs, subscriptions and join events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Dependee.h"
#include "base/JoinEvent.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "runtime/Alloc.h"

namespace {

// A listener that logs its name and runs an action on its first call.
class Probe final : public RefCountedAs<EventListener> {
 public:
  Probe(std::string* log, char name) : log_(log), name_(name) {}
  // Writes "~" and the name on deletion, so a test's log shows when the last reference went
  // relative to the calls around it.
  ~Probe() override {
    *log_ += '~';
    *log_ += name_;
  }
  void onEvent(IEvent*) override {
    *log_ += name_;
    if (action) {
      // The action is moved to a local and the member cleared before the call. A nested firing
      // that re-enters this method then finds no action and only logs, and the closure outlives
      // the listener if the action causes its deletion.
      auto a = std::move(action);
      action = nullptr;
      a();
    }
  }
  std::function<void()> action;

 private:
  std::string* log_;
  char name_;
};

struct Fixture {
  // Declared first and so destroyed last: probes still append to the log when the vector and the
  // source let go of them.
  std::string log;
  ref_ptr<Dependee> source{new Dependee};
  std::vector<ref_ptr<Probe>> probes;
  Probe* add(char name) {
    // The vector holds a second reference, so a probe removed from the source stays alive and no
    // "~" enters the logs that the table compares.
    probes.push_back(new Probe(&log, name));
    source->addListener(probes.back());
    return probes.back();
  }
};

TEST(Dependee, MutationsDuringAFiring) {
  struct Case {
    char const* name;
    std::function<void(Fixture&)> setup;  // adds listeners and actions
    // Expected log of the first firing, in which the actions run; `second` is that of a later
    // firing, with the actions used up, and shows which listeners remain.
    char const* first;
    char const* second;
  };
  Case const cases[] = {
      {"order of addition",
       [](Fixture& f) {
         f.add('A');
         f.add('B');
         f.add('C');
       },
       "ABC", "ABC"},
      {"removes itself: not called again, gone after",
       [](Fixture& f) {
         f.add('A');
         Probe* b = f.add('B');
         f.add('C');
         // The outer firing logs A and B, the nested one skips the removed B and logs A and C,
         // then the outer one goes on to C: "ABACC".
         b->action = [&f, b] {
           f.source->removeListener(b);
           f.source->fire(nullptr);
         };
       },
       "AB"
       "AC"
       "C",
       "AC"},
      {"removes one not yet reached",
       [](Fixture& f) {
         Probe* a = f.add('A');
         f.add('B');
         Probe* c = f.add('C');
         // C is still ahead in the walk when A removes it, so even the current firing must pass
         // over it.
         a->action = [&f, c] { f.source->removeListener(c); };
       },
       "AB", "AB"},
      {"adds one: called in the same firing",
       [](Fixture& f) {
         Probe* a = f.add('A');
         f.add('B');
         // D goes to the end of the list while A is being called, and the walk still reaches it
         // after B.
         a->action = [&f] { f.add('D'); };
       },
       "ABD", "ABD"},
      {"nested firing: removals inside take effect at the outer end",
       [](Fixture& f) {
         Probe* a = f.add('A');
         Probe* b = f.add('B');
         f.add('C');
         b->action = [&f, a, b] {
           f.source->fire(nullptr);  // A, C (B already used its action, so it is called: B)
           f.source->removeListener(a);
           EXPECT_EQ(f.source->size(), 3u);  // only marked while firing
           (void)b;
         };
       },
       "AB"
       "ABC"
       "C",
       "BC"},
      {"same listener twice is called twice",
       [](Fixture& f) {
         Probe* a = f.add('A');
         // Registrations aren't merged: the same pointer added twice holds two places and gets two
         // calls per firing.
         f.source->addListener(a);
       },
       "AA", "AA"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setup(f);
    f.source->fire(nullptr);
    EXPECT_EQ(f.log, c.first);
    f.log.clear();
    f.source->fire(nullptr);
    EXPECT_EQ(f.log, c.second);
  }
}

TEST(Dependee, RemovedListenerIsReleasedAfterTheFiring) {
  std::string log;
  ref_ptr<Dependee> source(new Dependee);
  Probe* a = new Probe(&log, 'A');
  source->addListener(a);  // the only reference
  // The source drops its only reference while the listener is still running. The "|" logged after
  // the removal must come before "~A", which proves that the release waits for the end of the
  // firing.
  a->action = [&] {
    source->removeListener(a);
    log += '|';  // still alive here
  };
  source->fire(nullptr);
  EXPECT_EQ(log, "A|~A");
  EXPECT_TRUE(source->empty());
}

struct Tally {
  void onEvent(IEvent*) { ++calls; }
  int calls = 0;
};

TEST(Dependee, FiringAllocatesNothing) {
  Tally tally;
  ref_ptr<Dependee> source(new Dependee);
  for (int i = 0; i < 10; ++i)
    source->addListener(makeListener(&tally, &Tally::onEvent));
  // Counting starts once the ten listeners are registered, so only allocations made by firing
  // would show. 100 firings of 10 listeners give the 1000 calls.
  AllocProbe probe;
  for (int i = 0; i < 100; ++i)
    source->fire(nullptr);
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(tally.calls, 1000);
}

TEST(Dependee, ListenerDropsTheLastReferenceToTheSource) {
  std::string log;
  Dependee* raw = new Dependee;
  ref_ptr<Dependee> source(raw);
  ref_ptr<Probe> a(new Probe(&log, 'A')), b(new Probe(&log, 'B'));
  raw->addListener(a);
  raw->addListener(b);
  // Gives up the test's only reference in the middle of the walk, so `fire` has to keep the source
  // alive itself until B has been called.
  a->action = [&] { source = nullptr; };
  raw->fire(nullptr);  // B still called; the source dies when fire returns
  EXPECT_EQ(log, "AB");
  // Only the test's own reference is left, so the source released its registration when it died.
  EXPECT_EQ(a->refCount(), 1);
}

TEST(Dependee, SubscriptionEndsWithItsLastReference) {
  std::string log;
  ref_ptr<Dependee> source(new Dependee);
  {
    // The probe has no owner besides the subscription and the source, so the end of this block
    // both unregisters and deletes it: "A~A".
    ref_ptr<Subscription> sub(subscribe(source, new Probe(&log, 'A')));
    source->fire(nullptr);
    EXPECT_EQ(source->size(), 1u);
  }
  EXPECT_EQ(log, "A~A");
  EXPECT_TRUE(source->empty());

  ref_ptr<SubscriptionList> list(createSubscriptionList());
  list->add(source, new Probe(&log, 'B'));
  list->add(source, new Probe(&log, 'C'));
  log.clear();
  source->fire(nullptr);
  // Dropping the list ends both subscriptions, in the order they were added.
  list = nullptr;
  EXPECT_EQ(log, "BC~B~C");
  EXPECT_TRUE(source->empty());
}

TEST(Dependee, NullPairAndCombine) {
  std::string log;
  EXPECT_EQ(combineDependees(nullptr, nullptr), nullptr);
  ref_ptr<Dependee> a(new Dependee), b(new Dependee);
  // With one side null the other source itself comes back, not a wrapper around it.
  EXPECT_EQ(combineDependees(a, nullptr), a.get());
  EXPECT_EQ(combineDependees(nullptr, b), b.get());
  ref_ptr<IDependee> pair(combineDependees(a, b));
  ref_ptr<Probe> p(new Probe(&log, 'P'));
  // Registers the probe with both sources, so one firing of each gives "PP"; after the removal,
  // firing `a` adds nothing.
  pair->addListener(p);
  a->fire(nullptr);
  b->fire(nullptr);
  pair->removeListener(p);
  a->fire(nullptr);
  EXPECT_EQ(log, "PP");

  // The null source takes and drops a reference: an uncounted listener dies at once.
  EXPECT_EQ(nullDependee(), nullDependee());
  nullDependee()->addListener(new Probe(&log, 'N'));
  EXPECT_EQ(log, "PP~N");
}

TEST(JoinEvent, FiresOnceAfterArmAndEverySource) {
  int const orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (auto const& order : orders) {
    std::string log;
    ref_ptr<Dependee> s[3] = {new Dependee, new Dependee, new Dependee};
    ref_ptr<JoinEvent> join(createJoinEvent());
    ref_ptr<Probe> p(new Probe(&log, 'J'));
    join->addListener(p);
    for (auto& src : s)
      join->addSource(src);
    // This source fires before and after arming. Together with the next source that makes three
    // firings but only two distinct sources, so the log must still be empty: repeats don't count
    // towards completion.
    s[order[0]]->fire(nullptr);
    join->arm();
    s[order[0]]->fire(nullptr);
    s[order[1]]->fire(nullptr);
    EXPECT_EQ(log, "");
    s[order[2]]->fire(nullptr);
    EXPECT_EQ(log, "J");
    EXPECT_EQ(join->pending(), 0u);
    for (auto& src : s) {
      // The join has unregistered from each source, so firing them again can't trigger it a second
      // time.
      EXPECT_TRUE(src->empty());
      src->fire(nullptr);
    }
    EXPECT_EQ(log, "J");
    // Still armed: a new set fires as soon as all of it has fired.
    ref_ptr<Dependee> later(new Dependee);
    join->addSource(later);
    later->fire(nullptr);
    EXPECT_EQ(log, "JJ");
    join->removeListener(p);
    join->arm();
    EXPECT_EQ(log, "JJ");
  }
}

TEST(JoinEvent, ArmedWithoutItemsFiresOnArm) {
  std::string log;
  ref_ptr<JoinEvent> join(createJoinEvent());
  ref_ptr<Probe> p(new Probe(&log, 'J'));
  join->addListener(p);
  // Nothing is pending, so the event fires within this call instead of waiting for a source.
  join->arm();
  EXPECT_EQ(log, "J");
}

// Member listeners: virtual handlers resolve on the dynamic class, second-base handlers get the
// owner seen as that base, and the listener's life follows its registrations only.
struct First {
  // Being polymorphic and holding data, this base pushes Handler away from the start of Owner. A
  // handler called with an unadjusted pointer would not read 42 from `marker`.
  virtual ~First() = default;
  int firstValue = 1;
};
struct Handler {
  virtual ~Handler() = default;
  virtual void onChange(IEvent*) { log += "base;"; }
  void onOther(IEvent*) { log += "other:" + std::to_string(marker) + ";"; }
  int marker = 42;
  std::string log;
};
struct Owner : First, Handler {
  void onChange(IEvent*) override { log += "derived;"; }
};

TEST(MemberListener, VirtualAndSecondBaseHandlers) {
  // Declared before the source and subscriptions, so it outlives the listeners that point to it.
  Owner owner;
  ref_ptr<Dependee> source(new Dependee);
  ref_ptr<Subscription> s1(
      subscribe(source, makeListener(static_cast<Handler*>(&owner), &Handler::onChange)));
  ref_ptr<Subscription> s2(subscribe(source, makeListener(&owner, &Handler::onOther)));
  source->fire(nullptr);
  EXPECT_EQ(owner.log, "derived;other:42;");
}

struct Counter {
  void onEvent(IEvent*) { ++calls; }
  int calls = 0;
};

TEST(MemberListener, LifeFollowsRegistrations) {
  Counter owner;
  auto* l = makeListener(&owner, &Counter::onEvent);
  // A new listener starts with no references; the first holder takes it over, and the raw pointer
  // must not be used once the last holder is gone.
  EXPECT_EQ(l->refCount(), 0);
  ref_ptr<Dependee> source(new Dependee);
  ref_ptr<Subscription> s(subscribe(source, l));
  EXPECT_EQ(l->refCount(), 2);  // the subscription and the source's node
  source->fire(nullptr);
  s = nullptr;  // deletes the listener (ASan checks), leaves the owner alone
  source->fire(nullptr);
  // Only the firing before the subscription ended reached the owner.
  EXPECT_EQ(owner.calls, 1);
}

}  // namespace
