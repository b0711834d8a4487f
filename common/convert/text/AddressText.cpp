// Address texts; host-order arithmetic on network-order values through ntohl/htonl.
#include "common/convert/text/AddressText.h"

#include <arpa/inet.h>

#include <cstdio>

#include "common/convert/text/NumberRead.h"

namespace {

// Reads and writes IPv4 addresses, masks, networks, address ranges, ports and hardware addresses
// as text. IPv4 values stay in network order in the cells and are turned to host order where
// shifts or carries need it. The larger forms build on the smaller ones: a range tries a network
// first, and a network is an address and a mask around a slash. The parsers collect results in
// locals and write the caller's outputs after the whole text is accepted, so a refusal leaves them
// unchanged.
char const hexUpper[] = "0123456789ABCDEF";

// Returns the text size when the character is absent, which callers use as the "not found" test.
unsigned find(string_view text, char c, unsigned from = 0) {
  while (from < text.size() && text.data()[from] != c)
    ++from;
  return from;
}

string_view slice(string_view text, unsigned from, unsigned to) {
  return string_view(text.data() + from, to - from);
}

bool isHex(char c) {
  return digitValue(c) < 16;
}

}  // namespace

string formatIpv4Address(uint32_t address) {
  // A value in network order has its first part at the lowest address, so reading bytes in memory
  // order needs no swap on any machine.
  unsigned char const* b = reinterpret_cast<unsigned char const*>(&address);
  char buffer[16];
  char* p = buffer;
  for (int i = 0; i < 4; ++i) {
    unsigned v = b[i];
    if (v >= 100)
      *p++ = char('0' + v / 100);
    if (v >= 10)
      *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
    if (i < 3)
      *p++ = '.';
  }
  return string(buffer, unsigned(p - buffer));
}

bool parseIpv4Address(string_view text, uint32_t& address) {
  uint32_t parts[4];
  unsigned count = 0;
  unsigned pos = 0;
  for (;;) {
    // Refuses a fifth part before it could be written past the end of parts.
    if (count == 4)
      return false;
    string_view rest = slice(text, pos, text.size());
    // strtoul would also take blanks and a sign before the digits; a part starts with a digit.
    if (rest.empty() || !isDecimalDigit(rest.data()[0]))
      return false;
    NumberRead r;
    char const* p = rest.data();
    if (p[0] != '0') {
      // Plain decimal, the usual form: at most three digits can stay within 255.
      unsigned n = 0;
      // Stopping at four digits keeps the sum from overflowing. Four digits without a leading 0
      // make at least 1000, which the 255 test below refuses.
      while (n < rest.size() && n < 4 && isDecimalDigit(p[n]))
        r.value = r.value * 10 + unsigned(p[n++] - '0');
      if (n < rest.size() && isDecimalDigit(p[n]))
        return false;
      r.end = n;
    } else {
      r = readUnsigned(rest, 0);
    }
    if (r.end == 0 || r.value > 255)
      return false;
    parts[count++] = r.value;
    pos += r.end;
    if (pos == text.size())
      break;
    if (text.data()[pos] != '.')
      return false;
    ++pos;
  }
  uint32_t host = 0;
  for (unsigned i = 0; i + 1 < count; ++i)
    host |= parts[i] << (24 - 8 * i);
  host |= parts[count - 1];
  address = htonl(host);
  return true;
}

string formatPrefixLength(uint32_t mask) {
  uint32_t h = ntohl(mask);
  uint32_t inverse = ~h;
  if (inverse & (inverse + 1))
    return string();
  unsigned ones = 0;
  while (ones < 32 && (h >> (31 - ones)) & 1)
    ++ones;
  char buffer[4];
  int n = std::snprintf(buffer, sizeof buffer, "%u", ones);
  return string(buffer, unsigned(n));
}

bool parseNetmask(string_view text, uint32_t& mask) {
  bool decimal = !text.empty();
  for (char c : text)
    decimal = decimal && isDecimalDigit(c);
  if (decimal) {
    unsigned n = 0;
    // Once above 32 the number stops growing, so a long run of digits cannot wrap back into the
    // valid range.
    for (char c : text)
      n = n > 32 ? n : n * 10 + unsigned(c - '0');
    if (n <= 32) {
      // A shift by 32 is undefined, so length 0 is handled apart. Length 24 shifts by 8 and gives
      // 0xFFFFFF00.
      mask = htonl(n == 0 ? 0 : 0xFFFFFFFFu << (32 - n));
      return true;
    }
  }
  return parseIpv4Address(text, mask);
}

string formatNetwork(uint32_t address, uint32_t mask) {
  string out = formatIpv4Address(address);
  out.push_back('/');
  out.append(formatPrefixLength(mask));
  return out;
}

