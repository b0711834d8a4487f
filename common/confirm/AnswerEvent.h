// AnswerEvent: the event that carries one number to a listener: the button a dialog's user
// pressed (1 for "Yes" and "Ok", 0 for "No" or a closed dialog), or whether an edit was sent.
#pragma once

#include "base/EventListener.h"

class AnswerEvent final : public IEvent {
 public:
  explicit AnswerEvent(int value) : value_(value) {}
  int getValue() const { return value_; }

 private:
  int value_;
};
