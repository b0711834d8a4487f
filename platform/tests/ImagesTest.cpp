// Bitmaps, icons and cursors from the embedded resources: the loader table (4-bit odd width,
// 8-bit, top-down rows, missing ids), the system check boxes, icons drawn through their mask
// (masked pixels show the background), GetIconInfo round trips, the disabled look and the
// identity of the shared cursors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SectionCanvas.h"
#include "platform/Win32.h"

namespace {

// The fixtures' palette (the artwork's sixteen colours).
const COLORREF palette[16] = {RGB(0, 0, 0),       RGB(64, 64, 64),    RGB(128, 128, 128), RGB(192, 192, 192),
                              RGB(255, 255, 255), RGB(255, 192, 192), RGB(0, 0, 160),     RGB(64, 128, 255),
                              RGB(0, 160, 0),     RGB(200, 0, 0),     RGB(255, 220, 0),   RGB(255, 140, 0),
                              RGB(0, 128, 128),   RGB(128, 0, 160),   RGB(128, 64, 0),    RGB(160, 200, 255)};

HINSTANCE module() {
  return GetModuleHandleW(nullptr);
}

using Canvas = gdi_testing::SectionCanvas;

// The pixels of a bitmap, read through a memory context.
std::vector<COLORREF> pixelsOf(HBITMAP bitmap, int* w, int* h) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  *w = info.bmWidth;
  *h = info.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> out;
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x)
      out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

struct BitmapCase {
  WORD id;
  const char* rows[3];  // palette indexes in hexadecimal, top row first
};

TEST(Images, LoadBitmapDecodesTheFixtures) {
  const BitmapCase cases[] = {
      {9001, {"01234", "56789", "abcde"}},  // 4-bit, odd width, bottom-up
      {9002, {"0f5", "9a4", nullptr}},      // 8-bit
      {9003, {"01234", "56789", "abcde"}},  // 4-bit, top-down rows
  };
  for (const BitmapCase& c : cases) {
    HBITMAP b = LoadBitmapW(module(), MAKEINTRESOURCEW(c.id));
    ASSERT_NE(b, nullptr) << c.id;
    int w = 0, h = 0;
    std::vector<COLORREF> px = pixelsOf(b, &w, &h);
    int rows = c.rows[2] ? 3 : 2;
    ASSERT_EQ(h, rows) << c.id;
    ASSERT_EQ(w, int(std::strlen(c.rows[0]))) << c.id;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int index = std::stoi(std::string(1, c.rows[y][x]), nullptr, 16);
        EXPECT_EQ(px[std::size_t(y * w + x)], palette[index]) << c.id << " at " << x << "," << y;
      }
    EXPECT_TRUE(DeleteObject(b));
  }
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(module(), MAKEINTRESOURCEW(9999)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadBitmapW(module(), u"named"), nullptr);
}

