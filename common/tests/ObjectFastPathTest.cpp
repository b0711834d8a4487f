// The object layer's quick paths against the plain field-by-field codec calls they stand for:
// writes that copy a cached table layout, reads that find every field in one pass over the
// message, and takes through a class's own readFields. Every type, several masks and message
// shapes; wire bytes must be identical.
#include <gtest/gtest.h>

#include "common/object/ObjectInterface.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "runtime/Addr6.h"

namespace {

// Gives every field with a message field a value made from the seed and its position: bools
// alternate, numbers come in one-byte and longer forms, texts and lists may be empty.
void fill(BaseObject* object, uint32_t seed) {
  ObjectInterface* t = object->getIface();
  for (uint32_t i = 0; i < t->properties.size(); ++i) {
    ObjectProperty* p = t->properties[i];
    if (!p->codec->fieldId() || !p->access)
      continue;
    void* m = p->member(object);
    uint32_t v = seed * 131 + i * 7;
    switch (p->codec->kind()) {
      case ob::KIND_BOOL:
        *static_cast<bool*>(m) = (v & 1) != 0;
        break;
      case ob::KIND_U32:
        *static_cast<uint32_t*>(m) = v % 3 == 0 ? v % 200 : v * 0x01010101u;
        break;
      case ob::KIND_U64:
        *static_cast<uint64_t*>(m) = uint64_t(v) << 33 | v;
        break;
      case ob::KIND_STRING:
        *static_cast<string*>(m) = v % 4 == 0 ? string() : string("text ") + to_string(v);
        break;
      case ob::KIND_RAW:
        *static_cast<vector<uint8_t>*>(m) =
            v % 4 == 1 ? vector<uint8_t>() : vector<uint8_t>{uint8_t(v), 0, 7};
        break;
      case ob::KIND_U32_ARRAY:
        *static_cast<vector<uint32_t>*>(m) = v % 4 == 2 ? vector<uint32_t>() : vector<uint32_t>{v, v + 1};
        break;
      case ob::KIND_STRING_ARRAY:
        *static_cast<vector<string>*>(m) =
            v % 4 == 3 ? vector<string>() : vector<string>{string("a") + to_string(v), string()};
        break;
      case ob::KIND_ADDR6:
        *static_cast<addr6*>(m) = addr6(v);
        break;
      default:
        break;
    }
  }
}

// The reference write: each field of the mask set through its codec, in field order.
void codecWrite(ObjectInterface const* t, BaseObject const* object, ob::message& msg, uint32_t mask) {
  for (ObjectProperty const* p : t->properties)
    if (p->inMask(mask))
      p->codec->write(msg, p->member(object));
}

// The reference read: each field of the mask asked for through its codec, in field order.
void codecRead(ObjectInterface const* t, BaseObject* object, ob::message const& msg, uint32_t mask) {
  for (ObjectProperty const* p : t->properties)
    if (p->inMask(mask))
      (void)p->codec->read(msg, p->member(object));
}

bool sameMembers(ObjectInterface const* t, BaseObject const* a, BaseObject const* b, string& which) {
  for (ObjectProperty const* p : t->properties) {
    if (p->typeCode == vt::none || p->typeCode == vt::ipv4Range)
      continue;
    if (!p->equalValues(a, b)) {
      which = p->name;
      return false;
    }
  }
  return true;
}

uint32_t const masks[] = {
    field::maskRead, field::maskWrite, field::maskComputed, field::stored, 1, 0x80000000, 0xFFFFFFFF, 0};

TEST(ObjectWritePlan, EveryTypeAndMaskWritesTheBytesOfTheCodecWrites) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    for (uint32_t mask : masks) {
      // Several objects through one plan: the layout is copied, the values are each object's.
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        ref_ptr<BaseObject> object = t->factory();
        fill(object, seed);
        ob::message fast, general;
        t->writeFields(object, fast, mask);
        codecWrite(t, object, general, mask);
        EXPECT_EQ(fast.flatten(), general.flatten())
            << t->typeName.c_str() << " mask " << mask << " seed " << seed;
        EXPECT_EQ(fast.keys(), general.keys()) << t->typeName.c_str() << " mask " << mask;
        // The written message goes on like any other: a later field lands where the general
        // write's would.
        fast.set<ob::U32>(0x7FFF01, seed);
        general.set<ob::U32>(0x7FFF01, seed);
        fast.set<ob::Bool>(0x7FFF02, true);
        general.set<ob::Bool>(0x7FFF02, true);
        EXPECT_EQ(fast.flatten(), general.flatten()) << t->typeName.c_str() << " mask " << mask;
      }
    }
  }
}

