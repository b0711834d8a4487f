// addr6: the text form checked against inet_ntop, parsing against inet_pton with a table of the
// deliberate differences, the dotted IPv4 form, prefixes and socket addresses.
#include "runtime/Addr6.h"
#include "runtime/StringBuf.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstring>
#include <random>
#include <string>

namespace {

// Bytes fill the address from the front and the rest keep the zeros of a new addr6, so {0xfe,
// 0x80} is fe80::. Nothing checks the count: a list may hold at most 16.
addr6 fromBytes(std::initializer_list<int> bytes) {
  addr6 a;
  int i = 0;
  for (int b : bytes)
    a.bytes()[i++] = static_cast<unsigned char>(b);
  return a;
}

// A refused text is recorded as a failure but does not end the test, which goes on with whatever
// the address then holds.
addr6 parsed(char const* text) {
  addr6 a;
  EXPECT_TRUE(a.parse(text, static_cast<unsigned>(std::strlen(text)))) << text;
  return a;
}

std::string ntop(addr6 const& a) {
  char text[INET6_ADDRSTRLEN];
  EXPECT_NE(inet_ntop(AF_INET6, a.bytes(), text, sizeof text), nullptr);
  return text;
}

// Goes by length rather than up to a NUL, so a stray NUL in the runtime's text would show up as a
// mismatch.
std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

}  // namespace

TEST(Addr6, PrintingMatchesInetNtop) {
  // Every pattern of zero and non-zero groups, with group values that need 1 to 4 digits, and
  // every mapped and compatible form.
  unsigned const values[] = {0x1, 0xab, 0xfff, 0xffff, 0x1234};
  // Bit g of the mask lets group g be non-zero, so the 256 masks place runs of zero groups
  // everywhere, ties included. Mask 0x81 with v = 1 gives groups 1 and 8 at the two ends, printed
  // as 1::8.
  for (unsigned mask = 0; mask < 256; ++mask) {
    for (unsigned v : values) {
      addr6 a;
      for (int g = 0; g < 8; ++g) {
        // Adding g makes the groups differ, so swapped groups would show. The sum wraps at 16
        // bits: for v = 0xffff, group 1 becomes 0 even when its bit is set.
        unsigned value = (mask & (1u << g)) ? (v + static_cast<unsigned>(g)) & 0xffff : 0;
        a.bytes()[2 * g] = static_cast<unsigned char>(value >> 8);
        a.bytes()[2 * g + 1] = static_cast<unsigned char>(value);
      }
      EXPECT_EQ(str(a.toString(false)), ntop(a)) << mask << " " << v;
    }
  }
  // A fixed seed makes a failing address come up again on the next run.
  std::mt19937 random(42);
  for (int i = 0; i < 2000; ++i) {
    addr6 a;
    // About two bytes in three are zero, so zero runs and groups with one zero byte are common.
    for (int b = 0; b < 16; ++b)
      a.bytes()[b] = static_cast<unsigned char>(random() % 3 ? 0 : random());
    EXPECT_EQ(str(a.toString(false)), ntop(a));
  }
}

