// The track bar and the track select with the chart font of a session against the test server:
// normalising (and the change event only when it had to change the value), page clicks, marker
// and bar drags with their limits, two markers on one spot, the wheel, a scale of one value that
// keeps the value, the page step, the scaled kind and the field labelled at both ends, and labels
// kept inside the window clear of their neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "drawing/AxisLabelLayout.h"
#include "drawing/Cairo.h"
#include "drawing/FontManager.h"
#include "drawing/ValueAxisLabelLayout.h"
#include "gui/value/TrackBar.h"
#include "gui/value/TrackSelect.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

// Track bars and track selects are built on a popup window, sent Win32 mouse messages, and checked
// by their value list and by the number of change events. The fixture supplies a connected session
// with a chart font; makeBar and makeSelect then size, fill and draw a control before they attach
// the counter. That order matters, because barX and selectX turn values into mouse positions with
// the scale of the last drawing. The later tests compare pixels, read from the window or from
// cairo images the control draws into. A bar's value is {minimum, maximum, low, high, step}, a
// select's is {minimum, maximum, value, step}.
std::string const trackFontDir = "/usr/share/fonts/truetype/dejavu/";

// Counts the change events of a control.
class FireCounter : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { ++fired; }
  int fired = 0;
};

// One bar or select at a time is the control under test. The makers overwrite unit_, so after
// makeSelect the position helper for the bar no longer has a matching unit.
class TrackTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    registerObjectTypes();
    // The peer is built here and not as a plain member, so that its session starts after the base
    // fixture is up and TearDown can end it before the base goes down.
    peer_.emplace();
    ASSERT_TRUE(peer_->ready());
    peer_->connect();
    ASSERT_TRUE(peer_->runUntilState(2));
    ASSERT_NE(peer_->session->getConfig(), nullptr);
    // The fonts have to be in the session before a control is made, as the makers derive unit_
    // from the control's preferred size right after constructing it.
    peer_->session->setFontManager(ref_ptr<FontManager>(new FontManager(vector<string>{
        (trackFontDir + "DejaVuSans.ttf").c_str(), (trackFontDir + "DejaVuSans-Bold.ttf").c_str()})));
    host_ = widget("host");
    ASSERT_TRUE(host_->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
    host_->window->setRect(nullptr, Rect(0, 0, 500, 200), 0);
    counter_ = new FireCounter;
  }
  void TearDown() override {
    // The references are dropped first, then the host window goes, and the loop is drained while
    // the session still exists. Resetting the peer earlier would leave queued work to run without
    // the session the controls were given.
    bar_ = nullptr;
    select_ = nullptr;
    host_->window->destroy();
    platform::pumpUntilIdle();
    peer_.reset();
    guitest::GuiTest::TearDown();
  }
  // The pointer is borrowed from the peer and is good until TearDown resets it.
  Session* session() { return peer_->session.get(); }

  // A track bar 300 pixels wide over a plain number axis, drawn once so that the mouse has a
  // scale to convert with.
  TrackBar* makeBar(vector<double> value) {
    bar_ =
        new TrackBar(host_->window,
                     ref_ptr<AxisLabelLayout>(new ValueAxisLabelLayout("", false, false, false)), session());
    // The layout unit is recovered from the preferred width, 20 units for a bar against 12 for a
    // select. Mouse rows and the margin left of the scale are expressed in it, so the tests do not
    // depend on the font's pixel size.
    unit_ = bar_->getPreferredSize(0, 0).x / 20;
    bar_->getWindow()->setRect(nullptr, Rect(0, 0, 300, bar_->getPreferredSize(0, 0).y), 0);
    bar_->setValue(&value);
    platform::pumpUntilIdle();
    // The counter is attached after the starting value is set, so an event from normalising that
    // value is not counted.
    bar_->changeEvent()->addListener(counter_);
    return bar_;
  }
  TrackSelect* makeSelect(vector<double> value, bool showValue) {
    select_ = new TrackSelect(host_->window,
                              ref_ptr<AxisLabelLayout>(new ValueAxisLabelLayout("", false, false, false)),
                              session(), showValue);
    unit_ = select_->getPreferredSize(0, 0).x / 12;
    select_->getWindow()->setRect(nullptr, Rect(0, 100, 300, 100 + select_->getPreferredSize(0, 0).y), 0);
    // As in makeBar, the value is set and the loop run before anything asks for positions: selectX
    // needs the scale of a finished drawing.
    select_->setValue(&value);
    platform::pumpUntilIdle();
    select_->changeEvent()->addListener(counter_);
    return select_;
  }
  // Where a value is drawn on the bar's scale.
  int barX(double v) { return unit_ + int(std::trunc((v - bar_->drawnMin()) * bar_->drawnScale())); }
  // The offset is cut to a whole pixel. With a unit of 12, a minimum of 0 and a scale of 0.25
  // pixels per step, the value 333 lies at 12 + trunc(83.25) = 95. After a change of range or
  // width the control must be drawn again before this is right.
  int selectX(double v) { return unit_ + int(std::trunc((v - select_->drawnMin()) * select_->drawnScale())); }
  // SendMessageW returns after the window has handled the message, so a test can check the value
  // at once without running the loop. The coordinates are packed into 16 bits each: an x of -50
  // travels as 0xFFCE and has to be read back as signed.
  void send(Window* window, UINT msg, WPARAM wParam, Point p) {
    SendMessageW(window->getHandle(), msg, wParam, MAKELPARAM(p.x, p.y));
  }
  // One move takes the pointer straight to the target, so limits are met in a single jump. The
  // release carries 0 because the button is no longer down by then.
  void drag(Window* window, Point from, Point to) {
    send(window, WM_LBUTTONDOWN, MK_LBUTTON, from);
    send(window, WM_MOUSEMOVE, MK_LBUTTON, to);
    send(window, WM_LBUTTONUP, 0, to);
  }
  void wheel(Window* window, int delta) {
    // The turn travels as a signed 16-bit number in the high word: -120 becomes 0xFF88. Going
    // through int16_t and uint16_t keeps the sign bits from spilling past that word.
    SendMessageW(window->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(delta))), 0);
  }

  // Optional, so its lifetime can be set by SetUp and TearDown and not by the fixture object.
  std::optional<testing_session::SessionPeer> peer_;
  guitest::TestWidget* host_ = nullptr;
  ref_ptr<TrackBar> bar_;
  ref_ptr<TrackSelect> select_;
  ref_ptr<FireCounter> counter_;
  int unit_ = 0;
};

