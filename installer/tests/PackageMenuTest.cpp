// The package menu on a recording system layer: loading a medium directory (order, defpacks,
// bad input), toggling with dependencies, and keys driving the cursor and the outcome.
#include "installer/console/PackageMenu.h"
#include "installer/package/PackageManager.h"
#include "runtime/StringBuf.h"

#include "FakeSystem.h"
#include "PackageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using installer::MenuPackage;
using installer::PackageMenu;
using installer::sys::ScopedSystem;

namespace {

// The dependencies default to none, so {"libc"} alone describes a package that needs nothing.
struct Spec {
  const char* name;
  std::vector<const char*> depends = {};
};

// Puts an entry straight into the menu without reading a medium. Nothing is sorted on this path,
// so the order of the addEntry calls gives the indexes that the tests toggle and expect. The entry
// is handed over as a raw pointer and is not deleted here.
void addEntry(PackageMenu& menu, const Spec& spec) {
  MenuPackage* entry = new MenuPackage;
  entry->name = spec.name;
  entry->version = 0x01006600;
  for (const char* dependency : spec.depends) {
    PackageEntry e;
    e.name = dependency;
    entry->depends.push_back(e);
  }
  menu.entries.push_back(entry);
}

// Lists the names in menu order, not in the order they were selected, so the expected strings do
// not depend on how a toggle walks the dependencies.
std::string selected(const PackageMenu& menu) {
  std::string names;
  for (const MenuPackage* entry : menu.entries)
    if (entry->selected)
      names += std::string(names.empty() ? "" : " ") + entry->name.c_str();
  return names;
}

std::string names(const PackageMenu& menu) {
  std::string all;
  for (const MenuPackage* entry : menu.entries)
    all += std::string(all.empty() ? "" : " ") + entry->name.c_str();
  return all;
}

// File name and package name are separate so that a test can make the two sort differently. The
// parts are header, description and depends, in the order the header reader needs; a package
// without dependencies still gets a depends part, holding an empty list.
void writePackage(const cryptotest::TempDir& dir, const std::string& file, const std::string& name,
                  const std::vector<std::string>& depends = {}) {
  std::vector<pkgtest::Entry> list;
  for (const std::string& d : depends)
    list.push_back({d, 0, 0, 0});
  cryptotest::writeFile(dir.file(file), pkgtest::image({{1, pkgtest::header(name, 0x01006600, 1700000000)},
                                                        {2, "the " + name + " package"},
                                                        {3, pkgtest::entries(list)}}));
}

}  // namespace

// "sys" stands after "system", so a search that accepted a prefix would return 0 instead of 1.
// Both a longer name and an empty one have to give -1.
TEST(PackageMenu, FindPackageIndexWantsTheWholeName) {
  PackageMenu menu;
  addEntry(menu, {"system"});
  addEntry(menu, {"sys"});
  EXPECT_EQ(installer::findPackageIndex(menu, "sys"), 1);
  EXPECT_EQ(installer::findPackageIndex(menu, "system"), 0);
  EXPECT_EQ(installer::findPackageIndex(menu, "systemd"), -1);
  EXPECT_EQ(installer::findPackageIndex(menu, ""), -1);
}

TEST(PackageMenu, ToggleFollowsDependencies) {
  // Indexes used below: 0 system, 1 libc, 2 ppp, 3 vpn, 4 crypto, 5 wifi.
  PackageMenu menu;
  addEntry(menu, {"system", {"libc"}});
  addEntry(menu, {"libc"});
  addEntry(menu, {"ppp", {"system"}});
  addEntry(menu, {"vpn", {"ppp", "crypto"}});
  addEntry(menu, {"crypto", {"libc", "absent"}});
  addEntry(menu, {"wifi", {"absent"}});

  installer::togglePackage(menu, 3);  // vpn: ppp, system, libc, crypto, to any depth
  EXPECT_EQ(selected(menu), "system libc ppp vpn crypto");
  installer::togglePackage(menu, 0);  // "system" is never deselected by itself
  EXPECT_EQ(selected(menu), "system libc ppp vpn crypto");
  // system and crypto name libc directly, so both go. ppp needs system and vpn needs ppp and
  // crypto, yet both stay, because deselecting goes one level up while selecting goes all the way
  // down. Being system protects it from its own toggle, not from losing a dependency.
  installer::togglePackage(menu, 1);  // libc: its direct dependents go, theirs stay
  EXPECT_EQ(selected(menu), "ppp vpn");
  installer::togglePackage(menu, 5);  // a dependency missing from the medium is ignored
  EXPECT_EQ(selected(menu), "ppp vpn wifi");
}

