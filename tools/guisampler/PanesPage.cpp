// The panes page: a FlowPane 100x30 with gap 2 and the leaves "a", "b", "c" (minimum widths 10,
// 20 and 30, height 10, taking all they are offered); a GridPane 206x90 with 2 columns, gaps 6
// and the unbounded leaves "g0" to "g4"; and the tab stops "t1", "t2", "t3". Each leaf prints
// "rect <leaf> L T R B" in its parent's pixels when it is placed, each tab stop "focus <name>"
// when it gets the focus (t1 first). The frame prints "syscommand SC_CLOSE" when asked to close.
#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/GridPane.h"
#include "gui/window/WindowClasses.h"
#include "platform/headless/Headless.h"

namespace {

class Leaf : public RefCountedAs<IWindowHandler> {
 public:
  Leaf(std::string name, Point minimum, bool greedy, COLORREF color)
      : name_(std::move(name)), minimum_(minimum), greedy_(greedy), color_(color) {}

  bool create(IBase* parent, DWORD extraStyle) {
    window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | extraStyle, 0, false, true);
    return window_;
  }
  Window* window() const { return window_; }
  // The panes' leaves say where they are put; the tab stops are placed by hand.
  bool printsRect = true;

  void* getInterface(uint32_t id) override { return id == iid::window ? window_.get() : nullptr; }
  Point getPreferredSize(int w, int h) override {
    if (!greedy_)
      return Point{unboundedSize, unboundedSize};
    return Point{w >= 1 && w < unboundedSize ? w : w == 0 ? minimum_.x : w, minimum_.y};
  }
  void layout() override {
    Rect r = window_ ? window_->getRect() : Rect();
    if (!printsRect || r == printed_ || r.isEmpty())
      return;
    printed_ = r;
    std::printf("rect %s %d %d %d %d\n", name_.c_str(), r.left, r.top, r.right, r.bottom);
    std::fflush(stdout);
  }
  bool onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    if (msg == WM_SETFOCUS) {
      std::printf("focus %s\n", name_.c_str());
      std::fflush(stdout);
      if (window_)
        window_->invalidate(false);
    } else if (msg == WM_KILLFOCUS && window_) {
      window_->invalidate(false);
    } else if (msg == WM_PAINT && window_) {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window_->getHandle(), &ps)) {
        Rect client = window_->getClientRect();
        HBRUSH brush = CreateSolidBrush(color_);
        FillRect(dc, client.asRECT(), brush);
        DeleteObject(brush);
        if (window_->hasFocus())
          DrawFocusRect(dc, client.asRECT());
      }
      EndPaint(window_->getHandle(), &ps);
      *result = 0;
      return true;
    }
    return false;
  }

 private:
  std::string name_;
  Point minimum_;
  bool greedy_;
  COLORREF color_;
  ref_ptr<Window> window_;
  Rect printed_;
};

std::vector<ref_ptr<Leaf>> leaves;
ref_ptr<FlowPane> flow;
ref_ptr<GridPane> grid;

Leaf* addLeaf(IBase* parent, std::string name, Point minimum, bool greedy, COLORREF color, DWORD style = 0) {
  leaves.push_back(new Leaf(std::move(name), minimum, greedy, color));
  leaves.back()->create(parent, style);
  return leaves.back();
}

void setup(sampler::SamplerWidget* root) {
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  flow = createFlowPane(root->window(), 2);
  grid = createGridPane(root->window(), 6, 6);
  if (!flow || !grid)
    return;
  // The panes hold no tab stops: Tab goes from one tab stop to the next without resting on them.
  flow->getWindow()->setTabStop(false);
  grid->getWindow()->setTabStop(false);
  COLORREF const flowColors[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200)};
  char const* const flowNames[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i)
    flow->add(addLeaf(flow, flowNames[i], Point{10 * (i + 1), 10}, true, flowColors[i])->window());
  grid->setColumns(2);
  for (int i = 0; i < 5; ++i)
    addLeaf(grid, "g" + std::to_string(i), Point{}, false, RGB(60 + 40 * i, 120, 200 - 30 * i));
  for (int i = 0; i < 3; ++i) {
    Leaf* stop =
        addLeaf(root->window(), "t" + std::to_string(i + 1), Point{}, false, RGB(255, 255, 255), WS_TABSTOP);
    stop->printsRect = false;
    stop->window()->setRect(nullptr, Rect(230, 10 + 30 * i, 320, 35 + 30 * i), 0);
  }
  flow->getWindow()->setRect(nullptr, Rect(10, 10, 110, 40), 0);
  grid->getWindow()->setRect(nullptr, Rect(10, 50, 216, 140), 0);
}

bool check(HWND root, std::string* why) {
  struct Probe {
    int x, y;
    COLORREF want;
    const char* what;
  } probes[] = {
      {10 + 45, 10 + 15, RGB(200, 40, 40), "a takes the spare width"},
      {10 + 47, 10 + 15, GetSysColor(COLOR_BTNFACE), "the gap after a"},
      {10 + 99, 10 + 19, RGB(40, 40, 200), "c ends at the flow's right edge"},
      {10 + 99, 10 + 20, GetSysColor(COLOR_BTNFACE), "the row is centred"},
      {10 + 205, 50 + 25, RGB(100, 120, 170), "g1's last pixel"},
      {10 + 99, 50 + 89, RGB(220, 120, 80), "g4's last pixel"},
      {10 + 100, 50 + 89, GetSysColor(COLOR_BTNFACE), "nothing beside g4"},
  };
  for (Probe const& p : probes) {
    COLORREF got = platform::headless::pixel(root, p.x, p.y) & 0xFFFFFF;
    if (got != (p.want & 0xFFFFFF)) {
      char text[160];
      std::snprintf(text, sizeof text, "%s: (%d, %d) is %06x, not %06x", p.what, p.x, p.y, unsigned(got),
                    unsigned(p.want & 0xFFFFFF));
      *why = text;
      return false;
    }
  }
  return true;
}

void exit() {
  flow = nullptr;
  grid = nullptr;
  leaves.clear();
}

}  // namespace

ZORV_SAMPLER_PAGE({"panes", 330, 150, setup, check, exit});