using Values = std::vector<double>;

// The controls take the program's own vector type, while the tables and the gtest comparisons use
// std::vector; this function and the next convert between the two.
Values valuesOf(vector<double> const& v) {
  return Values(v.begin(), v.end());
}

vector<double> vectorOf(Values const& v) {
  vector<double> out;
  for (double d : v)
    out.push_back(d);
  return out;
}

TEST_F(TrackTest, TheTrackBarNormalisesAndFiresOnlyWhenItHadTo) {
  // The expected list is what getValue returns after setValue. In the inverted case the maximum 1
  // is raised to the minimum 5, low and high follow to 5, and the step 0 becomes 1.
  struct Case {
    const char* what;
    Values given;
    Values shown;
    bool fires;
  } cases[] = {
      {"padded", {0, 10, 2, 5}, {0, 10, 2, 5, 1}, true},
      {"already normal", {0, 10, 2, 5, 1}, {0, 10, 2, 5, 1}, false},
      {"low above high: high raised, nothing brought under the maximum",
       {0, 10, 12, 5, 1},
       {0, 10, 12, 12, 1},
       true},
      {"an inverted scale collapses; the extra element stays", {5, 1, 0, 0, 0, 7}, {5, 5, 5, 5, 1, 7}, true},
      {"empty", {}, {0, 0, 0, 0, 1}, true},
  };
  makeBar(vector<double>{0, 10, 0, 10, 1});
  for (Case const& c : cases) {
    // The count is cleared for each case, so a case is judged by its own setValue alone. The
    // already normal list must stay silent although it differs from what the bar held before.
    counter_->fired = 0;
    vector<double> given = vectorOf(c.given);
    bar_->setValue(&given);
    vector<double> out;
    bar_->getValue(&out);
    EXPECT_EQ(valuesOf(out), c.shown) << c.what;
    EXPECT_EQ(counter_->fired, c.fires ? 1 : 0) << c.what;
  }
  // A null label layout is enough here, since the value is read without drawing the bar.
  ref_ptr<TrackBar> fresh = new TrackBar(host_->window, nullptr, session());
  EXPECT_EQ(valuesOf(fresh->value()), (Values{0, 0, 0, 0, 1})) << "a new track bar";
  fresh->getWindow()->destroy();
}

