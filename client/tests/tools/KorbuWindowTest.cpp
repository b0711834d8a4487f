// The bandwidth test window against the test server's scripted tests: the start's fields per
// settings, statuses and their ends, rates past 32 bits, empty rate lists, a second test after a
// gap, a start without a device to test against; and the transmit speed's texts.
#include <gtest/gtest.h>

#include <string>

#include "ToolsTesting.h"
#include "client/tools/KorbuWindow.h"
#include "client/tools/TxSpeedConvertor.h"
#include "common/convert/NumberConvertors.h"
#include "common/types/Device.h"
#include "gui/value/TrackSelectComposites.h"
#include "platform/Clock.h"
#include "platform/WinUser.h"

namespace korbuwindowtest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

class KorbuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    from = p.add<Device>("Device", "edge-a", "{\"qendrova\": true}");
    to = p.add<Device>("Device", "edge-b",
                       "{\"qendrova\": true, \"user\": \"tester\", \"pwd\": \"pw-Kb44\", \"addresses\": "
                       "[\"10.9.0.2\"]}");
    ASSERT_NE(from, BaseObject::noId);
    ASSERT_NE(to, BaseObject::noId);
  }
  bool script(std::string const& steps) {
    return p.peer->control("{\"op\": \"script\", \"job\": \"bandwidth\", \"device\": " +
                           std::to_string(from) + ", \"steps\": " + steps + "}");
  }
  std::string jobs() { return p.peer->controlAnswer("{\"op\": \"jobs\"}"); }
  std::string traffic() { return p.peer->controlAnswer("{\"op\": \"traffic\"}"); }

  ToolPeer p;
  uint32_t from = 0;
  uint32_t to = 0;
};

TEST_F(KorbuWindowTest, PollsUntilDoneWithRatesPast32Bits) {
  ASSERT_TRUE(
      script("[{\"status\": 0}, {\"status\": 5, \"tx\": [1000, 5000000000], \"rx\": [2000]}, "
             "{\"status\": 5, \"tx\": [], \"rx\": []}, {\"status\": 8}]"));
  platform::ScopedVirtualClock clock(platform::tickUs());
  ref_ptr<KorbuWindow> w = new KorbuWindow(p.session, from, to);
  EXPECT_EQ(std::string(w->title().c_str()), "Bandwidth Test edge-a - edge-b");
  ASSERT_TRUE(runUntil([&] { return w->status() == "connecting..."; }));
  clock->advanceMs(1000);
  ASSERT_TRUE(runUntil([&] { return w->status() == "running..."; }));
  EXPECT_EQ(w->rates()->tx, 5000000000ull);
  EXPECT_EQ(w->rates()->rx, 2000ull);
  // The series hold the samples (the gap before the first test falls away on empty series).
  EXPECT_EQ(w->txSeries()->size(), 2u);
  EXPECT_EQ(w->rxSeries()->size(), 1u);
  // Empty lists keep the rates and add no sample.
  clock->advanceMs(1000);
  ASSERT_TRUE(runUntil([&] { return jobs().find("\"polls\": 3") != std::string::npos; }));
  platform::pumpUntilIdle();
  EXPECT_EQ(w->rates()->tx, 5000000000ull);
  EXPECT_EQ(w->txSeries()->size(), 2u);
  clock->advanceMs(1000);
  ASSERT_TRUE(runUntil([&] { return w->status() == "done"; }));
  EXPECT_FALSE(w->running());
  ASSERT_TRUE(runUntil([&] { return jobs().find("\"running\": false") != std::string::npos; }));
  EXPECT_NE(jobs().find("\"polls\": 4, \"password_ok\": true"), std::string::npos) << jobs();
  // A second test continues the lines after a gap sample.
  ASSERT_TRUE(script("[{\"status\": 5, \"tx\": [7], \"rx\": [8]}, {\"status\": 6}]"));
  w->start();
  ASSERT_TRUE(runUntil([&] { return w->txSeries()->size() == 4u; }));
  EXPECT_EQ(w->rates()->tx, 7ull);
  clock->advanceMs(1000);
  ASSERT_TRUE(runUntil([&] { return w->status() == "disconnected"; }));
  EXPECT_FALSE(w->running());
  w->close();
}

