// Building and tearing down the base context in its fixed order.
#include "base/BaseContext.h"

BaseContext* base = nullptr;

BaseContext::BaseContext() : flattenBuffer{}, scratchText{} { base = this; }

BaseContext::~BaseContext() {
  if (base == this)
    base = nullptr;
}
