// Installed in every platform test program: a pumpUntilIdle that reaches its limit fails the
// running test with what was still pending, instead of only writing it out.
#include <gtest/gtest.h>

#include <string>

#include "platform/Loop.h"

namespace {

void failRunningTest(const std::string& pending) {
  ADD_FAILURE() << pending;
}

[[maybe_unused]] const platform::PumpLimitHandler previous = platform::setPumpLimitHandler(failRunningTest);

}  // namespace
