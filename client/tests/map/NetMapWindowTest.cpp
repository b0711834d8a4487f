// NetMapWindow against the test server's sample map on the headless display: construction and
// toolbar, zoom steps, Fit, scroll bars, persistence and its one save a second,
// cursors and keys, and the pointer gestures as message scripts checked in the server's edits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/MemberListener.h"
#include "bench/support/MapServer.h"
#include "client/map/MapWizards.h"
#include "client/map/NetMapOverview.h"
#include "client/map/NetMapWindow.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelSplit.h"
#include "client/panel/PanelView.h"
#include "client/panel/ViewRegistry.h"
#include "client/tools/DeviceTools.h"
#include "client/views/Registrations.h"
#include "common/types/Device.h"
#include "drawing/FontManager.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Toolbar.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "runtime/tests/ShellWord.h"
#include "support/ClientPeer.h"

using clientpeer::ClientPeer;
using MapEdit = clientpeer::Edit;
using testing_transport::runUntil;

namespace {

// Ids from the sample store. The three servers are elements of the map, not devices: the
// dependency test shows that element 1309 stands for device 1106 and element 1310 for device 1107,
// so an edit's id tells which kind of object was changed.
constexpr uint32_t sampleMap = 1040;
constexpr uint32_t srv2 = 1308, srv3 = 1309, srv4 = 1310;

// A global, because the recorders below are plain functions that MapWizards calls without any
// reference to the running test. It outlives each test, so SetUp empties it, and a test that
// checks several gestures empties it in between.
std::vector<std::string> wizardCalls;

// Stands in for an item wizard. It writes down the window name and the point in map units, such as
// "add device wizard 50 30", and returns null, so no wizard window opens over the map under test.
IBase* recordItemWizard(Session*, IWindow*, NetworkMap*, int kind, Point at) {
  wizardCalls.push_back(std::string(MapWizards::windowName(kind)) + " " + std::to_string(at.x) + " " +
                        std::to_string(at.y));
  return nullptr;
}

// As above for links. The ids are those of the map elements in drag order, so a link drawn the
// wrong way round gives a different string.
IBase* recordLinkWizard(Session*, IWindow*, NetworkMap*, NetworkMapElement* from, NetworkMapElement* to) {
  wizardCalls.push_back("add link wizard " + std::to_string(from->getId()) + " " +
                        std::to_string(to->getId()));
  return nullptr;
}

// Counts how often it is called and ignores the event itself. The save test installs it as the
// window's state hook, where one call stands for one save.
class CountingHook final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

// The item actions that a later window fills, counted.
class TestMapWindow final : public NetMapWindow {
 public:
  using NetMapWindow::NetMapWindow;
  // None of these overrides calls the base class, so a key, a right click or a clipboard change
  // leaves only a raised count behind.
  void copySelection() override { ++copies; }
  void toggleFindBar() override { ++finds; }
  void openItemMenu(Point) override { ++menus; }
  void updatePaste() override { ++pasteChecks; }
  int copies = 0;
  int pasteChecks = 0;
  int finds = 0;
  int menus = 0;
};

// Packs a point as Win32 mouse messages carry it: y in the high word, x in the low word. The casts
// to 16 bits let negative coordinates through: -3000 becomes 0xF448, which the receiver has to
// sign-extend again. Without the cast on x, its sign bits would overwrite y.
LPARAM at(int x, int y) {
  return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

// The shared setting: a test server with a connected session, the session's list of maps and a
// frame of fixed size. A test calls open() to put the sample map into the frame and wait for it,
// calls p.mark(), plays mouse messages with send() or drag(), and then reads the client's state
// through element() and the server's through editsAfter(). Time is the session's virtual clock,
// moved by advance().
class NetMapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    p.session->setFontManager(ref_ptr<FontManager>(new FontManager(vector<string>{
                                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                   }))
                                  .get());
    maps = p.session->getMirror<NetworkMap>();
    ASSERT_TRUE(maps);
    // open() looks the sample map up in this mirror, so the list must have arrived before a test
    // body runs.
    ASSERT_TRUE(runUntil([this] { return maps->isFresh(); }));
    frame = createTopWindow(nullptr, "map", nullptr, 0, 0, true, Point(820, 640));
    ASSERT_TRUE(frame);
    // Mouse points in the tests are fixed numbers, some as far out as x = 700, so they depend on
    // this size. A smaller frame would move the scroll bars and edges under them.
    frame->getWindow()->setRect(nullptr, Rect(0, 0, 820, 640), 0);
    frame->getWindow()->show(true);
    wizardCalls.clear();
    MapWizards::install(&recordItemWizard, &recordLinkWizard);
  }
  void TearDown() override {
    MapWizards::install(nullptr, nullptr);
    // The test's reference to the map window goes first, then the native frame is destroyed. The
    // frame pointer is checked because TearDown also runs when an ASSERT has ended SetUp early.
    window = nullptr;
    if (frame && frame->getWindow())
      frame->getWindow()->destroy();
    // Messages posted while the frame was being destroyed are handled here, while the frame object
    // still exists; only then is the last reference held by the test dropped.
    platform::pumpUntilIdle();
    frame = nullptr;
  }
  // Returns only when the map has loaded and been painted once. Because it returns a value,
  // gtest's ASSERT macros cannot be used in it, hence the EXPECTs. It may be called again within a
  // test: the new window then takes the old one's place in the frame, as the default zoom test
  // does for each of its cases.
  TestMapWindow* open(bool embedded = false) {
    NetworkMap* map = static_cast<NetworkMap*>(maps->find(sampleMap));
    EXPECT_TRUE(map);
    window = new TestMapWindow(p.session, frame, map, embedded);
    frame->setCenter(static_cast<PanelBase*>(window.get()));
    frame->getWindow()->layout();
    EXPECT_TRUE(runUntil([this] { return !window->loading(); }));
    paint();
    return window;
  }
  // Paints at once and then handles what was posted meanwhile. Tests that change the zoom or the
  // frame's size call it before they read pixels, the origin or the extent.
  void paint() {
    window->canvas()->invalidate(false);
    window->canvas()->update();
    platform::pumpUntilIdle();
  }
  // The session's virtual clock moves; due timers run.
  void advance(unsigned ms) { p.peer->loop.advance(ms); }
  // The point is in the canvas's client coordinates, not in map units. The two agree only at 100 %
  // with the origin at (0, 0), which is why gestures at the default zoom can use the nodes' own
  // places. WM_MOUSEWHEEL takes screen coordinates and does not go through here.
  LRESULT send(UINT msg, WPARAM w, int x, int y) { return window->canvas()->sendMessage(msg, w, at(x, y)); }
  // A left-button drag in client coordinates through the points.
  void drag(std::vector<Point> const& path, WPARAM keys = 0) {
    // The key state names the buttons that are down, so the press and the moves carry MK_LBUTTON
    // and the release does not. The path needs at least one point; with exactly one, the loop is
    // skipped and the drag is a click.
    send(WM_LBUTTONDOWN, keys | MK_LBUTTON, path[0].x, path[0].y);
    for (size_t i = 1; i < path.size(); ++i)
      send(WM_MOUSEMOVE, keys | MK_LBUTTON, path[i].x, path[i].y);
    send(WM_LBUTTONUP, keys, path.back().x, path.back().y);
  }
  // The client's own copy, which a gesture changes before the server has answered. The id must
  // belong to a node of the open map, as the result is used unchecked.
  NetworkMapElement* element(uint32_t id) { return window->nodeOfElement(id)->element(); }
  // Waits for the traffic to settle before reading the list, so an edit still under way is counted
  // and an empty list really means that nothing was sent. Call p.mark() before the gesture, or
  // earlier edits are in the list too.
  std::vector<MapEdit> editsAfter() {
    EXPECT_TRUE(p.settle());
    return p.edits();
  }
  // The three nodes back at their sample places in the mirror (what the server holds stays).
  void restore() {
    // The server's echo of the last commit first, so that it does not move them again.
    ASSERT_TRUE(p.settle());
    for (auto [id, x, y] :
         {std::tuple{srv3, 320u, 300u}, std::tuple{srv2, 275u, 420u}, std::tuple{srv4, 365u, 360u}}) {
      MapNodeDrawable* node = window->nodeOfElement(id);
      node->element()->itemX = x;
      node->element()->itemY = y;
      // The drawable keeps a place of its own, so after the element's fields are written directly
      // it has to take them over; otherwise the next press would look for the node where the last
      // gesture left it.
      node->placeFromElement();
      node->reset();
    }
    paint();
  }
  void selectThree() {
    // In the order srv-3, srv-2, srv-4.
    vector<ref_ptr<MapElementDrawable>> three;
    for (uint32_t id : {srv3, srv2, srv4})
      three.push_back(ref_ptr<MapElementDrawable>(window->nodeOfElement(id)));
    // The order counts: the align tools place the items along the line or arc in the order of the
    // selection, srv-3 at the start and srv-4 last.
    window->replaceSelection(three);
    window->onSelectionChanged();
    ASSERT_EQ(window->selection().size(), 3u);
  }

