// The registry built from the field dictionary: order, counts, lookups, shared base fields,
// factories' defaults and the per-type rules.
#include <gtest/gtest.h>

#include "base/AssertTesting.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/FatalTesting.h"

namespace {

// An object of the type with every value changed: each fixed-size byte form filled with 0x5A,
// texts and lists of one element.
ref_ptr<BaseObject> changedObject(ObjectInterface* t) {
  // Going through the encoded bytes changes every field without knowing its member type. A 4-byte
  // number, for instance, becomes 0x5A5A5A5A.
  ref_ptr<BaseObject> changed = t->factory();
  for (ObjectProperty* p : t->properties) {
    string form = p->encodeValue(changed);
    // An empty text or list gives no bytes to overwrite and would keep its default, so eight bytes
    // are supplied for it.
    if (form.empty())
      form = string(8, '\x5A');
    // Using the same byte throughout makes the resulting number independent of byte order.
    for (char& c : form)
      c = '\x5A';
    p->decodeValue(changed, form);
  }
  return changed;
}

class TypeRegistryTest : public ::testing::Test {
 protected:
  // This runs before each test in the same process, while registering a name twice is fatal, so
  // repeated calls must leave the registry as it is. The exact counts below rely on that too.
  void SetUp() override { registerObjectTypes(); }
  TypeRegistry& reg = TypeRegistry::instance();
};

TEST_F(TypeRegistryTest, HoldsEveryTypeAndFieldInOrder) {
  auto const& types = reg.types();
  ASSERT_EQ(types.size(), 63u);  // the root is in neither map
  EXPECT_EQ(types[0]->typeName, "Base Object");
  EXPECT_EQ(types[3]->typeName, "Server Configuration");
  EXPECT_EQ(types.back()->typeName, "Qendrova Dhcp Lease");
  // Each type's list repeats its base's fields, so only the difference is added: Snmp Interface
  // has 38 fields, 6 of them inherited, and adds 32. The root is not among types(), so its two
  // fields are the starting value.
  unsigned own = 2;  // the root's
  for (ObjectInterface* t : types)
    own += t->properties.size() - (t->base ? t->base->properties.size() : 0);
  EXPECT_EQ(own, 863u);
  EXPECT_EQ(reg.findType("Server Configuration")->properties.size(), 110u);
  EXPECT_EQ(reg.findType("Device")->typeId, 15u);
  EXPECT_EQ(reg.findType("Snmp Object")->typeId, 0xFFFFFFFFu);
}

// Each lookup accepts only its own spelling and respects case: "Device Type" is found by full
// name, "DeviceType" only by stripped name. The empty name finds nothing, although the root's name
// is empty.
TEST_F(TypeRegistryTest, LooksUpByNameAndStrippedNameExactly) {
  ObjectInterface* t = reg.findType("Device Type");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(reg.findStrippedType("DeviceType"), t);
  EXPECT_EQ(reg.findType("Device type"), nullptr);
  EXPECT_EQ(reg.findStrippedType("Devicetype"), nullptr);
  EXPECT_EQ(reg.findType("DeviceType"), nullptr);
  EXPECT_EQ(reg.findType(""), nullptr);
  for (char const* abstract : {"Base Object", "Snmp Object", "Qendrova Object"}) {
    ObjectInterface* a = reg.findType(abstract);
    ASSERT_NE(a, nullptr) << abstract;
    EXPECT_EQ(reg.findStrippedType(stripSpaces(abstract)), a);
  }
  EXPECT_TRUE(reg.root()->typeName.empty());
}

TEST_F(TypeRegistryTest, DerivedTypesShareTheBaseFieldRecordsFirst) {
  ObjectInterface* row = reg.findType("Snmp Interface");
  ObjectInterface* snmp = reg.findType("Snmp Object");
  // Two fields come from the root, four from Snmp Object, and 32 are the type's own.
  ASSERT_EQ(row->properties.size(), 2u + 4u + 32u);
  EXPECT_EQ(row->properties[0]->name, "sys-id");
  EXPECT_EQ(row->properties[1]->name, "sys-name");
  for (unsigned i = 0; i < 6; ++i) {
    // The pointers are compared, not the contents: a derived type lists the very records of its
    // base, so a change to one shows in every type that inherits it.
    EXPECT_EQ(row->properties[i].get(), snmp->properties[i].get()) << i;
  }
  // A shared record keeps the type that declared it as owner. Index 2 is the first field after the
  // root's two, and index 6 the first that Snmp Interface declares.
  EXPECT_EQ(row->properties[2]->owner, snmp);
  EXPECT_EQ(row->properties[6]->owner, row);
  EXPECT_EQ(row->properties[0].get(), reg.root()->properties[0].get());
}

TEST_F(TypeRegistryTest, ClassesAnswerTheirDescriptors) {
  EXPECT_EQ(ifaceOf<Device>(), reg.findType("Device"));
  // A subclass that registers nothing of its own answers with Device's descriptor, so code may
  // derive from a registered class without adding a type.
  struct ClientDevice : Device {};
  EXPECT_EQ(ifaceOf<ClientDevice>(), reg.findType("Device"));
  ref_ptr<BaseObject> made = reg.findType("Network Map")->factory();
  EXPECT_EQ(made->getIface()->typeName, "Network Map");
}

TEST_F(TypeRegistryTest, ListFactoriesSetTheirElementType) {
  ref_ptr<Chart> chart = new Chart;
  EXPECT_EQ(chart->type, "Chart Line");
  EXPECT_TRUE(chart->ordered);
  ref_ptr<ObjectList> list = new ObjectList;
  EXPECT_EQ(list->type, "");
  EXPECT_FALSE(list->ordered);
  ref_ptr<Panel> panel = new Panel;
  EXPECT_EQ(panel->type, "Panel Element");
  EXPECT_FALSE(panel->ordered);
}

TEST_F(TypeRegistryTest, FactoriesGiveTheDictionaryDefaults) {
  ref_ptr<Config> config = new Config;
  EXPECT_EQ(config->getId(), 0xFFFFFFFFu);
  EXPECT_EQ(config->probeInterval, 30u);
  // This is the 1167387 of the defaults table, written in hexadecimal.
  EXPECT_EQ(config->mapUpColor, 0x11D01Bu);
  EXPECT_EQ(config->snmpProfileID, 0xFFFFFFFFu);
  EXPECT_EQ(config->mapDeviceFont.size(), 60u);
  EXPECT_EQ(config->mapDeviceFont[0], 11);
  // The value 400 is 0x0190 and is stored low byte first, so byte 16 holds 0x90 and byte 17 holds
  // 0x01.
  EXPECT_EQ(config->mapDeviceFont[16], 400 & 0xFF);
  EXPECT_EQ(config->mapDeviceFont[17], 400 >> 8);
  EXPECT_EQ(config->mapDeviceFont[23], 1);
  EXPECT_EQ(config->mapDeviceFont[28], 'B');
  EXPECT_EQ(config->mapLinkFont.size(), 60u);
  EXPECT_EQ(config->mapLinkFont[0], 9);
  // The string is read from byte 28 up to the first zero byte. The name takes 24 characters and
  // ends at byte 51, so its terminator fits within the 60 bytes.
  EXPECT_EQ(string(reinterpret_cast<char const*>(config->mapLinkFont.data()) + 28),
            "Bitstream Vera Sans Mono");
  EXPECT_NE(config->mapDeviceLabel.find("\r\n"), string::npos);
  ref_ptr<Notification> n = new Notification;
  // The size is asserted before indexing, since reading element 6 of a shorter list would be
  // undefined behaviour.
  ASSERT_EQ(n->activity.size(), 7u);
  EXPECT_EQ(n->activity[6], 0xFFFFFFFFu);
  ASSERT_EQ(n->statusList.size(), 3u);
  EXPECT_EQ(n->statusList[0], 0x00010002u);
}

// The last row is the counterexample: without it the test would also pass if every field were
// marked secret.
TEST_F(TypeRegistryTest, SecretFieldsAreMarked) {
  struct Case {
    char const* type;
    char const* field;
    bool secret;
  } cases[] = {
      {"Device", "pwd", true},
      {"Agent", "pwd", true},
      {"Snmp Profile", "community", true},
      {"Snmp Profile", "v3AuthPassword", true},
      {"Notification", "mailPassword", true},
      {"Device", "sys-name", false},
  };
  for (auto const& c : cases) {
    ObjectProperty* p = reg.findType(c.type)->find(c.field);
    ASSERT_NE(p, nullptr) << c.field;
    EXPECT_EQ(p->secret, c.secret) << c.type << "." << c.field;
  }
}

TEST_F(TypeRegistryTest, LogPrefixNamesTypeFieldAndCode) {
  ObjectProperty* hops = reg.findType("Discover Info")->find("hops");
  ASSERT_NE(hops, nullptr);
  char const* start = "ObjectProperty(Discover Info.hops type:1001 ";
  // Only the beginning is compared and the size is searched for separately, which leaves whatever
  // stands between them free to change.
  EXPECT_EQ(string(hops->logPrefix(), 0, unsigned(strlen(start))), start);
  EXPECT_NE(hops->logPrefix().find(" size:4): "), string::npos);
}

TEST_F(TypeRegistryTest, EditableAndEnabledFollowTheTypeRules) {
  ref_ptr<Function> fn = new Function;
  EXPECT_TRUE(fn->isEditable());
  fn->builtin = true;
  EXPECT_FALSE(fn->isEditable());
  ref_ptr<SnmpInterface> row = new SnmpInterface;
  EXPECT_FALSE(row->isEditable());
  EXPECT_FALSE(row->isEnabled());
  row->adminStatus = 1;
  EXPECT_TRUE(row->isEnabled());
  row->setEnabled(false);
  // Disabling an interface row changes nothing: adminStatus stays 1. The router row below behaves
  // differently, as setEnabled(false) there sets its "disabled" member.
  EXPECT_EQ(row->adminStatus, 1u);
  ref_ptr<QendrovaIp> ip = new QendrovaIp;
  EXPECT_TRUE(ip->isEnabled());
  ip->setEnabled(false);
  EXPECT_TRUE(ip->disabled);
  ref_ptr<Device> a = new Device;
  ref_ptr<Device> b = new Device;
  EXPECT_EQ(a->getTextColor(), Color{8});
  a->setEnabled(false);
  b->setEnabled(false);
  EXPECT_FALSE(a->probeEnabled);
  EXPECT_EQ(a->getTextColor(), Color{17});
  vector<FlagLetter*> ma, mb;
  a->getFlagMarks(ma);
  b->getFlagMarks(mb);
  ASSERT_EQ(ma.size(), 1u);
  ASSERT_EQ(mb.size(), 1u);
  // Both devices hand out the same mark object. The vectors therefore only refer to it, and
  // whoever collects marks must not delete them.
  EXPECT_EQ(ma[0], mb[0]);
  EXPECT_EQ(ma[0]->letter(), 'X');
  EXPECT_EQ(ma[0]->text(), "disabled");
  ref_ptr<Note> note = new Note;
  EXPECT_TRUE(note->isEditable());
  EXPECT_TRUE(note->isEnabled());
}

using TypeRegistryDeathTest = TypeRegistryTest;

// GoogleTest runs suites whose names end in DeathTest before the others, hence the alias of the
// fixture. Each EXPECT_DEATH statement runs in a child process, so a failed registration leaves
// this process's registry untouched. The patterns are regular expressions, which is why the
// parentheses are escaped.
TEST_F(TypeRegistryDeathTest, RegisteringANameTwiceStops) {
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        ObjectInterface([]() -> BaseObject* { return new BaseObject; }, nullptr, 99, "Device");
      },
      "!base->typeToIface.count\\(type\\)");
  // "Dev iceType" is a new full name and passes the first check, but without its space it becomes
  // "DeviceType", already taken by "Device Type". Stripped names must therefore be unique as well.
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        ObjectInterface([]() -> BaseObject* { return new BaseObject; }, nullptr, 99, "Dev iceType");
      },
      "!base->strippedTypeToIface.count\\(xtype\\)");
}

}  // namespace

