// The session's host-name lookup against the test server: names are looked up off the event
// loop's thread (the loop keeps running while the name server is slow), dotted addresses are
// not looked up, an unknown name fails after "connecting", and a session destroyed, restarted
// or disconnected while its lookup runs is never touched by the late answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "SessionPeer.h"
#include "platform/NameLookup.h"
#include "platform/WinSock.h"

using namespace testing_session;
using testing_transport::CoutCapture;
using testing_transport::runUntil;

namespace {

// Stands in for the name server while it lives: answers the names it was given (others are
// not found), counts every question, and keeps the held names' questions waiting until
// released. Questions come on the platform's helper threads.
class ScriptedResolver {
 public:
  ScriptedResolver() {
    platform::setNameResolver([this](std::string const& query, bool reverse, platform::LookupAnswer& answer) {
      return resolve(query, reverse, answer);
    });
  }
  ~ScriptedResolver() {
    release();
    platform::waitForNameLookups();
    platform::setNameResolver(nullptr);
  }
  void answer(std::string const& name, char const* dotted) {
    std::lock_guard lock(mutex_);
    in_addr a;
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1);
    answers_[name] = a.s_addr;
  }
  void hold(std::string const& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int asked(std::string const& name) {
    std::lock_guard lock(mutex_);
    auto it = asked_.find(name);
    return it == asked_.end() ? 0 : it->second;
  }
  // Waits (a bounded while) until a held question is waiting in the resolver.
  bool waitUntilHolding() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ > 0; });
  }

 private:
  int resolve(std::string const& query, bool reverse, platform::LookupAnswer& answer) {
    std::unique_lock lock(mutex_);
    ++asked_[query];
    if (held_.count(query)) {
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      --waiting_;
    }
    auto it = answers_.find(query);
    if (reverse || it == answers_.end())
      return WSAHOST_NOT_FOUND;
    answer.name = query;
    answer.addresses = {it->second};
    return 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, int> asked_;
  std::set<std::string> held_;
  int waiting_ = 0;
  bool released_ = false;
};

std::vector<Report> const loggedIn = {{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}};

TEST(SessionLookupTest, ANameIsLookedUpAndADottedAddressIsNot) {
  struct Row {
    char const* address;
    int lookups;
    bool systemResolver;
  } rows[] = {
      {"127.0.0.1", 0, false},
      {"server.test", 1, false},
      {"localhost", 0, true},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.address);
    std::optional<ScriptedResolver> resolver;
    if (!row.systemResolver) {
      resolver.emplace();
      resolver->answer("server.test", "127.0.0.1");
    }
    SessionPeer p;
    ASSERT_TRUE(p.ready());
    p.info->address = row.address;
    p.connect();
    ASSERT_TRUE(p.runUntilState(2));
    EXPECT_EQ(p.reports, loggedIn);
    EXPECT_FALSE(p.session->lookingUp());
    if (resolver) {
      EXPECT_EQ(resolver->asked(row.address), row.lookups);
    }
  }
}

TEST(SessionLookupTest, TheLoopKeepsRunningWhileTheNameServerIsSlow) {
  ScriptedResolver resolver;
  resolver.answer("slow.test", "127.0.0.1");
  resolver.hold("slow.test");
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  p.info->address = "slow.test";
  p.connect();
  ASSERT_TRUE(resolver.waitUntilHolding());
  // The name server has not answered, yet the loop runs and the caller hears "connecting".
  ASSERT_TRUE(runUntil([&] { return !p.reports.empty(); }));
  EXPECT_EQ(p.reports, (std::vector<Report>{{1, "connecting"}}));
  EXPECT_TRUE(p.session->lookingUp());
  EXPECT_EQ(p.session->messenger(), nullptr);
  resolver.release();
  ASSERT_TRUE(p.runUntilState(2));
  EXPECT_EQ(p.reports, loggedIn);
}

TEST(SessionLookupTest, AnUnknownNameFailsAfterConnectingHoweverFastTheAnswer) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "answered after the loop ran" : "answered before the loop ran");
    ScriptedResolver resolver;
    if (slow)
      resolver.hold("nowhere.test");
    SessionPeer p;
    ASSERT_TRUE(p.ready());
    p.info->address = "nowhere.test";
    p.connect();
    if (slow) {
      ASSERT_TRUE(resolver.waitUntilHolding());
      ASSERT_TRUE(runUntil([&] { return !p.reports.empty(); }));
      resolver.release();
    } else {
      // The answer waits in the queue before the deferred "connecting" report is due.
      platform::waitForNameLookups();
    }
    ASSERT_TRUE(p.runUntilState(0));
    platform::pumpUntilIdle();
    EXPECT_EQ(p.reports, (std::vector<Report>{{1, "connecting"}, {0, "cannot resolve address"}}));
    EXPECT_EQ(p.session->messenger(), nullptr);
    EXPECT_FALSE(p.session->lookingUp());
    EXPECT_EQ(resolver.asked("nowhere.test"), 1);
  }
}

TEST(SessionLookupTest, ALateAnswerNeverTouchesASessionThatMovedOn) {
  enum Then { destroyed, restarted, disconnected };
  struct Row {
    char const* name;
    Then then;
    bool answered;  // the answer is posted already (else the resolver still works)
  } rows[] = {
      {"destroyed while the resolver works", destroyed, false},
      {"destroyed with the answer posted", destroyed, true},
      {"restarted while the resolver works", restarted, false},
      {"restarted with the answer posted", restarted, true},
      {"disconnected while the resolver works", disconnected, false},
      {"disconnected with the answer posted", disconnected, true},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedResolver resolver;
    // Were the answer taken, the session would go to an address nobody answers.
    resolver.answer("late.test", "192.0.2.1");
    if (!row.answered)
      resolver.hold("late.test");
    SessionPeer p;
    ASSERT_TRUE(p.ready());
    p.info->address = "late.test";
    p.connect();
    if (row.answered)
      platform::waitForNameLookups();
    else
      ASSERT_TRUE(resolver.waitUntilHolding());
    switch (row.then) {
      case destroyed:
        p.session = nullptr;
        break;
      case restarted:
        p.info->address = "127.0.0.1";
        p.connect();
        ASSERT_TRUE(p.runUntilState(2));
        break;
      case disconnected:
        p.session->disconnect();
        break;
    }
    ob::ZorvMessenger* messenger = p.session ? p.session->messenger() : nullptr;
    resolver.release();
    platform::waitForNameLookups();
    platform::pumpUntilIdle();
    switch (row.then) {
      case destroyed:
        EXPECT_TRUE(p.reports.empty());
        break;
      case restarted:
        EXPECT_EQ(p.reports, loggedIn);
        EXPECT_EQ(p.session->state(), SessionState::Connected);
        EXPECT_EQ(p.session->messenger(), messenger);
        break;
      case disconnected:
        EXPECT_EQ(p.reports, (std::vector<Report>{{0, "disconnected"}}));
        EXPECT_EQ(p.session->messenger(), nullptr);
        break;
    }
    if (p.session) {
      EXPECT_FALSE(p.session->lookingUp());
    }
    EXPECT_EQ(resolver.asked("late.test"), 1);
  }
}

}  // namespace
