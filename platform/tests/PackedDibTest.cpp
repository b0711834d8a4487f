// Bitmap resources (a header, a colour table, the rows): a small good one decodes, and a table of
// malformed ones, each on an exact-size heap copy, is refused without reading outside.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Win32.h"
#include "platform/resources/Icons.h"
#include "runtime/ByteOrder.h"

namespace {

// A 3x2 bitmap of 4 bits a pixel with a table of two colours, bottom-up: the rows are 4 bytes
// each (3 pixels take 12 bits, padded to 32).
std::vector<std::uint8_t> goodDib() {
  std::vector<std::uint8_t> d(40 + 2 * 4 + 2 * 4, 0);
  storeLe32(d.data(), 40);
  storeLe32(d.data() + 4, 3);
  storeLe32(d.data() + 8, 2);
  storeLe16(d.data() + 12, 1);
  storeLe16(d.data() + 14, 4);
  storeLe32(d.data() + 32, 2);  // colours used
  d[40 + 2] = 0xFF;             // colour 0: red (blue, green, red, 0)
  d[44 + 1] = 0xFF;             // colour 1: green
  d[48] = 0x01;                 // bottom row: 0, 1, 0
  d[52] = 0x10;                 // top row: 1, 0, 0
  return d;
}

COLORREF pixelAt(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST(PackedDib, AGoodBitmapDecodes) {
  std::vector<std::uint8_t> d = goodDib();
  HBITMAP b = platform::bitmapFromPackedDib(d.data(), d.size());
  ASSERT_TRUE(b);
  BITMAP info{};
  GetObjectW(b, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(pixelAt(b, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(pixelAt(b, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(pixelAt(b, 1, 1), RGB(0, 255, 0));
  DeleteObject(b);
}

TEST(PackedDib, MalformedBitmapsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } const cases[] = {
      {"empty", [](auto& d) { d.clear(); }},
      {"shorter than a header", [](auto& d) { d.resize(39); }},
      {"header size 12", [](auto& d) { storeLe32(d.data(), 12); }},
      {"header larger than the data", [](auto& d) { storeLe32(d.data(), 0x7FFFFFFF); }},
      {"width 0", [](auto& d) { storeLe32(d.data() + 4, 0); }},
      {"negative width", [](auto& d) { storeLe32(d.data() + 4, 0xFFFFFFFDu); }},
      {"height 0", [](auto& d) { storeLe32(d.data() + 8, 0); }},
      {"height past the limit", [](auto& d) { storeLe32(d.data() + 8, 0x8001); }},
      {"most negative height", [](auto& d) { storeLe32(d.data() + 8, 0x80000000u); }},
      {"width past the limit", [](auto& d) { storeLe32(d.data() + 4, 0x40000000); }},
      {"two planes", [](auto& d) { storeLe16(d.data() + 12, 2); }},
      {"16 bits a pixel", [](auto& d) { storeLe16(d.data() + 14, 16); }},
      {"compressed", [](auto& d) { storeLe32(d.data() + 16, 2); }},
      {"colour table past the end", [](auto& d) { storeLe32(d.data() + 32, 0); }},  // 16 colours
      {"last row cut short", [](auto& d) { d.pop_back(); }},
      {"more rows than given", [](auto& d) { storeLe32(d.data() + 8, 3); }},
      {"wider rows than given", [](auto& d) { storeLe32(d.data() + 4, 9); }},
      {"deeper pixels than given", [](auto& d) { storeLe16(d.data() + 14, 24); }},
  };
  for (auto const& c : cases) {
    std::vector<std::uint8_t> d = goodDib();
    c.spoil(d);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<std::uint8_t> copy(d);
    HBITMAP b = platform::bitmapFromPackedDib(copy.empty() ? nullptr : copy.data(), copy.size());
    EXPECT_EQ(b, nullptr) << c.name;
    if (b)
      DeleteObject(b);
  }
}

}  // namespace
