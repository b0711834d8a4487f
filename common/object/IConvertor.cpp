// The default operations of IConvertor: a display-only kind that shows nothing.
#include "common/object/IConvertor.h"

#include "base/Dependee.h"
#include "runtime/ByteOrder.h"

string IConvertor::toString(void const*) const {
  return string();
}

void IConvertor::fromString(void*, string const&) const {}

bool IConvertor::isValid(string const&) const {
  return false;
}

bool IConvertor::isSet(void const*) const {
  return true;
}

void IConvertor::setDefault(void*) const {}

bool IConvertor::normalize(string&) const {
  return false;
}

string IConvertor::typeName() const {
  return string("convertor");
}

IDependee* IConvertor::changeEvent() const {
  return nullDependee();
}

bool IConvertor::compare(void const* a, void const* b) const {
  return toString(a) < toString(b);
}

bool IConvertor::orderKey(void const*, OrderKey*) const {
  return false;
}

namespace {

// Up to eight bytes as a little-endian word, zeros after them.
uint64_t wordOf(char const* text, size_t n) {
  if (n >= 8)
    return loadLe64(text);
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i)
    w |= uint64_t(uint8_t(text[i])) << (8 * i);
  return w;
}

// The word with each of its first n bytes flipped in the top bit; `hasZero` notes whether one
// of them became zero.
uint64_t flipped(uint64_t w, size_t n, bool* hasZero) {
  uint64_t taken = n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
  w ^= 0x8080808080808080ull & taken;
  uint64_t v = w | ~taken;  // bytes past the text count as non-zero
  if ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull)
    *hasZero = true;
  return w;
}

}  // namespace

OrderKey OrderKey::ofText(char const* text, size_t length) {
  // Words of the bytes in memory order; the key is their big-endian value.
  size_t first = length < 8 ? length : 8;
  size_t second = length <= 8 ? 0 : length - 8 < 8 ? length - 8 : 8;
  bool hasZero = false;
  uint64_t a = flipped(wordOf(text, first), first, &hasZero);
  uint64_t b = second ? flipped(wordOf(text + 8, second), second, &hasZero) : 0;
  return OrderKey{__builtin_bswap64(a), __builtin_bswap64(b), length < 16 && !hasZero};
}