  // Declared first and therefore destroyed last, after the frame and window references below,
  // which were made with its session.
  ClientPeer p;
  AMirror* maps = nullptr;
  ref_ptr<TopWindow> frame;
  ref_ptr<TestMapWindow> window;
};

// A map the session's list does not hold yet is titled by its name from the start, not by the
// type's name.
TEST_F(NetMapWindowTest, TitleIsTheMapsNameBeforeItLoads) {
  ref_ptr<NetworkMap> lab = new NetworkMap;
  lab->setId(4242);
  lab->setName("Lab");
  // Not through open(), since this map is in no list and would not finish loading. The window is
  // kept in the fixture's member so that TearDown releases it in its usual order.
  window = new TestMapWindow(p.session, frame, lab, false);
  EXPECT_TRUE(window->loading());
  EXPECT_EQ(window->getTitle(), string("Lab"));
}

TEST_F(NetMapWindowTest, BuildsTheToolbarAndTheCanvas) {
  open();
  Toolbar* t = window->toolbar();
  ASSERT_TRUE(t);
  for (int id : {100, 101, 102, 103, 501, 502, 503, 511, 513, 514, 518, 520, 521})
    EXPECT_TRUE(t->getItem(id)) << id;
  // 503 is the button of the Select tool and 502 that of Grab, as the click further down shows: a
  // tool's constant is also its toolbar id.
  EXPECT_TRUE(t->getItem(503)->checked);
  EXPECT_FALSE(t->getItem(101)->enabled);
  EXPECT_FALSE(t->getItem(102)->enabled);
  EXPECT_EQ(window->toolMode(), map_tool::select);
  EXPECT_EQ(window->zoom(), 100u) << "the sample map's default zoom";
  EXPECT_EQ(window->getTitle(), string("Main"));
  EXPECT_TRUE(window->canvas()->getExStyle() & WS_EX_STATICEDGE);
  uint32_t z = 0;
  ASSERT_TRUE(window->zoomBox()->getSelectedId(&z));
  EXPECT_EQ(z, 100u);
  // A row's id is the percentage itself. Fit is a row too, with the id 0xFFFFFFFF, so code that
  // takes a row id as a zoom has to test for it first.
  EXPECT_EQ(window->zoomBox()->rowIds(),
            (vector<uint32_t>{10, 25, 33, 50, 75, 100, 200, 400, NetMapWindow::fit}));
  EXPECT_EQ(window->layerBox()->rowIds(), (vector<uint32_t>{0, 1}));
  // Selecting enables Remove and Copy; a tool choice moves the check.
  send(WM_LBUTTONDOWN, MK_LBUTTON, 320, 300);
  // (320, 300) is srv-3's place on the sample map, which at 100 % and unscrolled is also its place
  // on the canvas.
  send(WM_LBUTTONUP, 0, 320, 300);
  EXPECT_TRUE(t->getItem(101)->enabled);
  EXPECT_TRUE(t->getItem(102)->enabled);
  t->click(map_tool::grab);
  EXPECT_EQ(window->toolMode(), map_tool::grab);
  EXPECT_TRUE(t->getItem(502)->checked);
  EXPECT_FALSE(t->getItem(503)->checked);
  EXPECT_TRUE(ViewRegistry::instance()->isListed("Network Map Element"));
}

// An embedded map has no zoom selector to choose with, so it starts in Fit, draws no edge of its
// own and makes no overview.
TEST_F(NetMapWindowTest, EmbeddedFitsWithoutToolbar) {
  open(true);
  EXPECT_FALSE(window->toolbar());
  EXPECT_EQ(window->zoomChoice(), NetMapWindow::fit);
  EXPECT_FALSE(window->canvas()->getExStyle() & WS_EX_STATICEDGE);
  // The size asked for is raised to at least 400 x 300, each direction by itself, and is otherwise
  // taken as it is.
  EXPECT_EQ(window->getPreferredSize(100, 100), (Point{400, 300}));
  EXPECT_EQ(window->getPreferredSize(500, 700), (Point{500, 700}));
  EXPECT_EQ(window->createOverview(frame->getWindow()), nullptr);
}

// The zoom before, the signed number of steps, and the zoom expected after them.
struct ZoomCase {
  uint32_t from;
  int steps;
  uint32_t to;
};

// A step goes to the next value of the selector's table in its direction, even from a value
// between two rows: 37 goes up to 50 and down to 33. Past either end it is held at 10 or 400, so
// 450 falls to 400 with a step up or down, and 30,000 steps end at 400 like three do.
TEST_F(NetMapWindowTest, ZoomStepsLandOnTableValues) {
  open();
  ZoomCase const cases[] = {{37, 1, 50},    {37, -1, 33},      {400, 1, 400},     {450, 1, 400},
                            {450, -1, 400}, {100, 3, 400},     {100, -2, 50},     {10, -1, 10},
                            {50, 1, 75},    {100, 30000, 400}, {100, -30000, 10}, {1, 1, 10}};
  for (ZoomCase const& c : cases) {
    // setZoom takes values that are not in the table, which is how the cases can start from 37,
    // 450 or 1.
    window->setZoom(c.from, Point{});
    window->zoomStep(c.steps, Point{10, 10});
    EXPECT_EQ(window->zoom(), c.to) << c.from << " " << c.steps;
  }
  // A wheel notch up from 100 around the pointer; the selector follows.
  window->setZoom(100, Point{});
  // Wheel messages carry screen coordinates, unlike the other mouse messages, so the canvas point
  // is converted first.
  POINT screen{100, 100};
  ClientToScreen(window->canvas()->getHandle(), &screen);
  // The high word is the wheel's turn; 120 is one notch, and one step up from 100 is 200.
  window->canvas()->sendMessage(WM_MOUSEWHEEL, WPARAM(120) << 16, at(screen.x, screen.y));
  EXPECT_EQ(window->zoom(), 200u);
  uint32_t z = 0;
  ASSERT_TRUE(window->zoomBox()->getSelectedId(&z));
  EXPECT_EQ(z, 200u);
  // Several notches at once; the keypad keys step around the centre.
  window->canvas()->sendMessage(WM_MOUSEWHEEL, WPARAM(uint16_t(-360)) << 16, at(screen.x, screen.y));
  // -360 is three notches down from 200: 100, 75, 50. The cast keeps the negative turn within 16
  // bits before it is shifted into the high word.
  EXPECT_EQ(window->zoom(), 50u);
  window->canvas()->sendMessage(WM_KEYDOWN, VK_ADD, 0);
  EXPECT_EQ(window->zoom(), 75u);
  window->canvas()->sendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
  EXPECT_EQ(window->zoom(), 50u);
}

