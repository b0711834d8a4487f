// The range kinds: one range of two u32, lists of numbers (unsigned or signed) and lists of
// ranges held as (first, last) pairs in one u32 vector.
#include "common/convert/NumberConvertors.h"

#include "base/Text.h"
#include "common/convert/text/NumberText.h"
#include "runtime/Vector.h"

namespace {

using Words = vector<uint32_t>;

// Turns three u32-based value shapes into text and back: a pair of cells, a vector of numbers, and
// a vector of flattened pairs. The maker functions at the end pick the class and hand over base,
// limits and counts, which then stay fixed. Parsing is left to the shared number-text functions,
// while the classes add limits, defaults and sort order. The pair and number-list kinds have
// isValid as the check to run before fromString, which changes the stored value even when the text
// is refused.
uint32_t const* pair(void const* value) {
  return static_cast<uint32_t const*>(value);
}

class RangeConvertor final : public Convertor {
 public:
  RangeConvertor(int base, uint32_t min, uint32_t max) : base_(base), min_(min), max_(max) {}
  string toString(void const* value) const override {
    return formatRange(pair(value)[0], pair(value)[1], base_);
  }
  // A text that does not parse stores 0 and 0.
  void fromString(void* value, string const& text) const override {
    uint32_t first = 0, last = 0;
    // The limits play no part here: a range that parses is stored even when it lies outside min_
    // and max_, and isValid is what tests them.
    if (!parseRange(text, base_, first, last))
      first = last = 0;
    static_cast<uint32_t*>(value)[0] = first;
    static_cast<uint32_t*>(value)[1] = last;
  }
  bool isValid(string const& text) const override {
    uint32_t first = 0, last = 0;
    // The parse has to come first because the comparisons read what it fills in. Once first <=
    // last holds, one test at each end bounds the whole range. With limits 1 and 100, a parsed 5
    // and 20 passes, 20 and 5 fails on the order, and 5 and 200 fails on max_.
    return parseRange(text, base_, first, last) && first <= last && first >= min_ && last <= max_;
  }
  // The full span counts as not set, which matches what setDefault stores.
  bool isSet(void const* value) const override { return pair(value)[0] != min_ || pair(value)[1] != max_; }
  void setDefault(void* value) const override {
    static_cast<uint32_t*>(value)[0] = min_;
    static_cast<uint32_t*>(value)[1] = max_;
  }
  string typeName() const override { return formatString("%s [%d;%d]", "range in", int(min_), int(max_)); }
  // Strict order by first, then by last: (5,9) comes before (5,12), which comes before (6,0).
  bool compare(void const* a, void const* b) const override {
    if (pair(a)[0] != pair(b)[0])
      return pair(a)[0] < pair(b)[0];
    return pair(a)[1] < pair(b)[1];
  }

