// The level bar: its fill width and painting.
#include "gui/value/LevelBar.h"

#include "gui/window/WindowClasses.h"

// Paints a level as a share of a maximum that is fixed at construction. setValue stores the level
// and asks for a repaint, and onMessage splits the client area at the width levelFillWidth
// returns. The level is stored unclamped, so getValue returns it even when it exceeds the maximum.
LevelBar::LevelBar(IBase* parent, uint32_t maximum) : maximum_(maximum) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
}

void LevelBar::setValue(void const* value) {
  level_ = *static_cast<uint32_t const*>(value);
  if (window_)
    window_->invalidate(false);
}

void LevelBar::getValue(void* value) {
  *static_cast<uint32_t*>(value) = level_;
}

Point LevelBar::getPreferredSize(int widthHint, int) {
  return Point{widthHint > 100 ? widthHint : 100, 20};
}

// Level 30 of 120 in a width of 200 gives 30 * 200 / 120 = 50. Division rounds down, so level 1 of
// 1000 in a width of 100 shows nothing.
int levelFillWidth(uint32_t level, uint32_t maximum, int width) {
  if (maximum == 0 || level == 0 || width <= 0)
    return 0;
  uint64_t shown = level < maximum ? level : maximum;
  return static_cast<int>(shown * static_cast<uint64_t>(width) / maximum);
}

bool LevelBar::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg != WM_PAINT || !window_)
    return false;
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    lastClient_ = client;
    int fill = levelFillWidth(level_, maximum_, client.width());
    Rect filled(client.left, client.top, client.left + fill, client.bottom);
    Rect rest(client.left + fill, client.top, client.right, client.bottom);
    if (fill > 0)
      fillWithColor(dc, filled, Color(COLOR_HIGHLIGHT));
    if (!rest.isEmpty())
      fillWithColor(dc, rest, Color(COLOR_BTNFACE));
    // Drawn last, since the two fills cover the whole client area.
    drawSunkenFrame(dc, client);
  });
  *result = 0;
  return true;
}

LevelBar* createLevelBar(IBase* parent, uint32_t maximum) {
  return controlOrNull(new LevelBar(parent, maximum));
}
