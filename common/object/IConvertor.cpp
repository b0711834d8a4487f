// The default operations of IConvertor: a display-only kind that shows nothing.
#include "common/object/IConvertor.h"

#include "base/Dependee.h"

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
