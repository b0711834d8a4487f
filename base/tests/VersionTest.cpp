// Packed versions: the parse and print tables, and that printing reads back.
#include <gtest/gtest.h>

#include "base/Version.h"

namespace {

// Two tables fix a 32-bit layout of major, minor, kind letter and number, one byte apiece, with 0
// as the answer to text that is refused; two further tests pass a version through both functions
// and compare. "6.43beta2" is 06, 2B, 'b' (62) and 02. "6.43.1beta2" carries two numbers for the
// one low byte and is refused.
TEST(Version, ParseTable) {
  struct Case {
    char const* text;
    uint32_t packed;
  } cases[] = {
      {"6.43", 0x062B6600},
      {"6.43beta2", 0x062B6202},
      {"6.43.1beta", 0x062B6201},
      {"6.43.1beta2", 0},
      {"6.43test", 0x062B6680},
      {"6.43testing", 0},
      {"6", 0},
      {"6.", 0},
      {"6.x", 0},
      {".43", 0},
      {"6.43.", 0},
      {"6.43.1", 0x062B6601},
      {"6.43rc2", 0x062B6302},
      {"6.43alpha", 0x062B6100},
      {"6.43final", 0x062B6600},
      {"6.43.2final", 0x062B6602},
      {"6.43gamma", 0},
      {"6.43beta2x", 0},
      {"6.43.5test", 0x062B6685},
      {"6.43test2", 0},
      {"1.2alpha10", 0x0102610A},
      {"", 0},
      {"6.43.1.2", 0},
  };
  for (auto const& c : cases)
    EXPECT_EQ(parseVersion(c.text), c.packed) << c.text;
}

// Not a mirror of the parse table: "6.43test" parses to 0x062B6680, which prints as 6.43.128, and
// the unlisted kind 0x7A puts neither dot nor word before its 3.
TEST(Version, PrintTable) {
  struct Case {
    uint32_t packed;
    char const* text;
  } cases[] = {
      {0x062B6600, "6.43"},      {0x062B6601, "6.43.1"},   {0x062B6302, "6.43rc2"}, {0x062B6100, "6.43alpha"},
      {0x062B6202, "6.43beta2"}, {0x062B6680, "6.43.128"}, {0x062B7A03, "6.433"},   {0xFFFF6600, "255.255"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(versionToString(c.packed), c.text) << std::hex << c.packed;
}

TEST(Version, PrintedVersionsReadBack) {
  for (uint32_t kind : {'a', 'b', 'c', 'f'})
    for (uint32_t n : {0u, 1u, 9u, 127u})
      for (uint32_t major : {0u, 6u, 255u}) {
        // For 6, 'b' and 9 this is 0x062B6209. The fixed minor 43 keeps v from being 0, the value
        // of a failed parse.
        uint32_t v = major << 24 | 43u << 16 | kind << 8 | n;
        EXPECT_EQ(parseVersion(versionToString(v)), v) << versionToString(v).c_str();
      }
}

TEST(Version, ProgramVersionIsAVersion) {
  EXPECT_EQ(versionToString(parseVersion(programVersion)), programVersion);
}

}  // namespace
