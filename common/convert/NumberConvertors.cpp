// The integer, 64-bit, version, fixed-point, metric and real convertor kinds.
#include "common/convert/NumberConvertors.h"

#include <cstdio>

#include "base/Text.h"
#include "base/Version.h"
#include "common/convert/ValueCells.h"
#include "common/convert/text/NumberRead.h"
#include "common/convert/text/NumberText.h"

namespace {

using convert_cells::u32;

// Null stands for a base without a word of its own; typeName then writes the number, as in "7
// base".
char const* baseWord(int base) {
  switch (base) {
    case 2:
      return "binary";
    case 8:
      return "octal";
    case 10:
      return "decimal";
    case 16:
      return "hexadecimal";
    default:
      return nullptr;
  }
}

class IntegerConvertor final : public Convertor {
 public:
  // The default may lie outside the limits: with a range of 1 to 100 and a default of 0, default_
  // stays 0 and serves as the "not set" mark.
  IntegerConvertor(int base, uint32_t min, uint32_t max, uint32_t defaultValue)
      : base_(base), min_(min), max_(max), default_(defaultValue == 0xFFFFFFFFu ? min : defaultValue) {}
  string toString(void const* value) const override {
    uint32_t v = u32(value);
    // Just the default is pulled into the range for display. With limits 1 to 100 and default 0, a
    // stored 0 shows as "1", while a stored 200 shows as "200" and is not disguised.
    if (v == default_)
      v = v < min_ ? min_ : v > max_ ? max_ : v;
    return formatUnsigned(v, base_);
  }
  // The value of the leading digits, also for a text that isValid refuses.
  void fromString(void* value, string const& text) const override {
    *static_cast<uint32_t*>(value) = readUnsigned(text, base_).value;
  }
  bool isValid(string const& text) const override {
    // An overflow is refused rather than taken as the clamped maximum.
    NumberRead r = readUnsigned(text, base_);
    // The end test demands that the number fills the text: "12x" stops at 2 of 3 characters and is
    // refused, although fromString would take the 12.
    return r.end == text.size() && !r.overflow && !negative(text, r) && r.value >= min_ && r.value <= max_;
  }
  bool isSet(void const* value) const override { return u32(value) != default_; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = default_; }
  // Only clamps that cannot get in the way of typing: a min above 9 may still be reached by
  // typing more digits, so such a text is left alone.
  bool normalize(string& text) const override {
    NumberRead r = readUnsigned(text, base_);
    // A negative number lies below the range, not wrapped around above it.
    uint32_t v = negative(text, r) ? 0 : r.value;
    // With a maximum of 100, "250" is replaced by "100". The return value tells the caller that
    // the text was rewritten.
    if (v > max_) {
      text = formatUnsigned(max_, base_);
      return true;
    }
    // With a minimum of 1, "0" becomes "1". With a minimum of 10, "5" stays, since it may be the
    // start of "50".
    if (v < min_ && min_ <= 9) {
      text = formatUnsigned(min_, base_);
      return true;
    }
    return false;
  }
  string typeName() const override {
    char const* word = baseWord(base_);
    string base = word ? string(word) : formatString("%d base", base_);
    return formatString("%s %s [%d;%d]", base.c_str(), "number in range", int(min_), int(max_));
  }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
  // Gives the same order as compare, as both use the unsigned value.
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofNumber(u32(value));
    return true;
  }

 private:
  // The reader takes a minus sign as strtoul does, wrapping the number around ("-5" reads as
  // 4294967291, "-4294967295" as 1): such a text named a value far above the range or one inside
  // it, where the field holds no negative numbers at all.
  static bool negative(string const& text, NumberRead const& r) {
    // Without a number there is nothing to judge, and a zero value lets "-0" pass as plain 0.
    if (r.end == 0 || r.value == 0)
      return false;
    for (char c : text) {
      // Skips the blank and the characters from tab to carriage return, the white space strtoul
      // skips too. The first other character decides, so "  -5" is negative and "+5" is not.
      if (c != ' ' && (c < '\t' || c > '\r'))
        return c == '-';
    }
    return false;
  }

  int base_;
  uint32_t min_;
  uint32_t max_;
  uint32_t default_;
};

