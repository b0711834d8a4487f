// BitmapDC: flicker-free drawing. Drawing goes into an off-screen bitmap, in the target's
// coordinates, and the release copies the buffer onto the target, so a repaint never shows
// half-drawn content. A context that cannot buffer draws straight into its target.
//
// Over a window's context the bitmap is the back buffer kept for the window's top-level window
// (grown when a larger part is painted, given up with the top-level window), so steady repaints
// make no surface; a second BitmapDC while the shared one is in use gets a buffer of its own.
#pragma once

#include "gui/draw/DC.h"

// A buffer over the part of r inside the target's clip box; a part that is empty buffers and
// copies nothing.
[[nodiscard]] DC* createBitmapDC(DC* target, Rect const& r);
// Draws into the bitmap; the release copies it onto dc at (0, 0).
[[nodiscard]] DC* createBitmapDCOnBitmap(DC* dc, Bitmap* bitmap);

// The number of top-level windows that keep a back buffer (for tests and benchmarks).
int backBufferCount();
