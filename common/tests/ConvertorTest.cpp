// The text, flag, id, byte-block and colour convertors as tables: text to value and back, the
// refusals, the empty value and the order.
#include <gtest/gtest.h>

#include "base/RefPtr.h"
#include "common/object/TextConvertors.h"
#include "common/object/ValueConvertors.h"

namespace {

TEST(Convertor, DefaultsOfTheInterfaceAreDisplayOnly) {
  // Bare overrides nothing, so the calls below reach the defaults of Convertor itself.
  struct Bare : Convertor {};
  ref_ptr<IConvertor> c = new Bare;
  // Starting at 7 makes a write visible: the default fromString is given "9" and must leave 7 in
  // place.
  uint32_t v = 7;
  EXPECT_EQ(c->toString(&v), "");
  c->fromString(&v, "9");
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(c->isValid("9"));
  EXPECT_TRUE(c->isSet(&v));
  string t = "x";
  EXPECT_FALSE(c->normalize(t));
  EXPECT_EQ(c->typeName(), "convertor");
  EXPECT_NE(c->changeEvent(), nullptr);
  EXPECT_FALSE(c->compare(&v, &v));
}

TEST(Convertor, IdShowsBadidAndRefusesPartialNumbers) {
  ref_ptr<IConvertor> c = newIdConvertor();
  struct Case {
    char const* text;
    bool valid;
    uint32_t value;
  } cases[] = {
      {"badid", true, 0xFFFFFFFF},      {"0", true, 0},
      {"4294967295", true, 0xFFFFFFFF}, {"12", true, 12},
      {"12a", false, 0xFFFFFFFF},       {"", false, 0xFFFFFFFF},
      {"-1", false, 0xFFFFFFFF},        {"4294967296", false, 0xFFFFFFFF},
      {"Badid", false, 0xFFFFFFFF},
  };
  for (auto const& k : cases) {
    EXPECT_EQ(c->isValid(k.text), k.valid) << k.text;
    // No row expects 5, so a fromString that wrote nothing would fail. Refused text still writes:
    // "12a" gives 0xFFFFFFFF, the value shown as "badid", not 12.
    uint32_t v = 5;
    c->fromString(&v, k.text);
    EXPECT_EQ(v, k.value) << k.text;
  }
  uint32_t none = 0xFFFFFFFF, some = 3;
  EXPECT_EQ(c->toString(&none), "badid");
  EXPECT_EQ(c->toString(&some), "3");
  EXPECT_FALSE(c->isSet(&none));
  // The order is by unsigned value, so the unset id 0xFFFFFFFF comes after 3.
  EXPECT_TRUE(c->compare(&some, &none));
}

TEST(Convertor, BoolTextsAreExact) {
  ref_ptr<IConvertor> yes = newBoolConvertor("yes", "no");
  ref_ptr<IConvertor> noYes = newNoYesConvertor();
  ref_ptr<IConvertor> mark = newMarkConvertor();
  bool t = true, f = false;
  EXPECT_EQ(yes->toString(&t), "yes");
  // This convertor is inverted: true shows as "no".
  EXPECT_EQ(noYes->toString(&t), "no");
  EXPECT_EQ(mark->toString(&t), "!");
  EXPECT_EQ(mark->toString(&f), "");
  EXPECT_FALSE(yes->isValid("Yes"));
  EXPECT_TRUE(yes->isValid("no"));
  // Starts true to show that unknown text is not ignored: "Yes" differs from "yes" in case only,
  // and it sets the value to false.
  bool v = true;
  yes->fromString(&v, "Yes");
  EXPECT_FALSE(v);
  yes->fromString(&v, "yes");
  EXPECT_TRUE(v);
  EXPECT_TRUE(yes->compare(&f, &t));
  EXPECT_FALSE(yes->compare(&t, &f));
}

TEST(Convertor, ColorShowsRedFirstAndNeedsThreeBytes) {
  ref_ptr<IConvertor> c = newColorConvertor();
  uint32_t red = 0x0000FF;
  EXPECT_EQ(c->toString(&red), "FF0000");
  EXPECT_FALSE(c->isValid("FF00"));
  EXPECT_FALSE(c->isValid("FF000000"));
  // Unlike ids and flags, a refused colour leaves the old value. An accepted one puts its first
  // pair in the low byte: "0a0B0c" becomes 0x0C0B0A.
  uint32_t v = 0x123456;
  c->fromString(&v, "FF00");
  EXPECT_EQ(v, 0x123456u);
  c->fromString(&v, "0a0B0c");
  EXPECT_EQ(v, 0x0C0B0Au);
}

TEST(Convertor, RawAndHexDataRoundTrip) {
  ref_ptr<IConvertor> raw = newRawConvertor();
  vector<uint8_t> v;
  EXPECT_FALSE(raw->isSet(&v));
  raw->fromString(&v, "DEad01");
  EXPECT_EQ(raw->toString(&v), "DEAD01");
  // Three digits do not make whole bytes, so the vector keeps DE AD 01 from the call before.
  raw->fromString(&v, "DEA");
  EXPECT_EQ(raw->toString(&v), "DEAD01");
  // A block that is the start of a longer one sorts before it, and the reverse comparison must be
  // false.
  vector<uint8_t> prefix = {0xDE};
  EXPECT_TRUE(raw->compare(&prefix, &v));
  EXPECT_FALSE(raw->compare(&v, &prefix));

  ref_ptr<IConvertor> hex = newHexDataConvertor(2);
  // The convertor gets a bare pointer and knows the length only from the 2 given above. Writing
  // the three bytes of "010203" would run past the end of this array.
  uint8_t block[2] = {1, 2};
  EXPECT_EQ(hex->toString(block), "0102");
  EXPECT_FALSE(hex->isValid("010203"));
  hex->fromString(block, "010203");
  EXPECT_EQ(hex->toString(block), "0102");
  hex->fromString(block, "FFfe");
  EXPECT_EQ(hex->toString(block), "FFFE");
}

TEST(Convertor, TextKinds) {
  ref_ptr<IConvertor> text = newTextConvertor(2, 4);
  EXPECT_FALSE(text->isValid("a"));
  EXPECT_TRUE(text->isValid("abcd"));
  EXPECT_FALSE(text->isValid("abcde"));
  // The upper limit 0xFFFFFFFF is printed as a signed number, hence the -1 in the name.
  ref_ptr<IConvertor> any = newTextConvertor(0, 0xFFFFFFFF);
  EXPECT_EQ(any->typeName(), "text with number of symbols in range [0;-1]");

  ref_ptr<IConvertor> single = newSingleLineTextConvertor();
  // Each line-break character becomes its own space, so "\r\n" gives two and "\n" one.
  string s = "a\r\nb\nc";
  EXPECT_EQ(single->toString(&s), "a  b c");

  ref_ptr<IConvertor> esc = newEscapeStringConvertor();
  string e = "tab\there";
  EXPECT_EQ(esc->toString(&e), "tab\\there");
  // An unknown escape is refused as a whole, and the string keeps its earlier text with the tab.
  esc->fromString(&e, "\\q");
  EXPECT_EQ(e, "tab\there");
  esc->fromString(&e, "x\\ny");
  EXPECT_EQ(e, "x\ny");

  ref_ptr<IConvertor> rx = newRegExpConvertor();
  // After C++ unescaping the pattern holds two backslashes and a dot: a literal backslash, then
  // any character.
  EXPECT_TRUE(rx->isValid("^a[0-9]+\\\\.b$"));
  EXPECT_FALSE(rx->isValid("a\\q"));
  EXPECT_FALSE(rx->isValid("[abc"));

  ref_ptr<IConvertor> list = newStringListConvertor();
  // The empty entry keeps its place between two separators, so the count of entries stays visible.
  vector<string> l = {"a", "", "b"};
  EXPECT_EQ(list->toString(&l), "a, , b");
  EXPECT_FALSE(list->isValid("a"));
}

}  // namespace
