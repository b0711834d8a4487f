// The form page: a FormPane filling a resizable 400x300 frame, with the labelled rows "name",
// "address" (a control and an extra button), "tip" (whose control shows a long tooltip after a
// second's hover) and "notes" (the last row, stretching to the bottom). Every member prints
// "rect <row> <member> L T R B" in the form's pixels when it is placed.
#include <cstdio>
#include <string>
#include <vector>

#include "Page.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/draw/DC.h"
#include "gui/draw/GdiObjects.h"
#include "gui/layout/FormPane.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"

namespace {

// A label or a stand-in control: its text in the default font, at least its minimum size,
// taking the width it is offered when `grows`.
class Member : public RefCountedAs<IWindowHandler> {
 public:
  Member(std::string name, std::string text, Point minimum, bool grows, bool stretches, COLORREF ground)
      : name_(std::move(name)),
        text_(std::move(text)),
        minimum_(minimum),
        grows_(grows),
        stretches_(stretches),
        ground_(ground) {}
  bool create(IBase* parent) {
    window_ =
        createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | (grows_ ? WS_TABSTOP : 0), 0, false, true);
    return window_;
  }
  Window* window() const { return window_; }
  std::string tooltip;

  void* getInterface(uint32_t id) override { return id == iid::window ? window_.get() : nullptr; }
  Point getPreferredSize(int w, int h) override {
    Point size = minimum_;
    if (!grows_) {
      ref_ptr<DC> dc = createWindowDC(window_);
      if (dc) {
        dc->selectFont(getDefaultFont());
        size = size.max(dc->getTextExtent(text_.c_str()));
      }
      return size;
    }
    if (w >= 1)
      size.x = w >= unboundedSize ? unboundedSize : w > size.x ? w : size.x;
    if (stretches_ && h >= 1)
      size.y = h >= unboundedSize ? unboundedSize : h > size.y ? h : size.y;
    return size;
  }
  IWindow* getTooltip(Point) override {
    return tooltip.empty() ? nullptr : createTooltipWindow(tooltip.c_str());
  }
  void layout() override {
    Rect r = window_ ? window_->getRect() : Rect();
    if (r == printed_)
      return;
    printed_ = r;
    std::printf("rect %s %d %d %d %d\n", name_.c_str(), r.left, r.top, r.right, r.bottom);
    std::fflush(stdout);
  }
  bool onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    if (msg != WM_PAINT || !window_)
      return false;
    if (ref_ptr<DC> dc = createPaintDC(window_)) {
      Rect client = window_->getClientRect();
      ref_ptr<Brush> brush = createSolidBrush(Color::fromColorRef(ground_));
      dc->fillRect(client, brush);
      dc->setBkMode(TRANSPARENT);
      dc->selectFont(getDefaultFont());
      dc->drawText(client, text_.c_str(), (grows_ ? DT_LEFT : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);
      dc->restoreObjects();
    }
    *result = 0;
    return true;
  }

 private:
  std::string name_;
  std::string text_;
  Point minimum_;
  bool grows_;
  bool stretches_;
  COLORREF ground_;
  ref_ptr<Window> window_;
  Rect printed_;
};

std::vector<ref_ptr<Member>> members;
ref_ptr<FormPane> form;

Member* member(std::string name, std::string text, Point minimum, bool grows, bool stretches = false) {
  COLORREF ground = grows ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
  members.push_back(new Member(std::move(name), std::move(text), minimum, grows, stretches, ground));
  members.back()->create(form);
  return members.back();
}

void setup(sampler::SamplerWidget* root) {
  root->paint = [](HDC dc, Rect const& r) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, r.asRECT(), brush);
    DeleteObject(brush);
  };
  form = createFormPane(root->window());
  if (!form)
    return;
  form->insertRowAfter(member("name label", "Name", Point{}, false),
                       member("name control", "router-1", Point{120, 20}, true), nullptr, nullptr);
  form->insertRowAfter(member("address label", "Address", Point{}, false),
                       member("address control", "192.168.88.1", Point{120, 20}, true),
                       member("address extra", "...", Point{24, 20}, false), nullptr);
  // Tall, so that an outside check finds it by the frame's corner alone.
  Member* tip = member("tip control", "hover here for a second", Point{120, 60}, true);
  tip->tooltip =
      "A long explanation that a tooltip wraps at six hundred pixels: the address of the device, the name it "
      "is known by, the interface it was found on, and what was last heard from it, all in one place.";
  form->insertRowAfter(member("tip label", "Tooltip", Point{}, false), tip, nullptr, nullptr);
  form->insertRowAfter(member("notes label", "Notes", Point{}, false),
                       member("notes control", "", Point{120, 40}, true, true), nullptr, nullptr);
  Window* formWindow = form->getWindow();
  root->onLayout = [root, formWindow] { formWindow->setRect(nullptr, root->window()->getClientRect(), 0); };
  formWindow->setRect(nullptr, root->window()->getClientRect(), 0);
}

void exit() {
  form = nullptr;
  members.clear();
}

}  // namespace

ZORV_SAMPLER_PAGE({"form", 400, 300, setup, nullptr, exit, true});
