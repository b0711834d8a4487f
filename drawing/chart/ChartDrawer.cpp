// ChartDrawer: the session it reads, its chart look, and the colour helper of the chart drawers.
#include "drawing/chart/ChartDrawer.h"

#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/FontManager.h"

// Turns the session's configuration into the font and colours that charts are painted with, and
// server colours into cairo sources. look() only forwards to chartLookOf(), which reads the
// configuration anew on each call, so a drawer holds no copy.
ChartDrawer::ChartDrawer(Session* session) : session_(session) {}

ChartDrawer::~ChartDrawer() = default;

ChartLook ChartDrawer::look() {
  return chartLookOf(session_);
}

ChartLook chartLookOf(Session* session) {
  ChartLook look;
  Config* config = session ? session->getConfig() : nullptr;
  FontManager* fonts = session ? getFontManager(session) : nullptr;
  // Without a configuration the defaults of ChartLook stand, and its font stays null.
  if (!config)
    return look;
  look.background = config->chartBackgroundColor;
  look.text = config->chartTextColor;
  look.grid = config->chartGridColor;
  look.lineColors = config->chartLineColors;
  if (fonts)
    look.font = fonts->getFontForRecord(config->chartFont);
  return look;
}

void setChartColor(cairo_t* cr, uint32_t color, double alpha) {
  // Red is the low byte: 0x0000FF gives r = 1 and g = b = 0.
  double r = double(color & 0xFF) / 255, g = double((color >> 8) & 0xFF) / 255,
         b = double((color >> 16) & 0xFF) / 255;
  if (alpha >= 1)
    cairo_set_source_rgb(cr, r, g, b);
  else
    cairo_set_source_rgba(cr, r, g, b, alpha);
}
