// The distinct-id enumeration: entries counted per id, following the source's changes, and the
// cache that shares one instance per key.
#include "gui/enum/OtherIdEnum.h"

#include <cstdint>

bool OtherIdEnum::Key::operator<(Key const& o) const {
  if (source != o.source)
    return uintptr_t(source) < uintptr_t(o.source);
  if (idField != o.idField)
    return uintptr_t(idField) < uintptr_t(o.idField);
  return uintptr_t(nameField) < uintptr_t(o.nameField);
}

OtherIdEnum::OtherIdEnum(IEnum* source, MemberAccess idField, MemberAccess nameField)
    : source_(source), idField_(idField), nameField_(nameField) {
  subscribers_.create();
  subscription_ =
      source_->subscribe([this](unsigned kind, BaseObject* object) { onSourceChange(kind, object); });
  rebuild();
}

// The subscription goes first, so that no event arrives while the entries are let go.
OtherIdEnum::~OtherIdEnum() {
  subscription_ = nullptr;
}

BaseObject* OtherIdEnum::find(uint32_t id) {
  ref_ptr<OtherIdEntry>* found = entries_.get(id);
  return found ? found->get() : nullptr;
}

BaseObject* OtherIdEnum::next(BaseObject* entry) {
  auto it = entry ? entries_.upper_bound(entry->getId()) : entries_.begin();
  return it == entries_.end() ? nullptr : it->value.get();
}

IBase* OtherIdEnum::subscribe(EnumCallback callback) {
  return subscribers_.connect(callback);
}

int OtherIdEnum::countOf(uint32_t id) {
  ref_ptr<OtherIdEntry>* found = entries_.get(id);
  return found ? (*found)->count : 0;
}

void OtherIdEnum::rebuild() {
  entries_.clear();
  counted_.clear();
  for (BaseObject* object = source_->next(nullptr); object; object = source_->next(object)) {
    uint32_t id = idOf(object);
    counted_[object->getId()] = id;
    if (ref_ptr<OtherIdEntry>* known = entries_.get(id))
      ++(*known)->count;
    else
      entries_[id] = new OtherIdEntry(id, nameOf(object));
  }
  subscribers_.fire(enum_change::reset, nullptr);
}

void OtherIdEnum::gain(uint32_t id, string const& name) {
  if (ref_ptr<OtherIdEntry>* known = entries_.get(id)) {
    ref_ptr<OtherIdEntry> entry = *known;
    ++entry->count;
    if (entry->name() != name) {
      entry->setName(name);
      subscribers_.fire(enum_change::changed, entry.get());
    }
    return;
  }
  ref_ptr<OtherIdEntry> entry = new OtherIdEntry(id, name);
  entries_[id] = entry;
  subscribers_.fire(enum_change::added, entry.get());
}

void OtherIdEnum::lose(uint32_t id) {
  ref_ptr<OtherIdEntry>* known = entries_.get(id);
  if (!known)
    return;
  ref_ptr<OtherIdEntry> entry = *known;
  if (--entry->count > 0)
    return;
  subscribers_.fire(enum_change::removed, entry.get());
  entries_.erase(id);
}

void OtherIdEnum::onSourceChange(unsigned kind, BaseObject* object) {
  if (kind == enum_change::reset || !object) {
    rebuild();
    return;
  }
  uint32_t objectId = object->getId();
  uint32_t* counted = counted_.find(objectId);
  switch (kind) {
    case enum_change::added:
    case enum_change::changed: {
      uint32_t id = idOf(object);
      if (!counted) {
        counted_[objectId] = id;
        gain(id, nameOf(object));
      } else if (*counted == id) {
        ref_ptr<OtherIdEntry>* known = entries_.get(id);
        if (known && (*known)->name() != nameOf(object)) {
          (*known)->setName(nameOf(object));
          subscribers_.fire(enum_change::changed, known->get());
        }
      } else {
        // The entry's id changed: its count moves from the id it was counted under to the new
        // one. Counting the new id alone left the old one with a count no entry carries.
        uint32_t old = *counted;
        *counted = id;
        gain(id, nameOf(object));
        lose(old);
      }
      break;
    }
    case enum_change::removed:
      if (counted) {
        uint32_t old = *counted;
        counted_.erase(objectId);
        lose(old);
      }
      break;
  }
}

OtherIdEnum* getOtherIdEnum(IEnum* source, MemberAccess idField, MemberAccess nameField) {
  // Made once and kept for the run; it holds no value that nobody uses.
  static Cache<OtherIdEnum::Key, OtherIdEnum>* cache = new Cache<OtherIdEnum::Key, OtherIdEnum>;
  return cache->get(OtherIdEnum::Key{source, idField, nameField}, [](OtherIdEnum::Key const& key) {
    return new OtherIdEnum(key.source, key.idField, key.nameField);
  });
}
