// The SNMP request parameters of a profile, the community setting new profiles start from, and
// the request path through an agent.
#include <gtest/gtest.h>

#include "TypeTesting.h"
#include "common/types/AgentPath.h"
#include "common/types/SnmpProfile.h"
#include "common/types/SnmpSettings.h"

namespace {

// One row sets up a fresh profile and lists the ids its request must hold. The lambdas capture
// nothing, which lets them convert to the plain function pointer.
struct ParamsCase {
  char const* what;
  void (*setUp)(SnmpProfile&);
  vector<uint32_t> keys;  // the request's field ids, ascending
};

// A key holds more than the field id, so the other bits are masked off before comparing.
vector<uint32_t> requestIds(ob::message const& msg) {
  vector<uint32_t> ids;
  for (uint32_t key : msg.keys())
    ids.push_back(key & ob::ID_MASK);
  // Insertion sort by neighbour swaps: 100, 5, 15 becomes 5, 100, 15 and then 5, 15, 100. Testing
  // j > 0 first keeps j - 1 from wrapping.
  for (unsigned i = 1; i < ids.size(); ++i)
    for (unsigned j = i; j > 0 && ids[j - 1] > ids[j]; --j)
      std::swap(ids[j - 1], ids[j]);
  return ids;
}

// The community (5) is in each request. The version 3 fields appear only with version 3 and a
// security level set, and an authentication password (11) only when it is not empty.
TEST(SnmpProfile, WriteParamsTable) {
  registerObjectTypes();
  vector<ParamsCase> const cases = {
      {"all defaults", [](SnmpProfile&) {}, {5}},
      {"version 3 without security", [](SnmpProfile& p) { p.version = 3; }, {5, 100}},
      {"version 3, private, no auth password",
       [](SnmpProfile& p) {
         p.version = 3;
         p.v3Security = 2;
         p.v3CryptPassword = "crypt-secret";
       },
       {5, 12, 15, 20, 21, 100}},
      {"version 3, both passwords",
       [](SnmpProfile& p) {
         p.version = 3;
         p.v3Security = 1;
         p.v3AuthPassword = "auth-secret";
         p.v3CryptPassword = "crypt-secret";
       },
       {5, 11, 12, 15, 20, 21, 100}},
      {"security without version 3",
       [](SnmpProfile& p) {
         p.version = 1;
         p.v3Security = 2;
         p.v3AuthPassword = "x";
       },
       {5, 100}},
      {"port, tries and time-out",
       [](SnmpProfile& p) {
         p.port = 1161;
         p.tryCount = 5;
         p.tryTimeout = 500;
       },
       {5, 102, 105, 106}},
      {"version 0xFFFFFFFF is not 0", [](SnmpProfile& p) { p.version = 0xFFFFFFFF; }, {5, 100}},
  };
  for (ParamsCase const& c : cases) {
    ref_ptr<SnmpProfile> profile = new SnmpProfile;
    c.setUp(*profile);
    ob::message request;
    profile->writeParams(request);
    EXPECT_EQ(requestIds(request), c.keys) << c.what;
    EXPECT_EQ(request.get<ob::String>(5), profile->community) << c.what;
  }
}

// Sets each parameter away from its default so that all are written, then reads them back by field
// id to check which value goes where.
TEST(SnmpProfile, WriteParamsValues) {
  ref_ptr<SnmpProfile> p = new SnmpProfile;
  p->version = 3;
  p->v3Security = 2;
  p->v3AuthMethod = 1;
  p->v3CryptMethod = 1;
  p->v3AuthPassword = "a1";
  p->v3CryptPassword = "c1";
  p->port = 10161;
  p->tryCount = 1;
  p->tryTimeout = 250;
  p->community = "public-ro";
  ob::message r;
  p->writeParams(r);
  EXPECT_EQ(r.get<ob::U32>(100), 3u);
  EXPECT_EQ(r.get<ob::U32>(102), 10161u);
  EXPECT_EQ(r.get<ob::String>(5), "public-ro");
  EXPECT_EQ(r.get<ob::U32>(15), 2u);
  EXPECT_EQ(r.get<ob::U32>(20), 1u);
  EXPECT_EQ(r.get<ob::String>(11), "a1");
  EXPECT_EQ(r.get<ob::U32>(21), 1u);
  EXPECT_EQ(r.get<ob::String>(12), "c1");
  EXPECT_EQ(r.get<ob::U32>(105), 1u);
  EXPECT_EQ(r.get<ob::U32>(106), 250u);
}

// The settings are shared by the whole process, so they are saved first and put back at the end.
// The checks are EXPECT and not ASSERT, so a failed one still reaches the restoring line.
TEST(SnmpProfile, NewProfilesTakeTheCommunitySetting) {
  SnmpSettings saved = snmpSettings();
  EXPECT_EQ(snmpSettings().defaultCommunity, "quiver");
  EXPECT_EQ(ref_ptr<SnmpProfile>(new SnmpProfile)->community, "quiver");
  snmpSettings().defaultCommunity = "site-community";
  EXPECT_EQ(ref_ptr<SnmpProfile>(new SnmpProfile)->community, "site-community");
  // An empty setting is taken as it is and does not fall back to "quiver".
  snmpSettings().defaultCommunity = string();
  ref_ptr<SnmpProfile> empty = new SnmpProfile;
  EXPECT_EQ(empty->community, "");
  ob::message r;
  empty->writeParams(r);
  EXPECT_EQ(r.get<ob::String>(5), "");
  // Other tests in this process rely on the old default.
  snmpSettings() = saved;
}

struct PathCase {
  uint32_t agent, service, sub;
  vector<uint32_t> path;
};

// Agent 0 and 0xFFFFFFFF both mean no agent; any other one, 0xFFFFFFFE included, puts 103, 78 and
// its id in front. For the last part only 0xFFFFFFFF means absent, so a sub of 0 is still written:
// {34, 0}.
TEST(AgentPath, Table) {
  vector<PathCase> const cases = {
      {0, 34, 0xFFFFFFFF, {34}},    {7, 34, 2, {103, 78, 7, 34, 2}},
      {0xFFFFFFFF, 34, 2, {34, 2}}, {7, 34, 0xFFFFFFFF, {103, 78, 7, 34}},
      {0, 34, 0, {34, 0}},          {0xFFFFFFFE, 1, 0xFFFFFFFE, {103, 78, 0xFFFFFFFE, 1, 0xFFFFFFFE}},
  };
  for (PathCase const& c : cases)
    EXPECT_EQ(makeAgentPath(c.agent, c.service, c.sub), c.path)
        << c.agent << " " << c.service << " " << c.sub;
}

}  // namespace