TEST_F(TrackTest, TheTrackBarPagesDragsAndTurnsWithinItsScale) {
  makeBar(vector<double>{0, 10, 2, 4, 1});
  ASSERT_GT(unit_, 4);
  // More than ten pixels per value keep the whole-pixel rounding of barX well below one step, so a
  // drag to barX(9) cannot land on a neighbouring value.
  ASSERT_GT(bar_->drawnScale(), 10.0);
  // The row u + 1 hits the markers, while band, two and a half units down, hits the bar between
  // them and the space beside it.
  int u = unit_, band = 2 * u + u / 2 + 1;
  Window* w = bar_->getWindow();
  // The actions are stored as functions so that barX is worked out when the case runs, after its
  // start value has been drawn.
  struct Case {
    const char* what;
    Values start;
    std::function<void()> act;
    Values end;
    int fires;
  } cases[] = {
      {"a click right of the bar pages right",
       {0, 10, 2, 4, 1},
       [&] {
         // A page is as long as the bar itself: 2..4 is two wide and moves to 4..6.
         send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{barX(4) + 12, band});
       },
       {0, 10, 4, 6, 1},
       1},
      {"at the maximum a page right stays, and still fires",
       {0, 10, 8, 10, 1},
       [&] {
         send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{barX(10) + 8, band});
       },
       {0, 10, 8, 10, 1},
       1},
      {"a click left of the bar pages left, held at the minimum",
       {0, 10, 1, 4, 1},
       [&] {
         // The bar 1..4 is three wide, so a full page would give -2..1. It is held at 0 and keeps
         // its width, which gives 0..3 and not a bar squeezed to 0..1.
         send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{2, band});
       },
       {0, 10, 0, 3, 1},
       1},
      {"markers on one spot in the upper half: the low one is dragged",
       {0, 10, 7, 7, 1},
       [&] {
         // The spot 7 is above the middle of 0..10, so the low marker is taken, and moving it to 9
         // pushes the high one along. Were the high one taken at the upper end, the two could not
         // be parted: to the left it drags the low one with it, and to the right the scale ends.
         drag(w, Point{barX(7), u + 1}, Point{barX(9), u + 1});
       },
       {0, 10, 9, 9, 1},
       1},
      {"markers on one spot in the lower half: the high one is dragged",
       {0, 10, 3, 3, 1},
       [&] {
         // The mirror case: 3 is below the middle, so the high marker is taken and carries the low
         // one down to 1.
         drag(w, Point{barX(3), u + 1}, Point{barX(1), u + 1});
       },
       {0, 10, 1, 1, 1},
       1},
      {"the high marker dragged below the low one pulls it along",
       {0, 10, 4, 8, 1},
       [&] {
         drag(w, Point{barX(8), u + 1}, Point{barX(2), u + 1});
       },
       {0, 10, 2, 2, 1},
       1},
      {"the bar dragged past the maximum stops there",
       {0, 10, 2, 4, 1},
       [&] {
         // The target lies beyond the window's right edge. The bar's width of 2 survives the
         // limit, so it ends at 8..10.
         drag(w, Point{barX(3), band}, Point{barX(3) + 300, band});
       },
       {0, 10, 8, 10, 1},
       1},
      {"a wheel notch toward the user moves one step up, without an event",
       {0, 10, 2, 4, 1},
       [&] { wheel(w, -120); },
       {0, 10, 3, 5, 1},
       0},
      {"at the maximum the wheel stops", {0, 10, 8, 10, 1}, [&] { wheel(w, -120); }, {0, 10, 8, 10, 1}, 0},
      {"a notch away from the user moves down",
       {0, 10, 8, 10, 1},
       [&] { wheel(w, 240); },
       {0, 10, 6, 8, 1},
       0},
  };
  for (Case const& c : cases) {
    vector<double> start = vectorOf(c.start);
    // The start value is set and drawn before the count is cleared, so that only the action's own
    // events are counted.
    bar_->setValue(&start);
    platform::pumpUntilIdle();
    counter_->fired = 0;
    c.act();
    // The page clicks leave the button down, and without this release the next case would begin in
    // the middle of a press. After a drag it is a second release, which must change neither the
    // value nor the count.
    send(w, WM_LBUTTONUP, 0, Point{0, 0});
    EXPECT_EQ(valuesOf(bar_->value()), c.end) << c.what;
    EXPECT_EQ(counter_->fired, c.fires) << c.what;
  }
  // Disabled: clicks do nothing; the wheel still turns.
  vector<double> start{0, 10, 2, 4, 1};
  bar_->setValue(&start);
  // The click below must leave 2..4 untouched, because the wheel check after it starts from that
  // same value and expects 3..5.
  bar_->setEnabled(false);
  send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{barX(4) + 12, band});
  EXPECT_EQ(valuesOf(bar_->value()), (Values{0, 10, 2, 4, 1}));
  wheel(w, -120);
  EXPECT_EQ(valuesOf(bar_->value()), (Values{0, 10, 3, 5, 1}));
}

