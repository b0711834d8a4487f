// BitmapDC: flicker-free drawing. Whatever is drawn shows only when the BitmapDC goes, all at
// once, so a repaint never shows half-drawn content; drawing is in the target's coordinates and
// clipped to the part asked for.
//
// Over a window's context (paint or window context) the drawing goes straight into the
// window's backing surface, which the window system shows only once per loop turn: a buffer of
// our own would only add a copy. The BitmapDC borrows the context for its life, with the part
// as its clip and a fresh context's state, and puts the context's own state back at the release;
// steady repaints make nothing. Over other targets (memory contexts) drawing goes into an
// off-screen bitmap, copied onto the target at the release. A context that cannot buffer draws
// straight into its target.
#pragma once

#include "gui/draw/DC.h"

// A buffer over the part of r inside the target's clip box; of an empty part nothing shows.
[[nodiscard]] DC* createBitmapDC(DC* target, Rect const& r);
// Draws into the bitmap; the release copies it onto dc at (0, 0).
[[nodiscard]] DC* createBitmapDCOnBitmap(DC* dc, Bitmap* bitmap);
