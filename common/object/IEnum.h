// IEnum: the one interface through which the program shows and picks from a set of entries (a
// mirror's objects, a local list, a fixed list of value names). Entries are BaseObjects held by
// the enumeration; a caller that keeps one takes a reference. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "common/object/gen/TypeClasses.h"

class IEnum : public ObjectList {
 public:
  // This enumeration for interface id 20, nothing for any other.
  void* getInterface(uint32_t id) override;

  virtual BaseObject* find(uint32_t id) = 0;
  virtual string entryName(BaseObject* entry) { return entry->name(); }
  // The entry after the given one; the first for null; null after the last.
  virtual BaseObject* next(BaseObject* entry) { return nullptr; }
  virtual uint32_t getParentId(BaseObject* entry) { return 0xFFFFFFFF; }
  virtual void getFlagMarks(BaseObject* entry, vector<FlagLetter*>& marks) { entry->getFlagMarks(marks); }
  virtual uintptr_t getIcon(BaseObject* entry) { return entry->getIcon(); }
  virtual uintptr_t getSecondIcon(BaseObject* entry) { return entry->getSecondIcon(); }
  virtual Color getTextColor(BaseObject* entry) { return entry->getTextColor(); }
  virtual bool isEnabled(BaseObject* entry) { return entry->isEnabled(); }
  virtual bool isChecked(BaseObject* entry) { return entry->isChecked(); }
  // A handle whose release ends the subscription, or null when the set never changes.
  virtual IBase* subscribe(EnumCallback callback) = 0;

  // entryName(find(id)), or empty when there is no such entry.
  string getName(uint32_t id);

  using BaseObject::getFlagMarks;
  using BaseObject::getIcon;
  using BaseObject::getSecondIcon;
  using BaseObject::getTextColor;
  using BaseObject::isChecked;
  using BaseObject::isEnabled;
};

// The enumeration interface of an object, or null.
inline IEnum* asEnum(IBase* object) {
  return object ? static_cast<IEnum*>(object->getInterface(iid::enumeration)) : nullptr;
}

// The shared enumeration without entries, made on first use.
IEnum* emptyEnum();