TEST_F(TrackTest, AScaleOfOneValueKeepsTheValueWhileDragged) {
  for (bool select : {false, true}) {
    if (select) {
      // With the minimum equal to the maximum the scale spans nothing, so turning a pixel back
      // into a value has no span to divide by. The drag must still give 5 and not an infinite or
      // undefined number.
      makeSelect(vector<double>{5, 5, 5, 1}, false);
      drag(select_->getWindow(), Point{unit_, select_->trackOffset() - 1},
           Point{200, select_->trackOffset() - 1});
      EXPECT_EQ(valuesOf(select_->value()), (Values{5, 5, 5, 1}));
    } else {
      makeBar(vector<double>{5, 5, 5, 5, 1});
      drag(bar_->getWindow(), Point{unit_, unit_ + 1}, Point{200, unit_ + 1});
      EXPECT_EQ(valuesOf(bar_->value()), (Values{5, 5, 5, 5, 1}));
    }
  }
}

TEST_F(TrackTest, TheTrackSelectNormalisesPagesAndDrags) {
  ref_ptr<TrackSelect> fresh = new TrackSelect(host_->window, nullptr, session(), false);
  EXPECT_EQ(valuesOf(fresh->value()), (Values{0, 0, 0, 1}));
  fresh->getWindow()->destroy();

  // The expected pages fit a fifth of the range rounded to whole steps. For 0..10 in steps of 3
  // the fifth is 2, nearest to one step, so 3; for 0..2 in steps of 1 it is 0.4, which rounds to
  // 0.
  struct Step {
    Values range;
    double page;
  } steps[] = {{{0, 100, 0, 1}, 20}, {{0, 10, 0, 3}, 3}, {{0, 2, 0, 1}, 0}, {{0, 1000, 0, 10}, 200}};
  for (Step const& s : steps)
    EXPECT_EQ(TrackSelect::pageStep(vectorOf(s.range)), s.page);

  makeSelect(vector<double>{0, 100, 50, 1}, false);
  counter_->fired = 0;
  // Unlike the bar, which leaves a low marker of 12 above a maximum of 10, the select brings 15
  // down to 10 and reports the change.
  vector<double> outside{0, 10, 15, 1};
  select_->setValue(&outside);
  EXPECT_EQ(valuesOf(select_->value()), (Values{0, 10, 10, 1}));
  EXPECT_EQ(counter_->fired, 1);

  vector<double> start{0, 100, 50, 1};
  select_->setValue(&start);
  platform::pumpUntilIdle();
  Window* w = select_->getWindow();
  int t = select_->trackOffset();
  counter_->fired = 0;
  // The marker reaches half a unit to either side of its column, so a whole unit and 5 pixels more
  // is clear of it and the press counts as a page: 50 + 20 = 70. The next press, near the left
  // edge, pages back to 50.
  send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{selectX(50) + unit_ + 5, t});
  EXPECT_EQ(select_->value()[2], 70);
  send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{2, t});
  EXPECT_EQ(select_->value()[2], 50);
  EXPECT_EQ(counter_->fired, 2);
  // One row above the track the press takes hold of the marker. The scale from the earlier drawing
  // still serves here, since the range has not changed since.
  drag(w, Point{selectX(50), t - 1}, Point{selectX(80), t - 1});
  EXPECT_EQ(select_->value()[2], 80);
  drag(w, Point{selectX(80), t - 1}, Point{-50, t - 1});
  EXPECT_EQ(select_->value()[2], 0) << "held at the minimum";
  wheel(w, -120);
  EXPECT_EQ(select_->value()[2], 1);
  // Three notches down from 1 would give -2; the value is held at 0.
  wheel(w, 360);
  EXPECT_EQ(select_->value()[2], 0);

  // With the value shown the control is one unit taller.
  ref_ptr<TrackSelect> plain = new TrackSelect(host_->window, nullptr, session(), false);
  ref_ptr<TrackSelect> shown = new TrackSelect(host_->window, nullptr, session(), true);
  EXPECT_EQ(shown->getPreferredSize(0, 0).y - plain->getPreferredSize(0, 0).y, unit_);
  plain->getWindow()->destroy();
  shown->getWindow()->destroy();
}

