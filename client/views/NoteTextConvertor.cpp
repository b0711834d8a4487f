// The note text convertor.
#include "client/views/NoteTextConvertor.h"

#include "base/Text.h"
#include "runtime/UtfCodec.h"

namespace {

class CodePointTextConvertor final : public Convertor {
 public:
  CodePointTextConvertor(uint32_t minimum, uint32_t maximum) : min_(minimum), max_(maximum) {}
  string toString(void const* value) const override { return text(value); }
  void fromString(void* value, string const& t) const override { *static_cast<string*>(value) = t; }
  bool isValid(string const& t) const override {
    uint32_t n = countCodePoints(t);
    return min_ <= n && n <= max_;
  }
  bool isSet(void const* value) const override { return !text(value).empty(); }
  void setDefault(void* value) const override { static_cast<string*>(value)->clear(); }
  string typeName() const override {
    return formatString("%s [%d;%d]", "text with number of symbols in range", int(min_), int(max_));
  }
  bool compare(void const* a, void const* b) const override { return text(a) < text(b); }

 private:
  static string const& text(void const* value) { return *static_cast<string const*>(value); }
  uint32_t min_;
  uint32_t max_;
};

}  // namespace

uint32_t countCodePoints(string const& text) {
  auto const* p = reinterpret_cast<unsigned char const*>(text.data());
  auto const* end = p + text.size();
  uint32_t count = 0;
  // The decoder consumes at least one byte per call; a malformed run is one code point.
  while (p < end) {
    (void)utf::decodeUtf8(p, end);
    ++count;
  }
  return count;
}

IConvertor* newCodePointTextConvertor(uint32_t minimum, uint32_t maximum) {
  return new CodePointTextConvertor(minimum, maximum);
}