 private:
  int base_;
  uint32_t min_;
  uint32_t max_;
};

Words const& words(void const* value) {
  return *static_cast<Words const*>(value);
}

class NumberListConvertor final : public Convertor {
 public:
  NumberListConvertor(bool isSigned, uint32_t minCount, uint32_t maxCount, int base, uint32_t min,
                      uint32_t max)
      : signed_(isSigned), minCount_(minCount), maxCount_(maxCount), base_(base), min_(min), max_(max) {}
  string toString(void const* value) const override {
    string out;
    for (uint32_t w : words(value)) {
      if (!out.empty())
        out.push_back(',');
      // The cells hold bit patterns and signed_ decides how they are read: 0xFFFFFFFF prints as -1
      // in a signed list and as 4294967295 in an unsigned one.
      out.append(signed_ ? intToString(int32_t(w)) : formatString("%u", w));
    }
    return out;
  }
  // Fills the emptied vector as it reads: a refused text may leave a part of its numbers.
  void fromString(void* value, string const& text) const override {
    Words& out = *static_cast<Words*>(value);
    out.clear();
    (void)parse(text, out);
  }
  bool isValid(string const& text) const override {
    // Checking runs the same parser as fromString, so both accept the same texts; the numbers land
    // in a scratch vector that is dropped.
    Words scratch;
    return parse(text, scratch);
  }
  bool isSet(void const* value) const override { return !words(value).empty(); }
  void setDefault(void* value) const override { static_cast<Words*>(value)->clear(); }
  string typeName() const override {
    return formatString("%s [%u;%u] %s [%u;%u]", "list of numbers in range", min_, max_,
                        "with number of elements in range", minCount_, maxCount_);
  }
  bool compare(void const* a, void const* b) const override {
    Words const& x = words(a);
    Words const& y = words(b);
    for (unsigned i = 0; i < x.size() && i < y.size(); ++i) {
      // The first differing element decides. The casts matter: 0xFFFFFFFF sorts before 1 as a
      // signed -1, but after it when unsigned.
      if (x[i] != y[i])
        return signed_ ? int32_t(x[i]) < int32_t(y[i]) : x[i] < y[i];
    }
    // When one list is the beginning of the other, the shorter comes first: {1,2} before {1,2,0}.
    // Equal lists give false both ways, as a strict order needs.
    return x.size() < y.size();
  }

 private:
  bool parse(string const& text, Words& out) const {
    if (signed_)
      return parseIntList(text, base_, int32_t(min_), int32_t(max_), minCount_, maxCount_, out);
    return parseNumberList(text, base_, min_, max_, minCount_, maxCount_, out);
  }
  bool signed_;
  uint32_t minCount_;
  uint32_t maxCount_;
  int base_;
  uint32_t min_;
  uint32_t max_;
};

// Has no fromString, isValid or setDefault of its own, so those of Convertor apply.
class RangeListConvertor final : public Convertor {
 public:
  explicit RangeListConvertor(int base) : base_(base) {}
  string toString(void const* value) const override {
    Words const& w = words(value);
    string out;
    // Steps over whole pairs, and the i + 1 test keeps an odd last word from being read as half a
    // pair. A range of one number is written without a dash: {1,1,5,9} in base 10 gives "1,5-9".
    for (unsigned i = 0; i + 1 < w.size(); i += 2) {
      if (i)
        out.push_back(',');
      out.append(formatUnsigned(w[i], base_));
      if (w[i + 1] != w[i]) {
        out.push_back('-');
        out.append(formatUnsigned(w[i + 1], base_));
      }
    }
    return out;
  }
  bool isSet(void const* value) const override { return !words(value).empty(); }
  string typeName() const override { return string("list of ranges"); }
  // Orders by the starts of the ranges, then by the number of pairs; the ends are not compared, so
  // {1,5} and {1,9} rank as equal.
  bool compare(void const* a, void const* b) const override {
    Words const& x = words(a);
    Words const& y = words(b);
    unsigned nx = x.size() / 2, ny = y.size() / 2;
    for (unsigned i = 0; i < nx && i < ny; ++i) {
      if (x[2 * i] != y[2 * i])
        return x[2 * i] < y[2 * i];
    }
    return nx < ny;
  }

 private:
  int base_;
};

}  // namespace

IConvertor* newRangeConvertor(int base, uint32_t min, uint32_t max) {
  return new RangeConvertor(base, min, max);
}
IConvertor* newNumberListConvertor(uint32_t minCount, uint32_t maxCount, int base, uint32_t min,
                                   uint32_t max) {
  return new NumberListConvertor(false, minCount, maxCount, base, min, max);
}
IConvertor* newIntListConvertor(uint32_t minCount, uint32_t maxCount, int base, int32_t min, int32_t max) {
  // Negative limits travel as u32 bit patterns and parse casts them back: -10 becomes 0xFFFFFFF6
  // and then -10 again.
  return new NumberListConvertor(true, minCount, maxCount, base, uint32_t(min), uint32_t(max));
}
IConvertor* newRangeListConvertor(int base) {
  return new RangeListConvertor(base);
}