// The columns of one row of a shown window whose colour is not the face colour.
std::vector<int> markedColumns(HWND window, int width, int row) {
  // The columns are gathered from left to right, so the first and last entries are the outer edges
  // of whatever is drawn in that row.
  std::vector<int> columns;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int x = 0; x < width; ++x) {
    if (platform::headless::pixel(window, x, row) != face)
      columns.push_back(x);
  }
  return columns;
}

TEST_F(TrackTest, TheTrackSelectsMarkerStandsWhereItsValueIs) {
  makeSelect(vector<double>{0, 1000, 0, 1}, false);
  HWND window = select_->getWindow()->getHandle();
  Window* w = select_->getWindow();
  int t = select_->trackOffset(), h = unit_ / 2;
  // The edges are checked to within a pixel, which says little about a marker only a pixel or two
  // wide to each side.
  ASSERT_GE(h, 3);
  // Two rows above the marker's shoulder nothing but the marker's two sides is drawn: the marker
  // spans the unit around its value's column.
  auto expectMarkerAt = [&](int column, std::string const& what) {
    std::vector<int> marked = markedColumns(window, 300, t - 2);
    ASSERT_FALSE(marked.empty()) << what;
    EXPECT_NEAR(marked.front(), column - h, 1) << what;
    EXPECT_NEAR(marked.back(), column + h, 1) << what;
  };
  // Both ends, their direct neighbours and values that fall between pixels are tried. A step of 1
  // is about a quarter of a pixel, so 0 and 1 share a column.
  for (double v : {0.0, 1.0, 250.0, 333.0, 500.0, 999.0, 1000.0}) {
    vector<double> value{0, 1000, v, 1};
    select_->setValue(&value);
    platform::pumpUntilIdle();
    expectMarkerAt(selectX(v), "value " + std::to_string(v));
  }
  // Dragged by the mouse in small steps and painted at each, the marker follows the mouse.
  vector<double> start{0, 1000, 500, 1};
  select_->setValue(&start);
  platform::pumpUntilIdle();
  int x = selectX(500);
  send(w, WM_LBUTTONDOWN, MK_LBUTTON, Point{x, t - 1});
  // Single pixels, a longer jump, a reversal and a stop near the left end: the old marker must be
  // gone from the row after each move, or the outermost marked columns would be too far apart.
  for (int to : {x + 1, x + 2, x + 7, x + 30, x + 31, x - 40, x - 41, unit_ + 3}) {
    send(w, WM_MOUSEMOVE, MK_LBUTTON, Point{to, t - 1});
    // Paints the pending area now, so that each move gets a frame of its own and is not merged
    // with the next.
    UpdateWindow(window);
    // The value snaps to whole steps of 1, of which a pixel holds about four.
    EXPECT_NEAR(selectX(select_->value()[2]), to, 1);
    expectMarkerAt(selectX(select_->value()[2]), "dragged to " + std::to_string(to));
  }
  send(w, WM_LBUTTONUP, 0, Point{unit_ + 3, t - 1});
}

