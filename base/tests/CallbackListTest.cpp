// Callback lists: who is called, in which order, when subscribers come and go, lists die or
// firings nest during a firing; one table of scenarios, then the holder's own promises.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/CallbackList.h"
#include "runtime/String.h"

namespace {

using List = CallbackList<void()>;

// Subscribers are letters; during the first firing each may act, as written in `actions`:
//   "B-C"  B drops C's handle          "B+D"  B subscribes D
//   "BX"   B makes the owner replace (and so release) its list
//   "BR"   B fires the list again, inside its own call
//   "B~C"  B's callback owns C's handle (set up before firing), and B drops its own handle
//   "B=C"  B's callback keeps a second handle on C (C's subscriber keeps its own), and B drops
//          its own handle: letting go of B lowers C's count while C stays subscribed
enum class Mode { fire, direct, once };

struct Scenario {
  char const* name;
  char const* subscribers;
  char const* actions;
  Mode mode;
  char const* firstLog;
  char const* secondLog;  // the same kind of firing again, without actions
};

Scenario const scenarios[] = {
    {"no subscribers", "", "", Mode::fire, "", ""},
    {"subscription order", "ABC", "", Mode::fire, "ABC", "ABC"},
    {"subscribed during a firing: called after the others", "ABC", "B+D", Mode::fire, "ABCD", "ABCD"},
    {"dropping itself: its call completes", "ABC", "B-B", Mode::fire, "ABC", "AC"},
    {"dropped before its turn: not called", "ABC", "A-B", Mode::fire, "AC", "AC"},
    {"dropping one already called", "ABC", "C-A", Mode::fire, "ABC", "BC"},
    {"dropping the last", "ABC", "B-C", Mode::fire, "AB", "AB"},
    {"the last dropping itself", "ABC", "C-C", Mode::fire, "ABC", "AB"},
    {"the only one dropping itself", "A", "A-A", Mode::fire, "A", ""},
    {"list released by the last", "ABC", "CX", Mode::direct, "ABC", ""},
    {"dropping everyone", "ABC", "A-A A-B A-C", Mode::fire, "A", ""},
    {"list released inside a direct firing: nothing after", "ABC", "BX", Mode::direct, "AB", ""},
    {"list released inside the holder's firing: kept to the end", "ABC", "BX", Mode::fire, "ABC", ""},
    {"nested firing", "ABC", "AR", Mode::fire, "AABCBC", "ABC"},
    {"letting go of a callback lets go of the next subscription", "ABC", "B~C", Mode::fire, "AB", "A"},
    {"letting go of a callback lowers the next one's count only", "DBC", "D=B", Mode::fire, "DBC", "BC"},
    {"letting go of a callback lets go of the next two", "ABCD", "A~B A~C", Mode::fire, "AD", "D"},
    {"fire once: everyone once", "ABC", "", Mode::once, "ABC", ""},
    {"fire once: subscribed meanwhile waits for the next", "ABC", "B+D", Mode::once, "ABC", "D"},
    {"fire once: dropped before its turn", "ABC", "A-B", Mode::once, "AC", ""},
    {"fire once: dropping itself", "ABC", "B-B", Mode::once, "ABC", ""},
    {"fire once: list released meanwhile", "ABC", "AX", Mode::once, "ABC", ""},
};

class Firing {
 public:
  Firing(Scenario const& s) : s_(s) { holder_.create(); }

  void setUp() {
    for (char const* c = s_.subscribers; *c; ++c)
      connect(*c);
    std::istringstream tokens(s_.actions);
    for (std::string t; tokens >> t;) {
      if (t.size() == 3 && t[1] == '~') {
        slots_[t[0]]->push_back(handles_[t[2]]);
        handles_.erase(t[2]);
      }
      if (t.size() == 3 && t[1] == '=') {
        slots_[t[0]]->push_back(handles_[t[2]]);
      }
    }
    // From here on only the callbacks hold their slots.
    slots_.clear();
  }

  std::string fire(bool withActions) {
    log_.clear();
    acting_ = withActions;
    switch (s_.mode) {
      case Mode::fire:
        holder_.fire();
        break;
      case Mode::direct:
        holder_.list()->fire();
        break;
      case Mode::once:
        holder_.fireOnce();
        break;
    }
    acting_ = false;
    return log_;
  }

