// The classes the router-system mirrors make rows of, for the types without marks of their own:
// files (an icon by kind, and the container tree) and the types shown as read; the names of the
// interface types.
#pragma once

#include <cstdint>

#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/types/QendrovaFile.h"

// The names of the interface types, ended by a null name.
extern MapEntry const qenInterfaceTypes[];

class QenFileRow final : public QendrovaFile {
 public:
  // The program image of the file's kind: packages 2127, directories 2115, any other file 2008.
  uint32_t imageId() const;
  // That image, or none where the program lacks it.
  uintptr_t getIcon() const override;
};

// The files as a tree: each file under the row of its container. A container the mirror lacks,
// the file itself or a container chain that comes back on itself puts the file at the top.
class QenFileMirror final : public Mirror<QenFileRow> {
 public:
  uint32_t getParentId(BaseObject* entry) override;
};
