// The schedule grid and editor on the headless display, driven by injected mouse input: cells,
// day and hour headings, drags that move back, presses outside the cells, the disabled grid,
// "Reset", the masks' length and high bits, the painted cells, and drags whose repaints of the
// toggled cells alone leave the same pixels as a repaint of the whole grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ControlBench.h"
#include "gui/value/ScheduleEditor.h"
#include "gui/value/ScheduleGrid.h"

namespace {

namespace hl = platform::headless;

struct ScheduleCounter : RefCountedAs<EventListener> {
  void onEvent(IEvent*) override { ++count; }
  int count = 0;
};

std::vector<uint32_t> masksOf(ValueControl* control) {
  vector<uint32_t> masks;
  control->getValue(&masks);
  return std::vector<uint32_t>(masks.begin(), masks.end());
}

class ScheduleTest : public guitest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The grid is taller than the usual frame.
    frame->window->setRect(nullptr, Rect(40, 10, 540, 750), 0);
    settle();
    editor = createScheduleEditor(frame->window);
    ASSERT_TRUE(editor);
    grid = editor->getGrid();
    Point size = editor->getPreferredSize(0, 0);
    // Room right of Saturday and below 23:00 inside the grid window.
    place(editor->getWindow(), Rect(Point{0, 0}, Point{size.x + 60, size.y + 60}));
    // The pane keeps the grid at its own size; the grid is widened into the room by hand.
    Rect gridPlace = grid->getWindow()->getRect();
    place(grid->getWindow(), Rect(0, gridPlace.top, size.x + 60, size.y + 60));
    counter = new ScheduleCounter;
    subscription = subscribe(editor->changeEvent(), counter);
  }
  void TearDown() override {
    subscription = nullptr;
    editor = nullptr;
    ControlTest::TearDown();
  }
  void setMasks(std::vector<uint32_t> const& masks) {
    vector<uint32_t> value;
    for (uint32_t m : masks)
      value.push_back(m);
    editor->setValue(&value);
  }
  // The screen point of a grid position: day and hour -1 are the headings; beyond the grid
  // with day 8 or hour 25.
  Point at(int day, int hour) {
    Rect g = grid->gridRect();
    Point cell = grid->cellSize();
    Point client{g.left + cell.x * (day + 1) + cell.x / 2, g.top + cell.y * (hour + 1) + cell.y / 2};
    return grid->getWindow()->clientToScreen(client);
  }
  void press(Point p) {
    hl::moveMouse(p.x, p.y);
    hl::mouseButton(0, true);
    settle();
  }
  void moveTo(Point p) {
    hl::moveMouse(p.x, p.y);
    settle();
  }
  void release(Point p) {
    hl::moveMouse(p.x, p.y);
    hl::mouseButton(0, false);
    settle();
  }
  void clickAt(Point p) {
    press(p);
    release(p);
  }

  ref_ptr<ScheduleEditor> editor;
  ScheduleGrid* grid = nullptr;
  ref_ptr<ScheduleCounter> counter;
  ref_ptr<Subscription> subscription;
};

TEST_F(ScheduleTest, ClicksOnCellsAndHeadings) {
  struct Click {
    int day;
    int hour;
  };
  struct Case {
    char const* name;
    std::vector<uint32_t> before;
    std::vector<Click> clicks;
    std::vector<uint32_t> after;
    int events;
  };
  std::vector<uint32_t> const none(7, 0);
  Case const cases[] = {
      {"Monday 08:00", none, {{1, 8}}, {0, 0x100, 0, 0, 0, 0, 0}, 1},
      {"the same cell twice", none, {{1, 8}, {1, 8}}, none, 2},
      {"day heading wed", none, {{3, -1}}, {0, 0, 0, 0xFFFFFF, 0, 0, 0}, 1},
      {"day heading wed twice", none, {{3, -1}, {3, -1}}, none, 2},
      {"hour heading 12:00", none, {{-1, 12}}, {0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000}, 1},
      {"hour heading over set bits",
       {0x1000, 0, 0, 0, 0, 0, 0x1001},
       {{-1, 12}},
       {0, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 1},
       1},
      {"the corner does nothing", none, {{-1, -1}}, none, 0},
      {"right of Saturday", none, {{8, 5}}, {0, 0, 0, 0, 0, 0, 0x20}, 1},
      {"below 23:00", none, {{2, 25}}, {0, 0, 0x800000, 0, 0, 0, 0}, 1},
      {"bits above 23 are carried",
       {0xFF000000, 0, 0, 0, 0, 0, 0},
       {{0, 0}},
       {0xFF000001, 0, 0, 0, 0, 0, 0},
       1},
      {"whole-day masks", {0xFFFFFFFF, 0, 0, 0, 0, 0, 0}, {{0, 3}}, {0xFFFFFFF7, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (Case const& c : cases) {
    setMasks(c.before);
    counter->count = 0;
    for (Click const& click : c.clicks)
      clickAt(at(click.day, click.hour));
    EXPECT_EQ(masksOf(editor), c.after) << c.name;
    EXPECT_EQ(counter->count, c.events) << c.name;
  }
}

TEST_F(ScheduleTest, DragsInvertRelativeToThePress) {
  setMasks({0x4, 0x10, 0, 0, 0, 0, 0});
  press(at(0, 2));
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{0x0, 0x10, 0, 0, 0, 0, 0}));
  moveTo(at(2, 4));
  // Sunday to Tuesday, 02:00 to 04:00, inverted against the masks at the press.
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{0x18, 0x0C, 0x1C, 0, 0, 0, 0}));
  moveTo(at(0, 2));
  release(at(0, 2));
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{0x0, 0x10, 0, 0, 0, 0, 0}));
  // Press, move there, move back: three changes.
  EXPECT_EQ(counter->count, 3);
  // A drag on an hour heading covers every day; on a day heading every hour.
  setMasks({0, 0, 0, 0, 0, 0, 0});
  press(at(-1, 1));
  moveTo(at(-1, 3));
  release(at(4, 3));
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>(7, 0xE)));
  setMasks({0, 0, 0, 0, 0, 0, 0});
  press(at(5, -1));
  release(at(6, 10));
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF}));
}

