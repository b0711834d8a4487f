// The map's discovery and layout against the test server: the scan ranges proposed from the
// local networks, the discovery dialog's rows and the command 32 it sends, the scan status of
// the map window while the server's scans run, the layout that follows a discovery that asked
// for it, and the layout dialog's passes, progress, batch and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/map/DiscoverDialog.h"
#include "client/map/LayoutDialog.h"
#include "client/map/MapScanStatus.h"
#include "client/map/NetMapWindow.h"
#include "client/object/FindBar.h"
#include "client/views/Registrations.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/Config.h"
#include "drawing/FontManager.h"
#include "drawing/map/MapNodeDrawable.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/Clock.h"
#include "support/ClientPeer.h"

using clientpeer::ClientPeer;
using MapEdit = clientpeer::Edit;
using testing_transport::runUntil;

namespace {

// Drives a client session connected to a test server and checks what the map window, the discovery
// dialog and the layout dialog show and send. SetUp waits for the mirrors and makes an empty
// frame; open() then puts a map window into it, so tests send the settings the window should start
// with before calling it. Effects on the server are read back with scans() and p.field(), while
// p.edits() gives the edits made since p.mark(). Replies arrive asynchronously, which is why
// checks follow a runUntil() on a condition or a p.settle().
constexpr uint32_t discoverMap = 1040;

// The first octet lands in the lowest byte: ip(192, 168, 1, 7) is 0x0701A8C0. Masking works octet
// by octet as usual, but adding 1 to such a number changes the first octet, not the last.
uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  // The wire's order: the octets in sequence.
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

class MapDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    p.session->setFontManager(ref_ptr<FontManager>(new FontManager(vector<string>{
                                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                   }))
                                  .get());
    maps = p.session->getMirror<NetworkMap>();
    infos = p.session->getMirror<ClientDiscoverInfo>();
    ASSERT_TRUE(maps && infos);
    ASSERT_TRUE(runUntil([this] { return maps->isFresh() && infos->isFresh(); }));
    // The sample's own scan entry of the map stands still.
    for (BaseObject* o = infos->next(nullptr); o; o = infos->next(o))
      ASSERT_TRUE(p.set(o->getId(), R"({"fields": {"scanning": false}})"));
    // Settled before a test opens the window, so that the sample's own scan does not turn up in
    // the status texts compared below.
    ASSERT_TRUE(p.settle());
    frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(820, 640));
    ASSERT_TRUE(frame);
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 820, 640), 0);
    frame->getWindow()->show(true);
  }
  void TearDown() override {
    // Tests install trace functions that capture their local variables by reference. Those locals
    // are gone by now, so the hook is cleared before the destruction and pumping below can reach
    // it.
    LayoutDialog::setTrace(nullptr);
    window = nullptr;
    // TearDown also runs after a failed ASSERT in SetUp and after closeWindowWithItsDialogs(), and
    // in both cases frame can be null.
    if (frame && frame->getWindow())
      frame->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame = nullptr;
  }
  // The fixture's window member holds the reference, so the returned pointer is good until that
  // member is reset. The wait for loading is an EXPECT because the ASSERT macros need a function
  // that returns void.
  NetMapWindow* open() {
    window = new NetMapWindow(p.session, frame, static_cast<NetworkMap*>(maps->find(discoverMap)), false);
    frame->setCenter(static_cast<PanelBase*>(window.get()));
    frame->getWindow()->layout();
    EXPECT_TRUE(runUntil([this] { return !window->loading(); }));
    return window;
  }
  std::string scans() { return p.peer->controlAnswer(R"({"op": "scans"})"); }
  // The frame and its map window go, and the dialogs the window opened with them.
  void closeWindowWithItsDialogs(LayoutDialog* layout) {
    // The caller must hold its own reference to the layout dialog, since closed() is asked after
    // the window and its dialogs are gone. Resetting frame and window lets TearDown skip them, or
    // lets the test build a new pair.
    frame->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame = nullptr;
    window = nullptr;
    EXPECT_TRUE(layout->closed());
    EXPECT_FALSE(p.manager->find("layout dialog", discoverMap));
    EXPECT_FALSE(p.manager->find("discover dialog", discoverMap));
  }
  // Takes the fields as a JSON object in text form. The result is false if there is no
  // configuration, the edit fails or settling fails, so callers wrap it in ASSERT_TRUE.
  bool setConfig(std::string const& json) {
    Config* config = p.session->getConfig();
    return config && p.set(config->getId(), "{\"fields\": " + json + "}") && p.settle();
  }

  // Declared first and therefore destroyed last: the session and server outlive the references to
  // the frame and window below.
  ClientPeer p;
  AMirror* maps = nullptr;
  AMirror* infos = nullptr;
  ref_ptr<TopWindow> frame;
  ref_ptr<NetMapWindow> window;
};

