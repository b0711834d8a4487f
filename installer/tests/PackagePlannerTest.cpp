// The planner over an installed set: bundle states reaching members, dependencies kept, conflicts
// settled, removals spread to dependents, and the plan that would leave nothing enabled.
#include "installer/package/PackageManager.h"
#include "runtime/StringBuf.h"

#include "PackageObjectsSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pkgobj;

namespace {

// Holds copies of names and states, not pointers to packages, because the manager that the
// packages were added to is gone when plan() returns.
struct Plan {
  bool ok = false;
  std::vector<std::string> removals, enables, log;
  std::vector<int> states;  // in database order
};

// Runs the planner once over the given packages. The order of the specs is the database order,
// which fixes the index of each state and the order of the removal and enable lists.
Plan plan(std::initializer_list<InstalledSpec> specs) {
  ostringstream out;
  PackageManager manager(out);
  for (const InstalledSpec& spec : specs)
    manager.addInstalled(installed(spec));
  vector<InstalledPackage*> removals, enables;
  Plan result;
  // The requests are read from each package's state, and the planner writes its decisions back
  // there, so the states collected below are the outcome and not the input.
  result.ok = manager.checkDependents(removals, enables, true);
  for (const InstalledPackage* p : removals)
    result.removals.emplace_back(p->name.c_str());
  for (const InstalledPackage* p : enables)
    result.enables.emplace_back(p->name.c_str());
  for (const string& line : manager.log())
    result.log.emplace_back(line.c_str());
  // A 0 in the expected lists is ACTION_NONE, the state a spec has when it asks for nothing.
  for (const InstalledPackage* p : manager.installed())
    result.states.push_back(p->state);
  return result;
}

using Names = std::vector<std::string>;
using States = std::vector<int>;

}  // namespace

TEST(PackagePlanner, OnlyProviderOfADependencyIsKept) {
  // The rule is the same for both ways of losing lib: app stays enabled and has no other provider,
  // so the request is dropped with a warning and the plan still succeeds.
  for (int action : {ACTION_UNINSTALL, ACTION_DISABLE}) {
    Plan p = plan({{"system", v3}, {"lib", v1, {}, false, action}, {"app", v1, entries({entry("lib")})}});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.states, (States{0, 0, 0}));
    EXPECT_TRUE(p.removals.empty());
    EXPECT_EQ(p.log, (Names{std::string("WARNING: can not ") + packageActionName(action) +
                            " lib-1.0: app depends on it"}));
  }
}

TEST(PackagePlanner, RescueFollowsDependenciesToAnyDepth) {
  Plan p = plan({{"system", v3},
                 {"core", v1, {}, false, ACTION_UNINSTALL},
                 {"lib", v1, entries({entry("core")}), false, ACTION_DISABLE},
                 {"app", v1, entries({entry("lib")})}});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.states, (States{0, 0, 0, 0}));
  // The order of the lines shows the chain. At first core's one dependent, lib, is itself on its
  // way out, so core may go. Once app has saved lib, lib needs core again, and the uninstall of
  // core is dropped as well.
  EXPECT_EQ(p.log, (Names{"WARNING: can not disable lib-1.0: app depends on it",
                          "WARNING: can not uninstall core-1.0: lib depends on it"}));
}

TEST(PackagePlanner, DisabledDependencyOfAnEnabledPackageIsEnabled) {
  Plan p = plan(
      {{"system", v3}, {"lib", v1, {}, true}, {"app", v1, entries({entry("lib")}), true, ACTION_ENABLE}});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.states, (States{0, ACTION_ENABLE, ACTION_ENABLE}));
  // lib was never asked for; it is enabled because app needs it. Enables run in database order,
  // which here puts the dependency ahead of its dependent.
  EXPECT_EQ(p.enables, (Names{"lib", "app"}));
  EXPECT_TRUE(p.log.empty());
}

TEST(PackagePlanner, DependentDisabledWithItsDependencyGoesThrough) {
  Plan p = plan({{"system", v3},
                 {"lib", v1, {}, false, ACTION_DISABLE},
                 {"app", v1, entries({entry("lib")}), false, ACTION_DISABLE}});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.states, (States{0, ACTION_DISABLE, ACTION_DISABLE}));
  EXPECT_EQ(p.removals, (Names{"app", "lib"}));  // last installed first
  // No warning, because the one package that needs lib is leaving too. Compare
  // OnlyProviderOfADependencyIsKept, where app stays.
  EXPECT_TRUE(p.log.empty());
}

TEST(PackagePlanner, RemovalsSpreadToDependents) {
  // A disabled dependent of an uninstalled package is uninstalled with it, as is one whose
  // dependency is not installed at all; a disabled one of a disabled package stays as it is.
  Plan p = plan({{"system", v3},
                 {"lib", v1, {}, false, ACTION_UNINSTALL},
                 {"tool", v1, entries({entry("lib")}), true},
                 {"old", v1, {}, true},
                 {"user", v1, entries({entry("old")}), true},
                 {"plugin", v1, entries({entry("missing")}), true}});
  EXPECT_TRUE(p.ok);
  // tool follows lib out and plugin goes because nothing installed is called missing. user is left
  // alone since old, though disabled, is still installed.
  EXPECT_EQ(p.states, (States{0, ACTION_UNINSTALL, ACTION_UNINSTALL, 0, 0, ACTION_UNINSTALL}));
  EXPECT_EQ(p.removals, (Names{"plugin", "tool", "lib"}));
}

