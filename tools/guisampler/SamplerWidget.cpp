// SamplerWidget: painting, layout and the trace of one named window.
#include "SamplerWidget.h"

#include <cstdio>
#include <vector>

#include "SamplerTrace.h"
#include "base/RefCountedAs.h"
#include "gui/window/Focus.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvent.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"

namespace sampler {
namespace {

// Prints every event fired on one window.
class EventTracer : public RefCountedAs<EventListener> {
 public:
  explicit EventTracer(std::string name) : name_(std::move(name)) {}
  void onEvent(IEvent* event) override {
    // The cast is unchecked, so this listener may only be added to a source that fires
    // WindowEvents, as adopt does.
    auto* e = static_cast<WindowEvent*>(event);
    traceEvent(name_, e->code, e->subCode);
  }

 private:
  std::string name_;
};

// These references keep the widgets alive. When the vector grows, only the references move, so
// pointers returned by makeWidget stay valid until releaseWidgets.
std::vector<ref_ptr<SamplerWidget>>& kept() {
  static std::vector<ref_ptr<SamplerWidget>> widgets;
  return widgets;
}

}  // namespace

SamplerWidget* makeWidget(std::string name) {
  kept().push_back(new SamplerWidget(std::move(name)));
  return kept().back();
}

void releaseWidgets() {
  kept().clear();
}

// The common end of the three create calls. A failed creation leaves window_ null and returns
// false. A message that arrives during creation still finds window_ null, hence the tests in
// onMessage.
bool SamplerWidget::adopt(Window* made) {
  window_ = made;
  if (!made)
    return false;
  getWindowEvents()->get(made, 0, 0)->addListener(new EventTracer(name_));
  return true;
}

bool SamplerWidget::createCanvas(IBase* parent, DWORD style) {
  return adopt(createCanvasWindow(parent, this, style, 0, false, true));
}

bool SamplerWidget::createPane(IBase* parent) {
  Window* made = createPaneWindow(parent, this, false);
  // Shown before adopt adds the tracer, so events fired during this call are not traced.
  if (made)
    made->show(true);
  return adopt(made);
}

bool SamplerWidget::createOfClass(IBase* parent, const char* className, const char* text, DWORD style) {
  return adopt(createWindow(parent, this, className, text, style, 0));
}

void* SamplerWidget::getInterface(uint32_t id) {
  // Cast before it turns into a void pointer, because callers cast the result straight back to
  // IWindow.
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool SamplerWidget::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  traceMessage(name_, msg, wParam, lParam);
  // The frame, like the toolkit's top-level frames, passes the focus to its first tab stop and
  // says when it is asked to close.
  if (topLevel && msg == WM_SETFOCUS && window_)
    focusFirstChild(window_);
  // The system uses the low four bits of wParam itself, so they are masked off: 0xF063 still
  // counts as SC_CLOSE, 0xF060.
  if (topLevel && msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    std::printf("syscommand SC_CLOSE\n");
    std::fflush(stdout);
  }
  if (msg == WM_DESTROY && onDestroyMessage) {
    // Moved out and cleared before the call, so it runs at most once and stays alive even if it
    // resets the member.
    auto exit = std::move(onDestroyMessage);
    onDestroyMessage = nullptr;
    exit();
  }
  if (msg == WM_PAINT && paint && window_) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_->getHandle(), &ps);
    if (dc)
      paint(dc, window_->getClientRect());
    // EndPaint is called even without a device context, to pair with BeginPaint, which marks the
    // area as painted; otherwise WM_PAINT would keep coming.
    EndPaint(window_->getHandle(), &ps);
    *result = 0;
    return true;
  }
  return false;
}

void SamplerWidget::onDestroy() {
  traceHandler(name_, "onDestroy");
}

void SamplerWidget::onChildAdded(IWindow* child) {
  traceHandler(name_, "onChildAdded");
}

void SamplerWidget::onChildRemoved(IWindow* child) {
  traceHandler(name_, "onChildRemoved");
}

void SamplerWidget::layout() {
  traceHandler(name_, "layout");
  if (onLayout)
    onLayout();
}

}  // namespace sampler
