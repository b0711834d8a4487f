// Selection, enum-number, flags and the two mappers over enumerations made here; MultiMapper
// checked against FastMapper as its oracle over random add/change/remove/reset sequences.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "TextValues.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/NameCacheEnum.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TextConvertors.h"

namespace {

using testing_text::str;

// A source object: a name and the ids it refers to (one, or a list).
class Source final : public BaseObject {
 public:
  Source(uint32_t id, char const* name, uint32_t ref) : BaseObject(id, string(name)), ref(ref) {}
  uint32_t ref;
  vector<uint32_t> refs;
  // The mapper gets an untyped address, so the accessor has to agree with its list flag: this one
  // points at a single uint32_t, refsMember at a vector of them.
  static void* refMember(BaseObject* o) { return &static_cast<Source*>(o)->ref; }
  static void* refsMember(BaseObject* o) { return &static_cast<Source*>(o)->refs; }
};

// An enumeration whose entries the test changes, walked in id order, telling its subscribers.
class TestEnum final : public IEnum {
 public:
  BaseObject* find(uint32_t id) override {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  // Looks up the position by id, not by pointer: null starts the walk, the first larger id comes
  // next, and null ends it. An entry already erased from the map can still be walked on from while
  // the object lives.
  BaseObject* next(BaseObject* entry) override {
    auto it = entry ? entries_.upper_bound(entry->getId()) : entries_.begin();
    return it == entries_.end() ? nullptr : it->second.get();
  }
  IBase* subscribe(EnumCallback callback) override { return callbacks_.connect(callback); }

  // Stores the entry before firing, so a subscriber that calls find() sees it. The map owns the
  // object; the returned pointer is only borrowed. An id already held is replaced and still
  // reported as added.
  Source* add(uint32_t id, char const* name, uint32_t ref = 0) {
    ref_ptr<BaseObject>& slot = entries_[id];
    slot = new Source(id, name, ref);
    callbacks_.fire(enum_change::added, slot.get());
    return static_cast<Source*>(slot.get());
  }
  // For a source whose references must be set before subscribers hear of it. The map's ref_ptr
  // takes hold of the caller's new object.
  void insert(Source* entry) {
    entries_[entry->getId()] = entry;
    callbacks_.fire(enum_change::added, static_cast<BaseObject*>(entry));
  }
  void changed(BaseObject* entry) { callbacks_.fire(enum_change::changed, entry); }
  void remove(uint32_t id) {
    // This reference keeps the object alive past the erase, so subscribers get a valid entry that
    // find() no longer returns. The id must be one held, or a null entry would be reported.
    ref_ptr<BaseObject> gone = entries_[id];
    entries_.erase(id);
    callbacks_.fire(enum_change::removed, gone.get());
  }
  // Leaves the entries in place and only tells subscribers to forget what they know, so a mapper
  // has to build its index again from the same sources.
  void reset() { callbacks_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr)); }
  std::map<uint32_t, ref_ptr<BaseObject>> entries_;

