// The stored file's icon by type.
#include "client/files/ClientFile.h"

#include "client/files/FileTypes.h"
#include "gui/draw/Icon.h"

uintptr_t ClientFile::getIcon() const {
  Icon* icon = fileTypeImage(type);
  return icon ? uintptr_t(icon->getHandle()) : 0;
}
