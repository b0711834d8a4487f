// Mirrors against the test server while its lists change under a paged read: objects removed,
// moved or added between two pages, a stream of changes over thousands of objects, floods of
// notifications before the first read ends, cursors that cycle, and pages that fail or get lost.
// The server's cursor is a position, so each change shifts what the next page holds; the mirror
// must still end equal to the server, ids and order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SessionPeer.h"
#include "common/mirror/MirrorRefresher.h"
#include "runtime/Alloc.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

constexpr uint32_t deviceList = 15;
constexpr uint32_t typeList = 14;  // "Device Type": an ordered list

std::vector<uint32_t> walk(AMirror* m) {
  std::vector<uint32_t> out;
  for (BaseObject* o = m->next(nullptr); o; o = m->next(o))
    out.push_back(o->getId());
  return out;
}

std::vector<uint32_t> numbersAfter(std::string const& answer, char const* key) {
  std::vector<uint32_t> out;
  size_t at = answer.find(key);
  if (at == std::string::npos)
    return out;
  at = answer.find('[', at);
  while (at != std::string::npos && at + 1 < answer.size() && answer[at] != ']') {
    char* end = nullptr;
    unsigned long v = std::strtoul(answer.c_str() + at + 1, &end, 10);
    if (end == answer.c_str() + at + 1)
      break;
    out.push_back(uint32_t(v));
    at = end - answer.c_str();
  }
  return out;
}

// The ids of a list in the server's order.
std::vector<uint32_t> serverOrder(SessionPeer& p, uint32_t list) {
  return numbersAfter(p.controlAnswer("{\"op\": \"list\", \"list\": " + std::to_string(list) + "}"),
                      "\"ids\"");
}

// Mirror and server agree: the same ids, and for an ordered list the same order (an unordered
// mirror walks by id).
void expectEqualToServer(SessionPeer& p, AMirror* m, uint32_t list) {
  std::vector<uint32_t> want = serverOrder(p, list);
  ASSERT_FALSE(want.empty());
  if (!m->isOrdered())
    std::sort(want.begin(), want.end());
  EXPECT_EQ(walk(m), want);
}

// A store file of n devices and n device types, ids from 5000 and 9000 up.
std::string storeOf(unsigned n) {
  std::string path = "/tmp/zorv-shift-store-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".json";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f)
    return path;
  std::fputs("{\"time\": 1700000000, \"objects\": [", f);
  for (unsigned i = 0; i < n; ++i) {
    std::fprintf(f, "%s{\"type\": \"Device\", \"id\": %u, \"name\": \"d%u\"}", i ? ", " : "", 5000 + i, i);
    std::fprintf(f, ", {\"type\": \"Device Type\", \"id\": %u, \"name\": \"t%u\"}", 9000 + i, i);
  }
  std::fputs(", {\"type\": \"Server Configuration\", \"id\": 3000, \"name\": \"config\"}]}", f);
  std::fclose(f);
  return path;
}

struct StoreFile {
  explicit StoreFile(unsigned n) : path(storeOf(n)) {}
  ~StoreFile() { ::unlink(path.c_str()); }
  std::string path;
};

class MirrorShiftPeerTest : public ::testing::Test {
 protected:
  void login(SessionPeer& p) {
    ASSERT_TRUE(p.ready());
    p.connect();
    ASSERT_TRUE(p.runUntilState(2));
  }
};

// Records removals of objects the server still holds: a sweep after a shifted read used to
// remove live objects.
struct RemovedEvents {
  explicit RemovedEvents(AMirror* m)
      : sub(m->subscribe([this](unsigned kind, BaseObject* o) {
          if (kind == enum_change::removed)
            ids.push_back(o->getId());
        })) {}
  std::vector<uint32_t> ids;
  ref_ptr<IBase> sub;
};

