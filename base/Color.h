// Color: one COLORREF (0x00BBGGRR), the colour value that the object model, the drawing code and
// the toolkit pass around by value. Header-only, so that every library above base shares it.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/WinUser.h"

struct Color {
  COLORREF value = 0;

  constexpr Color() = default;
  // The current value of a system colour (COLOR_WINDOW, COLOR_BTNFACE, ...).
  explicit Color(int sysColorIndex) : value(GetSysColor(sysColorIndex)) {}

  static constexpr Color fromColorRef(COLORREF c) {
    Color made;
    made.value = c;
    return made;
  }
  static constexpr Color rgb(int r, int g, int b) { return fromColorRef(RGB(r, g, b)); }

  constexpr int red() const { return int(value & 0xFF); }
  constexpr int green() const { return int((value >> 8) & 0xFF); }
  constexpr int blue() const { return int((value >> 16) & 0xFF); }
  constexpr COLORREF colorRef() const { return value; }

  // Each channel times percent / 100, rounded half up, at most 255: 100 keeps the colour, 50
  // halves it, 130 lightens and saturates.
  constexpr Color scaled(int percent) const {
    auto channel = [percent](int c) {
      int v = (c * percent + 50) / 100;
      return v > 255 ? 255 : v < 0 ? 0 : v;
    };
    return rgb(channel(red()), channel(green()), channel(blue()));
  }

  constexpr bool operator==(Color const&) const = default;
};
