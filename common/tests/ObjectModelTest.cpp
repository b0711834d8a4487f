// Objects and their descriptors: byte forms per value code, masks against flags, reading and
// writing messages, the text form, assignment, dumps and the file-data convertor.
#include <gtest/gtest.h>

#include "common/object/EscapeText.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/IntrusiveTree.h"
#include "runtime/StringBuf.h"

namespace {

// Builds the string from pointer and length, so zero bytes inside the value survive. Bad hex
// records a failure but does not stop the test.
string hexBytes(char const* hex) {
  vector<uint8_t> b;
  EXPECT_TRUE(parseHex(hex, b)) << hex;
  return string(reinterpret_cast<char const*>(b.data()), b.size());
}

// The tables compare this text exactly, so formatHex has to give upper-case digits without
// separators, as in "00FF10".
string toHex(string const& s) {
  return formatHex(reinterpret_cast<uint8_t const*>(s.data()), s.size());
}

// Field lookups go through TypeRegistry, so the types are registered before each test body runs.
class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override { registerObjectTypes(); }
  // Looks a field up by type name and field name. A miss records a failure and gives null instead
  // of ending the test, so the table loops check the result again before using it.
  ObjectProperty* field(char const* type, char const* name) {
    ObjectInterface* t = TypeRegistry::instance().findType(type);
    EXPECT_NE(t, nullptr) << type;
    ObjectProperty* p = t ? t->find(name) : nullptr;
    EXPECT_NE(p, nullptr) << type << "." << name;
    return p;
  }
};

// Each row decodes into a new object and encodes it again, so input that is refused shows up as
// the field's default. Lists keep their complete leading items: the nine bytes for notifyIDs give
// two numbers and drop the last byte. In dnsNames each item follows a four-byte length with the
// low byte first; a second item that claims 5 bytes but has 2 is dropped, and the first stays.
TEST_F(ObjectModelTest, ByteFormPerValueCode) {
  struct Case {
    char const* type;
    char const* field;
    char const* decoded;  // hex fed to decodeValue of a new object
    char const* encoded;  // hex encodeValue gives afterwards
  } cases[] = {
      {"Object List", "ordered", "01", "01"},
      {"Object List", "ordered", "000000", "00"},  // wrong length: unchanged
      {"Object List", "ordered", "7F", "01"},
      {"Discover Info", "hops", "78563412", "78563412"},
      {"Discover Info", "hops", "785634", "00000000"},
      {"Server Configuration", "statsTx", "0102030405060708", "0102030405060708"},
      {"Server Configuration", "statsTx", "01", "0000000000000000"},
      {"Device", "sys-name", "414243", "414243"},
      {"Server Configuration", "uniqueID", "00FF10", "00FF10"},
      {"Server Configuration", "notifyIDs", "01000000020000000300", "0100000002000000"},
      {"Device", "dnsNames", "01000000410000000000",
       "0100000041"
       "00000000"},
      {"Device", "dnsNames", "0100000041050000004243", "0100000041"},
      {"Server Configuration", "snmpProfileID", "", "FFFFFFFF"},
      {"Server Configuration", "mapBackgroundColor", "0000FF00", "0000FF00"},
      {"Service", "timeSinceChanged", "10000000", "10000000"},
      {"Agent", "address", "0A000001", "0A000001"},
      {"Syslog Rule", "src", "0A0000010A0000FF", "0A0000010A0000FF"},
      {"Syslog Rule", "src", "0A000001", "0000000000000000"},
      {"Server Configuration", "localAddrs", "7F000001C0A8", "7F000001"},
      {"Notification", "mailServer6", "00112233445566778899AABBCCDDEEFF", ""},
      {"File", "data", "41", ""},
  };
  for (auto const& c : cases) {
    ObjectProperty* p = field(c.type, c.field);
    ASSERT_NE(p, nullptr);
    ref_ptr<BaseObject> o = TypeRegistry::instance().findType(c.type)->factory();
    // A boolean takes a single byte and treats non-zero as true, so 7F comes back as 01. Three
    // bytes for the four-byte hops leave it at 00000000.
    p->decodeValue(o, hexBytes(c.decoded));
    EXPECT_EQ(toHex(p->encodeValue(o)), c.encoded) << c.type << "." << c.field << " <- " << c.decoded;
  }
}

TEST_F(ObjectModelTest, CopyAndCompareWholeValues) {
  ObjectProperty* names = field("Device", "dnsNames");
  ObjectProperty* data = field("File", "data");
  ref_ptr<Device> a = new Device, b = new Device;
  // The empty second name checks that a list copy keeps empty items and their count.
  a->dnsNames = {string("one"), string("")};
  EXPECT_FALSE(names->equalValues(a, b));
  // The destination comes first: b receives the names of a.
  names->copyValue(b, a);
  EXPECT_TRUE(names->equalValues(a, b));
  EXPECT_EQ(b->dnsNames.size(), 2u);
  ref_ptr<File> f = new File;
  // File data does not compare equal even with itself, so code that compares fields generally has
  // to treat it apart.
  EXPECT_FALSE(data->equalValues(f, f));
}

