// The resource image loaders against fixtures written by the artwork script (tests/data): icons
// drawn over a known background show it where the artwork is transparent and the rethemed
// colours elsewhere; menu bitmaps show the menu colour for pink; other formats are refused with
// the two-line report; the cache reports a missing id once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/RefPtr.h"
#include "gui/draw/BitmapResource.h"
#include "gui/draw/GdiObjects.h"
#include "gui/draw/ResourceImages.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// The fixture rows below name these entries by hexadecimal digit. Entry 5 is the pink that marks
// transparency and entry 3 the grey that becomes the light 3D colour.
const COLORREF palette[16] = {RGB(0, 0, 0),       RGB(64, 64, 64),    RGB(128, 128, 128), RGB(192, 192, 192),
                              RGB(255, 255, 255), RGB(255, 192, 192), RGB(0, 0, 160),     RGB(64, 128, 255),
                              RGB(0, 160, 0),     RGB(200, 0, 0),     RGB(255, 220, 0),   RGB(255, 140, 0),
                              RGB(0, 128, 128),   RGB(128, 0, 160),   RGB(128, 64, 0),    RGB(160, 200, 255)};
// Not a palette colour, so it cannot be mistaken for artwork that was drawn unchanged.
constexpr COLORREF background = RGB(1, 200, 3);

HINSTANCE module() {
  return GetModuleHandleW(nullptr);
}

// The artwork's colour in the user's colours, worked out here from the system colours.
COLORREF expectedIconColor(COLORREF c) {
  // Black, two of the greys and white map straight to a system colour and must be picked out
  // before the scaling below.
  if (c == RGB(0, 0, 0))
    return GetSysColor(COLOR_WINDOWTEXT);
  if (c == RGB(64, 64, 64))
    return GetSysColor(COLOR_3DDKSHADOW);
  if (c == RGB(128, 128, 128))
    return GetSysColor(COLOR_BTNSHADOW);
  if (c == RGB(255, 255, 255))
    return GetSysColor(COLOR_WINDOW);
  COLORREF l = GetSysColor(COLOR_3DLIGHT);
  // Scales a channel so that 192 becomes the light colour exactly. With a light channel of 227, 64
  // gives 64 * 227 / 192 = 75 after truncation, and 255 gives 301, which is capped at 255.
  auto ch = [](int v, int light) { return std::min(255, v * light / 192); };
  return RGB(ch(GetRValue(c), GetRValue(l)), ch(GetGValue(c), GetGValue(l)), ch(GetBValue(c), GetBValue(l)));
}

// What an icon shows over the background, read back pixel by pixel.
std::vector<COLORREF> drawn(Icon* icon, int w, int h) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with that would lose the colours.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, w, h};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size, so one artwork pixel lands on
  // one bitmap pixel.
  DrawIconEx(dc, 0, 0, icon->getHandle(), 0, 0, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> out;
  // Read row by row from the top, so pixel (x, y) is at y * w + x in the result.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  // The bitmap must be selected out first, since GDI does not delete a bitmap that is still
  // selected into a DC.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

struct LoaderCase {
  const char* what;
  uint32_t id;
  std::vector<const char*> rows;  // palette indexes, top row first
  // The index expected to show the background: 5 where the fixture has pink, 0 in the fixture
  // without it.
  int transparentIndex;
  // Equals palette[5] except in fixture 9202, where entry 5 is an ordinary colour and must be
  // rethemed like the others.
  COLORREF replacement5;  // what table entry 5 holds in the fixture
};

class ImageLoaderTest : public guitest::GuiTest {};

TEST_F(ImageLoaderTest, IconsShowTheBackgroundUnderTheKeyAndRethemedColoursElsewhere) {
  const LoaderCase cases[] = {
      {"4-bit, odd width", 9201, {"05235", "15945", "50005"}, 5, palette[5]},
      {"no pink entry: index 0 is the key", 9202, {"05235", "15945", "50005"}, 0, RGB(10, 20, 30)},
      {"8-bit", 9203, {"53", "35", "9f"}, 5, palette[5]},
      {"rows stored top first", 9204, {"05235", "15945", "50005"}, 5, palette[5]},
      {"17 pixels wide: two mask units a row",
       9206,
       {"50000000000000005", "00000000000000005"},
       5,
       palette[5]},
  };
  for (const LoaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<Icon> icon = loadIconFromBitmap(module(), c.id);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isCursor());
    // The size comes from the expected rows, so each string must be as long as the bitmap is wide.
    int w = int(std::string(c.rows[0]).size()), h = int(c.rows.size());
    std::vector<COLORREF> px = drawn(icon, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // One hexadecimal digit is one pixel: the row "9f" means entries 9 and 15.
        int index = std::stoi(std::string(1, c.rows[std::size_t(y)][x]), nullptr, 16);
        COLORREF source = index == 5 ? c.replacement5 : palette[index];
        // The key is tested by index and not by colour. In fixture 9202 index 0 shows the
        // background, although black would otherwise become the window text colour.
        COLORREF want = index == c.transparentIndex ? background : expectedIconColor(source);
        EXPECT_EQ(px[std::size_t(y * w + x)], want) << "pixel " << x << "," << y;
      }
  }
}