  // Drops the handles still held; entries of a dead list must still be valid here.
  void dropAll() {
    for (auto& [name, handle] : handles_) {
      auto* entry = static_cast<List::Entry*>(handle.get());
      EXPECT_TRUE(entry->callback()) << name;
    }
    handles_.clear();
  }

 private:
  void connect(char name) {
    auto slot = std::make_shared<std::vector<ref_ptr<IBase>>>();
    slots_[name] = slot;
    handles_[name] = holder_.connect([this, name, slot] {
      log_ += name;
      if (acting_)
        act(name);
    });
  }

  void act(char name) {
    std::istringstream tokens(s_.actions);
    for (std::string t; tokens >> t;) {
      if (t[0] != name)
        continue;
      switch (t[1]) {
        case '-':
          handles_.erase(t[2]);
          break;
        case '+':
          connect(t[2]);
          break;
        case 'X':
          holder_.create();
          break;
        case 'R':
          acting_ = false;
          holder_.fire();
          break;
        case '~':
        case '=':
          handles_.erase(name);
          break;
      }
    }
  }

  Scenario const& s_;
  Callbacks<void()> holder_;
  std::map<char, ref_ptr<IBase>> handles_;
  std::map<char, std::shared_ptr<std::vector<ref_ptr<IBase>>>> slots_;
  std::string log_;
  bool acting_ = false;
};

TEST(CallbackList, FiringScenarios) {
  for (Scenario const& s : scenarios) {
    SCOPED_TRACE(s.name);
    Firing run(s);
    run.setUp();
    EXPECT_EQ(run.fire(true), s.firstLog);
    EXPECT_EQ(run.fire(false), s.secondLog);
    run.dropAll();
  }
}

TEST(CallbackList, EmptyCallbackIsNotSubscribed) {
  Callbacks<void()> holder;
  holder.create();
  EXPECT_EQ(holder.connect(function<void()>()), nullptr);
  EXPECT_TRUE(holder.empty());
  EXPECT_EQ(holder.list()->size(), 0u);
}

TEST(CallbackList, HandlesOutliveTheirList) {
  int calls = 0;
  ref_ptr<IBase> a, b;
  {
    Callbacks<void()> holder;
    holder.create();
    a = holder.connect([&calls] { ++calls; });
    b = holder.connect([&calls] { ++calls; });
    holder.fire();
    EXPECT_EQ(holder.list()->size(), 2u);
  }
  auto* entry = static_cast<List::Entry*>(a.get());
  EXPECT_FALSE(entry->linked());
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(calls, 2);
}

TEST(CallbackList, EveryStringSubscriberGetsItsOwnCopy) {
  Callbacks<void(string)> holder;
  holder.create();
  std::vector<std::string> seen;
  auto record = [&seen](string s) {
    seen.emplace_back(s.c_str());
    s.append(" changed");
  };
  ref_ptr<IBase> a = holder.connect(record);
  ref_ptr<IBase> b = holder.connect(record);
  string reason("closed by peer");
  holder.fire(reason);
  holder.fireOnce(reason);
  EXPECT_EQ(seen, (std::vector<std::string>(4, "closed by peer")));
  EXPECT_EQ(reason, string("closed by peer"));
}

TEST(CallbackList, EnumCallbacksCarryKindAndEntry) {
  Callbacks<void(unsigned, BaseObject*)> holder;
  holder.create();
  std::vector<unsigned> kinds;
  ref_ptr<IBase> sub = holder.connect(EnumCallback([&kinds](unsigned kind, BaseObject* entry) {
    kinds.push_back(kind);
    EXPECT_EQ(entry, nullptr);
  }));
  holder.fire(enum_change::reset, nullptr);
  EXPECT_EQ(kinds, (std::vector<unsigned>{3}));
}

TEST(CallbackList, BoundMembersAreCalledOnTheirObjects) {
  struct Listener {
    int hits = 0;
    void onFresh() { ++hits; }
  } l1, l2;
  Callbacks<void()> holder;
  holder.create();
  ref_ptr<IBase> s1 = holder.connect(function<void()>(&l1, &Listener::onFresh));
  ref_ptr<IBase> s2 = holder.connect(bind_member(&l2, &Listener::onFresh));
  holder.fire();
  s1 = nullptr;
  holder.fire();
  EXPECT_EQ(l1.hits, 1);
  EXPECT_EQ(l2.hits, 2);
}

}  // namespace
