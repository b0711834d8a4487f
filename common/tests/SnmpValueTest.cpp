// OIDs through a MIB fixture, the OID convertor and its cache, display hints (the examples of
// RFC 2579 and repeated specifications), TimeTicks, the MIB value convertor and the text of each
// reported variable kind.
#include <gtest/gtest.h>

#include <map>

#include "TextValues.h"
#include "common/object/TypeRegistry.h"
#include "common/snmp/MibTree.h"
#include "common/snmp/OidConvertor.h"
#include "common/snmp/SnmpConvertors.h"
#include "common/snmp/SnmpValue.h"
#include "common/snmp/text/DisplayHint.h"
#include "common/snmp/text/TimeTicks.h"
#include "runtime/Alloc.h"

namespace {

using testing_text::str;

// A MIB the test builds: nodes by id, walked in id order, telling subscribers of changes.
class MibFixture final : public IEnum {
 public:
  BaseObject* find(uint32_t id) override {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
  }
  BaseObject* next(BaseObject* entry) override {
    auto it = entry ? nodes_.upper_bound(entry->getId()) : nodes_.begin();
    return it == nodes_.end() ? nullptr : it->second.get();
  }
  IBase* subscribe(EnumCallback callback) override { return callbacks_.connect(callback); }

  MibNode* add(uint32_t id, char const* name, uint32_t oid, uint32_t parent) {
    ref_ptr<MibNode> node = new MibNode;
    node->setId(id);
    node->setName(string(name));
    node->oid = oid;
    node->parentID = parent;
    if (parent != 0xFFFFFFFF)
      static_cast<MibNode*>(find(parent))->childrenIDs.push_back(id);
    nodes_[id] = node;
    callbacks_.fire(enum_change::added, static_cast<BaseObject*>(node.get()));
    return node.get();
  }

 private:
  std::map<uint32_t, ref_ptr<MibNode>> nodes_;
  Callbacks<void(unsigned, BaseObject*)> callbacks_;
};

class SnmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    mib = new MibFixture;
    mib->add(10, "iso", 1, 0xFFFFFFFF);
    mib->add(11, "org", 3, 10);
    mib->add(12, "dod", 6, 11);
    mib->add(13, "internet", 1, 12);
    mib->add(20, "ccitt", 0, 0xFFFFFFFF);
  }
  ref_ptr<MibFixture> mib;
};

TEST_F(SnmpTest, OidToTextNamesWhatTheTreeHolds) {
  struct Case {
    char const* oid;
    bool withMib;
    char const* text;
  } const cases[] = {
      {"1.3.6.1.99.7", true, "iso.org.dod.internet.99.7"},
      {"1.3.6.1.99.7", false, "1.3.6.1.99.7"},
      {"1.3.7.1", true, "iso.org.7.1"},
      {"2.3", true, "2.3"},
      {"0.3", true, "ccitt.3"},
      {"", true, ""},
  };
  for (auto const& c : cases)
    EXPECT_EQ(str(oidToText(Oid(c.oid), c.withMib ? mib.get() : nullptr)), c.text) << c.oid;
}

