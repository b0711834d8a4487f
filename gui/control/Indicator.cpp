// Indicator: its size, painting and tooltip.
#include "gui/control/Indicator.h"

#include "gui/draw/GdiObjects.h"
#include "gui/window/Tooltip.h"
#include "gui/window/WindowClasses.h"

namespace {

constexpr uint32_t indicatorOffImageId = 201;
constexpr uint32_t indicatorOnImageId = 202;
constexpr int indicatorImageSize = 16;
// The 16-pixel image and a gap of 2 pixels.
constexpr int indicatorTextX = 18;

}  // namespace

Indicator::Indicator(IBase* parent, string const& text) : text_(text) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

void Indicator::setImage(Icon* image) {
  image_ = image;
  if (window_)
    window_->invalidate(true);
}

// Repaints even when the state stays the same; without a window the state is only stored.
void Indicator::setOn(bool on) {
  on_ = on;
  if (window_)
    window_->invalidate(true);
}

IWindow* Indicator::getTooltip(Point) {
  return tooltip_.empty() ? nullptr : createTooltipWindow(tooltip_);
}

// The hints are ignored, and without a DC to measure with the size is 0 by 0.
Point Indicator::getPreferredSize(int, int) {
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return Point{};
  Point text = dc->getTextExtent(text_);
  // The taller of text and image: a text 13 high gives 16, one 20 high gives 20.
  int height = text.y > indicatorImageSize ? text.y : indicatorImageSize;
  // Without a text the gap goes too, leaving the image's width alone.
  if (text_.empty())
    return Point{indicatorImageSize, height};
  return Point{text.x + indicatorTextX, height};
}

bool Indicator::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  // Other messages are left unhandled, with the result untouched.
  if (msg != WM_PAINT || !window_)
    return false;
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    dc->selectFont(getDefaultFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color(COLOR_BTNTEXT));
    fillWithColor(dc, client, Color(COLOR_BTNFACE));
    // An image set while off is kept but shows only once the indicator is on.
    Icon* image = !on_     ? programImage(indicatorOffImageId)
                  : image_ ? image_.get()
                           : programImage(indicatorOnImageId);
    dc->drawIcon(0, (client.height() - indicatorImageSize) / 2, image, indicatorImageSize);
    TEXTMETRICW metrics{};
    dc->getTextMetrics(&metrics);
    // The text's cell ends at y 15 whatever the client height, while the image is centred: a font
    // 13 high starts at y 2.
    dc->textOut(indicatorTextX, 15 - metrics.tmHeight, text_);
  });
  *result = 0;
  return true;
}

Indicator* createIndicator(IBase* parent, string const& text) {
  return controlOrNull(new Indicator(parent, text));
}
