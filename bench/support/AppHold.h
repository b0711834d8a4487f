// The client benchmarks' contexts: the shared base context (ContextHold.h) and the one AppContext,
// made by the first hold and torn down by the last, whatever the order the worlds come and go.
#pragma once

#include <optional>

#include "bench/support/ContextHold.h"
#include "common/app/AppContext.h"

namespace bench_support {

class AppHold {
 public:
  AppHold() {
    if (holds()++ == 0 && !appContext)
      app().emplace();
  }
  ~AppHold() {
    if (--holds() == 0)
      app().reset();
  }
  AppHold(AppHold const&) = delete;
  AppHold& operator=(AppHold const&) = delete;

 private:
  static unsigned& holds() {
    static unsigned n = 0;
    return n;
  }
  // Never destroyed, as the base context's hold.
  static std::optional<AppContext>& app() {
    static auto* a = new std::optional<AppContext>;
    return *a;
  }
  // Made before the application context and gone after it.
  BaseHold base_;
};

}  // namespace bench_support
