// Texts of link-layer and IPv4 addresses: dotted quads, netmasks and prefix lengths, networks,
// ranges (shown as a network when they are one aligned block), address and port, MAC addresses
// and free-length link-layer addresses. IPv4 values are u32 in network byte order (the first
// octet in the lowest-addressed byte). The parsers read counted texts, never past their length,
// and leave their outputs untouched when they fail.
#pragma once

#include <cstdint>

#include "runtime/String.h"

string formatIpv4Address(uint32_t address);
// Up to four parts separated by ".", each a strtoul number in base 0 (0x.. hex, a leading 0
// octal) that starts with a digit and is at most 255. The parts fill the address from the top
// octet down, except that the last part always goes into the lowest octet: "10.1" is 10.0.0.1.
[[nodiscard]] bool parseIpv4Address(string_view text, uint32_t& address);

// The count of leading one bits ("24"); the empty text when the ones are not contiguous.
string formatPrefixLength(uint32_t mask);
// A decimal 0 to 32 is a prefix length; anything else is read as a dotted mask, kept as it is.
[[nodiscard]] bool parseNetmask(string_view text, uint32_t& mask);

string formatNetwork(uint32_t address, uint32_t mask);
// "address/mask" with a mask in either form; the "/" must be there and must not end the text.
[[nodiscard]] bool parseNetwork(string_view text, uint32_t& address, uint32_t& mask);

// One address when first equals last; "a.b.c.d/n" when the range is one aligned block; else
// "first-last".
string formatAddressRange(uint32_t first, uint32_t last);
// A network (with exact, an address with bits outside the mask fails), one address, or
// "first-last". first <= last is not required.
[[nodiscard]] bool parseAddressRange(string_view text, bool exact, uint32_t& first, uint32_t& last);

// The address, then ":port" when the port is not 0.
string formatAddressPort(uint32_t address, uint32_t port);

// "%2.2X:..." of exactly six bytes; any other length shows "XX:XX:XX:XX:XX:XX".
string formatMacAddress(unsigned char const* bytes, unsigned length);
// Bytes of one or two hex digits, blanks anywhere, ":" only right after a byte (blanks between
// allowed). The empty text (no bytes at all) gives six zero bytes; otherwise exactly six.
[[nodiscard]] bool parseMacAddress(string_view text, unsigned char (&out)[6]);

// Every byte "%02X", joined by ":"; no bytes give the empty text.
string formatPhysAddr(unsigned char const* bytes, unsigned length);
// At least one group of exactly two hex digits, groups separated by single ":". out is replaced.
[[nodiscard]] bool parsePhysAddr(string_view text, string& out);
