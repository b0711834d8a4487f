// The sampler's own small widget: a named canvas or pane that paints through a callback, places
// its children through a callback, and reports its messages, events and handler calls to the
// trace. Pages build their scenes from it until the toolkit's own widgets take over.
#pragma once

#include <functional>
#include <string>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

namespace sampler {

class SamplerWidget : public RefCountedAs<IWindowHandler> {
 public:
  explicit SamplerWidget(std::string name) : name_(std::move(name)) {}

  // The window: a canvas child (paints itself), a pane child, or a window of a registered class.
  bool createCanvas(IBase* parent, DWORD style);
  bool createPane(IBase* parent);
  bool createOfClass(IBase* parent, const char* className, const char* text, DWORD style);

  Window* window() const { return window_; }
  std::string const& name() const { return name_; }
  std::function<void(HDC dc, Rect const& client)> paint;
  std::function<void()> onLayout;
  // Called with the frame's WM_DESTROY before the toolkit handles it (the frame's exit lines).
  std::function<void()> onDestroyMessage;
  bool topLevel = false;
  Point preferred{0, 0};
  // Answers a maximum query with no limit (a page in a resizable frame).
  bool stretches = false;

  void* getInterface(uint32_t id) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override;
  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  bool isTopLevel() const override { return topLevel; }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override {
    return stretches && widthHint >= unboundedSize ? Point{unboundedSize, unboundedSize} : preferred;
  }

 private:
  bool adopt(Window* made);

  std::string name_;
  ref_ptr<Window> window_;
};

// A new widget kept by the sampler until its run ends (main lets go after the frame is gone).
SamplerWidget* makeWidget(std::string name);
void releaseWidgets();

}  // namespace sampler
