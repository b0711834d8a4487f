// The install check (flags against result bits, one message per package) and the ordering of a
// set of packages (superseded ones dropped, each placed after what it needs).
#include "installer/package/PackageManager.h"
#include "installer/package/PackageRelations.h"
#include "runtime/StringBuf.h"

#include "PackageObjectsSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pkgobj;

namespace {

// Checks two decisions of PackageManager on small hand-built packages: what choosePackages answers
// for one candidate beside an installed set, and how orderPackages thins and rearranges a list.
// The table test builds a new manager and candidate for each row, then compares the result bits
// and the complete log. The ordering tests pass pointers to local Listed objects and compare the
// names left in the list, in order. logOf and namesOf turn the runtime's strings into standard
// ones for these comparisons.
std::vector<std::string> logOf(const PackageManager& manager) {
  std::vector<std::string> lines;
  for (const string& line : manager.log())
    lines.emplace_back(line.c_str());
  return lines;
}

// Result and message are separate expectations: a quiet flag removes the line but leaves the bits.
// For example, the mipsbe package still returns CHOSEN_UNMET when CHOOSE_QUIET_UNMET silences its
// error.
struct ChoiceCase {
  const char* what;
  uint32_t version;          // of the new package "routing"; the installed one is 2.0
  const char* architecture;  // of the new package
  bool withUnmetDependency;
  bool conflicting;  // an installed package conflicts with it
  unsigned flags;
  unsigned result;
  const char* message;  // the only logged line, or "" for none
};

}  // namespace

TEST(PackageChoice, FlagsAgainstResultBits) {
  // One line at most is logged, with the version verdict ahead of an unmet dependency and that
  // ahead of a conflict. In the last row CHOOSE_DOWNGRADE silences the warning about the older
  // version, so the wireless error speaks instead, while all three bits are still returned.
  const ChoiceCase cases[] = {
      {"older", v1, "i386", false, false, 0, CHOSEN_OLDER,
       "WARNING: omitting package routing-1.0: newer package routing-2.0 is already installed"},
      {"older, downgrade mode", v1, "i386", false, false, CHOOSE_DOWNGRADE, CHOSEN_OLDER, ""},
      {"same", v2, "i386", false, false, 0, CHOSEN_SAME,
       "WARNING: omitting package routing-2.0: it is already installed"},
      {"same, silenced", v2, "i386", false, false, CHOOSE_QUIET_SAME, CHOSEN_SAME, ""},
      {"upgrade", v3, "i386", false, false, 0, CHOSEN_UPGRADE, ""},
      {"upgrade accepted", v3, "i386", false, false, CHOOSE_ACCEPT_UPGRADE, CHOSEN_UPGRADE, ""},
      {"newer in downgrade mode", v3, "i386", false, false, CHOOSE_DOWNGRADE, CHOSEN_UPGRADE,
       "WARNING: omitting package routing-3.0: older package is already installed"},
      {"newer, accepted, in downgrade mode", v3, "i386", false, false,
       CHOOSE_DOWNGRADE | CHOOSE_ACCEPT_UPGRADE, CHOSEN_UPGRADE, ""},
      {"architecture", v3, "mipsbe", false, false, 0, CHOSEN_UPGRADE | CHOSEN_UNMET,
       "ERROR: can not install routing-3.0: it is not made for i386, but for mipsbe"},
      {"architecture, silenced", v3, "mipsbe", false, false, CHOOSE_QUIET_UNMET,
       CHOSEN_UPGRADE | CHOSEN_UNMET, ""},
      {"dependency", v3, "i386", true, false, 0, CHOSEN_UPGRADE | CHOSEN_UNMET,
       "ERROR: can not install routing-3.0: wireless-2.0 is not installed, but is required"},
      {"conflict", v3, "i386", false, true, 0, CHOSEN_UPGRADE | CHOSEN_CONFLICT,
       "ERROR: can not install routing-3.0: it conflicts with firewall-1.0"},
      {"conflict, silenced", v3, "i386", false, true, CHOOSE_QUIET_CONFLICT, CHOSEN_UPGRADE | CHOSEN_CONFLICT,
       ""},
      {"one message for all failures", v1, "mipsbe", true, true, 0,
       CHOSEN_OLDER | CHOSEN_UNMET | CHOSEN_CONFLICT,
       "WARNING: omitting package routing-1.0: newer package routing-2.0 is already installed"},
      {"the first message not silenced speaks", v1, "i386", true, true, CHOOSE_DOWNGRADE,
       CHOSEN_OLDER | CHOSEN_UNMET | CHOSEN_CONFLICT,
       "ERROR: can not install routing-1.0: wireless-2.0 is not installed, but is required"},
  };
  for (const ChoiceCase& c : cases) {
    ostringstream out;
    PackageManager manager(out);
    // The order of these additions matters, because the firewall package is reached below as
    // installed()[2].
    manager.addInstalled(installed({"routing", v2}));
    manager.addInstalled(installed({"system", v3}));
    manager.addInstalled(
        installed({"firewall", v1, {}, false, ACTION_NONE, "", false, entries({entry("routing")})}));
    manager.addInstalled(installed({"wireless", v2, {}, true}));  // disabled: no candidate
    Package p;
    fill(p, "routing", c.version);
    p.architecture = c.architecture;
    // The installed system package meets this dependency in each row, so it never causes
    // CHOSEN_UNMET itself.
    p.depends = entries({entry("system")});
    // The entry names wireless at 2.0, the very version installed, so only its disabled state
    // leaves the dependency unmet.
    if (c.withUnmetDependency)
      p.depends.push_back(entry("wireless", v2));
    // The conflict is declared by the installed firewall, not by the candidate, so the check has
    // to look from the installed side too. Rows without a conflict clear that list.
    if (!c.conflicting)
      manager.installed()[2]->conflicts.clear();
    EXPECT_EQ(manager.choosePackages(p, c.flags), c.result) << c.what;
    std::vector<std::string> expected;
    // An empty message leaves expected empty, so any logged line at all fails the row.
    if (*c.message)
      expected.push_back(c.message);
    EXPECT_EQ(logOf(manager), expected) << c.what;
  }
}

