// Address and manufacturer convertor kinds: the documented examples, values kept on refusal,
// and manufacturer texts through the client context, for rows taken from the generated table
// (no vendor is named here).
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "TextValues.h"
#include "base/RefCounted.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/ClientContext.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/NameTables.h"
#include "common/convert/text/AddressText.h"
#include "runtime/Addr6.h"
#include "runtime/Vector.h"

namespace {

using testing_text::ip;
using testing_text::str;

// Checks single addresses and netmasks, above all that refused text leaves the caller's value as
// it was and that a mask is shown as its prefix length.
TEST(AddressConvertor, Ipv4AndNetmask) {
  ref_ptr<IConvertor> any = newIpAddressConvertor(true);
  ref_ptr<IConvertor> nonZero = newIpAddressConvertor(false);
  EXPECT_TRUE(any->isValid(string("0.0.0.0")));
  EXPECT_FALSE(nonZero->isValid(string("0.0.0.0")));
  EXPECT_EQ(str(nonZero->typeName()), "non zero ip address");
  EXPECT_EQ(str(any->typeName()), "ip address");
  uint32_t a = ip("1.2.3.4");
  any->fromString(&a, string("256.1.1.1"));
  EXPECT_EQ(a, ip("1.2.3.4"));
  // In the short form the last number fills the remaining bytes, so 10.1 means 10.0.0.1.
  any->fromString(&a, string("10.1"));
  EXPECT_EQ(a, ip("10.0.0.1"));
  uint32_t b = ip("9.255.255.255");
  EXPECT_TRUE(any->compare(&b, &a));  // host order, not the stored word
  EXPECT_FALSE(any->compare(&a, &b));

  ref_ptr<IConvertor> mask = newNetmaskConvertor(false);
  uint32_t m = ip("255.255.255.0");
  EXPECT_EQ(str(mask->toString(&m)), "24");
  // The one bits are not contiguous, so no prefix length describes this mask and the text is
  // empty.
  m = ip("255.0.255.0");
  EXPECT_EQ(str(mask->toString(&m)), "");
  mask->fromString(&m, string("24"));
  EXPECT_EQ(m, ip("255.255.255.0"));
  mask->fromString(&m, string("255.255.255.0"));
  EXPECT_EQ(m, ip("255.255.255.0"));
  // 33 is too large for a prefix length and is read as an address instead, giving 0.0.0.33. That
  // is accepted as a value but, not being contiguous, shows as empty text.
  EXPECT_TRUE(mask->isValid(string("33")));
  mask->fromString(&m, string("33"));
  EXPECT_EQ(m, ip("0.0.0.33"));
  EXPECT_EQ(str(mask->toString(&m)), "");
  EXPECT_FALSE(mask->isValid(string("0")));
}

// Each value here is a pair of words: address and mask for a network, first and last address for a
// range, address and port for the last kind.
TEST(AddressConvertor, NetworksRangesAndPorts) {
  ref_ptr<IConvertor> exact = newNetworkAddressConvertor(true, true);
  ref_ptr<IConvertor> loose = newNetworkAddressConvertor(true, false);
  EXPECT_FALSE(exact->isValid(string("10.0.0.1/24")));
  EXPECT_TRUE(exact->isValid(string("10.0.0.0/24")));
  EXPECT_TRUE(exact->isValid(string("10.0.0.0/255.255.255.0")));
  // The sevens are a marker: if the refused text wrote anything to the first word, the check for 7
  // below would fail.
  uint32_t net[2] = {7, 7};
  exact->fromString(net, string("10.0.0.1/24"));
  EXPECT_EQ(net[0], 7u);
  loose->fromString(net, string("10.0.0.1/24"));
  EXPECT_EQ(net[0], ip("10.0.0.1"));
  EXPECT_EQ(net[1], ip("255.255.255.0"));
  EXPECT_EQ(str(loose->toString(net)), "10.0.0.1/24");
  EXPECT_FALSE(ref_ptr<IConvertor>(newNetworkAddressConvertor(false, true))->isValid(string("0.0.0.0/0")));

  ref_ptr<IConvertor> range = newAddressRangeConvertor(true, true);
  uint32_t r[2] = {0, 0};
  range->fromString(r, string("10.0.0.0/24"));
  EXPECT_EQ(r[0], ip("10.0.0.0"));
  EXPECT_EQ(r[1], ip("10.0.0.255"));
  EXPECT_EQ(str(range->toString(r)), "10.0.0.0/24");
  // Four addresses starting at a multiple of four form one block: two host bits, hence 32 - 2 =
  // 30.
  range->fromString(r, string("10.0.0.4-10.0.0.7"));
  EXPECT_EQ(str(range->toString(r)), "10.0.0.4/30");
  EXPECT_TRUE(range->isSet(r));
  uint32_t zero[2] = {0, 0};
  EXPECT_TRUE(range->isSet(zero));  // allowZero: every range counts as set
  EXPECT_FALSE(ref_ptr<IConvertor>(newAddressRangeConvertor(false, true))->isSet(zero));

  ref_ptr<IConvertor> port = newAddressPortConvertor();
  // The port is stored as a plain number, while the address word comes from ip().
  uint32_t ap[2] = {ip("10.0.0.1"), 8291};
  EXPECT_EQ(str(port->toString(ap)), "10.0.0.1:8291");
  // Port 0 drops the suffix. The resulting text is not valid input for the same convertor, which
  // wants a port.
  ap[1] = 0;
  EXPECT_EQ(str(port->toString(ap)), "10.0.0.1");
  EXPECT_FALSE(port->isValid(string("10.0.0.1")));
}

// Covers the byte-string kinds. MAC values are vectors that may hold a wrong number of bytes, so
// display and ordering are checked for those lengths as well.
TEST(AddressConvertor, MacIpv6AndPhysical) {
  ref_ptr<IConvertor> mac = newMacAddressConvertor();
  vector<uint8_t> v;
  // Empty text is accepted and gives a six-byte value that counts as not set.
  mac->fromString(&v, string(""));
  EXPECT_EQ(v.size(), 6u);
  EXPECT_FALSE(mac->isSet(&v));
  EXPECT_FALSE(mac->isValid(string("00:11:22:33:44")));
  EXPECT_FALSE(mac->isValid(string("0:1:2:3:4:5:6")));
  // Single digits are taken as whole bytes; the output pads them to two and uses capitals.
  mac->fromString(&v, string("0:1:2:a:b:c"));
  EXPECT_EQ(str(mac->toString(&v)), "00:01:02:0A:0B:0C");
  EXPECT_TRUE(mac->isSet(&v));
  vector<uint8_t> five;
  five.assign(5, uint8_t(1));
  EXPECT_EQ(str(mac->toString(&five)), "XX:XX:XX:XX:XX:XX");
  EXPECT_TRUE(mac->compare(&v, &five));  // byte order first: 00 before 01
  // The first three bytes of v itself: with all shared bytes equal, the shorter value sorts first.
  vector<uint8_t> prefix;
  prefix.assign(v.data(), v.data() + 3);
  EXPECT_TRUE(mac->compare(&prefix, &v));

  ref_ptr<IConvertor> v6 = newIpv6AddressConvertor();
  addr6 a;
  v6->fromString(&a, string("fe80::1"));
  EXPECT_EQ(str(v6->toString(&a)), "fe80::1");
  EXPECT_TRUE(v6->isSet(&a));
  addr6 mapped(0u);
  EXPECT_FALSE(v6->isSet(&mapped));
  EXPECT_FALSE(v6->isValid(string("fe80:::1")));

  ref_ptr<IConvertor> phys = newPhysAddrConvertor();
  string raw;
  phys->fromString(&raw, string("0A:0B"));
  EXPECT_EQ(str(phys->toString(&raw)), "0A:0B");
  // In turn: a trailing colon, no separator, digits that are not hexadecimal, and no bytes at all.
  for (char const* bad : {"0A:0B:", "0A0B", "0A:zz", ""})
    EXPECT_FALSE(phys->isValid(string(bad))) << bad;
}

// Server settings whose one variable answer is resolve. The test flips it after the convertors are
// built, so they have to ask again at each toString for the expected texts to come out.
class FakeSettings final : public RefCountedAs<IServerSettings> {
 public:
  uint32_t getServerTime() const override { return 0; }
  uint32_t getServerLocalTime() const override { return 0; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc; }
  uint32_t fromServerLocalTime(uint32_t local) const override { return local; }
  bool resolveMacManufacturer() const override { return resolve; }
  bool resolve = true;
};

// A row of the generated table with a name of more than ten characters after blanks go.
NameEntry const* longNamedRow() {
  // The table ends at the entry whose name is null.
  for (NameEntry const* e = manufacturerTable(); e->name; ++e) {
    std::string compact;
    for (char const* p = e->name; *p; ++p) {
      if (*p != ' ')
        compact.push_back(*p);
    }
    bool ascii = true;
    // The expected text is cut by bytes, which could split a character outside ASCII.
    for (char c : compact)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // More than 12 bytes guarantees that the cut to ten really shortens the name, and the blank
    // guarantees that removing blanks changes it.
    if (ascii && compact.size() > 12 && std::string(e->name).find(' ') != std::string::npos)
      return e;
  }
  return nullptr;
}

// Takes one table row and builds a MAC from its id, then compares the short form (ten bytes of the
// name without blanks, then the last three bytes) with the full name and the plain address.
TEST(AddressConvertor, ManufacturerTexts) {
  FakeClientContext context;
  NameEntry const* row = longNamedRow();
  ASSERT_NE(row, nullptr);
  std::string compact;
  for (char const* p = row->name; *p; ++p) {
    if (*p != ' ')
      compact.push_back(*p);
  }
  compact.resize(10);
  vector<uint8_t> mac;
  // The id holds the first three bytes, highest first: 0x0A0B0C would give 0A, 0B, 0C.
  unsigned char const bytes[6] = {
      uint8_t(row->id >> 16), uint8_t(row->id >> 8), uint8_t(row->id), 0x44, 0x55, 0x66};
  mac.assign(bytes, bytes + 6);

  ref_ptr<FakeSettings> settings = new FakeSettings;
  ref_ptr<IConvertor> withName = newMacManufacturerConvertor(settings.get());
  EXPECT_EQ(str(withName->toString(&mac)), compact + ":44:55:66");
  settings->resolve = false;
  EXPECT_EQ(str(withName->toString(&mac)), str(formatMacAddress(bytes, 6)));
  settings->resolve = true;

  ref_ptr<IConvertor> names = newMacManufacturerNameConvertor();
  EXPECT_EQ(str(names->toString(&mac)), row->name);
  vector<uint8_t> four;
  // A value that is not six bytes long has no manufacturer to look up and shows "unknown".
  four.assign(4, uint8_t(0));
  EXPECT_EQ(str(names->toString(&four)), "unknown");
  EXPECT_EQ(names->isValid(string("x")), false);

  // A first half that the registry does not hold (locally administered) shows the plain text.
  unsigned char const local[6] = {0xFE, 0xFF, 0xFF, 0x01, 0x02, 0x03};
  // If the table held this prefix, the plain text expected below would be wrong, so the test stops
  // here.
  ASSERT_EQ(manufacturerName(ouiOf(local)), nullptr);
  vector<uint8_t> localMac;
  localMac.assign(local, local + 6);
  EXPECT_EQ(str(withName->toString(&localMac)), "FE:FF:FF:01:02:03");

  // The length is passed because the bytes may include a zero, which would end a C string early.
  string raw(reinterpret_cast<char const*>(bytes), 6);
  ref_ptr<IConvertor> manufacturer = newManufacturerConvertor();
  EXPECT_EQ(str(manufacturer->toString(&raw)), row->name);
  // Two bytes are too few for a manufacturer: the name kind shows nothing, while the address kind
  // falls back to plain hexadecimal, 'a' and 'b' being 61 and 62.
  string shortRaw("ab");
  EXPECT_EQ(str(manufacturer->toString(&shortRaw)), "");
  ref_ptr<IConvertor> physName = newPhysAddrManufacturerConvertor(settings.get());
  EXPECT_EQ(str(physName->toString(&raw)), compact + ":44:55:66");
  EXPECT_EQ(str(physName->toString(&shortRaw)), "61:62");
  settings->resolve = false;
  EXPECT_EQ(str(physName->toString(&raw)), str(formatMacAddress(bytes, 6)));
}

}  // namespace
