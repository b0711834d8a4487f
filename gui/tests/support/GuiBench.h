// The toolkit's test bench: the platform's headless display, pinned fonts and message-sequence
// log (platform/tests/MessageTrace.h), plus log entries for window events and handler calls, a
// recording widget and an event recorder. Tables mix the three kinds of entry, so that a
// scenario reads as the order in which messages, events and callbacks happened.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MessageTrace.h"
#include "base/Dependee.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "gui/window/WindowEvent.h"
#include "platform/Clock.h"
#include "platform/Display.h"

namespace guitest {

// Log entries that are not window messages. An event entry carries its sub code as wParam; a
// handler entry of onMessage carries the message as wParam.
inline constexpr UINT eventEntry = 0x40000000;    // + event code
inline constexpr UINT handlerEntry = 0x50000000;  // + HandlerCall
enum HandlerCall : UINT {
  callOnMessage,
  callOnDestroy,
  callOnChildAdded,
  callOnChildRemoved,
  callLayout,
  callOnSetRect,
  callOnSysColorChange,
  callGetPreferredSize,
};
constexpr UINT event(UINT code) {
  return eventEntry + code;
}
constexpr UINT handler(HandlerCall call) {
  return handlerEntry + call;
}

// A widget that records its handler calls and answers what the test sets.
class TestWidget : public RefCountedAs<IWindowHandler> {
 public:
  explicit TestWidget(std::string name) : name(std::move(name)) {}

  // Makes the window of the widget (a canvas by default) and names it in the log.
  Window* createCanvas(IBase* parent, DWORD style = WS_CHILD | WS_VISIBLE);
  Window* createOfClass(IBase* parent, const char* className, DWORD style = WS_CHILD | WS_VISIBLE);
  HWND hwnd() const { return window ? window->getHandle() : nullptr; }

  void* getInterface(uint32_t id) override;
  void onDestroy() override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onChildAdded(IWindow* child) override;
  void onChildRemoved(IWindow* child) override;
  bool isTopLevel() const override { return topLevel; }
  void layout() override;
  bool onSetRect(DeferredPositions* batch, Rect const& r, UINT flags) override;
  void onSysColorChange() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  Color getBackgroundColor() const override { return background; }
  Color getTextColor() const override { return text; }

  std::string name;
  ref_ptr<Window> window;
  HWND lastHandle = nullptr;
  // Messages recorded as onMessage entries (others pass unrecorded).
  std::vector<UINT> watched;
  // Answers a message itself when this gives a value.
  std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> react;
  bool topLevel = false;
  Point smallest{0, 0};
  Point largest{unboundedSize, unboundedSize};
  Color background = Color::rgb(1, 2, 3);
  Color text = Color::rgb(4, 5, 6);
  bool dropWindowOnDestroy = false;

 protected:
  ~TestWidget() override = default;

 private:
  void note(HandlerCall call, WPARAM wParam = 0);
};

// Records each firing of the (window, code, sub code) key it listens on as an entry of the window:
// event(code) with the key's sub code as wParam and the event's control id as lParam; then
// optionally acts on the event.
class EventRecorder : public RefCountedAs<EventListener> {
 public:
  EventRecorder(HWND named, uint32_t code, uint32_t subCode)
      : named_(named), code_(code), subCode_(subCode) {}
  void onEvent(IEvent* event) override;
  std::function<void(WindowEvent*)> action;

 private:
  HWND named_;
  uint32_t code_;
  uint32_t subCode_;
};

// Subscribes a recorder to a key; the registry keeps it.
EventRecorder* listen(Window* window, uint32_t code, uint32_t subCode, HWND named = nullptr);

// A fresh headless display (one 1024x768 monitor unless given), a virtual clock that moves only
// when the test advances it, pinned fonts, a clean log with the entry names, the toolkit's
// services installed and an empty queue; windows of the widgets made through widget() are
// destroyed afterwards.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual std::vector<platform::Monitor> monitors() const { return {}; }
  TestWidget* widget(const std::string& name);

  platform::ScopedVirtualClock clock_;
  std::vector<ref_ptr<TestWidget>> widgets_;
};

}  // namespace guitest