TEST_F(SnmpTest, TextToOidAcceptsNumbersAndNamesOfTheWalk) {
  struct Case {
    char const* text;
    bool withMib;
    bool ok;
    std::vector<uint32_t> parts;  // as far as they were read
  } const cases[] = {
      {"iso.3.6", true, true, {1, 3, 6}},
      {"iso.org.dod.internet.4.1", true, true, {1, 3, 6, 1, 4, 1}},
      {"1.3.6.1", false, true, {1, 3, 6, 1}},
      {"", true, true, {}},
      {"1.3.foo", true, false, {1, 3}},
      {"1..3", true, false, {1}},
      {".1", true, false, {}},
      {"1.3.", true, false, {1, 3}},
      {"iso", false, false, {}},
      {"1.99.internet", true, false, {1, 99}},  // a number the tree lacks loses the walk
      {"org", true, false, {}},                 // not a root
      {"1.4294967296", true, false, {1}},       // beyond 32 bits
      {"1.-3", false, false, {1}},
  };
  for (auto const& c : cases) {
    Oid oid;
    EXPECT_EQ(textToOid(string(c.text), c.withMib ? mib.get() : nullptr, oid), c.ok) << c.text;
    EXPECT_EQ(std::vector<uint32_t>(oid.parts.begin(), oid.parts.end()), c.parts) << c.text;
  }
  std::string many = "1";
  for (int i = 1; i < 128; ++i)
    many += ".1";
  Oid oid;
  EXPECT_TRUE(textToOid(string(many.c_str()), nullptr, oid));
  EXPECT_EQ(oid.parts.size(), 128u);
  oid = Oid();
  EXPECT_FALSE(textToOid(string((many + ".1").c_str()), nullptr, oid));
}

TEST_F(SnmpTest, OidConvertorCachesUntilTheMibChanges) {
  ref_ptr<IConvertor> c = newOidConvertor(mib.get());
  EXPECT_EQ(str(c->typeName()), "snmp oid");
  EXPECT_FALSE(c->isValid(string("iso.org.dod.internet.private")));
  Oid value("5");
  c->fromString(&value, string("iso.org.dod.internet.private"));
  EXPECT_EQ(str(value.toString()), "1.3.6.1");  // the parts read before the fault
  mib->add(14, "private", 4, 13);
  EXPECT_TRUE(c->isValid(string("iso.org.dod.internet.private")));
  c->fromString(&value, string("iso.org.dod.internet.private.1"));
  EXPECT_EQ(str(value.toString()), "1.3.6.1.4.1");
  EXPECT_EQ(str(c->toString(&value)), "iso.org.dod.internet.private.1");
  c->fromString(&value, string("iso.org.dod.internet.private.1"));  // from the cache
  EXPECT_EQ(str(value.toString()), "1.3.6.1.4.1");
  EXPECT_TRUE(c->isSet(&value));
  c->setDefault(&value);
  EXPECT_FALSE(c->isSet(&value));

  Oid a("1.3"), b("1.3"), longer("1.3.0"), other("1.2.9");
  EXPECT_FALSE(c->compare(&a, &b));
  EXPECT_FALSE(c->compare(&b, &a));
  EXPECT_TRUE(c->compare(&a, &longer));
  EXPECT_FALSE(c->compare(&longer, &a));
  EXPECT_TRUE(c->compare(&other, &a));
  // The convertor lets go of its subscription before the MIB.
  c = nullptr;
  mib->add(15, "experimental", 3, 13);
}

TEST(DisplayHint, OctetStrings) {
  struct Case {
    char const* hint;
    std::vector<unsigned char> octets;
    char const* text;
  } const cases[] = {
      {"1d.1d.1d.1d", {10, 0, 0, 1}, "10.0.0.1"},
      {"1x:", {0, 26, 43}, "0:1a:2b"},
      {"1x:1d1x", {1, 2, 3}, "1:23"},
      {"255a", {'a', 'b', 'c'}, "abc"},
      {"", {'h', 'i'}, "hi"},
      {"2d-1d-1d,1d:1d:1d.1d,1a1d:1d",
       {0x07, 0xC8, 5, 26, 13, 30, 15, 0, '-', 4, 0},
       "1992-5-26,13:30:15.0,-4:0"},
      {"1x:", {}, ""},
      {"4d", {0, 0, 1, 0, 0, 0, 0, 2}, "2562"},  // reused, and it has no separator
      {"1o", {8, 9}, "1011"},
      {"1b ", {5, 0}, "101 "},
      {"2x", {0xAB}, "ab"},                   // fewer octets than the count
      {"8d", {0, 0, 0, 1, 9, 9, 9, 9}, "1"},  // the first four octets make the number
      {"1q.", {1, 2}, "."},                   // an unknown format shows nothing, separators stay
      {"0a", {'x'}, ""},                      // a count of 0 consumes nothing and ends
      {"1d", {7, 8}, "78"},
      // A repeated specification: the first octet counts the items.
      {"*1d.", {3, 1, 2, 3}, "1.2.3"},
      {"*1d./1d", {2, 10, 20, 7}, "10.20/7"},
      {"*1d./1d", {0, 7}, "/7"},
      {"*1x:", {5, 1}, "1"},  // a count beyond the octets stops at their end
      {"99999999999a", {'a'}, "a"},
  };
  for (auto const& c : cases) {
    string text = formatOctetsByHint(string(c.hint), c.octets.data(), unsigned(c.octets.size()));
    EXPECT_EQ(str(text), c.text) << c.hint;
  }
}

