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

OrderKey OrderKey::ofText(char const* text, size_t length) {
  unsigned char bytes[16] = {};
  size_t taken = length < sizeof bytes ? length : sizeof bytes;
  bool whole = length < sizeof bytes;
  for (size_t i = 0; i < taken; ++i) {
    bytes[i] = uint8_t(uint8_t(text[i]) ^ 0x80);
    if (bytes[i] == 0)
      whole = false;
  }
  return OrderKey{loadBe64(bytes), loadBe64(bytes + 8), whole};
}
