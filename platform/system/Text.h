// Text helpers of the layer (internal): UTF-8 and UTF-16 for the "W" calls, and comparisons.
#pragma once

#include <string>

#include "platform/WinBase.h"

namespace platform {

std::u16string toU16(const char* text);
std::string toU8(const std::u16string& text);
std::u16string fromW(LPCWSTR text);
bool equalsNoCase(const std::u16string& a, const std::u16string& b);
// One UTF-16 unit in upper or lower case by Unicode's simple mappings (a unit of a surrogate
// pair, or one without a single-unit mapping, stays as it is).
char16_t upperCaseUnit(char16_t c);
char16_t lowerCaseUnit(char16_t c);

}  // namespace platform
