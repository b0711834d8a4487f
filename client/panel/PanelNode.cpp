// PanelNode: the element every node keeps and the drawing resources the nodes share.
#include "client/panel/PanelNode.h"

#include "gui/draw/BitmapResource.h"
#include "gui/draw/Font.h"
#include "gui/draw/GdiObjects.h"
#include "gui/draw/Icon.h"

namespace {

// Buttons 0 to 5 take images 2030 to 2035 in order, so a button's image is this number plus its
// index.
constexpr uint32_t firstButtonImage = 2030;
constexpr uint32_t closeImage = 2036;
constexpr uint32_t markerImage = 2037;

}  // namespace

PanelTreeResources& panelTreeResources() {
  static PanelTreeResources shared;
  // The title font doubles as the mark that loading was done: while it is null, a call loads the
  // whole set.
  if (!shared.titleFont) {
    HINSTANCE program = GetModuleHandleW(nullptr);
    shared.titleFont = createFont(10, false, false, DEFAULT_CHARSET);
    shared.emptyFont = createFont(20, true, false, DEFAULT_CHARSET);
    shared.sizeWE = loadSystemCursor(IDC_SIZEWE);
    shared.sizeNS = loadSystemCursor(IDC_SIZENS);
    for (uint32_t b = 0; b < 6; ++b)
      shared.buttons[b] = loadIconFromBitmap(program, firstButtonImage + b);
    // Slot 6 stays null, and this image is named apart because 2030 + 7 would give 2037, the
    // marker's.
    shared.buttons[7] = loadIconFromBitmap(program, closeImage);
    shared.marker = loadIconFromBitmap(program, markerImage);
  }
  return shared;
}

PanelNode::PanelNode(IPanelTreeOwner* owner) : owner_(owner), element_(new PanelElement) {
  panelTreeResources();
}

void PanelNode::copyElement(PanelElement const& source) {
  // The fields are copied into the element the node already has, so pointers from element() stay
  // good.
  if (&source != element_.get())
    *element_ = source;
}
