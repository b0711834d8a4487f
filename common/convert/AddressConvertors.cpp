// The address convertor kinds over the address texts.
#include "common/convert/AddressConvertors.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/convert/ValueCells.h"
#include "common/convert/text/AddressText.h"
#include "runtime/Addr6.h"
#include "runtime/Vector.h"

namespace {

using Bytes = vector<uint8_t>;

using convert_cells::u32;
// The value is two adjacent u32. Parsing callers fill locals first and come here only once the
// whole text is accepted, so a refused text never leaves half a pair behind.
void store(void* value, uint32_t first, uint32_t second) {
  static_cast<uint32_t*>(value)[0] = first;
  static_cast<uint32_t*>(value)[1] = second;
}
// IPv4 values order by their host-order numbers.
bool before(uint32_t a, uint32_t b) {
  return ntohl(a) < ntohl(b);
}
Bytes const& bytes(void const* value) {
  return *static_cast<Bytes const*>(value);
}

// Orders by the common prefix as unsigned bytes; on a tie the shorter value goes first, so 0A
// sorts before 0A 00. Equal values give false both ways, as a sort needs.
bool bytesBefore(unsigned char const* a, unsigned na, unsigned char const* b, unsigned nb) {
  unsigned n = na < nb ? na : nb;
  // An empty vector may have a null data pointer, which memcmp must not be given even for length
  // 0.
  int c = n ? std::memcmp(a, b, n) : 0;
  return c < 0 || (c == 0 && na < nb);
}

// The value is a byte vector that may hold any length: formatting and ordering use its real size,
// while parsing and the default always leave six bytes.
class MacAddressConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    Bytes const& b = bytes(value);
    return formatMacAddress(b.data(), b.size());
  }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    unsigned char mac[6];
    if (parseMacAddress(text, mac))
      static_cast<Bytes*>(value)->assign(mac, mac + 6);
  }
  bool isValid(string const& text) const override {
    unsigned char mac[6];
    return parseMacAddress(text, mac);
  }
  // A vector that is not exactly six bytes long counts as unset, and so does one of six zeros,
  // which is what setDefault writes.
  bool isSet(void const* value) const override {
    Bytes const& b = bytes(value);
    if (b.size() != 6)
      return false;
    for (uint8_t c : b) {
      if (c)
        return true;
    }
    return false;
  }
  void setDefault(void* value) const override { static_cast<Bytes*>(value)->assign(6, uint8_t(0)); }
  string typeName() const override { return string("MAC address"); }
  bool compare(void const* a, void const* b) const override {
    return bytesBefore(bytes(a).data(), bytes(a).size(), bytes(b).data(), bytes(b).size());
  }
};

// One u32 in network byte order, stored as parsed; it is turned to host order just for ordering
// and for the sort key.
class IpAddressConvertor final : public Convertor {
 public:
  explicit IpAddressConvertor(bool allowZero) : allowZero_(allowZero) {}
  string toString(void const* value) const override { return formatIpv4Address(u32(value)); }
  void fromString(void* value, string const& text) const override {
    uint32_t a = 0;
    if (parseIpv4Address(text, a))
      *static_cast<uint32_t*>(value) = a;
  }
  bool isValid(string const& text) const override {
    uint32_t a = 0;
    // The zero rule is applied here and not in fromString, which stores any address that parses.
    return parseIpv4Address(text, a) && (allowZero_ || a != 0);
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string(allowZero_ ? "ip address" : "non zero ip address"); }
  bool compare(void const* a, void const* b) const override { return before(u32(a), u32(b)); }
  // The key is the same host-order number that compare uses, so sorting by keys and sorting by
  // compare agree. Change both together.
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofNumber(ntohl(u32(value)));
    return true;
  }

 private:
  bool allowZero_;
};

class NetmaskConvertor final : public Convertor {
 public:
  explicit NetmaskConvertor(bool allowZero) : allowZero_(allowZero) {}
  string toString(void const* value) const override { return formatPrefixLength(u32(value)); }
  void fromString(void* value, string const& text) const override {
    uint32_t m = 0;
    if (parseNetmask(text, m))
      *static_cast<uint32_t*>(value) = m;
  }
  bool isValid(string const& text) const override {
    uint32_t m = 0;
    return parseNetmask(text, m) && (allowZero_ || m != 0);
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("netmask"); }
  bool compare(void const* a, void const* b) const override { return before(u32(a), u32(b)); }

 private:
  bool allowZero_;
};

// Both isValid and fromString go through accept, so a text that fails the zero or exact rule is
// never stored.
class NetworkAddressConvertor final : public Convertor {
 public:
  NetworkAddressConvertor(bool allowZero, bool exact) : allowZero_(allowZero), exact_(exact) {}
  string toString(void const* value) const override { return formatNetwork(u32(value, 0), u32(value, 1)); }
  void fromString(void* value, string const& text) const override {
    uint32_t a = 0, m = 0;
    if (accept(text, a, m))
      store(value, a, m);
  }
  bool isValid(string const& text) const override {
    uint32_t a = 0, m = 0;
    return accept(text, a, m);
  }
  bool isSet(void const* value) const override { return u32(value, 0) != 0 || u32(value, 1) != 0; }
  void setDefault(void* value) const override { store(value, 0, 0); }
  string typeName() const override { return string("network address"); }
  bool compare(void const* a, void const* b) const override {
    if (u32(a, 0) != u32(b, 0))
      return before(u32(a, 0), u32(b, 0));
    return before(u32(a, 1), u32(b, 1));
  }

