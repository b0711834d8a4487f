// Mirror<T>: an AMirror whose objects are of class T. It makes a new T for every id the server
// announces and copies T objects member by member; the protocol stays in AMirror.
#pragma once

#include "common/mirror/AMirror.h"

template <class T>
class Mirror : public AMirror {
 public:
  Mirror() = default;

  T* find(uint32_t id) override { return static_cast<T*>(AMirror::find(id)); }
  // A new T with the type's defaults, uncounted, without an id.
  BaseObject* createObject() override { return new T; }
  // T's assignment copies every field from BaseObject down, the id and the name included, and
  // leaves the target's count, tree link and flags word alone.
  void copyObject(BaseObject* target, BaseObject* source) override {
    *static_cast<T*>(target) = *static_cast<T const*>(source);
  }

 protected:
  ~Mirror() override = default;
};
