// SNMP gets through the test server: one request per usable profile, the first good reply
// winning, every failure ending in the last error, silence ending in the profile's time-out,
// requests through an agent, and the choice of a profile.
#include <gtest/gtest.h>

#include "SnmpPeer.h"
#include "common/mirror/ObjectEnum.h"
#include "common/object/TypeRegistry.h"
#include "common/snmp/SnmpProfiles.h"
#include "common/snmp/SnmpQuery.h"
#include "common/types/Config.h"
#include "common/types/SnmpProfile.h"
#include "message/ReplyStatus.h"

using namespace testing_snmp;

namespace {

// The standard sysName object, with the closing 0 that names the single instance of a scalar.
vector<uint32_t> const sysName{1, 3, 6, 1, 2, 1, 1, 5, 0};

// Records how a query ended. Counting the calls lets the tests show that the handler runs once at
// most.
struct Outcome {
  int calls = 0;
  uint32_t profile = 0;
  ob::message reply;
  // The handler keeps a pointer to this object, so an Outcome must outlive its query and must not
  // be moved; the tests declare it before the query.
  SnmpQuery::Done done() {
    return [this](ob::message const& r, uint32_t id) {
      ++calls;
      profile = id;
      reply = r;
    };
  }
  // The first variable's string value.
  std::string firstString() const {
    vector<ob::bytes> vars;
    if (!reply.tryGet<ob::MessageArray>(SNMP_FIELD_VARIABLES, vars) || vars.empty())
      return "<none>";
    ob::message v;
    if (!v.parse(vars[0].data(), vars[0].size()))
      return "<bad>";
    return str(v.get<ob::String>(5));
  }
};

std::string const wrongProfile =
    R"({"op": "add", "object": {"type": "Snmp Profile", "id": 999, "name": "wrong", "fields": {"version": 0, "community": "wrong"}}})";

// The wrong community makes one request fail, and that failure must not end the query while
// another request is open. The handler runs once, with the good reply and the id of the profile
// that earned it.
TEST(SnmpQuery, FirstGoodReplyWinsAfterAnEarlierError) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(p, {wrongProfile}));
  Outcome out;
  // Profiles in id order: "wrong" (999), "public" (1001), "none" (1002, not asked).
  ref_ptr<SnmpQuery> q = querySnmp(p.session->snmpContext(), ip("10.0.0.2"), sysName, 0, out.done());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->requests.size(), 2u);
  ASSERT_TRUE(runUntil([&] { return out.calls > 0; }));
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.profile, 1001u);
  EXPECT_FALSE(ob::isErrorReply(out.reply));
  EXPECT_EQ(out.firstString(), "core-switch");
  // Both replies were counted, so the error came first and was passed over. Finishing also empties
  // the request list.
  EXPECT_EQ(q->replies, 2u);
  EXPECT_TRUE(q->requests.empty());
  EXPECT_EQ(countSeen(p, {"SYS_TO=[34, 2]", "string 5='wrong'"}), 1);
  EXPECT_EQ(countSeen(p, {"SYS_TO=[34, 2]", "string 5='public'", "u32 100=1"}), 1);
  EXPECT_EQ(countSeen(p, {"SYS_TO=[34, 2]"}), 2);
  // The variable and the address as the server reads them.
  EXPECT_EQ(countSeen(p, {"[{u32[] 1=[1, 3, 6, 1, 2, 1, 1, 5, 0]}]", "u32 101=0x200000a"}), 2);
}