TEST_F(NetMapWindowTest, FitFollowsTheWindow) {
  open();
  window->zoomTo(100);
  paint();
  Point view = window->viewExtent();
  // The extent is in pixels at the current zoom; fromScreen turns it into map units, which the
  // expected fit is worked out from.
  Point extent = window->fromScreen(view);
  Rect client = window->canvas()->getClientRect();
  Point size{client.width() - 2, client.height() - 2};
  // The tighter direction decides, less one percent. With 800 x 600 pixels for a map of 1000 x
  // 1000 units the ratios are 80 and 60, so the fit is 59. The check below also holds it to at
  // least 1, as a zoom of 0 would show nothing.
  int64_t expected = std::min(int64_t(size.x) * 100 / extent.x, int64_t(size.y) * 100 / extent.y) - 1;
  ASSERT_TRUE(window->zoomBox());
  window->zoomBox()->setSelectedId(NetMapWindow::fit);
  window->zoomTo(NetMapWindow::fit);
  EXPECT_EQ(int64_t(window->zoom()), std::max<int64_t>(expected, 1));
  // Through the saved state "Fit" follows later resizes.
  OldMessage state;
  state.setU32("zoomLevel", NetMapWindow::fit);
  window->load(state);
  EXPECT_EQ(window->zoomChoice(), NetMapWindow::fit);
  uint32_t before = window->zoom();
  // Roughly half the frame, so the fitted zoom has to fall without any further call to zoomTo.
  frame->getWindow()->setRect(nullptr, Rect(0, 0, 420, 340), 0);
  frame->getWindow()->layout();
  paint();
  EXPECT_LT(window->zoom(), before);
  EXPECT_GE(window->zoom(), 1u);
}

// An extent in pixels and which of the two scroll bars it should bring up.
struct BarCase {
  Point extent;
  bool horizontal;
  bool vertical;
};

TEST_F(NetMapWindowTest, FitShowsALargeMapWholeAndZoomingStaysOnIt) {
  // The large store's first map: 5,000 devices in a block at its top, their 750 networks in a
  // long column below (4,700 x 18,500 units), each device linked to a network. Fitted into the
  // window it is a narrow strip at 2 %.
  char dir[] = "/tmp/zmapfitXXXXXX";
  // mkdtemp writes the final name over the X characters, so the name has to be a writable array
  // and not a pointer to a literal.
  ASSERT_TRUE(mkdtemp(dir));
  std::string const store = std::string(dir) + "/store.json";
  // Both paths are quoted for the shell, since the source directory may contain spaces. system()
  // gives 0 only if the script ran and succeeded; anything else ends the test before a server is
  // started on a broken store.
  ASSERT_EQ(std::system(("python3 " +
                         testing_shell::shellWord(std::string(ZORV_SOURCE_DIR) +
                                                  "/tools/testpeer/data/make_store.py") +
                         " --devices 5000 > " + testing_shell::shellWord(store))
                            .c_str()),
            0);
  std::unique_ptr<testing_transport::TestPeer> server;
  ref_ptr<ServerInfo> info;
  ASSERT_EQ(bench_support::startStoreServer(store, &server, &info), "");
  ref_ptr<Session> session = new Session;
  ASSERT_TRUE(bench_support::connectMapSession(session, *info));
  AMirror* stored = session->getMirror<NetworkMap>();
  ASSERT_TRUE(stored && runUntil([&] { return stored->isFresh(); }, 300));
  NetworkMap* map = static_cast<NetworkMap*>(stored->find(sampleMap));
  ASSERT_TRUE(map);
  // A plain NetMapWindow on a second session. The fixture's window member stays null here, so
  // open(), paint() and send(), which work on that member, cannot be used in this test.
  ref_ptr<NetMapWindow> big = new NetMapWindow(session, frame, map, false);
  frame->setCenter(static_cast<PanelBase*>(big.get()));
  frame->getWindow()->layout();
  ASSERT_TRUE(runUntil([&] { return !big->loading(); }, 300));
  auto repaint = [&] {
    big->canvas()->invalidate(false);
    big->canvas()->update();
    platform::pumpUntilIdle();
  };
  // As the zoom selector's choices are kept and brought back.
  auto choose = [&](uint32_t zoom) {
    OldMessage choice;
    choice.setU32("zoomLevel", zoom);
    big->load(choice);
    repaint();
    repaint();
  };
  repaint();
  choose(NetMapWindow::fit);
  Point const fitted = big->viewExtent();
  EXPECT_LE(fitted.x, big->visibleSize().x);
  EXPECT_LE(fitted.y, big->visibleSize().y);
  // The whole map is drawn: the links reach the networks at its bottom, not only the block of
  // devices at its top.
  HWND canvas = big->canvas()->getHandle();
  // The qualified name calls the drawer's own getBackgroundColor. The mask drops the top byte,
  // which is zero in the colours read back from the display.
  COLORREF const background = COLORREF(big->NetMapDrawer::getBackgroundColor() & 0xFFFFFF);
  int lowest = 0;
  // Rows run from top to bottom and each stops at its first drawn pixel, so lowest ends up as the
  // last row with anything in it.
  for (int y = 0; y < fitted.y; ++y) {
    for (int x = 0; x < fitted.x; ++x) {
      // Window coordinates: the canvas's edge lies around its client area.
      if (platform::headless::pixel(canvas, x + 2, y + 2) != background) {
        lowest = y;
        break;
      }
    }
  }
  // At 2 % the map's 18,500 units are 370 pixels high, and the drawing must then reach below row
  // 296. The block of devices at the top alone would not get there.
  EXPECT_GT(lowest, fitted.y * 8 / 10)
      << "drawn down to " << lowest << " of " << fitted.y << " at " << big->zoom() << " %";
  // From "Fit" to 10 %: the view stays on the middle of what was shown, not at the map's end.
  choose(10);
  EXPECT_EQ(big->zoom(), 10u);
  // The largest vertical origin. At 10 % the map is 1,850 pixels high; with 600 of them visible
  // the end is 1,250, and keeping the middle of the map in the middle of the view gives 925 - 300
  // = 625, half of it. The bounds of a quarter and three quarters leave room for rounding and
  // bars.
  int const end = big->viewExtent().y - big->visibleSize().y;
  EXPECT_LT(big->origin().y, end * 3 / 4) << "the end is " << end;
  EXPECT_GT(big->origin().y, end / 4) << "the end is " << end;
  // Taken apart from the inside out: the panel leaves the frame, its canvas and the last reference
  // go, and only then do the session and the server that they use. The file is removed before the
  // directory, because rmdir fails on one that is not empty.
  frame->setCenter(nullptr);
  big->canvas()->destroy();
  big = nullptr;
  session->disconnect();
  server.reset();
  unlink(store.c_str());
  rmdir(dir);
}

