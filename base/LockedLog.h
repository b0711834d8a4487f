// The locked log stream: lines written by several threads through it do not mix. Each line is
// written to cout under one lock and flushed.
#pragma once

#include "base/Mutex.h"
#include "runtime/String.h"

class LockedLog {
 public:
  void line(char const* a, char const* b = "", char const* c = "");
  void line(string const& text) { line(text.c_str()); }

 private:
  Mutex lock_;
};

// Built on first use, kept to the end of the run.
LockedLog& lockedLog();
