// HandleManager: the event loop, one pass at a time. A pass waits for a message, gives thread
// messages to the thread-message registry, offers the message to the filters in order and
// dispatches it to its window when no filter consumed it.
#pragma once

#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "platform/WinTypes.h"
#include "runtime/Vector.h"

class HandleManager {
 public:
  using Filter = function<bool(MSG*)>;

  // The process-wide loop; objects that run a loop of their own embed another instance.
  static HandleManager* instance();

  // Filters are never removed; each returns true when it has consumed the message. A filter
  // added while filters run is offered the messages after the current one.
  void addFilter(Filter const& filter);
  // -1 to go on; otherwise the exit code carried by WM_QUIT.
  int runOnce();

 private:
  // The filters as one counted, never-changed set: a pass holds the set it started with, and
  // adding makes a new set. A filter that adds a filter (or runs a nested loop of this instance
  // that does) would otherwise grow the vector that holds the running filter and free it.
  struct FilterSet final : RefCounted {
    vector<Filter> filters;
  };
  ref_ptr<FilterSet> filters_;
};
