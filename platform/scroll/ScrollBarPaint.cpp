// Painting of window scroll bars in the frame: arrow buttons with their triangles, the track,
// the thumb, and the corner between two bars. Drawn through the window's frame context after
// the rest of the frame.
#include <algorithm>

#include "platform/Win32.h"
#include "platform/scroll/ScrollBars.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

void fill(HDC dc, RECT r, int colour) {
  FillRect(dc, &r, GetSysColorBrush(colour));
}

// A button face with a small triangle pointing up, down, left or right (dir 0..3).
void arrowButton(HDC dc, RECT r, int dir, bool enabled) {
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  int colour = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  for (int i = 0; i < size; ++i) {
    // Row i of the triangle, from its tip.
    switch (dir) {
      case 0:
        fill(dc, RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}, colour);
        break;
      case 1:
        fill(dc, RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}, colour);
        break;
      case 2:
        fill(dc, RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}, colour);
        break;
      default:
        fill(dc, RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}, colour);
        break;
    }
  }
}

void paintBar(HDC dc, Wnd& w, int bar, POINT windowOrigin) {
  ScrollBarParts p;
  RECT r;
  if (!scrollBarRect(w, bar, &r) || !scrollBarParts(w, bar, &p))
    return;
  OffsetRect(&r, -windowOrigin.x, -windowOrigin.y);
  int shift = bar == SB_VERT ? windowOrigin.y : windowOrigin.x;
  auto span = [&](int a, int b) {
    return bar == SB_VERT ? RECT{r.left, a - shift, r.right, b - shift}
                          : RECT{a - shift, r.top, b - shift, r.bottom};
  };
  UINT off = scrollArrowsOff(w.handle, bar);
  fill(dc, r, COLOR_SCROLLBAR);
  arrowButton(dc, span(p.start, p.start + p.arrow), bar == SB_VERT ? 0 : 2, !(off & ESB_DISABLE_LTUP));
  arrowButton(dc, span(p.end - p.arrow, p.end), bar == SB_VERT ? 1 : 3, !(off & ESB_DISABLE_RTDN));
  if (p.thumbEnd > p.thumbStart) {
    RECT thumb = span(p.thumbStart, p.thumbEnd);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

}  // namespace

void paintScrollBars(Wnd& w) {
  if (!(w.style & (WS_VSCROLL | WS_HSCROLL)) || !isVisible(w))
    return;
  HDC dc = GetWindowDC(w.handle);
  if (!dc)
    return;
  RECT window;
  GetWindowRect(w.handle, &window);
  POINT origin{window.left, window.top};
  paintBar(dc, w, SB_VERT, origin);
  paintBar(dc, w, SB_HORZ, origin);
  RECT v, h;
  if (scrollBarRect(w, SB_VERT, &v) && scrollBarRect(w, SB_HORZ, &h)) {
    RECT corner{v.left, h.top, v.right, h.bottom};
    OffsetRect(&corner, -origin.x, -origin.y);
    fill(dc, corner, COLOR_3DFACE);
  }
  ReleaseDC(w.handle, dc);
}

}  // namespace platform
