// The spectral scan window against the test server's scan service on the virtual clock: the start
// fields per band, the history beginning at the third scan with its seconds per row, the cursor
// line, error replies, the timeout and Stop, the kept settings (values outside the forms' ranges
// brought into them, also for a forced start) and a new window per open of one device.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../ToolsTesting.h"
#include "client/tools/SpectralScanWindow.h"
#include "client/tools/spectral/SpectralHistory.h"
#include "common/types/Device.h"
#include "gui/view/EnumComboView.h"
#include "gui/window/WindowManager.h"
#include "platform/Clock.h"

namespace spectralscanwindowtest {

using toolstesting::runUntil;
using toolstesting::ToolPeer;

// The recording a waterfall panel reads, through its reader.
spectral::SpectralHistory* readerHistory(WaterfallToolbar* panel) {
  // The pane's data is held through a general type, so the cast decides whether it is a history
  // reader. Anything else gives null, which the comparisons with the run's history then report as
  // a mismatch instead of crashing.
  auto* reader = dynamic_cast<spectral::SpectralHistoryReader*>(panel->pane()->drawer()->data());
  return reader ? reader->history() : nullptr;
}

// Fixture with a tool peer, one device and the windows a test opens. Tests script the scan service
// first, drive a window, then read the server's log to see which commands arrived. The log is
// compared as text, so the helpers here must match its spacing exactly.
class SpectralScanWindowTest : public ::testing::Test {
 protected:
  // The fatal assertions matter here: when SetUp fails, gtest skips the test body, so no test runs
  // without a session or with an invalid device id.
  void SetUp() override {
    ASSERT_TRUE(p.startTools());
    device = p.add<Device>("Device", "edge-s", "{\"qendrova\": true}");
    ASSERT_NE(device, BaseObject::noId);
  }
  // Takes the members of a JSON object without its braces and adds the "op" member in front. Call
  // it before the start whose polls it should answer.
  bool script(std::string const& json) { return p.peer->control("{\"op\": \"spectral\", " + json + "}"); }
  std::string log() { return p.peer->controlAnswer("{\"op\": \"spectral_log\"}"); }
  // Closes every window the test opened, gives up the references and then runs what the closing
  // left queued, all while the session in p still exists.
  void TearDown() override {
    for (ref_ptr<SpectralScanWindow> const& w : opened)
      w->close();
    opened.clear();
    platform::pumpUntilIdle();
  }
  // Keeps a reference in opened as well as returning one, so TearDown can close the window even
  // when a failed assertion ends the test early. Without an interface id the window starts nothing
  // by itself.
  ref_ptr<SpectralScanWindow> window(uint32_t interfaceId = BaseObject::noId) {
    opened.push_back(new SpectralScanWindow(p.session, p.devices->find(device), interfaceId));
    return opened.back();
  }
  // The start entry the server logged last.
  std::string lastStart() {
    // The list is an array of arrays, so "]]" marks the end of the last entry and of the list. In
    // "starts": [[1, 4], [1, 9]] the search backwards from there finds the bracket before "1, 9",
    // and [1, 9] is returned with both brackets. An empty list has no "]]" of its own.
    std::string l = log();
    size_t begin = l.find("\"starts\": [");
    size_t end = l.find("]]", begin);
    if (begin == std::string::npos || end == std::string::npos)
      return std::string();
    size_t open = l.rfind('[', end);
    return l.substr(open, end - open + 1);
  }
  // Builds an entry in the order the log uses: device, interface, mode, from, to, sample. The
  // frequencies are whole MHz, and the sample value is 250 times the window's sample time, so 10
  // ms appears as 2500.
  std::string entry(uint32_t iface, uint32_t mode, uint32_t from, uint32_t to, uint32_t sample) {
    return "[" + std::to_string(device) + ", " + std::to_string(iface) + ", " + std::to_string(mode) + ", " +
           std::to_string(from) + ", " + std::to_string(to) + ", " + std::to_string(sample) + "]";
  }

