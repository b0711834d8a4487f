// The GDI wrappers: creators answer wrappers over live handles, shared fonts stay shared, wrapped
// and detached handles are left to their owners, and regions answer through their handle.
#include <gtest/gtest.h>

#include "GuiBench.h"
#include "base/RefPtr.h"
#include "gui/draw/GdiObjects.h"
#include "gui/draw/Region.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// A null name gives the module of the running executable, so the numbered bitmaps come from the
// test program's own resources.
HINSTANCE module() {
  return GetModuleHandleW(nullptr);
}

class GdiObjectsTest : public guitest::GuiTest {};

TEST_F(GdiObjectsTest, CreatorsAnswerWrappersOverTheirHandles) {
  ref_ptr<Pen> pen = createSolidPen(Color::rgb(10, 20, 30));
  ref_ptr<Brush> brush = createSolidBrush(Color::rgb(10, 20, 30));
  ref_ptr<Font> font = createFont(13, true, false, 0);
  ref_ptr<Bitmap> bitmap = loadBitmap(module(), 9201);
  ref_ptr<Icon> arrow = loadSystemCursor(IDC_ARROW);
  ASSERT_TRUE(pen && brush && font && bitmap && arrow);
  EXPECT_TRUE(pen->getHandle() && brush->getHandle() && font->getHandle());
  EXPECT_EQ(bitmap->getSize(), (Point{5, 3}));
  EXPECT_TRUE(arrow->isCursor());
  // The shared fonts stay the same objects.
  EXPECT_EQ(getDefaultFont(), getDefaultFont());
  EXPECT_EQ(getFixedFont(), getFixedFont());
  // Compares handles and not wrappers, so two wrappers over one font would fail.
  EXPECT_NE(getDefaultFont()->getHandle(), getFixedFont()->getHandle());
  // A wrapped font never deletes the handle it was given.
  HFONT own = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  { ref_ptr<Font> wrapped = wrapFont(own); }
  // GetObjectW answers 0 for a deleted handle, so a non-zero answer after the wrapper is gone
  // proves the font is still alive. The test then deletes it itself.
  LOGFONTW info{};
  EXPECT_NE(GetObjectW(own, sizeof info, &info), 0);
  DeleteObject(own);
  // Both creators fail on the same id and print one line each, hence the same line twice.
  stdout_capture::begin();
  EXPECT_EQ(ref_ptr<Bitmap>(loadBitmap(module(), 9298)), nullptr);
  EXPECT_EQ(ref_ptr<Brush>(createPatternBrush(module(), 9298)), nullptr);
  EXPECT_EQ(stdout_capture::end(), "Bitmap not found id=9298\nBitmap not found id=9298\n");
}

TEST_F(GdiObjectsTest, ADetachedBitmapIsLeftToItsNewOwner) {
  // The screen DC only supplies the pixel format for the new bitmap and can be released straight
  // after.
  HDC screen = GetDC(nullptr);
  HBITMAP handle = CreateCompatibleBitmap(screen, 4, 3);
  ReleaseDC(nullptr, screen);
  {
    ref_ptr<Bitmap> bitmap = wrapBitmap(handle);
    EXPECT_EQ(bitmap->getSize(), (Point{4, 3}));
    // After detaching, the wrapper has no bitmap to measure, so its size drops from (4, 3) to (0,
    // 0), and its end must not delete the handle.
    bitmap->detach();
    EXPECT_EQ(bitmap->getSize(), (Point{0, 0}));
  }
  BITMAP info{};
  EXPECT_NE(GetObjectW(handle, sizeof info, &info), 0);
  DeleteObject(handle);
}

TEST_F(GdiObjectsTest, RegionsHitTestMoveAndCombine) {
  ref_ptr<Region> a = new Region(CreateRectRgn(0, 0, 10, 10));
  ref_ptr<Region> b = new Region(CreateRectRgn(5, 5, 20, 20));
  // Right and bottom edges lie outside a GDI region: (9, 9) is in the square from 0 to 10, while x
  // = 10 is not. For the same reason a rectangle starting at x = 10 does not intersect it.
  EXPECT_TRUE(a->containsPoint(Point{9, 9}));
  EXPECT_FALSE(a->containsPoint(Point{10, 5}));
  EXPECT_TRUE(a->intersectsRect(Rect(8, 8, 30, 30)));
  EXPECT_FALSE(a->intersectsRect(Rect(10, 0, 30, 30)));
  // Two squares overlapping at a corner do not form a rectangle, so the union is complex, while
  // its bounds span both, 0 to 20.
  EXPECT_EQ(a->combine(b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(a->getBounds(), Rect(0, 0, 20, 20));
  a->offset(Point{3, -2});
  EXPECT_EQ(a->getBounds(), Rect(3, -2, 23, 18));
  // A missing operand gives an error result, and a region over a null handle contains nothing and
  // has empty bounds.
  EXPECT_EQ(a->combine(nullptr, RGN_OR), ERROR_REGION);
  ref_ptr<Region> none = new Region(nullptr);
  EXPECT_FALSE(none->containsPoint(Point{}));
  EXPECT_EQ(none->getBounds(), Rect());
}

}  // namespace
