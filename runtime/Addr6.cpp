// addr6 and the IPv4 helpers: conversions, prefixes, text form and parsing.
#include "runtime/Addr6.h"

#include "runtime/ByteOrder.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstdio>
#include <cstring>

// Keeps IPv4 and IPv6 addresses in one 16-byte form in network order and converts them to and from
// socket addresses and text. An IPv4 address takes the last four bytes, behind ten zero bytes and
// two of 0xFF; isV4() looks for that pattern, and toSockaddr() and format() branch on it. Plain
// IPv4 values travel as an unsigned in network order, which the add and compare helpers turn to
// host order first. Both parsers store their result last, so a failed parse leaves the target
// unchanged.
addr6::addr6(unsigned ipv4) {
  bytes_[10] = 0xFF;
  bytes_[11] = 0xFF;
  std::memcpy(bytes_ + 12, &ipv4, 4);
}

// A family other than these two copies no address bytes, and the port is dropped.
addr6::addr6(sockaddr const* address) {
  if (address->sa_family == AF_INET) {
    sockaddr_in sin;
    std::memcpy(&sin, address, sizeof sin);
    *this = addr6(static_cast<unsigned>(sin.sin_addr.s_addr));
  } else if (address->sa_family == AF_INET6) {
    sockaddr_in6 sin6;
    std::memcpy(&sin6, address, sizeof sin6);
    std::memcpy(bytes_, &sin6.sin6_addr, 16);
  }
}

unsigned addr6::v4() const {
  unsigned a;
  std::memcpy(&a, bytes_ + 12, 4);
  return a;
}

bool addr6::isV4() const {
  for (int i = 0; i < 10; ++i)
    if (bytes_[i])
      return false;
  return bytes_[10] == 0xFF && bytes_[11] == 0xFF;
}

bool addr6::isUnspecified() const {
  static unsigned char const zero[16] = {};
  if (std::memcmp(bytes_, zero, 16) == 0)
    return true;
  return isV4() && v4() == 0;
}

// The port is stored as given, so the caller passes it in network order. The result is the size of
// the structure filled in, as socket calls want it.
socklen_t addr6::toSockaddr(unsigned short port, sockaddr_storage& out) const {
  std::memset(&out, 0, sizeof out);
  if (isV4()) {
    sockaddr_in sin;
    std::memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = port;
    sin.sin_addr.s_addr = v4();
    std::memcpy(&out, &sin, sizeof sin);
    return sizeof sin;
  }
  sockaddr_in6 sin6;
  std::memset(&sin6, 0, sizeof sin6);
  sin6.sin6_family = AF_INET6;
  sin6.sin6_port = port;
  std::memcpy(&sin6.sin6_addr, bytes_, 16);
  std::memcpy(&out, &sin6, sizeof sin6);
  return sizeof sin6;
}

// The length counts from the first of all 128 bits, so an IPv4 /24 is 120 here. Below 96 the mask
// cuts into the 0xFF marker, and isV4() no longer holds.
void addr6::applyPrefix(unsigned length) {
  if (length >= 128)
    return;
  addr6 mask = prefixMask(length);
  for (int i = 0; i < 16; ++i)
    bytes_[i] &= mask.bytes_[i];
}

addr6 addr6::prefixMask(unsigned length) {
  addr6 mask;
  if (length > 128)
    length = 128;
  unsigned full = length / 8;
  std::memset(mask.bytes_, 0xFF, full);
  // For length 20, full is 2 and four bits remain: 0xFF00 >> 4 is 0x0FF0, whose low byte 0xF0 is
  // stored.
  if (length % 8)
    mask.bytes_[full] = static_cast<unsigned char>(0xFF00u >> (length % 8));
  return mask;
}

// The buffer needs 40 bytes for the longest text: 32 digits, seven colons and the terminator,
// which the returned length leaves out.
unsigned addr6::format(char* out, bool v4Dotted) const {
  if (v4Dotted && isV4())
    return formatIpv4(out, v4());
  unsigned groups[8];
  for (int i = 0; i < 8; ++i)
    groups[i] = loadBe16(bytes_ + 2 * i);
  // The longest run of zero groups, at least two long; the first of equal runs.
  int best = -1, bestLength = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0)
      ++j;
    if (j - i >= 2 && j - i > bestLength) {
      best = i;
      bestLength = j - i;
    }
    i = j;
  }
  char* p = out;
  if (best == 0 && (bestLength == 6 || (bestLength == 5 && groups[5] == 0xFFFF))) {
    std::memcpy(p, bestLength == 6 ? "::" : "::ffff:", bestLength == 6 ? 2 : 7);
    p += bestLength == 6 ? 2 : 7;
    p += formatIpv4(p, v4());
    return static_cast<unsigned>(p - out);
  }
  for (int i = 0; i < 8; ++i) {
    if (best >= 0 && i >= best && i < best + bestLength) {
      if (i == best)
        *p++ = ':';
      continue;
    }
    if (i != 0)
      *p++ = ':';
    p += std::snprintf(p, 5, "%x", groups[i]);
  }
  // The run wrote one colon, and the group after it brings the second; a run that reaches the end
  // has no such group.
  if (best >= 0 && best + bestLength == 8)
    *p++ = ':';
  *p = 0;
  return static_cast<unsigned>(p - out);
}