namespace {

TEST(TypeMembers, OrderLinksAndKeptWordsSurviveAssignment) {
  registerObjectTypes();
  ref_ptr<SyslogRule> a = new SyslogRule, b = new SyslogRule;
  EXPECT_TRUE(a->orderLink.alone());
  OrderLink ring;
  // The links say where an object stands in its list, so assignment must not copy them. If it did,
  // b would point at a's neighbours while its own still pointed at b.
  b->orderLink.next = b->orderLink.prev = &ring;
  a->nextId = 4;
  *b = *a;
  EXPECT_EQ(b->nextId, 4u);
  EXPECT_EQ(b->orderLink.next, &ring);
  ref_ptr<QendrovaTorch> t = new QendrovaTorch, u = new QendrovaTorch;
  // The spare words are set on the source only to show that they stay behind: deviceID and
  // totalBytes are copied, yet the target's word remains 0.
  t->spare.words[1] = 9;
  t->deviceID = 3;
  t->totalBytes = 12;
  *u = *t;
  EXPECT_EQ(u->deviceID, 3u);
  EXPECT_EQ(u->totalBytes, 12u);
  EXPECT_EQ(u->spare.words[1], 0u);
  ref_ptr<Config> c = new Config;
  EXPECT_EQ(c->syncTick, 0u);
}

}  // namespace