TEST(PackageChoice, FindProviderPrefersEnabledElseLastDisabled) {
  ostringstream out;
  PackageManager manager(out);
  manager.addInstalled(
      installed({"dhcpd-old", v1, {}, true, ACTION_NONE, "", false, {}, entries({entry("dhcp")})}));
  manager.addInstalled(
      installed({"dhcpd-new", v2, {}, true, ACTION_NONE, "", false, {}, entries({entry("dhcp")})}));
  // Both providers are disabled so far, and the one added last is returned.
  EXPECT_EQ(manager.findProvider("dhcp"), manager.installed()[1]);
  manager.addInstalled(
      installed({"dhcpd", v1, {}, false, ACTION_NONE, "", false, {}, entries({entry("dhcp")})}));
  // An enabled provider wins over both disabled ones, although dhcpd-new has the higher version.
  EXPECT_EQ(manager.findProvider("dhcp"), manager.installed()[2]);
  // A package is also found under its own name, without listing it in provides and even when
  // disabled.
  EXPECT_EQ(manager.findProvider("dhcpd-old"), manager.installed()[0]);
  EXPECT_EQ(manager.findProvider("none"), nullptr);
}

namespace {

// The lists hold only pointers to package, so a Listed must outlive the list it is put in. The
// default version and build time are the same for all, so a test sets only what it needs to
// differ.
struct Listed {
  Package package;
  explicit Listed(const char* name, uint32_t version = v1, uint32_t buildTime = 1000) {
    fill(package, name, version, buildTime);
  }
};

std::vector<std::string> namesOf(const vector<Package*>& list) {
  std::vector<std::string> names;
  for (const Package* p : list)
    names.emplace_back(p->nameVersion().c_str());
  return names;
}

}  // namespace

