// Building and tearing down the base context in its fixed order.
#include "base/BaseContext.h"

#include "base/MessageWindow.h"
#include "base/TimerManager.h"

BaseContext* base = nullptr;

BaseContext::BaseContext() : flattenBuffer{}, scratchText{} {
  base = this;
  createTimerManager();
  if (!sharedMessageWindow())
    setSharedMessageWindow(createMessageWindow(nullptr, -1));
}

BaseContext::~BaseContext() {
  releaseSharedMessageWindow();
  destroyTimerManager();
  if (base == this)
    base = nullptr;
}
