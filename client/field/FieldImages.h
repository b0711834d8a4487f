// The images of the field toolbars and menus: one program-wide cache of the program's bitmap
// resources, made on first use and kept for the whole run.
#pragma once

#include <cstdint>

class Bitmap;
class Icon;

// Not counted for the caller; null for an id the program has no bitmap of.
Icon* fieldIcon(uint32_t id);
Bitmap* fieldMenuBitmap(uint32_t id);