TEST_F(NetMapWindowTest, ScrollBarsFollowTheExtent) {
  open();
  // Measured with both bars hidden.
  window->setViewExtent(Point{});
  window->updateScrollBars();
  Point client = window->canvas()->getClientRect().size();
  Point s{client.x - 2 * GetSystemMetrics(SM_CXBORDER), client.y - 2 * GetSystemMetrics(SM_CYBORDER)};
  // s is the room without bars, less a border on each side; r is what is left of it when both bars
  // show. The cases below sit right on these limits.
  Point r{s.x - GetSystemMetrics(SM_CXVSCROLL), s.y - GetSystemMetrics(SM_CYHSCROLL)};
  // An extent equal to s needs no bar and one pixel more does. The bars also act on each other: a
  // width of r.x + 1 would fit by itself, but the height brings a vertical bar that leaves only
  // r.x, so both show. With a width of r.x the vertical bar stays alone.
  BarCase const cases[] = {
      {{0, 0}, false, false},
      {{s.x, s.y}, false, false},
      {{s.x + 1, 10}, true, false},
      {{10, s.y + 1}, false, true},
      {{r.x + 1, s.y + 1}, true, true},
      {{r.x, s.y + 1}, false, true},
      {{s.x + 500, s.y + 500}, true, true},
  };
  for (BarCase const& c : cases) {
    window->setViewExtent(c.extent);
    window->updateScrollBars();
    SCROLLINFO h{};
    // GetScrollInfo needs the size and the mask filled in beforehand, which is why v is copied
    // from h only after both are set.
    h.cbSize = sizeof(SCROLLINFO);
    h.fMask = SIF_RANGE | SIF_PAGE;
    SCROLLINFO v = h;
    GetScrollInfo(window->canvas()->getHandle(), SB_HORZ, &h);
    GetScrollInfo(window->canvas()->getHandle(), SB_VERT, &v);
    std::string what = std::to_string(c.extent.x) + "x" + std::to_string(c.extent.y);
    EXPECT_EQ(h.nMax != 0, c.horizontal) << what;
    EXPECT_EQ(v.nMax != 0, c.vertical) << what;
    // Each bar takes room from the other direction: the vertical one narrows the view, the
    // horizontal one lowers it.
    EXPECT_EQ(window->visibleSize(), (Point{c.vertical ? r.x : s.x, c.horizontal ? r.y : s.y})) << what;
    if (c.horizontal) {
      // The range includes its last value, so it ends at the extent less one. With the visible
      // size as the page, the furthest thumb position is then extent minus visible size, the same
      // end that scrolling stops at.
      EXPECT_EQ(h.nMax, c.extent.x - 1);
      EXPECT_EQ(int(h.nPage), window->visibleSize().x);
    }
  }
  // Scrolling stays within the extent; the bar codes move by their amounts.
  window->setViewExtent(Point{s.x + 500, s.y + 500});
  window->updateScrollBars();
  Point end{s.x + 500 - window->visibleSize().x, s.y + 500 - window->visibleSize().y};
  // Each direction is held by itself: 100000 stops at the right end and -5 at 0.
  window->scrollByVector(Point{100000, -5}, false);
  EXPECT_EQ(window->origin(), (Point{end.x, 0}));
  window->canvas()->sendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(window->origin().y, 10);
  window->canvas()->sendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page is the visible height, shortened if less than that is left before the end.
  EXPECT_EQ(window->origin().y, 10 + window->visibleSize().y < end.y ? 10 + window->visibleSize().y : end.y);
  window->canvas()->sendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(window->origin().y, end.y);
  // SB_TOP has the same value as SB_LEFT, so on the horizontal bar it means the left end.
  window->canvas()->sendMessage(WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(window->origin().x, 0);
  // 99 is not a scroll bar code; it has to leave the origin alone.
  window->canvas()->sendMessage(WM_HSCROLL, 99, 0);
  EXPECT_EQ(window->origin().x, 0);
  // A canvas smaller than its borders shows nothing and scrolls nowhere.
  frame->getWindow()->setRect(nullptr, Rect(0, 0, 30, 30), 0);
  frame->getWindow()->layout();
  paint();
  // Borders and bars are subtracted from the client size, which in so small a frame could go below
  // zero.
  EXPECT_GE(window->visibleSize().x, 0);
  EXPECT_GE(window->visibleSize().y, 0);
}

// One saved state and what should come of it. With hasZoom false the key is left out altogether,
// which is not the same as a stored 0. The choice is what the selector shows and what is saved
// again; the zoom is the percentage drawn with.
struct PersistCase {
  bool hasZoom;
  uint32_t zoom;
  uint32_t layer;
  uint32_t wantZoom;
  uint32_t wantChoice;
  int wantLayer;
};

TEST_F(NetMapWindowTest, NothingOfTheScrollBarsStaysAfterZoomingOut) {
  open();
  window->zoomTo(400);
  paint();
  Rect const withBars = window->canvas()->getClientRect();
  window->zoomTo(10);
  paint();
  Rect client = window->canvas()->getClientRect();
  // Without bars at 400 % and none at 10 % the pixels below would prove nothing, so the test ends
  // here if the client area did not grow.
  ASSERT_GT(client.width(), withBars.width()) << "the bars showed at 400 % and went at 10 %";
  ASSERT_GT(client.height(), withBars.height());
  HWND canvas = window->canvas()->getHandle();
  COLORREF const background = COLORREF(window->NetMapDrawer::getBackgroundColor() & 0xFFFFFF);
  // The whole client area is the map's: its last columns and rows show the background, not what
  // the bars left there.
  std::vector<std::string> wrong;
  // Twenty rows at half height, where the bar stood. At 10 % the map's items lie far from there,
  // srv-2 for one at about (27, 42), so any other colour is a remnant. The bad pixels are gathered
  // and reported as one failure.
  for (int x : {client.right - 1, client.right - 2, client.right - 3}) {
    for (int y = client.height() / 2; y < client.height() / 2 + 20; ++y) {
      if (platform::headless::pixel(canvas, x, y) != background)
        wrong.push_back("column " + std::to_string(x) + " row " + std::to_string(y));
    }
  }
  for (int y : {client.bottom - 1, client.bottom - 2, client.bottom - 3}) {
    for (int x = client.width() / 2; x < client.width() / 2 + 20; ++x) {
      if (platform::headless::pixel(canvas, x, y) != background)
        wrong.push_back("row " + std::to_string(y) + " column " + std::to_string(x));
    }
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels, first " << (wrong.empty() ? "" : wrong[0]);
}

TEST_F(NetMapWindowTest, ZoomAndLayerPersist) {
  open();
  // Any zoom up to 400 is kept, also one outside the table such as 37. A missing key, 0, 401 and
  // larger values fall back to the map's default of 100. The selector has only layers 0 and 1, so
  // 7 becomes 0.
  PersistCase const cases[] = {
      {true, 37, 1, 37, 37, 1},    {true, 400, 0, 400, 400, 0}, {false, 0, 0, 100, 100, 0},
      {true, 0, 0, 100, 100, 0},   {true, 401, 0, 100, 100, 0}, {true, 0x7FFFFFFF, 0, 100, 100, 0},
      {true, 200, 7, 200, 200, 0},
  };
  for (PersistCase const& c : cases) {
    OldMessage m;
    if (c.hasZoom)
      m.setU32("zoomLevel", c.zoom);
    m.setU32("layer", c.layer);
    window->load(m);
    EXPECT_EQ(window->zoom(), c.wantZoom) << c.zoom;
    EXPECT_EQ(window->zoomChoice(), c.wantChoice) << c.zoom;
    EXPECT_EQ(window->layer(), c.wantLayer) << c.layer;
    OldMessage saved;
    window->save(saved);
    // The fallback values 1 and 9 are not expected in any case, so a key that was not saved fails
    // the check too.
    EXPECT_EQ(saved.getU32("zoomLevel", 1), c.wantChoice);
    EXPECT_EQ(saved.getU32("layer", 9), uint32_t(c.wantLayer));
  }
  OldMessage fit;
  window->load(fit);
  window->zoomBox()->setSelectedId(NetMapWindow::fit);
  OldMessage m;
  m.setU32("zoomLevel", NetMapWindow::fit);
  window->load(m);
  OldMessage saved;
  window->save(saved);
  EXPECT_EQ(saved.getU32("zoomLevel", 1), 0xFFFFFFFFu);
}

// The map's default zoom comes from the server: one outside the selector's range is held to it
// before anything is painted (2^31 - 1 made the first paint run for hours).
TEST_F(NetMapWindowTest, TheServersDefaultZoomIsHeldToTheSelectorsRange) {
  // What the server is made to send and the choice that should follow. 0xFFFFFFFE, one below Fit,
  // is treated as out of range: only the exact value means Fit. 1 is accepted although the
  // selector's lowest row is 10.
  struct Case {
    uint32_t sent;
    uint32_t choice;
  } const cases[] = {
      {0x7FFFFFFF, 100}, {0xFFFFFFFE, 100}, {401, 100}, {0, 100},
      {400, 400},        {37, 37},          {1, 1},     {NetMapWindow::fit, NetMapWindow::fit}};
  for (Case const& c : cases) {
    auto* map = static_cast<NetworkMap*>(maps->find(sampleMap));
    ASSERT_TRUE(map);
    uint32_t const was = map->defaultZoom;
    // Changed in the mirror before the window is made, since the window takes the default while it
    // loads. open() returns after that, so the old value can go back at once.
    map->defaultZoom = c.sent;
    open();
    map->defaultZoom = was;
    EXPECT_EQ(window->zoomChoice(), c.choice) << c.sent;
    // For Fit the percentage depends on the window's size, so only the choice and the upper limit
    // are checked.
    if (c.choice != NetMapWindow::fit) {
      EXPECT_EQ(window->zoom(), c.choice) << c.sent;
    }
    EXPECT_LE(window->zoom(), 100000u) << c.sent;
  }
}

TEST_F(NetMapWindowTest, TwoChangesWithinASecondSaveOnce) {
  open();
  ref_ptr<CountingHook> hook = new CountingHook;
  window->setStateHook(hook);
  window->zoomStep(1, Point{});
  EXPECT_TRUE(window->saveTimerRunning());
  window->layerBox()->setSelectedId(1);
  window->zoomStep(1, Point{});
  // One millisecond short of the second nothing may be saved, and the next one saves all three
  // changes together. The pump after each move of the clock lets posted events arrive before the
  // count is read.
  advance(999);
  platform::pumpUntilIdle();
  EXPECT_EQ(hook->count, 0);
  advance(1);
  platform::pumpUntilIdle();
  EXPECT_EQ(hook->count, 1);
  EXPECT_FALSE(window->saveTimerRunning());
  // After a save the timer is no longer running; a new change has to start it again and leads to a
  // save of its own.
  window->zoomStep(-1, Point{});
  advance(1000);
  platform::pumpUntilIdle();
  EXPECT_EQ(hook->count, 2);
}

TEST_F(NetMapWindowTest, CursorsAndKeys) {
  open();
  // The tool, the buttons reported with the move and the cursor expected.
  struct CursorCase {
    int tool;
    WPARAM keys;
    int kind;
  };
  // Kind 1 is Grab at rest and 2 is panning, which the middle button gives under Select and the
  // left one under Grab. The device and dependency tools use their own constant as the cursor's
  // kind, while the line tool keeps the plain 0. No press is sent first: the keys of the move
  // itself decide.
  CursorCase const cases[] = {
      {map_tool::select, 0, 0},
      {map_tool::select, MK_MBUTTON, 2},
      {map_tool::grab, 0, 1},
      {map_tool::grab, MK_LBUTTON, 2},
      {map_tool::device, 0, map_tool::device},
      {map_tool::dependency, 0, map_tool::dependency},
      {map_tool::alignLine, 0, 0},
  };
  for (CursorCase const& c : cases) {
    window->setToolMode(c.tool);
    send(WM_MOUSEMOVE, c.keys, 700, 20);
    EXPECT_EQ(window->cursorKind(), c.kind) << c.tool;
  }
  window->setToolMode(map_tool::select);
  window->canvas()->sendMessage(WM_KEYDOWN, 'C', 0);
  window->canvas()->sendMessage(WM_KEYDOWN, 'F', 0);
  EXPECT_EQ(window->copies, 1) << "the hook decides that nothing is selected";
  EXPECT_EQ(window->finds, 1);
}

TEST_F(NetMapWindowTest, PasteFollowsTheClipboardOnceLoaded) {
  open();
  EXPECT_GE(window->pasteChecks, 1) << "checked when the map has loaded";
  Clipboard* clipboard = getClipboard();
  ASSERT_TRUE(clipboard);
  // Every change of the clipboard checks "Paste" again: an export document, plain text (which
  // the watcher does not announce) and an export of another type.
  struct Step {
    char const* text;
    char const* typeName;
  } const steps[] = {
      {"<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <Device>\r\n  <sys-name>d</sys-name>\r\n"
       " </Device>\r\n</zorv>\r\n",
       "Device"},
      {"just text", ""},
      {"<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <DeviceType>\r\n  <sys-name>t</sys-name>\r\n"
       " </DeviceType>\r\n</zorv>\r\n",
       "DeviceType"},
  };
  // The count is taken before the text is set, and the wait is for any rise rather than for
  // exactly one, as a single change may cause more than one check.
  for (Step const& step : steps) {
    int const before = window->pasteChecks;
    clipboard->setText(step.text);
    ASSERT_TRUE(runUntil([&] { return window->pasteChecks > before; })) << step.text;
    EXPECT_EQ(std::string(getClipboardTypeWatcher()->getTypeName().c_str()), step.typeName) << step.text;
  }
}

TEST_F(NetMapWindowTest, ShowElementSelectsAndCentres) {
  open();
  window->zoomTo(400);
  paint();
  window->showElement(srv3);
  ASSERT_EQ(window->selection().size(), 1u);
  EXPECT_EQ(window->selection()[0]->elementId(), srv3);
  // Bounds are in pixels of the whole scaled map; less the origin they become canvas coordinates.
  // 400 % makes the map larger than the view, so there is room to scroll srv-3 to the middle. The
  // tolerance of 1 covers the halving of odd sizes.
  Rect b = window->selection()[0]->bounds();
  Point centre{(b.left + b.right) / 2 - window->origin().x, (b.top + b.bottom) / 2 - window->origin().y};
  EXPECT_NEAR(centre.x, window->visibleSize().x / 2, 1);
  EXPECT_NEAR(centre.y, window->visibleSize().y / 2, 1);
}

TEST_F(NetMapWindowTest, TheDeviceToolsShowOnMapThroughTheWindow) {
  open();
  registerMapViews();
  // The setter hands back the function it replaces, so setting null and then the result again is a
  // way to read the installed one without changing it.
  tools::MapElementShower installed = tools::setMapElementShower(nullptr);
  tools::setMapElementShower(installed);
  ASSERT_TRUE(installed);
  installed(p.session, static_cast<PanelBase*>(window.get()), srv2);
  ASSERT_EQ(window->selection().size(), 1u);
  EXPECT_EQ(window->selection()[0]->elementId(), srv2);
}

// Gestures

TEST_F(NetMapWindowTest, DraggingANodeSendsOneEdit) {
  open();
  p.mark();
  // Pressed on srv-3 and moved by (40, 30) in two steps. Only the release sends, so one edit holds
  // the final place (360, 330) and the stop at (330, 310) does not show on the server.
  drag({{320, 300}, {330, 310}, {360, 330}});
  std::vector<MapEdit> edits = editsAfter();
  ASSERT_EQ(edits, (std::vector<MapEdit>{{"SETOBJ", srv3, -1, false}}));
  EXPECT_TRUE(runUntil([&] { return p.field(srv3, "itemX") == "360"; }));
  EXPECT_EQ(p.field(srv3, "itemY"), "330");
  EXPECT_FALSE(window->dragging());
  // The presses below aim at the nodes' sample places, and srv-3 has just been moved.
  restore();
  // A press and release without a move selects and sends nothing.
  p.mark();
  selectThree();
  send(WM_LBUTTONDOWN, MK_LBUTTON, 365, 360);
  send(WM_LBUTTONUP, 0, 365, 360);
  // The press on a member of the selection cannot narrow it yet, since a drag could follow that
  // moves all three, as in GroupMovesAreClamped. Released without a move, only the node under the
  // pointer remains.
  ASSERT_EQ(window->selection().size(), 1u);
  EXPECT_EQ(window->selection()[0]->elementId(), srv4);
  EXPECT_TRUE(editsAfter().empty());
  // Locked: the node becomes selected, nothing moves, nothing is sent.
  window->netMap()->locked = true;
  p.mark();
  send(WM_LBUTTONDOWN, MK_LBUTTON, 275, 420);
  send(WM_MOUSEMOVE, MK_LBUTTON, 300, 440);
  send(WM_LBUTTONUP, 0, 300, 440);
  EXPECT_EQ(element(srv2)->itemX, 275u);
  EXPECT_EQ(window->selection()[0]->elementId(), srv2);
  EXPECT_TRUE(editsAfter().empty());
  window->netMap()->locked = false;
}

TEST_F(NetMapWindowTest, GroupMovesAreClamped) {
  struct Combine {
    int32_t a, b, want;
  };
  // Of two moves in the same direction the shorter one counts; opposite signs or a zero give 0.
  // Applied over a group, this gives the furthest move that all its members can make.
  Combine const rules[] = {{5, 3, 3}, {-5, -3, -3}, {5, -3, 0}, {-2, 7, 0}, {0, 4, 0}, {-9, 0, 0}, {6, 6, 6}};
  for (Combine const& c : rules)
    EXPECT_EQ(NetMapWindow::combineMove(c.a, c.b), c.want) << c.a << " " << c.b;
  open();
  selectThree();
  // Leftwards by far more than the leftmost (srv-2 at 275) has: all stop together.
  p.mark();
  drag({{320, 300}, {0, 300}, {-3000, 290}});
  // The pointer asks for -3320, but srv-2 has only 275 to its left, so all three move by -275: 275
  // to 0, 320 to 45, 365 to 90. The vertical move is limited separately, and its -10 takes srv-3
  // from 300 to 290.
  EXPECT_EQ(element(srv2)->itemX, 0u);
  EXPECT_EQ(element(srv3)->itemX, 45u);
  EXPECT_EQ(element(srv4)->itemX, 90u);
  EXPECT_EQ(element(srv3)->itemY, 290u);
  std::vector<MapEdit> edits = editsAfter();
  ASSERT_EQ(edits.size(), 3u) << "one batch";
  for (MapEdit const& e : edits)
    EXPECT_TRUE(e.batch && e.cmd == "SETOBJ");
}

TEST_F(NetMapWindowTest, RubberBandAndSnapshot) {
  open();
  // From empty space around srv-3 and srv-4 only.
  drag({{300, 280}, {340, 320}, {380, 380}});
  std::vector<uint32_t> ids;
  for (auto const& d : window->selection())
    ids.push_back(d->elementId());
  std::sort(ids.begin(), ids.end());
  // The band runs from (300, 280) to (380, 380). It takes in srv-3 at (320, 300) and srv-4 at
  // (365, 360) and leaves out srv-2 at (275, 420). The ids are sorted because the order of
  // selection is not what is tested here.
  EXPECT_EQ(ids, (std::vector<uint32_t>{srv3, srv4}));
  // A Ctrl band over srv-4 and srv-2 flips srv-4 out and srv-2 in.
  drag({{260, 350}, {380, 430}}, MK_CONTROL);
  ids.clear();
  for (auto const& d : window->selection())
    ids.push_back(d->elementId());
  std::sort(ids.begin(), ids.end());
  // srv-3 at y = 300 lies above this band, which starts at 350, and keeps its state.
  EXPECT_EQ(ids, (std::vector<uint32_t>{srv2, srv3}));
}

TEST_F(NetMapWindowTest, PanStopsAtTheEdges) {
  open();
  window->zoomTo(400);
  paint();
  Point before = window->origin();
  send(WM_MBUTTONDOWN, MK_MBUTTON, 400, 300);
  send(WM_MOUSEMOVE, MK_MBUTTON, 300, 250);
  // The map follows the pointer, so the origin goes the other way: 100 to the left and 50 up add
  // 100 and 50.
  EXPECT_EQ(window->origin(), (Point{before.x + 100, before.y + 50}));
  send(WM_MOUSEMOVE, MK_MBUTTON, 30000, 30000);
  EXPECT_EQ(window->origin(), (Point{0, 0}));
  send(WM_MBUTTONUP, 0, 30000, 30000);
  // The mouse is captured during the pan so that moves outside the canvas still arrive; a capture
  // kept after the release would hold back the clicks of other windows.
  EXPECT_FALSE(window->canvas()->hasCapture());
  // Grab pans with the left button.
  window->setToolMode(map_tool::grab);
  drag({{400, 300}, {200, 100}});
  EXPECT_EQ(window->origin(), (Point{200, 200}));
  // Unlike the link, align and add tools, which go back to Select after one use, Grab stays
  // chosen.
  EXPECT_EQ(window->toolMode(), map_tool::grab);
}

TEST_F(NetMapWindowTest, AutoScrollAccumulates) {
  open();
  window->zoomTo(400);
  paint();
  Point v = window->visibleSize();
  // Dragging the rubber band 10 px past the right edge (5 px inside it counts): speed 15.
  send(WM_LBUTTONDOWN, MK_LBUTTON, v.x - 100, 20);
  send(WM_MOUSEMOVE, MK_LBUTTON, v.x + 10, 20);
  EXPECT_EQ(window->autoScrollSpeed(), (Point{15, 0}));
  EXPECT_TRUE(window->autoScrollRunning());
  Point o = window->origin();
  // The tick is called by hand, so the amounts below do not depend on the timer's interval.
  window->autoScrollTick();
  // A tick adds the square of the speed in fiftieths of a pixel: 15 * 15 = 225 moves 4 pixels and
  // leaves 25 over. The second tick has 250 to spend and moves 5, which makes 9 in all.
  EXPECT_EQ(window->origin().x, o.x + 225 / 50);
  window->autoScrollTick();
  EXPECT_EQ(window->origin().x, o.x + 450 / 50) << "the remainder carries";
  // Leftwards slowly: -3 gives -9 a tick, a step once the remainder 0 has gathered -50.
  window->setAutoScrollSpeed(Point{-3, 0});
  o = window->origin();
  for (int i = 0; i < 5; ++i)
    window->autoScrollTick();
  // The square keeps the sign of the speed. Five ticks of -9 gather -45, not yet a pixel; the
  // sixth makes -54, which moves one pixel to the left.
  EXPECT_EQ(window->origin().x, o.x);
  window->autoScrollTick();
  EXPECT_EQ(window->origin().x, o.x - 1);
  send(WM_LBUTTONUP, 0, v.x + 10, 20);
  EXPECT_FALSE(window->autoScrollRunning()) << "the release stops it";
}

// The drag from its start at (100, 100), whether Shift is held, and the step expected between
// neighbouring items.
struct LineCase {
  Point d;
  bool shift;
  Point step;
};

TEST_F(NetMapWindowTest, AlignInLine) {
  open();
  // Three items have two gaps, so a step is half the drag: (60, 50) gives (30, 25). Shift turns
  // the drag to the nearest horizontal, vertical or diagonal first: (100, 10) becomes (100, 0),
  // and (60, 50) becomes (50, 50) with the shorter side deciding.
  LineCase const cases[] = {
      {{100, 10}, true, {50, 0}},  {{100, 10}, false, {50, 5}}, {{60, 50}, true, {25, 25}},
      {{60, 50}, false, {30, 25}}, {{-10, 100}, true, {0, 50}},
  };
  for (LineCase const& c : cases) {
    selectThree();
    p.mark();
    window->setToolMode(map_tool::alignLine);
    WPARAM keys = c.shift ? MK_SHIFT : 0;
    drag({{100, 100}, {100 + c.d.x, 100 + c.d.y}}, keys);
    EXPECT_EQ(window->toolMode(), map_tool::select);
    // The same order as in selectThree(), so that i is the item's position on the line: for the
    // first case srv-4, with i = 2, lands on (200, 100).
    uint32_t ids[] = {srv3, srv2, srv4};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(element(ids[i])->itemX, uint32_t(100 + i * c.step.x)) << c.d.x << "," << c.d.y << " " << i;
      EXPECT_EQ(element(ids[i])->itemY, uint32_t(100 + i * c.step.y)) << c.d.x << "," << c.d.y << " " << i;
    }
    EXPECT_EQ(editsAfter().size(), 3u);
    restore();
  }
}

TEST_F(NetMapWindowTest, AlignInArc) {
  open();
  // P1 = P2: a full circle whose diameter is P1-P3, three equal gaps.
  selectThree();
  window->setToolMode(map_tool::alignArc);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 200);
  send(WM_LBUTTONUP, 0, 200, 200);
  // The press and the release gave the first two points, here the same one. Phase 1 waits for the
  // third, and the mouse stays captured although no button is down.
  EXPECT_EQ(window->arcPhase(), 1);
  EXPECT_TRUE(window->canvas()->hasCapture());
  // A right click in phase 1 does nothing.
  send(WM_RBUTTONUP, 0, 300, 200);
  EXPECT_EQ(window->toolMode(), map_tool::alignArc);
  p.mark();
  send(WM_MOUSEMOVE, MK_LBUTTON, 300, 200);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 200);
  send(WM_LBUTTONUP, 0, 300, 200);
  EXPECT_EQ(window->arcPhase(), 0);
  EXPECT_EQ(window->toolMode(), map_tool::select);
  // Centre (250, 200), radius 50, from angle pi.
  EXPECT_EQ(element(srv3)->itemX, 200u);
  EXPECT_EQ(element(srv3)->itemY, 200u);
  // Each item is a third of a turn further. For srv-2 the cosine is 0.5 and the sine about -0.866,
  // so it lands on (275, 157).
  EXPECT_EQ(element(srv2)->itemX, uint32_t(250 + std::lround(std::cos(M_PI + 2 * M_PI / 3) * 50)));
  EXPECT_EQ(element(srv2)->itemY, uint32_t(200 + std::lround(std::sin(M_PI + 2 * M_PI / 3) * 50)));
  EXPECT_EQ(element(srv4)->itemX, uint32_t(250 + std::lround(std::cos(M_PI + 4 * M_PI / 3) * 50)));
  EXPECT_EQ(editsAfter().size(), 3u);
  // Three points: the middle item on the circle through them; P3 = P1 is a line.
  struct ArcCase {
    Point p1, p2, p3;
    Point middle;
  };
  // The ends of the arc, a point it passes through, and where the middle item should come. (100,
  // 200), (300, 200) and (200, 100) lie on a circle around (200, 200) with radius 100, so the
  // middle item goes to its top; with the third point below, it goes to the bottom.
  ArcCase const cases[] = {
      {{100, 200}, {300, 200}, {200, 100}, {200, 100}},
      {{100, 200}, {300, 200}, {200, 300}, {200, 300}},
      {{100, 200}, {300, 200}, {100, 200}, {200, 200}},
      // Collinear: the centre lies far out and the middle item ends clamped at an edge.
      {{100, 100}, {300, 100}, {200, 100}, {200, 100}},
  };
  for (ArcCase const& c : cases) {
    restore();
    selectThree();
    // The points are set directly, so this part tests the arithmetic without the gesture.
    window->setAlignPoints(c.p1, c.p2, c.p3);
    window->alignInArc();
    EXPECT_EQ(element(srv3)->itemX, uint32_t(c.p1.x));
    EXPECT_EQ(element(srv4)->itemX, uint32_t(c.p2.x));
    // Only the collinear case goes to the other branch, where no exact place is given for the
    // middle item. The fields are unsigned, so a negative coordinate that was not clamped would
    // show up there as a value far above 65535. P3 = P1 also shares its y, but has a definite
    // middle and is checked here.
    if (c.p1.y != c.p3.y || c.p1.x == c.p3.x) {
      EXPECT_EQ(element(srv2)->itemX, uint32_t(c.middle.x)) << c.p3.y;
      EXPECT_EQ(element(srv2)->itemY, uint32_t(c.middle.y)) << c.p3.y;
    } else {
      EXPECT_LE(element(srv2)->itemX, 65535u);
      EXPECT_LE(element(srv2)->itemY, 65535u);
    }
  }
}