TEST_F(MirrorShiftPeerTest, ChangesBetweenTwoPagesLeaveTheMirrorEqualToTheServer) {
  struct Case {
    char const* name;
    uint32_t list;
    // The control request made right after the first page was answered: the first page held
    // the objects 0 and 1 of the list (ids base + 0 and base + 1).
    char const* change;
  };
  Case const cases[] = {
      {"device read already removed", deviceList, R"({"op": "remove", "id": 5000})"},
      {"type read already removed", typeList, R"({"op": "remove", "id": 9000})"},
      {"type moved across the cursor", typeList, R"({"op": "move", "id": 9000, "before": 9006})"},
      {"type moved to the end", typeList, R"({"op": "move", "id": 9001, "before": 4294967295})"},
      {"type moved from behind the cursor to the front", typeList,
       R"({"op": "move", "id": 9007, "before": 9000})"},
      {"device added before the cursor", deviceList,
       R"({"op": "add", "object": {"type": "Device", "id": 7777, "name": "new", "before": 5001}})"},
      {"type added before the cursor", typeList,
       R"({"op": "add", "object": {"type": "Device Type", "id": 7777, "name": "new", "before": 9001}})"},
  };
  StoreFile store(10);
  for (Case const& c : cases) {
    for (bool refresh : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (refresh ? ", during a refresh" : ", during the first read"));
      SessionPeer p({"--store", store.path, "--page-size", "2"});
      login(p);
      std::string rule = "{\"op\": \"after_page\", \"list\": " + std::to_string(c.list) +
                         ", \"page\": 1, \"ops\": [" + c.change + "]}";
      AMirror* m;
      if (refresh) {
        m = c.list == typeList ? static_cast<AMirror*>(p.session->getListMirror<DeviceType>(c.list, true))
                               : p.session->getListMirror<Device>(c.list, false);
        ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
        ASSERT_TRUE(p.control(rule));
        m->refresh(AMirror::defaultFilter);
      } else {
        ASSERT_TRUE(p.control(rule));
        m = c.list == typeList ? static_cast<AMirror*>(p.session->getListMirror<DeviceType>(c.list, true))
                               : p.session->getListMirror<Device>(c.list, false);
      }
      RemovedEvents removed(m);
      ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
      ASSERT_TRUE(p.settle());
      expectEqualToServer(p, m, c.list);
      EXPECT_FALSE(m->isStale());
      std::vector<uint32_t> live = serverOrder(p, c.list);
      for (uint32_t id : removed.ids)
        EXPECT_EQ(std::find(live.begin(), live.end(), id), live.end()) << "removed live object " << id;
    }
  }
}

TEST_F(MirrorShiftPeerTest, AStreamOfChangesOverThousandsOfObjectsEndsEqual) {
  StoreFile store(3000);
  for (uint32_t list : {deviceList, typeList}) {
    for (bool refresh : {false, true}) {
      SCOPED_TRACE(std::to_string(list) + (refresh ? " refresh" : " first read"));
      SessionPeer p({"--store", store.path, "--page-size", "100"});
      login(p);
      // Two random changes after each of the next 40 pages: the first read (30 pages) changes
      // throughout, the read after it partly, the one after that not at all.
      std::string rule = "{\"op\": \"after_page\", \"list\": " + std::to_string(list) +
                         ", \"every\": true, \"rounds\": 40, \"random\": 2, \"seed\": 7}";
      auto mirrorOf = [&] {
        return list == typeList ? static_cast<AMirror*>(p.session->getListMirror<DeviceType>(list, true))
                                : p.session->getListMirror<Device>(list, false);
      };
      AMirror* m;
      if (refresh) {
        m = mirrorOf();
        ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
        ASSERT_TRUE(p.control(rule));
        m->refresh(AMirror::defaultFilter);
      } else {
        ASSERT_TRUE(p.control(rule));
        m = mirrorOf();
      }
      ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }, 120));
      ASSERT_TRUE(p.settle());
      expectEqualToServer(p, m, list);
      EXPECT_FALSE(m->isStale());
    }
  }
}

TEST_F(MirrorShiftPeerTest, AListThatNeverStopsChangingEndsFreshMarkedStaleAndIsReadAgainLater) {
  StoreFile store(10);
  SessionPeer p({"--store", store.path, "--page-size", "2"});
  login(p);
  ASSERT_TRUE(p.control(R"({"op": "after_page", "list": 15, "every": true, "rounds": -1, "random": 1})"));
  AMirror* m = p.session->getListMirror<Device>(deviceList, false);
  ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
  EXPECT_TRUE(m->isStale());
  ASSERT_TRUE(p.control(R"({"op": "reset_faults"})"));
  // The next refresher that waits for it reads it whole, and waits for that read.
  ref_ptr<MirrorRefresher> r = new MirrorRefresher;
  r->add(m, EnumCallback());
  bool done = false;
  r->start([&] { done = true; });
  EXPECT_FALSE(done);
  ASSERT_TRUE(runUntil([&] { return done; }));
  ASSERT_TRUE(p.settle());
  EXPECT_FALSE(m->isStale());
  expectEqualToServer(p, m, deviceList);
}