  // Members are destroyed in reverse order, so p must stay declared before opened: the window
  // references then go before the session they were made with.
  ToolPeer p;
  uint32_t device = 0;
  std::vector<ref_ptr<SpectralScanWindow>> opened;
};

// Runs one window through the four bands and compares the logged start of each. The cases depend
// on their order, and each start after the first is made while the run before it is still going.
TEST_F(SpectralScanWindowTest, StartFieldsPerBand) {
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": []"));
  ref_ptr<SpectralScanWindow> w = window();
  EXPECT_FALSE(w->running());
  EXPECT_EQ(std::string(w->title().c_str()), "SpectralScan");
  w->settings()->interface = 4;
  // The fractions show how Hz become MHz: 2400.7 MHz must arrive as 2400, which rounding to the
  // nearest would turn into 2401. The 5 GHz range is not set, so its case checks the default of
  // 4800 to 6000.
  w->setBandRange(band24, 2400.7e6, 2500.3e6);
  w->setOtherRange(900, 1200);
  struct Case {
    uint32_t band;
    uint32_t sampleMs;
    std::string expected;
  };
  // The channel keeps the from and to of the start before it.
  std::vector<Case> const cases = {{band24, 10, entry(4, 0, 2400, 2500, 2500)},
                                   {band5, 1, entry(4, 0, 4800, 6000, 250)},
                                   {bandChannel, 20, entry(4, 3, 4800, 6000, 5000)},
                                   {bandOther, 10, entry(4, 0, 900, 1200, 2500)}};
  for (Case const& c : cases) {
    w->setBand(c.band);
    w->setSampleTime(c.sampleMs);
    // An unforced start takes its values from the forms, so the values just set must be loaded
    // into them first. Without this call the start would not use the case's band and sample time.
    w->loadForms();
    w->start(false);
    EXPECT_TRUE(w->running()) << c.band;
    // The window counts as running at once, but the command reaches the server later, hence the
    // wait. On failure the message shows the band and the entry that was logged instead.
    ASSERT_TRUE(runUntil([&] { return lastStart() == c.expected; })) << c.band << " " << lastStart();
  }
  EXPECT_EQ(std::string(w->title().c_str()), "Spectral Scan edge-s");
  // An invalid form field: Start does nothing.
  w->stop();
  // Sample times run from 1 to 20 ms, so 0 is refused by the form. The stop before it is needed,
  // as otherwise the earlier run would still make running() true.
  w->setSampleTime(0);
  w->loadForms();
  w->start(false);
  EXPECT_FALSE(w->running());
}

