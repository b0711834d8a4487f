// The file type table and the icons by type.
#include "client/files/FileTypes.h"

#include "client/views/ImageChoiceEnum.h"
#include "common/object/gen/TypeClasses.h"
#include "gui/control/Control.h"
#include "gui/draw/Icon.h"

namespace {

// Maps a file's type number to a name and to an icon through two tables, each closed by an end
// entry. The type selector walks the names and looks up an image for each, and the file list asks
// for the icon by each entry's type. A type absent from the image table gets 0, which becomes a
// null icon.
struct TypeImage {
  uint32_t type;
  uint32_t image;  // 0 ends the list
};

constexpr TypeImage typeImages[] = {
    {1, 2133},  {2, 2131},  {3, 2130},  {5, 2047},  {6, 2127}, {9, 2074},
    {10, 2129}, {11, 2115}, {12, 2132}, {13, 2128}, {0, 0},
};

}  // namespace

MapEntry const fileTypeNames[] = {
    {0, "unknown"}, {1, "image"},      {2, "sound"},      {3, "certificate"}, {4, "backup"},
    {5, "log"},     {6, "package"},    {7, "compressed"}, {8, "executable"},  {9, "mib"},
    {10, "pdf"},    {11, "directory"}, {12, "font"},      {13, "ps"},         {0, nullptr},
};

uint32_t fileTypeImageId(uint32_t type) {
  // Type 12 gives 2132, while type 7 is not listed, runs to the end entry and gives 0.
  for (TypeImage const* t = typeImages; t->image; ++t) {
    if (t->type == type)
      return t->image;
  }
  return 0;
}

Icon* fileTypeImage(uint32_t type) {
  uint32_t id = fileTypeImageId(type);
  return id ? programImage(id) : nullptr;
}

uint32_t FileIconEnum::getParentId(BaseObject* entry) {
  return tree_ ? static_cast<File*>(entry)->parentID : BaseObject::noId;
}

uintptr_t FileIconEnum::getIcon(BaseObject* entry) {
  Icon* icon = fileTypeImage(static_cast<File*>(entry)->type);
  return icon ? reinterpret_cast<uintptr_t>(icon->getHandle()) : 0;
}

IEnum* createFileTypeChoices() {
  vector<ImageChoice> choices;
  // The null name ends the walk, not the id: "unknown" has id 0 and comes first, so a test of the
  // id would yield no choices.
  for (MapEntry const* e = fileTypeNames; e->name; ++e)
    choices.push_back({e->id, e->name, fileTypeImageId(e->id)});
  return new ImageChoiceEnum(choices);
}
