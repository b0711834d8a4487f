// GoogleTest's capture of the standard output, with cout's pending bytes written out first. In a
// test program cout keeps what it was given until its area fills: a line an earlier test left
// there would otherwise land in the next capture, in the middle of a shuffled run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/Ostream.h"

namespace stdout_capture {

inline void begin() {
  cout.flush();
  testing::internal::CaptureStdout();
}

// What the descriptor received since begin, cout's own pending bytes included.
inline std::string end() {
  cout.flush();
  return testing::internal::GetCapturedStdout();
}

}  // namespace stdout_capture