TEST(PackageOrder, PlacesAfterDependenciesAndConflicts) {
  Listed system("system", v3), ppp("ppp"), dhcp("dhcp"), wireless("wireless"), app("app");
  ppp.package.depends = entries({entry("system")});
  app.package.depends = entries({entry("ppp")});
  app.package.conflicts = entries({entry("wireless")});  // wireless goes after app
  ostringstream out;
  PackageManager manager(out);
  // Without a package to follow, a package goes to the front.
  vector<Package*> list{&system.package, &ppp.package, &app.package, &wireless.package, &dhcp.package};
  // Placing them one by one gives the expected order: system goes to the front, ppp after system,
  // app after ppp, and wireless after app because app conflicts with it. dhcp follows nothing, so
  // it goes to the front, ahead of system.
  manager.orderPackages(list, false, true);
  EXPECT_EQ(namesOf(list),
            (std::vector<std::string>{"dhcp-1.0", "system-3.0", "ppp-1.0", "app-1.0", "wireless-1.0"}));
  vector<Package*> reversed{&app.package, &ppp.package, &system.package};
  manager.orderPackages(reversed, false, true);
  // Packages given in exactly the wrong order still come out with each dependency before its user.
  EXPECT_EQ(namesOf(reversed), (std::vector<std::string>{"system-3.0", "ppp-1.0", "app-1.0"}));
  EXPECT_TRUE(manager.log().empty());
}

TEST(PackageOrder, SupersededPackagesLeave) {
  // The twins share version 1.0 and build 7, so neither is newer; the two ppp packages differ in
  // version only.
  Listed older("ppp", v1), newer("ppp", v2), twinA("dhcp", v1, 7), twinB("dhcp", v1, 7), system("system");
  vector<Package*> list{&older.package, &twinA.package, &newer.package, &twinB.package, &system.package};
  ostringstream out;
  PackageManager manager(out);
  manager.orderPackages(list, false, true);
  // Two plain packages of equal version and build drop each other; the older ppp gives way.
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"system-1.0", "ppp-2.0"}));
  // Only the older ppp is logged; the two dhcp packages leave without a line.
  EXPECT_EQ(
      logOf(manager),
      (std::vector<std::string>{"WARNING: omitting package ppp-1.0: newer package is already provided"}));

  vector<Package*> again{&older.package, &newer.package};
  // With true as the second argument the choice turns round: ppp-1.0 stays and ppp-2.0 is dropped.
  manager.orderPackages(again, true, true);
  EXPECT_EQ(namesOf(again), (std::vector<std::string>{"ppp-1.0"}));
  // The log still holds the line from the first call on this manager, so only the last one is
  // compared.
  EXPECT_EQ(logOf(manager).back(), "WARNING: omitting package ppp-2.0: older package is already provided");
}

TEST(PackageOrder, BundleOfEqualVersionWinsOverItsMember) {
  Listed plain("lib", v2), bundle("suite", v1);
  bundle.package.isBundle = true;
  // The comparison goes by the member's version, not the bundle's: lib 2.0 equals the member lib
  // 2.0 and leaves, although suite itself is only 1.0.
  bundle.package.members.push_back(member("lib", v2));
  vector<Package*> list{&plain.package, &bundle.package};
  ostringstream out;
  PackageManager manager(out);
  manager.orderPackages(list, false, false);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"suite-1.0"}));

  // A plain package newer than the bundle's member pushes the bundle out, not both.
  plain.package.version = v3;
  // The first call removed plain from its list but not the package itself, so a new list can use
  // both objects again.
  vector<Package*> newer{&plain.package, &bundle.package};
  manager.orderPackages(newer, false, false);
  EXPECT_EQ(namesOf(newer), (std::vector<std::string>{"lib-3.0"}));
}
