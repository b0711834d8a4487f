// The per-code byte forms, copies and comparisons of ObjectProperty, written once for all types.
// Byte forms are little-endian whatever the host; a list of texts is per element a 4-byte length
// and the bytes.
#include "common/object/ObjectProperty.h"

#include <cstring>

#include "base/Text.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectInterface.h"
#include "common/object/ValueCodes.h"
#include "runtime/Addr6.h"

namespace {

using Bytes = vector<uint8_t>;

// Shifting, rather than copying memory, fixes the byte order on every host: the value 0x01020304
// with width 4 appends 04 03 02 01. Bits above the width are dropped.
void putLe(string& out, uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i)
    out.push_back(char(uint8_t(v >> (8 * i))));
}

// The inverse of putLe. The caller checks first that width bytes can be read at p. Each char goes
// through uint8_t because a signed one such as 0xFF would otherwise widen to all ones and spoil
// the higher bytes.
uint64_t getLe(char const* p, unsigned width) {
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i)
    v |= uint64_t(uint8_t(p[i])) << (8 * i);
  return v;
}

// An unchecked cast: the type code that picks T must match the real type of the member behind the
// pointer, or memory is misread.
template <class T>
T& at(void* p) {
  return *static_cast<T*>(p);
}
template <class T>
T const& at(void const* p) {
  return *static_cast<T const*>(p);
}

// The sizes are compared first, so that the index is valid in both lists. Two empty lists are
// equal.
template <class T>
bool vectorsEqual(vector<T> const& a, vector<T> const& b) {
  if (a.size() != b.size())
    return false;
  for (unsigned i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]))
      return false;
  return true;
}

}  // namespace

bool isValueCode(uint32_t code) {
  return code >= vt::boolean && code <= vt::ipv6 && code != 1002;
}

// Nominal sizes: a text counts 4 and a list 8 however much they hold. The lengths decodeValue
// insists on are written out there and do not come from here.
uint32_t valueCodeSize(uint32_t code) {
  switch (code) {
    case vt::boolean:
      return 1;
    case vt::u32:
    case vt::text:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      return 4;
    case vt::u64:
    case vt::raw:
    case vt::u32List:
    case vt::u64List:
    case vt::textList:
    case vt::ipv4Range:
    case vt::ipv4List:
      return 8;
    case vt::ipv6:
      return 16;
    default:
      return 0;
  }
}

ObjectProperty::ObjectProperty(ObjectInterface* owner, uint32_t typeCode, char const* name,
                               MemberAccess access, uint32_t flags)
    : owner(owner),
      typeCode(typeCode),
      name(name),
      access(access),
      size(valueCodeSize(typeCode)),
      flags(flags) {}

// Without an accessor the result is the object itself, so only a convertor or codec made for whole
// objects may use it. The switches below must not treat it as a value.
void* ObjectProperty::member(BaseObject* object) const {
  return access ? access(object) : object;
}

string ObjectProperty::encodeValue(BaseObject const* object) const {
  void const* v = member(object);
  string out;
  switch (typeCode) {
    case vt::boolean:
      // Read as a byte because a bool member may hold any non-zero byte as true; a stored 2 is
      // still written as 1.
      putLe(out, at<uint8_t>(v) ? 1 : 0, 1);
      break;
    case vt::u32:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      putLe(out, at<uint32_t>(v), 4);
      break;
    case vt::u64:
      putLe(out, at<uint64_t>(v), 8);
      break;
    case vt::text:
      out = at<string>(v);
      break;
    case vt::raw: {
      Bytes const& b = at<Bytes>(v);
      out.assign(reinterpret_cast<char const*>(b.data()), b.size());
      break;
    }
    case vt::u32List:
    case vt::ipv4List:
      for (uint32_t x : at<vector<uint32_t>>(v))
        putLe(out, x, 4);
      break;
    case vt::u64List:
      for (uint64_t x : at<vector<uint64_t>>(v))
        putLe(out, x, 8);
      break;
    // No element count is written; the reader goes on until the bytes end. The list "ab", ""
    // becomes 02 00 00 00 61 62 00 00 00 00.
    case vt::textList:
      for (string const& s : at<vector<string>>(v)) {
        putLe(out, s.size(), 4);
        out.append(s);
      }
      break;
    case vt::ipv4Range:
      putLe(out, at<AddressRange>(v).first, 4);
      putLe(out, at<AddressRange>(v).second, 4);
      break;
    default:
      break;  // no value, held objects and IPv6 addresses have no byte form
  }
  return out;
}

