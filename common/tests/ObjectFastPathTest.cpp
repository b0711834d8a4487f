// The object layer's quick paths against the plain field-by-field codec calls they stand for:
// writes that copy a cached table layout, reads that find every field in one pass over the
// message, and takes through a class's own readFields. Every type, several masks and message
// shapes; wire bytes must be identical.
#include <gtest/gtest.h>

#include "base/Debug.h"
#include "base/RefCountedAs.h"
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
    // Unknown fields are logged once per type for the whole process: the Note type's first
    // line is left to ObjectInput's test, which watches for it in the same test program.
    if (t->typeName != "Note") {
      ob::message unknown = own;
      for (uint32_t u = 0; u < 12; ++u)
        unknown.set<ob::String>(0x7FFF10 + u, string("?"));
      shapes.push_back(unknown);
    }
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

// A row whose descriptors below have a prototype, so that whole reads may take the message's
// fields in the order the message holds them when the fields allow it.
struct InPlaceRow : BaseObject {
  uint32_t a = 0;
  uint32_t b = 0;
  string text;
  bool flag = false;
  vector<uint32_t> list;
};
BaseObject* newInPlaceRow() {
  return new InPlaceRow;
}

// Reads a string field and notes its id, so that the order codecs are asked in shows.
vector<uint32_t> codecCalls;
class NotingCodec final : public RefCountedAs<IQenField> {
 public:
  explicit NotingCodec(uint32_t id) : id_(id) {}
  bool read(ob::message const& msg, void* member) const override {
    codecCalls.push_back(id_);
    return msg.tryGet<ob::String>(id_, *static_cast<string*>(member));
  }
  void write(ob::message& msg, void const* member) const override {
    msg.set<ob::String>(id_, *static_cast<string const*>(member));
  }
  uint32_t fieldId() const override { return id_; }
  ob::Kind kind() const override { return ob::KIND_STRING; }

 private:
  uint32_t id_;
};

// What reading and taking the message give, against the codecs asked in field order.
void expectReadsAsCodecs(ObjectInterface& d, ob::message const& msg, char const* what) {
  for (bool take : {false, true}) {
    ref_ptr<InPlaceRow> got = new InPlaceRow, want = new InPlaceRow;
    got->text = want->text = "old";
    ob::message m = msg;
    m.detach();
    if (take)
      d.takeFields(got, m, field::maskRead);
    else
      d.readFields(got, msg, field::maskRead);
    codecRead(&d, want, msg, field::maskRead);
    EXPECT_EQ(got->a, want->a) << what << (take ? " take" : " read");
    EXPECT_EQ(got->b, want->b) << what << (take ? " take" : " read");
    EXPECT_EQ(got->text, want->text) << what << (take ? " take" : " read");
    EXPECT_EQ(got->flag, want->flag) << what << (take ? " take" : " read");
    EXPECT_EQ(got->list, want->list) << what << (take ? " take" : " read");
  }
}

