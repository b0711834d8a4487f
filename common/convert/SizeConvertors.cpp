// The display-only number kinds: bit rates, byte sizes and grouped decimals, 32 and 64 bits.
#include "common/convert/NumberConvertors.h"
#include "common/convert/text/NumberText.h"

namespace {

// Formats unsigned counters for display, reading the cell through one typed load and passing it to
// the matching number-text function. The shared base supplies the "is set" test and the order, so
// the concrete kinds add a text and, for some, a type name. The width is fixed by the maker that
// is called, and must match the width of the cell the value points to.
template <class T>
T load(void const* value) {
  return *static_cast<T const*>(value);
}

// The shared part: set when not 0, unsigned order, nothing to parse.
template <class T>
class DisplayNumber : public Convertor {
 public:
  bool isSet(void const* value) const override { return load<T>(value) != 0; }
  bool compare(void const* a, void const* b) const override { return load<T>(a) < load<T>(b); }
};

template <class T>
class BitrateConvertor final : public DisplayNumber<T> {
 public:
  // Going through double keeps integers exact up to 2^53; larger 64-bit rates are rounded before
  // they are formatted.
  string toString(void const* value) const override { return formatBitrate(double(load<T>(value))); }
  string typeName() const override { return string("bitrate"); }
};

class ByteSizeConvertor final : public DisplayNumber<uint32_t> {
 public:
  string toString(void const* value) const override { return formatByteSize(load<uint32_t>(value)); }
  string typeName() const override { return string("bytes"); }
};

// Keeps the interface's "convertor" description, as the 64-bit kind always has.
class ByteSize64Convertor final : public DisplayNumber<uint64_t> {
 public:
  string toString(void const* value) const override { return formatByteSize64(load<uint64_t>(value)); }
};

template <class T>
class GroupedDecimalConvertor final : public DisplayNumber<T> {
 public:
  string toString(void const* value) const override {
    // The choice is made at compile time from the cell width, so a 64-bit value is not narrowed by
    // the 32-bit formatter.
    if constexpr (sizeof(T) == 4)
      return formatGroupedDecimal(load<T>(value));
    else
      return formatGroupedDecimal64(load<T>(value));
  }
  string typeName() const override { return string("decimal"); }
};

}  // namespace

IConvertor* newGroupedDecimalConvertor() {
  return new GroupedDecimalConvertor<uint32_t>;
}
IConvertor* newGroupedDecimal64Convertor() {
  // This kind reads eight bytes, so it must not be given a 32-bit cell.
  return new GroupedDecimalConvertor<uint64_t>;
}
IConvertor* newBitrateConvertor() {
  return new BitrateConvertor<uint32_t>;
}
IConvertor* newBitrate64Convertor() {
  return new BitrateConvertor<uint64_t>;
}
IConvertor* newByteSizeConvertor() {
  return new ByteSizeConvertor;
}
IConvertor* newByteSize64Convertor() {
  return new ByteSize64Convertor;
}
