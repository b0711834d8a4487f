// DeferredPositions: the batch is applied when restarted and when the last reference goes.
#include "gui/window/DeferredPositions.h"

#include "base/Debug.h"
#include "runtime/Ostream.h"
#include "runtime/Vector.h"

namespace {

// The batches made here and not applied yet; they nest only as deep as layouts do.
vector<HDWP>& pendingBatches() {
  // Never destroyed: a batch may still be held while the program ends.
  static auto* pending = new vector<HDWP>;
  return *pending;
}

HDWP begin() {
  HDWP handle = BeginDeferWindowPos(10);
  if (!handle)
    cout << "ERROR: BeginDeferWindowPos failed err=" << getLastErrorText(GetLastError()) << endl;
  else
    pendingBatches().push_back(handle);
  return handle;
}

void forget(HDWP handle) {
  vector<HDWP>& pending = pendingBatches();
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i] == handle) {
      pending.erase(pending.begin() + i);
      return;
    }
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
  forget(pending);
  if (!EndDeferWindowPos(pending))
    cout << "ERROR: EndDeferWindowPos failed err=" << getLastErrorText(GetLastError()) << endl;
}

void DeferredPositions::restart() {
  apply();
  handle_ = begin();
}

void DeferredPositions::setHandle(HDWP handle) {
  // DeferWindowPos answers null when it drops a batch: that batch is pending no more.
  if (handle_ && handle != handle_)
    forget(handle_);
  handle_ = handle;
}

bool isPendingBatch(HDWP handle) {
  for (HDWP pending : pendingBatches())
    if (pending == handle)
      return true;
  return false;
}

DeferredPositions* createDeferredPositions() {
  return new DeferredPositions(begin());
}
