// addr6: the one IP address value of the system, 16 bytes of IPv6 in network byte order. IPv4
// addresses are kept in their IPv4-mapped form (::ffff:a.b.c.d). Beside it, a few operations on
// plain IPv4 addresses held as 32-bit values in network byte order.
#pragma once

#include "runtime/String.h"

#include <sys/socket.h>

class ostream;

class addr6 {
 public:
  // Longest text form, with its NUL ("ffff:" * 7 + "255.255.255.255" is 51 bytes).
  static constexpr unsigned textSize = 64;

  addr6() = default;
  // The mapped form of an IPv4 address given in network byte order.
  explicit addr6(unsigned ipv4);
  // AF_INET: the mapped form of its address; AF_INET6: its 16 bytes; other families give ::.
  explicit addr6(sockaddr const* address);

  unsigned char const* bytes() const { return bytes_; }
  unsigned char* bytes() { return bytes_; }
  // Bytes 12-15 as an IPv4 address in network byte order.
  unsigned v4() const;

  bool isV4() const;
  // :: and ::ffff:0.0.0.0.
  bool isUnspecified() const;

  // A mapped address gives a sockaddr_in (family AF_INET), any other a sockaddr_in6; the port
  // is stored as given (network byte order), the rest zeroed. Returns the length used.
  socklen_t toSockaddr(unsigned short port, sockaddr_storage& out) const;

  // Clears every bit after the first length bits; 128 and above change nothing.
  void applyPrefix(unsigned length);
  static addr6 prefixMask(unsigned length);

  // The text form: groups in lowercase hex, the longest run of two or more zero groups as
  // "::"; "::a.b.c.d" and "::ffff:a.b.c.d" for compatible and mapped addresses, or the bare
  // dotted form of a mapped address when v4Dotted is set.
  string toString(bool v4Dotted) const;
  // The same into out (textSize bytes), NUL-terminated; returns the length.
  unsigned format(char* out, bool v4Dotted) const;

  // Reads the text form from at most length bytes (stopping at a NUL). Groups may have any
  // number of hex digits while below 0x10000; a dotted IPv4 tail is accepted only together
  // with "::". On failure false is returned and the value is left as it was.
  [[nodiscard]] bool parse(char const* text, unsigned length);

  bool operator==(addr6 const& other) const;
  bool operator!=(addr6 const& other) const { return !(*this == other); }
  bool operator<(addr6 const& other) const;

 private:
  unsigned char bytes_[16] = {};
};

ostream& operator<<(ostream& os, addr6 const& address);

// "%u.%u.%u.%u" of the four bytes of an IPv4 address in network byte order.
string ipv4ToString(unsigned address);
// The same into out (at least 16 bytes), NUL-terminated; returns the length.
unsigned formatIpv4(char* out, unsigned address);
// Dotted IPv4 text of two to four decimal parts (a.b.c.d, a.b.c, a.b as inet_aton combines
// them); no leading zeros, three-digit parts at most 255. The result is in network byte order;
// on failure false, and address is left as it was.
[[nodiscard]] bool parseIpv4(char const* text, unsigned length, unsigned& address);
// address + n in host order, returned in network byte order.
unsigned ipv4Add(unsigned address, int n);
// -1, 0 or 1 comparing the host-order values.
int ipv4Compare(unsigned a, unsigned b);