bool parseNetwork(string_view text, uint32_t& address, uint32_t& mask) {
  unsigned slash = find(text, '/');
  if (slash >= text.size() || slash + 1 == text.size())
    return false;
  uint32_t a = 0;
  uint32_t m = 0;
  if (!parseIpv4Address(slice(text, 0, slash), a) || !parseNetmask(slice(text, slash + 1, text.size()), m))
    return false;
  address = a;
  mask = m;
  return true;
}

string formatAddressRange(uint32_t first, uint32_t last) {
  if (first == last)
    return formatIpv4Address(first);
  uint32_t f = ntohl(first);
  uint32_t l = ntohl(last);
  uint32_t c = 0;
  for (int bits = 1; bits <= 32; ++bits) {
    c = (c << 1) | 1;
    if (f & c)
      break;
    if (l == (f | c))
      return formatNetwork(first, htonl(~c));
  }
  string out = formatIpv4Address(first);
  out.push_back('-');
  out.append(formatIpv4Address(last));
  return out;
}

bool parseAddressRange(string_view text, bool exact, uint32_t& first, uint32_t& last) {
  uint32_t a = 0;
  uint32_t m = 0;
  if (parseNetwork(text, a, m)) {
    if (exact && (a & ~m))
      return false;
    first = a & m;
    last = first | ~m;
    return true;
  }
  unsigned dash = find(text, '-');
  if (dash == text.size()) {
    if (!parseIpv4Address(text, a))
      return false;
    first = last = a;
    return true;
  }
  if (dash + 1 == text.size())
    return false;
  uint32_t b = 0;
  if (!parseIpv4Address(slice(text, 0, dash), a) || !parseIpv4Address(slice(text, dash + 1, text.size()), b))
    return false;
  first = a;
  last = b;
  return true;
}

string formatAddressPort(uint32_t address, uint32_t port) {
  string out = formatIpv4Address(address);
  // Port 0 means no port and is left out of the text.
  if (port) {
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, ":%u", port);
    out.append(buffer, unsigned(n));
  }
  return out;
}

string formatMacAddress(unsigned char const* bytes, unsigned length) {
  if (length != 6)
    return string("XX:XX:XX:XX:XX:XX");
  char buffer[17];
  for (unsigned i = 0; i < 6; ++i) {
    buffer[3 * i] = hexUpper[bytes[i] >> 4];
    buffer[3 * i + 1] = hexUpper[bytes[i] & 15];
    if (i < 5)
      buffer[3 * i + 2] = ':';
  }
  return string(buffer, 17);
}

bool parseMacAddress(string_view text, unsigned char (&out)[6]) {
  unsigned char bytes[6] = {};
  unsigned count = 0;
  bool afterByte = false;  // a byte came last, with nothing but blanks since
  char const* p = text.begin();
  char const* e = text.end();
  while (p < e) {
    char c = *p;
    if (isHex(c)) {
      if (count == 6)
        return false;
      unsigned v = unsigned(digitValue(c));
      ++p;
      // A byte takes one or two digits, so "1:2:3:4:5:6" and "001122334455" are both read as six
      // bytes.
      if (p < e && isHex(*p))
        v = v * 16 + unsigned(digitValue(*p++));
      bytes[count++] = (unsigned char)v;
      afterByte = true;
    } else if (c == ' ') {
      ++p;
    } else if (c == ':' && afterByte) {
      afterByte = false;
      ++p;
    } else {
      return false;
    }
  }
  // A text that is empty or all blanks is accepted and gives six zero bytes; a partial address is
  // refused.
  if (count != 0 && count != 6)
    return false;
  for (unsigned i = 0; i < 6; ++i)
    out[i] = bytes[i];
  return true;
}

string formatPhysAddr(unsigned char const* bytes, unsigned length) {
  string out;
  if (!length)
    return out;
  // The empty case has returned already; with length 0 the subtraction would wrap to a huge size.
  out.reserve(length * 3 - 1);
  for (unsigned i = 0; i < length; ++i) {
    if (i)
      out.push_back(':');
    out.push_back(hexUpper[bytes[i] >> 4]);
    out.push_back(hexUpper[bytes[i] & 15]);
  }
  return out;
}

bool parsePhysAddr(string_view text, string& out) {
  // n bytes take 3n - 1 characters, so the remainder must be 2. This also refuses the empty text
  // and ensures that i + 1 stays inside the text in the loop.
  if (text.size() % 3 != 2)
    return false;
  string bytes;
  bytes.reserve((text.size() + 1) / 3);
  for (unsigned i = 0; i < text.size(); i += 3) {
    char hi = text.data()[i];
    char lo = text.data()[i + 1];
    if (!isHex(hi) || !isHex(lo))
      return false;
    if (i + 2 < text.size() && text.data()[i + 2] != ':')
      return false;
    bytes.push_back(char(digitValue(hi) * 16 + digitValue(lo)));
  }
  out = bytes;
  return true;
}
