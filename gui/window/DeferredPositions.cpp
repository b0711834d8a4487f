// DeferredPositions: the batch is applied when restarted and when the last reference goes.
#include "gui/window/DeferredPositions.h"

#include "base/Debug.h"
#include "runtime/Ostream.h"

namespace {

HDWP begin() {
  HDWP handle = BeginDeferWindowPos(10);
  if (!handle)
    cout << "ERROR: BeginDeferWindowPos failed err=" << getLastErrorText(GetLastError()) << endl;
  return handle;
}

}  // namespace

DeferredPositions::~DeferredPositions() {
  apply();
}

void DeferredPositions::apply() {
  if (!handle_)
    return;
  HDWP pending = handle_;
  handle_ = nullptr;
  if (!EndDeferWindowPos(pending))
    cout << "ERROR: EndDeferWindowPos failed err=" << getLastErrorText(GetLastError()) << endl;
}

void DeferredPositions::restart() {
  apply();
  handle_ = begin();
}

DeferredPositions* createDeferredPositions() {
  return new DeferredPositions(begin());
}
