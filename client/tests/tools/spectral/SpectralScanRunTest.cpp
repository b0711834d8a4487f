// A spectral scan against the test server's scan service: the start request's fields, scans of
// each poll turned into lines and history (faulty scans skipped or kept apart), the history
// starting at the third scan with its seconds per row, error replies, the 30 s timeout on the
// virtual clock, and Stop sending the stop command with no poll after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ToolsTesting.h"
#include "client/tools/spectral/SpectralScanRun.h"
#include "platform/Clock.h"

namespace spectralscanruntest {

using namespace spectral;
using toolstesting::runUntil;
using toolstesting::ToolPeer;

class SpectralScanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    device = p.add<Device>("Device", "edge-r", "{\"qendrova\": true}");
    ASSERT_NE(device, BaseObject::noId);
    run = new SpectralScanRun(p.session);
    run->onScan = [this](unsigned n, int max) { scans.push_back({n, max}); };
    run->onScale = [this](double s) { scale = s; };
  }
  void TearDown() override {
    run->stop();
    run = nullptr;
  }
  bool script(std::string const& json) { return p.peer->control("{\"op\": \"spectral\", " + json + "}"); }
  std::string log() { return p.peer->controlAnswer("{\"op\": \"spectral_log\"}"); }
  SpectralScanRequest request(uint32_t mode, uint32_t from, uint32_t to) {
    return SpectralScanRequest{device, 7, mode, from, to, 2500};
  }

  ToolPeer p;
  uint32_t device = 0;
  ref_ptr<SpectralScanRun> run;
  std::vector<std::pair<unsigned, int>> scans;
  double scale = 0;
};

TEST_F(SpectralScanRunTest, ScansBecomeLinesAndHistory) {
  ASSERT_TRUE(script(
      "\"per_poll\": 2, \"then\": \"stall\", \"scans\": ["
      "{\"time_us\": 1000000, \"from\": 5150, \"to\": 5850, \"max\": [-50, 127, -120, -30], \"avg\": [-60, "
      "127, -70, -40],"
      " \"interferers\": [[3, 70, 5200000, 5201000]]},"
      "{\"time_us\": 1250000, \"from\": 5150, \"to\": 5850, \"max\": [-20]},"  // one byte: no scan
      "{\"time_us\": 1500000, \"from\": 5150, \"to\": 5850, \"max\": [-55, -40, -90, 5], \"avg\": []},"
      "{\"time_us\": 2000000, \"from\": 5150, \"to\": 5850, \"max\": [-45, -45, -45, -45], \"avg\": [-50]},"
      "{\"time_us\": 2500000, \"from\": 5150, \"to\": 5850, \"max\": [-44, -44, -44, -44, -44], \"avg\": "
      "[]}]"));
  run->setPeakHoldSeconds(60);
  run->start(request(0, 5150, 5850));
  ASSERT_TRUE(runUntil([&] { return scans.size() == 4; }));
  EXPECT_EQ(scans, (std::vector<std::pair<unsigned, int>>{{1, -30}, {2, 5}, {3, -45}, {4, -44}}));
  // The history starts at the third scan with the mean interval as seconds per row.
  EXPECT_TRUE(run->historyStarted());
  EXPECT_DOUBLE_EQ(scale, 0.5);
  EXPECT_EQ(run->history()->levelMap(0)->size(), 4u);
  EXPECT_EQ(run->density()->getColumns(), 4u);
  // Frequencies past 2^32 Hz arrive whole.
  EXPECT_EQ(run->currentMax()->getTimeSpan(), (ChartRange{5150e6, 5850e6}));
  EXPECT_EQ(run->currentMax()->bins().size(), 5u);
  // The peak holds the largest of the held scans of the current bin count.
  EXPECT_EQ(run->peakLine()->bins().size(), 5u);
  EXPECT_EQ(run->peakLine()->bins()[0], -44);
  EXPECT_EQ(run->interferers()->records().size(), 1u);
  EXPECT_EQ(run->interferers()->records()[0].from, 5198000u);
  std::string l = log();
  EXPECT_NE(l.find("[" + std::to_string(device) + ", 7, 0, 5150, 5850, 2500]"), std::string::npos) << l;
  EXPECT_TRUE(run->running());
}

TEST_F(SpectralScanRunTest, ErrorsTimeoutAndStop) {
  // An error reply to a poll stops with its text.
  ASSERT_TRUE(script("\"then\": \"error\", \"scans\": []"));
  run->start(request(3, 0, 0));
  ASSERT_TRUE(runUntil([&] { return !run->running(); }));
  EXPECT_EQ(std::string(run->status().c_str()), "spectral scan failed (6)");

  // No poll reply within 30 s: "timeout".
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": [{\"time_us\": 1, \"max\": [-50, -50]}]"));
  platform::ScopedVirtualClock clock(platform::tickUs());
  run->start(request(0, 2400, 2500));
  ASSERT_TRUE(runUntil([&] { return scans.size() == 1; }));
  p.settle();
  clock->advanceMs(29999);
  platform::pumpUntilIdle();
  EXPECT_TRUE(run->running());
  clock->advanceMs(1);
  platform::pumpUntilIdle();
  EXPECT_FALSE(run->running());
  EXPECT_EQ(run->status(), "timeout");

  // Stop sends the stop command, and no poll follows it.
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": []"));
  run->start(request(0, 2400, 2500));
  p.settle();
  std::string before = log();
  run->stop();
  p.settle();
  clock->advanceMs(60000);
  platform::pumpUntilIdle();
  p.settle();
  std::string after = log();
  EXPECT_NE(after.find("\"stops\": 3"), std::string::npos) << after;
  auto polls = [](std::string const& s) { return s.substr(s.find("\"polls\"")).substr(0, 14); };
  EXPECT_EQ(polls(before), polls(after));
}

}  // namespace spectralscanruntest