TEST_F(MapDiscoveryTest, LocalNetworksBecomeScanRanges) {
  uint32_t const mask24 = ip(255, 255, 255, 0), mask16 = ip(255, 255, 0, 0);
  struct Case {
    std::vector<uint32_t> local;
    bool firstRun;
    std::vector<uint32_t> ranges;
  };
  // Addresses and masks alternate, so these six numbers are three networks.
  std::vector<uint32_t> const three = {
      ip(192, 168, 1, 7), mask24, ip(10, 1, 2, 3), mask16, ip(172, 16, 5, 9), ip(255, 255, 255, 252)};
  Case const cases[] = {
      {{ip(192, 168, 1, 7), mask24}, false, {ip(192, 168, 1, 0), ip(192, 168, 1, 255)}},
      {three, false, {ip(192, 168, 1, 0), ip(192, 168, 1, 255)}},
      {three,
       true,
       {ip(192, 168, 1, 0), ip(192, 168, 1, 255), ip(10, 1, 0, 0), ip(10, 1, 255, 255), ip(172, 16, 5, 8),
        ip(172, 16, 5, 11)}},
      {{}, false, {0, 0}},
      {{}, true, {0, 0}},
      // A last address without its mask is no network.
      {{ip(192, 168, 1, 7)}, false, {0, 0}},
      {{ip(192, 168, 1, 7), mask24, ip(10, 0, 0, 1)}, true, {ip(192, 168, 1, 0), ip(192, 168, 1, 255)}},
      // Six networks in first-run mode: five proposed.
      {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0},
       true,
       {0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}},
  };
  for (Case const& c : cases) {
    // scanRanges() takes and returns the unqualified vector type, so the values are copied in here
    // and copied back into a std::vector for the comparison.
    vector<uint32_t> local;
    for (uint32_t v : c.local)
      local.push_back(v);
    vector<uint32_t> got = DiscoverDialog::scanRanges(local, c.firstRun);
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), c.ranges) << c.local.size() << " " << c.firstRun;
  }
}

TEST_F(MapDiscoveryTest, RequestStartsFromTheConfiguration) {
  ASSERT_TRUE(setConfig(R"({"discoverHops": 7, "discoverSimultaneous": 9, "discoverBlackList": "skip", )"
                        R"("discoverMode": 1, "discoverNamePreference": 4, "discoverLinks": true, )"
                        R"("discoverSkipProbes": [3, 4]})"));
  Config* config = p.session->getConfig();
  // The same configuration is used twice: first-run mode replaces the 7 hops by 3 and turns
  // layoutAfter on, and the other checked values must be equal in both rounds.
  for (bool firstRun : {false, true}) {
    ref_ptr<DiscoverRequest> r = new DiscoverRequest;
    DiscoverDialog::fillRequest(r, config, discoverMap, firstRun);
    EXPECT_EQ(r->getId(), discoverMap);
    EXPECT_EQ(r->hops, firstRun ? 3u : 7u);
    EXPECT_EQ(r->layoutAfter, firstRun);
    EXPECT_EQ(r->maxSimultaneous, 9u);
    EXPECT_EQ(r->blackList, "skip");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::pair{r->mode, r->namePreference}), (std::pair{1u, 4u}));
    EXPECT_TRUE(r->addLinks);
    EXPECT_EQ(r->probeIDs.size(), 2u);
    // None of these values appears in the configuration set above; they are the request's fixed
    // ones.
    EXPECT_EQ((std::tuple{r->agentID, r->netMapID, r->nextScan, r->interval, r->enabled, r->singleTime}),
              (std::tuple{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 3600u, true, false}));
  }
  // No configuration: the fixed values and the empty range.
  ref_ptr<DiscoverRequest> bare = new DiscoverRequest;
  DiscoverDialog::fillRequest(bare, nullptr, discoverMap, false);
  EXPECT_EQ(bare->scanNetworks.size(), 2u);
  // The OR is 0 only if both ends are 0, the same pair that scanRanges() gives for an empty list
  // of local networks.
  EXPECT_EQ(bare->scanNetworks[0] | bare->scanNetworks[1], 0u);
}

TEST_F(MapDiscoveryTest, DialogRowsInOrderAndOnePerMap) {
  open();
  // The toolbar's "Discover".
  window->toolbar()->click(map_tool::discover);
  // The manager finds dialogs by a type name and the map's id. The cast relies on that name
  // belonging to DiscoverDialog alone.
  auto* dialog = static_cast<DiscoverDialog*>(p.manager->find("discover dialog", discoverMap));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->top()->getWindow()->getText(), "Device Discovery");
  std::vector<std::string> rows;
  for (string const& r : dialog->rows())
    rows.push_back(r.c_str());
  // The comparison is by position, so a row that moves to another section fails as surely as one
  // that is missing. The prefixes "section:" and "note:" set headings and hints apart from the
  // rows of fields.
  EXPECT_EQ(rows, (std::vector<std::string>{"section:General",
                                            "note:Enter subnet number you want to scan for devices",
                                            "Scan Networks",
                                            "Agent",
                                            "Add Networks To Auto Scan",
                                            "Black List",
                                            "Device Name Preference",
                                            "Discovery Mode",
                                            "Recursive Hops",
                                            "Layout Map After Discovery Complete",
                                            "section:Services",
                                            "Services To Discover",
                                            "section:Device Types",
                                            "Device Types To Discover",
                                            "section:Advanced",
                                            "Identify Device Types",
                                            "Add Networks",
                                            "Add Links",
                                            "Layer 2 Structure",
                                            "PPP Links",
                                            "Graph Service Poll Times",
                                            "Graph Link Bit Rate",
                                            "Add Serviceless",
                                            "Max Simultaneous"}));
  EXPECT_TRUE(dialog->toolbar()->getItem(DiscoverDialog::discoverItem));
  EXPECT_TRUE(dialog->toolbar()->getItem(DiscoverDialog::cancelItem));
  // The black-list suggestions: one empty entry first.
  IEnum* choices = dialog->blackListChoices();
  ASSERT_TRUE(choices->next(nullptr));
  EXPECT_EQ(choices->next(nullptr)->getId(), 0xFFFFFFFFu);
  // Opened again: the same dialog, raised.
  window->openDiscovery(true);
  EXPECT_EQ(p.manager->find("discover dialog", discoverMap), dialog);
  // Cancel sends nothing.
  dialog->toolbar()->click(DiscoverDialog::cancelItem);
  // Settling gives a request sent by mistake time to reach the server; without it the empty list
  // below would prove little.
  ASSERT_TRUE(p.settle());
  EXPECT_FALSE(p.manager->find("discover dialog", discoverMap));
  EXPECT_NE(scans().find(R"("requests": [])"), std::string::npos) << scans();
}