TEST_F(MirrorShiftPeerTest, AFloodBeforeTheFirstReadEndsIsBoundedAndTheListReadAgain) {
  SessionPeer p({"--page-size", "5"});
  login(p);
  auto pagesAsked = [&] {
    int n = 0;
    for (auto const& line : p.incoming())
      n += line.find("CMD_GETALL") != std::string::npos && line.find("SYS_TO=[103, 15]") != std::string::npos;
    return n;
  };
  // The first page is let go at once, the second waits at the server while the list is
  // announced over and over.
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})"));
  AMirror* m = p.session->getListMirror<Device>(deviceList, false);
  ASSERT_TRUE(runUntil([&] { return pagesAsked() == 1; }));
  ASSERT_TRUE(p.settle());
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return m->count() >= 5 && pagesAsked() == 2; }));
  ASSERT_TRUE(p.settle());
  AllocProbe probe;
  int64_t mostBlocks = 0;
  for (int round = 0; round < 30; ++round) {
    // Each round announces the 20 devices 100 times (some 260 KB).
    ASSERT_TRUE(p.control(R"({"op": "flood", "list": 15, "count": 100})"));
    ASSERT_TRUE(p.settle());
    mostBlocks = std::max(mostBlocks, probe.live());
    EXPECT_LE(m->queuedBytes(), AMirror::earlyQueueLimit);
  }
  EXPECT_FALSE(m->isFresh());
  // Held, the 3,000 notifications were some 66,000 blocks (a message and its 20 objects each);
  // bounded, what fits the limit.
  EXPECT_LT(mostBlocks, 30000);
  ASSERT_TRUE(p.control(R"({"op": "set", "id": 1101, "fields": {"name": "changed while held"}})"));
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
  EXPECT_EQ(m->queuedBytes(), 0u);
  ASSERT_TRUE(p.settle());
  expectEqualToServer(p, m, deviceList);
  ASSERT_NE(m->find(1101), nullptr);
  EXPECT_EQ(m->find(1101)->name(), "changed while held");
  EXPECT_FALSE(m->isStale());
}

TEST_F(MirrorShiftPeerTest, CursorsThatCycleOverEmptyPagesEndTheRead) {
  SessionPeer p({"--page-size", "5"});
  login(p);
  ASSERT_TRUE(p.control(R"({"op": "faults", "cycle_cursors": true})"));
  AMirror* m = p.session->getListMirror<Device>(deviceList, false);
  ASSERT_TRUE(runUntil([&] { return m->isFresh() && !m->isRefreshing(); }));
  EXPECT_EQ(m->count(), 5u);
  int pages = 0;
  for (auto const& line : p.incoming()) {
    if (line.find("SYS_TO=[103, 15]") != std::string::npos && line.find("CMD_GETALL") != std::string::npos)
      ++pages;
  }
  // The first page, then cursors 1 and 2; the page at 2 names 1 again, which ends it.
  EXPECT_EQ(pages, 3);
}

TEST_F(MirrorShiftPeerTest, AFailedOrLostPageIsAskedOnceMoreThenLeftStaleForTheNextRead) {
  struct Case {
    char const* name;
    char const* fault;
    bool lost;   // the reply never comes: the page's time-out has to pass
    bool twice;  // the page fails again when asked once more
  };
  Case const cases[] = {
      {"busy once",
       R"({"op": "error", "errno": "ERROR_BUSY", "cmd": "CMD_GETALL", "path": [103, 15], "count": 1})", false,
       false},
      {"lost once", R"({"op": "drop", "cmd": "CMD_GETALL", "path": [103, 15], "count": 1})", true, false},
      {"busy twice",
       R"({"op": "error", "errno": "ERROR_BUSY", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})", false,
       true},
      {"lost twice", R"({"op": "drop", "cmd": "CMD_GETALL", "path": [103, 15], "count": 2})", true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SessionPeer p({"--page-size", "5"});
    login(p);
    AMirror* m = p.session->getListMirror<Device>(deviceList, false);
    ASSERT_TRUE(runUntil([&] { return m->isFresh(); }));
    // The fault hits the second page of a refresh.
    ASSERT_TRUE(
        p.control(R"({"op": "after_page", "list": 15, "page": 1, "ops": [)" + std::string(c.fault) + "]}"));
    m->refresh(AMirror::defaultFilter);
    // A lost page is noticed when its time-out passes; time moves in steps the keep-alive is
    // answered in.
    for (int step = 0; c.lost && step < 40 && m->isRefreshing(); ++step) {
      ASSERT_TRUE(p.settle());
      p.loop.advance(5000);
    }
    ASSERT_TRUE(runUntil([&] { return !m->isRefreshing(); }));
    EXPECT_EQ(m->isStale(), c.twice);
    EXPECT_EQ(m->count(), 20u);
    if (c.twice) {
      EXPECT_FALSE(m->readError().empty());
      // The next refresher's start reads it whole again.
      ref_ptr<MirrorRefresher> r = new MirrorRefresher;
      r->add(m, EnumCallback());
      bool done = false;
      r->start([&] { done = true; });
      ASSERT_TRUE(runUntil([&] { return done; }));
      EXPECT_FALSE(m->isStale());
      EXPECT_TRUE(m->readError().empty());
    }
    ASSERT_TRUE(p.settle());
    expectEqualToServer(p, m, deviceList);
    EXPECT_EQ(p.session->state(), SessionState::Connected);
  }
}

}  // namespace
