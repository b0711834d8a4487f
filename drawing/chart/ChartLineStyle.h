// ChartLineStyle: the look of one chart line (outline, translucent area beneath it, legend
// swatch), and LineStyle, the fixed look. Colours are 0x00BBGGRR, opacities in percent.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"

class ChartLineStyle : public RefCounted {
 public:
  // Fires when the look changes.
  virtual IDependee* changed() = 0;
  virtual uint32_t getLineColor() = 0;
  // 0: no outline.
  virtual uint32_t getLineWidth() = 0;
  virtual uint32_t getLineOpacity() = 0;
  virtual uint32_t getFillColor() = 0;
  virtual uint32_t getFillOpacity() = 0;
  virtual uint32_t getLegendColor() = 0;

 protected:
  ~ChartLineStyle() override = default;
};

class LineStyle final : public ChartLineStyle {
 public:
  // Line and fill in the colour at the opacity, width 1; the legend in the colour when
  // legendColor is -1 (0xFFFFFFFF).
  LineStyle(uint32_t color, uint32_t opacity, uint32_t legendColor = 0xFFFFFFFF)
      : lineColor_(color),
        lineOpacity_(opacity),
        fillColor_(color),
        fillOpacity_(opacity),
        legendColor_(legendColor == 0xFFFFFFFF ? color : legendColor) {}
  // Every value given.
  LineStyle(uint32_t lineColor, uint32_t lineWidth, uint32_t lineOpacity, uint32_t fillColor,
            uint32_t fillOpacity, uint32_t legendColor)
      : lineColor_(lineColor),
        lineWidth_(lineWidth),
        lineOpacity_(lineOpacity),
        fillColor_(fillColor),
        fillOpacity_(fillOpacity),
        legendColor_(legendColor) {}

  // The shared notifier that never fires: the look is fixed.
  IDependee* changed() override { return nullDependee(); }
  uint32_t getLineColor() override { return lineColor_; }
  uint32_t getLineWidth() override { return lineWidth_; }
  uint32_t getLineOpacity() override { return lineOpacity_; }
  uint32_t getFillColor() override { return fillColor_; }
  uint32_t getFillOpacity() override { return fillOpacity_; }
  uint32_t getLegendColor() override { return legendColor_; }

 private:
  ~LineStyle() override = default;
  uint32_t lineColor_;
  uint32_t lineWidth_ = 1;
  uint32_t lineOpacity_;
  uint32_t fillColor_;
  uint32_t fillOpacity_;
  uint32_t legendColor_;
};

// The style the chart line sources give a line of colour c: width 1, line at 50 %, area at 20 %.
inline LineStyle* makeSourceLineStyle(uint32_t c) {
  return new LineStyle(c, 1, 50, c, 20, c);
}