// Three ways for a query to end without a result, all on one session with three usable profiles:
// error replies, no replies at all, and a caller that lets go of the query.
TEST(SnmpQuery, EveryFailureEndsInTheLastErrorAndSilenceInTheTimeOut) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(
      p,
      {wrongProfile,
       R"({"op": "add", "object": {"type": "Snmp Profile", "id": 998, "name": "quick", "fields": {"version": 1, "community": "public", "tryCount": 2, "tryTimeout": 500}}})"}));
  SessionSnmpContext* context = p.session->snmpContext();
  {
    SCOPED_TRACE("error replies");
    ASSERT_TRUE(p.control(R"({"op": "error", "errno": "ERROR_FAILED", "errstr": "first", "path": [34, 2]})"));
    ASSERT_TRUE(
        p.control(R"({"op": "error", "errno": "ERROR_FAILED", "errstr": "second", "path": [34, 2]})"));
    Outcome out;
    // Two injected failures, then the server's own time-out for an address without a device.
    ref_ptr<SnmpQuery> q = querySnmp(context, ip("192.0.2.9"), sysName, 0, out.done());
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->requests.size(), 3u);
    ASSERT_TRUE(runUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(out.calls, 1);
    // No profile won, so the handler gets 0xFFFFFFFF in place of a profile id.
    EXPECT_EQ(out.profile, 0xFFFFFFFFu);
    uint32_t code = 0;
    string text;
    EXPECT_TRUE(ob::isErrorReply(out.reply, &code, &text));
    // The two injected errors are ERROR_FAILED, so seeing the time-out here proves that the last
    // error is passed on and not the first.
    EXPECT_EQ(code, ob::ERROR_TIMEOUT);
    EXPECT_EQ(str(text), "no answer from the device");
    EXPECT_EQ(q->replies, 3u);
  }
  {
    SCOPED_TRACE("silence");
    ASSERT_TRUE(p.control(R"({"op": "drop", "path": [34, 2], "count": -1})"));
    Outcome out;
    // The earlier block has already sent requests to this path, so only the increase is compared.
    int before = countSeen(p, {"SYS_TO=[34, 2]"});
    ref_ptr<SnmpQuery> q = querySnmp(context, ip("10.0.0.2"), sysName, 0, out.done());
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(runUntil([&] { return countSeen(p, {"SYS_TO=[34, 2]"}) == before + 3; }));
    // "quick" gives up after 2 x 500 ms, the two others after 3 x 3000 ms.
    p.loop.advance(999);
    EXPECT_EQ(q->replies, 0u);
    p.loop.advance(1);
    EXPECT_EQ(q->replies, 1u);
    // 999 + 1 + 7999 makes 8999 ms, one short of the 9000 ms the two slower profiles allow. The
    // expired "quick" has counted as a reply, but the handler must wait for the others.
    p.loop.advance(7999);
    EXPECT_EQ(out.calls, 0);
    p.loop.advance(1);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.profile, 0xFFFFFFFFu);
    uint32_t code = 0;
    EXPECT_TRUE(ob::isErrorReply(out.reply, &code));
    EXPECT_EQ(code, ob::ERROR_TIMEOUT);
  }
  {
    SCOPED_TRACE("dropped by its caller");
    Outcome out;
    ref_ptr<SnmpQuery> q = querySnmp(context, ip("10.0.0.2"), sysName, 0, out.done());
    ASSERT_NE(q, nullptr);
    // This was the only reference the caller held. Letting go cancels the query, so even 10000 ms,
    // longer than every profile's time-out, brings no call.
    q = nullptr;
    p.loop.advance(10000);
    EXPECT_EQ(out.calls, 0);
  }
}

// The first half sends a query through agent 7 and checks the longer path. The second half covers
// the cases where no query is made: null is returned and the handler is never called, so a caller
// must check the result.
TEST(SnmpQuery, ThroughAnAgentAndNothingWithoutAUsableProfile) {
  SessionPeer p;
  ASSERT_TRUE(loginWith(p, {R"({"op": "add", "object": {"type": "Agent", "id": 7, "name": "branch"}})"}));
  Outcome out;
  ref_ptr<SnmpQuery> q = querySnmp(p.session->snmpContext(), ip("10.0.0.1"), sysName, 7, out.done());
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(runUntil([&] { return out.calls > 0; }));
  EXPECT_EQ(out.profile, 1001u);
  EXPECT_EQ(out.firstString(), "gw");
  EXPECT_EQ(countSeen(p, {"SYS_TO=[103, 78, 7, 34, 2]"}), 1);

  // Only the profile of version "none", a null context, no messenger: nothing goes out.
  SnmpProfile* none = p.session->snmpContext()->profiles->findAs<SnmpProfile>(1002);
  ASSERT_NE(none, nullptr);
  vector<SnmpProfile*> onlyNone;
  onlyNone.push_back(none);
  // Null entries in the list are passed over just like unusable profiles.
  onlyNone.push_back(nullptr);
  Outcome never;
  EXPECT_EQ(querySnmpWith(p.session->messenger(), onlyNone, ip("10.0.0.1"), sysName, 0, never.done()),
            nullptr);
  EXPECT_EQ(querySnmp(nullptr, ip("10.0.0.1"), sysName, 0, never.done()), nullptr);
  SnmpProfile* pub = p.session->snmpContext()->profiles->findAs<SnmpProfile>(1001);
  vector<SnmpProfile*> onlyPublic;
  onlyPublic.push_back(pub);
  EXPECT_EQ(querySnmpWith(nullptr, onlyPublic, ip("10.0.0.1"), sysName, 0, never.done()), nullptr);
  // Longer than the 9000 ms of a default profile, so a request started by mistake would have timed
  // out and called the handler by now.
  p.loop.advance(10000);
  EXPECT_EQ(never.calls, 0);
}