// Empty input empties a text, a byte block or a list, but leaves a number, bool or address range
// as it was, since their lengths must match exactly.
void ObjectProperty::decodeValue(BaseObject* object, string const& bytes) const {
  void* v = member(object);
  char const* p = bytes.data();
  unsigned n = bytes.size();
  switch (typeCode) {
    case vt::boolean:
      if (n == 1)
        at<bool>(v) = p[0] != 0;
      break;
    case vt::u32:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      if (n == 4)
        at<uint32_t>(v) = uint32_t(getLe(p, 4));
      break;
    case vt::u64:
      if (n == 8)
        at<uint64_t>(v) = getLe(p, 8);
      break;
    case vt::text:
      at<string>(v) = bytes;
      break;
    case vt::raw: {
      Bytes& b = at<Bytes>(v);
      b.clear();
      b.insert(b.end(), reinterpret_cast<uint8_t const*>(p), reinterpret_cast<uint8_t const*>(p) + n);
      break;
    }
    case vt::u32List:
    case vt::ipv4List: {
      auto& list = at<vector<uint32_t>>(v);
      list.clear();
      // Only whole elements are taken: 10 bytes give two numbers and the last 2 bytes are ignored.
      for (unsigned i = 0; i + 4 <= n; i += 4)
        list.push_back(uint32_t(getLe(p + i, 4)));
      break;
    }
    case vt::u64List: {
      auto& list = at<vector<uint64_t>>(v);
      list.clear();
      for (unsigned i = 0; i + 8 <= n; i += 8)
        list.push_back(getLe(p + i, 8));
      break;
    }
    case vt::textList: {
      auto& list = at<vector<string>>(v);
      list.clear();
      unsigned i = 0;
      while (i + 4 <= n) {
        uint32_t len = uint32_t(getLe(p + i, 4));
        i += 4;
        // Compared with the bytes left, as i + len could wrap round for a huge length. The loop
        // condition keeps i within n, so n - i cannot go below zero. A length of 5 with 3 bytes
        // left ends the list, and the elements before it stay.
        if (len > n - i)
          break;
        list.push_back(string(p + i, len));
        i += len;
      }
      break;
    }
    case vt::ipv4Range:
      if (n == 8) {
        at<AddressRange>(v).first = uint32_t(getLe(p, 4));
        at<AddressRange>(v).second = uint32_t(getLe(p + 4, 4));
      }
      break;
    // Codes that encodeValue gives no bytes for leave the object untouched, whatever was passed.
    default:
      break;
  }
}

// Assigns member to member by type instead of going through the byte form, so IPv6 addresses are
// carried too. Both objects must be of the class the accessor casts to. Neither flags nor secret
// is looked at, so leaving a field out is up to the caller.
void ObjectProperty::copyValue(BaseObject* destination, BaseObject const* source) const {
  void* d = member(destination);
  void const* s = member(source);
  switch (typeCode) {
    case vt::boolean:
      at<bool>(d) = at<bool>(s);
      break;
    case vt::u32:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      at<uint32_t>(d) = at<uint32_t>(s);
      break;
    case vt::u64:
      at<uint64_t>(d) = at<uint64_t>(s);
      break;
    case vt::text:
      at<string>(d) = at<string>(s);
      break;
    case vt::raw:
      at<Bytes>(d) = at<Bytes>(s);
      break;
    case vt::u32List:
    case vt::ipv4List:
      at<vector<uint32_t>>(d) = at<vector<uint32_t>>(s);
      break;
    case vt::u64List:
      at<vector<uint64_t>>(d) = at<vector<uint64_t>>(s);
      break;
    case vt::textList:
      at<vector<string>>(d) = at<vector<string>>(s);
      break;
    case vt::ipv4Range:
      at<AddressRange>(d) = at<AddressRange>(s);
      break;
    case vt::ipv6:
      at<addr6>(d) = at<addr6>(s);
      break;
    default:
      break;
  }
}

bool ObjectProperty::equalValues(BaseObject const* a, BaseObject const* b) const {
  void const* x = member(a);
  void const* y = member(b);
  switch (typeCode) {
    case vt::boolean:
      // Compares truth, not bytes: members holding 1 and 2 are equal.
      return (at<uint8_t>(x) != 0) == (at<uint8_t>(y) != 0);
    case vt::u32:
    case vt::id:
    case vt::color:
    case vt::time:
    case vt::ipv4:
      return at<uint32_t>(x) == at<uint32_t>(y);
    case vt::u64:
      return at<uint64_t>(x) == at<uint64_t>(y);
    case vt::text:
      return at<string>(x) == at<string>(y);
    case vt::raw:
      return vectorsEqual(at<Bytes>(x), at<Bytes>(y));
    case vt::u32List:
    case vt::ipv4List:
      return vectorsEqual(at<vector<uint32_t>>(x), at<vector<uint32_t>>(y));
    case vt::u64List:
      return vectorsEqual(at<vector<uint64_t>>(x), at<vector<uint64_t>>(y));
    case vt::textList:
      return vectorsEqual(at<vector<string>>(x), at<vector<string>>(y));
    case vt::ipv4Range:
      return at<AddressRange>(x) == at<AddressRange>(y);
    case vt::ipv6:
      return std::memcmp(at<addr6>(x).bytes(), at<addr6>(y).bytes(), 16) == 0;
    // Holds even when an object is compared with itself, so a caller looking for changes sees such
    // a field as different each time.
    default:
      return false;
  }
}

string ObjectProperty::text(BaseObject const* object) const {
  return convertor ? convertor->toString(member(object)) : string();
}

// Runs the accessor on the prototype and subtracts the object's address. The result is also 0
// without an accessor, owner or prototype (a run-time descriptor has none), so 0 does not prove
// that the member comes first.
uint32_t ObjectProperty::memberPosition() const {
  BaseObject* proto = owner ? owner->prototype.get() : nullptr;
  if (!access || !proto)
    return 0;
  return uint32_t(static_cast<char*>(access(proto)) - reinterpret_cast<char*>(proto));
}

// For an inherited field the type named is the base that made the record, not the derived type in
// use.
string ObjectProperty::logPrefix() const {
  return formatString("ObjectProperty(%s.%s type:%u off:%u size:%u): ", owner ? owner->typeName.c_str() : "",
                      name.c_str(), typeCode, memberPosition(), size);
}