TEST(PackageMenu, LoadsTheMediumInMenuOrder) {
  FakeSystem fake;
  // While the guard lives, console output of the installer goes to the fake, where the test can
  // read it. The package files themselves are real ones in a temporary directory.
  ScopedSystem guard(fake);
  cryptotest::TempDir dir;
  // The file names sort against the expected menu: zeta is in the first file and system in the
  // fourth, so neither writing order nor file order would pass.
  writePackage(dir, "b.ulm", "zeta");
  writePackage(dir, "c.ulm", "dhcp", {"system"});
  writePackage(dir, "d.ulm", "alpha");
  writePackage(dir, "e.ulm", "system");
  writePackage(dir, "f.ulm", "ppp", {"system"});
  cryptotest::writeFile(dir.file("notes.txt"), "not a package");
  // Its name ends one letter short of .ulm, so it checks that the whole suffix is compared. If it
  // were taken for a package, its content would make the load fail.
  cryptotest::writeFile(dir.file("g.ul"), "not a package either");
  // Newline, space and tab all separate names. The 300-character word and the name that is not on
  // the medium have to be skipped without losing zeta behind them.
  cryptotest::writeFile(dir.file("defpacks"), "alpha\n" + std::string(300, 'w') + " missing\tzeta");
  PackageMenu menu;
  ASSERT_TRUE(installer::loadPackageList(menu, dir.path().c_str()));
  // system, ppp and dhcp have fixed places at the top; the rest follows by name, so alpha comes
  // before zeta.
  EXPECT_EQ(names(menu), "system ppp dhcp alpha zeta");
  // Loading selects just what defpacks names. system is not among them here; packageMenu adds it
  // when it starts, as the first row of KeysMoveSelectAndFinish shows.
  EXPECT_EQ(selected(menu), "alpha zeta");
  EXPECT_EQ(std::string(menu.entries[1]->description.c_str()), "the ppp package");
  EXPECT_EQ(fake.output, "");
}

// A second package named like a fixed-order one used to drop out of the menu without a word,
// the one kept depending on the directory's order. Both stay, ordered by their file names.
TEST(PackageMenu, PackagesOfOneNameAllStay) {
  // The same five files are created in two orders, since a directory may list its files in the
  // order they were made. The menu has to come out the same both times.
  const std::vector<std::vector<const char*>> writingOrders = {
      {"s1.ulm", "s2.ulm", "x.ulm", "p1.ulm", "p2.ulm"}, {"p2.ulm", "x.ulm", "s2.ulm", "p1.ulm", "s1.ulm"}};
  for (const std::vector<const char*>& files : writingOrders) {
    FakeSystem fake;
    ScopedSystem guard(fake);
    cryptotest::TempDir dir;
    for (int i = 0; i < 5; ++i) {
      const std::string file = files[i];
      // The first letter of the file name decides the package name: s gives system, p gives ppp,
      // anything else alpha.
      writePackage(dir, file, file[0] == 's' ? "system" : file[0] == 'p' ? "ppp" : "alpha");
    }
    PackageMenu menu;
    ASSERT_TRUE(installer::loadPackageList(menu, dir.path().c_str()));
    EXPECT_EQ(names(menu), "system system ppp ppp alpha");
    ASSERT_EQ(menu.entries.size(), 5u);
    // The twins share a name, so the path is what tells them apart.
    EXPECT_EQ(std::string(menu.entries[0]->path.c_str()), dir.file("s1.ulm"));
    EXPECT_EQ(std::string(menu.entries[1]->path.c_str()), dir.file("s2.ulm"));
    EXPECT_EQ(std::string(menu.entries[2]->path.c_str()), dir.file("p1.ulm"));
  }
}

TEST(PackageMenu, BadMediaGiveOneFatalLine) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*fill)(const cryptotest::TempDir& dir);
    // Appended to the temporary directory's path; "/absent" makes it a directory that was never
    // created.
    const char* subdirectory;
    const char* output;
  } cases[] = {
      {"no directory", [](const cryptotest::TempDir&) {}, "/absent", "FATAL ERROR: No packages found\n"},
      {"no package file",
       [](const cryptotest::TempDir& dir) { cryptotest::writeFile(dir.file("a.txt"), "x"); }, "",
       "FATAL ERROR: No packages found\n"},
      {"garbled file",
       [](const cryptotest::TempDir& dir) { cryptotest::writeFile(dir.file("x.ulm"), "garbage"); }, "",
       "FATAL ERROR: Bad package x.ulm\n"},
      {"truncated package, its name known",
       [](const cryptotest::TempDir& dir) {
         // Cutting 4 bytes leaves the header whole and the description short. The package name ppp
         // is therefore readable, but the message still has to give the file name p.ulm.
         std::string image = pkgtest::image({{1, pkgtest::header("ppp", 0x01006600, 1)}, {2, "description"}});
         cryptotest::writeFile(dir.file("p.ulm"), image.substr(0, image.size() - 4));
       },
       "", "FATAL ERROR: Bad package p.ulm\n"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    ScopedSystem guard(fake);
    cryptotest::TempDir dir;
    c.fill(dir);
    PackageMenu menu;
    EXPECT_FALSE(installer::loadPackageList(menu, (dir.path() + c.subdirectory).c_str())) << c.what;
    EXPECT_EQ(fake.output, c.output) << c.what;
  }
}

