// SenderEvent: the event of a control's click or change, carrying a counted reference to the
// control that fired, so that one listener can serve several controls.
#pragma once

#include "base/EventListener.h"
#include "base/IBase.h"
#include "base/RefPtr.h"

class SenderEvent : public IEvent {
 public:
  explicit SenderEvent(IBase* sender) : sender(sender) {}
  SenderEvent(SenderEvent const&) = delete;
  SenderEvent& operator=(SenderEvent const&) = delete;

  ref_ptr<IBase> sender;
};