TEST_F(MapDiscoveryTest, DiscoverSendsTheRequestAndTheStatusFollowsTheScans) {
  ASSERT_TRUE(setConfig(R"({"localAddrs": ["192.168.1.7", "255.255.255.0"], "discoverHops": 2})"));
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"reportScanning": true}})"));
  ASSERT_TRUE(p.settle());
  open();
  window->openDiscovery(false);
  auto* dialog = static_cast<DiscoverDialog*>(p.manager->find("discover dialog", discoverMap));
  ASSERT_TRUE(dialog);
  // The request is changed behind the form's back, so the form is loaded again to make its fields
  // agree with it before the click.
  dialog->request()->layoutAfter = true;
  dialog->form()->load();
  dialog->toolbar()->click(DiscoverDialog::discoverItem);
  EXPECT_EQ(dialog->sent(), 1u);
  EXPECT_FALSE(p.manager->find("discover dialog", discoverMap)) << "closed once sent";
  ASSERT_TRUE(p.settle());
  std::string answer = scans();
  EXPECT_NE(answer.find(R"("range": "192.168.1.0-192.168.1.255")"), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"("map": 1040)"), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"("hops": 2)"), std::string::npos) << answer;
  // The wish for a layout stays in the client: the server is not told, and the window's scan
  // status starts the layout itself when the scan ends, as checked at the end of this test.
  EXPECT_EQ(answer.find("layoutAfter"), std::string::npos) << "never sent";
  MapScanStatus* status = window->scanStatus();
  // The text follows the discovery mirror, so it appears some time after the request has reached
  // the server and its scan entry has come back.
  ASSERT_TRUE(runUntil([&] { return !status->text().empty(); }));
  EXPECT_EQ(status->text(), "192.168.1.0-192.168.1.255 (0%)");
  ASSERT_TRUE(status->statusBar()) << "the map reports scanning";
  // Steps of the server's scan, then its end.
  struct Step {
    int progress;
    std::string text;
  };
  for (Step const& s :
       {Step{40, "192.168.1.0-192.168.1.255 (40%)"}, Step{75, "192.168.1.0-192.168.1.255 (75%)"}}) {
    ASSERT_TRUE(p.peer->control(R"({"op": "scan", "progress": )" + std::to_string(s.progress) + "}"));
    ASSERT_TRUE(runUntil([&] { return std::string(status->text().c_str()) == s.text; }))
        << status->text().c_str();
    // One scan occupies part 0 alone. Part 1 stays without text and width, so it takes no room in
    // the bar.
    EXPECT_EQ(status->part(0).progress, uint32_t(s.progress));
    EXPECT_TRUE(status->part(1).text.empty());
    EXPECT_GT(status->part(0).width, 0);
    EXPECT_EQ(status->part(1).width, 0);
  }
  // Checked while the scan stands at 75 percent: progress by itself must not start the layout.
  EXPECT_EQ(status->layoutsStarted(), 0u);
  ASSERT_TRUE(p.peer->control(R"({"op": "scan", "progress": 100})"));
  ASSERT_TRUE(runUntil([&] { return status->text().empty(); }));
  EXPECT_FALSE(status->statusBar());
  // The layout the request asked for, once.
  EXPECT_EQ(status->layoutsStarted(), 1u);
  // The layout dialog closes itself when it is done and may already be gone here, so the count of
  // started layouts is accepted in place of the dialog.
  EXPECT_TRUE(p.manager->find("layout dialog", discoverMap) || status->layoutsStarted() == 1u);
}

// The window's rectangle on the screen, its client area only.
Rect onScreen(IWindow* w) {
  Rect r = w->getClientRect();
  // A client rectangle is relative to its own window. Mapping its origin to the screen gives the
  // canvas, the bars and the frame one coordinate system, without which their edges could not be
  // compared.
  Point a = w->clientToScreen(Point{0, 0});
  return Rect(a.x, a.y, a.x + r.width(), a.y + r.height());
}

