// The flag, id, byte-block and colour convertor kinds of ValueConvertors.h.
#include "common/object/ValueConvertors.h"

#include <cstring>
#include <utility>

#include "base/Text.h"
#include "common/object/EscapeText.h"
#include "runtime/Vector.h"

namespace {

// Turns flags, ids, byte blocks and colours into text and back, each class reading the member
// through an untyped pointer that must address the type it expects. Hex texts are decoded into a
// temporary, which reaches the member only once the whole text has passed. The flag and id kinds
// behave differently: a text they don't recognise still overwrites the member, with false or with
// the none id. Callers that must keep the old value therefore check isValid first.
uint32_t u32(void const* value) {
  return *static_cast<uint32_t const*>(value);
}

class BoolConvertor final : public Convertor {
 public:
  BoolConvertor(char const* trueText, char const* falseText) : true_(trueText), false_(falseText) {}
  // Reads the flag as a byte, so any nonzero value counts as true.
  string toString(void const* value) const override {
    return *static_cast<uint8_t const*>(value) ? true_ : false_;
  }
  void fromString(void* value, string const& text) const override {
    *static_cast<bool*>(value) = text == true_;
  }
  // The match is exact, case included: with the texts "no" and "yes", "Yes" is refused.
  bool isValid(string const& text) const override { return text == true_ || text == false_; }
  string typeName() const override { return string("boolean"); }
  // False orders before true; two nonzero bytes such as 1 and 2 rank as equal.
  bool compare(void const* a, void const* b) const override {
    return !*static_cast<uint8_t const*>(a) && *static_cast<uint8_t const*>(b);
  }

 private:
  string true_;
  string false_;
};

// A decimal id: the whole text must be digits and fit 32 bits, so "12a" or "-1" are refused
// rather than read in part.
bool scanUnsigned(string const& text, uint32_t& out) {
  // Ten digits are enough for the largest 32-bit number, 4294967295, and keep the 64-bit sum below
  // from overflowing. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + uint64_t(c - '0');
  }
  // The text 4294967296 has ten digits and is stopped here; the cast alone would turn it into 0.
  // The result is written only on success.
  if (v > 0xFFFFFFFFu)
    return false;
  out = uint32_t(v);
  return true;
}

class IdConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    return u32(value) == 0xFFFFFFFFu ? string("badid") : formatString("%u", u32(value));
  }
  void fromString(void* value, string const& text) const override {
    // The text "badid" skips the scan and keeps this preset. 4294967295 scans as a number but is
    // the same none value, so it shows as "badid" afterwards.
    uint32_t v = 0xFFFFFFFFu;
    if (text != "badid" && !scanUnsigned(text, v))
      v = 0xFFFFFFFFu;
    *static_cast<uint32_t*>(value) = v;
  }
  bool isValid(string const& text) const override {
    uint32_t v;
    return text == "badid" || scanUnsigned(text, v);
  }
  bool isSet(void const* value) const override { return u32(value) != 0xFFFFFFFFu; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0xFFFFFFFFu; }
  string typeName() const override { return string("id"); }
  // The none id is the largest number, so objects without an id order last.
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofNumber(u32(value));
    return true;
  }
};

using Bytes = vector<uint8_t>;

class RawConvertor final : public Convertor {
 public:
  string toString(void const* value) const override { return formatHex(*static_cast<Bytes const*>(value)); }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    Bytes parsed;
    if (parseHex(text, parsed))
      *static_cast<Bytes*>(value) = std::move(parsed);
  }
  bool isValid(string const& text) const override {
    Bytes parsed;
    return parseHex(text, parsed);
  }
  bool isSet(void const* value) const override { return !static_cast<Bytes const*>(value)->empty(); }
  void setDefault(void* value) const override { static_cast<Bytes*>(value)->clear(); }
  string typeName() const override { return string("raw"); }
  // Byte-wise; a proper prefix orders first.
  bool compare(void const* a, void const* b) const override {
    Bytes const& x = *static_cast<Bytes const*>(a);
    Bytes const& y = *static_cast<Bytes const*>(b);
    // Only the common length is compared first, and an empty block skips memcmp because its data
    // pointer may be null. Bytes 01 02 against 01 02 00 tie over two bytes, so the shorter orders
    // first; 02 against 01 FF is decided by the first byte.
    unsigned n = x.size() < y.size() ? x.size() : y.size();
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
    return c < 0 || (c == 0 && x.size() < y.size());
  }
};

class HexDataConvertor final : public Convertor {
 public:
  // The value is the block itself, not a vector, so the length must not exceed the member's size:
  // reading, storing and comparing all touch that many bytes.
  explicit HexDataConvertor(uint32_t length) : length_(length) {}
  string toString(void const* value) const override {
    return formatHex(static_cast<uint8_t const*>(value), length_);
  }
  // Only a text of exactly length bytes is stored; anything else leaves the block unchanged.
  void fromString(void* value, string const& text) const override {
    Bytes parsed;
    // The last test skips the copy for a zero length, where the parsed data pointer may be null.
    if (parseHex(text, parsed) && parsed.size() == length_ && length_)
      std::memcpy(value, parsed.data(), length_);
  }
  bool isValid(string const& text) const override {
    Bytes parsed;
    return parseHex(text, parsed) && parsed.size() == length_;
  }
  string typeName() const override { return string("hex data"); }
  bool compare(void const* a, void const* b) const override { return std::memcmp(a, b, length_) < 0; }

 private:
  uint32_t length_;
};

class ColorConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    uint32_t c = u32(value);
    // Red sits in the lowest byte and comes first in the text: 0x00332211 gives the bytes 11, 22,
    // 33. The top byte isn't shown.
    uint8_t rgb[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
    return formatHex(rgb, 3);
  }
  // Only three bytes are stored; anything else leaves the colour unchanged.
  void fromString(void* value, string const& text) const override {
    // Reverses toString: 11, 22, 33 become 0x11, 0x2200 and 0x330000, joined to 0x00332211. The
    // top byte ends up zero whatever it held before.
    Bytes parsed;
    if (parseHex(text, parsed) && parsed.size() == 3)
      *static_cast<uint32_t*>(value) = parsed[0] | parsed[1] << 8 | uint32_t(parsed[2]) << 16;
  }
  bool isValid(string const& text) const override {
    Bytes parsed;
    return parseHex(text, parsed) && parsed.size() == 3;
  }
  string typeName() const override { return string("color hex data"); }
  // Orders by the packed number, in which blue weighs most: full red, 0x000000FF, comes before the
  // faintest blue, 0x00010000.
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
};

}  // namespace

IConvertor* newBoolConvertor(char const* trueText, char const* falseText) {
  return new BoolConvertor(trueText, falseText);
}
// Shows the flag inverted: true reads "no" and false reads "yes", and parsing follows the same
// mapping.
IConvertor* newNoYesConvertor() {
  return new BoolConvertor("no", "yes");
}
IConvertor* newMarkConvertor() {
  return new BoolConvertor("!", "");
}
IConvertor* newIdConvertor() {
  return new IdConvertor;
}
IConvertor* newRawConvertor() {
  return new RawConvertor;
}
IConvertor* newHexDataConvertor(uint32_t length) {
  return new HexDataConvertor(length);
}
IConvertor* newColorConvertor() {
  return new ColorConvertor;
}