// A repeated item of count 0 takes no octets: each octet of a string can make 255 items, and a
// text built a byte at a time was copied again at every few bytes (a 200-octet value from an
// agent took seconds). The text grows geometrically instead.
TEST(DisplayHint, ItemsThatTakeNoOctetsGrowTheTextGeometrically) {
  std::vector<unsigned char> octets(200, 255);
  AllocProbe probe;
  string text = formatOctetsByHint(string("*0d,"), octets.data(), unsigned(octets.size()));
  EXPECT_LE(probe.allocs() + probe.reallocs(), 40u);
  // 255 items per count octet, but the last count has nothing after it and its items stop there.
  ASSERT_EQ(text.size(), 199u * 255 * 2 - 1);
  for (unsigned i = 0; i < text.size(); ++i) {
    if (text[i] != (i % 2 ? ',' : '0')) {
      ADD_FAILURE() << "at " << i;
      break;
    }
  }
}

TEST(DisplayHint, Integers) {
  struct Case {
    char const* hint;
    uint32_t value;
    bool isSigned;
    char const* text;
  } const cases[] = {
      {"d-2", 1234, false, "12.34"}, {"x", 255, false, "ff"},
      {"o", 8, false, "10"},         {"b", 5, false, "101"},
      {"d", 0xFFFFFFFF, true, "-1"}, {"d", 0xFFFFFFFF, false, "4294967295"},
      {"", 42, false, "42"},         {"d-1", 0xFFFFFFFB, true, "-0.5"},
      {"d-12", 5, false, "5"},  // more places than 32 bits hold: plain
      {"d-0", 5, false, "5"},        {"dx", 5, false, "5"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(str(formatIntegerByHint(string(c.hint), c.value, c.isSigned)), c.text) << c.hint;
}

TEST(TimeTicks, FormatAndParse) {
  EXPECT_EQ(str(formatTimeTicks(8640000)), "1d 00:00:00.00");
  EXPECT_EQ(str(formatTimeTicks(123456)), "00:20:34.56");
  EXPECT_EQ(str(formatTimeTicks(8639999)), "23:59:59.99");
  EXPECT_EQ(str(formatTimeTicks(0xFFFFFFFF)), "497d 02:27:52.95");
  struct Case {
    char const* text;
    bool ok;
    uint32_t ticks;
  } const cases[] = {
      {"1d 00:00:00.00", true, 8640000},
      {"00:20:34.56", true, 123456},
      {"497d 02:27:52.95", true, 0xFFFFFFFF},
      {"497d 02:27:52.96", false, 0},  // beyond 32 bits
      {"1d00:00:00.00", true, 8640000},
      {" 2:3:4.5", true, 2 * 360000 + 3 * 6000 + 400 + 5},
      {"00:20:34.56 and more", true, 123456},
      {"00:20:34", false, 0},
      {"", false, 0},
      {"-1d 00:00:00.00", false, 0},
      {"123:00:00.00", false, 0},
      {"99999999999d 00:00:00.00", false, 0},
      {"1d", false, 0},
  };
  for (auto const& c : cases) {
    uint32_t ticks = 77;
    EXPECT_EQ(parseTimeTicks(string(c.text), ticks), c.ok) << c.text;
    EXPECT_EQ(ticks, c.ticks) << c.text;
  }
  ref_ptr<IConvertor> t = newTimeTicksConvertor();
  uint32_t v = 5;
  t->fromString(&v, string("bad"));
  EXPECT_EQ(v, 0u);
  EXPECT_TRUE(t->isValid(string("00:00:01.00")));
  EXPECT_EQ(str(t->typeName()), "timeticks");
}

TEST_F(SnmpTest, MibValuesAndReportedVariables) {
  MibNode* status = mib->add(30, "ifOperStatus", 8, 13);
  status->type = 3;
  status->enumIDs = {1, 2};
  status->enumStrings = {string("up")};  // a short name list: 2 has no name
  ref_ptr<IConvertor> c = newMibValueConvertor(status);
  uint32_t v = 1;
  EXPECT_EQ(str(c->toString(&v)), "up (1)");
  v = 2;
  EXPECT_EQ(str(c->toString(&v)), "2");
  v = 0xFFFFFFFE;
  EXPECT_EQ(str(c->toString(&v)), "-2");
  uint32_t minus = 0xFFFFFFFF, one = 1;
  EXPECT_TRUE(c->compare(&minus, &one));
  EXPECT_EQ(str(c->typeName()), "mib value");

  MibNode* temp = mib->add(31, "temperature", 9, 13);
  temp->type = 4;
  temp->hint = string("d-2");
  MibNode* mac = mib->add(32, "physAddress", 10, 13);
  mac->type = 2;
  mac->hint = string("1x:");

  struct Case {
    uint32_t tag;
    MibNode* node;
    char const* text;
  } const cases[] = {
      {ber::INTEGER, nullptr, "-5"},
      {ber::INTEGER, temp, "-0.05"},
      {ber::GAUGE32, temp, "-0.05"},
      {ber::GAUGE32, nullptr, "4294967291"},
      {ber::OCTET_STRING, nullptr, "\x01\x1a"},
      {ber::OCTET_STRING, mac, "1:1a"},
      {ber::OCTET_STRING, temp, "\x01\x1a"},  // a number node does not shape octets
      {ber::OPAQUE, mac, "\x01\x1a"},
      {ber::OBJECT_IDENTIFIER, nullptr, "iso.org.dod.internet.2"},
      {ber::IP_ADDRESS, nullptr, "10.1.2.3"},
      {ber::TIME_TICKS, nullptr, "497d 02:27:52.91"},
      {ber::COUNTER64, nullptr, "18446744073709551615"},
      {99, nullptr, ""},
  };
  ob::message m;
  m.set<ob::U32>(3, 0xFFFFFFFB);
  m.set<ob::String>(5, string("\x01\x1a"));
  m.set<ob::U32Array>(6, vector<uint32_t>{1, 3, 6, 1, 2});
  m.set<ob::U32>(4, ipv4Address(10, 1, 2, 3));
  m.set<ob::U64>(7, 0xFFFFFFFFFFFFFFFFull);
  for (auto const& c : cases) {
    m.set<ob::U32>(2, c.tag);
    EXPECT_EQ(str(formatSnmpValue(m, mib.get(), c.node)), c.text) << c.tag;
  }
  // A reply without its value fields: zeros and empty texts, never a failure.
  ob::message bare;
  bare.set<ob::U32>(2, ber::COUNTER32);
  EXPECT_EQ(str(formatSnmpValue(bare, nullptr, nullptr)), "0");
  bare.set<ob::U32>(2, ber::OBJECT_IDENTIFIER);
  EXPECT_EQ(str(formatSnmpValue(bare, mib.get(), nullptr)), "");
}

}  // namespace
