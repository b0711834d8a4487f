// What the drawing library and the picture helper program (drawing/helper) say over the socket
// between them: the request (a header, then the picture's bytes) and the answer (a header, then
// the rendered pixels). Both ends are the same build on the same machine, so the headers are
// plain structures in the machine's own byte order. Shared by both programs: standard types only.
#pragma once

#include <cmath>
#include <cstdint>

namespace picture_wire {

inline constexpr uint32_t requestMagic = 0x5A504951;  // "ZPIQ"
inline constexpr uint32_t answerMagic = 0x5A504941;   // "ZPIA"

// The kinds of picture: a raster file for gdk-pixbuf, or SVG text for librsvg.
inline constexpr uint32_t raster = 1;
inline constexpr uint32_t svg = 2;

// The largest picture read: each side at most maxSide pixels and at most maxPixels in all.
// Larger headers are refused before decoding (a crafted header would otherwise make the decoder
// allocate gigabytes and the pixel arithmetic overflow).
inline constexpr uint32_t maxSide = 32768;
inline constexpr uint64_t maxPixels = uint64_t(64) << 20;
// The largest request: the picture's bytes.
inline constexpr uint32_t maxBytes = 64u << 20;

struct Request {
  uint32_t magic;
  uint32_t kind;
  // The size to render at; 0 by 0 asks for the picture's own size only.
  uint32_t width;
  uint32_t height;
  uint32_t length;  // bytes of the picture that follow
};

// Answer status.
inline constexpr uint32_t drawn = 0;       // the size, and the pixels when a size was asked for
inline constexpr uint32_t unreadable = 1;  // not a picture the decoders can read
inline constexpr uint32_t tooLarge = 2;    // the picture's own size is past maxSide or maxPixels
inline constexpr uint32_t refused = 3;     // a kind of file the helper does not decode

struct Answer {
  uint32_t magic;
  uint32_t status;
  // The picture's own size (SVG sizes need not be whole pixels).
  double ownWidth;
  double ownHeight;
  // The pixels that follow: premultiplied ARGB32 in the machine's order, rows of width * 4
  // bytes, top row first; 0 by 0 when none follow.
  uint32_t width;
  uint32_t height;
};

inline bool sizeOk(double width, double height) {
  return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
         uint64_t(std::ceil(width)) * uint64_t(std::ceil(height)) <= maxPixels;
}

}  // namespace picture_wire
