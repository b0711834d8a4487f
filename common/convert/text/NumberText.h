// Number texts shared by the number convertors and the charts: bases, fixed point, metric
// suffixes, bit rates, byte sizes, grouped decimals, ranges and comma-separated lists. The parsers
// read counted texts (no NUL needed), never past their length, and leave their outputs untouched
// when they fail, except the list parsers, which append as they go.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// Base 16 "%x", 8 "%o", 2 the binary digits without leading zeros (the empty text for 0), any
// other base "%u".
string formatUnsigned(uint32_t value, int base);
string intToString(int value);

// The empty text for DBL_MAX (the mark of a missing value), else "%G".
string formatReal(double x);
// "%.<precision>G" with a metric prefix after a blank ("1.5 K", "250 m"), "-" for negative
// values; the empty text for DBL_MAX and "0" for 0. precision is one digit, 0 to 9 (clamped).
string formatScaled(double x, int precision);

// A signed count of 1/divisor units: "123.45" for 12345 in hundredths, "-0.05" for -5.
string formatFixedPoint(uint32_t value, uint32_t divisor);
// The leading integer (strtol), then "." and fraction digits while the divisor leaves room; the
// rest is not read once the fraction is full. The empty text is 0. Fails on any other character
// after the integer, on a fraction with a divisor below 2 and on a value beyond 32 bits.
[[nodiscard]] bool parseFixedPoint(string_view text, uint32_t divisor, uint32_t& value);

// "%u" below 1000 and for values that are not whole thousands, "%uk" for thousands, "%uM" for
// millions.
string formatMetricNumber(uint32_t value);
// strtoul base 10, then at most one k/K (x1000) or m/M (x1000000) as the last character. A
// product beyond 32 bits fails.
[[nodiscard]] bool parseMetricNumber(string_view text, uint32_t& value);

// The C library's 64-bit atoi: blanks, a sign, digits up to the first other character; accepted
// when the number is not 0 or the text is one or more "0" characters only.
[[nodiscard]] bool parseU64(string_view text, uint64_t& value);

// "%.3G" with bps, kbps, Mbps or Gbps.
string formatBitrate(double x);
// B up to 4999, kB up to 4999999, then MB (and GB for the 64-bit form above 4999999999), with one
// decimal computed as the convertors always have (v / 102, v / 104857, v / 107374182).
string formatByteSize(uint32_t v);
string formatByteSize64(uint64_t v);
// Decimal in groups of three digits separated by blanks ("12 345 678").
string formatGroupedDecimal(uint32_t v);
string formatGroupedDecimal64(uint64_t v);

// One number when first equals last, else first-last; "%x" in base 16, "%u" otherwise.
string formatRange(uint32_t first, uint32_t last, int base);
// "n" or "a-b", every number read whole with strtoul in the base.
[[nodiscard]] bool parseRange(string_view text, int base, uint32_t& first, uint32_t& last);

// Comma-separated numbers, each in [min, max] (unsigned or signed), with [minCount, maxCount]
// elements; blanks after a number and after a comma are skipped, a position without digits reads
// as 0. Elements are appended to out as they are read, also when the text is then refused.
[[nodiscard]] bool parseNumberList(string_view text, int base, uint32_t min, uint32_t max, uint32_t minCount,
                                   uint32_t maxCount, vector<uint32_t>& out);
[[nodiscard]] bool parseIntList(string_view text, int base, int32_t min, int32_t max, uint32_t minCount,
                                uint32_t maxCount, vector<uint32_t>& out);
