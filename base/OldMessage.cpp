// The settings record: typed byte forms, the u16 and compact flat forms and their readers.
#include "base/OldMessage.h"

#include <cstring>

#include "runtime/ByteOrder.h"

#include "runtime/Ostream.h"

namespace {

// Appends the low n bytes of v, lowest first; n may be at most 8, the size of b. With v = 0x0102
// and n = 4 the bytes are 02 01 00 00.
void putLE(string& out, uint64_t v, unsigned n) {
  unsigned char b[8] = {};
  byte_order::storeLe(b, v, n);
  out.append(reinterpret_cast<char const*>(b), n);
}

// Bytes the compact form spends on a value length, at 7 bits per byte. It must agree with the loop
// in flattenCompact, because compactLength sizes the output buffer from it: 127 takes one byte,
// 128 takes two.
unsigned compactSizeOf(uint32_t n) {
  return n < 0x80 ? 1 : n < 0x4000 ? 2 : n < 0x200000 ? 3 : n <= 0xFFFFFFF ? 4 : 5;
}

// Writes entries in name order; `header` writes an entry's name and value length and answers its
// size, or 0 when the form cannot hold the entry (which is then refused, not cut: a cut length
// would make the rest of the value read back as further entries).
template <class Header>
int writeEntries(map<string, string> const& entries, unsigned char* buf, uint32_t capacity, Header header) {
  uint32_t pos = 0;
  for (auto const& e : entries) {
    // Room for the largest header: the name length byte, 255 name bytes and a five-byte compact
    // length.
    unsigned char head[1 + 255 + 5];
    // A name over 255 bytes never reaches header, which would write past head.
    uint32_t headLength = e.key.size() <= 255 ? header(e.key, e.value.size(), head) : 0;
    if (!headLength) {
      cout << "cannot write in msg: " << e.key.substr(0, 64) << ", " << e.value.size() << '\n';
      return -1;
    }
    // The sum is 64-bit so that a huge value cannot wrap it and pass the check. pos never exceeds
    // capacity, so the subtraction below cannot wrap either.
    uint64_t need = uint64_t(headLength) + e.value.size();
    if (need > capacity - pos) {
      cout << "do not fit in msg: " << e.key << ", " << e.value.size() << '\n';
      return -1;
    }
    std::memcpy(buf + pos, head, headLength);
    std::memcpy(buf + pos + headLength, e.value.data(), e.value.size());
    pos += uint32_t(need);
  }
  return int(pos);
}

// Names are at most 255 bytes (writeEntries refuses longer ones).
uint32_t nameHeader(string const& name, unsigned char* head) {
  uint32_t n = name.size();
  head[0] = uint8_t(n);
  std::memcpy(head + 1, name.data(), n);
  // The offset in head at which the value length goes.
  return n + 1;
}

// Reads <name length byte><name><value length><value> entries up to the end of the input; the
// two flat forms differ only in how `readLength` reads a value's length at pos (advancing pos;
// false when it is cut or malformed). Entries read before a damaged one stay.
template <class ReadLength>
bool readEntries(map<string, string>& entries, unsigned char const* data, uint32_t length,
                 ReadLength readLength) {
  // pos never passes length, so each length - pos is the exact number of bytes left. Only a value
  // ending exactly at the end of the input gives true; empty input gives false.
  uint32_t pos = 0;
  for (;;) {
    if (length - pos < 1)
      return false;
    uint32_t nameLength = data[pos++];
    if (length - pos < nameLength)
      return false;
    string name(reinterpret_cast<char const*>(data + pos), nameLength);
    pos += nameLength;
    uint64_t valueLength;
    if (!readLength(data, length, pos, valueLength) || length - pos < valueLength)
      return false;
    // A name already present, from earlier input or from the record itself, takes the newer value.
    entries[name] = string(reinterpret_cast<char const*>(data + pos), uint32_t(valueLength));
    pos += uint32_t(valueLength);
    if (pos == length)
      return true;
  }
}

}  // namespace

OldMessage::OldMessage() : body_(new Body) {}

// Copy on write: every method that changes entries calls this first, so another holder of the same
// body does not see the change.
void OldMessage::detach() {
  if (body_->refCount() >= 2)
    cloneBody();
}

void OldMessage::cloneBody() {
  ref_ptr<Body> copy(new Body);
  copy->entries = body_->entries;
  body_ = copy;
}