TEST(ObjectReadInPlace, FieldsSharingAMemberOrWithCodecsOfTheirOwnAreReadInFieldOrder) {
  // Distinct keys and members: read in message order, same result.
  ObjectInterface plain(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  plain.addMember<&InPlaceRow::a>("a", 1);
  plain.addMember<&InPlaceRow::b>("b", 2);
  plain.addMember<&InPlaceRow::text>("text", 3);
  plain.addMember<&InPlaceRow::flag>("flag", 4);
  plain.addMember<&InPlaceRow::list>("list", 5);
  ob::message msg;
  msg.set<ob::U32Array>(5, vector<uint32_t>{9, 8});
  msg.set<ob::String>(3, string("three"));
  msg.set<ob::Bool>(4, true);
  msg.set<ob::U32>(2, 0x12345);
  msg.set<ob::U32>(1, 7);
  expectReadsAsCodecs(plain, msg, "distinct");

  // Two fields in one member: the later field wins whichever key the message lists first.
  ObjectInterface shared(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  shared.addMember<&InPlaceRow::text>("first", 3);
  shared.addMember<&InPlaceRow::text>("second", 6);
  shared.addMember<&InPlaceRow::a>("one", 1);
  shared.addMember<&InPlaceRow::a>("two", 2);
  for (bool secondFirst : {false, true}) {
    ob::message m;
    if (secondFirst) {
      m.set<ob::String>(6, string("second"));
      m.set<ob::String>(3, string("first"));
    } else {
      m.set<ob::String>(3, string("first"));
      m.set<ob::String>(6, string("second"));
    }
    m.set<ob::U32>(2, 22);
    m.set<ob::U32>(1, 11);
    expectReadsAsCodecs(shared, m, "shared member");
    ref_ptr<InPlaceRow> row = new InPlaceRow;
    shared.readFields(row, m, field::maskRead);
    EXPECT_EQ(row->text, string("second"));
    EXPECT_EQ(row->a, 22u);
  }

  // A codec of its own is asked in field order, after the fields before it.
  ObjectInterface noted(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  noted.add(
      "late", [](BaseObject* o) -> void* { return &static_cast<InPlaceRow*>(o)->text; }, new NotingCodec(8),
      1004, nullptr, field::stored);
  noted.add(
      "early", [](BaseObject* o) -> void* { return &static_cast<InPlaceRow*>(o)->text; }, new NotingCodec(7),
      1004, nullptr, field::stored);
  noted.addMember<&InPlaceRow::a>("a", 1);
  ob::message m;
  m.set<ob::U32>(1, 3);
  m.set<ob::String>(8, string("eight"));
  m.set<ob::String>(7, string("seven"));
  codecCalls.clear();
  ref_ptr<InPlaceRow> row = new InPlaceRow;
  noted.readFields(row, m, field::maskRead);
  EXPECT_EQ(codecCalls, (vector<uint32_t>{8, 7}));
  EXPECT_EQ(row->text, string("seven"));
  EXPECT_EQ(row->a, 3u);
}

TEST(ObjectReadInPlace, AKeyHeldTwiceIsReadAsASearchFindsIt) {
  ObjectInterface d(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  d.addMember<&InPlaceRow::text>("text", 3);
  d.addMember<&InPlaceRow::list>("list", 5);
  d.addMember<&InPlaceRow::a>("a", 1);
  // The flat form of each field after the mark, twice over with other values.
  auto fieldBytes = [](auto set) {
    ob::message m;
    set(m);
    ob::bytes flat = m.flatten();
    return ob::bytes(flat.data() + 2, flat.data() + flat.size());
  };
  ob::bytes flat{'M', '2'};
  for (char const* text : {"one", "two"}) {
    ob::bytes f = fieldBytes([&](ob::message& m) {
      m.set<ob::String>(3, string(text));
      m.set<ob::U32Array>(5, vector<uint32_t>{uint32_t(text[1])});
    });
    flat.insert(flat.end(), f.begin(), f.end());
  }
  ob::message msg;
  if (!msg.parse(flat.data(), flat.size()))
    GTEST_SKIP() << "the parser refuses a key held twice";
  expectReadsAsCodecs(d, msg, "twice");
}

// Two text fields, so that a message's node list has two positions the walk remembers.
struct TwoTexts : BaseObject {
  string x;
  string y;
  uint32_t n = 0;
};
BaseObject* newTwoTexts() {
  return new TwoTexts;
}

// The flat form of the texts in wire order (key 3 is x, 4 is y), parsed.
ob::message textsInWireOrder(vector<std::pair<uint32_t, char const*>> const& fields) {
  ob::bytes flat{'M', '2'};
  for (auto const& [id, text] : fields) {
    ob::message one;
    one.set<ob::String>(id, string(text));
    ob::bytes f = one.flatten();
    flat.insert(flat.end(), f.data() + 2, f.data() + f.size());
  }
  ob::message m;
  EXPECT_TRUE(m.parse(flat.data(), flat.size()));
  return m;
}

TEST(ObjectReadInPlace, KeysHeldTwiceAfterShapesTheWalkRemembers) {
  // The walk remembers the keys of the last message per position; the next message's keys may
  // sit where those were or elsewhere, once or twice. Each row reads the first message, then
  // the second, and both must come out as the codecs read them (the first node of a key
  // counts, as a search finds it).
  struct Row {
    char const* what;
    vector<std::pair<uint32_t, char const*>> first, second;
  };
  Row const rows[] = {
      {"a repeat after a moved key", {{3, "x1"}, {4, "y1"}}, {{3, "x2"}, {3, "x3"}}},
      {"a repeat after a kept key", {{3, "x1"}, {4, "y1"}}, {{4, "y2"}, {4, "y3"}}},
      {"remembered repeats", {{3, "x1"}, {3, "x2"}}, {{3, "x3"}, {3, "x4"}}},
      {"repeats, then a clean shape", {{4, "y1"}, {4, "y2"}}, {{3, "x3"}, {4, "y3"}}},
      {"a clean shape twice", {{3, "x1"}, {4, "y1"}}, {{3, "x2"}, {4, "y2"}}},
      {"a longer shape, then a repeat at its end", {{3, "x1"}, {4, "y1"}}, {{4, "y2"}, {3, "x2"}, {4, "y3"}}},
  };
  for (Row const& row : rows) {
    ObjectInterface d(newTwoTexts, nullptr, 0xFFFFFFFF, nullptr);
    d.addMember<&TwoTexts::x>("x", 3);
    d.addMember<&TwoTexts::y>("y", 4);
    d.addMember<&TwoTexts::n>("n", 5);
    for (auto const* fields : {&row.first, &row.second}) {
      ob::message msg = textsInWireOrder(*fields);
      for (bool take : {false, true}) {
        ref_ptr<TwoTexts> got = new TwoTexts, want = new TwoTexts;
        got->x = want->x = "old x";
        got->y = want->y = "old y";
        codecRead(&d, want, msg, field::maskRead);
        ob::message m = msg;
        m.detach();
        if (take)
          d.takeFields(got, m, field::maskRead);
        else
          d.readFields(got, msg, field::maskRead);
        EXPECT_EQ(got->x, want->x) << row.what << (take ? " take" : " read");
        EXPECT_EQ(got->y, want->y) << row.what << (take ? " take" : " read");
      }
    }
  }
}

// A class whose fields lie before its BaseObject part: the member's distance from the object
// handed to the accessor is negative.
struct Leading {
  virtual ~Leading() = default;
  uint32_t early = 0;
  string note;
};
struct LeadingRow : Leading, BaseObject {
  uint32_t late = 0;
};
BaseObject* newLeadingRow() {
  return new LeadingRow;
}

TEST(ObjectMembers, MembersBeforeTheObjectAndAccessorsOfTheirOwnAreReachedAsTheAccessorsSay) {
  ObjectInterface d(newLeadingRow, nullptr, 0xFFFFFFFF, nullptr);
  ObjectProperty* early = d.add(
      "early", [](BaseObject* o) -> void* { return &static_cast<LeadingRow*>(o)->early; },
      newQenField(QenKind::u32, 1), 1001, nullptr, field::stored);
  early->plainMember = true;
  ObjectProperty* note = d.add(
      "note", [](BaseObject* o) -> void* { return &static_cast<LeadingRow*>(o)->note; },
      newQenField(QenKind::text, 2), 1004, nullptr, field::stored);
  note->plainMember = true;
  d.addMember<&LeadingRow::late>("late", 3);
  // An accessor that is not a plain member: it picks the late member while the early one is
  // zero, so that only a call of it finds its member.
  d.add(
      "chosen",
      [](BaseObject* o) -> void* {
        auto* r = static_cast<LeadingRow*>(o);
        return r->early == 0 ? static_cast<void*>(&r->late) : static_cast<void*>(&r->early);
      },
      newQenField(QenKind::u32, 4), 1001, nullptr, 0x100);
  ref_ptr<LeadingRow> row = new LeadingRow;
  ASSERT_LT(static_cast<void*>(&row->early), static_cast<void*>(static_cast<BaseObject*>(row.get())));
  row->early = 7;
  row->note = "before";
  row->late = 9;
  ob::message msg;
  d.writeFields(row, msg, field::maskRead);
  EXPECT_EQ(msg.get<ob::U32>(1), 7u);
  EXPECT_EQ(msg.get<ob::String>(2), string("before"));
  EXPECT_EQ(msg.get<ob::U32>(3), 9u);
  for (bool take : {false, true}) {
    ref_ptr<LeadingRow> back = new LeadingRow;
    ob::message m = msg;
    m.detach();
    if (take)
      d.takeFields(back, m, field::maskRead);
    else
      d.readFields(back, m, field::maskRead);
    EXPECT_EQ(back->early, 7u);
    EXPECT_EQ(back->note, string("before"));
    EXPECT_EQ(back->late, 9u);
  }
  // The chosen field follows its accessor: the late member of an object whose early one is 0.
  ob::message chosen;
  chosen.set<ob::U32>(4, 11);
  ref_ptr<LeadingRow> fresh = new LeadingRow;
  d.readFields(fresh, chosen, 0x100);
  EXPECT_EQ(fresh->late, 11u);
  EXPECT_EQ(fresh->early, 0u);
  ob::message out;
  fresh->early = 5;
  d.writeFields(fresh, out, 0x100);
  EXPECT_EQ(out.get<ob::U32>(4), 5u);
}

// Every type's fields of the read mask, filled, written, flattened, parsed and read or taken
// into a new object: every kind comes back; the object writes the same bytes again; a field
// missing from the message keeps its value. (Fields a type does not know are logged once per
// type, so they are sent to a descriptor of the test's own below.)
TEST(ObjectRoundTrip, EveryFieldKindComesBackThroughTheFlatForm) {
  registerObjectTypes();
  for (ObjectInterface* t : TypeRegistry::instance().types()) {
    if (!t->factory)
      continue;
    for (uint32_t seed : {3u, 4u, 5u, 6u}) {
      ref_ptr<BaseObject> source = t->factory();
      fill(source, seed);
      ob::message written;
      t->writeFields(source, written, field::maskRead);
      ob::bytes flat = written.flatten();
      for (bool take : {false, true}) {
        ob::message parsed;
        ASSERT_TRUE(parsed.parse(flat.data(), flat.size())) << t->typeName.c_str();
        ref_ptr<BaseObject> back = t->factory();
        fill(back, seed + 100);
        if (take)
          t->takeFields(back, parsed, field::maskRead);
        else
          t->readFields(back, parsed, field::maskRead);
        for (ObjectProperty const* p : t->properties) {
          if (!p->inMask(field::maskRead) || !p->codec->fieldId() || p->typeCode == vt::ipv4Range)
            continue;
          EXPECT_TRUE(p->equalValues(back, source)) << t->typeName.c_str() << "." << p->name.c_str()
                                                    << " seed " << seed << (take ? " take" : " read");
        }
        ob::message again;
        t->writeFields(back, again, field::maskRead);
        EXPECT_EQ(again.flatten(), flat) << t->typeName.c_str() << " seed " << seed;
      }
      // A message of every other field: the rest keep the values they had.
      ob::message half = written;
      uint32_t k = 0;
      for (uint32_t key : written.keys())
        if (k++ % 2 == 0)
          half.eraseKey(key);
      ref_ptr<BaseObject> got = t->factory(), want = t->factory();
      fill(got, seed + 7);
      fill(want, seed + 7);
      ob::message own = half;
      own.detach();
      t->takeFields(got, own, field::maskRead);
      codecRead(t, want, half, field::maskRead);
      string which;
      EXPECT_TRUE(sameMembers(t, got, want, which)) << t->typeName.c_str() << " " << which.c_str();
    }
  }
}

// Messages a peer should not send: each field in a kind other than its own, beside fields the
// row does not know. The members keep their values; every field stays in the message.
TEST(ObjectReadInPlace, FieldsInAnotherKindLeaveTheirMembersAlone) {
  ObjectInterface d(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  d.addMember<&InPlaceRow::a>("a", 1);
  d.addMember<&InPlaceRow::text>("text", 3);
  d.addMember<&InPlaceRow::flag>("flag", 4);
  d.addMember<&InPlaceRow::list>("list", 5);
  struct Row {
    char const* what;
    void (*send)(ob::message&);
  };
  Row const rows[] = {
      {"number as text", [](ob::message& m) { m.set<ob::String>(1, string("12")); }},
      {"text as number", [](ob::message& m) { m.set<ob::U32>(3, 12); }},
      {"bool as number", [](ob::message& m) { m.set<ob::U32>(4, 1); }},
      {"list as text", [](ob::message& m) { m.set<ob::String>(5, string("1,2")); }},
      {"list as one number", [](ob::message& m) { m.set<ob::U32>(5, 1); }},
      {"text as a list", [](ob::message& m) { m.set<ob::StringArray>(3, vector<string>{string("t")}); }},
  };
  for (Row const& row : rows) {
    for (bool take : {false, true}) {
      ob::message m;
      m.set<ob::U32>(0x7FFF40, 1);  // unknown to the row
      row.send(m);
      m.set<ob::U32>(2, 99);  // no field of the row either
      ob::bytes flat = m.flatten();
      ob::message parsed;
      ASSERT_TRUE(parsed.parse(flat.data(), flat.size()));
      ref_ptr<InPlaceRow> r = new InPlaceRow;
      r->a = 8;
      r->text = "kept";
      r->flag = true;
      r->list = {4};
      if (take)
        d.takeFields(r, parsed, field::maskRead);
      else
        d.readFields(r, parsed, field::maskRead);
      EXPECT_EQ(r->a, 8u) << row.what;
      EXPECT_EQ(r->text, string("kept")) << row.what;
      EXPECT_TRUE(r->flag) << row.what;
      EXPECT_EQ(r->list, vector<uint32_t>{4}) << row.what;
      EXPECT_EQ(parsed.fieldCount(), 3u) << row.what;
    }
  }
}

TEST(ObjectReadInPlace, WrongKindsAndUnknownFieldsAreLogged) {
  ObjectInterface d(newInPlaceRow, nullptr, 0xFFFFFFFF, nullptr);
  d.setTypeName("In Place Row");  // named in the log, still not registered
  d.prototype = newInPlaceRow();
  d.addMember<&InPlaceRow::a>("a", 1);
  d.addMember<&InPlaceRow::text>("text", 3);
  ob::message clean;
  clean.set<ob::U32>(1, 4);
  clean.set<ob::String>(3, string("x"));
  string before = debugLogTail();
  ref_ptr<InPlaceRow> row = new InPlaceRow;
  d.readFields(row, clean, field::maskRead);
  EXPECT_EQ(debugLogTail(), before);

  ob::message wrong;
  wrong.set<ob::U32>(1, 5);
  wrong.set<ob::U32>(3, 6);  // text sent as a number
  d.takeFields(row, wrong, field::maskRead);
  EXPECT_EQ(row->a, 5u);
  EXPECT_EQ(row->text, string("x"));
  EXPECT_NE(debugLogTail().find("another value kind"), string::npos);

  ob::message unknown = clean;
  unknown.set<ob::String>(0x7FFF20, string("?"));
  d.readFields(row, unknown, field::maskRead);
  EXPECT_NE(debugLogTail().find("0x7FFF20"), string::npos);
}

}  // namespace