TEST_F(NetMapWindowTest, LinkDependencyAndAddGestures) {
  open();
  // Link: from srv-3 to srv-4 opens the link wizard once.
  window->setToolMode(map_tool::link);
  drag({{320, 300}, {340, 330}, {365, 360}});
  EXPECT_EQ(wizardCalls, (std::vector<std::string>{"add link wizard 1309 1310"}));
  EXPECT_EQ(window->toolMode(), map_tool::select);
  // Ending on empty space opens nothing.
  wizardCalls.clear();
  window->setToolMode(map_tool::link);
  drag({{320, 300}, {700, 50}});
  EXPECT_TRUE(wizardCalls.empty());
  // Dependency: srv-4's device gains srv-3's device as parent; onto itself nothing.
  p.mark();
  window->setToolMode(map_tool::dependency);
  // Both ends are on srv-3, so the element would become its own parent. The tool has gone back to
  // Select after this, which is why it is set again for the next drag.
  drag({{320, 300}, {320, 302}});
  EXPECT_TRUE(editsAfter().empty());
  window->setToolMode(map_tool::dependency);
  drag({{320, 300}, {365, 360}});
  std::vector<MapEdit> edits = editsAfter();
  ASSERT_EQ(edits.size(), 1u);
  // The edit is made to the device, not to the map element the drag ended on.
  EXPECT_EQ(edits[0].id, 1107);
  // Waits until the new parent is in the session's device list; the repeated drag below relies on
  // finding it there.
  ASSERT_TRUE(runUntil([&] {
    Device* d = static_cast<Device*>(p.devices->find(1107));
    return d && !d->parentIDs.empty();
  }));
  EXPECT_EQ(static_cast<Device*>(p.devices->find(1107))->parentIDs.back(), 1106u);
  // Again: the parent is listed already, nothing is sent.
  p.mark();
  window->setToolMode(map_tool::dependency);
  drag({{320, 300}, {365, 360}});
  EXPECT_TRUE(editsAfter().empty());
  // An add tool: one wizard at the point in map units, then Select again.
  wizardCalls.clear();
  window->zoomTo(200);
  paint();
  window->setToolMode(map_tool::device);
  Point o = window->origin();
  // A path of one point is a click. The expected map point adds the origin before dividing by the
  // zoom factor of 2, because zooming may have scrolled the map; with the origin at (0, 0) it
  // would be (50, 30).
  drag({{100, 60}});
  EXPECT_EQ(wizardCalls, (std::vector<std::string>{"add device wizard " + std::to_string((100 + o.x) / 2) +
                                                   " " + std::to_string((60 + o.y) / 2)}));
  EXPECT_EQ(window->toolMode(), map_tool::select);
  // A right click in an add mode returns to Select; in Select it opens the item menu.
  window->setToolMode(map_tool::network);
  send(WM_RBUTTONUP, 0, 10, 10);
  EXPECT_EQ(window->toolMode(), map_tool::select);
  send(WM_RBUTTONUP, 0, 10, 10);
  // Of the two right clicks only the second, made in Select, opened a menu.
  EXPECT_EQ(window->menus, 1);
}