TEST_F(MapDiscoveryTest, FindBarAndScanStatusShowTogetherAndEachGoesAlone) {
  ASSERT_TRUE(setConfig(R"({"localAddrs": ["192.168.1.7", "255.255.255.0"]})"));
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"reportScanning": true}})"));
  ASSERT_TRUE(p.settle());
  open();
  MapScanStatus* status = window->scanStatus();
  // Taken before any bar exists: the place the canvas must return to once both bars are gone, and
  // the bottom edge that the bars have to reach while they are shown.
  Rect const alone = onScreen(window->canvas());
  // An ASSERT inside this lambda leaves the lambda only. The loop over the steps therefore asks
  // HasFatalFailure() after each action.
  auto scan = [&] {
    window->openDiscovery(false);
    auto* dialog = static_cast<DiscoverDialog*>(p.manager->find("discover dialog", discoverMap));
    ASSERT_TRUE(dialog);
    dialog->toolbar()->click(DiscoverDialog::discoverItem);
    ASSERT_TRUE(runUntil([&] { return status->statusBar() != nullptr; }));
  };
  auto endScan = [&] {
    ASSERT_TRUE(p.peer->control(R"({"op": "scan", "progress": 100})"));
    ASSERT_TRUE(runUntil([&] { return status->statusBar() == nullptr; }));
  };
  // The return type is spelled out so that the null for a closed find bar and the interface
  // pointer are both an IWindow.
  auto findWindow = [&]() -> IWindow* {
    return window->findBar() ? static_cast<IWindow*>(window->findBar()->getInterface(iid::window)) : nullptr;
  };
  // Shown: each bar visible, the find bar above the status bar, both below the canvas.
  auto expectShown = [&](bool find, bool scanning, char const* when) {
    Rect canvas = onScreen(window->canvas());
    // The lowest edge reached so far. Each stacked() call demands that its bar starts at or under
    // this edge and then moves it to the bar's bottom, so the order of the calls below is the
    // order on the screen: the find bar first, then the status bar.
    int below = canvas.bottom;
    // A bar shown below the last one, about as wide as the map.
    auto stacked = [&](IWindow* bar, int minimumWidth, char const* what) {
      ASSERT_TRUE(bar) << when << ": " << what;
      EXPECT_TRUE(bar->hasVisibleStyle()) << when << ": " << what;
      Rect r = onScreen(bar);
      EXPECT_GT(r.height(), 0) << when << ": " << what;
      EXPECT_GE(r.width(), minimumWidth) << when << ": " << what;
      EXPECT_GE(r.top, below) << when << ": " << what;
      below = r.bottom;
    };
    if (find) {
      // The find bar need only cover half the canvas width, while the status bar must be at least
      // as wide as the canvas.
      stacked(findWindow(), canvas.width() / 2, "the find bar");
    } else {
      EXPECT_FALSE(window->findBar()) << when;
    }
    if (scanning) {
      stacked(status->statusBar() ? status->statusBar()->getWindow() : nullptr, canvas.width(),
              "the status bar");
    } else {
      EXPECT_FALSE(status->statusBar()) << when;
    }
    // The canvas takes the rest: the last of them ends where the canvas alone ended.
    EXPECT_LE(below, onScreen(frame->getWindow()).bottom) << when;
    // Together with the check above, this brackets the lowest bar: it must reach at least the
    // bottom of the lone canvas without leaving the frame.
    EXPECT_GE(below, alone.bottom) << when;
    if (!find && !scanning) {
      EXPECT_EQ(canvas, alone) << when;
    }
  };
  // The same key opens the find bar and, pressed again, closes it. The message goes straight to
  // the canvas, so the test does not depend on which window has the focus.
  auto findKey = [&] { window->canvas()->sendMessage(WM_KEYDOWN, 'F', 0); };
  struct Step {
    std::function<void()> act;
    bool find, scanning;
    char const* when;
  };
  // "F" while a scan runs shows both; the scan's end leaves the find bar; a new scan joins it;
  // closing the find bar leaves the status bar; the scan's end leaves nothing.
  Step const steps[] = {{scan, false, true, "scanning"},       {findKey, true, true, "find while scanning"},
                        {endScan, true, false, "scan ended"},  {scan, true, true, "scanning again"},
                        {findKey, false, true, "find closed"}, {endScan, false, false, "all gone"}};
  for (Step const& step : steps) {
    step.act();
    ASSERT_FALSE(HasFatalFailure()) << step.when;
    // Lets pending layout work run before rectangles are measured; the bar's pointer can change
    // before the windows have their new places.
    platform::pumpUntilIdle();
    expectShown(step.find, step.scanning, step.when);
  }
  // With both bars gone, no empty column may be left at the bottom of the window.
  EXPECT_FALSE(window->bottomColumnIfAny());
}

