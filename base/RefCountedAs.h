// RefCountedAs<I>: the plain counting behind RefCounted, for any class that implements an
// IBase-derived interface I (EventListener, IDependee, ...), so that the class has one IBase, not
// two. Not atomic, like RefCounted: such objects belong to one thread.
#pragma once

#include <cstdint>

#include "base/IBase.h"

template <class I>
class RefCountedAs : public I {
 public:
  RefCountedAs() = default;
  // A copy is a new object and starts uncounted.
  RefCountedAs(RefCountedAs const&) : I() {}
  RefCountedAs& operator=(RefCountedAs const&) { return *this; }

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }
  int32_t refCount() const { return count_; }

 protected:
  ~RefCountedAs() override = default;

 private:
  int32_t count_ = 0;
};
