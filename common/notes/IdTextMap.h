// IdTextMap: a text per numeric id whose listeners hear once per burst of changes: every change
// re-arms one 0 ms timer, so the changes made before the event loop runs again give one event.
// The main window asks before disconnecting while it is not empty and shows its first text.
// Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class IdTextMap final : public RefCounted {
 public:
  IdTextMap();

  // Stores the text and schedules an event, unless the id holds an equal text already.
  void setText(uint32_t id, string const& text);
  // Removes the id's text and schedules an event, when it has one.
  void removeText(uint32_t id);

  bool isEmpty() const { return texts_.empty(); }
  // The text of the smallest id; empty for an empty map.
  string firstText() const;
  // Events carry no object.
  IDependee* changeEvents() { return events_; }
  bool notificationPending() const { return timer_ != nullptr; }

 private:
  ~IdTextMap() override;
  void schedule();
  void notify();

  map<uint32_t, string> texts_;
  ref_ptr<Dependee> events_;
  ref_ptr<Timer> timer_;
};