// Follows four scans, sent one per poll, from the run into the panels, then the cursor line, then
// a second start that must empty everything again.
TEST_F(SpectralScanWindowTest, HistoryBeginsAtTheThirdScanAndTheCursorReadsIt) {
  ASSERT_TRUE(
      script("\"per_poll\": 1, \"then\": \"stall\", \"scans\": ["
             "{\"time_us\": 1000000, \"from\": 5150, \"to\": 5850, \"max\": [-50, -60, -70, -30], \"avg\": "
             "[-60, -70, "
             "-80, -40], \"interferers\": [[3, 70, 5200000, 5210000]]},"
             "{\"time_us\": 1400000, \"from\": 5150, \"to\": 5850, \"max\": [-51, -61, -71, -31]},"
             "{\"time_us\": 1800000, \"from\": 5150, \"to\": 5850, \"max\": [-52, -62, -72, -32]},"
             "{\"time_us\": 2200000, \"from\": 5150, \"to\": 5850, \"max\": [-53, -63, -73, -33]}]"));
  ref_ptr<SpectralScanWindow> w = window();
  std::vector<std::pair<unsigned, int>> scans;
  // What the second scan left: only the graph changed.
  bool startedAtSecond = true;
  // The starting values are the opposite of what is expected (false, 0 lines, 4 bins), so the
  // checks also fail if the listener is never called for the second scan.
  size_t linesAtSecond = 99, binsAtSecond = 0;
  // The state is copied inside the callback because the third scan may already have arrived by the
  // time runUntil returns to the test.
  w->scanListener = [&](unsigned n, int max) {
    scans.push_back({n, max});
    if (n == 2) {
      startedAtSecond = w->run()->historyStarted();
      linesAtSecond = w->run()->history()->levelMap(0)->size();
      binsAtSecond = w->run()->currentMax()->bins().size();
    }
  };
  w->setPeakHoldTime(30);
  w->loadForms();
  w->start(false);
  EXPECT_EQ(std::string(w->run()->peakLine()->getTitle().c_str()), "30 second peak");
  ASSERT_TRUE(runUntil([&] { return scans.size() == 4; }));
  EXPECT_FALSE(startedAtSecond);
  EXPECT_EQ(binsAtSecond, 4u);
  EXPECT_EQ(linesAtSecond, 0u);
  EXPECT_EQ(scans.back(), (std::pair<unsigned, int>{4, -33}));
  EXPECT_TRUE(w->run()->historyStarted());
  // All four scans are in the history although it was empty at the second: the scans from before
  // its beginning are added once it begins, not lost.
  EXPECT_EQ(w->run()->history()->levelMap(0)->size(), 4u);
  EXPECT_GT(w->memoryInUse(), 0u);
  // The waterfalls were told the mean interval as seconds per row (0.4 s on the zoom's steps).
  for (SpectralScanWindow::Panels const* panels : {&w->allPanels(), &w->singlePanels()}) {
    // The first three scans lie at 1.0, 1.4 and 1.8 s, so the mean interval is (1.8 - 1.0) / 2 =
    // 0.4 s. The tolerance is there because the zoom may not hit that value exactly.
    double const row = panels->waterfall->pane()->drawer()->secondsPerRow();
    EXPECT_NEAR(row, 0.4, 0.01);
    EXPECT_EQ(readerHistory(panels->waterfall), w->run()->history());
    EXPECT_EQ(panels->density->pane()->drawer()->data(), w->run()->density());
  }
  // Each waterfall reads through a reader of its own, which follows the level of its own zoom.
  EXPECT_NE(w->allPanels().waterfall->pane()->drawer()->data(),
            w->singlePanels().waterfall->pane()->drawer()->data());
  // The cursor line: the level-0 line at the cursor time, the empty line at time 0.
  spectral::SpectralLineMap* level0 = w->run()->history()->levelMap(0);
  // The key of a line is its time, so the first key is a time at which a line certainly exists.
  // The check below compares pointers: the cursor must show the history's own line, not a copy.
  double const t = level0->lines().begin()->key;
  w->showCursorLine(t);
  EXPECT_EQ(w->cursorLine()->inner(), level0->lines().begin()->value.get());
  w->showCursorLine(0);
  EXPECT_TRUE(w->cursorLine()->inner()->isEmpty());
  // A new start discards what the last one gathered.
  w->start(false);
  EXPECT_EQ(w->run()->history()->levelMap(0)->size(), 0u);
  EXPECT_EQ(w->memoryInUse(), 0u);
  for (SpectralScanWindow::Panels const* panels : {&w->allPanels(), &w->singlePanels()})
    EXPECT_EQ(readerHistory(panels->waterfall), w->run()->history());
}

