// Saved servers: told apart by address and user name, removed by id without renumbering the
// others, selected into the current settings without carrying one server's password to
// another, kept when a preferred server takes the current settings, and their views form.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/main/ServerEntry.h"

namespace {

// Each test works on one ServerEntry, which holds the current settings in info and the saved list
// in servers. The usual path is set() to fill info, then saveCurrent() to put it in the list, then
// saved() to compare the list as text.
class ServerEntryTest : public ::testing::Test {
 protected:
  ServerEntryTest() : entry_(new ServerEntry) {}

  // Overwrites the current settings field by field and leaves the mode as it is. Nothing reaches
  // the saved list until saveCurrent() is called.
  void set(char const* address, char const* user, uint32_t port, char const* password, bool remember) {
    entry_->info->address = address;
    entry_->info->userName = user;
    entry_->info->port = port;
    entry_->info->password = password;
    entry_->info->rememberPassword = remember;
  }
  // "address user port" of every saved server with its id, in list order.
  std::vector<std::string> saved() {
    std::vector<std::string> out;
    // Passing null to next() gives the first server, and a null result ends the walk.
    for (BaseObject* o = entry_->servers->next(nullptr); o; o = entry_->servers->next(o)) {
      auto* s = static_cast<ServerInfo*>(o);
      out.push_back(std::to_string(s->getId()) + " " + s->address.c_str() + " " + s->userName.c_str() + " " +
                    std::to_string(s->port));
    }
    return out;
  }