namespace {

// Every field of every type, sent in the wrong value kind, leaves a new object at its defaults;
// sent in its own kind with changed values, it reads back exactly.
TEST(EveryType, WrongKindsKeepDefaultsAndOwnKindsRoundTrip) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    // A type without a factory cannot be instantiated, so there is no object to test.
    if (!t->factory)
      continue;
    ob::message wrong;
    for (ObjectProperty* p : t->properties) {
      uint32_t id = p->codec->fieldId();
      // A field id of zero means the field has no key in a message, so nothing can be sent for it.
      if (!id)
        continue;
      // Text fields receive a number and all the others a text, so the kind sent never matches the
      // field's own.
      if (p->codec->kind() == ob::KIND_STRING)
        wrong.set<ob::U32>(id, 7);
      else
        wrong.set<ob::String>(id, string("wrong"));
    }
    ref_ptr<BaseObject> untouched = t->factory();
    ref_ptr<BaseObject> fresh = t->factory();
    for (ObjectProperty* p : t->properties)
      p->copyValue(fresh, untouched);  // defaults read from the clock become equal too
    // What a type derives after every read (names, totals, ids) is derived on both.
    untouched->readFields(ob::message(), field::maskRead);
    fresh->readFields(wrong, field::maskRead);
    for (ObjectProperty* p : t->properties)
      if (p->typeCode != vt::none) {
        EXPECT_TRUE(p->equalValues(fresh, untouched)) << t->typeName.c_str() << "." << p->name.c_str();
      }

