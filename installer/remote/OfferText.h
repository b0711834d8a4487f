// The texts of the discovery answer: the offer line and its "keep" mark.
#pragma once

namespace installer {

// The longest offer line accepted; the caller's buffer holds one more byte.
constexpr unsigned offerLineMax = 512;

// Parses an OFFR payload of `length` bytes (lines looked for within it only): the tag line, the
// offer line (copied to `offer`, at most offerLineMax characters) and an optional "keep" line,
// which counts only with its line end. False, with `offer` untouched, when a line end is
// missing or the offer line is too long.
[[nodiscard]] bool parseOffer(const char* payload, unsigned length, char* offer, bool& keep);

}  // namespace installer
