// RefCounted, the standard counting under most IBase classes: a plain signed count that starts
// at 0 (the first keeper takes the first reference) and deletes the object when it returns to 0.
// Not atomic: counted objects are shared only on the GUI thread.
#pragma once

#include <cstdint>

#include "base/IBase.h"

class RefCounted : public IBase {
public:
  RefCounted() = default;
  // A copy is a new object: it starts uncounted whatever the original's count.
  RefCounted(RefCounted const&) : IBase() {}
  RefCounted& operator=(RefCounted const&) { return *this; }

  void addRef() override { ++count_; }
  void release() override {
    if (--count_ == 0)
      delete this;
  }

  int32_t refCount() const { return count_; }

protected:
  ~RefCounted() override = default;

private:
  int32_t count_ = 0;
};