    ref_ptr<BaseObject> changed = changedObject(t);
    // Reading an empty message sets no field but runs the derivation that follows a read. Without
    // it, `changed` would hold raw values where `back` holds derived ones, and the comparison
    // would fail.
    changed->readFields(ob::message(), field::maskRead);
    ob::message msg;
    changed->writeFields(msg, field::maskRead);
    ref_ptr<BaseObject> back = t->factory();
    back->readFields(msg, field::maskRead);
    for (ObjectProperty* p : t->properties)
      if (p->inMask(field::maskRead) && p->typeCode != vt::none && p->typeCode != vt::ipv4Range) {
        EXPECT_TRUE(p->equalValues(changed, back)) << t->typeName.c_str() << "." << p->name.c_str();
      }
  }
}

}  // namespace

namespace {

// Taking fields out of a message reads exactly what reading them does; a handle sharing the
// message keeps seeing every value.
TEST(EveryType, TakingFieldsReadsWhatReadingDoes) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    ref_ptr<BaseObject> changed = changedObject(t);
    ob::message msg;
    changed->writeFields(msg, field::maskRead);
    // This copy is a second handle on the same message. Taking moves values out of msg, so it must
    // first separate from what `kept` still sees.
    ob::message kept = msg;
    // The descriptor's reading: classes that derive values in their own readFields do so there.
    ref_ptr<BaseObject> read = t->factory();
    t->readFields(read.get(), msg, field::maskRead);
    ref_ptr<BaseObject> taken = t->factory();
    t->takeFields(taken.get(), msg, field::maskRead);
    for (ObjectProperty* p : t->properties) {
      if (p->typeCode == vt::none)
        continue;
      EXPECT_TRUE(p->equalValues(read, taken)) << t->typeName.c_str() << "." << p->name.c_str();
    }
    ref_ptr<BaseObject> again = t->factory();
    // Reading through the other handle after the taking proves that no value was moved out of the
    // shared contents.
    t->readFields(again.get(), kept, field::maskRead);
    for (ObjectProperty* p : t->properties)
      if (p->typeCode != vt::none) {
        EXPECT_TRUE(p->equalValues(read, again)) << t->typeName.c_str() << "." << p->name.c_str();
      }
  }
}

