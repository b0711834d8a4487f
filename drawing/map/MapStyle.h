// MapStyle: the colour arithmetic and the process-wide looks of map items (shadow, selection),
// the three-level choice of a setting (element, map, configuration) and the extents of a path.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/Rect.h"
#include "runtime/Vector.h"

namespace map_style {

// Server colours are 0x00BBGGRR (red in the low byte).
inline constexpr uint32_t white = 0xFFFFFF;
inline constexpr uint32_t shadowColor = 0x000000;
inline constexpr uint32_t selectionTint = 0xC04040;
// In map units; drawn at the current zoom.
inline constexpr int32_t shadowOffset = 4;
// Pictures drawn larger than this a side are drawn at this size: the sizes come from server
// files and a scale in percent, and a 64-bit product would still make surfaces no window shows.
inline constexpr uint64_t maxDrawnSide = 32768;

// Per channel a + (b - a) x p / 100 (integer division), clamped to 0..255; p above 100 counts
// as 100 (a larger product overflowed the channel).
uint32_t mix(uint32_t a, uint32_t b, uint32_t percent);
// Halfway to white per channel: 255 - (255 - c) x 50 / 100.
uint32_t lighten(uint32_t c);
void setSourceColor(cairo_t* cr, uint32_t color);

// The fill extents (stroke extents for lines) of the path on the scratch context, rounded out
// to integers and grown by 1 on every side; empty for no path.
// A line width at the current zoom, at least one pixel unless it is 0: scaled down to a fraction
// of a pixel, the links of a large map fitted into the window vanished, and the map showed as a
// block of its nodes alone.
inline double visibleWidth(double width) {
  return width > 0 && width < 1 ? 1 : width;
}

Rect fillExtents(cairo_path_t const* path);
Rect strokeExtents(cairo_path_t const* path, double lineWidth);
// Whether the point lies inside the paths (filled with the winding rule) on the scratch context.
bool pathsHold(double x, double y, cairo_path_t const* first, cairo_path_t const* second = nullptr);

// The value of the first level whose flag is on: the element's, the map's, else the
// configuration's.
template <class T>
T pick(bool elementUse, T const& elementValue, bool mapUse, T const& mapValue, T const& configValue) {
  if (elementUse)
    return elementValue;
  if (mapUse)
    return mapValue;
  return configValue;
}

// The path in the context's current path, handed over (the caller destroys it); null for none.
cairo_path_t* takePath(cairo_t* cr);

}  // namespace map_style
