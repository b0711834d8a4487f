// Address texts: the documented examples, malformed inputs, IPv4 parsing against inet_aton and
// range texts against Python's ipaddress.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <random>

#include "PythonReference.h"
#include "TextValues.h"
#include "common/convert/text/AddressText.h"

namespace {

using testing_text::ip;
using testing_text::str;

// Checks the functions that turn address texts into 32-bit values and back. The values are in
// network byte order, so they compare directly with inet_aton's result, while host-order numbers
// go through htonl first. The table tests parse a text, compare the value and in places print it
// again; two further tests run generated inputs through inet_aton or Python and compare the
// answers. A parser reports failure by returning false, and the tables preset the output to a
// marker value to show that a refused text leaves it alone.
TEST(AddressText, Ipv4Examples) {
  // With fewer than four parts the last one still goes into the last octet and the gap is zero:
  // 10.1.2 becomes 10.1.0.2. A leading 0x means hex and a leading 0 octal, so 010 is 8 while 08 is
  // refused.
  struct Case {
    char const* text;
    char const* value;  // null: refused
  } const cases[] = {
      {"192.168.1.1", "192.168.1.1"},
      {"10.1", "10.0.0.1"},
      {"1", "0.0.0.1"},
      {"10.1.2", "10.1.0.2"},
      {"0x0a.0.0.1", "10.0.0.1"},
      {"010.0.0.1", "8.0.0.1"},
      {"255.255.255.255", "255.255.255.255"},
      {"256.1.1.1", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1..2", nullptr},
      {"", nullptr},
      {".1", nullptr},
      {"1.", nullptr},
      {"1.2.3.4 ", nullptr},
      {" 1.2.3.4", nullptr},
      {"1.+2.3.4", nullptr},
      {"1.-0.3.4", nullptr},
      {"10.256", nullptr},
      {"1.2.3.0x100", nullptr},
      {"08.1.1.1", nullptr},
      {"a.b.c.d", nullptr},
  };
  for (auto const& c : cases) {
    uint32_t a = 0x01020304;
    bool ok = parseIpv4Address(c.text, a);
    EXPECT_EQ(ok, c.value != nullptr) << c.text;
    EXPECT_EQ(a, c.value ? ip(c.value) : 0x01020304u) << c.text;
  }
  EXPECT_EQ(str(formatIpv4Address(ip("10.0.200.7"))), "10.0.200.7");
  // Counted: the bytes after the length are not part of the text.
  uint32_t a = 0;
  ASSERT_TRUE(parseIpv4Address(string_view("10.0.0.19", 8), a));
  EXPECT_EQ(a, ip("10.0.0.1"));
}

// inet_aton reads the same forms except where this parser is stricter: every part at most 255
// (inet_aton lets the last part fill the remaining octets) and no blank after the address.
TEST(AddressText, Ipv4AgreesWithInetAtonWhereBothAccept) {
  std::mt19937 rng(4);
  char const alphabet[] = "0123456789.xXaf. 09";
  int both = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    int n = std::uniform_int_distribution<int>(1, 14)(rng);
    // The distribution includes both ends, so sizeof alphabet - 2 = 18 is the last real character
    // and the terminating zero is never drawn.
    for (int k = 0; k < n; ++k)
      text.push_back(alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 2)(rng)]);
    uint32_t ours = 0;
    in_addr theirs;
    bool a = parseIpv4Address(string_view(text.c_str()), ours);
    bool b = inet_aton(text.c_str(), &theirs) != 0;
    if (a && b) {
      ++both;
      EXPECT_EQ(ours, theirs.s_addr) << text;
    }
    // Acceptance is checked one way only: this parser may refuse what inet_aton takes, but not the
    // reverse.
    if (a) {
      EXPECT_TRUE(b) << "accepted only here: " << text;
    }
  }
  // Random texts are often malformed, so this makes sure the value comparison above really ran
  // more than 100 times.
  EXPECT_GT(both, 100);
  struct Difference {
    char const* text;
  } const differences[] = {{"10.65535"}, {"1.2.65535"}, {"1.2.3.4 junk"}, {"4294967295"}};
  for (auto const& d : differences) {
    uint32_t ours = 0;
    in_addr theirs;
    EXPECT_NE(inet_aton(d.text, &theirs), 0) << d.text;
    EXPECT_FALSE(parseIpv4Address(d.text, ours)) << d.text;
  }
}

