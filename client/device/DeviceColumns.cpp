// The function and bitmap columns of the device lists.
#include "client/device/DeviceColumns.h"

#include "base/Dependee.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/ClientService.h"
#include "gui/draw/DC.h"
#include "gui/draw/Icon.h"
#include "gui/draw/ResourceImages.h"

namespace {

// The list is made on the first call and the static reference keeps it until the process ends, so
// deviceIcon and each bitmap column draw from the same images.
ResourceImages* deviceColumnImages() {
  static ref_ptr<ResourceImages> images = createResourceImages(GetModuleHandleW(nullptr));
  return images;
}

}  // namespace

Icon* deviceIcon(uint32_t id) {
  return deviceColumnImages()->getIcon(id);
}

FunctionColumnValue::FunctionColumnValue(function<string(BaseObject*)> text, IEnum* watched)
    : ColumnValue(true), text_(static_cast<function<string(BaseObject*)>&&>(text)), watched_(watched) {
  // Made even without a watched enumeration, so changeEvent has an object to give; it then never
  // fires.
  changed_ = new Dependee;
  if (watched_) {
    // The callback holds a plain pointer to the Dependee, not a reference, so changed_ must
    // outlive subscription_.
    Dependee* changed = changed_;
    subscription_ = watched_->subscribe([changed](unsigned, BaseObject*) { changed->fire(nullptr); });
  }
}

FunctionColumnValue::~FunctionColumnValue() {
  // Ends the callback's use of changed_ while that object still exists.
  subscription_ = nullptr;
}

IDependee* FunctionColumnValue::changeEvent() {
  return changed_.get();
}

BitmapColumnValue::BitmapColumnValue(function<uint32_t(BaseObject*)> bitmap)
    : ColumnValue(true), bitmap_(static_cast<function<uint32_t(BaseObject*)>&&>(bitmap)) {}

int BitmapColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  uint32_t id = bitmap_(row);
  Icon* icon = id ? deviceColumnImages()->getIcon(id) : nullptr;
  // The icon is 16 pixels wide: a cell of 16 gets it, a cell of 15 stays empty and reports 0 as
  // the width used.
  if (!icon || cell.width() <= 15)
    return 0;
  DrawIconEx(dc->getHandle(), cell.left, cell.top, icon->getHandle(), 16, 16, 0, nullptr, DI_NORMAL);
  return 16;
}

IDependee* BitmapColumnValue::changeEvent() {
  // The column announces no changes of its own.
  return nullDependee();
}
