// CallerHold: holds a reference-counted object for one call on the stack and counts the calls of
// it nested there, so that a call that hands data on through callbacks can tell when the owners
// let go inside one: then nothing but these calls holds the object, and it must stop.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"

template <class T>
class CallerHold {
 public:
  CallerHold(T* self, int32_t& depth) : self_(self), depth_(depth) { ++depth_; }
  // The count drops before the hold: the last call's release may free the object.
  ~CallerHold() { --depth_; }
  CallerHold(CallerHold const&) = delete;
  CallerHold& operator=(CallerHold const&) = delete;

  // True once only the calls on the stack hold the object. Testing for a count of one would miss
  // a release inside a nested call, whose outer call holds too.
  bool released() const { return self_->refCount() == depth_; }

 private:
  ref_ptr<T> self_;
  int32_t& depth_;
};