TEST(AddressText, Netmasks) {
  EXPECT_EQ(str(formatPrefixLength(ip("255.255.255.0"))), "24");
  // A mask with a hole in its one bits has no prefix length, which is shown as an empty text.
  EXPECT_EQ(str(formatPrefixLength(ip("255.0.255.0"))), "");
  EXPECT_EQ(str(formatPrefixLength(ip("255.255.255.255"))), "32");
  EXPECT_EQ(str(formatPrefixLength(0)), "0");
  // A number up to 32 is a prefix length in decimal, so 032 is 32 and not octal 26. 33 is too
  // large for one and is read as an address instead, giving 0.0.0.33.
  struct Case {
    char const* text;
    char const* mask;
  } const cases[] = {
      {"24", "255.255.255.0"}, {"255.255.255.0", "255.255.255.0"},
      {"0", "0.0.0.0"},        {"32", "255.255.255.255"},
      {"33", "0.0.0.33"},      {"032", "255.255.255.255"},
      {"1", "128.0.0.0"},      {"", nullptr},
      {"/", nullptr},          {"24x", nullptr},
  };
  for (auto const& c : cases) {
    uint32_t m = 7;
    EXPECT_EQ(parseNetmask(c.text, m), c.mask != nullptr) << c.text;
    EXPECT_EQ(m, c.mask ? ip(c.mask) : 7u) << c.text;
  }
}

TEST(AddressText, NetworksAndRanges) {
  uint32_t a = 0, m = 0;
  ASSERT_TRUE(parseNetwork("10.0.0.0/255.255.255.0", a, m));
  EXPECT_EQ(str(formatNetwork(a, m)), "10.0.0.0/24");
  for (char const* bad : {"10.0.0.0", "10.0.0.0/", "/24", "10.0.0.0/x", "10.0.0.0//24"})
    EXPECT_FALSE(parseNetwork(bad, a, m)) << bad;

  struct Case {
    char const* text;
    bool exact;
    char const* first;  // null: refused
    char const* last;
    // The prefix form appears only where the range is exactly an aligned block: .4 to .7 is four
    // addresses starting at a multiple of four, hence /30, while .5 to .9 stays a range. A single
    // address is shown bare, and a reversed range keeps its order.
    char const* shown;
  } const cases[] = {
      {"10.0.0.0/24", true, "10.0.0.0", "10.0.0.255", "10.0.0.0/24"},
      {"10.0.0.1/24", true, nullptr, nullptr, nullptr},
      {"10.0.0.1/24", false, "10.0.0.0", "10.0.0.255", "10.0.0.0/24"},
      {"10.0.0.5-10.0.0.9", true, "10.0.0.5", "10.0.0.9", "10.0.0.5-10.0.0.9"},
      {"10.0.0.4-10.0.0.7", true, "10.0.0.4", "10.0.0.7", "10.0.0.4/30"},
      {"10.0.0.9-10.0.0.5", true, "10.0.0.9", "10.0.0.5", "10.0.0.9-10.0.0.5"},
      {"10.0.0.3", true, "10.0.0.3", "10.0.0.3", "10.0.0.3"},
      {"0.0.0.0/0", true, "0.0.0.0", "255.255.255.255", "0.0.0.0/0"},
      {"10.0.0.1-", true, nullptr, nullptr, nullptr},
      {"-10.0.0.1", true, nullptr, nullptr, nullptr},
      {"10.0.0.1-x", true, nullptr, nullptr, nullptr},
      {"", true, nullptr, nullptr, nullptr},
  };
  for (auto const& c : cases) {
    uint32_t f = 1, l = 1;
    EXPECT_EQ(parseAddressRange(c.text, c.exact, f, l), c.first != nullptr) << c.text;
    if (c.first) {
      EXPECT_EQ(f, ip(c.first)) << c.text;
      EXPECT_EQ(l, ip(c.last)) << c.text;
      EXPECT_EQ(str(formatAddressRange(f, l)), c.shown) << c.text;
    } else {
      EXPECT_EQ(f, 1u);
      EXPECT_EQ(l, 1u);
    }
  }
  EXPECT_EQ(str(formatAddressPort(ip("10.0.0.1"), 0)), "10.0.0.1");
  EXPECT_EQ(str(formatAddressPort(ip("10.0.0.1"), 8291)), "10.0.0.1:8291");
}