TEST_F(KorbuWindowTest, FieldsPerSettingsAndFinalStatuses) {
  struct Case {
    char const* size;
    uint32_t low, high;
    uint32_t status;
    char const* text;
  };
  Case const cases[] = {{"64-1500", 64, 1500, 7, "auth. failed"},
                        {"1500", 1500, 1500, 2, "can't connect"},
                        {"1024-1500", 1024, 1500, 42, ""}};
  ref_ptr<IConvertor> range = newRangeConvertor(10, 28, 65535);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(script("[{\"status\": " + std::to_string(c.status) + "}]"));
    ref_ptr<KorbuWindow> w = new KorbuWindow(p.session, from, BaseObject::noId);
    EXPECT_FALSE(w->running());
    KorbuSettings* s = w->settings();
    ASSERT_TRUE(range->isValid(c.size));
    range->fromString(s->fromTxSize, c.size);
    EXPECT_EQ(s->fromTxSize[0], c.low);
    EXPECT_EQ(s->fromTxSize[1], c.high);
    s->toDevice = to;
    s->protocol = 1;
    w->fromForm()->load();
    w->toForm()->load();
    size_t before = traffic().size();
    w->start();
    ASSERT_TRUE(runUntil([&] { return !w->running(); }));
    EXPECT_EQ(std::string(w->status().c_str()), c.text);
    std::string sent = traffic().substr(before);
    EXPECT_EQ(sent.find("pw-Kb44"), std::string::npos);
    EXPECT_NE(sent.find("'***'"), std::string::npos);
    w->close();
  }
  // Sizes outside 28 to 65535 are refused.
  for (char const* bad : {"27", "64-65536", "x"})
    EXPECT_FALSE(range->isValid(bad)) << bad;
}

TEST_F(KorbuWindowTest, NoDeviceToTestAgainstSendsNothing) {
  uint32_t bare = p.add<Device>("Device", "edge-c", "{\"qendrova\": true}");
  struct Case {
    uint32_t target;
    char const* status;
  } const cases[] = {{BaseObject::noId, "choose the \"To\" device to test against"},
                     {bare, "edge-c has no address to test against"}};
  for (Case const& c : cases) {
    ref_ptr<KorbuWindow> w = new KorbuWindow(p.session, from, BaseObject::noId);
    w->settings()->toDevice = c.target;
    w->toForm()->load();
    w->start();
    EXPECT_FALSE(w->running());
    EXPECT_EQ(std::string(w->status().c_str()), c.status);
    w->close();
  }
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(jobs().find("\"job\""), std::string::npos) << jobs();
}

// Stop or a close before the start's reply: the router started the test anyway (it would go on
// filling the link), and the reply's id gets the stop.
TEST_F(KorbuWindowTest, StopBeforeTheStartReplyStopsTheTestItStarted) {
  auto hold = [&] {
    return p.peer->control("{\"op\": \"hold\", \"cmd\": 2, \"path\": [103, 78, " + std::to_string(from) +
                           ", 29]}");
  };
  auto count = [&](char const* what) {
    std::string j = jobs();
    size_t n = 0;
    for (size_t at = j.find(what); at != std::string::npos; at = j.find(what, at + 1))
      ++n;
    return n;
  };
  platform::ScopedVirtualClock clock(platform::tickUs());
  ASSERT_TRUE(hold());
  ref_ptr<KorbuWindow> w = new KorbuWindow(p.session, from, to);
  EXPECT_TRUE(w->running());
  ASSERT_TRUE(p.settle());
  ASSERT_EQ(count("\"running\": true"), 1u) << jobs();
  w->stop();
  EXPECT_FALSE(w->running());
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(count("\"running\": true"), 1u) << "the stop waits for the test's id: " << jobs();
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return count("\"running\": false") == 1; })) << jobs();
  EXPECT_EQ(count("\"running\": true"), 0u);
  EXPECT_EQ(count("\"polls\": 0"), 1u) << "a stopped test is not polled: " << jobs();
  EXPECT_EQ(w->leftStarts(), 0u);
  // The window closed while the reply is held.
  ASSERT_TRUE(hold());
  w->start();
  ASSERT_TRUE(p.settle());
  w->close();
  w = nullptr;
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.peer->control("{\"op\": \"release\"}"));
  ASSERT_TRUE(runUntil([&] { return count("\"running\": false") == 2; })) << jobs();
  EXPECT_EQ(count("\"running\": true"), 0u);
  EXPECT_EQ(traffic().find("unknown test"), std::string::npos);
}

