// Walks Tab and Shift+Tab round a top-level window through the loop's dialog-key filter, as a
// person would, and checks that each round visits every tab stop once, in the same order both
// ways, and that no key makes a window take the focus twice (a focus change that re-enters
// itself loops until the stack runs out).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/HandleManager.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/Toolbar.h"
#include "gui/window/DialogCodes.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowProc.h"
#include "platform/headless/Headless.h"

namespace focus_walk {

// Where the focus is: the window, and the toolbar item inside a toolbar (each item is a stop).
struct Stop {
  HWND window = nullptr;
  int item = 0;
  bool operator==(Stop const& o) const { return window == o.window && item == o.item; }
  bool operator<(Stop const& o) const { return window != o.window ? window < o.window : item < o.item; }
};

inline std::string describe(Stop const& s) {
  char16_t name[64] = {};
  GetClassNameW(s.window, name, 64);
  std::string text;
  for (char16_t* c = name; *c; ++c)
    text += char(*c);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void*>(s.window));
  return text + "@" + buffer + (s.item ? "#" + std::to_string(s.item) : std::string());
}

inline Stop currentStop() {
  Stop s{GetFocus(), 0};
  if (Window* w = windowFromHandle(s.window))
    if (auto* bar = dynamic_cast<Toolbar*>(w->getHandler()))
      s.item = bar->getFocusedId();
  return s;
}

// Counts the focus events of every window of a tree.
class FocusCounter final : public RefCountedAs<EventListener> {
 public:
  void watch(HWND root) {
    if (Window* w = windowFromHandle(root))
      subscriptions_.push_back(subscribe(w->setFocusEvent(), this));
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      watch(child);
  }
  void onEvent(IEvent* event) override {
    if (auto* e = dynamic_cast<WindowEvent*>(event); e && e->window)
      ++counts[e->window->getHandle()];
  }
  std::map<HWND, int> counts;

 private:
  std::vector<ref_ptr<Subscription>> subscriptions_;
};

class Walker {
 public:
  explicit Walker(HandleManager& loop) : loop_(loop) {}

  // One Tab (Shift+Tab) with everything it leads to handled; a window that took the focus
  // more than once on the way fails the test.
  void press(HWND root, bool forward) {
    ref_ptr<FocusCounter> counter = new FocusCounter;
    counter->watch(root);
    if (!forward)
      platform::headless::keyDown(VK_SHIFT);
    platform::headless::pressKey(VK_TAB);
    if (!forward)
      platform::headless::keyUp(VK_SHIFT);
    run();
    for (auto const& [window, count] : counter->counts)
      EXPECT_LE(count, 1) << describe(Stop{window, 0}) << " took the focus " << count << " times on one key";
  }
  void run() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      loop_.runOnce();
  }

  // Presses Tab (Shift+Tab) until the focus comes back to where it was; the stops on the way.
  std::vector<Stop> round(HWND root, bool forward) {
    Stop start = currentStop();
    std::vector<Stop> seen{start};
    for (int i = 0; i < 200; ++i) {
      press(root, forward);
      Stop now = currentStop();
      if (now == start)
        return seen;
      seen.push_back(now);
    }
    ADD_FAILURE() << "the focus never came back to " << describe(start);
    return seen;
  }

  // Two rounds each way: every stop once a round, the same round twice, Shift+Tab the reverse
  // of Tab, the focus never outside the window, and every tab stop that can show the focus met.
  void check(HWND root, char const* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(GetFocus() && (GetFocus() == root || IsChild(root, GetFocus()))) << "no focus inside";
    std::vector<Stop> forward = round(root, true);
    EXPECT_EQ(round(root, true), forward);
    std::map<Stop, int> visits;
    for (Stop const& s : forward) {
      EXPECT_TRUE(s.window && IsChild(root, s.window)) << describe(s);
      EXPECT_EQ(++visits[s], 1) << describe(s) << " visited twice in one round";
    }
    std::vector<Stop> backward = round(root, false);
    EXPECT_EQ(round(root, false), backward);
    ASSERT_EQ(backward.size(), forward.size());
    for (std::size_t i = 1; i < forward.size(); ++i)
      EXPECT_EQ(backward[i], forward[forward.size() - i]) << describe(backward[i]);
    // Every visible, enabled tab stop that keeps a focus given to it is met.
    vector<IWindow*> order;
    if (Window* w = windowFromHandle(root))
      w->collectFocusable(order);
    for (IWindow* candidate : order) {
      if (!(candidate->getStyle() & WS_TABSTOP) ||
          (candidate->sendMessage(WM_GETDLGCODE, 0, 0) & DLGC_STATIC))
        continue;
      bool met = false;
      for (Stop const& s : forward)
        met = met || s.window == candidate->getHandle();
      EXPECT_TRUE(met) << describe(Stop{candidate->getHandle(), 0}) << " never took the focus";
    }
    stops = forward;
  }

  std::vector<Stop> stops;

 private:
  HandleManager& loop_;
};

}  // namespace focus_walk