// A mask takes a field in when the two share a bit. Flags 0x4 meet 7 and 5 but not 2; flags 0x2
// meet 7 and 2 but not 5. The top bit lies outside the three masks, so 0x80000000 alone is left
// out everywhere, while 0x80000002 behaves like 0x2.
TEST_F(ObjectModelTest, MasksAgainstFlags) {
  // Each row: a field of the given flags and whether masks 7, 5 and 2 take it in.
  struct Case {
    char const* field;
    uint32_t flags;
    bool in7, in5, in2;
  } cases[] = {
      {"probeInterval", 0x4, true, true, false},
      {"localAddrs", 0x2, true, false, true},
      {"lastChartMaintenanceTime", 0x80000000, false, false, false},
      {"timeZoneHistory", 0x80000002, true, false, true},
  };
  for (auto const& c : cases) {
    ObjectProperty* p = field("Server Configuration", c.field);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags, c.flags) << c.field;
    EXPECT_EQ(p->inMask(field::maskRead), c.in7) << c.field;
    EXPECT_EQ(p->inMask(field::maskWrite), c.in5) << c.field;
    EXPECT_EQ(p->inMask(field::maskComputed), c.in2) << c.field;
  }
  ref_ptr<Config> config = new Config;
  // With an address in the list, its absence from the command message comes from its computed flag
  // and not from being empty.
  config->localAddrs = {ipv4Address(10, 0, 0, 1)};
  ob::message msg;
  config->writeFields(msg, field::maskWrite);
  EXPECT_TRUE(msg.has<ob::U32>(0x100FAC));
  EXPECT_FALSE(msg.has<ob::U32Array>(0x100FA3));
  EXPECT_FALSE(msg.has<ob::U32>(0x101017));
  ob::message computed;
  config->writeFields(computed, field::maskComputed);
  EXPECT_TRUE(computed.has<ob::U32Array>(0x100FA3));
  EXPECT_FALSE(computed.has<ob::U32>(0x100FAC));
}

// A field that the message lacks, or holds as another kind of value, keeps what the object had.
// Here the name stays "kept", and snmpProfileID stays at its default 0xFFFFFFFF although a string
// came under its id.
TEST_F(ObjectModelTest, ReadingKeepsAbsentFieldsAndWrongKinds) {
  ref_ptr<Device> d = new Device;
  d->setName("kept");
  uint32_t const someField = field("Device", "snmpProfileID")->codec->fieldId();
  ob::message msg;
  msg.set<ob::U32>(0xFE0001, 42);
  msg.set<ob::String>(someField, string("not a number"));
  d->readFields(msg, field::maskRead);
  EXPECT_EQ(d->getId(), 42u);
  EXPECT_EQ(d->name(), "kept");
  EXPECT_EQ(d->snmpProfileID, 0xFFFFFFFFu);
  // The same id set as a U32 is read, which shows that the value's kind, not its id, caused the
  // earlier skip.
  msg.set<ob::U32>(someField, 7);
  d->readFields(msg, field::maskRead);
  EXPECT_EQ(d->snmpProfileID, 7u);
}

// Writes with mask 5 and reads with mask 7. A field lost on the way would leave b at its default,
// so it is the values set to something else, such as the two dnsNames, that prove the transfer.
TEST_F(ObjectModelTest, WriteThenReadRoundTripsEveryStoredField) {
  ref_ptr<Device> a = new Device;
  a->setId(5);
  a->setName("router\r\none");
  a->dnsNames = {string("a.example"), string("b.example")};
  a->probeEnabled = false;
  ob::message msg;
  a->writeFields(msg, field::maskWrite);
  ref_ptr<Device> b = new Device;
  b->readFields(msg, field::maskRead);
  for (ObjectProperty* p : a->getIface()->properties)
    if (p->inMask(field::maskWrite)) {
      // Fields of code none or ipv4Range pass here whatever equalValues says, so this loop proves
      // nothing about them.
      EXPECT_TRUE(p->equalValues(a, b) || p->typeCode == vt::none || p->typeCode == vt::ipv4Range)
          << p->name.c_str();
    }
}

