// The manufacturer kinds and the client context they read.
#include "common/convert/ManufacturerConvertors.h"

#include <cstdio>
#include <cstring>

#include "common/convert/ClientContext.h"
#include "common/convert/NameTables.h"
#include "common/convert/text/AddressText.h"
#include "runtime/Vector.h"

namespace {

using Bytes = vector<uint8_t>;

// A plain pointer that takes no reference, so an installed context has to outlive its stay here.
// Null makes formatMacWithManufacturer read the name table directly.
IClientContext* installed = nullptr;

// The length test comes first because ouiOf reads three bytes unconditionally. A wrong length and
// an unlisted manufacturer both give an empty string, so a caller that must tell them apart checks
// the size itself.
string nameOf(unsigned char const* bytes, unsigned length) {
  if (length != 6)
    return string();
  char const* name = manufacturerName(ouiOf(bytes));
  return name ? string(name) : string();
}

// Blanks removed, cut after 10 characters (UTF-8 continuation bytes stay with their character).
string compactName(string const& name) {
  string out;
  unsigned chars = 0;
  for (char c : name) {
    if (c == ' ')
      continue;
    // Continuation bytes have the bit form 10xxxxxx. In the pair C3 A9, C3 & C0 is C0 and counts
    // as a character, while A9 & C0 is 80 and does not.
    bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // Stops at the first byte of the eleventh character, not right after the tenth is counted, so
    // the remaining bytes of the tenth are still copied.
    if (!continuation && chars == 10)
      break;
    if (!continuation)
      ++chars;
    out.push_back(c);
  }
  return out;
}

// Colon, two digits and the terminating null fill the four bytes exactly, and the append leaves
// the null out: 0x0A gives ":0A".
void appendHexByte(string& out, unsigned char b) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, ":%2.2X", b);
  out.append(buffer, 3);
}

// The cast is unchecked: the value must really be a byte vector here and a string in raw below.
// Which of the two a convertor calls fixes the type of field it can be used on.
Bytes const& bytes(void const* value) {
  return *static_cast<Bytes const*>(value);
}
string const& raw(void const* value) {
  return *static_cast<string const*>(value);
}
unsigned char const* data(string const& s) {
  return reinterpret_cast<unsigned char const*>(s.data());
}

class ManufacturerConvertor final : public Convertor {
 public:
  string toString(void const* value) const override { return nameOf(data(raw(value)), raw(value).size()); }
  string typeName() const override { return string("manufacturer"); }
};

class MacManufacturerNameConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    Bytes const& b = bytes(value);
    // Six bytes without a table entry give an empty text, not "unknown". formatMacWithManufacturer
    // depends on that difference to fall back to the plain address.
    return b.size() == 6 ? nameOf(b.data(), 6) : string("unknown");
  }
  string typeName() const override { return string("manufacturer"); }
};

class MacManufacturerConvertor final : public Convertor {
 public:
  // A null config is accepted and leaves the plain address text in use.
  explicit MacManufacturerConvertor(IServerSettings* config) : config_(config) {}
  string toString(void const* value) const override {
    Bytes const& b = bytes(value);
    // The setting is asked for on every call, so a switch takes effect with the next text and
    // needs no new convertor.
    if (config_ && config_->resolveMacManufacturer())
      return formatMacWithManufacturer(b.data(), b.size());
    return formatMacAddress(b.data(), b.size());
  }
  bool isSet(void const* value) const override { return bytes(value).size() == 6; }

 private:
  ref_ptr<IServerSettings> config_;
};