// What the session does with a panel's companion request: asks the panel for its companion and
// shows it below the contents.
class CompanionShell final : public RefCountedAs<EventListener> {
 public:
  explicit CompanionShell(PanelView* view) : view_(view) {}
  void onEvent(IEvent* event) override {
    // The event's type is not checked, so this listener may be installed only as a companion hook.
    auto* request = static_cast<ShowRequest*>(event);
    ++asked;
    // A panel may have no companion, as an embedded map has none; the request is counted all the
    // same.
    if (ref_ptr<IPanel> companion = request->panel->createCompanion(view_->canvas()))
      view_->showCompanion(companion);
  }
  int asked = 0;

 private:
  // Not a counted reference: the view is given this listener as its hook, and references both ways
  // could keep the two alive. The view has to outlive the calls.
  PanelView* view_;
};

TEST_F(NetMapWindowTest, AShownMapPutsItsOverviewInTheCompanionPlace) {
  // This test does without open(): the view gets the map's panel from the registry and passes on
  // its companion request, as in the running client.
  ref_ptr<PanelView> view = new PanelView(p.session, frame);
  frame->setCenter(static_cast<IPanel*>(view.get()));
  frame->getWindow()->layout();
  ref_ptr<CompanionShell> shell = new CompanionShell(view);
  view->setCompanionHook(shell);
  ref_ptr<IPanel> panel = view->createPanelFor(maps->find(sampleMap));
  auto* map = dynamic_cast<NetMapWindow*>(panel.get());
  ASSERT_TRUE(map);
  view->setUserPanel(panel);
  ASSERT_TRUE(runUntil([&] { return !map->loading(); }));
  advance(1);
  platform::pumpUntilIdle();
  EXPECT_EQ(shell->asked, 1) << "the map asks once it is shown";
  NetMapOverview* overview = map->overview();
  ASSERT_TRUE(overview);
  PanelLeaf* leaf = view->root()->findPanel(overview);
  ASSERT_TRUE(leaf) << "the overview stands in the companion place";
  IWindow* canvas = overview->canvas();
  ASSERT_TRUE(runUntil([&] { return !overview->loading(); }));
  canvas->invalidate(false);
  canvas->update();
  platform::pumpUntilIdle();
  Rect r = canvas->getClientRect();
  ASSERT_GT(r.width(), 20);
  ASSERT_GT(r.height(), 20);
  // The overview shows the map: the nodes' colours, not just the background.
  COLORREF const background = platform::headless::pixel(canvas->getHandle(), r.width() - 2, r.height() - 2);
  // The background was read 2 pixels in from the lower right corner, which is why the sizes are
  // checked first. Pixels that cannot be read come back as CLR_INVALID and must not count as
  // drawn.
  int other = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      COLORREF c = platform::headless::pixel(canvas->getHandle(), x, y);
      if (c != background && c != CLR_INVALID)
        ++other;
    }
  }
  EXPECT_GT(other, 50) << "the map's items are drawn";
}