// A paint draws a drag's frames from the scale and the marker it kept; each must show what the
// whole drawing of the same value shows, pixel for pixel, also after the range, the width or a
// drawing of another size changed what the labels were laid out for.
TEST_F(TrackTest, APaintedTrackSelectShowsWhatItsWholeDrawingShows) {
  makeSelect(vector<double>{0, 1000, 0, 1}, true);
  HWND window = select_->getWindow()->getHandle();
  int height = select_->getPreferredSize(0, 0).y;
  // The order of the steps matters, since a paint may reuse what the step before left behind. Runs
  // with one range and width move just the marker; between them the range or the width changes.
  // The last two values differ by 1 in a billion, far less than a pixel.
  struct Step {
    Values value;
    int width;
  } const steps[] = {
      {{0, 1000, 0, 1}, 300},        {{0, 1000, 1, 1}, 300},    {{0, 1000, 500, 1}, 300},
      {{0, 1000, 503, 1}, 300},      {{0, 1000, 510, 1}, 300},  {{0, 1000, 1000, 1}, 300},
      {{0, 50, 25, 1}, 300},         {{0, 50, 26, 1}, 300},     {{0, 50, 26, 1}, 240},
      {{0, 50, 30, 1}, 240},         {{-3, 17, 0.5, 0.5}, 240}, {{-3, 17, 17, 0.5}, 240},
      {{-3, 17, -3, 0.5}, 240},      {{5, 5, 5, 1}, 240},       {{0, 1e9, 123456789, 1}, 300},
      {{0, 1e9, 123456790, 1}, 300},
  };
  for (Step const& step : steps) {
    std::string what = "value " + std::to_string(step.value[2]) + " of " + std::to_string(step.value[0]) +
                       ".." + std::to_string(step.value[1]) + ", width " + std::to_string(step.width);
    select_->getWindow()->setRect(nullptr, Rect(0, 100, step.width, 100 + height), 0);
    vector<double> value = vectorOf(step.value);
    select_->setValue(&value);
    platform::pumpUntilIdle();

    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, step.width, height);
    cairo_t* cr = createCairo(whole);
    // Drawing into a fresh image has no earlier frame to build on, which makes it the reference
    // for the window's pixels.
    select_->draw(cr, Point{step.width, height});
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(whole);
    unsigned char const* data = cairo_image_surface_get_data(whole);
    int stride = cairo_image_surface_get_stride(whole);
    int differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < step.width; ++x) {
        // Rows are found by the stride, which may be longer than the width. The mask drops the
        // unused top byte of an RGB24 pixel. A COLORREF has red in its lowest byte, so the
        // window's pixel is put together anew: pure red is 0x0000FF there and 0xFF0000 in the
        // image.
        uint32_t drawn = reinterpret_cast<uint32_t const*>(data + size_t(y) * size_t(stride))[x] & 0xFFFFFF;
        COLORREF shown = platform::headless::pixel(window, x, y);
        if (drawn ==
            ((uint32_t(GetRValue(shown)) << 16) | (uint32_t(GetGValue(shown)) << 8) | GetBValue(shown)))
          continue;
        // The count shows how much differs, and the first position is kept for the failure
        // message.
        if (differing++ == 0)
          first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    cairo_surface_destroy(whole);
    EXPECT_EQ(differing, 0) << what << ": first at " << first;

    // A drawing of another size in between, as a picture saved to a file would be.
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 90, height);
    cairo_t* smallCr = createCairo(small);
    // This leaves the control laid out for a width of 90, so the next step's paint fails if it
    // trusts that layout without comparing sizes.
    select_->draw(smallCr, Point{90, height});
    cairo_destroy(smallCr);
    cairo_surface_destroy(small);
  }
}

// The columns that hold ink in the label rows of a track select drawn with these labels at the
// positions 0, 1, ... (an empty label after the last), the marker at the far end.
std::vector<int> labelInk(guitest::TestWidget* host, Session* session, std::vector<char const*> const& texts,
                          int width) {
  ref_ptr<ExplicitAxisLabelLayout> labels = new ExplicitAxisLabelLayout;
  for (size_t i = 0; i < texts.size(); ++i)
    labels->setLabel(double(i), texts[i]);
  // The extra position without a text gives the marker a place at the far right, away from the
  // first label that the callers measure.
  labels->setLabel(double(texts.size()), "");
  ref_ptr<TrackSelect> select = new TrackSelect(host->window, labels, session, true);
  int height = select->getPreferredSize(0, 0).y, unit = select->getPreferredSize(0, 0).x / 12;
  select->getWindow()->setRect(nullptr, Rect(0, 0, width, height), 0);
  vector<double> value{0, double(texts.size()), double(texts.size()), 1};  // range, value, step
  select->setValue(&value);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  select->draw(cr, Point{width, height});
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  unsigned char const* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  auto at = [&](int x, int y) {
    return reinterpret_cast<uint32_t const*>(data + size_t(y) * size_t(stride))[x];
  };
  // The bottom left pixel is taken as the background colour, which holds as long as no label
  // reaches into that corner.
  uint32_t ground = at(0, height - 1);
  std::vector<int> ink;
  for (int x = 0; x < width; ++x) {
    // The search starts below the third unit, past the rows of the marker and the track. One
    // differing pixel is enough, so a column is entered once.
    for (int y = 3 * unit + 1; y < height; ++y) {
      if (at(x, y) != ground) {
        ink.push_back(x);
        break;
      }
    }
  }
  cairo_surface_destroy(surface);
  // The caller makes two of these selects for each of 31 widths on the same host, so the window is
  // destroyed before returning.
  select->getWindow()->destroy();
  return ink;
}

