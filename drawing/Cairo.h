// The cairo contexts of the drawing code: createCairo for every context a drawer paints into,
// and the shared scratch context on a 1 by 1 image that path building, measuring and hit tests
// use without a window. GUI thread only.
#pragma once

#include <cairo.h>

// cairo_create with round line joins and caps; the caller destroys it.
cairo_t* createCairo(cairo_surface_t* surface);

// The shared scratch context, made on first use and translated by half a pixel, so that
// cairo_in_fill at integer points tests pixel centres. Callers start with a new path and leave
// nothing behind that a later caller relies on; do not destroy it.
cairo_t* getScratchCairo();
// Destroys the scratch context and its surface (at program teardown); a later use makes new ones.
void releaseScratchCairo();