// The flag decides whether a mapped address loses its ::ffff: prefix; it leaves :: alone. Of two
// equally long zero runs the first is shortened, and a single zero group is written out as 0.
TEST(Addr6, PrintingEdgeCases) {
  struct Case {
    addr6 address;
    bool v4Dotted;
    char const* text;
  } const cases[] = {
      {addr6(htonl(0xC0A80101)), false, "::ffff:192.168.1.1"},
      {addr6(htonl(0xC0A80101)), true, "192.168.1.1"},
      {addr6(), false, "::"},
      {addr6(), true, "::"},
      {fromBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false, "::1"},
      {fromBytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), false, "2001:db8::1:0:0:1"},
      {fromBytes({0xfe, 0x80}), false, "fe80::"},
      {fromBytes({0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}), false, "1:0:2:3:4:5:6:7"},
      {fromBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 1}), false, "::10.0.0.1"},
      {fromBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0}), false, "::ffff:0.0.0.0"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(str(c.address.toString(c.v4Dotted)), c.text);

  // The address is padded as one field: fe80::1 has 7 characters, so 13 spaces come before it.
  ostringstream os;
  os.width(20);
  os << fromBytes({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(os.str(), "             fe80::1");
}

TEST(Addr6, ParsingAgreesWithInetPton) {
  // Texts both parsers accept, and texts both refuse.
  char const* texts[] = {
      "::",
      "::1",
      "1::",
      "fe80::1",
      "2001:db8::1:0:0:1",
      "1:2:3:4:5:6:7:8",
      "FFFF::abcd",
      "::ffff:10.0.0.1",
      "::10.0.0.1",
      "1:2:3:4:5::1.2.3.4",
      "a:b::c:d",
      "0:0:0:0:0:0:0:0",
      "1:2:3:4:5:6:7::",
      "::2:3:4:5:6:7:8",
      // refused by both
      "",
      ":",
      ":::",
      "1::2::3",
      ":1::",
      "1:",
      "1:2:3:4:5:6:7",
      "1:2:3:4:5:6:7:8:9",
      "1:2:3:4:5:6:7:8::",
      "g::",
      "12345::",
      "::1 ",
      "1.2.3.4",
      "::256.1.1.1",
      "::1.2.3.4.5",
      "1:2:3:4:5:6::7:1.2.3.4",
      "::01.2.3.4",
      "-1::",
      "1::2:",
      "::ffff:1.2.3.",
      // Two- and three-part dotted tails are no IPv6 text.
      "::1.2",
      "::1.2.3",
      "::ffff:10.1",
      "1::2:3.4.5",
      "::1.2.3.4.5",
  };
  for (char const* text : texts) {
    unsigned char expected[16];
    bool ptonOk = inet_pton(AF_INET6, text, expected) == 1;
    addr6 a;
    bool ok = a.parse(text, static_cast<unsigned>(std::strlen(text)));
    EXPECT_EQ(ok, ptonOk) << text;
    // The bytes are compared only when both accept, because inet_pton does not fill its result for
    // a text it refuses.
    if (ok && ptonOk) {
      EXPECT_EQ(std::memcmp(a.bytes(), expected, 16), 0) << text;
    }
  }
}

TEST(Addr6, DocumentedDifferencesFromInetPton) {
  // Where this parser and inet_pton part ways, on purpose.
  struct Case {
    char const* text;
    bool ours;
    char const* meaning;  // what ours reads it as, in the other parser's syntax
  } const cases[] = {
      // Any number of digits while the group stays below 0x10000.
      {"00001::", true, "1::"},
      {"::000000ff", true, "::ff"},
      // A dotted tail completes the address only through "::".
      {"1:2:3:4:5:6:1.2.3.4", false, nullptr},
  };
  for (Case const& c : cases) {
    unsigned char pton[16];
    bool ptonOk = inet_pton(AF_INET6, c.text, pton) == 1;
    // Each row must still be a real difference: if inet_pton comes to give the same verdict, this
    // fails and the row belongs in the agreement table.
    EXPECT_NE(ptonOk, c.ours) << c.text << " is no longer a difference";
    addr6 a;
    EXPECT_EQ(a.parse(c.text, static_cast<unsigned>(std::strlen(c.text))), c.ours) << c.text;
    // Refused rows have a null meaning, which must not reach inet_pton.
    if (c.ours) {
      unsigned char expected[16];
      ASSERT_EQ(inet_pton(AF_INET6, c.meaning, expected), 1) << c.meaning;
      EXPECT_EQ(std::memcmp(a.bytes(), expected, 16), 0) << c.text;
    }
  }
}

TEST(Addr6, ParseStopsAtLengthOrNulAndKeepsValueOnFailure) {
  addr6 a = parsed("fe80::1");
  // The text goes wrong only at its second "::", after groups were already read; the old value
  // must survive that.
  EXPECT_FALSE(a.parse("1::2::3", 7));
  EXPECT_EQ(str(a.toString(false)), "fe80::1");
  EXPECT_TRUE(a.parse("::1garbage", 3));
  EXPECT_EQ(str(a.toString(false)), "::1");
  // The length passed is 7, counting the inner NUL and xyz, so only stopping at the NUL makes this
  // read as ::2.
  char const withNul[] = "::2\0xyz";
  EXPECT_TRUE(a.parse(withNul, sizeof withNul - 1));
  EXPECT_EQ(str(a.toString(false)), "::2");
  EXPECT_TRUE(parsed("::ffff:10.0.0.1").isV4());
  EXPECT_EQ(parsed("::ffff:10.0.0.1"), addr6(htonl(0x0A000001)));
}

TEST(Addr6, DottedIpv4) {
  struct Case {
    char const* text;
    bool ok;
    unsigned host;
  } const cases[] = {
      {"10.1.2.3", true, 0x0A010203},
      {"10.1", true, 0x0A000001},
      {"10.1.2", true, 0x0A010002},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"0.0.0.0", true, 0},
      {"01.2.3.4", false, 0},
      {"256.1.1.1", false, 0},
      {"1", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1..2", false, 0},
      {"1.2.", false, 0},
      {".1.2", false, 0},
      {"1.2.3.4 ", false, 0},
      {"1000.1", false, 0},
      {"1.0x1", false, 0},
      {"", false, 0},
  };
  for (Case const& c : cases) {
    // A recognisable start value shows that a refused text leaves the output untouched.
    unsigned address = 0x12345678;
    bool ok = parseIpv4(c.text, static_cast<unsigned>(std::strlen(c.text)), address);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok)
      EXPECT_EQ(ntohl(address), c.host) << c.text;
    else
      EXPECT_EQ(address, 0x12345678u) << c.text;
    // Four-part texts agree with inet_pton.
    in_addr pton;
    // inet_pton takes only four-part texts, so the accepted short forms are left out by counting
    // dots.
    if (ok && std::count(c.text, c.text + std::strlen(c.text), '.') == 3) {
      ASSERT_EQ(inet_pton(AF_INET, c.text, &pton), 1);
      EXPECT_EQ(pton.s_addr, address);
    }
  }
  EXPECT_EQ(str(ipv4ToString(htonl(0xC0A80001))), "192.168.0.1");
  EXPECT_EQ(ntohl(ipv4Add(htonl(0x0A0000FF), 1)), 0x0A000100u);
  EXPECT_EQ(ipv4Compare(htonl(0x0A000002), htonl(0x09FFFFFF)), 1);
  EXPECT_EQ(ipv4Compare(htonl(1), htonl(1)), 0);
  // The order is that of unsigned host values; a signed comparison would put 0x80000000 first.
  EXPECT_EQ(ipv4Compare(htonl(0x7FFFFFFF), htonl(0x80000000)), -1);
}

