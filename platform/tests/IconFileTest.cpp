// Icon and cursor files: the image nearest the asked size, the hot spot, and a table of
// malformed files (each on an exact-size heap copy) that are refused without reading outside.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources/IconFile.h"
#include "runtime/ByteOrder.h"

using platform::IconImage;
using platform::parseIconFile;

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(IconFile, PicksTheNearestImage) {
  std::vector<std::uint8_t> file = readFile(ZORV_TEST_DATA "/resources/icon/9010.ico");
  struct Case {
    int want;
    int side;
  } cases[] = {{0, 16}, {16, 16}, {20, 16}, {32, 32}, {48, 32}};
  for (const Case& c : cases) {
    IconImage image;
    std::string error;
    ASSERT_TRUE(parseIconFile(file.data(), file.size(), false, c.want, &image, &error)) << error;
    EXPECT_EQ(image.width, c.side) << c.want;
    EXPECT_EQ(image.height, c.side) << c.want;
    EXPECT_EQ(image.bitsPixel, 4);
    EXPECT_EQ(image.colourCount, 16);
  }
  IconImage image;
  std::string error;
  EXPECT_FALSE(parseIconFile(file.data(), file.size(), true, 0, &image, &error)) << "an icon is no cursor";
}

TEST(IconFile, CursorsCarryTheirHotSpot) {
  std::vector<std::uint8_t> file = readFile(ZORV_TEST_DATA "/resources/cursor/9020.cur");
  IconImage image;
  std::string error;
  ASSERT_TRUE(parseIconFile(file.data(), file.size(), true, 32, &image, &error)) << error;
  EXPECT_EQ(image.hotspotX, 3);
  EXPECT_EQ(image.hotspotY, 5);
  // Columns 8..15 are pink in the drawing: transparent in the mask (1 bits), rows bottom-up.
  EXPECT_EQ(image.mask[0], 0x00);
  EXPECT_EQ(image.mask[1], 0xFF);
}

TEST(IconFile, MalformedFilesAreRefused) {
  std::vector<std::uint8_t> good = readFile(ZORV_TEST_DATA "/resources/icon/9010.ico");
  ASSERT_GT(good.size(), 100u);
  std::uint32_t first = loadLe32(good.data() + 6 + 12);  // offset of the first image
  struct Case {
    const char* name;
    int want;  // 16: the first image, 32: the last, at the end of the file
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"empty", 16, [](auto& f) { f.clear(); }},
      {"short directory", 16, [](auto& f) { f.resize(5); }},
      {"reserved word", 16, [](auto& f) { f[0] = 1; }},
      {"cursor type", 16, [](auto& f) { storeLe16(f.data() + 2, 2); }},
      {"no images", 16, [](auto& f) { storeLe16(f.data() + 4, 0); }},
      {"too many images", 16, [](auto& f) { storeLe16(f.data() + 4, 200); }},
      {"entries cut off", 16, [](auto& f) { f.resize(6 + 16); }},
      {"offset past the end", 16, [](auto& f) { storeLe32(f.data() + 6 + 12, std::uint32_t(f.size())); }},
      {"length past the end", 16, [](auto& f) { storeLe32(f.data() + 6 + 8, 0xFFFFFFF0u); }},
      {"header size 0", 16, [first](auto& f) { storeLe32(f.data() + first, 0); }},
      {"header larger than the image", 16, [first](auto& f) { storeLe32(f.data() + first, 0x7FFFFFFF); }},
      {"width 0", 16, [first](auto& f) { storeLe32(f.data() + first + 4, 0); }},
      {"negative width", 16, [first](auto& f) { storeLe32(f.data() + first + 4, 0xFFFFFFF0u); }},
      {"odd doubled height", 16, [first](auto& f) { storeLe32(f.data() + first + 8, 33); }},
      {"huge height", 16, [first](auto& f) { storeLe32(f.data() + first + 8, 0x40000000); }},
      {"two planes", 16, [first](auto& f) { storeLe16(f.data() + first + 12, 2); }},
      {"16 bits a pixel", 16, [first](auto& f) { storeLe16(f.data() + first + 14, 16); }},
      {"compressed", 16, [first](auto& f) { storeLe32(f.data() + first + 16, 1); }},
      // pop_back, not resize(size() - 1): g++ 12 saw the resize of an empty vector to SIZE_MAX in it.
      {"cut in the mask", 32, [](auto& f) { f.pop_back(); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> spoilt = good;
    c.spoil(spoilt);
    auto* copy = new std::uint8_t[spoilt.size() + 1];  // exact size (+1 so that new[] never gets 0)
    std::copy(spoilt.begin(), spoilt.end(), copy);
    IconImage image;
    image.width = -7;
    std::string error;
    EXPECT_FALSE(parseIconFile(copy, spoilt.size(), false, c.want, &image, &error)) << c.name;
    EXPECT_EQ(image.width, -7) << c.name << ": output changed on failure";
    EXPECT_FALSE(error.empty()) << c.name;
    delete[] copy;
  }
}

}  // namespace