TEST_F(MapDiscoveryTest, StatusTextListsEveryRunningScanOfTheMap) {
  // Turning this off separates the two outputs: the status text is still built from the running
  // scans, but no status bar appears.
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"reportScanning": false}})"));
  ASSERT_TRUE(p.settle());
  open();
  MapScanStatus* status = window->scanStatus();
  // The third scan belongs to map 1041 and must stay out of this map's text.
  for (auto [name, map, progress] :
       {std::tuple{"A", discoverMap, 10}, std::tuple{"B", discoverMap, 20}, std::tuple{"other", 1041u, 30}}) {
    // The closing braces end the fields, the object and the request, in that order.
    ASSERT_TRUE(p.peer->control(
        std::string(R"({"op": "add", "object": {"type": "Discover Info", "name": ")") + name +
        R"(", "fields": {"netMapID": )" + std::to_string(map) + R"(, "scanning": true, "scanString": ")" +
        name + R"(", "scanProgress": )" + std::to_string(progress) + "}}}"));
  }
  ASSERT_TRUE(runUntil([&] { return status->text() == "A (10%), B (20%)"; })) << status->text().c_str();
  EXPECT_EQ(status->part(0).text, "A (10%)");
  // The texts of the parts add up: part 1 repeats part 0's text and appends its own scan, so the
  // last filled part holds the whole line.
  EXPECT_EQ(status->part(1).text, "A (10%), B (20%)");
  EXPECT_EQ((std::pair{status->part(0).progress, status->part(1).progress}), (std::pair{10u, 20u}));
  EXPECT_EQ(status->part(2).text, "");
  EXPECT_FALSE(status->statusBar()) << "the map does not report scanning";
  EXPECT_EQ(status->layoutsStarted(), 0u) << "no dialog asked for a layout";
  // A removed scan leaves the text with its removal, not a change later.
  BaseObject* a = nullptr;
  // The server chose the ids when the scans were added, so the entry is looked up by its name.
  for (BaseObject* o = infos->next(nullptr); o; o = infos->next(o))
    a = std::string(o->name().c_str()) == "A" ? o : a;
  ASSERT_TRUE(a);
  ASSERT_TRUE(p.peer->control(R"({"op": "remove", "id": )" + std::to_string(a->getId()) + "}"));
  ASSERT_TRUE(runUntil([&] { return std::string(status->text().c_str()) == "B (20%)"; }))
      << status->text().c_str();
  // Parts are numbered by the scans still running: B moves up from part 1 to part 0, and part 1
  // becomes empty.
  EXPECT_EQ(status->part(0).text, "B (20%)");
  EXPECT_TRUE(status->part(1).text.empty());
}

// The whole map from random starts: the passes of the reduced graphs, progress per tick up to
// 100, the map's density and quality sent, then one batch of a SETOBJ per item, and the dialog
// gone. Quality 1 makes each pass one tick of 100 steps.
TEST_F(MapDiscoveryTest, LayoutRunsItsPassesAndSendsOneBatch) {
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"layoutQuality": 1}})"));
  ASSERT_TRUE(p.settle());
  open();
  std::vector<std::string> trace;
  LayoutDialog::setTrace([&](string const& line) { trace.push_back(line.c_str()); });
  // Counted before the layout starts, as the number of edits expected in the batch.
  size_t const items = window->nodes().size();
  ASSERT_GT(items, 3u);
  p.mark();
  LayoutDialog* dialog = openLayoutDialog(window, true);
  ASSERT_TRUE(dialog);
  // The dialog closes itself when it has finished. This reference keeps the object alive so that
  // closed() can still be asked.
  ref_ptr<LayoutDialog> keep = dialog;
  EXPECT_EQ(dialog->budget(), 100u);
  uint32_t const passes = dialog->passes();
  ASSERT_GE(passes, 2u) << "the sample map has leaves";
  ASSERT_TRUE(runUntil([&] { return dialog->closed(); }));
  ASSERT_TRUE(p.settle());
  std::vector<std::string> expected = {"layout passes " + std::to_string(passes)};
  // At one tick a pass there is one progress line for each pass, rounded down: three passes would
  // give 33, 66 and 100. The last is exactly 100 because pass equals passes there.
  for (uint32_t pass = 1; pass <= passes; ++pass)
    expected.push_back("layout progress " + std::to_string(pass * 100 / passes));
  expected.push_back("layout sent " + std::to_string(items));
  EXPECT_EQ(trace, expected);
  std::vector<MapEdit> edits = p.edits();
  // One edit for the map's own settings, sent outside the batch, and then one for each item.
  ASSERT_EQ(edits.size(), items + 1);
  EXPECT_EQ(edits[0], (MapEdit{"SETOBJ", long(discoverMap), -1, false})) << "the map's density and quality";
  for (size_t i = 1; i < edits.size(); ++i) {
    EXPECT_EQ(edits[i].cmd, "SETOBJ");
    EXPECT_TRUE(edits[i].batch);
  }
  EXPECT_FALSE(p.manager->find("layout dialog", discoverMap));
}

