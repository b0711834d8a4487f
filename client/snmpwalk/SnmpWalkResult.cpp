// The pictures of walk result rows.
#include "client/snmpwalk/SnmpWalkResult.h"

#include "client/field/FieldImages.h"
#include "client/snmpwalk/SnmpTableDescription.h"
#include "gui/control/Control.h"
#include "gui/draw/Bitmap.h"

// Chooses one picture id for a row and turns it into an icon handle or a menu bitmap handle, so
// both forms show the same picture. Id 0 means no picture and skips the lookup, and the test for
// children comes before the access test, so a childless node without access still gets the leaf
// picture.
uint32_t SnmpWalkResult::imageId() const {
  if (valueRow || !node)
    return 0;
  if (node->childrenIDs.empty())
    return leafImage;
  if (node->access == mibNoAccess)
    return noAccessImage;
  return nodeImage;
}

uintptr_t SnmpWalkResult::getIcon() const {
  uint32_t id = imageId();
  Icon* icon = id ? programImage(id) : nullptr;
  return icon ? uintptr_t(icon->getHandle()) : 0;
}

uintptr_t SnmpWalkResult::getSecondIcon() const {
  uint32_t id = imageId();
  Bitmap* bitmap = id ? fieldMenuBitmap(id) : nullptr;
  return bitmap ? uintptr_t(bitmap->getHandle()) : 0;
}