bool addr6::parse(char const* text, unsigned length) {
  unsigned end = 0;
  while (end < length && text[end] != 0)
    ++end;
  unsigned char out[16] = {};
  int n = 0;     // bytes stored
  int gap = -1;  // where "::" stands, as a byte index
  unsigned i = 0;
  if (i < end && text[i] == ':') {
    if (i + 1 >= end || text[i + 1] != ':')
      return false;
    gap = 0;
    i += 2;
  }
  bool needGroup = false;
  while (i < end) {
    unsigned start = i;
    unsigned value = 0;
    while (i < end && hexDigitValue(text[i]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hexDigitValue(text[i]));
      if (value >= 0x10000)
        return false;
      ++i;
    }
    if (i == start)
      return false;
    needGroup = false;
    // The digits before the dot were read as hex, so value is dropped and the tail is parsed again
    // from start.
    if (i < end && text[i] == '.') {
      // The tail is a full dotted quad: the shorter forms parseIpv4 also takes ("1.2", "1.2.3")
      // are no IPv6 text.
      unsigned dots = 0;
      for (unsigned k = start; k < end; ++k)
        dots += text[k] == '.';
      unsigned v4;
      if (dots != 3 || n + 4 > 16 || !parseIpv4(text + start, end - start, v4))
        return false;
      std::memcpy(out + n, &v4, 4);
      n += 4;
      i = end;
      // A dotted tail completes the address only through "::".
      if (gap < 0)
        return false;
      break;
    }
    if (n + 2 > 16)
      return false;
    storeBe16(out + n, uint16_t(value));
    n += 2;
    if (i == end)
      break;
    if (text[i] != ':')
      return false;
    ++i;
    if (i < end && text[i] == ':') {
      if (gap >= 0)
        return false;
      gap = n;
      ++i;
    } else {
      needGroup = true;
    }
  }
  if (needGroup)
    return false;
  if (gap < 0) {
    if (n != 16)
      return false;
  } else {
    // With all 16 bytes given, "::" would stand for no group at all.
    if (n == 16)
      return false;
    // For 1::2, n is 4 and gap is 2: the two tail bytes move to 14, and the twelve from 2 on are
    // cleared. The ranges can overlap, hence memmove.
    int tail = n - gap;
    std::memmove(out + 16 - tail, out + gap, static_cast<size_t>(tail));
    std::memset(out + gap, 0, static_cast<size_t>(16 - tail - gap));
  }
  std::memcpy(bytes_, out, 16);
  return true;
}

string addr6::toString(bool v4Dotted) const {
  char text[textSize];
  unsigned n = format(text, v4Dotted);
  return string(text, n);
}

bool addr6::operator==(addr6 const& other) const {
  return std::memcmp(bytes_, other.bytes_, 16) == 0;
}

// Bytes in network order make this the numeric order.
bool addr6::operator<(addr6 const& other) const {
  return std::memcmp(bytes_, other.bytes_, 16) < 0;
}

ostream& operator<<(ostream& os, addr6 const& address) {
  char text[addr6::textSize];
  unsigned n = address.format(text, false);
  if (os.good())
    os.writePadded(text, n);
  return os;
}

string ipv4ToString(unsigned address) {
  char text[16];
  unsigned n = formatIpv4(text, address);
  return string(text, n);
}

unsigned formatIpv4(char* out, unsigned address) {
  unsigned char b[4];
  std::memcpy(b, &address, 4);
  return static_cast<unsigned>(std::snprintf(out, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]));
}

bool parseIpv4(char const* text, unsigned length, unsigned& address) {
  unsigned parts[4];
  int count = 0;
  unsigned i = 0;
  while (i < length && text[i] != 0) {
    if (count == 4)
      return false;
    unsigned start = i;
    unsigned value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      // Stopping at a fourth digit also keeps value from overflowing.
      if (i - start > 3)
        return false;
    }
    unsigned digits = i - start;
    if (digits == 0 || (digits > 1 && text[start] == '0') || value > 255)
      return false;
    parts[count++] = value;
    if (i < length && text[i] == '.') {
      ++i;
      // A part must follow a dot.
      if (i >= length || text[i] == 0)
        return false;
    } else if (i < length && text[i] != 0) {
      return false;
    }
  }
  unsigned host;
  switch (count) {
    case 4:
      host = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
      break;
    case 3:
      host = parts[0] << 24 | parts[1] << 16 | parts[2];
      break;
    case 2:
      host = parts[0] << 24 | parts[1];
      break;
    default:
      return false;
  }
  address = htonl(host);
  return true;
}

unsigned ipv4Add(unsigned address, int n) {
  return htonl(ntohl(address) + static_cast<unsigned>(n));
}

int ipv4Compare(unsigned a, unsigned b) {
  unsigned ha = ntohl(a), hb = ntohl(b);
  return ha < hb ? -1 : ha > hb ? 1 : 0;
}
