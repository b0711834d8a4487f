// Fuzz target: icon and cursor files of any shape through the directory and image checks; every
// part an answer points to must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resources/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<std::uint8_t> copy(data, data + size);
  for (bool cursor : {false, true}) {
    for (int want : {0, 16, 32}) {
      platform::IconImage image;
      std::string error;
      if (!platform::parseIconFile(copy.data(), copy.size(), cursor, want, &image, &error))
        continue;
      std::size_t colourStride = (std::size_t(image.width) * unsigned(image.bitsPixel) + 31) / 32 * 4;
      std::size_t maskStride = (std::size_t(image.width) + 31) / 32 * 4;
      const std::uint8_t* end = image.mask + maskStride * std::size_t(image.height);
      if (image.header < copy.data() || end > copy.data() + copy.size() ||
          image.pixels + colourStride * std::size_t(image.height) != image.mask)
        std::abort();
      volatile std::uint8_t sink = 0;
      for (const std::uint8_t* p = image.header; p < end; ++p)
        sink = sink ^ *p;
    }
  }
  return 0;
}
