// Scroll bars of WS_VSCROLL/WS_HSCROLL windows (internal): their state, their place in the
// frame, and the tracking of a click on them (arrows repeating on the clock, the page area,
// the thumb). Everything runs on the window's thread.
#pragma once

#include "platform/WinInput.h"

namespace platform {

struct Wnd;
struct RawInput;
struct ThreadQueue;

// The bar's rectangle on the screen; false when the window shows no such bar.
bool scrollBarRect(Wnd& w, int bar, RECT* screen);

// The parts of a bar along its length, in screen coordinates of its axis.
struct ScrollBarParts {
  int start = 0;       // the bar's first pixel
  int end = 0;         // one past its last
  int arrow = 0;       // length of each arrow button
  int thumbStart = 0;  // the thumb, when there is one (thumbEnd > thumbStart)
  int thumbEnd = 0;
};
bool scrollBarParts(Wnd& w, int bar, ScrollBarParts* parts);

// A left click on a bar at a screen point: scrolls and follows the pointer until the button
// goes up (the window holds the capture meanwhile).
void beginScrollTracking(Wnd& w, int bar, POINT screen);
// While a bar is being tracked the pointer belongs to it: true when it took the event.
bool scrollTrackingTakes(ThreadQueue& q, const RawInput& e);
// The ESB_ arrows a bar has disabled now (ESB_DISABLE_BOTH for a bar disabled because its
// range fits), for painting and tests.
UINT scrollArrowsOff(HWND hwnd, int bar);
// Draws the window's bars into its frame (after the rest of the frame is drawn).
void paintScrollBars(Wnd& w);
// The window is going: its bars' state goes with it.
void scrollWindowGone(HWND hwnd);

}  // namespace platform
