// The window page: the window core at work. A red 20x10 cell shows the sampler bitmap 9101 (13x7,
// black, its first column pink) made into an icon, so the pink column shows the cell's red; a
// pane "pane" holds the canvases "a" and "b" and is destroyed at exit, parent before children.
#include "Page.h"
#include "gui/draw/BitmapResource.h"
#include "gui/draw/GdiObjects.h"
#include "platform/headless/Headless.h"

namespace {

// Builds a small window tree and verifies it by its pixels. The setup function puts a cell with an
// icon and a pane with two coloured canvases under the root, each drawn by a paint callback. The
// check then samples points in the root's pixels, which must agree with the rectangles set there,
// and exit takes down the pane through the global that setup filled.
constexpr COLORREF red = RGB(255, 0, 0);
sampler::SamplerWidget* pane = nullptr;

void fill(HDC dc, Rect const& r, COLORREF color) {
  // The brush belongs to the caller, so it is deleted after each fill; otherwise every paint would
  // leak a GDI handle.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, r.asRECT(), brush);
  DeleteObject(brush);
}

void setup(sampler::SamplerWidget* root) {
  root->paint = [](HDC dc, Rect const& r) { fill(dc, r, GetSysColor(COLOR_BTNFACE)); };

  sampler::SamplerWidget* cell = sampler::makeWidget("cell");
  cell->createCanvas(root->window(), WS_CHILD | WS_VISIBLE);
  cell->window()->setRect(nullptr, Rect(0, 0, 20, 10), 0);
  cell->paint = [](HDC dc, Rect const& r) {
    fill(dc, r, red);
    // Loaded at the first paint and kept for later ones. A failed load is not retried, and the
    // cell stays plain red.
    static ref_ptr<Icon> icon = loadIconFromBitmap(GetModuleHandleW(nullptr), 9101);
    if (icon)
      DrawIconEx(dc, 0, 0, icon->getHandle(), 0, 0, 0, nullptr, DI_NORMAL);
  };

  pane = sampler::makeWidget("pane");
  pane->createPane(root->window());
  sampler::SamplerWidget* a = sampler::makeWidget("a");
  sampler::SamplerWidget* b = sampler::makeWidget("b");
  a->createCanvas(pane->window(), WS_CHILD | WS_VISIBLE);
  b->createCanvas(pane->window(), WS_CHILD | WS_VISIBLE);
  a->paint = [](HDC dc, Rect const& r) { fill(dc, r, RGB(0, 0, 160)); };
  b->paint = [](HDC dc, Rect const& r) { fill(dc, r, RGB(0, 160, 0)); };
  // In place before the pane gets its rectangle, so a layout raised by that sizing can position
  // both children.
  pane->onLayout = [a, b] {
    a->window()->setRect(nullptr, Rect(2, 2, 18, 14), 0);
    b->window()->setRect(nullptr, Rect(20, 2, 36, 14), 0);
  };
  pane->window()->setRect(nullptr, Rect(30, 4, 68, 20), 0);
}

bool check(HWND root, std::string* why) {
  struct Probe {
    int x, y;
    COLORREF want;
    const char* what;
  } probes[] = {
      {0, 0, red, "the pink column shows the cell"},
      {0, 6, red, "the pink column's last row shows the cell"},
      {1, 0, GetSysColor(COLOR_WINDOWTEXT), "black artwork is drawn in the window text colour"},
      {12, 6, GetSysColor(COLOR_WINDOWTEXT), "the icon's last pixel"},
      {13, 0, red, "right of the icon"},
      {5, 7, red, "below the icon"},
      {34, 8, RGB(0, 0, 160), "pane child a"},
      {52, 8, RGB(0, 160, 0), "pane child b"},
  };
  // Stops at the first mismatch. Probe (34, 8) less the pane's origin (30, 4) is (4, 4), inside a;
  // (52, 8) gives (22, 4), inside b.
  for (const Probe& p : probes) {
    // Masking both sides leaves only the three colour bytes to compare.
    COLORREF got = platform::headless::pixel(root, p.x, p.y) & 0xFFFFFF;
    if (got != (p.want & 0xFFFFFF)) {
      char text[160];
      // Colours print in COLORREF order, blue first, so red reads 0000ff.
      std::snprintf(text, sizeof text, "%s: (%d, %d) is %06x, not %06x", p.what, p.x, p.y, unsigned(got),
                    unsigned(p.want & 0xFFFFFF));
      *why = text;
      return false;
    }
  }
  return true;
}

void exit() {
  if (pane && pane->window())
    pane->window()->destroy();
}

}  // namespace

ZORV_SAMPLER_PAGE({"window", 80, 40, setup, check, exit});
