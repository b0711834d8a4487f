// The toolkit's test bench: recording widget, event recorder, fixture.
#include "GuiBench.h"

#include <algorithm>

#include "gui/window/LiveWindows.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace guitest {

namespace {

// The order of the names in calls has to follow HandlerCall, because the index is added to
// handlerEntry: index 4 names 0x50000004 "handler layout". A value inserted into the enum needs
// its name at the same position here.
void nameEntries() {
  for (UINT code : {0u, 2u, 7u, 8u, 43u, 78u, 273u, 258u})
    trace::nameMessage(event(code), "event " + std::to_string(code));
  const char* calls[] = {"onMessage", "onDestroy", "onChildAdded",     "onChildRemoved",
                         "layout",    "onSetRect", "onSysColorChange", "getPreferredSize"};
  for (UINT i = 0; i < sizeof calls / sizeof *calls; ++i)
    trace::nameMessage(handlerEntry + i, std::string("handler ") + calls[i]);
}

}  // namespace

// The name is announced before creation because messages arrive while the handle is still unknown
// here; the handle itself is named once there is one. If creation fails, window and lastHandle
// both end up null.
Window* TestWidget::createCanvas(IBase* parent, DWORD style) {
  trace::Log::get().nameNext(name);
  window = createCanvasWindow(parent, this, style, 0, false, false);
  trace::Log::get().nameNext("");
  if (window)
    trace::Log::get().name(window->getHandle(), name);
  lastHandle = hwnd();
  return window;
}

Window* TestWidget::createOfClass(IBase* parent, const char* className, DWORD style) {
  trace::Log::get().nameNext(name);
  window = createWindow(parent, this, className, "", style, 0);
  trace::Log::get().nameNext("");
  if (window)
    trace::Log::get().name(window->getHandle(), name);
  lastHandle = hwnd();
  return window;
}

// The cast to IWindow* comes before the conversion to void*, since a caller turning the void* back
// into an IWindow* needs the address of exactly that base.
void* TestWidget::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window.get()) : nullptr;
}

void TestWidget::note(HandlerCall call, WPARAM wParam) {
  trace::Log::get().record(lastHandle, handler(call), wParam, 0);
}

// Dropping the window leaves lastHandle alone, so later entries are still recorded under the same
// handle.
void TestWidget::onDestroy() {
  note(callOnDestroy);
  if (dropWindowOnDestroy)
    window = nullptr;
}

bool TestWidget::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!lastHandle) {
    // Still inside createWindow: the Window is attached but not yet handed to the widget.
    for (Window* w : liveWindows())
      if (w->getHandler() == this && w->getHandle())
        lastHandle = w->getHandle();
  }
  if (std::find(watched.begin(), watched.end(), msg) != watched.end())
    trace::Log::get().record(lastHandle, handler(callOnMessage), msg, 0);
  if (react) {
    // A copy: the reaction may release this widget.
    auto reaction = react;
    // An optional that holds 0 is still an answer; an empty one falls through to false and leaves
    // *result untouched.
    if (std::optional<LRESULT> answer = reaction(msg, wParam, lParam)) {
      *result = *answer;
      return true;
    }
  }
  return false;
}

void TestWidget::onChildAdded(IWindow* child) {
  note(callOnChildAdded);
}

void TestWidget::onChildRemoved(IWindow* child) {
  note(callOnChildRemoved);
}

void TestWidget::layout() {
  note(callLayout);
}

bool TestWidget::onSetRect(DeferredPositions* batch, Rect const& r, UINT flags) {
  note(callOnSetRect);
  return false;
}

void TestWidget::onSysColorChange() {
  note(callOnSysColorChange);
}

Point TestWidget::getPreferredSize(int widthHint, int heightHint) {
  return widthHint >= unboundedSize ? largest : smallest;
}

// The entry is written before the action runs, so whatever the action sets off is logged after it.
void EventRecorder::onEvent(IEvent* event) {
  auto* e = static_cast<WindowEvent*>(event);
  trace::Log::get().record(named_, guitest::event(code_), subCode_, e->controlId);
  if (action)
    action(e);
}

EventRecorder* listen(Window* window, uint32_t code, uint32_t subCode, HWND named) {
  auto* recorder = new EventRecorder(named ? named : window->getHandle(), code, subCode);
  getWindowEvents()->get(window, code, subCode)->addListener(recorder);
  return recorder;
}

// A failed ASSERT_TRUE returns from this function only; a derived SetUp that called it goes on.
void GuiTest::SetUp() {
  platform::headless::install(monitors());
  std::string error;
  ASSERT_TRUE(platform::pinTestFonts(&error)) << error;
  trace::Log::get().reset();
  nameEntries();
  installToolkitServices();
  MSG m;
  // Leftover messages are taken out without being dispatched, so they reach no window procedure.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Windows go in reverse order of creation, so a child made after its parent goes first. The loop
// then runs while the widgets still exist, and the window references are cleared before the
// widgets are released.
void GuiTest::TearDown() {
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
    if ((*it)->window)
      (*it)->window->destroy();
  platform::pumpUntilIdle();
  for (auto& w : widgets_)
    w->window = nullptr;
  widgets_.clear();
  trace::Log::get().reset();
}

// The fixture's list holds the reference, and TearDown clears it; the returned raw pointer must
// not be used after that.
TestWidget* GuiTest::widget(const std::string& name) {
  widgets_.push_back(new TestWidget(name));
  return widgets_.back();
}

}  // namespace guitest
