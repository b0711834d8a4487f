// The file rows' icons and their tree.
#include "client/router/QenRowTypes.h"

#include "gui/control/Control.h"
#include "runtime/Set.h"

uint32_t QenFileRow::imageId() const {
  return type == 1 ? 2127 : type == 5 ? 2115 : 2008;
}

uintptr_t QenFileRow::getIcon() const {
  Icon* icon = programImage(imageId());
  return icon ? uintptr_t(icon->getHandle()) : 0;
}

uint32_t QenFileMirror::getParentId(BaseObject* entry) {
  auto* file = dynamic_cast<QenFileRow*>(entry);
  if (!file)
    return BaseObject::noId;
  uint32_t parent = file->container;
  // A chain of containers that does not end at the top would keep the table's ancestor walk
  // going for ever: such a file is shown at the top.
  set<uint32_t> seen;
  seen.insert(file->getId());
  for (uint32_t at = parent;;) {
    auto* up = dynamic_cast<QenFileRow*>(find(at));
    if (!up)
      break;
    if (!seen.insert(at).inserted)
      return BaseObject::noId;
    at = up->container;
  }
  return find(parent) ? parent : BaseObject::noId;
}