// Ends three runs in three ways: by an error reply, by the timeout and by Stop. The status
// listener stays set throughout, so the order of the reports is checked too.
TEST_F(SpectralScanWindowTest, ErrorTimeoutAndStop) {
  std::vector<std::string> statuses;
  ref_ptr<SpectralScanWindow> w = window();
  w->statusListener = [&](string const& s) { statuses.push_back(s.c_str()); };
  w->settings()->interface = 2;
  ASSERT_TRUE(script("\"then\": \"error\", \"scans\": []"));
  w->start(false);
  ASSERT_TRUE(runUntil([&] { return !w->running(); }));
  EXPECT_EQ(std::string(w->status().c_str()), "spectral scan failed (6)");

  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": [{\"time_us\": 1, \"max\": [-50, -50]}]"));
  // The virtual clock begins at the current tick, so time does not jump for what is already
  // running. From here to the end of the test, time passes only through advanceMs.
  platform::ScopedVirtualClock clock(platform::tickUs());
  unsigned scans = 0;
  w->scanListener = [&](unsigned, int) { ++scans; };
  w->start(false);
  EXPECT_EQ(std::string(w->status().c_str()), "");
  ASSERT_TRUE(runUntil([&] { return scans == 1; }));
  // Lets the poll after the first scan go out before the clock moves. The 30 s count from that
  // poll, so 29999 ms must leave the run going and one more must end it.
  p.settle();
  clock->advanceMs(29999);
  platform::pumpUntilIdle();
  EXPECT_TRUE(w->running());
  clock->advanceMs(1);
  platform::pumpUntilIdle();
  EXPECT_FALSE(w->running());
  EXPECT_EQ(std::string(w->status().c_str()), "timeout");
  // The first start reports nothing, as the status was already empty. The empty entry comes from
  // the second start, which clears the error text.
  EXPECT_EQ(statuses, (std::vector<std::string>{"spectral scan failed (6)", "", "timeout"}));

  // Stop sends the stop command and no poll follows; the data stays.
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": []"));
  w->start(false);
  p.settle();
  std::string before = log();
  w->stop();
  EXPECT_FALSE(w->running());
  p.settle();
  // Twice the timeout, so a poll or timer left over from the stopped run would show up in the log
  // or the status by now.
  clock->advanceMs(60000);
  platform::pumpUntilIdle();
  p.settle();
  std::string after = log();
  EXPECT_NE(after.find("\"stops\": 3"), std::string::npos) << after;
  // Cuts 14 characters from the key on: 9 for the key, colon and space, which leaves 5 for the
  // count and what follows it. If the key were missing, substr would throw and fail the test.
  auto polls = [](std::string const& s) { return s.substr(s.find("\"polls\"")).substr(0, 14); };
  EXPECT_EQ(polls(before), polls(after));
}

TEST_F(SpectralScanWindowTest, PanelSettingsComeBackInANewWindow) {
  // "Zoom", "Detail" and "Time Representation" of every panel, changed in one window, saved with
  // it and loaded into a second.
  ref_ptr<SpectralScanWindow> w = window();
  struct Settings {
    uint32_t zoom, detail, timeRep, densityTimeRep;
  };
  // The two sets differ in every field, so a value stored under the wrong panel or loaded into the
  // wrong one cannot pass unnoticed.
  Settings const all{700, 4, 0, 1}, single{250, 7, 1, 2};
  // A fatal assertion in a lambda leaves just the lambda, so the test would go on after a failure
  // here; the loop at the end checks the panels of the second window again.
  auto change = [](SpectralScanWindow::Panels const& panels, Settings const& s) {
    ASSERT_TRUE(panels.waterfall && panels.density);
    OldMessage m;
    m.setU32("scale", s.zoom);
    m.setU32("detail", s.detail);
    m.setU32("timeRep", s.timeRep);
    panels.waterfall->load(m);
    OldMessage d;
    d.setU32("timeRep", s.densityTimeRep);
    panels.density->load(d);
  };
  change(w->allPanels(), all);
  change(w->singlePanels(), single);
  OldMessage saved;
  w->save(saved);
  ref_ptr<SpectralScanWindow> second = window();
  second->load(saved);
  struct Case {
    char const* what;
    SpectralScanWindow::Panels const* panels;
    Settings expected;
  };
  for (Case const& c :
       {Case{"All", &second->allPanels(), all}, Case{"single tabs", &second->singlePanels(), single}}) {
    ASSERT_TRUE(c.panels->waterfall && c.panels->density) << c.what;
    EXPECT_EQ(c.panels->waterfall->zoom(), c.expected.zoom) << c.what;
    EXPECT_EQ(c.panels->waterfall->detail(), c.expected.detail) << c.what;
    EXPECT_EQ(c.panels->waterfall->timeRepresentation(), c.expected.timeRep) << c.what;
    EXPECT_EQ(c.panels->density->timeRepresentation(), c.expected.densityTimeRep) << c.what;
  }
}

