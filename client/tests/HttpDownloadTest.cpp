// The update's download over real loopback connections to tools/updateserver (Python's
// http.server) with each of its faults: the file on disk, the status texts in order, the one
// outcome, and what the server saw; a host that goes silent, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UpdateFixture.h"
#include "base/BaseContext.h"
#include "client/update/HttpDownload.h"
#include "message/tests/LoopWait.h"
#include "message/tests/LoopbackSocket.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"

using namespace update_testing;

namespace {

std::string bytesOf(unsigned n) {
  std::string s(n, 0);
  for (unsigned i = 0; i < n; ++i)
    s[i] = char(i * 7 + (i >> 8));
  return s;
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    context_ = std::make_unique<BaseContext>();
    work_ = makeTempDir("zdl");
    ASSERT_FALSE(work_.empty());
    spit(work_ + "/root/qendrova/6.44/zorv-6.44.tgz", bytesOf(20000));
  }
  void TearDown() override {
    context_.reset();
    run("rm -rf '" + work_ + "'");
  }

  struct Outcome {
    bool done = false, failed = false;
    std::string reason;
    std::vector<std::string> statuses;
  };
  Outcome download(std::string const& host, int port, uint64_t cap, std::string const& file,
                   std::string const& path = "/qendrova/6.44/zorv-6.44.tgz") {
    Outcome o;
    HttpDownload::Events events;
    events.status = [&o](string const& status, unsigned) {
      std::string s(status.c_str());
      if (o.statuses.empty() || o.statuses.back() != s)
        o.statuses.push_back(s);
    };
    events.done = [&o] { o.done = true; };
    events.failed = [&o](string const& reason) {
      o.failed = true;
      o.reason = reason.c_str();
    };
    ref_ptr<HttpDownload> d = new HttpDownload(string(host.c_str()), uint16_t(port), string(path.c_str()),
                                               string(file.c_str()), cap, events);
    d->start();
    EXPECT_TRUE(testing_transport::runUntil([&] { return o.done || o.failed; }));
    d = nullptr;
    return o;
  }

  std::unique_ptr<BaseContext> context_;
  std::string work_;
};

TEST_F(HttpDownloadTest, FaultsOfTheServer) {
  struct Case {
    char const* fault;
    std::string reason;  // empty: the download completes
    char const* logLine;
  };
  // One server for every case: "/fault/<name>/" before the path picks the fault.
  std::string const package = "/qendrova/6.44/zorv-6.44.tgz";
  const Case cases[] = {
      {"", "", "GET /qendrova/6.44/zorv-6.44.tgz 200 20000"},
      {"split-head", "", "/split-head/qendrova/6.44/zorv-6.44.tgz 200 20000"},
      {"slow-body", "", "/slow-body/qendrova/6.44/zorv-6.44.tgz 200 20000"},
      {"no-length", "bad http response from cloud", "/no-length/qendrova/6.44/zorv-6.44.tgz 200"},
      {"zero-length", "bad http response from cloud: empty package",
       "/zero-length/qendrova/6.44/zorv-6.44.tgz 200 0"},
      {"not-found", "bad http response from cloud: status 404", "/not-found/qendrova/6.44/zorv-6.44.tgz 404"},
      {"short-body", "connection closed", "/short-body/qendrova/6.44/zorv-6.44.tgz 200 10000"},
  };
  UpdateServer server(work_ + "/root", "");
  ASSERT_GT(server.port(), 0);
  int n = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.fault);
    std::string file = work_ + "/package-" + std::to_string(n++);
    std::string path = *c.fault ? "/fault/" + std::string(c.fault) + package : package;
    Outcome o = download("127.0.0.1", server.port(), 1u << 20, file, path);
    EXPECT_EQ(o.done, c.reason.empty());
    EXPECT_EQ(o.reason, c.reason);
    ASSERT_GE(o.statuses.size(), 2u);
    EXPECT_EQ(o.statuses[0], "resolving 127.0.0.1");
    EXPECT_EQ(o.statuses[1], "connecting to 127.0.0.1");
    if (c.reason.empty()) {
      EXPECT_EQ(slurp(file), bytesOf(20000));
      EXPECT_EQ(o.statuses.back(), "downloading 100% complete");
    }
    if (std::string(c.fault) == "slow-body") {
      EXPECT_GT(o.statuses.size(), 4u);  // the percentage grew in steps
    }
    // The server writes its line before it closes the connection the client saw end; a
    // failure found in the head may come first, so the line is waited for.
    std::string log;
    EXPECT_TRUE(testing_transport::runUntil([&] {
      log = server.log();
      return log.find(c.logLine) != std::string::npos;
    }));
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
  }
}

