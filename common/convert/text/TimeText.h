// Texts of time values: intervals ("1d 01:01:01", fractions of a second), absolute times
// ("Dec/31/2020 23:59:59", shortened against a reference time) and ages. Absolute times are u32
// seconds since 1970-01-01 00:00 UTC. Parsers leave their output untouched when they fail.
#pragma once

#include <cstdint>

#include "runtime/String.h"

// value in 1/unitsPerSecond seconds (0 or 1: whole seconds). Exactly one day shows "24:00:00".
string formatTimeInterval(uint32_t value, uint32_t unitsPerSecond);
// "-" and the text of the magnitude for a negative value.
string formatSignedTimeInterval(int32_t value, uint32_t unitsPerSecond);
// "[<days>d ]<seconds>" or "[<days>d ]h:mm:ss" (minutes and seconds at most 59, hours free);
// the result is multiplied by unitsPerSecond (0 counts as 1). A result beyond 32 bits fails.
[[nodiscard]] bool parseTimeInterval(string_view text, uint32_t unitsPerSecond, uint32_t& value);

// Broken down as UTC; with a reference (not 0) in the same year "%b/%d %H:%M:%S", on the same
// day "%H:%M:%S"; else "%b/%d/%Y %H:%M:%S". Empty when the time cannot be broken down.
string formatDateTime(uint32_t time, uint32_t reference);
// "month/day/year hour:minute:second", all six numbers, or the month as formatDateTime writes
// it ("Dec/20/1981 01:05:31"), read as UTC. The day of the month is not
// checked against the month (2/30 is March 1 or 2); a month outside 1-12 and a time outside the
// u32 range fail.
[[nodiscard]] bool parseDateTime(string const& text, uint32_t& time);

// "[<days>d ]hh:mm:ss" of a count of seconds.
string formatAge(uint32_t seconds);
