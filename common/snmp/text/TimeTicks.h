// TimeTicks texts: hundredths of a second as "[<days>d ]hh:mm:ss.cc".
#pragma once

#include <cstdint>

#include "runtime/String.h"

// "1d 00:00:00.00" for 8640000; the days only from one day on.
string formatTimeTicks(uint32_t ticks);
// Reads "<days>d hh:mm:ss.cc" or "hh:mm:ss.cc" (blanks allowed before each number, at most two
// digits after the days, text after the hundredths ignored). ticks is 0 first and stays 0 when
// the text does not read, has a sign, or gives more than 32 bits.
[[nodiscard]] bool parseTimeTicks(string const& text, uint32_t& ticks);