// The pointer leads into the current body; use it before changing the record, since a change may
// replace the value or let the body go.
string const* OldMessage::find(string const& name) const {
  auto it = body_->entries.find(name);
  return it == body_->entries.end() ? nullptr : &it->value;
}

string const* OldMessage::find(char const* name) const {
  return find(string(name));
}

void OldMessage::set(string const& name, string const& value) {
  detach();
  body_->entries[name] = value;
}

bool OldMessage::erase(string const& name) {
  // Looking first spares a shared body from being cloned when there is nothing to erase.
  if (!find(name))
    return false;
  detach();
  body_->entries.erase(name);
  return true;
}

string OldMessage::getString(char const* name, string const& fallback) const {
  string const* v = find(name);
  return v ? *v : fallback;
}

string OldMessage::getBytes(char const* name, string const& fallback) const {
  return getString(name, fallback);
}

// Entries carry no type, so the stored size is the only check the typed getters have. Here exactly
// one byte is accepted, and any nonzero byte reads as true.
bool OldMessage::getBool(char const* name, bool fallback) const {
  string const* v = find(name);
  return v && v->size() == 1 ? (*v)[0] != 0 : fallback;
}

uint32_t OldMessage::getU32(char const* name, uint32_t fallback) const {
  string const* v = find(name);
  // An entry written by setU64 has 8 bytes and so yields the fallback here.
  return v && v->size() == 4 ? loadLe32(v->data()) : fallback;
}

uint64_t OldMessage::getU64(char const* name, uint64_t fallback) const {
  string const* v = find(name);
  return v && v->size() == 8 ? loadLe64(v->data()) : fallback;
}

