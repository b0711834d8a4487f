// The note text convertor.
#include "client/views/NoteTextConvertor.h"

#include "base/RefPtr.h"
#include "base/Text.h"
#include "common/convert/ServerSettings.h"
#include "common/convert/text/TimeText.h"
#include "runtime/UtfCodec.h"

namespace {

// Converts a note's two editable fields between memory and text: a string whose length is limited
// in code points, and a u32 time worded on the server's clock. Both convertors take untyped
// pointers, so the caller must bind the first to a string and the second to a u32. isValid()
// judges a text without touching the value; fromString() writes it.
class CodePointTextConvertor final : public Convertor {
 public:
  CodePointTextConvertor(uint32_t minimum, uint32_t maximum) : min_(minimum), max_(maximum) {}
  string toString(void const* value) const override { return text(value); }
  // Stores the text with no range check, so the limit holds only if isValid() was asked first.
  void fromString(void* value, string const& t) const override { *static_cast<string*>(value) = t; }
  bool isValid(string const& t) const override {
    // Both ends are allowed: with a range of 0 to 5, five two-byte letters take 10 bytes but count
    // 5 and pass.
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

class ServerDateTimeEditConvertor final : public Convertor {
 public:
  explicit ServerDateTimeEditConvertor(IServerSettings* settings) : settings_(settings) {}
  // Always the whole date: a text shortened to today's clock would not read back.
  string toString(void const* value) const override {
    return formatDateTime(settings_->toServerLocalTime(time(value)), 0);
  }
  void fromString(void* value, string const& text) const override {
    uint32_t local = 0;
    // A text that does not parse leaves the old time in place.
    if (parseDateTime(text, local))
      *static_cast<uint32_t*>(value) = settings_->fromServerLocalTime(local);
  }
  bool isValid(string const& text) const override {
    uint32_t local = 0;
    return parseDateTime(text, local);
  }
  // A time of 0 counts as unset, which is what setDefault() writes.
  bool isSet(void const* value) const override { return time(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("date"); }
  bool compare(void const* a, void const* b) const override { return time(a) < time(b); }

 private:
  static uint32_t time(void const* value) { return *static_cast<uint32_t const*>(value); }
  // Held for the convertor's whole life, since both directions of the conversion call it.
  ref_ptr<IServerSettings> settings_;
};

}  // namespace

IConvertor* newServerDateTimeEditConvertor(IServerSettings* settings) {
  return new ServerDateTimeEditConvertor(settings);
}

uint32_t countCodePoints(string const& text) {
  auto const* p = reinterpret_cast<unsigned char const*>(text.data());
  auto const* end = p + text.size();
  // The bytes 41 C3 A9 take two rounds, one byte and then two, and give 2; an empty text gives 0.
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
