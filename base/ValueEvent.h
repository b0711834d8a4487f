// ValueEvent: an event that carries one value, for listeners that need more than "something
// changed" (the bytes a terminal sends, a chosen entry). The firing code owns it; a listener takes
// a copy with getValue and keeps no pointer.
#pragma once

#include <utility>

#include "base/EventListener.h"

template <class T>
class ValueEvent : public IEvent {
 public:
  explicit ValueEvent(T value) : value_(std::move(value)) {}
  virtual T getValue() const { return value_; }
  T const& value() const { return value_; }

 private:
  T value_;
};