 private:
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

class Counter final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

// The null name ends the table, not the id 0, which is a usable id elsewhere.
MapEntry const states[] = {{1, "up"}, {2, "down"}, {0, nullptr}};

TEST(EnumConvertor, Selection) {
  ref_ptr<IConvertor> c = newSelectionConvertor(getMapEntryEnum(states));
  uint32_t v = 2;
  EXPECT_EQ(str(c->toString(&v)), "down");
  c->fromString(&v, string("up"));
  EXPECT_EQ(v, 1u);
  // Text that is no name is tried as a number, so the id itself is accepted.
  c->fromString(&v, string("2"));
  EXPECT_EQ(v, 2u);
  EXPECT_TRUE(c->isValid(string("down")));
  EXPECT_TRUE(c->isValid(string("1")));
  EXPECT_FALSE(c->isValid(string("7")));
  EXPECT_FALSE(c->isValid(string("sideways")));
  c->fromString(&v, string("sideways"));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  // Storing and validity are separate: 7 is a number without an entry, so it is stored as it
  // stands although isValid refuses it and isSet denies it. Text that is neither name nor number
  // stores 0xFFFFFFFF.
  c->fromString(&v, string("7"));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(c->isSet(&v));
  EXPECT_EQ(str(c->typeName()), "selection");
  uint32_t up = 1, down = 2;
  EXPECT_TRUE(c->compare(&down, &up));  // "down" before "up"
  // The same two values sort the other way here: by id, up (1) comes before down (2).
  ref_ptr<IConvertor> byId = newSelectionConvertorById(getMapEntryEnum(states));
  EXPECT_TRUE(byId->compare(&up, &down));
  // Forms list the choices through the selection's name cache, which walks the same entries.
  IEnum* choices = asEnum(c.get());
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(asEnum(choices), choices);
  EXPECT_EQ(choices->getName(2), string("down"));
  EXPECT_EQ(choices->next(nullptr), getMapEntryEnum(states)->next(nullptr));
}

TEST(EnumConvertor, SelectionEventFiresForRealRenamesOnly) {
  ref_ptr<TestEnum> e = new TestEnum;
  e->add(1, "one");
  ref_ptr<IConvertor> c = newSelectionConvertor(e.get());
  ref_ptr<Counter> counter = new Counter;
  c->changeEvent()->addListener(counter.get());
  uint32_t v = 1;
  // Showing the name is what records it in the cache. Without this call the first "changed" below
  // would pass as news.
  EXPECT_EQ(str(c->toString(&v)), "one");
  // A "changed" event that left the name as shown is swallowed by the name cache.
  e->changed(e->find(1));
  EXPECT_EQ(counter->count, 0);
  e->find(1)->setName(string("uno"));
  e->changed(e->find(1));
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(str(c->toString(&v)), "uno");
  e->changed(e->find(1));
  EXPECT_EQ(counter->count, 1);
  // Added, removed and reset always pass; an added entry's name counts as shown.
  e->add(2, "two");
  EXPECT_EQ(counter->count, 2);
  e->changed(e->find(2));
  EXPECT_EQ(counter->count, 2);
  e->remove(2);
  EXPECT_EQ(counter->count, 3);
  e->reset();
  EXPECT_EQ(counter->count, 4);
  // After a reset nothing is known: the next "changed" passes once and is recorded.
  e->changed(e->find(1));
  EXPECT_EQ(counter->count, 5);
  e->changed(e->find(1));
  EXPECT_EQ(counter->count, 5);
  // The counter is declared after the convertor and so is released first; it is taken off the
  // event before that happens.
  c->changeEvent()->removeListener(counter.get());
}

TEST(EnumConvertor, NameCacheForwardsAndHandsOnToItsOwnSubscribers) {
  ref_ptr<TestEnum> e = new TestEnum;
  e->add(1, "one");
  e->add(3, "three");
  ref_ptr<NameCacheEnum> cache = new NameCacheEnum(e.get());
  EXPECT_EQ(cache->find(3), e->find(3));
  EXPECT_EQ(cache->next(cache->find(1)), e->find(3));
  // The interface comes back as void*, so the expected pointer is cast to IEnum first: another
  // base of the same object could have a different address.
  EXPECT_EQ(cache->getInterface(iid::enumeration), static_cast<void*>(static_cast<IEnum*>(cache.get())));
  EXPECT_EQ(cache->subscribe(EnumCallback()), nullptr);
  std::vector<unsigned> seen;
  // The subscription lasts as long as the returned object is held, and the callback writes to a
  // local vector, so sub is dropped before the test ends.
  ref_ptr<IBase> sub = cache->subscribe([&](unsigned kind, BaseObject*) { seen.push_back(kind); });
  // Asking for the name records "one", so the next "changed" is swallowed. Of the three events
  // fired below, only the first one for entry 3 gets through.
  EXPECT_EQ(cache->getName(1), string("one"));
  e->changed(e->find(1));
  e->find(3)->setName(string("drei"));
  e->changed(e->find(3));  // never shown: passes
  e->changed(e->find(3));  // now recorded: swallowed
  EXPECT_EQ(seen, (std::vector<unsigned>{enum_change::changed}));
  sub = nullptr;
  // The cache dies before its enumeration: its subscription goes with it.
  cache = nullptr;
  // Nothing is asserted: the call must simply not reach the released cache.
  e->changed(e->find(1));
}

TEST(EnumConvertor, NumbersAndFlags) {
  ref_ptr<IConvertor> withName = newNumberWithNameConvertor(getMapEntryEnum(states));
  uint32_t v = 2;
  EXPECT_EQ(str(withName->toString(&v)), "2 (down)");
  v = 9;
  EXPECT_EQ(str(withName->toString(&v)), "9");
  // The last arguments act as base and range: 255 shows as "ff", "1f" reads as 31, and "100" is
  // 256, above the limit of 0xFF. Names still come first in both directions.
  ref_ptr<IConvertor> number = newEnumNumberConvertor(getMapEntryEnum(states), 16, 0, 0xFF);
  v = 1;
  EXPECT_EQ(str(number->toString(&v)), "up");
  v = 255;
  EXPECT_EQ(str(number->toString(&v)), "ff");
  number->fromString(&v, string("down"));
  EXPECT_EQ(v, 2u);
  number->fromString(&v, string("1f"));
  EXPECT_EQ(v, 0x1Fu);
  EXPECT_TRUE(number->isValid(string("ff")));
  EXPECT_FALSE(number->isValid(string("100")));
  EXPECT_FALSE(number->isValid(string("zz")));

  MapEntry const bits[] = {{0, "a"}, {1, "b"}, {5, ""}, {0, nullptr}};
  ref_ptr<TestEnum> e = new TestEnum;
  for (MapEntry const* b = bits; b->name; ++b)
    e->add(b->id, b->name);
  ref_ptr<IConvertor> flags = newFlagsConvertor(e.get());
  // The entry ids are bit numbers. 0x23 has bits 0, 1 and 5 set: the first two show as "a" and
  // "b", and bit 5, whose entry has an empty name, shows as "(unknown)".
  uint32_t set[2] = {0x23, 0};
  EXPECT_EQ(str(flags->toString(set)), "a b (unknown)");
  EXPECT_EQ(str(flags->typeName()), "set");
  uint32_t x[2] = {0x3, 0x2}, y[2] = {0x2, 0};
  EXPECT_TRUE(flags->compare(x, y));  // 1 (bit 1 does not count) before 2
}

TEST(EnumConvertor, FastMapperShowsTheSourcesReferringToAnId) {
  ref_ptr<TestEnum> targets = new TestEnum;
  ref_ptr<TestEnum> sources = new TestEnum;
  // Added out of id order on purpose: the mapper shows sources as the enumeration walks them, so
  // alpha (1) comes before gamma (3). The targets stay empty, since the text comes from the
  // sources alone.
  sources->add(3, "gamma", 7);
  sources->add(1, "alpha", 7);
  sources->add(2, "beta", 8);
  ref_ptr<IConvertor> text = newTextConvertor(0, 100);
  ref_ptr<IConvertor> fast = newFastMapperConvertor(targets.get(), sources.get(), &Source::refMember,
                                                    &BaseObject::nameMember, text.get(), false, false);
  uint32_t v = 7;
  EXPECT_EQ(str(fast->toString(&v)), "alpha, gamma");
  v = 9;
  EXPECT_EQ(str(fast->toString(&v)), "");
  // The mapping runs one way. A source's name cannot be turned back into a target id, so it is
  // invalid and stores 0xFFFFFFFF.
  EXPECT_FALSE(fast->isValid(string("alpha")));
  fast->fromString(&v, string("alpha"));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_FALSE(fast->isSet(&v));
  EXPECT_EQ(str(fast->typeName()), "fast mapper");
  // The first flag puts each source on its own line; the second says whether the member is a list.
  ref_ptr<IConvertor> lines = newFastMapperConvertor(targets.get(), sources.get(), &Source::refMember,
                                                     &BaseObject::nameMember, text.get(), true, false);
  v = 7;
  EXPECT_EQ(str(lines->toString(&v)), "alpha\r\ngamma");
}

// The random walk: sources with one reference or a list, added, renamed, moved to other
// targets, removed, and reset. MultiMapper must show what FastMapper shows, except for the
// references a changed source left, which it keeps until the next reset.
void oracle(bool list, unsigned seed) {
  // Fixed seeds and plain remainders give the same steps on every run, so a failing step number
  // can be reproduced.
  std::mt19937 rng(seed);
  ref_ptr<TestEnum> targets = new TestEnum;
  ref_ptr<TestEnum> sources = new TestEnum;
  ref_ptr<IConvertor> text = newTextConvertor(0, 100);
  MemberAccess ref = list ? &Source::refsMember : &Source::refMember;
  ref_ptr<IConvertor> fast = newFastMapperConvertor(targets.get(), sources.get(), ref,
                                                    &BaseObject::nameMember, text.get(), false, list);
  // Added before the multi mapper exists, so its first index has to come from a walk. Ids 100 to
  // 104 lie outside the 0 to 19 used below and stay untouched. With single references, target 0
  // shows 100 and 103; with lists they refer to nothing.
  for (int i = 0; i < 5; ++i)
    sources->add(100 + i, "pre", i % 3);
  ref_ptr<IConvertor> multi = newMultiMapperConvertor(targets.get(), sources.get(), ref,
                                                      &BaseObject::nameMember, text.get(), false, list);
  ref_ptr<Counter> counter = new Counter;
  multi->changeEvent()->addListener(counter.get());
  std::set<std::pair<uint32_t, uint32_t>> stale;  // (source, target) left by a change
  // A set, because randomRefs may draw the same target twice and a source is expected only once
  // per target.
  auto refsOf = [&](Source* s) {
    std::set<uint32_t> r;
    if (list) {
      for (uint32_t t : s->refs)
        r.insert(t);
    } else {
      r.insert(s->ref);
    }
    return r;
  };
  auto randomRefs = [&](Source* s) {
    s->ref = rng() % 6;
    s->refs.clear();
    // Draws 0 to 2 targets, so a listed source may refer to nothing at all.
    for (unsigned k = rng() % 3; k; --k)
      s->refs.push_back(rng() % 6);
  };
  char const* names[] = {"n0", "n1", "n2", "n3"};
  for (int step = 0; step < 400; ++step) {
    // Out of ten draws, 0 to 3 add, 4 to 6 change, 7 and 8 remove, and 9 resets one side. An add
    // for a held id, or a change or removal for a missing one, does nothing.
    unsigned action = rng() % 10;
    uint32_t id = rng() % 20;
    Source* s = static_cast<Source*>(sources->find(id));
    if (action < 4) {
      if (!s) {
        Source* n = new Source(id, names[rng() % 4], 0);
        randomRefs(n);
        sources->insert(n);
      }
    } else if (action < 7) {
      if (s) {
        // Taken before the change, as the old references cannot be read afterwards.
        std::set<uint32_t> before = refsOf(s);
        if (rng() % 2)
          s->setName(string(names[rng() % 4]));
        else
          randomRefs(s);
        // If source 5 goes from {1, 4} to {4}, the pair (5, 1) becomes stale. Should it later
        // refer to 1 again, the pair is live and the loop below takes it out.
        for (uint32_t t : before) {
          if (!refsOf(s).count(t))
            stale.insert({id, t});
        }
        for (uint32_t t : refsOf(s))
          stale.erase({id, t});
        sources->changed(s);
      }
    } else if (action < 9) {
      if (s) {
        // The source's current references are not added to the stale pairs. Pairs already there
        // remain, but have no effect while no entry has that id.
        sources->remove(id);
      }
    } else if (rng() % 2) {
      sources->reset();
      stale.clear();
    } else {
      targets->reset();
      stale.clear();
    }
    for (uint32_t target = 0; target < 6; ++target) {
      uint32_t v = target;
      std::string expected;
      // The expected text is built from the model alone, in id order, from sources that refer to
      // the target now or did so before a change.
      for (auto const& [sid, entry] : sources->entries_) {
        Source* src = static_cast<Source*>(entry.get());
        if (refsOf(src).count(target) || stale.count({sid, target})) {
          if (!expected.empty())
            expected += ", ";
          expected += str(src->name());
        }
      }
      bool touched = false;
      for (auto const& p : stale)
        touched = touched || p.second == target;
      // FastMapper shows only current references, so the two are compared just for targets without
      // a stale pair. The check against the model below covers every target.
      if (!touched) {
        ASSERT_EQ(str(multi->toString(&v)), str(fast->toString(&v)))
            << "step " << step << " target " << target;
      }
      ASSERT_EQ(str(multi->toString(&v)), expected) << "step " << step << " target " << target;
    }
    // The references a removed source left stay in the index: a source added later under the
    // same id shows under them too, until the next reset. The model keeps them alike.
  }
  EXPECT_GT(counter->count, 0);
  multi->changeEvent()->removeListener(counter.get());
}

TEST(EnumConvertor, MultiMapperAgreesWithFastMapper) {
  for (unsigned seed : {1u, 2u, 3u}) {
    // A failed ASSERT leaves only that call of oracle, which is why oracle returns void; the
    // remaining seeds and modes still run.
    oracle(false, seed);
    oracle(true, seed);
  }
}

}  // namespace

namespace {

TEST(EnumConvertor, NumbersMustBeTheWholeText) {
  // Stopping at the first character that is no digit would read 1 here and find "up". Trailing
  // text has to make the whole scan fail instead.
  NameOrNumber r = findByNameOrNumber(getMapEntryEnum(states), string("1x"));
  EXPECT_FALSE(r.scanned);
  EXPECT_FALSE(r.found);
  r = findByNameOrNumber(getMapEntryEnum(states), string("2"));
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.id, 2u);
  ref_ptr<IConvertor> c = newSelectionConvertor(getMapEntryEnum(states));
  EXPECT_FALSE(c->isValid(string("1x")));
  uint32_t v = 1;
  c->fromString(&v, string("1x"));
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

}  // namespace
