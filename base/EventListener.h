// The three roles of change notification: IEvent (what is passed), EventListener (who hears it)
// and IDependee (a source listeners are added to). Dependee.h holds the ordinary source,
// MemberListener.h the usual listener.
#pragma once

#include "base/IBase.h"

// The root of event objects. Events are owned by the code that fires them and passed by pointer,
// often null ("something changed"); a listener must not keep the pointer.
class IEvent {
 public:
  virtual ~IEvent() {}
};

class EventListener : public IBase {
 public:
  virtual void onEvent(IEvent* event) = 0;
};

class IDependee : public IBase {
 public:
  // Takes a reference to the listener for as long as it stays added.
  virtual void addListener(EventListener* listener) = 0;
  virtual void removeListener(EventListener* listener) = 0;
};
