// The two loaders of the program's 4- and 8-bit bitmap resources: menu bitmaps, whose pink
// (255, 192, 192) shows the menu background, and icons, whose pink is transparent and whose greys
// follow the user's 3D colours. Other formats (24-bit, compressed, several planes) are refused
// with a two-line "ERROR: bad bmp format id=" report; every failure prints one line and answers
// null.
#pragma once

#include <cstdint>

#include "gui/draw/Bitmap.h"
#include "gui/draw/Icon.h"
#include "platform/Win32.h"

[[nodiscard]] Bitmap* loadMenuBitmap(HINSTANCE instance, uint32_t id);
[[nodiscard]] Icon* loadIconFromBitmap(HINSTANCE instance, uint32_t id);

// The artwork's colour key: what is drawn in it is transparent (icons) or menu background.
inline constexpr COLORREF bitmapTransparentKey = RGB(255, 192, 192);
