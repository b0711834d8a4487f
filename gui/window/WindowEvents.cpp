// WindowEvents: each window's keys live in its Window (a few slots, searched in order).
#include "gui/window/WindowEvents.h"

#include "gui/window/Window.h"
#include "gui/window/WindowEvent.h"

Dependee* WindowEvents::get(Window* window, uint32_t code, uint32_t subCode) {
  for (Window::EventSlot& slot : window->events_)
    if (slot.code == code && slot.subCode == subCode)
      return slot.dependee;
  auto* made = new Dependee;
  window->events_.push_back(Window::EventSlot{code, subCode, made});
  ++window->eventsChanges_;
  return made;
}

Dependee* WindowEvents::find(Window* window, uint32_t code, uint32_t subCode) {
  for (auto const& slot : window->events_)
    if (slot.code == code && slot.subCode == subCode)
      return slot.dependee;
  return nullptr;
}

void WindowEvents::fire(Window* window, uint32_t code, uint32_t subCode, WindowEvent* event) {
  // One pass finds the keys as they are now; a search follows only a firing, whose listeners may
  // have changed them. A Dependee keeps itself alive while it fires, so a found one needs no
  // count of its own.
  Dependee* any = nullptr;
  Dependee* forCode = nullptr;
  Dependee* forSub = nullptr;
  for (auto const& slot : window->events_) {
    if (slot.subCode == 0) {
      if (slot.code == 0)
        any = slot.dependee;
      if (slot.code == code)
        forCode = slot.dependee;
    } else if (slot.code == code && slot.subCode == subCode) {
      forSub = slot.dependee;
    }
  }
  if (!any && !forCode && !forSub)
    return;
  // The window stays alive through the firing, whatever the listeners release.
  ref_ptr<Window> hold = window;
  uint32_t changes = window->eventsChanges_;
  if (any) {
    any->fire(event);
    if (window->eventsChanges_ != changes)
      forCode = find(window, code, 0);
  }
  if (forCode)
    forCode->fire(event);
  if (subCode != 0 && window->eventsChanges_ != changes)
    forSub = find(window, code, subCode);
  if (forSub)
    forSub->fire(event);
}

void WindowEvents::removeWindow(Window* window) {
  // Moved out first: releasing a Dependee may release listeners that reach this window again.
  vector<Window::EventSlot> gone = std::move(window->events_);
  window->events_ = vector<Window::EventSlot>();
  ++window->eventsChanges_;
}

WindowEvents* getWindowEvents() {
  static WindowEvents events;
  return &events;
}
