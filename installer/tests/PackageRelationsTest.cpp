// The package relations as tables: entry ranges with unset bounds, satisfying and providing,
// dependencies through bundle members, each conflict rule ahead of the later ones, and the
// version order of packages and of bundles against their members.
#include "installer/package/PackageRelations.h"

#include "PackageObjectsSupport.h"

#include <gtest/gtest.h>

using namespace pkgobj;

TEST(PackageRelations, NameVersionAndEntryText) {
  Package p;
  // One byte per field: 0x03, 0x16 and the last 0x03 give 3, 22 and 3, and 0x66 is the letter 'f',
  // which does not appear in the text. Below, 0x62 is 'b' and becomes "beta".
  fill(p, "routing", 0x03166603);
  EXPECT_STREQ(p.nameVersion().c_str(), "routing-3.22.3");
  EXPECT_STREQ(entryText(entry("routing")).c_str(), "routing");
  EXPECT_STREQ(entryText(entry("routing", 0x02016202)).c_str(), "routing-2.1beta2");
  // An upper bound is left out of the text, so this entry reads like one without bounds.
  EXPECT_STREQ(entryText(entry("routing", 0, v3)).c_str(), "routing");
}

TEST(PackageRelations, EntriesOverlapTable) {
  // Bounds are inclusive and 0 means unset, so "from v2" and "up to v2" share v2 itself. Disjoint
  // ranges are tried in both orders, because either side may be the lower one.
  struct Case {
    PackageEntry a, b;
    bool overlap;
  } cases[] = {
      {entry("x"), entry("x"), true},
      {entry("x"), entry("y"), false},
      {entry("x", v2), entry("x", 0, v1), false},    // b ends before a starts
      {entry("x", v2), entry("x", 0, v2), true},     // they touch
      {entry("x", 0, v1), entry("x", v2), false},    // a ends before b starts
      {entry("x", 0, v1), entry("x", 0, v1), true},  // two upper bounds always meet
      {entry("x", v2), entry("x", v3), true},        // two lower bounds always meet
      {entry("x", v1, v2), entry("x", v2, v3), true},
      {entry("x", v1, v2), entry("x", v3, 0), false},
      {entry("x", v3, 0), entry("x", v1, v2), false},
      {entry("x", v2), entry("x"), true},  // unset bounds are open
  };
  for (const Case& c : cases)
    EXPECT_EQ(entriesOverlap(c.a, c.b), c.overlap)
        << c.a.name.c_str() << " " << c.a.minVersion << ".." << c.a.maxVersion << " vs " << c.b.minVersion
        << ".." << c.b.maxVersion;
}

