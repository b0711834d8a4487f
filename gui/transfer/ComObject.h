// The counting and interface queries shared by the toolkit's OLE objects.
#pragma once

#include "platform/WinOle.h"

// IID_IUnknown and the object's own interface give the object with a reference added and S_OK;
// any other interface gives null and E_NOINTERFACE; a null out pointer E_POINTER.
HRESULT comQueryInterface(IUnknown* self, REFIID own, REFIID asked, void** out);

// The count of an OLE object, starting at 1 for its maker; Release to 0 deletes the object.
template <class Self>
class ComCount {
 public:
  ULONG addRef() { return ++count_; }
  ULONG release(Self* self) {
    ULONG left = --count_;
    if (left == 0)
      delete self;
    return left;
  }

 private:
  ULONG count_ = 1;
};
