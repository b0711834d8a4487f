// The values router-system objects derive after each read: file names, interface speeds, address
// network and broadcast, traffic totals and neighbour names.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "base/Debug.h"
#include "common/types/QendrovaFile.h"
#include "common/types/QendrovaInterface.h"
#include "common/types/QendrovaIp.h"
#include "common/types/QendrovaNeighbor.h"
#include "common/types/QendrovaTorch.h"

using type_testing::fieldId;

namespace {

// Base of the tests below: each one fills a message by field id, passes it to readFields and
// checks what the object derived from it.
class RouterTypesTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registration is repeated when several tests share a process. The
  // tests that make objects by type name rely on it.
  void SetUp() override { registerObjectTypes(); }
};

TEST_F(RouterTypesTest, FileKeepsThePartAfterTheLastSlash) {
  // Without a slash the whole text is the name; a text that ends in a slash leaves an empty name
  // rather than the directory's.
  struct {
    char const* in;
    char const* name;
  } const cases[] = {
      {"flash/skins/default.json", "default.json"},
      {"plain.txt", "plain.txt"},
      {"dir/", ""},
      {"/", ""},
      {"", ""},
  };
  for (auto const& c : cases) {
    // A new object for each case, so a name left by the case before cannot satisfy the check.
    ref_ptr<QendrovaFile> f = new QendrovaFile;
    ob::message msg;
    msg.set<ob::String>(fieldId(f.get(), "name"), string(c.in));
    f->readFields(msg, field::maskRead);
    EXPECT_EQ(f->name(), c.name) << c.in;
  }
  // The factory of the type makes the class that does it.
  ref_ptr<BaseObject> made = type_testing::make("Qendrova File");
  ob::message msg;
  msg.set<ob::String>(1, string("a/b"));
  made->readFields(msg, field::maskRead);
  EXPECT_EQ(made->name(), "b");
}

TEST_F(RouterTypesTest, InterfaceSpeedFollowsTheRate) {
  struct {
    uint32_t rate;
    uint64_t bps;
  } const cases[] = {
      {1, 10000000ull}, {2, 100000000ull}, {3, 1000000000ull}, {6, 10000000000ull}, {0, 77}, {4, 77}, {5, 77},
      {7, 77}};
  for (auto const& c : cases) {
    ref_ptr<QendrovaInterface> i = new QendrovaInterface;
    // The value 77 is a marker that no rate code produces. Codes 0, 4, 5 and 7 must leave it as it
    // was, which tells an untouched speed from one reset to zero.
    i->speedBps = 77;
    ob::message msg;
    msg.set<ob::U32>(fieldId(i.get(), "rate"), c.rate);
    i->readFields(msg, field::maskRead);
    EXPECT_EQ(i->speedBps, c.bps) << c.rate;
  }
}

TEST_F(RouterTypesTest, AddressCompletesNetworkAndBroadcast) {
  struct {
    uint32_t address, mask, prefix, broad;
    uint32_t wantPrefix, wantBroad;
  } const cases[] = {
      {ipv4Address(10, 1, 2, 3), ipv4Address(255, 255, 255, 0), 0, 0, ipv4Address(10, 1, 2, 0),
       ipv4Address(10, 1, 2, 255)},
      {ipv4Address(10, 1, 2, 3), ipv4Address(255, 255, 255, 0), 0, ipv4Address(10, 1, 2, 254),
       ipv4Address(10, 1, 2, 0), ipv4Address(10, 1, 2, 254)},
      {ipv4Address(192, 0, 2, 77), ipv4Address(255, 255, 255, 252), ipv4Address(192, 0, 2, 1), 0,
       ipv4Address(192, 0, 2, 1), ipv4Address(192, 0, 2, 79)},
      {ipv4Address(172, 16, 5, 9), ipv4Address(255, 240, 0, 0), 0, 0, ipv4Address(172, 16, 0, 0),
       ipv4Address(172, 31, 255, 255)},
  };
  for (auto const& c : cases) {
    ref_ptr<QendrovaIp> ip = new QendrovaIp;
    ob::message msg;
    msg.set<ob::U32>(fieldId(ip.get(), "address.first"), c.address);
    msg.set<ob::U32>(fieldId(ip.get(), "address.second"), c.mask);
    msg.set<ob::U32>(fieldId(ip.get(), "prefix"), c.prefix);
    msg.set<ob::U32>(fieldId(ip.get(), "broad"), c.broad);
    ip->readFields(msg, field::maskRead);
    EXPECT_EQ(ip->prefix, c.wantPrefix);
    EXPECT_EQ(ip->broad, c.wantBroad);
  }
}