// Covers three things in turn: values within their ranges survive saving and loading, values
// outside are moved to the nearest limit, and a forced start sends the limited values.
TEST_F(SpectralScanWindowTest, KeptSettingsAreClampedAlsoForAForcedStart) {
  ref_ptr<SpectralScanWindow> w = window();
  w->setBand(band24);
  w->setBandRange(band24, 2410e6, 2420e6);
  w->setBandRange(band5, 5000e6, 5100e6);
  w->setOtherRange(300, 400);
  w->setSampleTime(5);
  w->setPeakHoldTime(0);
  w->setMemoryUsageLimit(7);
  OldMessage saved;
  w->save(saved);
  EXPECT_EQ(saved.getU32("band"), 0u);
  // The 2.4 and 5 GHz ranges are saved in Hz, the other range in MHz. Mixing the units up would
  // push a loaded value to one of its limits.
  EXPECT_DOUBLE_EQ(saved.getDouble("range24From"), 2410e6);
  EXPECT_DOUBLE_EQ(saved.getDouble("rangeOtherTo"), 400);
  ref_ptr<SpectralScanWindow> second = window();
  second->load(saved);
  EXPECT_EQ(second->band(), band24);
  EXPECT_DOUBLE_EQ(second->record24().from, 2410e6);
  EXPECT_DOUBLE_EQ(second->record24().to, 2420e6);
  EXPECT_DOUBLE_EQ(second->record5().from, 5000e6);
  EXPECT_EQ(second->otherFrom(), 300u);
  EXPECT_EQ(second->sampleTime(), 5u);
  // Zero is a valid peak hold time and must come back as 0, unlike the sample time and the memory
  // limit, whose lowest value is 1.
  EXPECT_EQ(second->peakHoldTime(), 0u);
  EXPECT_EQ(second->memoryUsageLimit(), 7u);

  // A missing key keeps the value; values outside the ranges come back into them.
  struct Case {
    char const* key;
    double value;
    bool isDouble;
    std::function<double(SpectralScanWindow*)> read;
    double expected;
  };
  std::vector<Case> const cases = {
      {"band", 9, false, [](SpectralScanWindow* x) { return double(x->band()); }, bandOther},
      {"range24From", 1000e6, true, [](SpectralScanWindow* x) { return x->record24().from; }, 2182e6},
      {"range24To", 9000e6, true, [](SpectralScanWindow* x) { return x->record24().to; }, 2549e6},
      {"range5From", 1e20, true, [](SpectralScanWindow* x) { return x->record5().from; }, 7000e6},
      {"range5To", -5, true, [](SpectralScanWindow* x) { return x->record5().to; }, 4800e6},
      {"rangeOtherFrom", 5, true, [](SpectralScanWindow* x) { return double(x->otherFrom()); }, 100},
      {"rangeOtherTo", 1e12, true, [](SpectralScanWindow* x) { return double(x->otherTo()); }, 10000},
      {"memoryUsageLimit", 0, false, [](SpectralScanWindow* x) { return double(x->memoryUsageLimit()); }, 1},
      {"memoryUsageLimit", 99999, false, [](SpectralScanWindow* x) { return double(x->memoryUsageLimit()); },
       4000},
      {"sampleTime", 0, false, [](SpectralScanWindow* x) { return double(x->sampleTime()); }, 1},
      {"sampleTime", 21, false, [](SpectralScanWindow* x) { return double(x->sampleTime()); }, 20},
      {"peakHoldTime", 61, false, [](SpectralScanWindow* x) { return double(x->peakHoldTime()); }, 60},
  };
  for (Case const& c : cases) {
    // Each case gets a new window and a message with a single key, so the value read can come from
    // that key alone and not from an earlier case.
    ref_ptr<SpectralScanWindow> x = window();
    OldMessage m;
    if (c.isDouble)
      m.setDouble(c.key, c.value);
    else
      m.setU32(c.key, uint32_t(c.value));
    x->load(m);
    EXPECT_DOUBLE_EQ(c.read(x.get()), c.expected) << c.key << " " << c.value;
  }

  // A forced start (an interface given) reads no form: the loaded values, brought into range.
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": []"));
  ref_ptr<SpectralScanWindow> forced = window();
  OldMessage bad;
  bad.setU32("band", bandOther);
  bad.setDouble("rangeOtherFrom", 20);
  bad.setDouble("rangeOtherTo", 50000);
  // 400 is limited to 20 ms, which is sent as 20 * 250 = 5000. In the same way 20 becomes 100 MHz
  // and 50000 becomes 10000 MHz in the expected entry.
  bad.setU32("sampleTime", 400);
  forced->load(bad);
  forced->settings()->interface = 9;
  forced->start(true);
  ASSERT_TRUE(runUntil([&] { return lastStart() == entry(9, 0, 100, 10000, 5000); })) << lastStart();
}

