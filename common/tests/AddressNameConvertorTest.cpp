// The address name kinds against the test server: one question of each kind per address, the
// joined text as answers arrive (each name once), resolver answers for several addresses, agent
// paths, the resolver's time-out, SNMP names only for known devices with their own usable
// profile, and SNMP answers that are not names.
#include <gtest/gtest.h>

#include "SnmpPeer.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "common/snmp/AddressNameConvertor.h"

using namespace testing_snmp;

namespace {

// Counts the firings of a convertor's change event.
class Firings {
 public:
  explicit Firings(IConvertor* c)
      : subscription_(subscribe(c->changeEvent(), makeListener(this, &Firings::onEvent))) {}
  int count = 0;

 private:
  void onEvent(IEvent*) { ++count; }
  ref_ptr<Subscription> subscription_;
};

std::string text(IConvertor* c, char const* address) {
  uint32_t a = ip(address);
  return str(c->toString(&a));
}

int resolverRequests(SessionPeer& p) {
  return countSeen(p, {"SYS_TO=[14]", "SYS_CMD=4"});
}
int objectNameRequests(SessionPeer& p) {
  return countSeen(p, {"SYS_TO=[104]", "SYS_CMD=3"});
}
int snmpRequests(SessionPeer& p) {
  return countSeen(p, {"SYS_TO=[34, 2]"});
}

TEST(AddressNameConvertor, AsksOnceAndJoinsTheAnswersAsTheyArrive) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(p, {}));
  ref_ptr<IConvertor> names = newAddressNameConvertor(p.session.get(), 0);
  Firings firings(names.get());
  EXPECT_EQ(str(names->typeName()), "convertor");

  // The resolver's and the object name's answers wait; the SNMP one comes.
  ASSERT_TRUE(p.control(R"({"op": "hold", "path": [14]})"));
  ASSERT_TRUE(p.control(R"({"op": "hold", "path": [104]})"));
  EXPECT_EQ(text(names.get(), "10.0.0.2"), "");
  EXPECT_EQ(text(names.get(), "10.0.0.2"), "");
  ASSERT_TRUE(runUntil([&] { return firings.count == 1; }));
  EXPECT_EQ(text(names.get(), "10.0.0.2"), "core-switch");
  EXPECT_EQ(countSeen(p, {"SYS_TO=[34, 2]", "string 5='public'"}), 1);
  ASSERT_TRUE(p.control(R"({"op": "release"})"));
  ASSERT_TRUE(runUntil([&] { return firings.count == 3; }));
  // The device's own name is also its SNMP system name: it shows once.
  EXPECT_EQ(text(names.get(), "10.0.0.2"), "core-switch.example.lan, core-switch");
  // One question of each kind for all those texts.
  EXPECT_EQ(resolverRequests(p), 1);
  EXPECT_EQ(objectNameRequests(p), 1);
  EXPECT_EQ(snmpRequests(p), 1);

  // An address no device has: the resolver finds nothing, the object name is an error, and no
  // SNMP request goes out at all.
  EXPECT_EQ(text(names.get(), "192.0.2.1"), "");
  ASSERT_TRUE(runUntil([&] { return firings.count == 5; }));
  EXPECT_EQ(text(names.get(), "192.0.2.1"), "");
  EXPECT_EQ(resolverRequests(p), 2);
  EXPECT_EQ(objectNameRequests(p), 2);
  EXPECT_EQ(snmpRequests(p), 1);
}

TEST(AddressNameConvertor, AsksOnlyOnceConnectedAndWaitsForTheDevices) {
  SessionPeer p;
  ASSERT_TRUE(p.ready());
  ref_ptr<IConvertor> names = newAddressNameConvertor(p.session.get(), 0);
  Firings firings(names.get());
  // Nothing can be asked before the login; the address is not written off for that.
  EXPECT_EQ(text(names.get(), "10.0.0.1"), "");
  p.connect();
  ASSERT_TRUE(p.runUntilState(2));
  EXPECT_EQ(resolverRequests(p) + objectNameRequests(p) + snmpRequests(p), 0);
  // The plain session has not read the devices yet: the SNMP question waits for them.
  EXPECT_EQ(text(names.get(), "10.0.0.1"), "");
  ASSERT_TRUE(runUntil([&] { return firings.count == 3; }));
  EXPECT_EQ(text(names.get(), "10.0.0.1"), "gw.example.lan, gw");
  EXPECT_EQ(snmpRequests(p), 1);
  EXPECT_EQ(countSeen(p, {"SYS_TO=[103, 15]", "CMD_GETALL"}), 1);
}

