// Time and ticks: times are 32-bit seconds since 1970 (UTC), ticks 32-bit milliseconds since an
// arbitrary start. The tick source can be replaced (the platform's virtual clock in tests).
#pragma once

#include <cstdint>
#include <ctime>

// Fills out from the time; false when the time cannot be broken down.
[[nodiscard]] bool timeToUtcTm(uint32_t time, struct tm& out);

// Seconds since 1970 from tm_sec, tm_min, tm_hour, tm_yday and tm_year (the POSIX formula);
// tm_mon and tm_mday are not read.
uint32_t utcTmToTime(struct tm const& tm);

uint32_t getTimeSec();
uint32_t getTickMs();
// Microseconds with millisecond steps.
uint64_t getTickUs();
// Milliseconds on a 64-bit count that does not wrap (under a replaced source: that source's ticks).
uint64_t getTickMs64();

// Replaces the millisecond tick source; null restores the monotonic system clock.
using TickSource = uint32_t (*)();
void setTickSource(TickSource source);
