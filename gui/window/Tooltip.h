// Tooltips: a small bordered popup with a text that appears when the mouse has rested over a
// widget for a second. No widget shows its own: a widget answers IWindowHandler::getTooltip with
// a new tooltip window (createTooltipWindow), and tooltipMessageFilter, one filter of the event
// loop, arms the hover timer on mouse moves and hides the tooltip on the next key, button, wheel
// or move. Hiding destroys the window, so every hover gets a fresh one. The filter also
// translates keyboard messages for the whole loop, which has no other translation step.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

// The process's tooltip state: idle, armed (the hover timer pending for the armed window) or
// shown (a tooltip window visible).
struct TooltipState {
  HWND armedWindow = nullptr;
  ref_ptr<IWindow> shown;
  // Where the cursor was when the tooltip was shown, on the screen.
  Point shownAt;
  // Dropping it cancels the timer.
  ref_ptr<Timer> hoverTimer;
};
TooltipState& tooltipState();

// The tooltip's widget: it lives as long as its window.
class TooltipWindow : public RefCountedAs<IWindowHandler> {
 public:
  // Makes the hidden popup; without a window it says "ERROR: could not create tooltip window"
  // and every operation does nothing.
  TooltipWindow(IBase* parent, string const& text);
  void* getInterface(uint32_t id) override;
  // Stores the text and, when the window exists, resizes it to the text where it stands and
  // shows it without activation.
  virtual void setText(string const& text);
  string const& getText() const { return text_; }
  Window* getWindow() const { return window_; }

  bool isTopLevel() const override { return true; }
  // The text wrapped at 600 pixels in the default font, 3 pixels around it, and the border. The
  // hints are ignored.
  Point getPreferredSize(int widthHint, int heightHint) override;
  // WM_PAINT and WM_PRINTCLIENT paint; nothing else is handled.
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void paint(class DC* dc);

  string text_;
  ref_ptr<Window> window_;
};

// A tooltip without a parent, as its window counted for the caller (null when none could be
// made): what widgets answer from getTooltip.
[[nodiscard]] IWindow* createTooltipWindow(string const& text);
// Destroys the shown tooltip's window, when there is one.
void hideTooltip();
// The loop's filter (after dialogKeyFilter); true only for a mouse move onto the tooltip itself.
bool tooltipMessageFilter(MSG* msg);
// The hover timer's work: asks the widget under the cursor, then its ancestors, for a tooltip,
// and shows it beside the cursor inside the monitor's work area.
void showTooltipAtCursor();