TEST(Addr6, Prefixes) {
  addr6 a = parsed("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
  a.applyPrefix(64);
  EXPECT_EQ(str(a.toString(false)), "ffff:ffff:ffff:ffff::");
  addr6 b = parsed("ff00::");
  // Three bits cut inside a byte: 0xff keeps its top three bits, 0xe0.
  b.applyPrefix(3);
  EXPECT_EQ(str(b.toString(false)), "e000::");
  addr6 c = parsed("1:2:3:4:5:6:7:8");
  c.applyPrefix(128);
  EXPECT_EQ(str(c.toString(false)), "1:2:3:4:5:6:7:8");
  c.applyPrefix(0);
  EXPECT_EQ(str(c.toString(false)), "::");
  EXPECT_EQ(addr6::prefixMask(0), addr6());
  // 17 bits are two whole bytes and the top bit of the third, 0x80.
  EXPECT_EQ(str(addr6::prefixMask(17).toString(false)), "ffff:8000::");
  EXPECT_EQ(str(addr6::prefixMask(128).toString(false)), "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
}

TEST(Addr6, KindsAndSocketAddresses) {
  EXPECT_TRUE(parsed("::").isUnspecified());
  EXPECT_TRUE(parsed("::ffff:0.0.0.0").isUnspecified());
  EXPECT_FALSE(parsed("::1").isUnspecified());
  EXPECT_FALSE(parsed("::1").isV4());

  addr6 v4(htonl(0x7F000001));
  sockaddr_storage storage;
  // The port goes in already in network order and is stored as given. The returned length tells
  // which socket structure was written.
  socklen_t length = v4.toSockaddr(htons(8080), storage);
  ASSERT_EQ(length, sizeof(sockaddr_in));
  sockaddr_in sin;
  std::memcpy(&sin, &storage, sizeof sin);
  EXPECT_EQ(sin.sin_family, AF_INET);
  EXPECT_EQ(sin.sin_port, htons(8080));
  EXPECT_EQ(sin.sin_addr.s_addr, htonl(0x7F000001));
  EXPECT_EQ(addr6(reinterpret_cast<sockaddr const*>(&storage)), v4);

  addr6 v6 = parsed("2001:db8::5");
  length = v6.toSockaddr(htons(443), storage);
  ASSERT_EQ(length, sizeof(sockaddr_in6));
  sockaddr_in6 sin6;
  std::memcpy(&sin6, &storage, sizeof sin6);
  EXPECT_EQ(sin6.sin6_family, AF_INET6);
  EXPECT_EQ(sin6.sin6_port, htons(443));
  // The storage still held the IPv4 address from above, and sin6_flowinfo lies where sin_addr was,
  // so a zero here proves the field is written and not left over.
  EXPECT_EQ(sin6.sin6_flowinfo, 0u);
  EXPECT_EQ(sin6.sin6_scope_id, 0u);
  EXPECT_EQ(addr6(reinterpret_cast<sockaddr const*>(&storage)), v6);

  // A family other than the two IP ones gives the unspecified address.
  sockaddr other{};
  other.sa_family = AF_UNIX;
  EXPECT_EQ(addr6(&other), addr6());
}
