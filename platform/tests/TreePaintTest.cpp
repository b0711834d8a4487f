// Painting a large tree takes steps in proportion to its windows, deep or wide: a chain of
// 3,000 nested children and 3,000 siblings each paint once, parents before children, within a
// fixed number of steps per window (invalidating included), and show what they painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/gdi/PaintSteps.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int count = 3000;
constexpr std::uint64_t stepsPerWindow = 12;

std::vector<HWND> painted;

LRESULT CALLBACK nodeProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  painted.push_back(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetPixel(dc, 0, 0, RGB(200, 0, 0));
  EndPaint(hwnd, &ps);
  return 0;
}

TEST(TreePaint, DeepAndWideTreesPaintInStepsProportionalToTheirWindows) {
  platform::headless::install();
  WNDCLASSW wc{};
  wc.lpfnWndProc = nodeProc;
  wc.lpszClassName = u"tree node";
  ASSERT_TRUE(RegisterClassW(&wc));
  struct Case {
    const char* name;
    bool deep;
  };
  for (const Case& c : {Case{"chain", true}, Case{"siblings", false}}) {
    HWND top =
        CreateWindowExW(0, u"tree node", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    std::vector<HWND> nodes{top};
    for (int i = 0; i < count; ++i) {
      HWND parent = c.deep ? nodes.back() : top;
      // Each child one pixel in from its parent (a chain) or on a pixel of its own (siblings).
      int x = c.deep ? (i < 100 ? 1 : 0) : i % 400, y = c.deep ? 0 : i / 400;
      nodes.push_back(CreateWindowExW(0, u"tree node", u"", WS_CHILD | WS_VISIBLE, x, y, c.deep ? 150 : 1,
                                      c.deep ? 150 : 1, parent, nullptr, nullptr, nullptr));
      ASSERT_NE(nodes.back(), nullptr) << c.name;
    }
    platform::pumpUntilIdle();
    painted.clear();
    std::uint64_t before = platform::paintSteps();
    ShowWindow(top, SW_SHOWNOACTIVATE);
    platform::pumpUntilIdle();
    std::uint64_t steps = platform::paintSteps() - before;
    EXPECT_LE(steps, stepsPerWindow * nodes.size()) << c.name;
    ASSERT_EQ(painted.size(), nodes.size()) << c.name;
    // Parents first; among siblings the bottom one (created last) first.
    std::vector<HWND> order = nodes;
    if (!c.deep)
      std::reverse(order.begin() + 1, order.end());
    EXPECT_TRUE(painted == order) << c.name << ": painted in another order";
    // The deepest window's mark shows where the chain's offsets put it; a sibling's, on its pixel.
    POINT deepest{100, 0};
    POINT last{(count - 1) % 400, (count - 1) / 400};
    POINT mark = c.deep ? deepest : last;
    EXPECT_EQ(platform::headless::pixel(top, mark.x, mark.y), RGB(200, 0, 0)) << c.name;
    // Invalidated whole again, down to every child: each window is looked at a few times, not
    // once for every ancestor.
    painted.clear();
    before = platform::paintSteps();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    platform::pumpUntilIdle();
    steps = platform::paintSteps() - before;
    EXPECT_LE(steps, stepsPerWindow * nodes.size()) << c.name << " redrawn";
    EXPECT_EQ(painted.size(), nodes.size()) << c.name << " redrawn";
    DestroyWindow(top);
  }
  UnregisterClassW(u"tree node", nullptr);
}

}  // namespace