TEST(ObjectWritePlan, MessagesThatHoldFieldsOrShareTheirBodyGetTheCodecWrites) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    ref_ptr<BaseObject> object = t->factory();
    fill(object, 5);
    ref_ptr<BaseObject> older = t->factory();
    fill(older, 6);
    // Holding fields of its own and some of the type's, with other values.
    ob::message held;
    held.set<ob::U32>(ob::SYS_CMD, 42);
    held.set<ob::String>(0x7FFF03, string("kept"));
    t->writeFields(older, held, field::maskWrite);
    ob::message fast = held, general = held;
    t->writeFields(object, fast, field::maskRead);
    codecWrite(t, object, general, field::maskRead);
    EXPECT_EQ(fast.flatten(), general.flatten()) << t->typeName.c_str();
    // Empty but with a body another handle shares: that handle keeps seeing nothing.
    ob::message emptied;
    emptied.set<ob::U32>(0x7FFF04, 1);
    (void)emptied.erase<ob::U32>(0x7FFF04);
    ob::message sharing = emptied;
    ob::message reference = emptied;
    t->writeFields(object, emptied, field::maskRead);
    codecWrite(t, object, reference, field::maskRead);
    EXPECT_TRUE(sharing.empty()) << t->typeName.c_str();
    EXPECT_EQ(emptied.flatten(), reference.flatten()) << t->typeName.c_str();
  }
}

// Fields sharing a message key: nothing may be copied, the codecs write in turn.
struct PairRow : BaseObject {
  uint32_t a = 0;
  uint32_t b = 0;
  bool up = false;
  bool down = false;
  string label;
};

TEST(ObjectWritePlan, FieldsSharingAKeyAreWrittenInTurn) {
  ObjectInterface d(nullptr, nullptr, 0xFFFFFFFF, nullptr);
  d.addMember<&PairRow::a>("a", 1);
  d.addMember<&PairRow::b>("b", 1);
  d.addMember<&PairRow::up>("up", 2);
  d.addMember<&PairRow::down>("down", 3);
  d.addMember<&PairRow::label>("label", 4);
  ref_ptr<PairRow> row = new PairRow;
  row->a = 5;
  row->b = 6;
  row->up = true;
  row->label = "x";
  for (int round = 0; round < 2; ++round) {
    ob::message fast, general;
    d.writeFields(row, fast, field::maskRead);
    codecWrite(&d, row, general, field::maskRead);
    EXPECT_EQ(fast.flatten(), general.flatten());
    EXPECT_EQ(fast.get<ob::U32>(1), 6u);
  }
  // A field added later gets its own plan.
  d.addMember<&PairRow::a>("again", 9);
  ob::message fast, general;
  d.writeFields(row, fast, field::maskRead);
  codecWrite(&d, row, general, field::maskRead);
  EXPECT_EQ(fast.flatten(), general.flatten());
  EXPECT_EQ(fast.get<ob::U32>(9), 5u);
}