TEST_F(RouterTypesTest, TorchTotalsAndTheIdOfAnEntryWithout) {
  ref_ptr<QendrovaTorch> t = new QendrovaTorch;
  ob::message msg;
  // Chosen to overflow: 0xFFFFFFF0 + 0x20 is 0x100000010, and dropping the carry leaves 0x10.
  msg.set<ob::U32>(fieldId(t.get(), "txBytes"), 0xFFFFFFF0u);
  msg.set<ob::U32>(fieldId(t.get(), "rxBytes"), 0x20);
  msg.set<ob::U32>(fieldId(t.get(), "txPackets"), 3);
  msg.set<ob::U32>(fieldId(t.get(), "rxPackets"), 4);
  string tailBefore = debugLogTail();
  t->readFields(msg, field::maskRead);
  EXPECT_EQ(t->totalBytes, 0x10u);  // a 32-bit sum
  EXPECT_EQ(t->totalPackets, 7u);
  EXPECT_EQ(t->getId(), 0u);
  string tail = debugLogTail();
  EXPECT_NE(tail.find("seconfig 0"), string::npos);
  // Read again: it has an id now, so nothing more is logged.
  t->readFields(msg, field::maskRead);
  EXPECT_EQ(debugLogTail(), tail);
  ref_ptr<QendrovaTorch> withId = new QendrovaTorch;
  // An id set before the read must survive it; only an entry without one falls back to 0.
  withId->setId(41);
  withId->readFields(msg, field::maskRead);
  EXPECT_EQ(withId->getId(), 41u);
}

TEST_F(RouterTypesTest, NeighborIsNamedByItsMac) {
  // Six bytes become upper-case, two-digit hex pairs joined by colons. Another length, such as
  // three bytes or none, gives the placeholder name.
  struct {
    vector<uint8_t> mac;
    char const* name;
  } const cases[] = {
      {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xef}, "00:1A:2B:3C:4D:EF"},
      {{1, 2, 3}, "XX:XX:XX:XX:XX:XX"},
      {{}, "XX:XX:XX:XX:XX:XX"},
  };
  for (auto const& c : cases) {
    ref_ptr<QendrovaNeighbor> n = new QendrovaNeighbor;
    n->mac = c.mac;
    // The message is empty because the address was set on the member directly; the read is still
    // what derives the name.
    n->readFields(ob::message(), field::maskRead);
    EXPECT_EQ(n->name(), c.name);
  }
}

// Router objects carry their name under the router's own field id; it is the object's name, and
// a command carries it under both that id and the name's usual one.
TEST_F(RouterTypesTest, NamesLiveUnderTheRoutersFieldIds) {
  struct {
    char const* type;
    uint32_t nameId;
  } const cases[] = {{"Qendrova File", 0x000001},
                     {"Qendrova Package", 0x000001},
                     {"Qendrova Interface", 0x010006},
                     {"Qendrova Simple Queue", 0x000002}};
  for (auto const& c : cases) {
    ref_ptr<BaseObject> o = type_testing::make(c.type);
    // Stops the test here on a null object, since the lines below dereference it.
    ASSERT_TRUE(o);
    ob::message msg;
    msg.set<ob::String>(c.nameId, string("ether1"));
    o->readFields(msg, field::maskRead);
    EXPECT_EQ(o->name(), "ether1") << c.type;
    // Differs from the name read above, so the written message cannot pass by echoing the old
    // value.
    o->setName("wlan2");
    ob::message out;
    o->writeFields(out, field::maskWrite);
    EXPECT_EQ(out.get<ob::String>(c.nameId), "wlan2") << c.type;
    EXPECT_EQ(out.get<ob::String>(0xFE0010), "wlan2") << c.type;
  }
}

}  // namespace