 private:
  bool accept(string const& text, uint32_t& a, uint32_t& m) const {
    return parseNetwork(text, a, m) && !(exact_ && (a & ~m)) && (allowZero_ || a != 0);
  }
  bool allowZero_;
  bool exact_;
};

class AddressRangeConvertor final : public Convertor {
 public:
  AddressRangeConvertor(bool allowZero, bool exact) : allowZero_(allowZero), exact_(exact) {}
  string toString(void const* value) const override {
    return formatAddressRange(u32(value, 0), u32(value, 1));
  }
  void fromString(void* value, string const& text) const override {
    uint32_t f = 0, l = 0;
    if (accept(text, f, l))
      store(value, f, l);
  }
  bool isValid(string const& text) const override {
    uint32_t f = 0, l = 0;
    return accept(text, f, l);
  }
  bool isSet(void const* value) const override {
    // Where zero is allowed, the all-zero range is a value like any other, so every value counts
    // as set, the default included.
    return allowZero_ || u32(value, 0) != 0 || u32(value, 1) != 0;
  }
  void setDefault(void* value) const override { store(value, 0, 0); }
  string typeName() const override { return string("ip address range"); }
  bool compare(void const* a, void const* b) const override {
    if (u32(a, 0) != u32(b, 0))
      return before(u32(a, 0), u32(b, 0));
    return before(u32(a, 1), u32(b, 1));
  }

 private:
  bool accept(string const& text, uint32_t& f, uint32_t& l) const {
    return parseAddressRange(text, exact_, f, l) && (allowZero_ || f != 0);
  }
  bool allowZero_;
  bool exact_;
};

// Overrides neither parsing nor the default, so those calls get whatever the base class does.
class AddressPortConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    return formatAddressPort(u32(value, 0), u32(value, 1));
  }
  bool isSet(void const* value) const override { return u32(value, 0) != 0 || u32(value, 1) != 0; }
  string typeName() const override { return string("ip address and port"); }
  bool compare(void const* a, void const* b) const override {
    if (u32(a, 0) != u32(b, 0))
      return before(u32(a, 0), u32(b, 0));
    // The port is already in host order, so before() must not be used: on a little-endian machine
    // its swap would put port 256 ahead of port 1.
    return u32(a, 1) < u32(b, 1);
  }
};

addr6 const& v6(void const* value) {
  return *static_cast<addr6 const*>(value);
}

class Ipv6AddressConvertor final : public Convertor {
 public:
  string toString(void const* value) const override { return v6(value).toString(false); }
  // Parses into a local, so a failed parse cannot disturb the stored address.
  void fromString(void* value, string const& text) const override {
    addr6 a;
    if (a.parse(text.data(), text.size()))
      *static_cast<addr6*>(value) = a;
  }
  bool isValid(string const& text) const override {
    addr6 a;
    return a.parse(text.data(), text.size());
  }
  bool isSet(void const* value) const override { return !v6(value).isUnspecified(); }
  void setDefault(void* value) const override { *static_cast<addr6*>(value) = addr6(); }
  string typeName() const override { return string("ipv6 address"); }
  bool compare(void const* a, void const* b) const override {
    // Compares all 16 bytes as unsigned, in stored order, so the first differing byte decides and
    // no swapping is needed.
    return std::memcmp(v6(a).bytes(), v6(b).bytes(), 16) < 0;
  }
};

// The string is a byte container here: it may hold zero bytes, so its length must come from size()
// and never from a terminator.
string const& text(void const* value) {
  return *static_cast<string const*>(value);
}

class PhysAddrConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    string const& s = text(value);
    return formatPhysAddr(reinterpret_cast<unsigned char const*>(s.data()), s.size());
  }
  void fromString(void* value, string const& t) const override {
    string out;
    if (parsePhysAddr(t, out))
      *static_cast<string*>(value) = out;
  }
  bool isValid(string const& t) const override {
    string out;
    return parsePhysAddr(t, out);
  }
  // Emptiness alone means unset; unlike the MAC kind, an address made of zero bytes counts as set.
  bool isSet(void const* value) const override { return !text(value).empty(); }
  void setDefault(void* value) const override { static_cast<string*>(value)->clear(); }
  string typeName() const override { return string("physaddr"); }
  bool compare(void const* a, void const* b) const override {
    string const& x = text(a);
    string const& y = text(b);
    // Lengths may differ between values, so the prefix rule of bytesBefore matters here: 0A 0B
    // sorts before 0A 0B 00.
    return bytesBefore(reinterpret_cast<unsigned char const*>(x.data()), x.size(),
                       reinterpret_cast<unsigned char const*>(y.data()), y.size());
  }
};

}  // namespace

IConvertor* newMacAddressConvertor() {
  return new MacAddressConvertor;
}
IConvertor* newIpAddressConvertor(bool allowZero) {
  return new IpAddressConvertor(allowZero);
}
IConvertor* newNetmaskConvertor(bool allowZero) {
  return new NetmaskConvertor(allowZero);
}
IConvertor* newNetworkAddressConvertor(bool allowZero, bool exact) {
  return new NetworkAddressConvertor(allowZero, exact);
}
// Besides admitting a zero first address, allowZero makes isSet true for every value of this kind.
IConvertor* newAddressRangeConvertor(bool allowZero, bool exact) {
  return new AddressRangeConvertor(allowZero, exact);
}
IConvertor* newAddressPortConvertor() {
  return new AddressPortConvertor;
}
IConvertor* newIpv6AddressConvertor() {
  return new Ipv6AddressConvertor;
}
IConvertor* newPhysAddrConvertor() {
  return new PhysAddrConvertor;
}