TEST_F(ScheduleTest, DisabledResetAndLength) {
  editor->setEnabled(false);
  clickAt(at(1, 1));
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>(7, 0)));
  editor->setEnabled(true);
  // Too few masks are filled up with 0, too many cut to seven.
  setMasks({1, 2});
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{1, 2, 0, 0, 0, 0, 0}));
  setMasks({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  counter->count = 0;
  editor->getToolbar()->click(ScheduleEditor::resetId);
  settle();
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>(7, 0xFFFFFFFF)));
  EXPECT_EQ(counter->count, 0);
}

TEST_F(ScheduleTest, PaintsActiveCells) {
  setMasks({0, 0x100, 0, 0, 0, 0, 0});
  settle();
  HWND h = grid->getWindow()->getHandle();
  auto colourAt = [&](int day, int hour) {
    Point p = grid->getWindow()->screenToClient(at(day, hour));
    return hl::pixel(h, p.x, p.y) & 0xFFFFFF;
  };
  EXPECT_EQ(colourAt(1, 8), ScheduleGrid::activeColor.colorRef());
  EXPECT_EQ(colourAt(1, 9), Color(COLOR_WINDOW).colorRef());
  EXPECT_EQ(colourAt(2, 8), Color(COLOR_WINDOW).colorRef());
  ref_ptr<DC> dc = createMeasureDC(grid->getWindow());
  Point w = dc->getTextExtent("WWW");
  EXPECT_EQ(grid->getPreferredSize(0, 0), (Point{8 * w.x + 11, 26 * w.y + 30}));
  EXPECT_EQ(grid->cellSize(), (Point{w.x + 1, w.y + 1}));
}

// Every pixel of the grid window, row by row.
std::vector<COLORREF> gridPixels(ScheduleGrid* grid) {
  HWND h = grid->getWindow()->getHandle();
  Rect client = grid->getWindow()->getClientRect();
  std::vector<COLORREF> pixels;
  for (int y = client.top; y < client.bottom; ++y) {
    for (int x = client.left; x < client.right; ++x)
      pixels.push_back(hl::pixel(h, x, y));
  }
  return pixels;
}

TEST_F(ScheduleTest, DragRepaintsMatchAWholeRepaint) {
  struct Step {
    char action;  // 'p' press, 'm' move, 'r' release
    int day;
    int hour;
  };
  struct Case {
    char const* name;
    std::vector<uint32_t> before;
    std::vector<Step> steps;
  };
  std::vector<uint32_t> const none(7, 0);
  Case const cases[] = {
      {"diagonal across the week", none, {{'p', 0, 0}, {'m', 1, 3}, {'m', 3, 9}, {'m', 6, 23}, {'r', 6, 23}}},
      {"out and back", {0x4, 0x10, 0, 0, 0, 0, 0}, {{'p', 0, 2}, {'m', 2, 4}, {'m', 0, 2}, {'r', 0, 2}}},
      {"shrinking over set cells",
       std::vector<uint32_t>(7, 0xFFFFFFFF),
       {{'p', 2, 5}, {'m', 5, 20}, {'m', 3, 6}, {'m', 6, 1}, {'r', 6, 1}}},
      {"hour headings",
       {0x1, 0, 0, 0, 0, 0, 0x800000},
       {{'p', -1, 5}, {'m', -1, 12}, {'m', 4, 2}, {'r', 4, 2}}},
      {"day headings", none, {{'p', 5, -1}, {'m', 2, 10}, {'r', 6, 3}}},
      {"beyond the grid", none, {{'p', 8, 25}, {'m', 0, 0}, {'m', 8, 0}, {'r', 8, 0}}},
  };
  for (Case const& c : cases) {
    setMasks(c.before);
    settle();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Step const& step = c.steps[i];
      Point p = at(step.day, step.hour);
      if (step.action == 'p')
        press(p);
      else if (step.action == 'm')
        moveTo(p);
      else
        release(p);
      std::vector<COLORREF> shown = gridPixels(grid);
      grid->getWindow()->invalidate(false);
      settle();
      EXPECT_TRUE(gridPixels(grid) == shown) << c.name << ", step " << i;
    }
  }
  // A move invalidates the toggled cells, inside their grid lines, and not the headings.
  setMasks(none);
  settle();
  HWND h = grid->getWindow()->getHandle();
  grid->onLButtonDown(grid->getWindow()->screenToClient(at(1, 1)));
  settle();
  grid->onMouseMove(grid->getWindow()->screenToClient(at(3, 4)));
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
  Rect g = grid->gridRect();
  Point cell = grid->cellSize();
  EXPECT_EQ(Rect(update),
            Rect(g.left + 2 * cell.x + 1, g.top + 2 * cell.y + 1, g.left + 5 * cell.x, g.top + 6 * cell.y));
  grid->onLButtonUp(grid->getWindow()->screenToClient(at(3, 4)));
  settle();
  EXPECT_EQ(masksOf(editor), (std::vector<uint32_t>{0, 0x1E, 0x1E, 0x1E, 0, 0, 0}));
}

}  // namespace
