// HandleManager: the event loop, one pass at a time. A pass waits for a message, gives thread
// messages to the thread-message registry, offers the message to the filters in order and
// dispatches it to its window when no filter consumed it.
#pragma once

#include "base/Function.h"
#include "platform/WinTypes.h"
#include "runtime/Vector.h"

class HandleManager {
 public:
  using Filter = function<bool(MSG*)>;

  // The process-wide loop; objects that run a loop of their own embed another instance.
  static HandleManager* instance();

  // Filters are never removed; each returns true when it has consumed the message.
  void addFilter(Filter const& filter) { filters_.push_back(filter); }
  // -1 to go on; otherwise the exit code carried by WM_QUIT.
  int runOnce();

 private:
  vector<Filter> filters_;
};
