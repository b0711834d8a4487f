// List and combining convertors: separators with firstOnly and sortedUnique, the adapters, and
// the two-field kinds over a small record.
#include <gtest/gtest.h>

#include <cmath>

#include "TextValues.h"
#include "base/RefPtr.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/CombinedConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/object/TextConvertors.h"
#include "runtime/Vector.h"

namespace {

using testing_text::str;

// Builds convertors out of smaller ones and checks the text they give for a value, the value they
// read back, and which texts they accept. List convertors pair an adapter, which knows how
// elements lie in a vector, with a convertor for one element. Combined convertors reach record
// fields through partOf functions and hand each field to its own convertor. isValid and fromString
// are separate steps: reading does not refuse what validation would, so several cases check both.
IConvertor* decimal() {
  return newIntegerConvertor(10, 0, 0xFFFFFFFF, 0xFFFFFFFF);
}

TEST(ListConvertor, NumbersWithAndWithoutFirstOnly) {
  ref_ptr<IConvertor> list = newListConvertor(newU32ListAdapter(), decimal(), false, false, false);
  ref_ptr<IConvertor> first = newListConvertor(newU32ListAdapter(), decimal(), false, true, false);
  vector<uint32_t> v;
  for (uint32_t x : {1u, 2u, 3u})
    v.push_back(x);
  EXPECT_EQ(str(list->toString(&v)), "1, 2, 3");
  EXPECT_EQ(str(first->toString(&v)), "1");
  // Reading replaces the contents: the three old elements give way to two.
  list->fromString(&v, string("4, 5"));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 4u);
  EXPECT_EQ(v[1], 5u);
  EXPECT_TRUE(list->isValid(string("4, 5")));
  EXPECT_FALSE(list->isValid(string("4, x")));
  // With firstOnly the text must be a single element to be valid, yet fromString below still takes
  // 7 from "7, 8".
  EXPECT_FALSE(first->isValid(string("4, 5")));
  first->fromString(&v, string("7, 8"));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 7u);
  vector<uint32_t> empty;
  EXPECT_EQ(str(list->toString(&empty)), "");
  EXPECT_FALSE(list->isSet(&empty));
  // The list shows its element's type name, where the upper bound 0xFFFFFFFF is printed as a
  // signed number, -1.
  EXPECT_EQ(str(list->typeName()), "decimal number in range [0;-1]");
  EXPECT_TRUE(list->compare(&empty, &v));
}

TEST(ListConvertor, SortedUniqueAndMultiLine) {
  ref_ptr<IConvertor> text = newTextConvertor(0, 100);
  ref_ptr<IConvertor> sorted = newListConvertor(newStringListAdapter(), text.get(), false, false, true);
  ref_ptr<IConvertor> lines = newListConvertor(newStringListAdapter(), text.get(), true, false, false);
  vector<string> v;
  for (char const* s : {"b", "a", "b", ""})
    v.push_back(string(s));
  // The second "b" is dropped. Sorting must not touch the caller's vector: the next check on v
  // still finds the order b, a, b.
  EXPECT_EQ(str(sorted->toString(&v)), "a, b");
  // An empty element adds no separator after it.
  EXPECT_EQ(str(lines->toString(&v)), "b\r\na\r\nb\r\n");
  vector<string> w;
  lines->fromString(&w, string("x\r\ny"));
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(str(w[1]), "y");
}

TEST(ListConvertor, MacRecordsAndSubnets) {
  ref_ptr<IConvertor> macs =
      newListConvertor(newFixedSizeListAdapter(6), newMacAddressConvertor(), false, false, false);
  vector<uint8_t> raw;
  macs->fromString(&raw, string("00:11:22:33:44:55, 0:1:2:3:4:5"));
  // Two records of 6 bytes each lie end to end in one byte vector, with nothing between them.
  EXPECT_EQ(raw.size(), 12u);
  EXPECT_EQ(str(macs->toString(&raw)), "00:11:22:33:44:55, 00:01:02:03:04:05");
  raw.push_back(9);  // a partial record is not an element
  EXPECT_EQ(str(macs->toString(&raw)), "00:11:22:33:44:55, 00:01:02:03:04:05");

  ref_ptr<IConvertor> subnets =
      newListConvertor(newU32PairListAdapter(), newNetworkAddressConvertor(true, true), false, false, false);
  vector<uint32_t> words;
  subnets->fromString(&words, string("10.0.0.0/8, 192.168.1.0/24"));
  // Each subnet takes two words, so two subnets give four.
  EXPECT_EQ(words.size(), 4u);
  EXPECT_EQ(str(subnets->toString(&words)), "10.0.0.0/8, 192.168.1.0/24");
  EXPECT_FALSE(subnets->isValid(string("10.0.0.1/8")));

  ref_ptr<IConvertor> big = newListConvertor(newU64ListAdapter(), newU64Convertor(), false, false, false);
  vector<uint64_t> v64;
  // 5000000000 is above 4294967295, the largest 32-bit value, so a cut to 32 bits would show here.
  big->fromString(&v64, string("5000000000, 7"));
  EXPECT_EQ(str(big->toString(&v64)), "5000000000, 7");
}

// The fields start at 0, which the cases below rely on: a zero first field is refused by the non
// zero address convertor, so the second field is shown.
struct Record {
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
  double real = 0;
};