TEST_F(MapDiscoveryTest, LayoutOfTheSelectionMovesOnlyTheSelected) {
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"layoutQuality": 1}})"));
  ASSERT_TRUE(p.settle());
  open();
  vector<ref_ptr<MapElementDrawable>> three;
  // Remembers id and coordinates by value, since the elements themselves are what a faulty layout
  // would change.
  std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> others;
  for (ref_ptr<MapElementDrawable> const& d : window->nodes()) {
    if (three.size() < 3)
      three.push_back(d);
    else
      others.push_back({d->elementId(), {d->element()->itemX, d->element()->itemY}});
  }
  window->replaceSelection(three);
  p.mark();
  LayoutDialog* dialog = openLayoutDialog(window, false);
  ASSERT_TRUE(dialog);
  ref_ptr<LayoutDialog> keep = dialog;
  EXPECT_FALSE(dialog->running()) << "no auto start";
  // Built with the same restriction to the selection that the click below should use: unselected
  // nodes stay in the graph, where they can still influence the result, but are fixed.
  ref_ptr<MapLayout> graph = LayoutDialog::buildGraph(window, true);
  for (ref_ptr<MapElementDrawable> const& d : window->nodes())
    EXPECT_EQ(graph->isFixed(d->elementId()), !d->selected);
  dialog->toolbar()->click(LayoutDialog::layoutItem);
  ASSERT_TRUE(runUntil([&] { return dialog->closed(); }));
  ASSERT_TRUE(p.settle());
  std::vector<MapEdit> edits = p.edits();
  std::vector<long> moved;
  for (MapEdit const& e : edits) {
    // Leaves out the edit of the map's own settings, which is not part of the batch.
    if (e.batch)
      moved.push_back(e.id);
  }
  std::vector<long> selected;
  for (ref_ptr<MapElementDrawable> const& d : three)
    selected.push_back(long(d->elementId()));
  // Only the expected ids are sorted. The comparison therefore also demands that the batch goes
  // out in ascending order of ids.
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(moved, selected);
  for (auto const& [id, place] : others) {
    NetworkMapElement* e = window->nodeOfElement(id)->element();
    EXPECT_EQ((std::pair{e->itemX, e->itemY}), place) << id;
  }
}

TEST_F(MapDiscoveryTest, ASelectedLeafStaysBesideItsNeighbour) {
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"layoutQuality": 1}})"));
  ASSERT_TRUE(p.settle());
  open();
  // A leaf of the map (one link) and its neighbour, moved far from the corner.
  MapNodeDrawable* leaf = nullptr;
  MapNodeDrawable* neighbour = nullptr;
  for (ref_ptr<MapElementDrawable> const& d : window->nodes()) {
    auto* node = static_cast<MapNodeDrawable*>(d.get());
    // Exactly one link, and one whose other end exists; a link without a second node would leave
    // no neighbour to measure from.
    if (!leaf && node->links().size() == 1 && node->links()[0]->otherEnd(node)) {
      leaf = node;
      neighbour = node->links()[0]->otherEnd(node);
    }
  }
  ASSERT_TRUE(leaf && neighbour);
  // From here on the two nodes are known by id and looked up again when needed, so the test does
  // not rely on the drawables surviving the edits.
  uint32_t const leafId = leaf->elementId(), neighbourId = neighbour->elementId();
  ASSERT_TRUE(p.set(leafId, R"({"fields": {"itemX": 3000, "itemY": 3000}})"));
  ASSERT_TRUE(p.set(neighbourId, R"({"fields": {"itemX": 3100, "itemY": 3100}})"));
  ASSERT_TRUE(p.settle());
  // Waits until the window's own element shows the move; the layout starts from the coordinates
  // held there.
  ASSERT_TRUE(runUntil([&] { return window->nodeOfElement(leafId)->element()->itemX == 3000; }));
  // Recorded after the move, so the neighbour's expected place is 3100, 3100.
  std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> others;
  for (ref_ptr<MapElementDrawable> const& d : window->nodes()) {
    if (d->elementId() != leafId)
      others.push_back({d->elementId(), {d->element()->itemX, d->element()->itemY}});
  }
  // The leaf alone is laid out: it stays about where it was beside its fixed neighbour, as a
  // leaf of the whole map lands beside its own (not at its place added to the neighbour's).
  vector<ref_ptr<MapElementDrawable>> one;
  one.push_back(ref_ptr<MapElementDrawable>(window->nodeOfElement(leafId)));
  window->replaceSelection(one);
  LayoutDialog* dialog = openLayoutDialog(window, false);
  ASSERT_TRUE(dialog);
  ref_ptr<LayoutDialog> keep = dialog;
  dialog->toolbar()->click(LayoutDialog::layoutItem);
  ASSERT_TRUE(runUntil([&] { return dialog->closed(); }));
  ASSERT_TRUE(p.settle());
  NetworkMapElement* laid = window->nodeOfElement(leafId)->element();
  // The coordinates are unsigned, so they become doubles before the subtraction: a leaf at 3000
  // must give -100 and not wrap round to a huge number.
  double const dx = double(laid->itemX) - 3100, dy = double(laid->itemY) - 3100;
  // The leaf starts about 141 from its neighbour. Had its place been added to the neighbour's, it
  // would land near 6100, 6100, over 4200 away, so 600 tells the two apart while leaving the
  // layout some freedom.
  EXPECT_LT(std::sqrt(dx * dx + dy * dy), 600) << "the leaf went to " << laid->itemX << " " << laid->itemY;
  for (auto const& [id, place] : others) {
    NetworkMapElement* e = window->nodeOfElement(id)->element();
    EXPECT_EQ((std::pair{e->itemX, e->itemY}), place) << id;
  }
}

// A clock that moves a millisecond at every reading: a tick stops after about 40 ms however
// much of its share is left, and the budget counts the steps run, so each pass still ends.
class WalkingClock final : public platform::Clock {
 public:
  // The result is in microseconds, so 40 readings make 40 ms. The first reading is 1,001,000, well
  // away from zero.
  std::uint64_t nowUs() const override { return 1000 * ++reads_; }

 private:
  // Mutable because nowUs() is const, yet each reading has to move the time on.
  mutable std::uint64_t reads_ = 1000;
};

