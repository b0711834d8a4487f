// The convertors registry fields get: the defaults of the list codes, and each kind the field
// dictionary names (selections, lists, intervals, bitrates, OIDs), seen through real fields.
#include <gtest/gtest.h>

#include <cstring>

#include "TextValues.h"
#include "common/object/DefaultConvertors.h"
#include "common/object/IEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"

namespace {

using testing_text::str;

// Checks that registry fields carry the right convertor by turning values into text and back. The
// fixture fills the shared TypeRegistry, and field() finds a property by type and field name.
// Tests then call the property's convertor on a bare value, or pass a whole object to text(),
// which reads the member itself. The list-code test asks defaultConvertor directly, and the last
// test also sends a value through a message into a second object.
class DefaultConvertorTest : public ::testing::Test {
 protected:
  // Runs before each test while the registry is shared, so registration must tolerate being
  // repeated.
  void SetUp() override { registerObjectTypes(); }
  ObjectProperty* field(char const* type, char const* name) {
    ObjectInterface* t = TypeRegistry::instance().findType(string(type));
    // A missing type or field is reported, yet null still comes back because EXPECT does not leave
    // the function. A caller that must stop has to ASSERT on the result.
    ObjectProperty* p = t ? t->find(name) : nullptr;
    EXPECT_NE(p, nullptr) << type << "." << name;
    return p;
  }
};

TEST_F(DefaultConvertorTest, ListCodesShowTheirElementsWithTheirElementKinds) {
  ref_ptr<IConvertor> u32s = defaultConvertor(vt::u32List);
  vector<uint32_t> numbers = {1, 2, 3};
  EXPECT_EQ(str(u32s->toString(&numbers)), "1, 2, 3");
  // The text replaces the whole list: three elements before, two after.
  u32s->fromString(&numbers, string("4, 5"));
  EXPECT_EQ(numbers, (vector<uint32_t>{4, 5}));
  EXPECT_FALSE(u32s->isValid(string("4, x")));

  ref_ptr<IConvertor> u64s = defaultConvertor(vt::u64List);
  // 0x100000000 is 4294967296, one more than 32 bits can hold, so an element cut to 32 bits would
  // show as 0.
  vector<uint64_t> big = {1, 0x100000000ull};
  EXPECT_EQ(str(u64s->toString(&big)), "1, 4294967296");
  EXPECT_EQ(str(u64s->typeName()), "number");

  ref_ptr<IConvertor> texts = defaultConvertor(vt::textList);
  vector<string> names = {string("b"), string("a")};
  EXPECT_EQ(str(texts->toString(&names)), "b, a");
  vector<string> none;
  // An empty list counts as not set, and its text is empty.
  EXPECT_FALSE(texts->isSet(&none));
  EXPECT_EQ(str(texts->toString(&none)), "");

  ref_ptr<IConvertor> addresses = defaultConvertor(vt::ipv4List);
  vector<uint32_t> list = {ipv4Address(10, 0, 0, 1), ipv4Address(192, 168, 1, 2)};
  EXPECT_EQ(str(addresses->toString(&list)), "10.0.0.1, 192.168.1.2");
  addresses->fromString(&list, string("1.2.3.4"));
  EXPECT_EQ(list, (vector<uint32_t>{ipv4Address(1, 2, 3, 4)}));

  EXPECT_EQ(defaultConvertor(vt::none), nullptr);
}

// Every field the dictionary gives a convertor gets that kind, never the code's default.
TEST_F(DefaultConvertorTest, EveryNamedConvertorIsMade) {
  // Both members are prefixes: notePrefix of the note in the dictionary, typeName of what the made
  // convertor answers. This leaves the parameters in either one open.
  struct Kind {
    char const* notePrefix;
    char const* typeName;
  };
  Kind const kinds[] = {
      {"SelectionConvertor of ", "selection"},
      {"ListConvertor(U32ListAdapter, ColorConvertor)", "color hex data"},
      {"ListConvertor(FixedSizeListAdapter(6), MacAddressConvertor)", "MAC address"},
      {"ListConvertor(U32PairListAdapter, NetworkAddressConvertor", "network address"},
      {"ListConvertor(U32PairListAdapter, AddressRangeConvertor", "ip address range"},
      {"OidConvertor", "snmp oid"},
      {"TimeIntervalConvertor", "time interval in range [00:00:00;"},
      {"Bitrate64Convertor", "bitrate"},
      {"FileDataConvertor", "convertor"},
  };
  unsigned named = 0;
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    for (ObjectProperty* p : t->properties) {
      // Properties owned by another type are skipped, so an inherited field is counted once, at
      // its owner.
      if (!*p->convertorNote || p->owner != t)
        continue;
      ++named;
      Kind const* kind = nullptr;
      // The loop has no break, which is harmless while no prefix in the table begins another. Keep
      // that true when adding a kind.
      for (Kind const& k : kinds)
        if (std::strncmp(p->convertorNote, k.notePrefix, std::strlen(k.notePrefix)) == 0)
          kind = &k;
      ASSERT_NE(kind, nullptr) << p->convertorNote;
      ASSERT_NE(p->convertor.get(), nullptr) << t->typeName.c_str() << "." << p->name.c_str();
      // rfind with position 0 can match only at the start, so this means "begins with".
      EXPECT_EQ(str(p->convertor->typeName()).rfind(kind->typeName, 0), 0u)
          << t->typeName.c_str() << "." << p->name.c_str() << ": " << str(p->convertor->typeName());
    }
  }
  // The exact count keeps the loop from passing with nothing checked. It has to change along with
  // the dictionary's convertor lines.
  EXPECT_EQ(named, 49u);  // the field lines with a convertor in the dictionary
}

