// The fixed name list enumeration.
#include "gui/dialog/NameListEnum.h"

NameListEnum::NameListEnum(vector<string> const& names) {
  entries_.reserve(names.size());
  for (unsigned i = 0; i < names.size(); ++i)
    entries_.push_back(ref_ptr<BaseObject>(new BaseObject(i + 1, names[i])));
}

BaseObject* NameListEnum::find(uint32_t id) {
  return id >= 1 && id <= entries_.size() ? entries_[id - 1].get() : nullptr;
}

BaseObject* NameListEnum::next(BaseObject* entry) {
  if (!entry)
    return entries_.empty() ? nullptr : entries_[0].get();
  uint32_t id = entry->getId();
  // With three names, entry 2 leads to entries_[2], the third, and entry 3 ends the walk. An entry
  // of another list ends it too, even if its id is in range.
  return id >= 1 && id < entries_.size() && entries_[id - 1].get() == entry ? entries_[id].get() : nullptr;
}