TEST(PackageRelations, SatisfiesTable) {
  Package p;
  fill(p, "x", v2);
  // A version equal to either bound is inside, so v2..v2 accepts v2. An inverted range such as
  // v3..v1 accepts nothing.
  struct Case {
    PackageEntry e;
    bool ok;
  } cases[] = {
      {entry("x"), true},         {entry("y"), false},        {entry("x", v2), true},
      {entry("x", v3), false},    {entry("x", 0, v2), true},  {entry("x", 0, v1), false},
      {entry("x", v1, v3), true}, {entry("x", v2, v2), true}, {entry("x", v3, v1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(satisfies(p, c.e), c.ok) << c.e.minVersion << ".." << c.e.maxVersion;
}

TEST(PackageRelations, ProvidesRelatedAndDependency) {
  Package p;
  fill(p, "dhclient", v2);
  // Pinned to exactly v2, so the answers below come from range overlap: "from v1" includes v2,
  // "from v3" does not.
  p.provides = entries({entry("dhcp", v2, v2)});
  EXPECT_TRUE(providesFor(p, entry("dhcp")));
  EXPECT_TRUE(providesFor(p, entry("dhcp", v1)));
  EXPECT_FALSE(providesFor(p, entry("dhcp", v3)));
  EXPECT_FALSE(providesFor(p, entry("dhclient")));  // its own name is no provides entry

  p.members.push_back(member("inner", v1));
  EXPECT_TRUE(isRelated(p, "dhclient"));
  EXPECT_TRUE(isRelated(p, "inner"));
  // isRelated goes by the package's own name and its members' names; a provided name such as dhcp
  // does not count.
  EXPECT_FALSE(isRelated(p, "dhcp"));

  p.depends = entries({entry("system", v3)});
  EXPECT_TRUE(hasDependencyOn(p, entry("system")));  // versions do not matter here
  EXPECT_FALSE(hasDependencyOn(p, entry("ppp")));
}

TEST(PackageRelations, DependsOnThroughProvidesAndMembers) {
  Package app, lib, bundle, appBundle;
  fill(app, "app", v1);
  app.depends = entries({entry("lib", v2)});
  fill(lib, "lib", v2);
  EXPECT_TRUE(dependsOn(app, lib));
  EXPECT_FALSE(dependsOn(lib, app));
  lib.version = v1;  // too old
  EXPECT_FALSE(dependsOn(app, lib));

  Package provider;
  fill(provider, "otherlib", v1);
  // The provider's own version v1 plays no part: its provided range v2..v3 meets the wanted "from
  // v2".
  provider.provides = entries({entry("lib", v2, v3)});
  EXPECT_TRUE(dependsOn(app, provider));

  fill(bundle, "suite", v1);
  bundle.isBundle = true;
  bundle.members.push_back(member("lib", v3));
  EXPECT_TRUE(dependsOn(app, bundle));  // b's members tried as b

  fill(appBundle, "apps", v1);
  Package* inner = member("app", v1);
  // This dependency has no bounds, so the bundle's own name is enough and its version v1 does not
  // matter.
  inner->depends = entries({entry("suite")});
  appBundle.members.push_back(inner);
  EXPECT_TRUE(dependsOn(appBundle, bundle));  // a's members tried as a
  EXPECT_FALSE(dependsOn(bundle, appBundle));
}

// Each row makes an earlier rule decide although a later rule would answer otherwise.
TEST(PackageRelations, ConflictRulesDecideInOrder) {
  struct Case {
    const char* what;
    void (*setUp)(Package& a, Package& b);
    bool conflicts;
  } cases[] = {
      {"1: a placeholder takes part in nothing, even named in conflicts",
       [](Package& a, Package& b) {
         a.conflicts = entries({entry("b")});
         // A placeholder has version and buildTime both at 0xFFFFFFFF. Without this line b at v1
         // would match a's conflicts entry and rule 2 would answer true.
         b.version = b.buildTime = 0xFFFFFFFF;
       },
       false},
      {"1: a as placeholder",
       [](Package& a, Package& b) {
         b.provides = entries({entry("a")});
         a.version = a.buildTime = 0xFFFFFFFF;
       },
       false},
      {"2: b satisfies a conflicts entry, before b's negative provides of a (rule 3)",
       [](Package& a, Package& b) {
         a.conflicts = entries({entry("b")});
         // The fourth argument is the preference. At -1 rule 3 would deny the conflict, so the
         // expected true shows that rule 2 answered first.
         b.provides = entries({entry("a", 0, 0, -1)});
       },
       true},
      {"2: out of the conflict's range, rule 3 decides",
       [](Package& a, Package& b) {
         // b is at v1, below the entry's minimum v3, so rule 2 passes the pair on and the -1 ends
         // it in rule 3.
         a.conflicts = entries({entry("b", v3)});
         b.provides = entries({entry("a", 0, 0, -1)});
       },
       false},
      {"3: b provides a with preference 0",
       [](Package& a, Package& b) { b.provides = entries({entry("a", 0, 0, 0)}); }, true},
      {"3: the first of b's entries for a decides, before a provides-b of rule 4",
       [](Package& a, Package& b) {
         // Two later answers would be true: the entry with 5, and a's preference of 1 for b under
         // rule 4. The first entry's -5 must settle it.
         b.provides = entries({entry("a", 0, 0, -5), entry("a", 0, 0, 5)});
         a.provides = entries({entry("b", 0, 0, 1)});
       },
       false},
      {"4: a provides b, negative preference, before a's conflict provided by b (rule 5)",
       [](Package& a, Package& b) {
         // Rule 5 would find svc provided by b and answer true, but this -1 has already made rule
         // 4 answer false.
         a.provides = entries({entry("b", 0, 0, -1)});
         a.conflicts = entries({entry("svc")});
         b.provides = entries({entry("svc")});
       },
       false},
      {"4: both provide the same thing; a's preference is higher",
       [](Package& a, Package& b) {
         // 2 is above 1, so the answer is true; a tie, as in the next row, gives false.
         a.provides = entries({entry("svc", 0, 0, 2)});
         b.provides = entries({entry("svc", 0, 0, 1)});
       },
       true},
      {"4: equal preferences do not conflict, before rule 5 would",
       [](Package& a, Package& b) {
         a.provides = entries({entry("svc", 0, 0, 1)});
         a.conflicts = entries({entry("svc")});
         b.provides = entries({entry("svc", 0, 0, 1)});
       },
       false},
      {"4: lower preference, even with a negative value (signed)",
       [](Package& a, Package& b) {
         a.provides = entries({entry("svc", 0, 0, -3)});
         b.provides = entries({entry("svc", 0, 0, -2)});
       },
       false},
      {"5: b provides for a conflicts entry",
       [](Package& a, Package& b) {
         a.conflicts = entries({entry("svc")});
         b.provides = entries({entry("svc")});
       },
       true},
      {"6: a member of b carries a's name",
       [](Package& a, Package& b) { b.members.push_back(member("a", v1)); }, true},
      {"7: a member of a conflicts with b",
       [](Package& a, Package& b) {
         // The member's own conflicts list is what matches b; the row gives a itself no conflicts
         // entry.
         Package* m = member("m", v1);
         m->conflicts = entries({entry("b")});
         a.members.push_back(m);
       },
       true},
      {"8: nothing relates them", [](Package&, Package&) {}, false},
  };
  for (const Case& c : cases) {
    Package a, b;
    // Filling comes before setUp, so that the placeholder rows can overwrite the version set here.
    fill(a, "a", v1);
    fill(b, "b", v1);
    c.setUp(a, b);
    EXPECT_EQ(conflictsWith(a, b), c.conflicts) << c.what;
  }
}

TEST(PackageRelations, CompareVersionsTable) {
  struct Case {
    // Version decides first and build time breaks ties: v1 built at 9 is still older than v2 built
    // at 5. Read as signed, 0x80000000 would be negative and the last row would give -1.
    uint32_t versionA, timeA, versionB, timeB;
    int order;
  } cases[] = {
      {v2, 5, v1, 9, 1}, {v1, 9, v2, 5, -1}, {v2, 5, v2, 5, 0},
      {v2, 6, v2, 5, 1}, {v2, 5, v2, 6, -1}, {0x80000000, 0, 0x7FFFFFFF, 0, 1},  // unsigned
  };
  for (const Case& c : cases) {
    Package a, b;
    fill(a, "x", c.versionA, c.timeA);
    fill(b, "x", c.versionB, c.timeB);
    EXPECT_EQ(compareVersions(a, b), c.order) << std::hex << c.versionA << " " << c.versionB;
  }
}

TEST(PackageRelations, CompareVersionsThroughMembersIsAntisymmetric) {
  Package plain, bundle, stranger;
  fill(plain, "lib", v2);
  // The bundle's own v1 is below plain's v2, so comparing the outer versions would give -1; the
  // member named lib at v3 must be used instead.
  fill(bundle, "suite", v1);
  bundle.isBundle = true;
  bundle.members.push_back(member("lib", v3));
  fill(stranger, "other", v3);
  EXPECT_EQ(compareVersions(bundle, plain), 1);   // its member lib-3.0 is newer
  EXPECT_EQ(compareVersions(plain, bundle), -1);  // and the other way round
  // Zero also means unrelated: stranger is at v3 and plain at v2, but they share no name. A caller
  // must not read 0 as equal versions.
  EXPECT_EQ(compareVersions(plain, stranger), 0);
  EXPECT_EQ(compareVersions(stranger, bundle), 0);
}