TEST(CombinedConvertor, DoubleFieldPairAndEither) {
  ref_ptr<IConvertor> pair = newDoubleFieldConvertor(&partOf<&Record::a>, decimal(), &partOf<&Record::b>,
                                                     newIntegerConvertor(10, 1, 9, 0xFFFFFFFF), string(":"));
  Record r;
  EXPECT_TRUE(pair->isValid(string("5:6")));
  // The second part accepts 1 to 9, so 60 fails although the first part is fine.
  EXPECT_FALSE(pair->isValid(string("5:60")));
  EXPECT_FALSE(pair->isValid(string("5")));  // the empty second part is below 1
  pair->fromString(&r, string("5:6"));
  EXPECT_EQ(r.a, 5u);
  EXPECT_EQ(r.b, 6u);
  // A missing second part overwrites the old 6 with 0, even though isValid would refuse this text.
  pair->fromString(&r, string("7"));
  EXPECT_EQ(r.a, 7u);
  EXPECT_EQ(r.b, 0u);
  EXPECT_EQ(str(pair->toString(&r)), "7:0");  // 0 is not the default (1), so it shows as it is
  EXPECT_EQ(str(pair->typeName()), "double field");

  ref_ptr<IConvertor> triple =
      newTripleFieldConvertor(&partOf<&Record::a>, decimal(), &partOf<&Record::b>, decimal(),
                              &partOf<&Record::c>, decimal(), string("/"));
  triple->fromString(&r, string("1/2/3"));
  EXPECT_EQ(r.c, 3u);
  EXPECT_EQ(str(triple->toString(&r)), "1/2/3");

  // Unlike the double field above, this kind treats one number as both ends: "4" fills both
  // fields, and equal fields are shown once.
  ref_ptr<IConvertor> same =
      newFieldPairConvertor(&partOf<&Record::a>, decimal(), &partOf<&Record::b>, decimal(), string("-"));
  same->fromString(&r, string("4"));
  EXPECT_EQ(r.a, 4u);
  EXPECT_EQ(r.b, 4u);
  EXPECT_EQ(str(same->toString(&r)), "4");
  r.b = 5;
  EXPECT_EQ(str(same->toString(&r)), "4-5");
  Record lower = r, higher = r;
  higher.b = 6;
  // Both records have 4 in the first field, so the second decides, 5 against 6.
  EXPECT_TRUE(same->compare(&lower, &higher));

  ref_ptr<IConvertor> either =
      newEitherConvertor(&partOf<&Record::a>, newIpAddressConvertor(false), &partOf<&Record::b>, decimal());
  EXPECT_EQ(str(either->typeName()), "non zero ip address or decimal number in range [0;-1]");
  Record e;
  either->fromString(&e, string("10.0.0.1"));
  EXPECT_NE(e.a, 0u);
  EXPECT_EQ(str(either->toString(&e)), "10.0.0.1");
  // Every number reads as an address too: the first part takes it.
  Record f;
  either->fromString(&f, string("12"));
  EXPECT_EQ(str(either->toString(&f)), "0.0.0.12");
  // A first part that shows a text it would refuse gives way to the second.
  Record g;
  g.b = 12;
  EXPECT_EQ(str(either->toString(&g)), "12");
  Record h;
  // Neither part can read "x", and both fields end at 0.
  either->fromString(&h, string("x"));
  EXPECT_EQ(h.a, 0u);
  EXPECT_EQ(h.b, 0u);
}

TEST(CombinedConvertor, AlternativesSuffixSpecialAndReal) {
  vector<ConvertorPart> parts;
  parts.push_back(ConvertorPart{&partOf<&Record::a>, newIpAddressConvertor(false)});
  parts.push_back(ConvertorPart{&partOf<&Record::b>, decimal()});
  ref_ptr<IConvertor> alt = newAlternativesConvertor(parts);
  Record r;
  // r.a is still 0, which the address part refuses, so the text comes from the second part.
  r.b = 9;
  EXPECT_EQ(str(alt->toString(&r)), "9");
  alt->fromString(&r, string("10.0.0.2"));
  // Once the first field holds a usable address it is shown ahead of the second.
  EXPECT_EQ(str(alt->toString(&r)), "10.0.0.2");
  EXPECT_FALSE(alt->isValid(string("x")));

  ref_ptr<IConvertor> suffix = newSuffixConvertor(decimal(), string(" ms"));
  uint32_t v = 5;
  EXPECT_EQ(str(suffix->toString(&v)), "5 ms");
  // The suffix is part of the format: a bare number is refused.
  EXPECT_FALSE(suffix->isValid(string("5")));
  ref_ptr<IConvertor> special = newSpecialValueConvertor(decimal(), 0xFFFFFFFF, string("auto"));
  uint32_t s = 0xFFFFFFFF;
  // Only the one special value becomes the word; others, such as the 5 below, go through the inner
  // convertor.
  EXPECT_EQ(str(special->toString(&s)), "auto");
  EXPECT_EQ(str(special->toString(&v)), "5");

  ref_ptr<IConvertor> real = newIntegerAsRealConvertor(decimal());
  double d = 41.9;
  // The fraction is cut off, not rounded: 41.9 gives 41.
  EXPECT_EQ(str(real->toString(&d)), "41");
  real->fromString(&d, string("17"));
  EXPECT_EQ(d, 17.0);
  // C++ leaves the conversion of NaN to an integer undefined, so the 0 expected here has to come
  // from an explicit check and not from a plain cast.
  double nan = std::nan("");
  EXPECT_EQ(str(real->toString(&nan)), "0");
}

}  // namespace
