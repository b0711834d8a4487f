// The contexts a benchmark's world runs in, shared by every world of the program. The process has
// one BaseContext and one AppContext at a time (a second AppContext is a broken invariant, a second
// BaseContext takes `base` over and leaves it empty when it goes), yet some worlds live to the
// program's end while others come and go around one benchmark, in whatever order a filter or a
// shuffle runs them. A hold makes what is missing; the last hold to go tears down what the holds
// made, so that the next benchmark starts as the first one did.
#pragma once

#include <optional>

#include "base/BaseContext.h"

namespace bench_support {

namespace context_hold {

struct Shared {
  unsigned holds = 0;
  std::optional<BaseContext> context;
};

// Never destroyed: a world that lives to the program's end keeps its hold past the static
// objects' destruction.
inline Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

}  // namespace context_hold

// The base context, made by the first hold unless the program made one itself.
class BaseHold {
 public:
  BaseHold() {
    context_hold::Shared& s = context_hold::shared();
    if (s.holds++ == 0 && !base)
      s.context.emplace();
  }
  ~BaseHold() {
    context_hold::Shared& s = context_hold::shared();
    if (--s.holds == 0)
      s.context.reset();
  }
  BaseHold(BaseHold const&) = delete;
  BaseHold& operator=(BaseHold const&) = delete;
};

}  // namespace bench_support
