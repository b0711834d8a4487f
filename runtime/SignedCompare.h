// Order of two byte ranges of equal length as signed chars (string's order), found with the
// widest vectors the processor has: the search is chosen once at start-up.
#pragma once

#include <cstddef>

// -1 or 1 by the first byte where a and b differ, compared as signed char; `tie` when the n
// bytes are equal. A pointer set before main, so that a call goes straight to the search the
// processor suits.
using compare_signed_fn = int (*)(char const* a, char const* b, size_t n, int tie);
extern constinit compare_signed_fn compareSigned;

// The search every machine of the architecture has (the start-up value of compareSigned), for
// tests that hold it to the same results as the chosen one.
extern compare_signed_fn const compareSignedBaseline;

// Every search this processor can run (the baseline first), named, for tests that hold each to
// the same results; answers how many were written.
struct compare_signed_search {
  char const* name;
  compare_signed_fn fn;
};
unsigned compareSignedSearches(compare_signed_search (&out)[3]);