// Messages of one type in several shapes, read one after the other by one descriptor, so that
// what the read remembers of one shape meets the next: every field comes out as the codecs read
// it. Shapes: the type's own write, the same fields set in reverse order, every other field
// only, fields in the wrong kind, unknown fields, and the own write again.
TEST(ObjectReadWalk, EveryTypeReadsWhatTheCodecsReadWhateverTheShape) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    ref_ptr<BaseObject> source = t->factory();
    fill(source, 9);
    vector<ob::message> shapes;
    ob::message own;
    t->writeFields(source, own, field::maskRead);
    shapes.push_back(own);
    ob::message reversed;
    for (uint32_t i = t->properties.size(); i-- > 0;)
      if (t->properties[i]->inMask(field::maskRead))
        t->properties[i]->codec->write(reversed, t->properties[i]->member(source));
    shapes.push_back(reversed);
    ob::message half = own;
    vector<uint32_t> keys = own.keys();
    for (uint32_t i = 0; i < keys.size(); i += 2)
      half.eraseKey(keys[i]);
    shapes.push_back(half);
    ob::message wrong = own;
    for (uint32_t i = 1; i < keys.size(); i += 3) {
      uint32_t id = keys[i] & ob::ID_MASK;
      wrong.eraseKey(keys[i]);
      if (ob::kindOf(keys[i]) == ob::KIND_STRING)
        wrong.set<ob::U32>(id, 3);
      else
        wrong.set<ob::String>(id, string("wrong"));
    }
    shapes.push_back(wrong);
    ob::message unknown = own;
    for (uint32_t u = 0; u < 12; ++u)
      unknown.set<ob::String>(0x7FFF10 + u, string("?"));
    shapes.push_back(unknown);
    shapes.push_back(own);
    for (uint32_t mask : {field::maskRead, field::maskWrite, field::maskComputed}) {
      for (uint32_t s = 0; s < shapes.size(); ++s) {
        for (bool take : {false, true}) {
          ref_ptr<BaseObject> got = t->factory();
          ref_ptr<BaseObject> want = t->factory();
          fill(got, 2);
          fill(want, 2);
          ob::message m = shapes[s];
          m.detach();
          if (take)
            t->takeFields(got, m, mask);
          else
            t->readFields(got, shapes[s], mask);
          codecRead(t, want, shapes[s], mask);
          string which;
          EXPECT_TRUE(sameMembers(t, got, want, which))
              << t->typeName.c_str() << " shape " << s << " mask " << mask << (take ? " take " : " read ")
              << which.c_str();
        }
      }
    }
  }
}

// Taking through the object runs the class's own read: the device still forgets the password
// copy, the configuration still sets its clock; texts and lists change places with the message.
TEST(ObjectTake, TakingGoesThroughTheClassRead) {
  registerObjectTypes();
  ref_ptr<Device> sent = new Device;
  sent->setName(string("edge-1"));
  sent->dnsNames = {string("edge.example")};
  sent->passwordCopy = string("secret");
  ob::message msg;
  sent->writeFields(msg, field::maskRead);
  uint32_t passwordId = Device::descriptor->find("passwordCopy")->codec->fieldId();
  ASSERT_EQ(msg.get<ob::String>(passwordId), string("secret"));
  ob::message shared = msg;
  ref_ptr<Device> copied = new Device;
  copied->takeFields(shared, field::maskRead);  // shared with msg: copies
  EXPECT_EQ(copied->name(), string("edge-1"));
  EXPECT_TRUE(copied->passwordCopy.empty());
  EXPECT_EQ(msg.get<ob::String>(passwordId), string("secret"));
  EXPECT_EQ(msg.count<ob::StringArray>(Device::descriptor->find("dnsNames")->codec->fieldId()), 1u);

  shared = ob::message();
  ref_ptr<Device> d = new Device;
  d->customField1 = string("old note");
  d->takeFields(msg, field::maskRead);
  EXPECT_EQ(d->name(), string("edge-1"));
  EXPECT_EQ(d->dnsNames.size(), 1u);
  EXPECT_TRUE(d->customField1.empty());
  EXPECT_TRUE(d->passwordCopy.empty());
  EXPECT_EQ(msg.get<ob::String>(Device::descriptor->find("customField1")->codec->fieldId()),
            string("old note"));
  EXPECT_EQ(msg.count<ob::StringArray>(Device::descriptor->find("dnsNames")->codec->fieldId()), 0u);

  // Reading a message afterwards copies again.
  ob::message again;
  sent->writeFields(again, field::maskRead);
  ref_ptr<Device> e = new Device;
  e->readFields(again, field::maskRead);
  EXPECT_EQ(again.count<ob::StringArray>(Device::descriptor->find("dnsNames")->codec->fieldId()), 1u);

  ref_ptr<Config> c = new Config;
  ob::message clock;
  clock.set<ob::U32>(Config::descriptor->find("currentSeconds")->codec->fieldId(), 1000);
  clock.set<ob::U32>(Config::descriptor->find("currentMSeconds")->codec->fieldId(), 5);
  c->takeFields(clock, field::maskRead);
  EXPECT_EQ(c->currentSeconds, 1000u);
  EXPECT_TRUE(c->clockSynchronised());
}

}  // namespace
