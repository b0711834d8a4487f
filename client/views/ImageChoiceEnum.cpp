// The image choice lists and the three shared ones.
#include "client/views/ImageChoiceEnum.h"

#include "gui/control/Control.h"
#include "gui/draw/GdiObjects.h"
#include "platform/WinUser.h"
#include "runtime/Map.h"

namespace {

// Turns tables of ids, names and bitmap numbers into fixed enumerations whose entries carry
// pictures. The name tables are indexed by id and end with null, while the pair tables set which
// entries exist and in what order, and end with bitmap 0. The constructor walks each table until
// it meets that end, so neither end mark may be left out. The three getters share one cache, so
// repeated calls answer the same list.
constexpr char const* deviceStatusNames[] = {"unknown", "up", "partially down", "down", "acked", nullptr};
constexpr ImageChoice deviceStatusImages[] = {{0, nullptr, 2012}, {1, nullptr, 2010}, {2, nullptr, 2013},
                                              {3, nullptr, 2009}, {4, nullptr, 2011}, {0, nullptr, 0}};
constexpr char const* serviceStatusNames[] = {"unknown", "up", "down", "acked", "unstable", nullptr};
// The pairs give the order of the entries, not the ids: id 4 comes third, so the list runs
// unknown, up, unstable, down, acked.
constexpr ImageChoice serviceStatusImages[] = {{0, nullptr, 2012}, {1, nullptr, 2010}, {4, nullptr, 2013},
                                               {2, nullptr, 2009}, {3, nullptr, 2011}, {0, nullptr, 0}};
constexpr char const* shapeNames[] = {"rectangle", "diamond",  "oval",      "cloud", "hexagon",
                                      "hexagon2",  "triangle", "triangle2", nullptr};
constexpr ImageChoice shapeImages[] = {{0, nullptr, 2054}, {1, nullptr, 2060}, {2, nullptr, 2055},
                                       {3, nullptr, 2053}, {4, nullptr, 2056}, {5, nullptr, 2057},
                                       {6, nullptr, 2058}, {7, nullptr, 2059}, {0, nullptr, 0}};

// One list per name table for the run.
IEnum* sharedChoices(char const* const* names, ImageChoice const* pairs) {
  // The key is the address of the name table alone, so the pairs count only on the first call for
  // it. The map is never deleted, which keeps the references to the lists for the run.
  static auto* lists = new map<uintptr_t, ref_ptr<IEnum>>;
  auto key = reinterpret_cast<uintptr_t>(names);
  auto found = lists->find(key);
  if (found != lists->end())
    return found->value;
  ref_ptr<IEnum> made = new ImageChoiceEnum(names, pairs);
  (*lists)[key] = made;
  return made;
}

}  // namespace

ImageChoiceEntry::ImageChoiceEntry(uint32_t id, string const& name, uint32_t bitmapId)
    : BaseObject(id, name), bitmapId_(bitmapId) {
  if (bitmapId_) {
    bitmap_ = loadBitmap(GetModuleHandleW(nullptr), bitmapId_);
    image_ = programImage(bitmapId_);
  }
}

uintptr_t ImageChoiceEntry::getIcon() const {
  return image_ ? reinterpret_cast<uintptr_t>(image_->getHandle()) : 0;
}

ImageChoiceEnum::ImageChoiceEnum(vector<ImageChoice> const& choices) {
  for (ImageChoice const& c : choices)
    add(c.id, c.name, c.bitmap);
}

ImageChoiceEnum::ImageChoiceEnum(char const* const* names, ImageChoice const* pairs) {
  uint32_t count = 0;
  while (names[count])
    ++count;
  for (ImageChoice const* p = pairs; p->bitmap; ++p)
    add(p->id, p->id < count ? names[p->id] : "", p->bitmap);
}

void ImageChoiceEnum::add(uint32_t id, char const* name, uint32_t bitmap) {
  entries_.push_back(new ImageChoiceEntry(id, id == BaseObject::noId ? "all" : name, bitmap));
}

BaseObject* ImageChoiceEnum::find(uint32_t id) {
  for (auto const& e : entries_) {
    if (e->getId() == id)
      return e;
  }
  return nullptr;
}

BaseObject* ImageChoiceEnum::next(BaseObject* entry) {
  if (!entry)
    return entries_.empty() ? nullptr : entries_[0].get();
  // Entries are matched by address, so a foreign entry ends the walk. Adding 1 to i, rather than
  // taking 1 from the size, avoids unsigned wrap-around on an empty list.
  for (uint32_t i = 0; i + 1 < entries_.size(); ++i) {
    if (entries_[i] == entry)
      return entries_[i + 1];
  }
  return nullptr;
}

IEnum* getDeviceStatusChoices() {
  return sharedChoices(deviceStatusNames, deviceStatusImages);
}

IEnum* getServiceStatusChoices() {
  return sharedChoices(serviceStatusNames, serviceStatusImages);
}

IEnum* getShapeChoices() {
  return sharedChoices(shapeNames, shapeImages);
}
