// The transmit speed convertor of the bandwidth test window.
#include "client/tools/TxSpeedConvertor.h"

#include "base/Text.h"

namespace {

// Turns a u32 speed behind an untyped pointer into text and back. Typed text goes through
// parseTxSpeed both when it is checked and when it is stored, so text that isValid refuses also
// leaves the stored speed as it was. Zero means both "unlimited" and not set.
class TxSpeedConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    uint32_t speed = *static_cast<uint32_t const*>(value);
    if (speed == 0)
      return "unlimited";
    // Millions come first because a whole million is also a whole thousand: 2000000 gives "2M",
    // 1500000 gives "1500k" and 1500 stays "1500".
    if (speed % 1000000 == 0)
      return formatString("%uM", speed / 1000000);
    if (speed % 1000 == 0)
      return formatString("%uk", speed / 1000);
    return formatString("%u", speed);
  }
  void fromString(void* value, string const& text) const override {
    uint32_t speed = 0;
    if (parseTxSpeed(text, &speed))
      *static_cast<uint32_t*>(value) = speed;
  }
  bool isValid(string const& text) const override {
    uint32_t speed = 0;
    return parseTxSpeed(text, &speed);
  }
  bool isSet(void const* value) const override { return *static_cast<uint32_t const*>(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return "speed"; }
  bool compare(void const* a, void const* b) const override {
    return *static_cast<uint32_t const*>(a) < *static_cast<uint32_t const*>(b);
  }
};

}  // namespace

bool parseTxSpeed(string const& text, uint32_t* speed) {
  uint32_t i = 0;
  uint32_t end = text.size();
  while (i < end && text[i] == ' ')
    ++i;
  while (end > i && text[end - 1] == ' ')
    --end;
  if (string(text.c_str() + i, end - i) == "unlimited") {
    *speed = 0;
    return true;
  }
  uint64_t number = 0;
  uint32_t digits = 0;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    number = number * 10 + uint64_t(text[i] - '0');
    // Checking after each digit keeps the number within 32 bits, so neither a long run of digits
    // nor the later product with the factor can wrap 64 bits.
    if (number > 0xFFFFFFFFull)
      return false;
  }
  if (digits == 0)
    return false;
  uint64_t factor = 1;
  if (i < end && (text[i] == 'k' || text[i] == 'K')) {
    factor = 1000;
    ++i;
  } else if (i < end && (text[i] == 'm' || text[i] == 'M')) {
    factor = 1000000;
    ++i;
  }
  // Anything left after the suffix is refused, as in "10 M"; "4294M" passes, while "4295M" exceeds
  // 32 bits.
  if (i != end || number * factor > 0xFFFFFFFFull)
    return false;
  *speed = uint32_t(number * factor);
  return true;
}

IConvertor* newTxSpeedConvertor() {
  return new TxSpeedConvertor;
}