// The width of the first run of ink whose columns lie less than a few pixels apart: the first
// label's text as drawn.
int firstWord(std::vector<int> const& ink) {
  // Columns less than 4 apart belong together, which bridges the gaps between letters. For ink at
  // 10, 11, 14 and 20 the run ends at 14 and the width is 5. With no ink the loop does not start
  // and the result is 0.
  size_t i = 1;
  while (i < ink.size() && ink[i] - ink[i - 1] < 4)
    ++i;
  return ink.empty() ? 0 : ink[i - 1] - ink[0] + 1;
}

TEST_F(TrackTest, LabelsKeptInsideTheWindowDoNotRunIntoTheirNeighbours) {
  // The bandwidth test's speeds: "unlimited", pushed right to stay inside the window, once stood
  // against the next label drawn ("unlimited512k").
  std::vector<char const*> const speeds = {"unlimited", "64k", "128k", "256k", "512k", "1M",
                                           "2M",        "5M",  "10M",  "20M",  "50M",  "100M"};
  for (int width = 120; width <= 420; width += 10) {
    // The word drawn without neighbours gives the true width. A label that comes within 4 columns
    // of it lengthens the first run and makes the comparison fail.
    int alone = firstWord(labelInk(host_, session(), {"unlimited"}, width));
    // Rules out a false match, as two drawings without any ink would both measure 0.
    ASSERT_GT(alone, 20) << width;
    EXPECT_EQ(firstWord(labelInk(host_, session(), speeds, width)), alone) << "width " << width;
  }
}

TEST_F(TrackTest, TheScaledKindAndTheFieldLabelledAtBothEnds) {
  ref_ptr<ScaledTrackSelect> scaled = new ScaledTrackSelect(
      host_->window, ref_ptr<AxisLabelLayout>(new ValueAxisLabelLayout("", false, false, false)), session(),
      false, 1, 100, 1);
  scaled->changeEvent()->addListener(counter_);
  uint32_t v = 250;
  // This kind takes and returns a plain uint32_t and holds it to its range of 1 to 100, so 250
  // comes back as 100 with one event, while 40 passes unchanged and silently.
  scaled->setValue(&v);
  EXPECT_EQ(counter_->fired, 1);
  uint32_t out = 0;
  scaled->getValue(&out);
  EXPECT_EQ(out, 100u);
  v = 40;
  counter_->fired = 0;
  scaled->setValue(&v);
  scaled->getValue(&out);
  EXPECT_EQ(out, 40u);
  EXPECT_EQ(counter_->fired, 0);
  scaled->getWindow()->destroy();

  uint32_t zoom = 500;
  ref_ptr<TrackSelectField> field = createTrackSelectField("Zoom", &zoom, session(), 0, 1000, "less", "more");
  ref_ptr<ValueControl> control = field->createControl(host_->window);
  auto* slider = static_cast<ScaledTrackSelect*>(control.get());
  slider->getWindow()->setRect(nullptr, Rect(0, 0, 300, slider->getPreferredSize(0, 0).y), 0);
  slider->setValue(&zoom);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 60);
  cairo_t* cr = cairo_create(surface);
  // The labels are read after a whole drawing, so tick labels added for the scale between the ends
  // would raise the count above 2.
  slider->draw(cr, Point{300, 60});
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  AxisLabelLayout* labels = slider->labelLayout();
  ASSERT_EQ(labels->getCount(), 2u) << "both ends, and nothing between them";
  EXPECT_EQ(labels->getLabel(0).value, 0);
  EXPECT_EQ(std::string(labels->getLabel(0).text.c_str()), "less");
  EXPECT_EQ(labels->getLabel(1).value, 1000);
  EXPECT_EQ(std::string(labels->getLabel(1).text.c_str()), "more");
  out = 0;
  slider->getValue(&out);
  EXPECT_EQ(out, 500u) << "the field's value itself is not among the labels";
  slider->getWindow()->destroy();
}

}  // namespace