TEST_F(SpectralScanWindowTest, EveryOpenMakesANewWindowAndTheLauncherOpensOne) {
  ASSERT_TRUE(script("\"then\": \"stall\", \"scans\": []"));
  BaseObject* d = p.devices->find(device);
  openSpectralScan(p.session, d, 3);
  auto* first = p.window<SpectralScanWindow>("spectral scan", device);
  ASSERT_NE(first, nullptr);
  openSpectralScan(p.session, d, 3);
  // Matches the whole list, brackets included, so exactly two starts must have been logged.
  // Neither was asked for by start(): giving interface 3 made each window begin on its own, with
  // the default band and sample time.
  ASSERT_TRUE(runUntil([&] {
    return log().find("\"starts\": [" + entry(3, 0, 4800, 6000, 2500) + ", " + entry(3, 0, 4800, 6000, 2500) +
                      "]") != std::string::npos;
  })) << log();
  EXPECT_TRUE(first->running());
  // The launcher's spectral scan names no interface: the window waits for Start.
  uint32_t tool = p.addTool(tools::toolSpectralScan, "", -1);
  ASSERT_NE(tool, BaseObject::noId);
  tools::runTool(p.session, d, tool);
  p.settle();
  // Opening the third window must not disturb the two running scans. It has none of its own, which
  // is why closing all three later gives two stops.
  EXPECT_NE(log().find("\"stops\": 0"), std::string::npos);
  p.manager->closeAll();
  platform::pumpUntilIdle();
  // Closing the windows stopped the two scans.
  ASSERT_TRUE(runUntil([&] { return log().find("\"stops\": 2") != std::string::npos; })) << log();
}

TEST_F(SpectralScanWindowTest, InterfaceChoicesFollowTheDevice) {
  uint32_t other = p.add<Device>("Device", "edge-u", "{\"qendrova\": true}");
  ASSERT_NE(other, BaseObject::noId);
  // Each device gets one interface with a name of its own, so the list of names alone tells whose
  // interfaces the window shows.
  for (auto const& [d, rows] :
       {std::pair<uint32_t, std::string>{device, "[{\"id\": 4, \"name\": \"wlan1\", \"fields\": {}}]"},
        std::pair<uint32_t, std::string>{other, "[{\"id\": 5, \"name\": \"wlan5\", \"fields\": {}}]"}})
    ASSERT_TRUE(p.peer->control("{\"op\": \"router\", \"device\": " + std::to_string(d) +
                                ", \"table\": \"interfaces\", \"action\": \"add\", \"rows\": " + rows + "}"));
  ref_ptr<SpectralScanWindow> w = window();
  // Walks the enumeration from null to null and puts a space after each name, so one entry reads
  // "wlan1 " and a leftover from the other device would make the text differ.
  auto names = [&] {
    std::string out;
    IEnum* e = w->interfaceChoices();
    for (BaseObject* o = e->next(nullptr); o; o = e->next(o))
      out += std::string(e->entryName(o).c_str()) + " ";
    return out;
  };
  ASSERT_TRUE(runUntil([&] { return names() == "wlan1 "; })) << names();
  unsigned resets = 0;
  ref_ptr<IBase> subscription = w->interfaceChoices()->subscribe([&](unsigned kind, BaseObject*) {
    if (kind == enum_change::reset)
      ++resets;
  });
  // The user picks the other device in "Device".
  auto* field = dynamic_cast<EnumComboView*>(choiceViewOf(w->deviceView()));
  ASSERT_NE(field, nullptr);
  // Waits until the field shows the window's own device, so that the selection below is a real
  // change and is not overwritten by the field's first value.
  ASSERT_TRUE(runUntil([&] { return field->getValue() == device; }));
  field->getCombo()->setSelectedId(other);
  field->onChanged(nullptr);
  ASSERT_TRUE(runUntil([&] { return names() == "wlan5 "; })) << names();
  // The exchange told the choices' lists (the new list's arrival may tell them again).
  EXPECT_GE(resets, 1u);
}

}  // namespace spectralscanwindowtest