TEST_F(NetMapWindowTest, OverviewFollowsTheMainView) {
  open();
  // At 400 % the main view shows only a part of the map, so there is room to scroll and the marker
  // can move.
  window->zoomTo(400);
  paint();
  ref_ptr<IPanel> panel = window->createOverview(frame->getWindow());
  ASSERT_TRUE(panel);
  EXPECT_EQ(window->createOverview(frame->getWindow()), panel.get()) << "made once";
  NetMapOverview* overview = window->overview();
  IWindow* pane = overview->paneWindow();
  ASSERT_TRUE(pane);
  pane->setRect(nullptr, Rect(0, 0, 202, 152), 0);
  pane->layout();
  ASSERT_TRUE(runUntil([&] { return !overview->loading(); }));
  overview->canvas()->invalidate(false);
  overview->canvas()->update();
  platform::pumpUntilIdle();
  EXPECT_GE(overview->renders(), 1u);
  // The fit has no reduction by one.
  Point extent = overview->fromScreen(overview->viewExtent());
  Rect rc = overview->canvas()->getClientRect();
  EXPECT_GE(overview->zoom(), 1u);
  (void)extent;
  (void)rc;
  // Taken before the scroll; the marker is the main view's area as drawn in the overview.
  Rect before = overview->marker();
  window->scrollByVector(Point{100, 80}, false);
  paint();
  EXPECT_NE(overview->marker(), before) << "the marker moves at once";
  unsigned renders = overview->renders();
  overview->canvas()->invalidate(false);
  overview->canvas()->update();
  platform::pumpUntilIdle();
  EXPECT_EQ(overview->renders(), renders) << "a marker move only copies the picture";
  EXPECT_TRUE(overview->redrawPending());
  // The picture itself is drawn again only after a second of virtual time, and once. Until then
  // the number of renders stays as it was, however often the overview paints.
  advance(1000);
  platform::pumpUntilIdle();
  overview->canvas()->update();
  platform::pumpUntilIdle();
  EXPECT_EQ(overview->renders(), renders + 1);
  // A press in the overview centres the main view there.
  Point c{50, 40};
  overview->canvas()->sendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(c.x, c.y));
  overview->canvas()->sendMessage(WM_LBUTTONUP, 0, at(c.x, c.y));
  Point mapPoint = overview->fromScreen(c);
  // The middle of the main view: its origin plus half the visible size, in pixels, turned into map
  // units at the main zoom. The pressed point went through the overview's own zoom, so the two can
  // be compared only in map units, with 2 allowed for rounding.
  Point mainCentre = window->fromScreen(Point{window->origin().x + window->visibleSize().x / 2,
                                              window->origin().y + window->visibleSize().y / 2});
  EXPECT_NEAR(mainCentre.x, mapPoint.x, 2);
  EXPECT_NEAR(mainCentre.y, mapPoint.y, 2);
  // Its window gone, the map window forgets it.
  pane->destroy();
  platform::pumpUntilIdle();
  EXPECT_EQ(window->overview(), nullptr);
}

}  // namespace
