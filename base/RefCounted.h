// RefCounted, the standard counting under most IBase classes: a plain signed count that starts
// at 0 (the first keeper takes the first reference) and deletes the object when it returns to 0.
// A copy is a new object and starts uncounted. Not atomic: counted objects are shared only on
// the GUI thread. The counting itself lives in RefCountedAs, which serves IBase-derived
// interfaces too.
#pragma once

#include "base/RefCountedAs.h"

class RefCounted : public RefCountedAs<IBase> {
 protected:
  ~RefCounted() override = default;
};
