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
  return made;
}

ref_ptr<Dependee> WindowEvents::find(Window* window, uint32_t code, uint32_t subCode) {
  for (auto const& slot : window->events_)
    if (slot.code == code && slot.subCode == subCode)
      return slot.dependee;
  return nullptr;
}

void WindowEvents::fire(Window* window, uint32_t code, uint32_t subCode, WindowEvent* event) {
  if (window->events_.empty())
    return;
  // The window stays alive through the firing, whatever the listeners release.
  ref_ptr<Window> hold = window;
  if (ref_ptr<Dependee> any = find(window, 0, 0))
    any->fire(event);
  if (ref_ptr<Dependee> forCode = find(window, code, 0))
    forCode->fire(event);
  if (subCode != 0)
    if (ref_ptr<Dependee> forSub = find(window, code, subCode))
      forSub->fire(event);
}

void WindowEvents::removeWindow(Window* window) {
  // Moved out first: releasing a Dependee may release listeners that reach this window again.
  vector<Window::EventSlot> gone = std::move(window->events_);
  window->events_ = vector<Window::EventSlot>();
}

WindowEvents* getWindowEvents() {
  static WindowEvents events;
  return &events;
}
