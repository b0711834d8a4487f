// The shared parts of the toolkit's controls: interface 1, measuring and frame drawing.
#include "gui/control/Control.h"

#include "gui/draw/GdiObjects.h"
#include "gui/draw/ResourceImages.h"

// Gives controls their window interface, a context for measuring text, two-colour frames and
// shared program images. Sunken and raised frames go through one helper and differ just in which
// system colour lights which pair of edges.
void* Control::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

DC* createMeasureDC(IWindow* window) {
  DC* dc = window ? createWindowDC(window) : nullptr;
  // A null window or a context that could not be made both end as a null result, so callers test
  // it before measuring.
  if (dc)
    dc->selectFont(getDefaultFont());
  return dc;
}

void fillWithColor(DC* dc, Rect const& r, Color color) {
  ref_ptr<Brush> brush = createSolidBrush(color);
  dc->fillRect(r, brush);
}

namespace {

void controlDrawFrame(DC* dc, Rect const& r, int topLeft, int bottomRight) {
  ref_ptr<Pen> first = createSolidPen(Color(topLeft));
  dc->selectPen(first);
  dc->drawTopLeftLines(r);
  ref_ptr<Pen> second = createSolidPen(Color(bottomRight));
  dc->selectPen(second);
  dc->drawBottomRightLines(r);
}

}  // namespace

void drawSunkenFrame(DC* dc, Rect const& r) {
  controlDrawFrame(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

void drawRaisedFrame(DC* dc, Rect const& r) {
  controlDrawFrame(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

Icon* programImage(uint32_t id) {
  // Never destroyed: the images are kept to the end of the program.
  static ResourceImages* images = [] {
    ResourceImages* made = createResourceImages(GetModuleHandleW(nullptr));
    // This reference belongs to the static pointer and is not released; the initializer runs once,
    // on the first call, and later calls reuse the same images.
    made->addRef();
    return made;
  }();
  return images->getIcon(id);
}