class IntRangeConvertor final : public Convertor {
 public:
  // INT32_MAX is taken by the "use min" meaning, so it cannot be asked for as a real default.
  IntRangeConvertor(int32_t min, int32_t max, int32_t defaultValue)
      : min_(min), max_(max), default_(defaultValue == INT32_MAX ? min : defaultValue) {}
  string toString(void const* value) const override {
    int32_t v = i32(value);
    // As in IntegerConvertor, other values outside the range are shown unchanged. With limits -5
    // to 5 and default 10, a stored 10 reads "5".
    if (v == default_)
      v = v < min_ ? min_ : v > max_ ? max_ : v;
    return intToString(v);
  }
  void fromString(void* value, string const& text) const override {
    *static_cast<uint32_t*>(value) = readSigned(text, 10).value;
  }
  bool isValid(string const& text) const override {
    NumberRead r = readSigned(text, 10);
    // The reader's value is turned back into a signed number before the comparison: the word
    // 0xFFFFFFFB is -5 and is measured against the limits as such.
    return r.end == text.size() && !r.overflow && int32_t(r.value) >= min_ && int32_t(r.value) <= max_;
  }
  bool isSet(void const* value) const override { return i32(value) != default_; }
  void setDefault(void* value) const override { *static_cast<int32_t*>(value) = default_; }
  string typeName() const override { return formatString("%s [%d;%d]", "integer in range", min_, max_); }
  bool compare(void const* a, void const* b) const override { return i32(a) < i32(b); }
  // The sign bit flipped: the most negative value becomes 0.
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofNumber(uint32_t(i32(value)) ^ 0x80000000u);
    return true;
  }

 private:
  static int32_t i32(void const* value) { return *static_cast<int32_t const*>(value); }
  int32_t min_;
  int32_t max_;
  int32_t default_;
};

uint64_t u64(void const* value) {
  return *static_cast<uint64_t const*>(value);
}

class U64Convertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    // The cast makes the argument fit %llu on platforms where uint64_t is a different type, such
    // as unsigned long.
    return formatString("%llu", static_cast<unsigned long long>(u64(value)));
  }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    // The parse result goes through a local, so the field is written after success and not before.
    uint64_t v = 0;
    if (parseU64(text, v))
      *static_cast<uint64_t*>(value) = v;
  }
  bool isValid(string const& text) const override {
    uint64_t v = 0;
    return parseU64(text, v);
  }
  bool isSet(void const* value) const override { return u64(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint64_t*>(value) = 0; }
  string typeName() const override { return string("number"); }
  bool compare(void const* a, void const* b) const override { return u64(a) < u64(b); }
  bool orderKey(void const* value, OrderKey* key) const override {
    *key = OrderKey::ofNumber(u64(value));
    return true;
  }
};

// Zero stands for "no version" throughout: it shows as an empty text, counts as not set, and is
// the parse result that isValid refuses. Unlike the 64-bit kind, fromString stores that zero too,
// so a refused text clears the field.
class VersionConvertor final : public Convertor {
 public:
  string toString(void const* value) const override {
    return u32(value) ? versionToString(u32(value)) : string();
  }
  void fromString(void* value, string const& text) const override {
    *static_cast<uint32_t*>(value) = parseVersion(text);
  }
  bool isValid(string const& text) const override { return parseVersion(text) != 0; }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("version"); }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
};

// Text and value are related by divisor_, which formatting and parsing must share for a text to
// read back as the same number. isSet and setDefault are not overridden, so the base class decides
// them.
class FixedPointConvertor final : public Convertor {
 public:
  explicit FixedPointConvertor(uint32_t divisor) : divisor_(divisor) {}
  string toString(void const* value) const override { return formatFixedPoint(u32(value), divisor_); }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    uint32_t v = 0;
    if (parseFixedPoint(text, divisor_, v))
      *static_cast<uint32_t*>(value) = v;
  }
  bool isValid(string const& text) const override {
    uint32_t v = 0;
    return parseFixedPoint(text, divisor_, v);
  }
  string typeName() const override { return string("fixed point decimal"); }
  // The stored words, unsigned, as the kind has always sorted (negative values sort last).
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }

 private:
  uint32_t divisor_;
};

double real(void const* value) {
  return *static_cast<double const*>(value);
}

// The three real kinds differ in their text and in how many items the scan must read.
class RealConvertor final : public Convertor {
 public:
  // The form picks the output in toString; number and scaled share the type name "real number".
  enum Form { plain, number, scaled };
  explicit RealConvertor(Form form) : form_(form) {}
  string toString(void const* value) const override {
    switch (form_) {
      case plain:
        // Ten significant digits hide binary rounding noise, so 0.1 shows as "0.1". They do not
        // carry the full precision: a third shows as 0.3333333333 and reads back slightly
        // different.
        return formatString("%.10g", real(value));
      case number:
        return formatReal(real(value));
      default:
        return formatScaled(real(value), 6);
    }
  }
  void fromString(void* value, string const& text) const override {
    double d = 0;
    // A failed scan leaves the stored number alone.
    if (scan(text, d))
      *static_cast<double*>(value) = d;
  }
  bool isValid(string const& text) const override {
    double d = 0;
    return scan(text, d);
  }
  // Negative zero equals 0.0 and counts as not set, while a NaN equals nothing and counts as set.
  bool isSet(void const* value) const override { return !(real(value) == 0.0); }
  void setDefault(void* value) const override { *static_cast<double*>(value) = 0.0; }
  string typeName() const override { return string(form_ == plain ? "number" : "real number"); }
  bool compare(void const* a, void const* b) const override { return real(a) < real(b); }