TEST_F(DefaultConvertorTest, SelectionsShowTheNotesNames) {
  struct Case {
    char const* type;
    char const* field;
    uint32_t value;
    char const* text;
  };
  // Values without an entry, such as shape 9 or version 2, must show empty text rather than the
  // number.
  Case const cases[] = {
      {"Network Map Element", "itemShape", 3, "cloud"},
      {"Network Map Element", "itemShape", 9, ""},
      {"Snmp Profile", "version", 0xFFFFFFFF, "none"},
      {"Snmp Profile", "version", 1, "2c"},
      {"Snmp Profile", "version", 2, ""},
      {"Probe", "snmpOidType", 70, "counter64"},
  };
  for (Case const& c : cases) {
    ObjectProperty* p = field(c.type, c.field);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(str(p->convertor->toString(&c.value)), c.text) << c.field << " " << c.value;
  }
  // A name with commas inside its quotes is one entry.
  ObjectProperty* order = nullptr;
  // The field is found by its note because only the quoted name matters here, not which type holds
  // it.
  for (ObjectInterface* t : TypeRegistry::instance().types())
    for (ObjectProperty* p : t->properties)
      if (std::strstr(p->convertorNote, "\"DNS, SNMP, NETBIOS, IP\""))
        order = p;
  ASSERT_NE(order, nullptr);
  uint32_t v = 0;
  // The whole text is one name with value 1. Had the note been split at each comma, "DNS" would be
  // an entry of its own, which the check below rules out; "IP" really is one.
  order->convertor->fromString(&v, string("SNMP, NETBIOS, DNS, IP"));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(order->convertor->isValid(string("IP")));
  EXPECT_FALSE(order->convertor->isValid(string("DNS")));
  // The shape fields of five types share one note, hence one set of entries.
  IEnum* device = asEnum(field("Network Map", "deviceShape")->convertor.get());
  IEnum* item = asEnum(field("Network Map Element", "itemShape")->convertor.get());
  ASSERT_TRUE(device && item);
  // Compares entry pointers, not names: two enumerations built separately would hold different
  // objects even with equal text.
  EXPECT_EQ(device->next(nullptr), item->next(nullptr));
}

TEST_F(DefaultConvertorTest, ListFieldsShowTheirElements) {
  ref_ptr<Device> d = new Device;
  // Twelve bytes in one flat array make two elements of six bytes each.
  d->macs = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(str(field("Device", "macs")->text(d.get())), "00:11:22:33:44:55, AA:BB:CC:DD:EE:FF");
  d->addresses = {ipv4Address(10, 1, 2, 3)};
  EXPECT_EQ(str(field("Device", "addresses")->text(d.get())), "10.1.2.3");
  d->dnsNames = {string("a.example"), string("b.example")};
  EXPECT_EQ(str(field("Device", "dnsNames")->text(d.get())), "a.example, b.example");

  ref_ptr<BaseObject> net = TypeRegistry::instance().findType(string("Network"))->factory();
  ObjectProperty* subnets = field("Network", "subnets");
  // member() gives the address of the field inside the object, so fromString writes straight into
  // it and text() below reads the same storage.
  subnets->convertor->fromString(subnets->member(net.get()), string("10.0.0.0/8, 192.168.1.0/24"));
  EXPECT_EQ(str(subnets->text(net.get())), "10.0.0.0/8, 192.168.1.0/24");

  ref_ptr<BaseObject> config = TypeRegistry::instance().findType(string("Server Configuration"))->factory();
  ObjectProperty* colors = field("Server Configuration", "customColors");
  *static_cast<vector<uint32_t>*>(colors->member(config.get())) = {0x0000FF, 0x00FF00};
  // The lowest byte is shown first: 0x0000FF becomes FF0000, while 0x00FF00 reads the same either
  // way.
  EXPECT_EQ(str(colors->text(config.get())), "FF0000, 00FF00");
}

// The probe's OID fields are Oids on the object and u32 arrays on the wire.
TEST_F(DefaultConvertorTest, OidFieldsReadAndWriteTheirParts) {
  ref_ptr<Probe> probe = new Probe;
  ObjectProperty* p = field("Probe", "snmpOid");
  ASSERT_TRUE(p->convertor->isValid(string("1.3.6.1.2.1.1.5.0")));
  p->convertor->fromString(p->member(probe.get()), string("1.3.6.1.2.1.1.5.0"));
  EXPECT_EQ(probe->snmpOid.parts.size(), 9u);
  EXPECT_EQ(str(p->text(probe.get())), "1.3.6.1.2.1.1.5.0");
  EXPECT_FALSE(p->convertor->isValid(string("iso.3")));  // no MIB: names are refused

  ob::message m;
  probe->writeFields(m, field::maskWrite);
  // Reads the raw array under the codec's own field id, so the wire form is checked apart from
  // readFields.
  EXPECT_EQ(m.get<ob::U32Array>(p->codec->fieldId()), (vector<uint32_t>{1, 3, 6, 1, 2, 1, 1, 5, 0}));
  ref_ptr<Probe> back = new Probe;
  back->readFields(m, field::maskRead);
  EXPECT_EQ(back->snmpOid.parts, probe->snmpOid.parts);
  EXPECT_EQ(back->snmpOid.type, 15);
  EXPECT_TRUE(p->equalValues(back.get(), probe.get()));
}

}  // namespace
