// Oid construction, its text form and the table-index reads.
#include "common/snmp/Oid.h"

#include "runtime/Ostream.h"

// Keeps an OID as a list of 32-bit parts and converts it to and from dotted text and into the
// values a table index encodes. The conversions to a value leave the parts alone, while the take
// methods cut a value off the front, so calling them in the order of the index columns works
// through a compound index. Lengths and byte ranges are checked before anything is removed, so a
// failed take leaves the parts as they were.
Oid::Oid(uint32_t part) {
  parts.push_back(part);
}

Oid::Oid(uint32_t const* first, uint32_t const* last) : parts(first, last) {}

Oid::Oid(vector<uint32_t> const& values) : parts(values) {}

Oid::Oid(string const& text) : Oid(parse(text)) {}

Oid::Oid(char const* text) : Oid(parse(string(text))) {}

Oid::Oid(Oid const& oid, uint32_t part) : parts(oid.parts), type(oid.type) {
  parts.push_back(part);
}

Oid::Oid(Oid const& oid, vector<uint32_t> const& more) : parts(oid.parts), type(oid.type) {
  append(more);
}

Oid::Oid(Oid&& other) noexcept : parts(std::move(other.parts)), type(other.type) {}

Oid& Oid::operator=(Oid&& other) noexcept {
  if (this != &other) {
    parts.swap(other.parts);
    other.parts.clear();
    type = other.type;
  }
  return *this;
}

void Oid::append(vector<uint32_t> const& values) {
  // A copy first: values may be this Oid's own parts.
  vector<uint32_t> copy(values);
  for (uint32_t v : copy)
    parts.push_back(v);
}

bool Oid::startsWith(vector<uint32_t> const& prefix) const {
  if (parts.size() < prefix.size())
    return false;
  for (unsigned i = 0; i < prefix.size(); ++i)
    if (parts[i] != prefix[i])
      return false;
  return true;
}

Oid Oid::parse(string const& text) {
  return parse(text.data(), text.size());
}

// A dot before a component is skipped and one character after its digits is consumed: ".1.3" gives
// {1, 3}, and so does "1.3.".
Oid Oid::parse(char const* text, size_t length) {
  Oid oid;
  size_t i = 0;
  while (i < length) {
    if (text[i] == '.')
      ++i;
    uint32_t value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9')
      value = value * 10 + uint32_t(text[i++] - '0');
    if (i < length)
      ++i;
    oid.parts.push_back(value);
  }
  return oid;
}

string Oid::toString() const {
  // One block of the final size: strings grow to the exact length asked, so appending part by
  // part would reallocate for every part.
  unsigned length = parts.empty() ? 0 : parts.size() - 1;
  for (uint32_t v : parts) {
    // The body runs before the test so that 0 counts as one digit. {1, 3, 10} needs 2 dots and 4
    // digits, 6 characters in all.
    do {
      ++length;
      v /= 10;
    } while (v);
  }
  string out;
  out.resize(length);
  char* p = out.data() + length;
  // Filled from the end, because division yields the lowest digit first.
  for (unsigned i = parts.size(); i-- > 0;) {
    uint32_t v = parts[i];
    do {
      *--p = char('0' + v % 10);
      v /= 10;
    } while (v);
    if (i)
      *--p = '.';
  }
  return out;
}

void printOid(ostream& out, Oid const& oid) {
  out << oid.toString();
}

bool Oid::toU32(uint32_t& out) const {
  if (parts.size() != 1)
    return false;
  out = parts[0];
  return true;
}

bool Oid::toIpv4(uint32_t& out) const {
  if (parts.size() < 4)
    return false;
  for (unsigned i = 0; i < 4; ++i)
    if (parts[i] > 255)
      return false;
  out = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  return true;
}

// Fills all 16 bytes even when it fails: missing parts count as 0 and parts above 255 keep their
// low 8 bits.
bool Oid::toIpv6(uint8_t (&bytes)[16]) const {
  bool ok = parts.size() >= 16;
  for (unsigned i = 0; i < 16; ++i) {
    uint32_t v = i < parts.size() ? parts[i] : 0;
    if (v > 255)
      ok = false;
    bytes[i] = uint8_t(v);
  }
  return ok;
}

// True only if count is exactly the number of parts; on failure text may hold the characters read
// so far.
bool Oid::toFixedString(unsigned count, string& text) const {
  text.clear();
  // Never more than the parts there are, whatever count says.
  unsigned n = count < parts.size() ? count : parts.size();
  for (unsigned i = 0; i < n; ++i) {
    if (parts[i] > 255)
      return false;
    text.push_back(char(parts[i]));
  }
  return count == parts.size();
}

bool Oid::toLengthPrefixedString(string& text) const {
  text.clear();
  // The first part is the length and must be smaller than the number of parts: {2, 97, 98} passes
  // with 2 < 3 and gives "ab".
  if (parts.empty() || parts[0] >= parts.size())
    return false;
  for (unsigned i = 1; i <= parts[0]; ++i) {
    if (parts[i] > 255)
      return false;
    text.push_back(char(parts[i]));
  }
  return true;
}

bool Oid::takeFront(unsigned n, Oid& out) {
  if (parts.size() < n)
    return false;
  Oid front(parts.begin(), parts.begin() + n);
  parts.erase(parts.begin(), parts.begin() + n);
  out = std::move(front);
  return true;
}

// Takes what is there when fewer than four parts are left, so a short index does not make it fail.
bool Oid::takeIpv4(Oid& out) {
  return takeFront(parts.size() < 4 ? parts.size() : 4, out);
}

bool Oid::takeIpv6(Oid& out) {
  return takeFront(parts.size() < 16 ? parts.size() : 16, out);
}

bool Oid::takeFixedString(unsigned n, Oid& out) {
  unsigned count = n < parts.size() ? n : parts.size();
  for (unsigned i = 0; i < count; ++i)
    if (parts[i] > 255)
      return false;
  return takeFront(count, out);
}

// The length stays in what is taken: {2, 97, 98, 7} gives {2, 97, 98} in out and leaves {7}.
bool Oid::takeLengthPrefixedString(Oid& out) {
  if (parts.empty() || parts[0] >= parts.size())
    return false;
  for (unsigned i = 1; i <= parts[0]; ++i)
    if (parts[i] > 255)
      return false;
  return takeFront(parts[0] + 1, out);
}

// The same cut without the byte check, so the counted parts may have any 32-bit value.
bool Oid::takeLengthPrefixed(Oid& out) {
  if (parts.empty() || parts[0] >= parts.size())
    return false;
  return takeFront(parts[0] + 1, out);
}

bool Oid::dropLengthPrefix(Oid& out) const {
  if (!parts.empty() && parts[0] < parts.size())
    out = Oid(parts.begin() + 1, parts.end());
  return true;
}

bool Oid::copyIfLength(unsigned count, Oid& out) const {
  if (parts.size() != count)
    return false;
  out = *this;
  return true;
}
