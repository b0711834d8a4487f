// Small text helpers used across the system: bounded printf-style formatting, the texts of C
// library errors, number lists for message paths, rounding, the IPv4 dotted text and points.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// printf-style formatting through one 1024-byte buffer: at most 1023 characters are kept.
string formatString(char const* format, ...) __attribute__((format(printf, 1, 2)));

// "<what> failed: <strerror(n)>(<n>)".
string errnoText(char const* what, int n);

// The values before the end mark 0xFFFFFFFF; message paths are built with it.
vector<uint32_t> makeU32Vector(uint32_t first, ...);

// Nearest integer, halves away from zero.
int roundToInt(double value);

// Dotted text of an IPv4 address given in network byte order.
string inetToString(uint32_t address);

// "<name>-<number>", cut to 80 characters. A value of its own, so that nested or repeated use
// never overwrites an earlier result.
string nameWithNumber(char const* name, uint32_t number);

// "x,y" in decimal.
ostream& operator<<(ostream& os, Point const& p);
