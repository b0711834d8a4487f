// cairo contexts and surfaces over device contexts.
#include "platform/CairoDc.h"

#include "platform/gdi/GdiInternal.h"

namespace platform {

cairo_t* cairoForDc(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc ? contextCairo(*dc) : nullptr;
}

cairo_surface_t* cairoSurfaceForDc(HDC hdc) {
  DeviceContext* dc = findDc(hdc);
  return dc && dc->surface ? cairo_surface_reference(dc->surface) : nullptr;
}

}  // namespace platform