TEST_F(HttpDownloadTest, LimitsNamesAndConnections) {
  {
    UpdateServer server(work_ + "/root", "");
    Outcome o = download("127.0.0.1", server.port(), 1000, work_ + "/capped");
    EXPECT_EQ(o.reason, "package too large: 20000 bytes, at most 1000");
    // The target file exists already: it is never written through.
    spit(work_ + "/taken", "keep");
    o = download("127.0.0.1", server.port(), 1u << 20, work_ + "/taken");
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.reason.rfind("cannot create " + work_ + "/taken: ", 0), 0u) << o.reason;
    EXPECT_EQ(slurp(work_ + "/taken"), "keep");
  }
  Outcome o = download("no-such-host.invalid", 80, 1000, work_ + "/unresolved");
  EXPECT_EQ(o.reason, "cannot resolve address, check your internet connection");
  EXPECT_EQ(o.statuses, std::vector<std::string>{"resolving no-such-host.invalid"});
  // A port nobody listens on: the medium's own reason.
  int port = 0;
  {
    testing_transport::Listener gone;
    port = gone.port();
  }
  o = download("127.0.0.1", port, 1000, work_ + "/refused");
  EXPECT_TRUE(o.failed);
  EXPECT_NE(o.reason.find("connect"), std::string::npos) << o.reason;
}

// A host that sends the head and the first bytes and then nothing: the download waits the stall
// bound from the last piece and no longer, then ends with its status (it once waited for ever,
// and the update window with it).
TEST_F(HttpDownloadTest, AHostThatGoesSilentEndsTheDownloadWithItsStatus) {
  context_.reset();
  platform::ScopedVirtualClock clock(uint64_t(1) << 40);
  context_ = std::make_unique<BaseContext>();
  UpdateServer server(work_ + "/root", "");
  ASSERT_GT(server.port(), 0);
  Outcome o;
  HttpDownload::Events events;
  events.status = [&o](string const& status, unsigned) { o.statuses.push_back(status.c_str()); };
  events.done = [&o] { o.done = true; };
  events.failed = [&o](string const& reason) {
    o.failed = true;
    o.reason = reason.c_str();
  };
  std::string file = work_ + "/stalled";
  ref_ptr<HttpDownload> d =
      new HttpDownload("127.0.0.1", uint16_t(server.port()), "/fault/stall-body/qendrova/6.44/zorv-6.44.tgz",
                       string(file.c_str()), 1u << 20, events);
  d->start();
  ASSERT_TRUE(testing_transport::runUntil([&] { return d->received() >= 100 || o.failed; }));
  ASSERT_FALSE(o.failed) << o.reason;
  clock->advanceMs(HttpDownload::stallMs - 1);
  platform::pumpUntilIdle();
  EXPECT_FALSE(o.failed || o.done) << "ended before the bound";
  clock->advanceMs(1);
  EXPECT_TRUE(testing_transport::runUntil([&] { return o.failed || o.done; }));
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.reason, "no data from the update server for 30 seconds");
  EXPECT_EQ(o.statuses.back(), "downloading 0% complete");
  d = nullptr;
  // The connection is closed: the server's silent reply ends and writes its line.
  EXPECT_TRUE(testing_transport::runUntil([&] {
    return server.log().find("/stall-body/qendrova/6.44/zorv-6.44.tgz 200 100") != std::string::npos;
  }));
}

}  // namespace
