// ObjectArray: the objects one settings window edits, in order: copies taken out of their
// mirror by the caller (never the mirror's own objects), or the one new object being made.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "runtime/Vector.h"

class ObjectArray : public RefCounted {
 public:
  ObjectArray() = default;
  // Holding the one object (null gives an empty array).
  explicit ObjectArray(BaseObject* object) {
    if (object)
      objects_.push_back(object);
  }

  // Appends at the end; null is ignored.
  void append(BaseObject* object) {
    if (object)
      objects_.push_back(object);
  }
  // Unlinks the object at the index; nothing for an index past the end.
  void removeAt(uint32_t index) {
    if (index < objects_.size())
      objects_.erase(objects_.begin() + index);
  }
  // The index of the first object with the id, or -1.
  int indexOfId(uint32_t id) const {
    for (uint32_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i]->getId() == id)
        return int(i);
    }
    return -1;
  }

  uint32_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  bool isMultiple() const { return objects_.size() > 1; }
  BaseObject* at(uint32_t index) const { return objects_[index]; }
  BaseObject* first() const { return objects_.empty() ? nullptr : objects_[0].get(); }
  ref_ptr<BaseObject> const* begin() const { return objects_.begin(); }
  ref_ptr<BaseObject> const* end() const { return objects_.end(); }

 protected:
  ~ObjectArray() override = default;

 private:
  vector<ref_ptr<BaseObject>> objects_;
};
