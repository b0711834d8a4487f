// Rect: left, top, right, bottom, signed 32-bit, laid out as the system's RECT so that it is
// handed to window and drawing calls directly. Right and bottom are exclusive; a rectangle with
// no width or no height is empty. Header-only, shared by the drawing code and the toolkit.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "platform/WinTypes.h"

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  constexpr Rect(Point origin, Point size)
      : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}
  constexpr Rect(RECT const& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

  static constexpr Rect fromSize(Point size) { return Rect(Point{}, size); }

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  constexpr Point size() const { return Point{right - left, bottom - top}; }
  constexpr Point topLeft() const { return Point{left, top}; }
  constexpr bool isEmpty() const { return left == right || top == bottom; }

  constexpr void offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  constexpr void grow(Rect const& margins) {
    left -= margins.left;
    top -= margins.top;
    right += margins.right;
    bottom += margins.bottom;
  }
  constexpr void shrink(Rect const& margins) {
    left += margins.left;
    top += margins.top;
    right -= margins.right;
    bottom -= margins.bottom;
  }
  // Integer scaling: left and right by factors.x, top and bottom by factors.y.
  constexpr Rect scaled(Point factors) const {
    return Rect(left * factors.x, top * factors.y, right * factors.x, bottom * factors.y);
  }
  constexpr bool contains(Point p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

  // The common part, or all zeros when there is none (rectangles that only touch have none).
  static constexpr Rect intersection(Rect const& a, Rect const& b) {
    Rect r(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
      return Rect();
    return r;
  }
  // The smallest rectangle holding both; an empty one (wherever it lies) adds nothing.
  static constexpr Rect unionOf(Rect const& a, Rect const& b) {
    if (a.isEmpty())
      return b;
    if (b.isEmpty())
      return a;
    return Rect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
  }

  RECT* asRECT() { return reinterpret_cast<RECT*>(this); }
  RECT const* asRECT() const { return reinterpret_cast<RECT const*>(this); }

  constexpr bool operator==(Rect const&) const = default;
};

static_assert(sizeof(Rect) == sizeof(RECT), "a Rect is handed to the system as a RECT");