double OldMessage::getDouble(char const* name, double fallback) const {
  string const* v = find(name);
  if (!v || v->size() != 8)
    return fallback;
  // The double travels as its 64-bit pattern in the layout of setU64, so getU64 on the same name
  // returns the raw bits.
  uint64_t bits = loadLe64(v->data());
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

vector<uint32_t> OldMessage::getU32Vector(char const* name, vector<uint32_t> const& fallback) const {
  string const* v = find(name);
  if (!v)
    return fallback;
  vector<uint32_t> out;
  // One to three bytes left at the end are ignored: a 10-byte value gives two numbers. An empty
  // value gives an empty vector, not the fallback.
  for (uint32_t i = 0; i + 4 <= v->size(); i += 4)
    out.push_back(loadLe32(v->data() + i));
  return out;
}

OldMessage OldMessage::getCompactMessage(char const* name, OldMessage const& fallback) const {
  string const* v = find(name);
  if (!v)
    return fallback;
  OldMessage m;
  // Parsing goes into a separate record, so a damaged value yields the fallback and never a partly
  // read one. An empty value counts as damaged.
  if (!m.unflattenCompact(reinterpret_cast<unsigned char const*>(v->data()), v->size()))
    return fallback;
  return m;
}

vector<OldMessage> OldMessage::getCompactMessageVector(char const* name,
                                                       vector<OldMessage> const& fallback) const {
  string const* v = find(name);
  if (!v)
    return fallback;
  vector<OldMessage> out;
  auto const* p = reinterpret_cast<unsigned char const*>(v->data());
  uint32_t left = v->size();
  // Each element is a 4-byte little-endian length followed by a compact record. A length with
  // nothing behind it could only announce an empty record, which unflattenCompact refuses.
  while (left > 4) {
    uint32_t n = loadLe32(p);
    p += 4;
    left -= 4;
    // Without a valid length the next element cannot be located, so reading stops and the elements
    // found so far are returned.
    if (n > left)
      break;
    OldMessage element;
    // An element that does not parse is left out, but its length still leads to the next one.
    if (element.unflattenCompact(p, n))
      out.push_back(element);
    p += n;
    left -= n;
  }
  return out;
}

void OldMessage::setString(char const* name, string const& value) {
  set(string(name), value);
}
void OldMessage::setBytes(char const* name, string const& value) {
  set(string(name), value);
}
void OldMessage::setBool(char const* name, bool value) {
  set(string(name), string(1, value ? 1 : 0));
}

void OldMessage::setU32(char const* name, uint32_t value) {
  string v;
  putLE(v, value, 4);
  set(string(name), v);
}

void OldMessage::setU64(char const* name, uint64_t value) {
  string v;
  putLE(v, value, 8);
  set(string(name), v);
}

void OldMessage::setDouble(char const* name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  setU64(name, bits);
}

void OldMessage::setU32Vector(char const* name, vector<uint32_t> const& value) {
  string v;
  for (uint32_t x : value)
    putLE(v, x, 4);
  set(string(name), v);
}

void OldMessage::setCompactMessage(char const* name, OldMessage const& value) {
  set(string(name), value.flattenCompact());
}

void OldMessage::setCompactMessageVector(char const* name, vector<OldMessage> const& value) {
  string v;
  for (auto const& m : value) {
    string flat = m.flattenCompact();
    putLE(v, flat.size(), 4);
    v.append(flat);
  }
  set(string(name), v);
}

// Size of the u16 form: each entry adds one name length byte and two value length bytes, so "ab"
// with a 5-byte value takes 10.
uint32_t OldMessage::length() const {
  uint32_t n = 0;
  for (auto const& e : body_->entries)
    n += e.key.size() + e.value.size() + 3;
  return n;
}

uint32_t OldMessage::compactLength() const {
  uint32_t n = 0;
  for (auto const& e : body_->entries)
    n += 1 + e.key.size() + compactSizeOf(e.value.size()) + e.value.size();
  return n;
}

// Returns the bytes written, or -1 when an entry is refused or does not fit; buf may then already
// hold earlier entries.
int OldMessage::flatten(unsigned char* buf, uint32_t capacity) const {
  return writeEntries(body_->entries, buf, capacity, [](string const& name, uint32_t n, unsigned char* head) {
    uint32_t h = nameHeader(name, head);
    if (n > 0xFFFF)
      return 0u;  // the u16 form cannot say more
    // Big-endian here, unlike the little-endian numbers inside values; unflatten reads it the same
    // way.
    storeBe16(head + h, uint16_t(n));
    return h + 2;
  });
}

int OldMessage::flattenCompact(unsigned char* buf, uint32_t capacity) const {
  return writeEntries(body_->entries, buf, capacity, [](string const& name, uint32_t n, unsigned char* head) {
    uint32_t h = nameHeader(name, head);
    // Low 7 bits go first, and the high bit marks that more follow: 300 becomes AC 02. The test
    // comes last so that length 0 still writes its one byte.
    do {
      head[h++] = uint8_t((n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
      n >>= 7;
    } while (n);
    return h;
  });
}

string OldMessage::flattenCompact() const {
  uint32_t n = compactLength();
  string out(n, '\0');
  int written = flattenCompact(reinterpret_cast<unsigned char*>(out.data()), n);
  // One refused entry, such as an overlong name, makes the whole result empty.
  out.resize(written < 0 ? 0 : uint32_t(written));
  return out;
}

bool OldMessage::unflatten(unsigned char const* data, uint32_t length) {
  // Reading adds to the entries already here, and keeps what it added even when it returns false,
  // so the body must be unshared beforehand.
  detach();
  return readEntries(body_->entries, data, length,
                     [](unsigned char const* data, uint32_t length, uint32_t& pos, uint64_t& valueLength) {
                       if (length - pos < 2)
                         return false;
                       valueLength = loadBe16(data + pos);
                       pos += 2;
                       return true;
                     });
}

bool OldMessage::unflattenCompact(unsigned char const* data, uint32_t length) {
  detach();
  return readEntries(body_->entries, data, length,
                     [](unsigned char const* data, uint32_t length, uint32_t& pos, uint64_t& valueLength) {
                       valueLength = 0;
                       for (unsigned i = 0;; ++i) {
                         // Stops at the end of the input, so a length cut in the middle is
                         // refused.
                         if (pos >= length || i == 5)
                           return false;
                         unsigned char b = data[pos++];
                         // The fifth byte contributes its whole value.
                         valueLength |= uint64_t(i == 4 ? b : (b & 0x7F)) << (7 * i);
                         // The fifth byte ends the length whatever its high bit says. Its 8 bits
                         // shifted by 28 can exceed 32 bits, which is why valueLength is 64-bit;
                         // readEntries then rejects a length beyond the input.
                         if (i == 4 || !(b & 0x80))
                           return true;
                       }
                     });
}

bool OldMessage::operator==(OldMessage const& other) const {
  if (body_.get() == other.body_.get())
    return true;
  // Equal sizes let the loop below test only a for the end. Both maps run in name order, so the
  // order of insertion does not matter.
  if (size() != other.size())
    return false;
  auto a = body_->entries.begin();
  auto b = other.body_->entries.begin();
  for (; a != body_->entries.end(); ++a, ++b)
    if (a->key != b->key || a->value != b->value)
      return false;
  return true;
}