TEST(AddressNameConvertor, ResolverFillsEveryAddressItListsAndGivesUpAfterTenSeconds) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(
      p,
      {R"({"op": "add", "object": {"type": "Device", "name": "edge", "fields": {"addresses": ["10.5.0.1", "10.6.0.1"], "dnsNames": ["edge.example.lan", "edge-b.example.lan"]}}})",
       R"({"op": "add", "object": {"type": "Agent", "id": 7, "name": "branch"}})"}));
  ref_ptr<IConvertor> resolver = newResolverNameConvertor(p.session.get(), 0);
  Firings firings(resolver.get());
  EXPECT_EQ(text(resolver.get(), "10.5.0.1"), "");
  ASSERT_TRUE(runUntil([&] { return firings.count == 1; }));
  EXPECT_EQ(text(resolver.get(), "10.5.0.1"), "edge.example.lan, edge-b.example.lan");
  EXPECT_EQ(text(resolver.get(), "10.6.0.1"), "edge.example.lan, edge-b.example.lan");
  EXPECT_EQ(resolverRequests(p), 1);

  // Through an agent: its path; with agent 0 the server's own.
  ref_ptr<IConvertor> viaAgent = newResolverNameConvertor(p.session.get(), 7);
  Firings agentFirings(viaAgent.get());
  EXPECT_EQ(text(viaAgent.get(), "10.0.0.1"), "");
  ASSERT_TRUE(runUntil([&] { return agentFirings.count == 1; }));
  EXPECT_EQ(text(viaAgent.get(), "10.0.0.1"), "gw.example.lan");
  EXPECT_EQ(countSeen(p, {"SYS_TO=[103, 78, 7, 14]", "SYS_CMD=4"}), 1);
  ref_ptr<IConvertor> objectName = newAddressObjectNameConvertor(p.session.get(), 7);
  Firings objectFirings(objectName.get());
  EXPECT_EQ(text(objectName.get(), "10.0.0.1"), "");
  ASSERT_TRUE(runUntil([&] { return objectFirings.count == 1; }));
  EXPECT_EQ(text(objectName.get(), "10.0.0.1"), "gw");
  EXPECT_EQ(countSeen(p, {"SYS_TO=[103, 78, 7, 104]", "SYS_CMD=3"}), 1);

  // A silent resolver: the question ends after ten seconds with nothing stored, and is not
  // asked again.
  ASSERT_TRUE(p.control(R"({"op": "drop", "path": [14], "count": -1})"));
  EXPECT_EQ(text(resolver.get(), "10.0.0.1"), "");
  ASSERT_TRUE(runUntil([&] { return resolverRequests(p) == 2; }));
  p.loop.advance(9999);
  EXPECT_EQ(firings.count, 1);
  p.loop.advance(1);
  EXPECT_EQ(firings.count, 2);
  EXPECT_EQ(text(resolver.get(), "10.0.0.1"), "");
  EXPECT_EQ(resolverRequests(p), 2);
}

TEST(AddressNameConvertor, SnmpNamesOnlyForKnownDevicesWithTheirOwnProfile) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(
      p,
      {
          // Another profile the devices do not use: its community must never leave.
          R"({"op": "add", "object": {"type": "Snmp Profile", "id": 999, "name": "other", "fields": {"version": 1, "community": "other-secret"}}})",
          R"({"op": "add", "object": {"type": "Device", "id": 2001, "name": "dflt", "fields": {"addresses": ["10.7.0.1"], "snmpProfileID": -1}}})",
      }));
  ref_ptr<IConvertor> sysName = newSnmpSysNameConvertor(p.session.get(), 0);
  Firings firings(sysName.get());
  struct Case {
    char const* address;
    bool asked;
    char const* name;
  };
  Case const cases[] = {
      {"10.0.0.1", true, "gw"},    // its own profile, "public"
      {"10.7.0.1", true, "dflt"},  // -1: the server's default profile, "public"
      {"10.0.0.101", false, ""},   // its profile is "none"
      {"192.0.2.44", false, ""},   // no device has the address
  };
  int asked = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(text(sysName.get(), c.address), "");
    if (c.asked) {
      ++asked;
      ASSERT_TRUE(runUntil([&] { return firings.count == asked; }));
    }
    EXPECT_EQ(text(sysName.get(), c.address), c.name);
    EXPECT_EQ(snmpRequests(p), asked);
  }
  EXPECT_EQ(countSeen(p, {"other-secret"}), 0);
}

TEST(AddressNameConvertor, SnmpAnswersThatAreNoNamesLeaveTheAddressWithout) {
  // The store: devices whose sysName answer is of the wrong kind, missing, or a plain name.
  SessionPeer p({"--store", ZORV_TEST_DATA "/snmp-names.json"});
  ASSERT_TRUE(loginWith(p, {}));
  ref_ptr<IConvertor> sysName = newSnmpSysNameConvertor(p.session.get(), 0);
  Firings firings(sysName.get());
  EXPECT_EQ(text(sysName.get(), "10.7.0.2"), "");
  EXPECT_EQ(text(sysName.get(), "10.7.0.3"), "");
  EXPECT_EQ(text(sysName.get(), "10.7.0.4"), "");
  // The plain name comes; the other two answers change nothing and fire nothing.
  ASSERT_TRUE(runUntil([&] { return firings.count == 1 && snmpRequests(p) == 3; }));
  EXPECT_EQ(text(sysName.get(), "10.7.0.4"), "plain\r\nname");
  p.loop.advance(20000);
  EXPECT_EQ(firings.count, 1);
  EXPECT_EQ(text(sysName.get(), "10.7.0.2"), "");
  EXPECT_EQ(text(sysName.get(), "10.7.0.3"), "");
}

}  // namespace
