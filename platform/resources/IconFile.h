// Icon and cursor files (internal): the directory of images and one image's device-independent
// bitmap split into its header, colour table, colour rows and AND mask.
//
// Input: the whole file as embedded (little-endian throughout); the caller owns it and it must
// outlive the answers, which point into it. Limits: at most 64 images, sides 1..256, 1, 4, 8,
// 24 or 32 bits a pixel, uncompressed. Every offset and length is checked against the input;
// a failed parse leaves the output untouched and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct IconImage {
  int width = 0;
  int height = 0;    // of the image, not the doubled height of its header
  int hotspotX = 0;  // cursors only
  int hotspotY = 0;
  int bitsPixel = 0;
  const std::uint8_t* header = nullptr;  // BITMAPINFOHEADER, `headerSize` bytes
  std::size_t headerSize = 0;
  const std::uint8_t* colours = nullptr;  // RGBQUAD entries
  int colourCount = 0;
  const std::uint8_t* pixels = nullptr;  // bottom-up rows, each padded to 4 bytes
  const std::uint8_t* mask = nullptr;    // bottom-up 1-bit rows, each padded to 4 bytes; 1 = transparent
};

// Picks the image whose size is nearest to `want` (0: the first image) and checks it. `cursor`
// says which kind of file is expected.
[[nodiscard]] bool parseIconFile(const std::uint8_t* data, std::size_t size, bool cursor, int want,
                                 IconImage* image, std::string* error);

}  // namespace platform
