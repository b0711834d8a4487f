// The value texts the charts print: metric numbers with three significant digits (formatSI) and
// times on the server's wall clock at a precision that suits an axis step (formatTime), and the
// calendar alignment of the time axis (alignDownTime).
#pragma once

#include <cstdint>

#include "runtime/String.h"

class IServerSettings;
class Session;

// Three significant digits and a metric prefix after a blank: "0", "-1.5 K", "0.5 m", "2 T". The
// prefix is chosen after rounding, so 999.7 is "1 K" and never "1E+03". A value that is not a
// number or infinite is printed without a prefix.
string formatSI(double value);

// The server wall-clock text of a time (UTC seconds) at a precision in seconds: the year, month,
// day and clock parts that the precision needs, shortened when the time lies in the server's
// current year or day. Month names are the C locale's whatever the program's locale. Empty when
// the server's clock or the time cannot be broken down (logged), or without settings.
string formatTime(uint32_t time, uint32_t precision, IServerSettings const* settings);
// The same through the session's server configuration.
string formatTime(uint32_t time, uint32_t precision, Session* session);

// The latest calendar boundary of the step (seconds) strictly before t, computed on the UTC
// breakdown of t - 1: seconds, minutes and hours to multiples of the step, whole-day steps to a
// midnight, month steps to the first of a month, year steps to the first of a year. 0xFFFFFFFF
// when t - 1 cannot be broken down.
uint32_t alignDownTime(uint32_t step, uint32_t t);