 private:
  bool scan(string const& text, double& d) const {
    // sscanf returns the number of items read: 1 for a number, 0 for other text and EOF for an
    // empty one. Text after the number does not matter, so "1.5 m" reads as 1.5.
    return std::sscanf(text.c_str(), form_ == plain ? "%lg" : "%lG", &d) == 1;
  }
  Form form_;
};

}  // namespace

string MetricNumberConvertor::toString(void const* value) const {
  return formatMetricNumber(u32(value));
}
// Stores what parses without looking at min_ and max_. A caller that wants the limits kept must
// ask isValid first.
void MetricNumberConvertor::fromString(void* value, string const& text) const {
  uint32_t v = 0;
  if (parseMetricNumber(text, v))
    *static_cast<uint32_t*>(value) = v;
}
bool MetricNumberConvertor::isValid(string const& text) const {
  uint32_t v = 0;
  // The limits are compared after a successful parse, when v holds the number and not its initial
  // 0.
  return parseMetricNumber(text, v) && v >= min_ && v <= max_;
}
bool MetricNumberConvertor::isSet(void const* value) const {
  return u32(value) != 0;
}
void MetricNumberConvertor::setDefault(void* value) const {
  *static_cast<uint32_t*>(value) = 0;
}
// An upper limit leads to the range form, a lower limit alone to "greater then", and no limits to
// "number". With min_ 5 and no maximum the text names 4; the test for a nonzero min_ keeps min_ -
// 1 from wrapping around.
string MetricNumberConvertor::typeName() const {
  if (min_ != 0 && max_ == 0xFFFFFFFFu)
    return formatString("number greater then %d", int(min_ - 1));
  if (max_ != 0xFFFFFFFFu)
    return formatString("number in range [%d;%d]", int(min_), int(max_));
  return string("number");
}
bool MetricNumberConvertor::compare(void const* a, void const* b) const {
  return u32(a) < u32(b);
}
// Each step includes its own bound: 1000 gives 1000, and 1001 gives 1000000. Above 1000000000 the
// next power, 10000000000, does not fit 32 bits, so the largest value takes its place.
uint32_t MetricNumberConvertor::scaleCeiling(uint32_t value) const {
  if (value <= 1000)
    return 1000;
  if (value <= 1000000)
    return 1000000;
  if (value <= 1000000000)
    return 1000000000;
  return 0xFFFFFFFFu;
}
// The bounds must stay equal to those of scaleCeiling, so that a chart's label belongs to its
// scale: 1500 gives "1M" here and 1000000 there.
string MetricNumberConvertor::scaleLabel(uint32_t value) const {
  if (value <= 1000)
    return string("1k");
  if (value <= 1000000)
    return string("1M");
  if (value <= 1000000000)
    return string("1G");
  return string("10G");
}

// The classes in the unnamed namespace can be reached from other files through these makers alone.
// The new object has count 0, so the caller has to put it in a reference.
IConvertor* newIntegerConvertor(int base, uint32_t min, uint32_t max, uint32_t defaultValue) {
  return new IntegerConvertor(base, min, max, defaultValue);
}
IConvertor* newIntRangeConvertor(int32_t min, int32_t max, int32_t defaultValue) {
  return new IntRangeConvertor(min, max, defaultValue);
}
IConvertor* newU64Convertor() {
  return new U64Convertor;
}
IConvertor* newVersionConvertor() {
  return new VersionConvertor;
}
IConvertor* newFixedPointConvertor(uint32_t divisor) {
  return new FixedPointConvertor(divisor);
}
// The one kind whose class is public, so callers may also construct it directly to use the scale
// methods, which IConvertor pointers do not show here.
IConvertor* newMetricNumberConvertor(uint32_t min, uint32_t max) {
  return new MetricNumberConvertor(min, max);
}
// One class serves all three real makers, and the form given here fixes its text for life.
IConvertor* newRealConvertor() {
  return new RealConvertor(RealConvertor::plain);
}
IConvertor* newRealNumberConvertor() {
  return new RealConvertor(RealConvertor::number);
}
IConvertor* newScaledRealConvertor() {
  return new RealConvertor(RealConvertor::scaled);
}
