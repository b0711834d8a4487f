// Text helpers of the layer (internal): UTF-8 and UTF-16 for the "W" calls, and comparisons.
#pragma once

#include <string>

#include "platform/WinBase.h"

namespace platform {

std::u16string toU16(const char* text);
std::string toU8(const std::u16string& text);
std::u16string fromW(LPCWSTR text);
bool equalsNoCase(const std::u16string& a, const std::u16string& b);

}  // namespace platform
