// Point: x and y, signed 32-bit, passed by value; the same type serves as a size (x = width,
// y = height). Header-only, shared by the object model, the drawing code and the toolkit.
#pragma once

#include <cstdint>

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  // A mouse position of a window message: each half of the lParam is a signed 16-bit value, so
  // positions left of or above the window come out negative.
  static constexpr Point fromLParam(intptr_t lParam) {
    auto bits = uint32_t(uintptr_t(lParam));
    return Point{signExtend16(bits & 0xFFFF), signExtend16(bits >> 16)};
  }
  static constexpr int32_t signExtend16(uint32_t v) {
    v &= 0xFFFF;
    return v > 0x7FFF ? int32_t(v) - 0x10000 : int32_t(v);
  }

  constexpr Point max(Point const& other) const { return max(other.x, other.y); }
  constexpr Point max(int32_t ox, int32_t oy) const { return Point{x > ox ? x : ox, y > oy ? y : oy}; }
  constexpr Point min(Point const& other) const {
    return Point{x < other.x ? x : other.x, y < other.y ? y : other.y};
  }

  constexpr bool operator==(Point const&) const = default;
  // Reading order: by y, then by x (selections, map keys).
  constexpr bool operator<(Point const& other) const { return y != other.y ? y < other.y : x < other.x; }
};
