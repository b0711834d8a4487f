// The kinds of stored files: their names, the bitmap of each one's icon, and the enumeration of
// the file list that shows those icons.
#pragma once

#include <cstdint>

#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"

class Icon;

namespace filetype {
inline constexpr uint32_t image = 1;
inline constexpr uint32_t sound = 2;
inline constexpr uint32_t compressed = 7;
inline constexpr uint32_t executable = 8;
inline constexpr uint32_t package = 6;
inline constexpr uint32_t mib = 9;
inline constexpr uint32_t directory = 11;
inline constexpr uint32_t font = 12;
}  // namespace filetype

// (type, name) ended by a null name.
extern MapEntry const fileTypeNames[];

// The bitmap id of the type's icon, or 0 when the type has none.
[[nodiscard]] uint32_t fileTypeImageId(uint32_t type);
// That image, loaded once for the run, or null.
Icon* fileTypeImage(uint32_t type);

// The files of a list, each with the icon of its type and, when tree, under its parentID.
class FileIconEnum final : public EnumProxy {
 public:
  FileIconEnum(IEnum* files, bool tree) : EnumProxy(files), tree_(tree) {}
  uint32_t getParentId(BaseObject* entry) override;
  uintptr_t getIcon(BaseObject* entry) override;
  using EnumProxy::getIcon;

 private:
  bool tree_;
};

// The file type names with their icons, for the type selector (count 0).
IEnum* createFileTypeChoices();