// Each form under the heading of its device, and "Tx Speed" a track select with a combo of the
// presets, whose value reaches the start.
TEST_F(KorbuWindowTest, FromAndToHeadingsAndTxSpeedTrackSelect) {
  ref_ptr<KorbuWindow> w = new KorbuWindow(p.session, from, BaseObject::noId);
  std::vector<std::string> left = toolstesting::rowLabels(w->fromForm());
  std::vector<std::string> right = toolstesting::rowLabels(w->toForm());
  EXPECT_EQ(left,
            (std::vector<std::string>{"From", "Device", "Tx Size", "Tx Speed", "Protocol", "Direction"}));
  EXPECT_EQ(right, (std::vector<std::string>{"To", "Device", "Tx Size", "Tx Speed"}));
  for (Form* form : {w->fromForm(), w->toForm()}) {
    int tracks = 0;
    for (ref_ptr<ViewGroup> const& g : form->viewGroups()) {
      for (ref_ptr<IView> const& v : g->views())
        tracks += dynamic_cast<TrackSelectComboField*>(v.get()) != nullptr;
    }
    EXPECT_EQ(tracks, 1);
  }
  w->settings()->fromTxSpeed = 5000000;
  w->settings()->toTxSpeed = 64000;
  w->settings()->toDevice = to;
  w->fromForm()->load();
  w->toForm()->load();
  size_t before = traffic().size();
  w->start();
  ASSERT_TRUE(w->running());
  ASSERT_TRUE(p.settle());
  std::string sent = traffic().substr(before);
  EXPECT_NE(sent.find("u32 36=0x4c4b40;"), std::string::npos) << sent;
  EXPECT_NE(sent.find("u32 37=64000;"), std::string::npos) << sent;
  w->close();
}

TEST(TxSpeedText, TextsBothWays) {
  struct Case {
    char const* text;
    bool valid;
    uint32_t speed;
    char const* shown;
  };
  Case const cases[] = {{"unlimited", true, 0, "unlimited"},
                        {"0", true, 0, "unlimited"},
                        {"64k", true, 64000, "64k"},
                        {"5M", true, 5000000, "5M"},
                        {"1500", true, 1500, "1500"},
                        {"4294967295", true, 4294967295u, "4294967295"},
                        {"4294967296", false, 0, nullptr},
                        {"4295M", false, 0, nullptr},
                        {"99999999999999999999", false, 0, nullptr},
                        {"12x", false, 0, nullptr},
                        {"", false, 0, nullptr}};
  ref_ptr<IConvertor> convertor = newTxSpeedConvertor();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t speed = 77;
    EXPECT_EQ(parseTxSpeed(c.text, &speed), c.valid);
    EXPECT_EQ(convertor->isValid(c.text), c.valid);
    if (!c.valid)
      continue;
    EXPECT_EQ(speed, c.speed);
    EXPECT_STREQ(convertor->toString(&speed).c_str(), c.shown);
  }
}

}  // namespace korbuwindowtest