TEST(Images, SystemCheckBoxesAreFourByThreeCells) {
  HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
  ASSERT_NE(b, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(b, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth / 4, 13);
  EXPECT_EQ(info.bmHeight / 3, 13);
  DeleteObject(b);
}

TEST(Images, IconsDrawThroughTheirMask) {
  // The 16 x 16 image: a pink frame (transparent) around red.
  HICON icon = static_cast<HICON>(LoadImageW(module(), MAKEINTRESOURCEW(9010), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(icon, nullptr);
  Canvas c(40, 40, RGB(0, 200, 0));
  ASSERT_TRUE(DrawIconEx(c.dc(), 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.at(4, 4), RGB(0, 200, 0));  // masked: the background shows
  EXPECT_EQ(c.at(19, 19), RGB(0, 200, 0));
  EXPECT_EQ(c.at(5, 5), palette[9]);  // inside: the colour
  EXPECT_EQ(c.at(18, 18), palette[9]);
  EXPECT_EQ(c.at(20, 10), RGB(0, 200, 0));  // beyond its natural size nothing is drawn
  // Twice the size scales it.
  Canvas big(40, 40, RGB(0, 200, 0));
  ASSERT_TRUE(DrawIconEx(big.dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(big.at(1, 1), RGB(0, 200, 0));
  EXPECT_EQ(big.at(2, 2), palette[9]);
  EXPECT_EQ(big.at(30, 30), RGB(0, 200, 0));

  // GetIconInfo hands back copies that make the same icon again.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  HICON again = CreateIconIndirect(&info);
  ASSERT_NE(again, nullptr);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  Canvas copy(40, 40, RGB(0, 200, 0));
  DrawIconEx(copy.dc(), 4, 4, again, 0, 0, 0, nullptr, DI_NORMAL);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(copy.at(x, y), c.at(x, y)) << x << "," << y;
  EXPECT_TRUE(DestroyIcon(again));
  EXPECT_FALSE(DestroyIcon(again));
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(Images, CreateIconIndirectTakesTheMaskThenTheColour) {
  // 8 x 2: the left half opaque blue, the right half transparent.
  const BYTE maskBits[4] = {0x0F, 0x00, 0x0F, 0x00};  // rows of 16 bits, 1 = keep the background
  HBITMAP mask = CreateBitmap(8, 2, 1, 1, maskBits);
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 2);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT left{0, 0, 4, 2};
  FillRect(dc, &left, blue);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  DeleteObject(mask);  // the icon keeps its own copies
  DeleteObject(colour);
  DeleteObject(blue);
  Canvas c(10, 4, RGB(255, 255, 0));
  ASSERT_TRUE(DrawIconEx(c.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(c.at(4, 2), RGB(0, 0, 255));
  EXPECT_EQ(c.at(5, 1), RGB(255, 255, 0));
  EXPECT_EQ(c.at(8, 2), RGB(255, 255, 0));
  DestroyIcon(icon);
  ICONINFO noMask{TRUE, 0, 0, nullptr, nullptr};
  SetLastError(0);
  EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

TEST(Images, DisabledIconsAreEmbossedInTheShapeOnly) {
  HICON icon = static_cast<HICON>(LoadImageW(module(), MAKEINTRESOURCEW(9010), IMAGE_ICON, 16, 16, 0));
  COLORREF face = GetSysColor(COLOR_3DFACE);
  Canvas c(40, 40, face);
  ASSERT_TRUE(DrawStateW(c.dc(), nullptr, nullptr, LPARAM(icon), 0, 4, 4, 0, 0, DST_ICON | DSS_DISABLED));
  EXPECT_EQ(c.at(4, 4), face);                            // transparent stays
  EXPECT_EQ(c.at(10, 10), GetSysColor(COLOR_3DSHADOW));   // the shape in the shadow colour
  EXPECT_EQ(c.at(19, 19), GetSysColor(COLOR_3DHILIGHT));  // the highlight one pixel down-right
  EXPECT_EQ(c.at(20, 20), face);
  EXPECT_FALSE(DrawStateW(c.dc(), nullptr, nullptr, 0, 0, 4, 4, 0, 0, DST_ICON | DSS_DISABLED));
  DestroyIcon(icon);
}

TEST(Images, SystemCursorsAreSharedAndStable) {
  LPCWSTR ids[] = {IDC_ARROW, IDC_IBEAM, IDC_SIZEWE, IDC_SIZENS, IDC_HAND, IDC_NO};
  std::vector<HCURSOR> seen;
  for (LPCWSTR id : ids) {
    HCURSOR a = LoadCursorW(nullptr, id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, id), a);
    EXPECT_TRUE(DestroyCursor(a));  // shared: nothing happens
    EXPECT_EQ(LoadCursorW(nullptr, id), a);
    for (HCURSOR other : seen)
      EXPECT_NE(other, a);
    seen.push_back(a);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(a, &info));
    EXPECT_FALSE(info.fIcon);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
  }
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1234)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(Images, ProgramCursorsCarryTheirHotSpot) {
  HCURSOR cursor =
      static_cast<HCURSOR>(LoadImageW(module(), MAKEINTRESOURCEW(9020), IMAGE_CURSOR, 32, 32, 0));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_TRUE(DestroyCursor(cursor));
  for (WORD id : {2028, 2029, 2040, 2062, 2063, 2064, 2065, 2066, 2067, 2083, 2084}) {
    HANDLE c = LoadImageW(module(), MAKEINTRESOURCEW(id), IMAGE_CURSOR, 32, 32, LR_VGACOLOR);
    EXPECT_NE(c, nullptr) << id;
    DestroyCursor(static_cast<HCURSOR>(c));
  }
  HANDLE icon = LoadImageW(module(), MAKEINTRESOURCEW(200), IMAGE_ICON, 32, 32, LR_CREATEDIBSECTION);
  EXPECT_NE(icon, nullptr);
  DestroyIcon(static_cast<HICON>(icon));
  EXPECT_EQ(LoadImageW(module(), MAKEINTRESOURCEW(200), IMAGE_CURSOR, 32, 32, 0), nullptr);
}

}  // namespace