// A zero in either factor gives the full default of 9000 ms, so 5 x 0 is not 5 x 3000. The product
// 0x10000 x 0x10000 is 2^32, which would wrap to 0 in 32 bits, and is held at 0xFFFFFFFF instead.
TEST(SnmpQuery, TimeOutIsTriesTimesTryTimeOut) {
  registerObjectTypes();
  struct Case {
    uint32_t tries, each, expected;
  };
  Case const cases[] = {
      {3, 3000, 9000}, {1, 250, 250}, {0, 3000, 9000}, {5, 0, 9000}, {0x10000, 0x10000, 0xFFFFFFFF},
  };
  for (Case const& c : cases) {
    ref_ptr<SnmpProfile> profile = new SnmpProfile;
    profile->tryCount = c.tries;
    profile->tryTimeout = c.each;
    EXPECT_EQ(snmpQueryTimeout(*profile), c.expected) << c.tries << " x " << c.each;
  }
}

TEST(SnmpQuery, RequestFields) {
  registerObjectTypes();
  ref_ptr<SnmpProfile> profile = new SnmpProfile;
  profile->community = "ro-site";
  profile->port = 1161;
  ob::message m;
  // The last argument is the agent; 0xFFFFFFFF means none, so the path stays the direct {34, 2}.
  buildSnmpGet(m, *profile, ip("192.0.2.7"), sysName, 0xFFFFFFFF);
  EXPECT_EQ(m.get<ob::U32Array>(ob::SYS_TO), (vector<uint32_t>{34, 2}));
  EXPECT_FALSE(m.has<ob::U32>(ob::SYS_CMD));
  EXPECT_EQ(m.get<ob::U32>(101), ip("192.0.2.7"));
  EXPECT_EQ(str(m.get<ob::String>(5)), "ro-site");
  EXPECT_EQ(m.get<ob::U32>(102), 1161u);
  ASSERT_EQ(m.count<ob::MessageArray>(104), 1u);
  ob::message var;
  ASSERT_TRUE(var.parse(m.get<ob::MessageArray>(104)[0].data(), m.get<ob::MessageArray>(104)[0].size()));
  EXPECT_EQ(var.get<ob::U32Array>(1), sysName);
  // The variable holds its object id and nothing else, as a get has no value to send.
  EXPECT_EQ(var.fieldCount(), 1u);
}

// Registers the object types before a profile is made and keeps the profiles in an enumeration, so
// the lookup can be tested without a session.
class ProfileList {
 public:
  ProfileList() : list(new ObjectEnum) { registerObjectTypes(); }
  // The local reference ends with the call. The returned pointer stays valid because the list
  // holds the object, so it must not be used after the list is gone.
  SnmpProfile* add(uint32_t id) {
    ref_ptr<SnmpProfile> p = new SnmpProfile;
    p->setId(id);
    list->insert(p.get());
    return p.get();
  }
  ref_ptr<ObjectEnum> list;
};

// An id of 0 or 0xFFFFFFFF asks for the configured default, here 1005; any other id is looked up
// directly and needs no configuration. An unknown id is not replaced by the default.
TEST(FindSnmpProfile, ChosenDefaultOrNone) {
  ProfileList profiles;
  SnmpProfile* a = profiles.add(1001);
  SnmpProfile* b = profiles.add(1005);
  // An object of another class in the same list, to show that a matching id is not enough.
  ref_ptr<MibNode> stranger = new MibNode;
  stranger->setId(1007);
  profiles.list->insert(stranger.get());
  ref_ptr<Config> config = new Config;
  config->snmpProfileID = 1005;
  ref_ptr<Config> unset = new Config;
  struct Case {
    char const* what;
    Config* config;
    IEnum* profiles;
    uint32_t id;
    SnmpProfile* expected;
  };
  Case const cases[] = {
      {"chosen", config.get(), profiles.list.get(), 1001, a},
      {"the default for -1", config.get(), profiles.list.get(), 0xFFFFFFFF, b},
      {"the default for 0", config.get(), profiles.list.get(), 0, b},
      {"an unknown id", config.get(), profiles.list.get(), 1003, nullptr},
      {"not a profile", config.get(), profiles.list.get(), 1007, nullptr},
      {"no default configured", unset.get(), profiles.list.get(), 0xFFFFFFFF, nullptr},
      {"no configuration", nullptr, profiles.list.get(), 0, nullptr},
      {"chosen without configuration", nullptr, profiles.list.get(), 1001, a},
      {"no profiles", config.get(), nullptr, 1001, nullptr},
  };
  for (Case const& c : cases) {
    // Fresh for each case, since a successful lookup must leave it empty.
    string why;
    EXPECT_EQ(findSnmpProfile(c.config, c.profiles, c.id, &why), c.expected) << c.what;
    EXPECT_EQ(str(why), c.expected ? "" : "no SNMP profile") << c.what;
  }
  // Version 0xFFFFFFFF makes a profile unusable although it is still in the list; b keeps its
  // default version and stays usable.
  a->version = 0xFFFFFFFF;
  EXPECT_FALSE(isUsableSnmpProfile(a));
  EXPECT_TRUE(isUsableSnmpProfile(b));
  EXPECT_FALSE(isUsableSnmpProfile(nullptr));
}

}  // namespace
