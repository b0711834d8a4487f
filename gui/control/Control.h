// What the toolkit's controls share: each is a counted widget that owns one native window (a
// canvas it paints, or a subclassed system control) and answers interface 1 with it; painting
// goes through a bitmap DC over the paint DC, so a control is drawn off screen and shown in one
// copy; measuring uses a window DC with the default font.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "gui/draw/DC.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

class Control : public RefCountedAs<IWindowHandler> {
 public:
  Window* getWindow() const { return window_; }
  HWND getHandle() const { return window_ ? window_->getHandle() : nullptr; }
  // Interface 1 is the window; controls add their own ids.
  void* getInterface(uint32_t id) override;

 protected:
  ref_ptr<Window> window_;
};

// A window DC of the window with the default font selected, or null.
[[nodiscard]] DC* createMeasureDC(IWindow* window);
// Paints the window's invalid part through a buffer of the client size; `paint` gets the DC and
// the client rectangle. False when there was nothing to paint.
template <class Paint>
bool paintBuffered(IWindow* window, Paint&& paint);

void fillWithColor(DC* dc, Rect const& r, Color color);
// Shadow on the top and left edges, highlight on the bottom and right edges.
void drawSunkenFrame(DC* dc, Rect const& r);
// Highlight on the top and left edges, shadow on the bottom and right edges.
void drawRaisedFrame(DC* dc, Rect const& r);

// The program's bitmap resource as an icon, loaded on first use and kept to the end of the
// program (a failed load is kept as null); not counted for the caller.
Icon* programImage(uint32_t id);

// The factories' last step: the control when its window exists, else nothing is left of it.
template <class C>
C* controlOrNull(C* control) {
  if (control->getWindow())
    return control;
  ref_ptr<C> drop = control;
  return nullptr;
}

#include "gui/draw/BitmapDC.h"

template <class Paint>
bool paintBuffered(IWindow* window, Paint&& paint) {
  if (!window)
    return false;
  ref_ptr<DC> target = createPaintDC(window);
  if (!target)
    return false;
  Rect client = window->getClientRect();
  // The buffer is released (and copied) before the paint DC ends the paint.
  ref_ptr<DC> buffer = createBitmapDC(target, client);
  paint(buffer ? buffer.get() : target.get(), client);
  return true;
}
