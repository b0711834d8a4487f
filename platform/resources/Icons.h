// Icon and cursor objects (internal): pixels and mask kept apart, so that drawing applies the
// AND mask and then the XOR colour exactly, and GetIconInfo can hand both back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

struct IconObject {
  int width = 0;
  int height = 0;
  bool isIcon = true;  // false: a cursor
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<std::uint32_t> colour;  // 0xRRGGBB, top row first
  std::vector<std::uint8_t> mask;     // 1 where the background stays (AND mask), top row first
  bool shared = false;                // loaded as shared: destroying it changes nothing
};

// Null for a handle that is not a live icon or cursor.
std::shared_ptr<IconObject> findIcon(HICON icon);
// The image of an icon or cursor file nearest to `want` pixels (0: the first).
std::shared_ptr<IconObject> iconFromFile(const std::uint8_t* data, std::size_t size, bool cursor, int want,
                                         std::string* error);
// An icon or cursor of the module (null instance: the system's, then the program's) by id.
HICON loadIconResource(HINSTANCE instance, unsigned id, bool cursor, int want, bool share);
// A bitmap from a bitmap resource (header, colour table, rows); null for a malformed one.
HBITMAP bitmapFromPackedDib(const std::uint8_t* data, std::size_t size);

}  // namespace platform