namespace {

struct KeyRun {
  bool installed;
  int cursor;
  std::string selected;
};

// Seven entries, three rows: 0-2, 3-5, 6.
KeyRun runKeys(const std::string& keys) {
  FakeSystem fake;
  ScopedSystem guard(fake);
  // All keys are queued before the menu starts. A run without a closing i or q reaches the end of
  // the input, which has to count as cancelling.
  fake.input = keys;
  PackageMenu menu;
  addEntry(menu, {"system", {"libc"}});
  for (const char* name : {"libc", "ppp", "dhcp", "wifi", "vpn", "zeta"})
    addEntry(menu, {name});
  // Entry 4 is wifi, so selecting it has to bring in ppp, which is entry 2.
  menu.entries[4]->depends.push_back(PackageEntry{string("ppp"), 0, 0, 0});
  const bool installed = installer::packageMenu(menu);
  // packageMenu works out the row count itself. Left and right move the cursor by this many
  // entries, so the cursor positions expected below rest on it.
  EXPECT_EQ(menu.rows, 3);
  return {installed, menu.cursor, selected(menu)};
}

}  // namespace

TEST(PackageMenu, KeysMoveSelectAndFinish) {
  struct Case {
    const char* what;
    // Two rows traced: "arrows" is down, down, up, right, so the cursor goes 0, 1, 2, 1 and then 1
    // + 3 = 4. In "n  I" the first space selects libc and the second deselects it, which also
    // drops system as its direct dependent, and the install goes ahead with nothing selected.
    std::string keys;
    bool installed;
    int cursor;
    const char* selected;
  } cases[] = {
      {"the minimum is selected at start", "i", true, 0, "system"},
      {"q cancels, Q too", "nQ", false, 1, "system"},
      {"end of input cancels", "n", false, 1, "system"},
      {"down and up stop at the ends", "pppnnnnnnnnnni", true, 6, "system"},
      {"arrows", "\033[B\033[B\033[A\033[Ci", true, 4, "system"},
      {"right from entry 4 stays (no entry 7)", "nnnn\033[Ci", true, 4, "system"},
      {"right from entry 2 goes to 5", "nn\033[Ci", true, 5, "system"},
      {"left from the first column stays", "nn\033[Di", true, 2, "system"},
      {"left from entry 6 goes to 3", "nnnnnn\033[Di", true, 3, "system"},
      {"ESC [ Z changes nothing", "\033[Zi", true, 0, "system"},
      {"ESC then a plain key is that key", "\033ni", true, 1, "system"},
      {"space follows dependencies", "nnnn i", true, 4, "system ppp wifi"},
      {"space on system keeps it", " i", true, 0, "system"},
      {"a selects all, m the minimum", "ai", true, 0, "system libc ppp dhcp wifi vpn zeta"},
      {"m after a", "AMi", true, 0, "system"},
      {"deselecting libc takes system along", "n  I", true, 1, ""},
  };
  for (const Case& c : cases) {
    KeyRun run = runKeys(c.keys);
    EXPECT_EQ(run.installed, c.installed) << c.what;
    EXPECT_EQ(run.cursor, c.cursor) << c.what;
    EXPECT_EQ(run.selected, c.selected) << c.what;
  }
}

TEST(PackageMenu, CollectsTheSelectionInInstallOrder) {
  PackageMenu menu;
  addEntry(menu, {"system", {"libc"}});
  addEntry(menu, {"libc"});
  addEntry(menu, {"ppp", {"system"}});
  addEntry(menu, {"zeta"});
  // Everything but zeta is selected, so its absence from the result shows that unselected entries
  // are left out.
  for (MenuPackage* entry : menu.entries)
    entry->selected = entry->name != "zeta";
  ostringstream out;
  PackageManager manager(out);
  vector<Package*> list;
  installer::collectSelectedPackages(menu, manager, list);
  std::string order;
  for (const Package* p : list)
    order += std::string(order.empty() ? "" : " ") + p->name.c_str();
  // libc is second in the menu but comes first here because system depends on it: a dependency is
  // placed ahead of the package that needs it.
  EXPECT_EQ(order, "libc system ppp");
}
