// The drawing context: ellipsis against the platform's own measuring, outlines by pixels,
// selections that hold and give back their objects, buffered drawing that reaches the target
// only on release (and nothing outside the clip), window contexts lent to the buffer with their
// state given back, and the row marks' texts and painting.
#include <gtest/gtest.h>

#include <string>

#include "GuiBench.h"
#include "base/RefPtr.h"
#include "base/Utf.h"
#include "gui/draw/BitmapDC.h"
#include "gui/draw/DC.h"
#include "gui/draw/FlagMarks.h"
#include "gui/draw/GdiObjects.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/Alloc.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);

// A memory context over a white bitmap of the size; the test owns both.
struct Canvas {
  // The bitmap is made compatible with the screen and not with the new memory context, which
  // starts with a monochrome bitmap and would yield another monochrome one.
  Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    initialBitmap = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(white);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // A bitmap cannot be deleted while a context has it selected, so the initial one goes back in
  // first, then the context is deleted, then the bitmap.
  ~Canvas() {
    SelectObject(dc, initialBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // The mask keeps the three colour bytes for comparison with RGB values. It also turns the
  // CLR_INVALID of a point outside the bitmap into white, so callers must stay within its size.
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }

  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ initialBitmap;
};

// The platform's width of a UTF-16 text, measured without the DC.
int widthOf(HDC dc, std::u16string const& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size.cx;
}

class DCTest : public guitest::GuiTest {};

TEST_F(DCTest, EllipsizeKeepsThePrefixThatFitsStrictlyWithTheDots) {
  Canvas canvas(10, 10);
  ref_ptr<DC> dc = wrapDC(nullptr, canvas.dc);
  ref_ptr<Font> font = createFont(13, false, false, 0);
  // The wrapper selects into the canvas's own context, so widthOf on canvas.dc below measures in
  // the same font as ellipsize.
  ASSERT_TRUE(dc->selectFont(font));
  std::u16string const text = u"Interface";
  int whole = widthOf(canvas.dc, text);
  int dots = widthOf(canvas.dc, u"...");
  int interDots = widthOf(canvas.dc, u"Inter") + dots;
  int iDots = widthOf(canvas.dc, u"I") + dots;
  // Two limits differ by a pixel. A whole text or the bare dots may fill the room exactly, but a
  // prefix with dots must be narrower than it. If "I" took 3 pixels and the dots 9, a width of 12
  // would give "..." and 13 would give "I...".
  struct Case {
    int width;
    const char* want;
    int wantWidth;
    const char* what;
  } cases[] = {
      {whole, "Interface", whole, "a text that fits stays whole"},
      {whole + 50, "Interface", whole, "more room changes nothing"},
      {dots - 1, "", 0, "narrower than the dots: nothing"},
      {0, "", 0, "no width"},
      {-5, "", 0, "a negative width"},
      {dots, "...", dots, "room for the dots alone"},
      {iDots, "...", dots, "a prefix exactly as wide as the room does not qualify"},
      {iDots + 1, "I...", iDots, "one letter and the dots"},
      {interDots + 1, "Inter...", interDots, "the longest prefix that fits"},
  };
  for (Case const& c : cases) {
    // Starting from -1 shows that the width is written even when the answer is 0.
    int width = -1;
    string got = dc->ellipsize("Interface", c.width, &width);
    EXPECT_EQ(std::string(got.c_str()), c.want) << c.what;
    EXPECT_EQ(width, c.wantWidth) << c.what;
  }
  // The drawn form answers the same width, and 0 when nothing is drawn.
  EXPECT_EQ(dc->textOutEllipsized(0, 0, "Interface", interDots + 1), interDots);
  // Too little room for the dots draws nothing, and the answer is 0 like the measured width.
  EXPECT_EQ(dc->textOutEllipsized(0, 0, "Interface", dots - 1), 0);
}

TEST_F(DCTest, EllipsizeNeverCutsASurrogatePair) {
  Canvas canvas(10, 10);
  ref_ptr<DC> dc = wrapDC(nullptr, canvas.dc);
  ref_ptr<Font> font = createFont(13, false, false, 0);
  ASSERT_TRUE(dc->selectFont(font));
  // "a", then U+1F600 as two UTF-16 units, then "bcdef".
  std::u16string text = u"a\U0001F600bcdef";
  // The length is counted in UTF-16 units, so the pair counts as two and substr(0, 2) below ends
  // between its halves.
  string utf8 = utf16ToUtf8(text.c_str(), int(text.size()));
  int dots = widthOf(canvas.dc, u"...");
  // Room for "a" and the first half of the pair only.
  int width = widthOf(canvas.dc, text.substr(0, 2)) + dots + 1;
  int out = 0;
  // Counted in units, a prefix of two would fit, but it would end in half a character. The cut
  // steps back to "a", and the width reported is that of the shorter text.
  string got = dc->ellipsize(utf8, width, &out);
  EXPECT_EQ(std::string(got.c_str()), "a...");
  EXPECT_EQ(out, widthOf(canvas.dc, u"a") + dots);
}

// The drawn form cuts the text in its own UTF-16 copy: its pixels are those of the ellipsized
// text drawn by the platform, for texts that fit, are cut, are cut at a surrogate pair or vanish.
TEST_F(DCTest, TheDrawnEllipsisIsTheMeasuredOne) {
  ref_ptr<Font> font = createFont(13, false, false, 0);
  // This canvas serves for measuring only. The font is declared before it and so outlives the
  // context it is selected in.
  Canvas probe(10, 10);
  SelectObject(probe.dc, font->getHandle());
  int dots = widthOf(probe.dc, u"...");
  std::u16string const texts[] = {u"Interface", u"a\U0001F600bcdef"};
  for (std::u16string const& text : texts) {
    string utf8 = utf16ToUtf8(text.c_str(), int(text.size()));
    // The widths give, in turn, room for the whole text, for two units and the dots, for the dots
    // alone, and for nothing. On the second text the two units end inside the surrogate pair.
    for (int width :
         {widthOf(probe.dc, text) + 3, widthOf(probe.dc, text.substr(0, 2)) + dots + 1, dots + 1, dots - 1}) {
      SCOPED_TRACE(std::string(utf8.c_str()) + " in " + std::to_string(width));
      Canvas drawn(120, 20), expected(120, 20);
      ref_ptr<DC> dc = wrapDC(nullptr, drawn.dc);
      ASSERT_TRUE(dc->selectFont(font));
      SetBkMode(drawn.dc, TRANSPARENT);
      int used = dc->textOutEllipsized(2, 2, utf8, width);
      int measured = 0;
      string shown = dc->ellipsize(utf8, width, &measured);
      // When nothing is shown the drawn form must answer 0, and the expected canvas then stays
      // white, because TextOutW is given a length of 0.
      EXPECT_EQ(used, shown.empty() ? 0 : measured);
      WString w(shown);
      SelectObject(expected.dc, font->getHandle());
      SetBkMode(expected.dc, TRANSPARENT);
      TextOutW(expected.dc, 2, 2, w.c_str(), int(w.length()));
      // Differences are counted and checked once, so a mismatch gives one failure instead of up to
      // 120 * 20 = 2400.
      int differing = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
          differing += drawn.at(x, y) != expected.at(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST_F(DCTest, RectLinesTouchOnlyTheInnerBorder) {
  Canvas canvas(16, 10);
  ref_ptr<DC> dc = wrapDC(nullptr, canvas.dc);
  ref_ptr<Pen> pen = createSolidPen(Color::fromColorRef(black));
  ASSERT_TRUE(dc->selectPen(pen));
  ASSERT_TRUE(dc->drawRectLines(Rect(0, 0, 10, 5)));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) {
      // Right and bottom are exclusive: for a rectangle ending at 10 and 5, the last column drawn
      // is 9 and the last row 4. Scanning the whole canvas also catches a line drawn one pixel too
      // far.
      bool border = x < 10 && y < 5 && (x == 0 || x == 9 || y == 0 || y == 4);
      EXPECT_EQ(canvas.at(x, y), border ? black : white) << x << "," << y;
    }
  dc->restoreObjects();
}

TEST_F(DCTest, SelectionsHoldTheirObjectsAndTheReleaseSelectsTheFirstBack) {
  Canvas canvas(20, 20);
  // Remembered before any selection: this is the handle that must be back in the context at the
  // end, not a font selected in between.
  HGDIOBJ initialFont = GetCurrentObject(canvas.dc, OBJ_FONT);
  ref_ptr<Font> first = createFont(13, false, false, 0);
  ref_ptr<Font> second = createFont(15, true, false, 0);
  {
    // A buffer outside the clip draws straight into the target and gives its objects back.
    ref_ptr<DC> target = wrapDC(nullptr, canvas.dc);
    ref_ptr<DC> dc = createBitmapDC(target, Rect(100, 100, 110, 110));
    ASSERT_TRUE(dc->selectFont(first));
    EXPECT_EQ(first->refCount(), 2);
    ASSERT_TRUE(dc->selectFont(second));
    EXPECT_EQ(first->refCount(), 1) << "the first font is no longer held";
    // One reference is the test's own and the other belongs to the context, which must keep the
    // font alive while it is selected.
    EXPECT_EQ(second->refCount(), 2);
    EXPECT_EQ(dc->getFont(), second.get());
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), second->getHandle());
  }
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), initialFont);
  EXPECT_EQ(second->refCount(), 1);