class PhysAddrManufacturerConvertor final : public Convertor {
 public:
  // The maker returns count 0, and the ref_ptr member takes the first reference, which ties the
  // inner convertor's life to this one.
  explicit PhysAddrManufacturerConvertor(IServerSettings* config)
      : config_(config), manufacturer_(newManufacturerConvertor()) {}
  string toString(void const* value) const override {
    string const& s = raw(value);
    if (config_ && config_->resolveMacManufacturer()) {
      // The value can be passed on as it is, since the inner convertor also reads a string of raw
      // bytes.
      string name = compactName(manufacturer_->toString(value));
      // A name exists just for six-byte values, so this test also guards the offset of 3 below.
      // Shorter, longer and unlisted addresses end up at the full address text.
      if (!name.empty()) {
        // The name stands for the first three bytes (of exactly six).
        name.push_back(':');
        name.append(formatPhysAddr(data(s) + 3, s.size() - 3));
        return name;
      }
    }
    return formatPhysAddr(data(s), s.size());
  }
  void fromString(void* value, string const& text) const override {
    string out;
    // Parsing goes into a local, so a refused text leaves the stored address as it was.
    if (parsePhysAddr(text, out))
      *static_cast<string*>(value) = out;
  }
  bool isValid(string const& text) const override {
    string out;
    return parsePhysAddr(text, out);
  }
  bool isSet(void const* value) const override { return !raw(value).empty(); }
  void setDefault(void* value) const override { static_cast<string*>(value)->clear(); }
  string typeName() const override { return string("physaddr"); }
  // Orders by unsigned bytes, and a prefix sorts before the longer value: {01}, then {01 00}, then
  // {02}. With an empty side memcmp is skipped and the sizes decide.
  bool compare(void const* a, void const* b) const override {
    string const& x = raw(a);
    string const& y = raw(b);
    unsigned n = x.size() < y.size() ? x.size() : y.size();
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
    return c < 0 || (c == 0 && x.size() < y.size());
  }

 private:
  ref_ptr<IServerSettings> config_;
  ref_ptr<IConvertor> manufacturer_;
};

}  // namespace

IClientContext* clientContext() {
  return installed;
}
void setClientContext(IClientContext* context) {
  installed = context;
}

// The initialiser saves the former context before the body replaces it. Nested instances must
// therefore end in reverse order of creation, or the destructor reinstalls the wrong context.
FakeClientContext::FakeClientContext() : names_(newMacManufacturerNameConvertor()), previous_(installed) {
  installed = this;
}
FakeClientContext::~FakeClientContext() {
  installed = previous_;
}

string formatMacWithManufacturer(unsigned char const* bytes, unsigned length) {
  string name;
  if (IClientContext* context = clientContext()) {
    Bytes value;
    value.assign(bytes, bytes + length);
    // The bytes are copied into a vector because a name convertor in this place is handed a byte
    // vector, not a raw pointer.
    name = context->manufacturerNameConvertor()->toString(&value);
  } else if (length == 6) {
    // The common case, straight from the table into one buffer: at most 10 characters of up
    // to 4 bytes, then ":XX:XX:XX".
    char const* full = manufacturerName(ouiOf(bytes));
    if (!full || !*full)
      return formatMacAddress(bytes, length);
    char buffer[64];
    unsigned n = 0, chars = 0;
    // Ten characters of four bytes make the limit of 40. The nine bytes added below bring the
    // total to 49 at most, within the buffer of 64.
    for (char const* p = full; *p && n < 40; ++p) {
      if (*p == ' ')
        continue;
      bool continuation = (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
      if (!continuation && chars == 10)
        break;
      chars += !continuation;
      buffer[n++] = *p;
    }
    static char const hex[] = "0123456789ABCDEF";
    for (unsigned i = 3; i < 6; ++i) {
      buffer[n++] = ':';
      // High half first, then low: 0x4B becomes '4' and 'B', the same capitals that appendHexByte
      // writes.
      buffer[n++] = hex[bytes[i] >> 4];
      buffer[n++] = hex[bytes[i] & 15];
    }
    return string(buffer, n);
  } else {
    name = string("unknown");
  }
  // The name from the context still has its blanks and full length here; the direct route above
  // has already returned.
  name = compactName(name);
  if (name.empty())
    return formatMacAddress(bytes, length);
  // For other lengths no bytes follow, so the text is the name alone, such as "unknown".
  if (length == 6) {
    for (unsigned i = 3; i < 6; ++i)
      appendHexByte(name, bytes[i]);
  }
  return name;
}

IConvertor* newManufacturerConvertor() {
  return new ManufacturerConvertor;
}
IConvertor* newMacManufacturerNameConvertor() {
  return new MacManufacturerNameConvertor;
}
IConvertor* newMacManufacturerConvertor(IServerSettings* config) {
  return new MacManufacturerConvertor(config);
}
IConvertor* newPhysAddrManufacturerConvertor(IServerSettings* config) {
  return new PhysAddrManufacturerConvertor(config);
}