// The form is type, dash, name and the id in brackets. Thirty characters of the name fit whole; at
// 31 it is cut to 30 and "..." follows. Both a CR LF pair and a lone LF turn into one visible \n.
// The "(" that ends each expected piece pins where the name stops.
TEST_F(ObjectModelTest, TextFormCutsAndEscapesTheName) {
  struct Case {
    string name;
    char const* shown;
  } cases[] = {
      {string(30, 'n'), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn("},
      {string(31, 'n'), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...("},
      {string("a\r\nb\nc"), "-a\\nb\\nc("},
  };
  for (auto const& c : cases) {
    ref_ptr<Device> d = new Device;
    d->setName(c.name);
    string text = d->toString();
    EXPECT_EQ(string(text, 0, 7), "Device-");
    EXPECT_NE(text.find(c.shown), string::npos) << text.c_str();
    // An object without an id set shows 0xFFFFFFFF in decimal: ten digits and two brackets make
    // the 12 characters compared.
    EXPECT_EQ(string(text, text.size() - 12), "(4294967295)") << text.c_str();
  }
}

TEST_F(ObjectModelTest, AssignmentKeepsCountLinkAndFlags) {
  ref_ptr<Device> a = new Device, b = new Device;
  // The second reference brings b's count to 2 while a's is 1, so a count copied by the assignment
  // would show.
  ref_ptr<Device> extra = b;
  a->setId(3);
  a->setName("a");
  a->probeInterval = 77;
  b->setFlags(BaseObject::staleFlag);
  intrusive_tree tree;
  // Ordering by address is enough, since the tree is here just to put b's node in a linked state
  // that the assignment must not disturb.
  tree.insert_unique([](tree_node_base const* x, tree_node_base const* y) { return x < y; }, b->idNode());
  *b = *a;
  EXPECT_EQ(b->getId(), 3u);
  EXPECT_EQ(b->name(), "a");
  EXPECT_EQ(b->probeInterval, 77u);
  EXPECT_EQ(b->flags(), BaseObject::staleFlag);
  EXPECT_EQ(b->refCount(), 2);
  EXPECT_TRUE(intrusive_tree::linked(b->idNode()));
  EXPECT_FALSE(intrusive_tree::linked(a->idNode()));
  // The node is taken out of the tree before b and the tree go out of scope.
  intrusive_tree::unlink(b->idNode());
}

// The dump gives the type name and then one indented line per field that differs from a new
// object, with no line break at the end. A changed password is listed, but its value is replaced
// by "(hidden)".
TEST_F(ObjectModelTest, DumpShowsFieldsThatDifferFromTheDefaults) {
  ref_ptr<Note> note = new Note;
  note->setName("hello");
  ostringstream out;
  printObject(out, note);
  EXPECT_EQ(out.str(), "Note:\n  sys-name=hello");
  ref_ptr<Device> device = new Device;
  device->pwd = "letmein";
  ostringstream hidden;
  printObject(hidden, device);
  EXPECT_EQ(hidden.str(), "Device:\n  pwd=(hidden)");
  ostringstream none;
  printObject(none, nullptr);
  EXPECT_EQ(none.str(), "NULL");
  // The convertor works on the address of a pointer member, so the note is first held in a ref_ptr
  // of the base type. The text starts with a line break, which puts a nested dump on lines of its
  // own.
  ref_ptr<BaseObject> held = note.get();
  ref_ptr<IConvertor> c = newObjectPointerConvertor();
  EXPECT_EQ(c->toString(&held), "\nNote:\n  sys-name=hello");
}

TEST_F(ObjectModelTest, FileDataIsHandedOverNeverWritten) {
  ObjectProperty* data = field("File", "data");
  ref_ptr<File> f = new File;
  f->setName("../../outside");
  EXPECT_TRUE(data->convertor->isValid("anything"));
  data->convertor->fromString(data->member(f.get()), "bytes");  // no sink: dropped
  BaseObject* seenFile = nullptr;
  string seen;
  ref_ptr<IConvertor> c = newFileDataConvertor([&](BaseObject* file, string const& bytes) {
    seenFile = file;
    seen = bytes;
  });
  // The sink receives the pointer given here as its file object, so the call passes the object
  // itself. The bytes go to the sink and are not shown by toString afterwards.
  c->fromString(f.get(), "payload");
  EXPECT_EQ(seenFile, f.get());
  EXPECT_EQ(seen, "payload");
  EXPECT_EQ(c->toString(f.get()), "");
}

}  // namespace

namespace {

// A row class of the caller's own, described at run time.
struct TableRow : BaseObject {
  bool up = false;
  uint32_t hits = 0;
  // Has the same C++ type as hits, so the address code must be named when the member is added.
  uint32_t peer = 0;
  string label;
  vector<uint32_t> ports;
};

TEST(RunTimeDescriptor, TypedMembersPickTheirCodecAndCode) {
  // The name passed here does not become typeName, which stays empty until setTypeName is called.
  ObjectInterface d(nullptr, nullptr, 0xFFFFFFFF, "ignored");
  EXPECT_EQ(d.typeName, "");
  d.setTypeName("Port Row");
  EXPECT_EQ(d.strippedTypeName, "PortRow");
  EXPECT_EQ(d.addMember<&TableRow::up>("up", 1)->typeCode, 1000u);
  EXPECT_EQ(d.addMember<&TableRow::hits>("hits", 2)->typeCode, 1001u);
  EXPECT_EQ(d.addMember<&TableRow::peer>("peer", 3, vt::ipv4)->typeCode, 1013u);
  EXPECT_EQ(d.addMember<&TableRow::label>("label", 4)->typeCode, 1004u);
  // The 0xFFFFFFFF in the code's place leaves the choice to the member type, giving 1006 for a
  // list of numbers.
  EXPECT_EQ(d.addMember<&TableRow::ports>("ports", 5, 0xFFFFFFFF, nullptr, field::computed)->typeCode, 1006u);
  // Naming a descriptor does not enter it in the registry.
  EXPECT_EQ(TypeRegistry::instance().findType("Port Row"), nullptr);
  ref_ptr<TableRow> a = new TableRow;
  a->up = true;
  a->hits = 9;
  a->peer = ipv4Address(192, 0, 2, 1);
  a->label = "eth0";
  a->ports = {22, 80};
  ob::message msg;
  d.writeFields(a, msg, field::maskRead);
  EXPECT_EQ(msg.get<ob::U32>(3), a->peer);
  EXPECT_EQ(msg.count<ob::U32Array>(5), 2u);
  ref_ptr<TableRow> b = new TableRow;
  // The message does hold ports, since it was written with mask 7; the reading mask alone keeps
  // them out until the second read.
  d.readFields(b, msg, field::maskWrite);
  EXPECT_TRUE(b->up);
  EXPECT_EQ(b->label, "eth0");
  EXPECT_TRUE(b->ports.empty());  // computed: not in mask 5
  d.readFields(b, msg, field::maskRead);
  EXPECT_EQ(b->ports.size(), 2u);
  EXPECT_EQ(string(d.properties[0]->logPrefix(), 0, 31), "ObjectProperty(Port Row.up type");
}

}  // namespace

namespace {

// Each value code's default convertor, and the named ones of the dictionary, over real members.
TEST(FieldTexts, EveryCodeShowsThroughItsConvertor) {
  // This test does not use the fixture, so it registers the types itself.
  registerObjectTypes();
  struct Case {
    char const* type;
    char const* field;
    char const* bytes;  // hex byte form given to the field first, "" for the default
    char const* text;
  } cases[] = {
      {"Object List", "ordered", "01", "yes"},
      {"Server Configuration", "probeInterval", "", "30"},
      {"Server Configuration", "statsTx", "0010000000000000", "4.1 kbps"},
      {"Device", "sys-name", "6131", "a1"},
      {"Server Configuration", "uniqueID", "00FF", "00FF"},
      {"Server Configuration", "snmpProfileID", "", "badid"},
      {"Server Configuration", "mapUpColor", "", "1BD011"},
      {"Agent", "address", "0A000001", "10.0.0.1"},
      {"Syslog Rule", "src", "0A0000010A0000FF", "10.0.0.1-10.0.0.255"},
      {"Notification", "mailServer6", "", "::"},
      {"Service", "timeLastUp", "3D000000", "00:01:01"},
      {"File", "data", "", ""},
      {"Device", "dnsNames", "01000000610100000062", "a, b"},
      {"Server Configuration", "timeZoneHistory", "0100000002000000", "1, 2"},
      {"Device", "addresses", "0A000001C0A80102", "10.0.0.1, 192.168.1.2"},
      {"Device", "macs", "0011223344550A0B0C0D0E0F", "00:11:22:33:44:55, 0A:0B:0C:0D:0E:0F"},
      {"Snmp Profile", "version", "01000000", "2c"},
      {"Probe", "snmpOid", "0100000003000000", "1.3"},
  };
  for (auto const& c : cases) {
    ObjectInterface* t = TypeRegistry::instance().findType(c.type);
    ObjectProperty* p = t->find(c.field);
    ASSERT_NE(p, nullptr) << c.field;
    ref_ptr<BaseObject> o = t->factory();
    // Without bytes the new object's default is shown, such as 30 for probeInterval. Numbers are
    // read low byte first: 0010000000000000 is 4096, shown as 4.1 kbps, and 3D000000 is 61
    // seconds, shown as 00:01:01.
    if (*c.bytes)
      p->decodeValue(o, hexBytes(c.bytes));
    EXPECT_EQ(p->text(o), c.text) << c.type << "." << c.field;
  }
}

}  // namespace
