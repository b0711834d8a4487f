// LocalEnum<T>: an object enumeration the program fills itself (template variables, entries that
// tools and dialogs collect), with ids handed out locally. Tables, filters and menus show it as
// they show a mirror. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/mirror/ObjectEnum.h"
#include "common/object/ObjectInterface.h"
#include "runtime/Vector.h"

template <class T>
class LocalEnum : public ObjectEnum {
 public:
  // Empty; the type name is T's, read from a temporary default T.
  LocalEnum() {
    ref_ptr<T> probe = new T;
    type = probe->getIface()->typeName;
  }

  T* find(uint32_t id) override { return static_cast<T*>(ObjectEnum::find(id)); }

  // An unassigned object gets 1 in an empty list, else the largest id held plus 1; an assigned id
  // stays. The list takes a reference and its listeners hear "added". False, and nothing
  // changes, when the object's id is held already.
  [[nodiscard]] bool add(T* object) {
    if (object->getId() == BaseObject::noId)
      object->setId(nextFreeId());
    else if (ObjectEnum::find(object->getId()))
      return false;
    insert(object);
    fire(enum_change::added, object);
    return true;
  }

  // Listeners hear "removed" while the object is still held with its id; then it leaves the
  // list without an id. An unknown id does nothing.
  void remove(uint32_t id) {
    BaseObject* object = ObjectEnum::find(id);
    if (!object)
      return;
    // A listener that removes the same object again while it hears the removal would otherwise
    // be told again, and again, for ever.
    for (uint32_t i = 0; i < removing_.size(); ++i) {
      if (removing_[i] == object)
        return;
    }
    ref_ptr<BaseObject> keep(object);
    removing_.push_back(object);
    fire(enum_change::removed, object);
    for (uint32_t i = 0; i < removing_.size(); ++i) {
      if (removing_[i] == object) {
        removing_.erase(removing_.begin() + i);
        break;
      }
    }
    // A listener may have taken it out already.
    if (ObjectEnum::find(id) == object)
      removeObject(object);
  }

  // Every object leaves (ids cleared, references released), then listeners hear "reset".
  void clear() {
    ObjectEnum::clear();
    fire(enum_change::reset, nullptr);
  }

 protected:
  ~LocalEnum() override = default;

 private:
  uint32_t nextFreeId() {
    BaseObject* last = prev(nullptr);
    if (!last)
      return 1;
    if (last->getId() < BaseObject::noId - 1)
      return last->getId() + 1;
    // The largest id plus 1 would be the unassigned id itself: the lowest free id is taken
    // instead, so that no object is entered under a number that means "none".
    uint32_t candidate = 1;
    for (BaseObject* o = next(nullptr); o && o->getId() <= candidate; o = next(o)) {
      if (o->getId() == candidate)
        ++candidate;
    }
    return candidate;
  }

  // The objects whose removal is being announced.
  vector<BaseObject*> removing_;
};