TEST(AddressText, RangeTextsAgreeWithPythonIpaddress) {
  std::mt19937 rng(9);
  std::vector<std::pair<uint32_t, uint32_t>> ranges = {
      {0, 0xFFFFFFFF}, {0, 1}, {1, 2}, {0xFFFFFFFE, 0xFFFFFFFF}};
  for (int i = 0; i < 400; ++i) {
    uint32_t first = rng();
    int bits = std::uniform_int_distribution<int>(0, 31)(rng);
    uint32_t block = bits == 0 ? 0 : (1u << bits) - 1;
    switch (i % 3) {
      case 0:  // an aligned block
        // Clearing the host bits aligns the start: with 8 bits the block is 0xFF, and the range
        // runs from x.x.x.0 to x.x.x.255.
        first &= ~block;
        ranges.push_back({first, first | block});
        break;
      case 1:  // a block one address off
        first &= ~block;
        // A one-address block is not shortened, since that would put the last address before the
        // first.
        ranges.push_back({first, (first | block) - (block ? 1 : 0)});
        break;
      default:
        // The random shift varies the length from a few addresses to huge spans. The sum may wrap
        // past 0xFFFFFFFF, which yields a reversed range.
        ranges.push_back({first, first + (rng() >> std::uniform_int_distribution<int>(0, 31)(rng))});
    }
  }
  std::vector<std::string> requests;
  for (auto const& r : ranges)
    requests.push_back("range " + std::to_string(r.first) + " " + std::to_string(r.second));
  std::vector<std::string> answers = askPython(requests);
  // Answers are matched to ranges by position, so a short reply must stop the test before the loop
  // indexes it.
  ASSERT_EQ(answers.size(), requests.size()) << "python3 did not answer";
  for (size_t i = 0; i < ranges.size(); ++i)
    EXPECT_EQ(str(formatAddressRange(htonl(ranges[i].first), htonl(ranges[i].second))), answers[i])
        << requests[i];
}

TEST(AddressText, MacAddresses) {
  unsigned char const six[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
  EXPECT_EQ(str(formatMacAddress(six, 6)), "00:1A:2B:3C:4D:FE");
  EXPECT_EQ(str(formatMacAddress(six, 5)), "XX:XX:XX:XX:XX:XX");
  // Colons, blanks or nothing may separate the bytes, and a blank text reads as the all-zero
  // address. One trailing colon is tolerated, but a leading or doubled one is not.
  struct Case {
    char const* text;
    bool ok;
    unsigned char bytes[6];
  } const cases[] = {
      {"0:1:2:a:b:c", true, {0, 1, 2, 0xa, 0xb, 0xc}},
      {"00 11 22 33 44 55", true, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"001122334455", true, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"", true, {0, 0, 0, 0, 0, 0}},
      {"  ", true, {0, 0, 0, 0, 0, 0}},
      {"00 :11:22:33:44:55", true, {0, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"00:11:22:33:44", false, {}},
      {"0:1:2:3:4:5:6", false, {}},
      {"::1:2:3:4:5", false, {}},
      {":0:1:2:3:4:5", false, {}},
      {"0:1:2:3:4:5:", true, {0, 1, 2, 3, 4, 5}},
      {"0::1:2:3:4:5", false, {}},
      {"00-11-22-33-44-55", false, {}},
      {"0g:11:22:33:44:55", false, {}},
  };
  for (auto const& c : cases) {
    unsigned char out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(parseMacAddress(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0) << c.text;
    } else {
      EXPECT_EQ(out[0], 9) << c.text;
    }
  }
}

TEST(AddressText, PhysicalAddresses) {
  string out;
  ASSERT_TRUE(parsePhysAddr("0A:0B", out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(str(formatPhysAddr(reinterpret_cast<unsigned char const*>(out.data()), out.size())), "0A:0B");
  EXPECT_EQ(str(formatPhysAddr(nullptr, 0)), "");
  // This form is stricter than the MAC one: two digits per byte, single colons between them, no
  // trailing colon and no empty text.
  for (char const* bad : {"0A:0B:", "0A0B", "0A:zz", "", "0", "0A:", ":0A", "0A::0B", "0A:B", "0A 0B"}) {
    string kept("k");
    EXPECT_FALSE(parsePhysAddr(bad, kept)) << bad;
    EXPECT_EQ(str(kept), "k") << bad;
  }
}

}  // namespace
