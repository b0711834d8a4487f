// Version numbers packed into 32 bits: major (bits 31..24), minor (23..16), a kind letter
// (15..8: 'a' alpha, 'b' beta, 'c' release candidate, 'f' final) and a number (7..0). In a final
// version the number is the third component and its bit 0x80 marks a test build.
#pragma once

#include <cstdint>

#include "runtime/String.h"

// The program's own version, as it appears in assertion lines and crash texts.
inline constexpr char const programVersion[] = "6.43";

// The packed version of texts such as "6.43", "6.43.1", "6.43beta2" or "6.43test"; 0 when the
// text is not a version.
uint32_t parseVersion(char const* text);
inline uint32_t parseVersion(string const& text) {
  return parseVersion(text.c_str());
}

string versionToString(uint32_t version);