TEST_F(ImageLoaderTest, TheArtworkGreyBecomesExactlyTheLightThreeDColour) {
  ref_ptr<Icon> icon = loadIconFromBitmap(module(), 9203);  // row 0: "53", 3 is (192, 192, 192)
  ASSERT_TRUE(icon);
  // Element 1 is pixel (1, 0), the "3" of the first row. It is compared with the system colour
  // itself, so this check does not lean on expectedIconColor.
  EXPECT_EQ(drawn(icon, 2, 3)[1], GetSysColor(COLOR_3DLIGHT) & 0xFFFFFF);
}

TEST_F(ImageLoaderTest, MenuBitmapsShowTheMenuColourForPinkAndKeepTheRest) {
  ref_ptr<Bitmap> bitmap = loadMenuBitmap(module(), 9201);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->getSize(), (Point{5, 3}));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap->getHandle());
  const char* rows[] = {"05235", "15945", "50005"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      int index = rows[y][x] - '0';
      // Unlike the icons, a menu bitmap keeps its artwork colours; only index 5 is replaced.
      COLORREF want = index == 5 ? GetSysColor(COLOR_MENU) : palette[index];
      EXPECT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
    }
  // Takes the bitmap out of the DC before the wrapper, which still owns the handle, goes out of
  // scope.
  SelectObject(dc, old);
  DeleteDC(dc);
}

TEST_F(ImageLoaderTest, OtherFormatsAndMissingIdsAreRefusedWithTheirReports) {
  struct Case {
    const char* what;
    bool icon;
    uint32_t id;
    // Only the beginning of the output is compared, because the missing case ends in an error code
    // that is not spelt out here.
    const char* printed;
  } cases[] = {
      {"24-bit icon", true, 9205,
       "ERROR: bad bmp format id=9205\nbiPlanes=1, biBitCount=24, biCompression=0\n"},
      {"24-bit menu bitmap", false, 9205,
       "ERROR: bad bmp format id=9205\nbiPlanes=1, biBitCount=24, biCompression=0\n"},
      {"missing", true, 9299, "ERROR: Bitmap not found id=9299, error="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdout_capture::begin();
    // The temporary ref_ptr takes the loaded image and drops it at the end of the expression; only
    // the outcome is kept.
    bool made = c.icon ? ref_ptr<Icon>(loadIconFromBitmap(module(), c.id)) != nullptr
                       : ref_ptr<Bitmap>(loadMenuBitmap(module(), c.id)) != nullptr;
    // Capturing ends before the checks, because a failing check reports on stdout too.
    std::string out = stdout_capture::end();
    EXPECT_FALSE(made);
    EXPECT_EQ(out.substr(0, std::string(c.printed).size()), c.printed);
  }
}

TEST_F(ImageLoaderTest, TheCacheLoadsEachIdOnceAndRemembersFailures) {
  ref_ptr<ResourceImages> images = createResourceImages(module());
  stdout_capture::begin();
  // The icons are borrowed from the cache, so images must outlive these pointers.
  Icon* first = images->getIcon(9201);
  Icon* again = images->getIcon(9201);
  EXPECT_EQ(images->getIcon(9299), nullptr);
  EXPECT_EQ(images->getIcon(9299), nullptr);
  Bitmap* menu = images->getMenuBitmap(9201);
  std::string out = stdout_capture::end();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, again);
  EXPECT_TRUE(menu);
  // Finds the first report, then searches again from one character further on. No second hit means
  // the second request for 9299 did not try, or at least did not report, again.
  std::size_t at = out.find("ERROR: Bitmap not found id=9299");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: Bitmap not found id=9299", at + 1), std::string::npos) << out;
}

}  // namespace