  // A refused selection keeps the one before and says so.
  ref_ptr<DC> dc = wrapDC(nullptr, canvas.dc);
  ASSERT_TRUE(dc->selectFont(first));
  // The handle is deleted on purpose, so that the platform refuses to select it.
  HFONT gone = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  DeleteObject(gone);
  ref_ptr<Font> stale = wrapFont(gone);
  // The warning goes to standard output, and the capture encloses only the call that is meant to
  // fail.
  stdout_capture::begin();
  EXPECT_FALSE(dc->selectFont(stale));
  std::string said = stdout_capture::end();
  EXPECT_EQ(said.rfind("WARNING: DC::selectFont failed f=", 0), 0u) << said;
  EXPECT_EQ(dc->getFont(), first.get());
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), first->getHandle());
  // A null object is refused as well, with the same false answer.
  EXPECT_FALSE(dc->selectPen(nullptr));
  dc->restoreObjects();
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), initialFont);
}

TEST_F(DCTest, BufferedDrawingReachesTheTargetOnlyOnReleaseAndOnlyInsideTheBuffer) {
  Canvas canvas(40, 30);
  ref_ptr<Brush> brush = createSolidBrush(Color::fromColorRef(red));
  ref_ptr<DC> target = wrapDC(nullptr, canvas.dc);
  {
    ref_ptr<DC> dc = createBitmapDC(target, Rect(10, 5, 20, 15));
    EXPECT_NE(dc->getHandle(), canvas.dc);
    EXPECT_EQ(dc->getClipBox(), Rect(10, 5, 20, 15)) << "drawing is in the target's coordinates";
    // The fill covers the whole canvas, far more than the buffer, so the pixel check below shows
    // that the release copies the buffer's rectangle and nothing around it.
    ASSERT_TRUE(dc->fillRect(Rect(0, 0, 40, 30), brush));
    EXPECT_EQ(canvas.at(12, 8), white) << "nothing shows before the release";
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(canvas.at(x, y), Rect(10, 5, 20, 15).contains(Point{x, y}) ? red : white) << x << "," << y;

  // A rectangle outside the target's clip has an empty buffer: nothing is copied.
  Canvas other(40, 30);
  ref_ptr<DC> otherTarget = wrapDC(nullptr, other.dc);
  {
    ref_ptr<DC> dc = createBitmapDC(otherTarget, Rect(50, 50, 60, 60));
    // The context must accept drawing although nothing of it can appear, so callers need not test
    // for an empty buffer first.
    dc->fillRect(Rect(50, 50, 60, 60), brush);
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(other.at(x, y), white) << x << "," << y;
}

TEST_F(DCTest, DrawingOnABitmapCopiesItWholeOntoTheContext) {
  Canvas canvas(20, 20);
  HDC screen = GetDC(nullptr);
  ref_ptr<Bitmap> bitmap = wrapBitmap(CreateCompatibleBitmap(screen, 6, 4));
  ReleaseDC(nullptr, screen);
  ref_ptr<Brush> brush = createSolidBrush(Color::fromColorRef(red));
  ref_ptr<DC> target = wrapDC(nullptr, canvas.dc);
  {
    // Here the caller supplies the bitmap that is drawn on. At the end of the block it is copied
    // to the target's origin at its full 6 by 4 size, so (5, 3) is the last red pixel while (6, 3)
    // and (5, 4) stay white.
    ref_ptr<DC> dc = createBitmapDCOnBitmap(target, bitmap);
    EXPECT_EQ(dc->getClipBox(), Rect(0, 0, 6, 4));
    dc->fillRect(Rect(0, 0, 6, 4), brush);
    EXPECT_EQ(bitmap->refCount(), 2) << "the selected bitmap is held";
  }
  EXPECT_EQ(bitmap->refCount(), 1);
  EXPECT_EQ(canvas.at(5, 3), red);
  EXPECT_EQ(canvas.at(6, 3), white);
  EXPECT_EQ(canvas.at(5, 4), white);
}

TEST_F(DCTest, OverAWindowTheBufferIsTheWindowsSurfaceAndTheContextGetsItsStateBack) {
  guitest::TestWidget* frame = widget("frame");
  ASSERT_TRUE(frame->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  frame->window->setRect(nullptr, Rect(0, 0, 200, 100), 0);
  guitest::TestWidget* child = widget("child");
  ASSERT_TRUE(child->createCanvas(frame->window));
  child->window->setRect(nullptr, Rect(10, 10, 110, 60), 0);
  HWND top = frame->window->getHandle();
  // Paint messages still waiting from creating and placing the windows are handled now, so they
  // cannot later paint over the pixels checked below.
  platform::pumpUntilIdle();
  ref_ptr<Brush> redBrush = createSolidBrush(Color::fromColorRef(red));
  ref_ptr<Brush> blueBrush = createSolidBrush(Color::fromColorRef(blue));
  ref_ptr<Brush> whiteBrush = createSolidBrush(Color::fromColorRef(white));

  ref_ptr<DC> windowDc = createWindowDC(child->window);
  ASSERT_TRUE(windowDc);
  HDC handle = windowDc->getHandle();
  // Gives the child's whole client area, 100 by 50, a known colour. The child sits at (10, 10) in
  // the frame, which is why pixel reads on the frame add 10 to both coordinates.
  windowDc->fillRect(Rect(0, 0, 100, 50), whiteBrush);
  // The caller's own state, which the buffer must neither start with nor disturb.
  ref_ptr<Pen> callerPen = createSolidPen(Color::fromColorRef(blue));
  ref_ptr<Font> callerFont = createFont(15, true, false, 0);
  ASSERT_TRUE(windowDc->selectPen(callerPen));
  ASSERT_TRUE(windowDc->selectFont(callerFont));
  windowDc->setTextColor(Color::fromColorRef(blue));
  windowDc->setBkMode(TRANSPARENT);
  windowDc->setBkColor(Color::fromColorRef(red));
  windowDc->setROP2(R2_XORPEN);
  windowDc->offsetWindowOrigin(-4, -2);  // logical (-4, -2) is the client's corner
  // The current position is part of the context's state too. It is set to a value other than the
  // default, so that both the reset and the return can be seen.
  MoveToEx(handle, 7, 8, nullptr);
  {
    // Logical coordinates are client ones shifted by (-4, -2), so this part covers client pixels
    // (20, 10) to (40, 30).
    ref_ptr<DC> dc = createBitmapDC(windowDc, Rect(16, 8, 36, 28));
    EXPECT_EQ(dc->getHandle(), handle) << "no second buffer over the window's surface";
    EXPECT_EQ(dc->getClipBox(), Rect(16, 8, 36, 28)) << "drawing is in the target's coordinates";
    // The values down to the font are those of a newly created context. Drawing code thus starts
    // from the same state whether it gets a separate buffer or the window's own context.
    EXPECT_EQ(GetTextColor(handle), black);
    EXPECT_EQ(GetBkMode(handle), OPAQUE);
    EXPECT_EQ(GetBkColor(handle), white);
    EXPECT_EQ(GetROP2(handle), R2_COPYPEN);
    POINT start;
    GetCurrentPositionEx(handle, &start);
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.y, 0);
    EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(handle, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    ASSERT_TRUE(dc->fillRect(Rect(-100, -100, 300, 300), redBrush));
    // A second one over the same context while the first draws is a buffer of its own, shown
    // when it goes.
    ref_ptr<DC> nested = createBitmapDC(windowDc, Rect(20, 12, 30, 22));
    EXPECT_NE(nested->getHandle(), handle);
    nested->fillRect(Rect(-100, -100, 300, 300), blueBrush);
    // Client pixel (25, 15) lies in both parts. It is red already, since the outer context draws
    // straight onto the window's surface, and not yet blue, since the nested buffer has not been
    // released.
    EXPECT_EQ(platform::headless::pixel(top, 10 + 25, 10 + 15), red);
    nested = nullptr;
    // Colour, pen and origin are changed just before the release, so the checks after the block
    // show that the context's state is really restored.
    dc->setTextColor(Color::fromColorRef(red));
    dc->selectPen(createSolidPen(Color::fromColorRef(red)));
    dc->offsetWindowOrigin(3, 3);
  }
  // In client pixels: the part is red, the nested part blue, nothing else was touched.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      // The nested part, logical (20, 12) to (30, 22), is client (24, 14) to (34, 24). It lies
      // inside the red part, so blue has to be tested first.
      COLORREF want = Rect(24, 14, 34, 24).contains(Point{x, y})   ? blue
                      : Rect(20, 10, 40, 30).contains(Point{x, y}) ? red
                                                                   : white;
      ASSERT_EQ(platform::headless::pixel(top, x + 10, y + 10), want) << x << "," << y;
    }
  EXPECT_EQ(GetTextColor(handle), blue);
  EXPECT_EQ(GetBkMode(handle), TRANSPARENT);
  EXPECT_EQ(GetBkColor(handle), red);
  EXPECT_EQ(GetROP2(handle), R2_XORPEN);
  EXPECT_EQ(GetCurrentObject(handle, OBJ_PEN), callerPen->getHandle());
  EXPECT_EQ(GetCurrentObject(handle, OBJ_FONT), callerFont->getHandle());
  // The client area of 100 by 50, seen from the shifted origin: 0 - 4 = -4 and 100 - 4 = 96
  // across, -2 and 48 down.
  EXPECT_EQ(windowDc->getClipBox(), Rect(-4, -2, 96, 48));
  POINT position;
  GetCurrentPositionEx(handle, &position);
  EXPECT_EQ(position.x, 7);
  EXPECT_EQ(position.y, 8);

  // A clip the caller narrowed stays narrowed, and narrows the part too.
  HRGN narrow = CreateRectRgn(0, 0, 30, 20);  // device units
  // SelectClipRgn copies the region, so the handle can be deleted right away. It ignores the
  // shifted origin: device (0, 0) to (30, 20) is logical (-4, -2) to (26, 18).
  SelectClipRgn(handle, narrow);
  DeleteObject(narrow);
  {
    ref_ptr<DC> dc = createBitmapDC(windowDc, Rect(16, 8, 96, 48));
    // The part asked for reaches to (96, 48) but is cut at the caller's clip, which ends at
    // logical (26, 18).
    EXPECT_EQ(dc->getClipBox(), Rect(16, 8, 26, 18));
  }
  EXPECT_EQ(windowDc->getClipBox(), Rect(-4, -2, 26, 18));
  {
    // Nothing of a part outside the clip can show.
    ref_ptr<DC> dc = createBitmapDC(windowDc, Rect(50, 30, 60, 40));
    EXPECT_TRUE(dc->getClipBox().isEmpty());
    dc->fillRect(Rect(-100, -100, 300, 300), blueBrush);
  }
  // The blue fill must not have come through. The first point is still red from the earlier
  // drawing, and the second lies inside the part just asked for, at client (54, 32) to (64, 42).
  EXPECT_EQ(platform::headless::pixel(top, 10 + 38, 10 + 28), red);
  EXPECT_EQ(platform::headless::pixel(top, 10 + 60, 10 + 40), white);
  {
    // A steady repaint makes nothing: neither a surface nor the DC object.
    AllocProbe probe;
    { ref_ptr<DC> dc = createBitmapDC(windowDc, Rect(0, 0, 100, 50)); }
    // The inner block ends before this check, so the count covers the release of the context as
    // well as its creation.
    EXPECT_EQ(probe.allocs(), 0u);
  }
  // The caller's pen and font leave the context first, then the context is released, and only then
  // does its window go.
  windowDc->restoreObjects();
  windowDc = nullptr;
  frame->window->destroy();
}

TEST_F(DCTest, FlagMarksTellTheirTextsAndPaintWhenTheCellIsWideEnough) {
  // The name follows the letter after a dash only if there is one. Without a letter the text is
  // empty even though the mark has a name.
  struct Case {
    char letter;
    const char* name;
    const char* text;
  } cases[] = {
      {'X', "", "X"},
      {'X', "disabled", "X - disabled"},
      {0, "disabled", ""},
  };
  for (Case const& c : cases) {
    ref_ptr<FlagLetterMark> mark = createFlagLetterMark(createFlagLetter(c.letter, c.name, RGB(1, 2, 3)));
    EXPECT_EQ(std::string(mark->getText().c_str()), c.text);
    EXPECT_EQ(std::string(mark->getName().c_str()), c.name);
    EXPECT_EQ(mark->getColor().colorRef(), RGB(1, 2, 3));
    EXPECT_EQ(mark->getImage(), nullptr);
  }

  Canvas canvas(30, 20);
  ref_ptr<DC> dc = wrapDC(nullptr, canvas.dc);
  dc->setBkMode(TRANSPARENT);
  ref_ptr<FlagLetterMark> mark = createFlagLetterMark(createFlagLetter('W', "warning", 0));
  int width = dc->getCharWidth('W');
  ASSERT_GT(width, 0);
  // One pixel short of the letter's width, the mark draws nothing and answers 0, so a return value
  // above 0 is the width actually used.
  EXPECT_EQ(mark->paint(dc, Rect(0, 0, width - 1, 20)), 0);
  // The cell starts at (2, 1) and not at the corner, so ink at the wrong origin would show up in
  // the scan below.
  EXPECT_EQ(mark->paint(dc, Rect(2, 1, 2 + width, 20)), width);
  bool inked = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      if (canvas.at(x, y) != white) {
        // Records that something was drawn. Without it, a mark that painted nothing would pass the
        // check that all ink lies inside the cell.
        inked = true;
        EXPECT_TRUE(x >= 2 && x < 2 + width && y >= 1) << x << "," << y;
      }
  EXPECT_TRUE(inked);
  // A mark without a letter takes no width, however wide the cell is.
  EXPECT_EQ(ref_ptr<FlagLetterMark>(createFlagLetterMark(createFlagLetter(0, "none", 0)))
                ->paint(dc, Rect(0, 0, 30, 20)),
            0);

  ref_ptr<Icon> image = loadSystemCursor(IDC_ARROW);
  ref_ptr<FlagIcon> icon = createFlagIcon(image, 16, "pinned");
  // An icon follows the same rule with its given size of 16: a cell 15 wide stays empty, and one
  // of exactly 16 is painted and answers 16.
  EXPECT_EQ(icon->paint(dc, Rect(0, 0, 15, 16)), 0);
  EXPECT_EQ(icon->paint(dc, Rect(0, 0, 16, 16)), 16);
  EXPECT_EQ(std::string(icon->getText().c_str()), "pinned");
  EXPECT_EQ(icon->getImage(), image.get());
}

}  // namespace