TEST_F(MapDiscoveryTest, SlowTicksStopEarlyAndThePassesStillEnd) {
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"layoutQuality": 2}})"));
  ASSERT_TRUE(p.settle());
  open();
  p.mark();
  // Opened without an automatic start, so that the trace and the walking clock are in place before
  // the first tick runs.
  LayoutDialog* dialog = openLayoutDialog(window, false);
  ASSERT_TRUE(dialog);
  ref_ptr<LayoutDialog> keep = dialog;
  std::vector<uint32_t> progress, steps;
  LayoutDialog::setTrace([&](string const& line) {
    // A match at position 0 means that the line starts with this prefix. The prefix is 16
    // characters long, so the number begins at index 16.
    if (std::string(line.c_str()).rfind("layout progress ", 0) == 0) {
      progress.push_back(uint32_t(std::stoul(std::string(line.c_str()).substr(16))));
      // Read while the progress line is being traced, so each count belongs to the tick that wrote
      // that line.
      steps.push_back(dialog->lastTickSteps());
    }
  });
  // The clock is shared by the whole program, so the previous one is remembered and put back after
  // the loop.
  platform::Clock* before = &platform::clock();
  WalkingClock walking;
  platform::setClock(&walking);
  dialog->start(false);
  // Runs the queued ticks by hand instead of waiting for real timers. The loop ends when a tick
  // queues no successor, which is the case once the dialog has sent its result and closed.
  while (dialog->tickQueued())
    dialog->onTimer();
  // Restored before settling, which should run on real time, and before the local walking clock
  // goes out of scope.
  platform::setClock(before);
  uint32_t const passes = dialog->passes();
  EXPECT_TRUE(dialog->closed());
  // 200 steps a pass, at most 40 a tick: at least five ticks a pass.
  EXPECT_GE(progress.size(), 5u * passes);
  uint32_t total = 0;
  for (uint32_t s : steps) {
    EXPECT_GE(s, 1u);
    EXPECT_LE(s, 40u);
    total += s;
  }
  // Quality 2 means 200 steps a pass. The exact sum shows that steps cut off by a slow tick are
  // made up later and that none is run twice.
  EXPECT_EQ(total, 200u * passes);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100u);
  ASSERT_TRUE(p.settle());
  size_t batch = 0;
  // Adds 1 for each edit in the batch; the map's own settings are sent outside it and add 0.
  for (MapEdit const& e : p.edits())
    batch += e.batch;
  EXPECT_EQ(batch, window->nodes().size());
}

// A closed dialog stops its layout: nothing but the map's own settings reaches the server, and
// no tick runs any more. The form refuses a quality outside 1..100.
TEST_F(MapDiscoveryTest, ClosedLayoutSendsNothingMore) {
  // The highest quality allows 100 x 100 = 10000 steps a pass, which leaves the layout far from
  // finished when it is cancelled.
  ASSERT_TRUE(p.set(discoverMap, R"({"fields": {"layoutQuality": 100}})"));
  ASSERT_TRUE(p.settle());
  open();
  p.mark();
  LayoutDialog* dialog = openLayoutDialog(window, true);
  ASSERT_TRUE(dialog);
  ref_ptr<LayoutDialog> keep = dialog;
  EXPECT_EQ(dialog->budget(), 10000u);
  EXPECT_TRUE(dialog->running());
  EXPECT_TRUE(dialog->tickQueued());
  EXPECT_LT(dialog->progress(), 100u);
  dialog->toolbar()->click(LayoutDialog::cancelItem);
  EXPECT_TRUE(dialog->closed());
  EXPECT_FALSE(dialog->tickQueued());
  // Gives a tick that was wrongly left behind the chance to run, so that its edits would show up
  // in the count below.
  platform::pumpUntilIdle();
  ASSERT_TRUE(p.settle());
  std::vector<MapEdit> edits = p.edits();
  // The map's settings went out when the layout started, before the cancel, so this one edit is
  // expected.
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].id, long(discoverMap));
  // Out of range: refused, nothing sent.
  p.mark();
  for (uint32_t quality : {0u, 101u}) {
    LayoutDialog* again = openLayoutDialog(window, false);
    ASSERT_TRUE(again);
    ref_ptr<LayoutDialog> hold = again;
    // The value is put into the dialog's copy of the map and then loaded into the form, so the
    // form's own check at start() is what meets it. 0 and 101 are the nearest values outside the
    // range.
    again->mapCopy()->layoutQuality = quality;
    again->form()->load();
    again->start(false);
    EXPECT_FALSE(again->running()) << quality;
    // A refused start leaves the dialog open. Since there is one layout dialog per map, the next
    // round would otherwise get this one back.
    again->close();
  }
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());
}

