// Number convertor kinds: the documented examples and the asymmetries between what fromString
// stores and what isValid accepts.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "TextValues.h"
#include "base/RefPtr.h"
#include "common/convert/NumberConvertors.h"
#include "runtime/Vector.h"

namespace {

using testing_text::str;

// The value is taken by copy so that a literal has an address to pass to toString. Only that
// address is passed, so T must be the type the convertor keeps: callers write 0u or uint64_t(...)
// rather than a plain int.
template <class T>
std::string show(IConvertor* c, T value) {
  return str(c->toString(&value));
}

TEST(NumberConvertor, Integer) {
  // The arguments are the base, the minimum, the maximum and the default.
  ref_ptr<IConvertor> field = newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(show(field.get(), 0u), "0");
  // The limits are printed as signed numbers, so the maximum 0xFFFFFFFF appears as -1.
  EXPECT_EQ(str(field->typeName()), "decimal number in range [0;-1]");
  // An empty text reads as zero, which lies inside a range that starts at 0. The next test refuses
  // the same text when the minimum is 1.
  EXPECT_TRUE(field->isValid(string("")));
  EXPECT_FALSE(field->isValid(string("12 ")));
  EXPECT_TRUE(field->isValid(string("4294967295")));
  // strtoul clamps an overflow to the maximum; the text is refused all the same.
  EXPECT_FALSE(field->isValid(string("4294967296")));
}

TEST(NumberConvertor, IntegerLimitsDefaultAndNormalize) {
  ref_ptr<IConvertor> c = newIntegerConvertor(10, 1, 100, 5);
  EXPECT_EQ(show(c.get(), 5u), "5");
  // A value equal to the default counts as not set. The temporary array lives until the end of the
  // whole expression, so the pointer stays valid during the call.
  EXPECT_FALSE(c->isSet(std::array<uint32_t, 1>{5}.data()));
  uint32_t v = 0;
  c->setDefault(&v);
  EXPECT_EQ(v, 5u);
  struct Case {
    char const* text;
    bool changed;
    char const* after;
  } const cases[] = {{"250", true, "100"}, {"0", true, "1"},  {"50", false, "50"},
                     {"", true, "1"},      {"-5", true, "1"}, {" -250", true, "1"}};
  // normalize returns true only when it rewrote the text. With the range [1;100], 250 comes down
  // to 100, while 0, the empty text and the negative numbers go up to 1.
  for (auto const& k : cases) {
    string t(k.text);
    EXPECT_EQ(c->normalize(t), k.changed) << k.text;
    EXPECT_EQ(str(t), k.after) << k.text;
  }
  // A false return does not mean the text is in range: 3 lies below the minimum of 10 and still
  // stays as typed.
  ref_ptr<IConvertor> min10 = newIntegerConvertor(10, 10, 100, 0xFFFFFFFF);
  string three("3");
  EXPECT_FALSE(min10->normalize(three));
  EXPECT_EQ(str(three), "3");
  // A negative number is below every range: refused, and never corrected up to the maximum.
  string minusFive("-5");
  EXPECT_FALSE(min10->normalize(minusFive));
  EXPECT_EQ(str(minusFive), "-5");
  ref_ptr<IConvertor> whole = newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
  ref_ptr<IConvertor> percent = newIntegerConvertor(10, 0, 100, 0xFFFFFFFF);
  // The sign has to be looked at before the value. In 32 bits -5 wraps to 4294967291, -4294967295
  // to 1 and -4294967296 to 0, so a check of the wrapped number alone would let some of them into
  // both ranges. The last text has a blank before its sign.
  for (char const* text : {"-5", "-4294967295", "-4294967296", " -1"}) {
    EXPECT_FALSE(whole->isValid(string(text))) << text;
    EXPECT_FALSE(percent->isValid(string(text))) << text;
  }
  EXPECT_TRUE(percent->isValid(string("-0"))) << "minus zero is zero";
  // A default outside the limits shows clamped; other values show as they are.
  ref_ptr<IConvertor> outside = newIntegerConvertor(10, 10, 20, 5);
  EXPECT_EQ(show(outside.get(), 5u), "10");
  EXPECT_EQ(show(outside.get(), 7u), "7");

  EXPECT_FALSE(c->isValid(string("")));
  EXPECT_FALSE(c->isValid(string("12 ")));
  EXPECT_TRUE(c->isValid(string("12")));
  // fromString stores the leading digits even of a refused text.
  uint32_t stored = 0;
  c->fromString(&stored, string("42abc"));
  EXPECT_EQ(stored, 42u);

  ref_ptr<IConvertor> binary = newIntegerConvertor(2, 0, 0xFFFFFFFF, 0xFFFFFFFF);
  // Zero has no digits in base 2, while the decimal convertor shows it as "0".
  EXPECT_EQ(show(binary.get(), 0u), "");
  EXPECT_EQ(show(binary.get(), 5u), "101");
  EXPECT_EQ(str(binary->typeName()), "binary number in range [0;-1]");
  ref_ptr<IConvertor> base7 = newIntegerConvertor(7, 0, 6, 0);
  EXPECT_EQ(str(base7->typeName()), "7 base number in range [0;6]");
  ref_ptr<IConvertor> hex = newIntegerConvertor(16, 0, 0xFFFF, 0);
  EXPECT_TRUE(hex->isValid(string("0xff")));
  // In base 16 this is 65536, one more than the maximum 0xFFFF.
  EXPECT_FALSE(hex->isValid(string("10000")));
}

TEST(NumberConvertor, IntRangeU64AndVersion) {
  ref_ptr<IConvertor> r = newIntRangeConvertor(-10, 10, INT_MAX);
  int32_t v = -10;
  // The minimum counts as not set here, although the third argument is INT_MAX.
  EXPECT_FALSE(r->isSet(&v));
  EXPECT_TRUE(r->isValid(string("-3")));
  EXPECT_FALSE(r->isValid(string("11")));
  EXPECT_EQ(str(r->typeName()), "integer in range [-10;10]");
  int32_t a = -5, b = 3;
  // compare tells whether the first value is less, and it must do so signed: as an unsigned number
  // -5 would be 4294967291 and come after 3.
  EXPECT_TRUE(r->compare(&a, &b));

  ref_ptr<IConvertor> u = newU64Convertor();
  // The starting value 99 tells a stored zero from a member left alone: "000" stores 0, "abc"
  // stores nothing.
  uint64_t x = 99;
  u->fromString(&x, string("000"));
  EXPECT_EQ(x, 0u);
  x = 99;
  u->fromString(&x, string("abc"));
  EXPECT_EQ(x, 99u);
  EXPECT_FALSE(u->isValid(string("")));
  // Unlike the 32-bit convertor, which refuses "12 ", this one accepts a text with other
  // characters after the digits.
  EXPECT_TRUE(u->isValid(string("12ab")));
  x = 18446744073709551615ull;
  EXPECT_EQ(str(u->toString(&x)), "18446744073709551615");

  ref_ptr<IConvertor> version = newVersionConvertor();
  uint32_t packed = 0;
  // A packed value of zero stands for no version and shows as an empty text.
  EXPECT_EQ(str(version->toString(&packed)), "");
  version->fromString(&packed, string("6.43"));
  EXPECT_NE(packed, 0u);
  EXPECT_EQ(str(version->toString(&packed)), "6.43");
  EXPECT_FALSE(version->isValid(string("x")));
}

TEST(NumberConvertor, FixedPointMetricAndReals) {
  ref_ptr<IConvertor> f = newFixedPointConvertor(100);
  EXPECT_EQ(show(f.get(), 12345u), "123.45");
  // The value is read as signed. Since -5 / 100 has a whole part of 0, which carries no sign, the
  // minus must be written separately.
  EXPECT_EQ(show(f.get(), uint32_t(-5)), "-0.05");
  uint32_t v = 7;
  // A comma is no decimal point: the text is refused and the member keeps its 7.
  f->fromString(&v, string("1,5"));
  EXPECT_EQ(v, 7u);
  f->fromString(&v, string("-0.5"));
  EXPECT_EQ(int32_t(v), -50);
  EXPECT_TRUE(f->isSet(&v));

  ref_ptr<IConvertor> m = newMetricNumberConvertor(1, 0xFFFFFFFF);
  EXPECT_FALSE(m->isValid(string("0")));
  EXPECT_TRUE(m->isValid(string("5K")));
  EXPECT_FALSE(m->isValid(string("5KB")));
  // The name depends on which limits matter: a minimum of 1 without an upper limit, a range with
  // both, or neither.
  EXPECT_EQ(str(m->typeName()), "number greater then 0");
  EXPECT_EQ(str(ref_ptr<IConvertor>(newMetricNumberConvertor(0, 100))->typeName()),
            "number in range [0;100]");
  EXPECT_EQ(str(ref_ptr<IConvertor>(newMetricNumberConvertor(0, 0xFFFFFFFF))->typeName()), "number");
  MetricNumberConvertor scale(0, 0xFFFFFFFF);
  // The ceiling goes up in powers of a thousand: 1000 is its own ceiling and 1001 goes to 1000000.
  // The step after 1000000000 would not fit in 32 bits, so the largest value is returned.
  EXPECT_EQ(scale.scaleCeiling(1000), 1000u);
  EXPECT_EQ(scale.scaleCeiling(1001), 1000000u);
  EXPECT_EQ(scale.scaleCeiling(1000000001), 0xFFFFFFFFu);
  EXPECT_EQ(str(scale.scaleLabel(999999)), "1M");
  EXPECT_EQ(str(scale.scaleLabel(2000000000)), "10G");

  ref_ptr<IConvertor> real = newRealConvertor();
  ref_ptr<IConvertor> number = newRealNumberConvertor();
  ref_ptr<IConvertor> scaled = newScaledRealConvertor();
  double d = 1500.25;
  EXPECT_EQ(str(real->toString(&d)), "1500.25");
  EXPECT_EQ(str(number->toString(&d)), "1500.25");
  EXPECT_EQ(str(scaled->toString(&d)), "1.50025 K");
  EXPECT_TRUE(real->isValid(string("1e3")));
  EXPECT_FALSE(real->isValid(string("x")));
  double zero = 0.0, nan = std::nan("");
  EXPECT_FALSE(real->isSet(&zero));
  // NaN compares unequal to every number, zero included, so it counts as set.
  EXPECT_TRUE(real->isSet(&nan));
}

TEST(NumberConvertor, DisplayKinds) {
  ref_ptr<IConvertor> bytes = newByteSizeConvertor();
  ref_ptr<IConvertor> bytes64 = newByteSize64Convertor();
  ref_ptr<IConvertor> rate = newBitrateConvertor();
  ref_ptr<IConvertor> rate64 = newBitrate64Convertor();
  // Sizes divide by 1024 and rates by 1000: 5000 / 1024 is 4.88, shown as 4.9, while 1500 bits
  // give exactly 1.5.
  EXPECT_EQ(show(bytes.get(), 5000u), "4.9 kB");
  EXPECT_EQ(show(bytes64.get(), uint64_t(5000000000ull)), "4.6 GB");
  EXPECT_EQ(show(rate.get(), 1500u), "1.5 kbps");
  EXPECT_EQ(show(rate64.get(), uint64_t(1000000000ull)), "1 Gbps");
  EXPECT_EQ(str(bytes64->typeName()), "convertor");
  EXPECT_EQ(str(bytes->typeName()), "bytes");
  // This kind only displays: even a plain number is refused as input.
  EXPECT_FALSE(bytes->isValid(string("5")));
  uint32_t z = 0;
  EXPECT_FALSE(rate->isSet(&z));
  EXPECT_EQ(show(ref_ptr<IConvertor>(newGroupedDecimalConvertor()).get(), 1234567u), "1 234 567");
}

TEST(NumberConvertor, RangesAndLists) {
  ref_ptr<IConvertor> r = newRangeConvertor(10, 0, 65535);
  uint32_t pair[2] = {1, 1};
  // A single number fills both ends of the range.
  r->fromString(pair, string("80"));
  EXPECT_EQ(pair[0], 80u);
  EXPECT_EQ(pair[1], 80u);
  EXPECT_FALSE(r->isValid(string("80-")));
  // The order of the ends is checked by the convertor; parseRange itself accepts 90-80.
  EXPECT_FALSE(r->isValid(string("90-80")));
  EXPECT_TRUE(r->isValid(string("1-65535")));
  EXPECT_FALSE(r->isValid(string("1-65536")));
  // A refused text still changes the member: the first end becomes 0 instead of keeping the 80
  // stored above.
  r->fromString(pair, string("90-"));
  EXPECT_EQ(pair[0], 0u);
  r->setDefault(pair);
  EXPECT_FALSE(r->isSet(pair));
  EXPECT_EQ(str(r->typeName()), "range in [0;65535]");

  // The arguments are the smallest and largest count, the base, then the smallest and largest
  // element.
  ref_ptr<IConvertor> list = newNumberListConvertor(1, 10, 10, 0, 100);
  vector<uint32_t> v;
  list->fromString(&v, string("1, 2,3"));
  EXPECT_EQ(str(list->toString(&v)), "1,2,3");
  EXPECT_EQ(str(list->typeName()),
            "list of numbers in range [0;100] with number of elements in range [1;10]");
  vector<uint32_t> shorter;
  list->fromString(&shorter, string("1,2"));
  // A list that is the beginning of another comes before it, and the reverse comparison is false.
  EXPECT_TRUE(list->compare(&shorter, &v));
  EXPECT_FALSE(list->compare(&v, &shorter));
  ref_ptr<IConvertor> ints = newIntListConvertor(0, 5, 10, -5, 5);
  // Negative elements are kept in unsigned words, -5 as 4294967291, and toString reads them back
  // as signed.
  vector<uint32_t> iv;
  ints->fromString(&iv, string("-5,5"));
  EXPECT_EQ(str(ints->toString(&iv)), "-5,5");

  ref_ptr<IConvertor> ranges = newRangeListConvertor(16);
  vector<uint32_t> rv;
  // The words are taken in pairs, first and last: 1-1 shows as one number and 0x10-0x1f as a
  // range. The 7 has no partner and is left out.
  for (uint32_t w : {1u, 1u, 0x10u, 0x1fu, 7u})
    rv.push_back(w);
  EXPECT_EQ(str(ranges->toString(&rv)), "1,10-1f");
  EXPECT_FALSE(ranges->isValid(string("1")));
}

}  // namespace
