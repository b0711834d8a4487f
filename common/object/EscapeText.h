// The escaped and hex text forms that convertors show and parse: C-style escapes, the backslash
// form of XML element text, and bare hex byte strings.
#pragma once

#include <cstdint>

#include "runtime/String.h"
#include "runtime/Vector.h"

// Control bytes and the backslash as C escapes; printable ASCII stays; every other byte
// (127, and each byte of a multi-byte UTF-8 character) as "\x" and two lower-case hex digits.
string escapeCString(string const& text);

// Undoes escapeCString and also reads "\1nn"/"\2nn" octal bytes. "\0" gives byte 0 and the
// digits after it stay ordinary text. A trailing backslash, a short "\x" or octal form and any
// other escaped character fail the whole text; out is then left unspecified.
[[nodiscard]] bool unescapeCString(string const& text, string& out);

// "<", ">", "&" as entities, the backslash doubled, bytes outside blank..'~' as "\xx" (lower hex).
string escapeXmlText(string const& text);

// Undoes only the backslash forms of escapeXmlText (entities belong to the XML reader); any other
// use of the backslash fails.
[[nodiscard]] bool unescapeXmlText(string const& text, string& out);

// Every byte as two upper-case hex digits, no separators.
string formatHex(uint8_t const* bytes, unsigned count);
inline string formatHex(vector<uint8_t> const& bytes) {
  return formatHex(bytes.data(), bytes.size());
}

// Pairs of hex digits (either case) into bytes. The output is emptied first; an odd length or a
// non-hex byte fails and leaves out holding the pairs read so far.
[[nodiscard]] bool parseHex(string const& text, vector<uint8_t>& out);
