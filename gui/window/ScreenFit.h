// The screen-fitting arithmetic of top-level windows: keep a rectangle at least a minimum size
// and inside bounds (fitRectOnScreen), or inside the work area of its nearest monitor
// (clampToMonitor).
#pragma once

#include "gui/draw/Geometry.h"

// Grows r to the minimum, then moves it back inside the bounds' right and bottom edges when it
// can, else puts it on the bounds' left (top) edge with the larger of the minimum and the
// bounds' size; finally nothing is left of or above the screen origin.
void fitRectOnScreen(Rect& r, Point minimum, Rect const& bounds);
// fitRectOnScreen within the work area (shrunk by margin) of the monitor nearest to r's corner.
void clampToMonitor(Rect& r, int margin);
// The work area of the monitor nearest to the point; the whole desktop when there is no monitor.
Rect workAreaAt(Point p);
