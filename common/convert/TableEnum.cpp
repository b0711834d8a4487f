// TableEnum: sorted entries, binary search.
#include "common/convert/TableEnum.h"

// Copies a null-terminated table into objects held in ascending id order, then answers find and
// next by binary search over them.
TableEnum::TableEnum(MapEntry const* rows) {
  unsigned n = 0;
  while (rows[n].name)
    ++n;
  entries_.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // Equal ids are dropped too: 3, 5, 5, 4, 9 keeps 3, the first 5, and 9.
    if (!entries_.empty() && rows[i].id <= entries_.back()->getId())
      continue;
    entries_.push_back(ref_ptr<BaseObject>(new BaseObject(rows[i].id, string(rows[i].name))));
  }
}

// Gives the index of the first entry not below id, or the size when there is none.
unsigned TableEnum::lowerBound(uint32_t id) const {
  unsigned lo = 0, hi = entries_.size();
  while (lo < hi) {
    unsigned mid = lo + (hi - lo) / 2;
    if (entries_[mid]->getId() < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

BaseObject* TableEnum::find(uint32_t id) {
  unsigned pos = lowerBound(id);
  return pos < entries_.size() && entries_[pos]->getId() == id ? entries_[pos].get() : nullptr;
}

BaseObject* TableEnum::next(BaseObject* entry) {
  if (!entry)
    return entries_.empty() ? nullptr : entries_[0].get();
  // Adding 1 to the highest id would wrap to 0 and start the walk again.
  if (entry->getId() == 0xFFFFFFFF)
    return nullptr;
  // Continues by id and not by position: after 5 in 3, 5, 9 it looks for 6 and lands on 9.
  unsigned pos = lowerBound(entry->getId() + 1);
  return pos < entries_.size() ? entries_[pos].get() : nullptr;
}