TEST(EveryType, TakingLeavesTheMembersOldValuesInTheMessage) {
  registerObjectTypes();
  ref_ptr<Device> sent = new Device;
  sent->setName(string("edge-1"));
  sent->dnsNames = {string("edge.example")};
  ob::message msg;
  sent->writeFields(msg, field::maskRead);
  ref_ptr<Device> d = new Device;
  d->customField1 = string("old note");
  // Taking exchanges values: the device receives the sent name and DNS list, and its former values
  // go into the message. Since the sent customField1 was empty, "old note" leaves the device and
  // is found under that field's key.
  Device::descriptor->takeFields(d.get(), msg, field::maskRead);
  EXPECT_EQ(d->name(), string("edge-1"));
  EXPECT_EQ(d->dnsNames.size(), 1u);
  EXPECT_TRUE(d->customField1.empty());
  ObjectProperty* note = Device::descriptor->find("customField1");
  EXPECT_EQ(msg.get<ob::String>(note->codec->fieldId()), string("old note"));
  EXPECT_TRUE(msg.get<ob::StringArray>(Device::descriptor->find("dnsNames")->codec->fieldId()).empty());
}

}  // namespace

namespace {

// A message of a few fields (a change notification) is read by looking its keys up: that reads
// or takes exactly what the walk over every field does (forced here by fields nobody knows, too
// many for the lookup), and outside the mask nothing.
TEST(EveryType, AMessageOfAFewFieldsReadsWhatTheWholeWalkDoes) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    ref_ptr<BaseObject> changed = changedObject(t);
    ob::message whole;
    changed->writeFields(whole, field::maskRead);
    for (ObjectProperty* p : t->properties) {
      uint32_t id = p->codec->fieldId();
      if (!id || !p->inMask(field::maskRead) || p->typeCode == vt::none)
        continue;
      // Messages are keyed by kind and id together, so eraseKey needs this combined key and not
      // the bare field id.
      uint32_t key = ob::storageKey(p->codec->kind(), id);
      ob::message few = whole;
      // The loop goes over the keys of `whole` while erasing from `few`, so the message being
      // changed is never the one being walked.
      for (uint32_t k : whole.keys())
        if (k != key)
          few.eraseKey(k);
      few.set<ob::String>(0x7FFF00, string("unknown"));
      ob::message walked = few;
      // With the field under test and one unknown field, `few` holds two entries; nine more bring
      // `walked` to eleven. Both must give the same object, as the extra keys belong to no field.
      for (uint32_t u = 1; u <= 9; ++u)
        walked.set<ob::U32>(0x7FFF00 + u, u);
      for (bool take : {false, true}) {
        ref_ptr<BaseObject> base = t->factory();
        ref_ptr<BaseObject> got = t->factory();
        ref_ptr<BaseObject> want = t->factory();
        // All three objects start from one set of values, so defaults taken from the clock cannot
        // differ between them.
        for (ObjectProperty* q : t->properties) {
          q->copyValue(got, base);
          q->copyValue(want, base);
        }
        ob::message m = few, w = walked;
        // The copies still share their contents with `few` and `walked`. Detaching them lets
        // takeFields work on messages no one else holds, and keeps the originals whole for the
        // next pass and the masked read.
        m.detach();
        w.detach();
        if (take) {
          t->takeFields(got.get(), m, field::maskRead);
          t->takeFields(want.get(), w, field::maskRead);
        } else {
          t->readFields(got.get(), m, field::maskRead);
          t->readFields(want.get(), w, field::maskRead);
        }
        // Every field is compared, not just the one sent, so a lookup that wrote to a wrong member
        // would show up here.
        for (ObjectProperty* q : t->properties)
          if (q->typeCode != vt::none && q->typeCode != vt::ipv4Range) {
            EXPECT_TRUE(q->equalValues(got, want)) << t->typeName.c_str() << "." << p->name.c_str() << " -> "
                                                   << q->name.c_str() << (take ? " (take)" : " (read)");
          }
        // The two ways could also agree by both reading nothing; comparing with the sent value
        // rules that out.
        EXPECT_TRUE(p->equalValues(got, changed)) << t->typeName.c_str() << "." << p->name.c_str();
        // Outside the mask nothing is read.
        ref_ptr<BaseObject> masked = t->factory();
        for (ObjectProperty* q : t->properties)
          q->copyValue(masked, base);
        // No field is in an empty mask, so the changed value in `few` must be passed over and the
        // object must still equal `base`.
        t->readFields(masked.get(), few, 0);
        for (ObjectProperty* q : t->properties)
          if (q->typeCode != vt::none && q->typeCode != vt::ipv4Range) {
            EXPECT_TRUE(q->equalValues(masked, base)) << t->typeName.c_str() << "." << q->name.c_str();
          }
      }
    }
  }
}

}  // namespace