  testing_main::MainWorld world_;
  ref_ptr<ServerEntry> entry_;
};

TEST_F(ServerEntryTest, ANewEntryRemembersNoPassword) {
  EXPECT_FALSE(entry_->info->rememberPassword);
  EXPECT_EQ(entry_->info->mode, ServerInfo::modeTls);
  EXPECT_EQ(entry_->info->port, 8291u);
  EXPECT_EQ(entry_->info->userName, "admin");
  EXPECT_FALSE(entry_->connectRequested);
  // A separately made server must start without a remembered password too, not just the one inside
  // the entry.
  ref_ptr<ServerInfo> fresh = ServerEntry::newServerInfo();
  EXPECT_FALSE(fresh->rememberPassword);
}

TEST_F(ServerEntryTest, SavingMatchesAddressAndUserName) {
  struct Step {
    char const* address;
    char const* user;
    uint32_t port;
    std::vector<std::string> after;
  };
  // The steps build on each other: each expected list contains what the earlier steps saved, so
  // their order matters.
  const Step steps[] = {
      {"10.0.0.1", "admin", 8291, {"1 10.0.0.1 admin 8291"}},
      // Twice the same pair: one server, the latest settings.
      {"10.0.0.1", "admin", 8291, {"1 10.0.0.1 admin 8291"}},
      {"10.0.0.1", "admin", 9000, {"1 10.0.0.1 admin 9000"}},
      // Another user name on the same address is another server.
      {"10.0.0.1", "ops", 8291, {"1 10.0.0.1 admin 9000", "2 10.0.0.1 ops 8291"}},
      // Byte for byte: case matters.
      {"10.0.0.1", "Ops", 8291, {"1 10.0.0.1 admin 9000", "2 10.0.0.1 ops 8291", "3 10.0.0.1 Ops 8291"}},
      {"gw.example",
       "admin",
       1,
       {"1 10.0.0.1 admin 9000", "2 10.0.0.1 ops 8291", "3 10.0.0.1 Ops 8291", "4 gw.example admin 1"}},
  };
  int changes = 0;
  ref_ptr<IBase> sub = entry_->servers->subscribe([&](unsigned kind, BaseObject*) {
    // Additions arrive as other kinds and are not counted.
    if (kind == enum_change::changed)
      ++changes;
  });
  for (Step const& s : steps) {
    set(s.address, s.user, s.port, "", false);
    entry_->saveCurrent(serverPasswordVault());
    EXPECT_EQ(saved(), s.after) << s.address << " " << s.user << " " << s.port;
  }
  // Steps two and three save a pair already in the list and give one change each, even though step
  // two alters nothing. The other four steps add a server.
  EXPECT_EQ(changes, 2);
}

TEST_F(ServerEntryTest, RemovingSeveralKeepsTheOthersIds) {
  for (char const* user : {"a", "b", "c", "d"}) {
    set("10.0.0.1", user, 8291, "", false);
    entry_->saveCurrent(serverPasswordVault());
  }
  // The ids are out of order and 42 belongs to no server; neither may disturb the removal of 1 and
  // 3.
  entry_->removeServers({3, 1, 42});
  EXPECT_EQ(saved(), (std::vector<std::string>{"2 10.0.0.1 b 8291", "4 10.0.0.1 d 8291"}));
  // An empty list removes nothing, rather than everything.
  entry_->removeServers({});
  EXPECT_EQ(saved().size(), 2u);
  // A new one gets the largest id + 1.
  set("10.0.0.2", "e", 8291, "", false);
  entry_->saveCurrent(serverPasswordVault());
  // Servers 2 and 4 are left, so the new id is 5 and the freed 1 and 3 are not given out again.
  EXPECT_EQ(saved().back(), "5 10.0.0.2 e 8291");
}

TEST_F(ServerEntryTest, SelectingAServerNeverCarriesAnotherServersPassword) {
  set("10.0.0.1", "admin", 8291, "first-secret", true);
  entry_->saveCurrent(serverPasswordVault());
  set("10.0.0.2", "admin", 8291, "typed-for-two", false);
  entry_->saveCurrent(serverPasswordVault());
  struct Case {
    uint32_t select;
    char const* typedBefore;
    char const* address;
    char const* password;
    bool remember;
  };
  // The cases run in order on one entry. The second starts with the first server's password in the
  // form and must end with an empty one, otherwise connecting would send that password to
  // 10.0.0.2.
  const Case cases[] = {
      {1, "", "10.0.0.1", "first-secret", true},
      // The second server keeps no password: the one in the form must not go to it.
      {2, "first-secret", "10.0.0.2", "", false},
      {1, "something", "10.0.0.1", "first-secret", true},
  };
  for (Case const& c : cases) {
    // Stands for what the form held before the selection; selectServer() must replace it whether
    // or not the chosen server has a password of its own.
    entry_->info->password = c.typedBefore;
    ASSERT_TRUE(entry_->selectServer(c.select, serverPasswordVault()));
    EXPECT_EQ(entry_->info->address, c.address);
    EXPECT_EQ(entry_->info->password, c.password) << c.select;
    EXPECT_EQ(entry_->info->rememberPassword, c.remember);
  }
  EXPECT_FALSE(entry_->selectServer(77, serverPasswordVault()));
  // An unknown id changes nothing, so the address is still that of server 1, selected by the last
  // case.
  EXPECT_EQ(entry_->info->address, "10.0.0.1");
}

TEST_F(ServerEntryTest, TheViewsFormHoldsPasswordsOnlySealedAndOnlyWhenRemembered) {
  set("10.0.0.1", "admin", 8291, "kept-secret", true);
  entry_->saveCurrent(serverPasswordVault());
  set("10.0.0.2", "admin", 8291, "not-kept", false);
  entry_->saveCurrent(serverPasswordVault());
  vector<OldMessage> form = entry_->saveServers(serverPasswordVault());
  ASSERT_EQ(form.size(), 2u);
  std::string first = form[0].flattenCompact().c_str();
  // The flattened message is searched for the plain text, so a password left under any field name
  // would be found.
  EXPECT_EQ(first.find("kept-secret"), std::string::npos);
  EXPECT_NE(form[0].find("password"), nullptr);
  // A server that does not remember its password gets no such field at all, not an empty or sealed
  // one.
  EXPECT_EQ(form[1].find("password"), nullptr);

  ref_ptr<ServerEntry> again = new ServerEntry;
  // The same vault must open what it sealed. The lookups by 1 and 2 below also show that the ids
  // survive saving and loading.
  again->loadServers(form, serverPasswordVault());
  ServerInfo* one = again->servers->find(1);
  ServerInfo* two = again->servers->find(2);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->password, "kept-secret");
  // "not-kept" was in the settings when they were saved, yet it is lost on the way through the
  // form.
  EXPECT_EQ(two->password, "");
  EXPECT_EQ(two->address, "10.0.0.2");
}

TEST_F(ServerEntryTest, APreferredServerReplacesOnlyTheCurrentSettings) {
  set("10.0.0.1", "admin", 8291, "", false);
  entry_->saveCurrent(serverPasswordVault());
  ref_ptr<ServerInfo> preferred = ServerEntry::newServerInfo();
  preferred->address = "192.0.2.7";
  preferred->userName = "ops";
  preferred->port = 9001;
  preferred->mode = ServerInfo::modePlain;
  preferred->password = "from-start";
  entry_->takeCurrentFrom(*preferred);
  EXPECT_EQ(entry_->info->address, "192.0.2.7");
  EXPECT_EQ(entry_->info->userName, "ops");
  EXPECT_EQ(entry_->info->port, 9001u);
  EXPECT_EQ(entry_->info->mode, ServerInfo::modePlain);
  EXPECT_EQ(entry_->info->password, "from-start");
  EXPECT_EQ(saved(), (std::vector<std::string>{"1 10.0.0.1 admin 8291"}));
}

}  // namespace
