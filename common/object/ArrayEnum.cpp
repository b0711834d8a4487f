// The fixed enumerations and their caches (in the base context when there is one).
#include "common/object/ArrayEnum.h"

#include "base/Assert.h"
#include "base/BaseContext.h"
#include "runtime/Map.h"

namespace {

uint32_t idOf(ref_ptr<BaseObject> const& e) {
  return e->getId();
}

// The first position whose entry's id is not below id.
unsigned lowerBound(vector<ref_ptr<BaseObject>> const& entries, uint32_t id) {
  unsigned lo = 0, hi = entries.size();
  while (lo < hi) {
    unsigned mid = (lo + hi) / 2;
    if (idOf(entries[mid]) < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

map<uintptr_t, ref_ptr<IBase>>& arrayCache() {
  static map<uintptr_t, ref_ptr<IBase>> withoutContext;
  return base ? base->enumCache : withoutContext;
}

vector<BaseContext::SingleEntryEnum>& singleCache() {
  static vector<BaseContext::SingleEntryEnum> withoutContext;
  return base ? base->singleEntryEnums : withoutContext;
}

template <class Array>
IEnum* cached(Array const* array) {
  auto& cache = arrayCache();
  uintptr_t key = reinterpret_cast<uintptr_t>(array);
  auto it = cache.find(key);
  if (it != cache.end())
    return static_cast<IEnum*>(it->value.get());
  IEnum* made = new ArrayEnum(array);
  cache[key] = static_cast<IBase*>(made);
  return made;
}

}  // namespace

ArrayEnum::ArrayEnum(char const* const* names) {
  for (uint32_t i = 0; names[i]; ++i)
    if (names[i][0])
      insert(i, names[i]);
}

ArrayEnum::ArrayEnum(MapEntry const* entries) {
  for (unsigned i = 0; entries[i].name; ++i) {
    if (find(entries[i].id))
      assertFailed("!objs.get(a[i].id)", "ArrayEnum::ArrayEnum(const MapEntry*)", "base/enum", 51);
    insert(entries[i].id, entries[i].name);
  }
}

void ArrayEnum::insert(uint32_t id, char const* name) {
  // Tables list their ids in ascending order almost always: appending takes push_back's doubling,
  // where an insert grows the block by exactly one element and would make building quadratic.
  ref_ptr<BaseObject> entry(new BaseObject(id, string(name)));
  if (entries_.empty() || idOf(entries_.back()) < id) {
    entries_.push_back(std::move(entry));
    return;
  }
  unsigned pos = lowerBound(entries_, id);
  entries_.insert(entries_.begin() + pos, std::move(entry));
}

BaseObject* ArrayEnum::find(uint32_t id) {
  unsigned pos = lowerBound(entries_, id);
  return pos < entries_.size() && idOf(entries_[pos]) == id ? entries_[pos].get() : nullptr;
}

BaseObject* ArrayEnum::next(BaseObject* entry) {
  if (!entry)
    return entries_.empty() ? nullptr : entries_[0].get();
  if (entry->getId() == 0xFFFFFFFF)
    return nullptr;
  unsigned pos = lowerBound(entries_, entry->getId() + 1);
  return pos < entries_.size() ? entries_[pos].get() : nullptr;
}

IEnum* getStringArrayEnum(char const* const* names) {
  return cached(names);
}

IEnum* getMapEntryEnum(MapEntry const* entries) {
  return cached(entries);
}

IEnum* getSingleEntryEnum(char const* name, uint32_t id) {
  auto& pairs = singleCache();
  for (auto const& p : pairs) {
    auto const* record = static_cast<MapEntry const*>(p.record);
    if (record->name == name && record->id == id)
      return static_cast<IEnum*>(p.enumeration.get());
  }
  // The records live for the rest of the run: the cache is keyed by their address.
  struct RecordStore {
    vector<MapEntry*> records;
    ~RecordStore() {
      for (MapEntry* r : records)
        delete[] r;
    }
  };
  static RecordStore store;
  MapEntry* records = new MapEntry[2]{{id, name}, {0, nullptr}};
  store.records.push_back(records);
  IEnum* e = getMapEntryEnum(records);
  pairs.push_back({records, ref_ptr<IBase>(static_cast<IBase*>(e))});
  return e;
}