// Differs from a plain request to disable lib, which app would block. Here the conflict with the
// newly enabled firewall decides, so lib is disabled and app, which can't run without it, is
// disabled with it.
TEST(PackagePlanner, PackageDisabledByAConflictTakesItsDependentsAlong) {
  Plan p = plan({{"system", v3},
                 {"lib", v1},
                 {"app", v1, entries({entry("lib")})},
                 {"firewall", v1, {}, true, ACTION_ENABLE, "", false, entries({entry("lib")})}});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.states, (States{0, ACTION_DISABLE, ACTION_DISABLE, ACTION_ENABLE}));
  EXPECT_EQ(p.removals, (Names{"app", "lib"}));
  EXPECT_EQ(p.enables, (Names{"firewall"}));
}

TEST(PackagePlanner, NothingLeftEnabledChangesNothing) {
  Plan p = plan({{"system", v3, {}, false, ACTION_UNINSTALL},
                 {"app", v1, {}, false, ACTION_DISABLE},
                 {"off", v1, {}, true}});
  // After the two requests just off would remain, and it is disabled. The whole plan is refused
  // and the requests are wiped from the states too, so nothing is left half planned.
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.states, (States{0, 0, 0}));
  EXPECT_TRUE(p.removals.empty());
  EXPECT_EQ(p.log, (Names{"ERROR: can not uninstall or disable all packages"}));
}

// A bundle's action is passed to its members where it changes something: it can turn a disable
// into an uninstall but not the other way round, and enabling means nothing to a member that is
// already enabled.
TEST(PackagePlanner, BundleStatesReachMembers) {
  struct Case {
    int bundleState;
    bool memberDisabled;
    int memberState;
    int expected;
  } cases[] = {
      {ACTION_DISABLE, false, ACTION_NONE, ACTION_DISABLE},
      {ACTION_DISABLE, false, ACTION_UNINSTALL, ACTION_UNINSTALL},  // an uninstall stays
      {ACTION_UNINSTALL, false, ACTION_DISABLE, ACTION_UNINSTALL},
      {ACTION_ENABLE, true, ACTION_NONE, ACTION_ENABLE},
      {ACTION_ENABLE, false, ACTION_NONE, ACTION_NONE},
  };
  for (const Case& c : cases) {
    // The suite starts out disabled in the rows that enable it, so that the request is a real
    // change. The member is tied to it by the bundle name in its last field.
    Plan p = plan({{"system", v3},
                   {"suite", v1, {}, c.bundleState == ACTION_ENABLE, c.bundleState, "", true},
                   {"part", v1, {}, c.memberDisabled, c.memberState, "suite"}});
    EXPECT_TRUE(p.ok);
    // Index 2 is the member; system and the suite come before it.
    EXPECT_EQ(p.states[2], c.expected) << c.bundleState << " " << c.memberState;
  }
}

TEST(PackagePlanner, BundleWithoutRemainingMembersIsUninstalled) {
  Plan p = plan({{"system", v3},
                 {"suite", v1, {}, false, ACTION_NONE, "", true},
                 {"a", v1, {}, false, ACTION_UNINSTALL, "suite"},
                 {"b", v1, {}, false, ACTION_UNINSTALL, "suite"}});
  EXPECT_TRUE(p.ok);
  // Nobody asked for the suite to go: its state becomes an uninstall once both members have one.
  EXPECT_EQ(p.states, (States{0, ACTION_UNINSTALL, ACTION_UNINSTALL, ACTION_UNINSTALL}));
  // Reverse database order takes the members out before the bundle they came with.
  EXPECT_EQ(p.removals, (Names{"b", "a", "suite"}));
}

TEST(PackagePlanner, ConflictsSettle) {
  // Enabling firewall disables the running package it conflicts with.
  Plan running = plan({{"system", v3},
                       {"filter", v1},
                       {"firewall", v1, {}, true, ACTION_ENABLE, "", false, entries({entry("filter")})}});
  EXPECT_TRUE(running.ok);
  // filter is already running, so it can be switched off to make room, and its state becomes a
  // disable.
  EXPECT_EQ(running.states, (States{0, ACTION_DISABLE, ACTION_ENABLE}));
  EXPECT_EQ(running.removals, (Names{"filter"}));
  EXPECT_EQ(running.enables, (Names{"firewall"}));

  // Two enables where the later one conflicts with the earlier: the earlier is refused.
  Plan refused = plan({{"system", v3},
                       {"filter", v1, {}, true, ACTION_ENABLE},
                       {"firewall", v1, {}, true, ACTION_ENABLE, "", false, entries({entry("filter")})}});
  EXPECT_TRUE(refused.ok);
  // filter was not running yet, so there is nothing to disable. Its request is taken back to
  // ACTION_NONE, it stays disabled, and the log says why.
  EXPECT_EQ(refused.states, (States{0, ACTION_NONE, ACTION_ENABLE}));
  EXPECT_EQ(refused.enables, (Names{"firewall"}));
  EXPECT_EQ(refused.log, (Names{"WARNING: can not enable filter: firewall-1.0 conflicts with it"}));
}