// The first connection opens the discovery in first-run mode once the map has loaded: three
// hops, up to five local networks and the layout afterwards; the flag goes back to the server.
TEST_F(MapDiscoveryTest, FirstConnectionOpensTheFirstRunDiscovery) {
  // Sent before open(), because the window acts on the flag while loading. The 9 hops are there to
  // be overridden: the request must show 3.
  ASSERT_TRUE(setConfig(R"({"firstConnection": true, "discoverHops": 9, )"
                        R"("localAddrs": ["192.168.1.7", "255.255.255.0", "10.1.2.3", "255.255.0.0"]})"));
  open();
  auto* dialog = static_cast<DiscoverDialog*>(p.manager->find("discover dialog", discoverMap));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->request()->hops, 3u);
  EXPECT_TRUE(dialog->request()->layoutAfter);
  // Two local networks with a first and a last address each make four numbers. Outside first-run
  // mode only the first network would be proposed, giving two.
  EXPECT_EQ(dialog->request()->scanNetworks.size(), 4u);
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.field(p.session->getConfig()->getId(), "firstConnection"), "false");
}

// The map window takes its dialogs with it; a map without items lays out to nothing sent but
// its own settings.
TEST_F(MapDiscoveryTest, AWindowClosesOnlyTheDialogsItOpened) {
  open();
  window->openDiscovery(false);
  window->openLayout(false);
  // Held by reference so that both dialogs can still be asked about, and compared by address, even
  // if a window takes them away too early.
  ref_ptr<DiscoverDialog> discover =
      static_cast<DiscoverDialog*>(p.manager->find("discover dialog", discoverMap));
  ref_ptr<LayoutDialog> layout = static_cast<LayoutDialog*>(p.manager->find("layout dialog", discoverMap));
  ASSERT_TRUE(discover && layout);
  // The submap tooltip's embedded preview of the map, then a window of it opened separately:
  // each raises the dialogs and goes, and the dialogs stay with the window that opened them.
  for (bool embedded : {true, false}) {
    // The second window gets a frame of its own, so destroying that frame leaves the fixture's
    // window and its dialogs in place.
    ref_ptr<TopWindow> other = createTopWindow(nullptr, "other", nullptr, 0, 0, true, Point(500, 400));
    ASSERT_TRUE(other);
    ref_ptr<NetMapWindow> second =
        new NetMapWindow(p.session, other, static_cast<NetworkMap*>(maps->find(discoverMap)), embedded);
    other->setCenter(static_cast<PanelBase*>(second.get()));
    ASSERT_TRUE(runUntil([&] { return !second->loading(); }));
    // Both calls must find the dialogs already open for this map and raise them. Doing so must not
    // make the second window their owner.
    second->openDiscovery(false);
    second->openLayout(false);
    other->getWindow()->destroy();
    platform::pumpUntilIdle();
    EXPECT_FALSE(layout->closed()) << "embedded " << embedded;
    // Compared by address: a dialog that was closed and opened anew under the same name and id
    // would not pass.
    EXPECT_EQ(p.manager->find("layout dialog", discoverMap), layout.get()) << "embedded " << embedded;
    EXPECT_EQ(p.manager->find("discover dialog", discoverMap), discover.get()) << "embedded " << embedded;
  }
  // The window that opened them takes them along.
  closeWindowWithItsDialogs(layout);
}

TEST_F(MapDiscoveryTest, DialogsCloseWithTheWindowAndAnEmptyMapSendsNoBatch) {
  open();
  window->openDiscovery(false);
  LayoutDialog* layout = openLayoutDialog(window, false);
  ASSERT_TRUE(layout);
  ref_ptr<LayoutDialog> keep = layout;
  window->openLayout(false);
  EXPECT_EQ(p.manager->find("layout dialog", discoverMap), layout) << "one per map";
  ASSERT_TRUE(p.manager->find("discover dialog", discoverMap));
  closeWindowWithItsDialogs(layout);

  std::string added =
      p.peer->controlAnswer(R"({"op": "add", "object": {"type": "Network Map", "name": "Empty"}})");
  size_t at = added.find("\"id\": ");
  ASSERT_NE(at, std::string::npos) << added;
  // The searched text is 6 characters long, so the digits start at at + 6, and stoul stops at the
  // first character that is not a digit.
  uint32_t const empty = uint32_t(std::stoul(added.substr(at + 6)));
  ASSERT_TRUE(runUntil([&] { return maps->find(empty) != nullptr; }));
  // The helper has reset frame and window, so a new pair is stored in the same members, and
  // TearDown cleans it up as usual.
  frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(820, 640));
  frame->getWindow()->show(true);
  window = new NetMapWindow(p.session, frame, static_cast<NetworkMap*>(maps->find(empty)), false);
  frame->setCenter(static_cast<PanelBase*>(window.get()));
  ASSERT_TRUE(runUntil([this] { return !window->loading(); }));
  p.mark();
  std::vector<std::string> trace;
  LayoutDialog::setTrace([&](string const& line) { trace.push_back(line.c_str()); });
  LayoutDialog* none = openLayoutDialog(window, true);
  ASSERT_TRUE(none);
  ref_ptr<LayoutDialog> hold = none;
  ASSERT_TRUE(runUntil([&] { return none->closed(); }));
  ASSERT_TRUE(p.settle());
  std::vector<MapEdit> edits = p.edits();
  // The single edit is the one for the map's settings, as its id shows below; without items there
  // is nothing to put into a batch.
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].id, long(empty));
  // A map without items still counts as one pass, so the layout runs through to its end and closes
  // the dialog by the ordinary way.
  EXPECT_EQ(trace.front(), "layout passes 1");
  EXPECT_EQ(trace.back(), "layout sent 0");
}

}  // namespace
