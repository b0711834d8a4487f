// Index parsing per syntax; lengths are compared with the components left, never added to
// positions, so that a hostile length allocates and reads nothing.
#include "client/snmpwalk/SnmpTableIndex.h"

namespace {

enum : uint32_t {
  syntaxOid = 1,
  syntaxString = 2,
  syntaxNetworkAddress = 4,
  syntaxIpAddress = 5,
  syntaxOpaque = 9,
  syntaxNull = 10,
  syntaxNsap = 13,
};

// The fixed size the bounds name (two equal values), or false for a variable size.
bool fixedSize(vector<uint32_t> const& ranges, uint32_t& n) {
  if (ranges.size() != 2 || ranges[0] != ranges[1])
    return false;
  n = ranges[0];
  return true;
}

// The count of components a run of `length` takes starting at `from`, when that many are left.
bool fits(vector<uint32_t> const& index, size_t from, uint32_t length) {
  return from <= index.size() && length <= index.size() - from;
}

bool bytesOnly(vector<uint32_t> const& index, size_t from, uint32_t length) {
  for (size_t i = from; i < from + length; ++i) {
    if (index[i] > 255)
      return false;
  }
  return true;
}

void dropFront(vector<uint32_t>& index, size_t count) {
  vector<uint32_t> rest;
  for (size_t i = count; i < index.size(); ++i)
    rest.push_back(index[i]);
  index.swap(rest);
}

}  // namespace

bool takeSnmpIndex(uint32_t syntax, vector<uint32_t> const& ranges, vector<uint32_t>& index, SnmpCell& cell) {
  uint32_t n = 0;
  switch (syntax) {
    case syntaxOid: {
      size_t from = 0;
      if (fixedSize(ranges, n)) {
        // A fixed-size OID is the whole of what is left.
        if (index.size() != n)
          return false;
      } else {
        if (index.empty())
          return false;
        n = index[0];
        from = 1;
        if (!fits(index, from, n))
          return false;
      }
      if (n > snmpMaxOidParts)
        return false;
      SnmpCell out;
      out.kind = SnmpCell::oid;
      for (size_t i = from; i < from + n; ++i)
        out.parts.push_back(index[i]);
      dropFront(index, from + n);
      cell = out;
      return true;
    }
    case syntaxString:
    case syntaxOpaque: {
      size_t from = 0;
      if (!fixedSize(ranges, n)) {
        if (index.empty())
          return false;
        n = index[0];
        from = 1;
      }
      if (!fits(index, from, n) || !bytesOnly(index, from, n))
        return false;
      SnmpCell out;
      out.kind = SnmpCell::bytes;
      for (size_t i = from; i < from + n; ++i)
        out.text.push_back(char(index[i]));
      dropFront(index, from + n);
      cell = out;
      return true;
    }
    case syntaxNetworkAddress:
    case syntaxIpAddress: {
      size_t count = index.size() < 4 ? index.size() : 4;
      if (!bytesOnly(index, 0, uint32_t(count)))
        return false;
      SnmpCell out;
      out.kind = SnmpCell::address;
      // Most significant first on the wire; kept in network byte order like every address.
      for (size_t i = 0; i < count; ++i)
        out.value |= index[i] << (8 * i);
      dropFront(index, count);
      cell = out;
      return true;
    }
    default:
      break;
  }
  if (syntax >= syntaxNull && syntax <= syntaxNsap)
    return true;
  if (index.empty())
    return false;
  SnmpCell out;
  out.kind = SnmpCell::number;
  out.value = index[0];
  dropFront(index, 1);
  cell = out;
  return true;
}
