// What a benchmark program lets go of once its last benchmark has run, before its static objects
// go. A world that several benchmarks share (a server, a session) lives until then whatever order
// a filter or a shuffle runs them in; closed by the benchmark that usually runs last, it was gone
// for the ones a shuffle put after it, and left to its static destructor, it outlived the
// program's own teardown.
#pragma once

#include <functional>

namespace bench_support {

// `done` runs once, after every benchmark; the latest registered runs first.
void afterTheRun(std::function<void()> done);

// Runs what was registered (the shared main calls it after the run).
void runAfterTheRun();

}  // namespace bench_support
