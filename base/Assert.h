// Broken invariants: one line "BUG in zorv version 6.43: ASSERT <condition> failed in <function>
// at <file>:<line>" on cout, then an access violation that the crash capture reports.
#pragma once

[[noreturn]] void assertFailed(char const* condition, char const* function, char const* file, int line);

#define ZORV_ASSERT(condition) \
  ((condition) ? (void)0 : assertFailed(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__))
