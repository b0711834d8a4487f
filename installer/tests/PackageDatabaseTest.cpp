// The package manager's database and install decisions on a scratch root: reading the installed
// set back, the same version again, a conflict installed disabled without a word, a full disk,
// bundles with their member list, and schedules turned into removals, disables and enables.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageManager.h"
#include "runtime/StringBuf.h"

#include "ScratchRoot.h"

#include <gtest/gtest.h>

using namespace scratch;
using pkgtest::Part;
using pkgtest::version;

namespace {

// Installs generated package streams into a scratch root and compares the resulting files, the
// records under /flash/var/pdb and the printed text. Manager wraps a PackageManager that opens its
// repository on construction, so a later Manager reads back what an earlier one left on disk.
// Hand-written records and schedules must therefore exist before the Manager that is to see them.
// An install gathers its changes in a FileSet, which is applied on success and discarded
// otherwise.
const uint32_t v1 = version(1, 0, 'f', 0);
const uint32_t v2 = version(2, 0, 'f', 0);

// The key and the database directories are set up before openRepository runs. The mkdir results
// are ignored, because a second Manager in the same root finds the directories already there.
struct Manager {
  Manager() {
    const std::vector<uint8_t> key = pkgtest::testPublic();
    manager.setVerificationKey(key.data());
    mkdir("/flash/var", 0755);
    mkdir("/flash/var/pdb", 0755);
    manager.openRepository(false, string("i386"));
  }
  // Must stay ahead of manager, whose initializer takes this stream; members are built in
  // declaration order.
  ostringstream out;
  PackageManager manager{out};

  // Returns everything printed since construction, so a test interested in one install has to cut
  // off the earlier part.
  std::string text() const { return pkgtest::fromRuntime(out.str()); }
  // One stream installed with its own file set, applied when it succeeded.
  int install(const std::string& bytes, unsigned flags = 1, const PackageSelection& selection = {}) {
    // The length is passed explicitly because a package image is binary and may contain zero
    // bytes.
    istringstream in(::string(bytes.data(), unsigned(bytes.size())));
    FileSet set;
    string directory;
    bool bootImage = false;
    const int result = manager.installStream(set, in, flags, selection, nullptr, directory, bootImage);
    if (result == STREAM_INSTALLED)
      applyFileSet(set, nullptr, false);
    else
      discardFileSet(set);
    return result;
  }
};

// The file's content carries the name and the version number, so a test can tell from the disk
// which package wrote it.
std::string plain(const std::string& name, uint32_t v, std::vector<Part> extra = {}) {
  return simplePackage(name, v, 100, {{"/etc/" + name, name + "-" + std::to_string(v)}}, std::move(extra));
}

// True asks for the package to be installed disabled, false for it to be enabled.
PackageSelection selectionOf(const char* name, bool disabled) {
  PackageSelection selection;
  selection[string(name)] = disabled;
  return selection;
}

}  // namespace

TEST(PackageDatabase, InstalledSetReadsBack) {
  inScratchRoot({}, [] {
    {
      Manager m;
      SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
      // base has to be installed first, since tool depends on it at 1.0.
      SCRATCH_CHECK(m.install(plain("tool", v2, {{PART_DEPENDS, pkgtest::entries({{"base", v1, 0, 0}})}})) ==
                    STREAM_INSTALLED);
    }
    // A directory without "version" is to be uninstalled; one without "files" is a bundle.
    mkdir("/flash/var/pdb/stale", 0755);
    SCRATCH_CHECK(writeFile("/flash/var/pdb/stale/files", "etc/stale\n"));
    mkdir("/flash/var/pdb/group", 0755);
    SCRATCH_CHECK(writeFile("/flash/var/pdb/group/version", "7 8\n"));
    // The word tells who disabled the package: "auto" reads back with userForced false, while a
    // user's choice is recorded as "user".
    SCRATCH_CHECK(writeFile("/flash/var/pdb/group/disabled", "auto\n"));
    mkdir("/ram/pdb", 0755);
    mkdir("/ram/pdb/tool", 0755);
    // The schedule lies under /ram, apart from the record on /flash; when read back it gives tool
    // the state ACTION_DISABLE with userForced set.
    SCRATCH_CHECK(writeFile("/ram/pdb/tool/schedule", "disable now\n"));
    Manager m;
    PackageManager& pm = m.manager;
    // base and tool were installed, stale and group were written by hand.
    SCRATCH_CHECK(pm.installed().size() == 4);
    InstalledPackage* tool = pm.findInstalled(string("tool"));
    SCRATCH_CHECK(tool && tool->version == v2 && tool->buildTime == 100 && tool->depends.size() == 1 &&
                  tool->depends[0].name == "base" && tool->depends[0].minVersion == v1);
    // The files record stores paths without a leading slash, yet the set read from it is asked
    // with one.
    SCRATCH_CHECK(tool->files.contains(string("/etc/tool")) && tool->state == ACTION_DISABLE &&
                  tool->userForced);
    InstalledPackage* stale = pm.findInstalled(string("stale"));
    SCRATCH_CHECK(stale && stale->state == ACTION_UNINSTALL && !stale->isBundle);
    InstalledPackage* group = pm.findInstalled(string("group"));
    // The version 7 is the first number of "7 8".
    SCRATCH_CHECK(group && group->isBundle && group->disabled && !group->userForced && group->version == 7);
    return 0;
  });
}

TEST(PackageDatabase, SameVersionAgainAndConflicts) {
  inScratchRoot({}, [] {
    Manager m;
    SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
    const auto before = snapshotOf("/flash");
    // The same version: nothing installed, and with flag 0x20 it counts as installed.
    SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
    SCRATCH_CHECK(m.install(plain("base", v1), 0x21) == STREAM_INSTALLED);
    // Compared after both repeats, so neither may have rewritten a file or a record.
    SCRATCH_CHECK(before == snapshotOf("/flash"));
    SCRATCH_CHECK(m.text().find("installed base-1.0\n") != std::string::npos);
    // Older than the installed one: refused.
    SCRATCH_CHECK(m.install(plain("base", version(0, 9, 'f', 0))) == STREAM_REFUSED);
    // A conflict with an enabled package: installed disabled, under /x/<name>/, silently.
    SCRATCH_CHECK(m.install(plain("guard", v1, {{PART_CONFLICTS, pkgtest::entries({{"rival", 0, 0, 0}})}})) ==
                  STREAM_INSTALLED);
    // Taken after guard is in, so that the text cut out below belongs to rival alone.
    const std::string before2 = m.text();
    // Only guard declares the conflict; rival has to be held back because of what an installed
    // package says about it.
    SCRATCH_CHECK(m.install(plain("rival", v1)) == STREAM_INSTALLED);
    SCRATCH_EQ("rival-" + std::to_string(v1), readFile("/flash/x/rival/etc/rival"));
    SCRATCH_CHECK(!exists("/flash/etc/rival"));
    SCRATCH_EQ("auto\n", readFile("/flash/var/pdb/rival/disabled"));
    // The record names the place where the file really lies, under x/rival, so that a later
    // removal can find it.
    SCRATCH_EQ("x/rival/etc/rival\n", readFile("/flash/var/pdb/rival/files"));
    const std::string added = m.text().substr(before2.size());
    SCRATCH_CHECK(added.find("ERROR") == std::string::npos && added.find("conflicts") == std::string::npos);
    // An upgrade replaces the old files and record in one set.
    SCRATCH_CHECK(m.install(simplePackage("base", v2, 200, {{"/etc/base2", "two"}})) == STREAM_INSTALLED);
    // The new version carries a differently named file, so the old one can vanish only by being
    // removed, not by being overwritten.
    SCRATCH_CHECK(!exists("/flash/etc/base") && exists("/flash/etc/base2"));
    SCRATCH_EQ(std::to_string(v2) + " 200\n", readFile("/flash/var/pdb/base/version"));
    SCRATCH_EQ("etc/base2\n", readFile("/flash/var/pdb/base/files"));
    return 0;
  });
}

TEST(PackageDatabase, FullDiskReportsTooSmallAndChangesNothing) {
  RootOptions small;
  // The payload below is 600 KiB, more than twice either limit, while the small base package still
  // fits.
  small.flashBytes = 256 * 1024;
  small.ramBytes = 256 * 1024;
  inScratchRoot(small, [] {
    Manager m;
    SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
    const auto before = snapshotOf("/flash");
    std::string big(600 * 1024, '\0');
    // Left as zeros, the payload would compress to almost nothing and fit on the disk.
    for (size_t i = 0; i < big.size(); ++i)
      big[i] = char(i * 2654435761u >> 13);  // does not compress
    SCRATCH_CHECK(m.install(simplePackage("big", v1, 1, {{"/etc/big", big}})) == STREAM_BROKEN);
    SCRATCH_CHECK(m.text().find("ERROR: installation of big-1.0 failed: disk is too small") !=
                  std::string::npos);
    // base was installed beforehand, so this also shows that the failed install left existing
    // files and records alone.
    SCRATCH_CHECK(before == snapshotOf("/flash"));
    return 0;
  });
}

TEST(PackageDatabase, SchedulesRemoveDisableAndEnable) {
  inScratchRoot({}, [] {
    {
      Manager m;
      SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
      SCRATCH_CHECK(m.install(plain("gone", v1)) == STREAM_INSTALLED);
      SCRATCH_CHECK(m.install(plain("quiet", v1)) == STREAM_INSTALLED);
      // Starts out disabled through the selection, which gives the enable schedule something to
      // undo.
      SCRATCH_CHECK(m.install(plain("back", v1), 1, selectionOf("back", true)) == STREAM_INSTALLED);
      SCRATCH_EQ("user\n", readFile("/flash/var/pdb/back/disabled"));
      SCRATCH_CHECK(exists("/flash/x/back/etc/back"));
    }
    mkdir("/ram/pdb", 0755);
    for (const char* name : {"gone", "quiet", "back"})
      mkdir((std::string("/ram/pdb/") + name).c_str(), 0755);
    SCRATCH_CHECK(writeFile("/ram/pdb/gone/schedule", "uninstall\n"));
    SCRATCH_CHECK(writeFile("/ram/pdb/quiet/schedule", "disable\n"));
    SCRATCH_CHECK(writeFile("/ram/pdb/back/schedule", "enable\n"));
    // Created only now, since the schedules are read when the repository is opened.
    Manager m;
    FileSet set;
    // The changes are gathered in set; the disk is checked only after applyFileSet below.
    SCRATCH_CHECK(m.manager.applySchedule(set, 2));
    applyFileSet(set, nullptr, false);
    SCRATCH_CHECK(!exists("/flash/etc/gone") && !exists("/flash/var/pdb/gone"));
    // The manager's list in memory must drop the package too, not just the record on disk.
    SCRATCH_CHECK(m.manager.findInstalled(string("gone")) == nullptr);
    // A scheduled disable counts as the user's choice, unlike the "auto" written for a conflict.
    SCRATCH_EQ("user\n", readFile("/flash/var/pdb/quiet/disabled"));
    SCRATCH_CHECK(!exists("/flash/var/pdb/back/disabled"));
    // Enabling removes the disabled marker and leaves an enabled one, so the two never stand side
    // by side.
    SCRATCH_EQ("user\n", readFile("/flash/var/pdb/back/enabled"));
    const std::string text = m.text();
    for (const char* line : {"uninstalled gone-1.0", "disabled quiet-1.0", "enabled back-1.0"})
      SCRATCH_CHECK(text.find(line) != std::string::npos);
    return 0;
  });
}

TEST(PackageDatabase, BundleMembersAndPlaceholders) {
  // bundle "suite" listing members "one" and "two"; the stream carries both, each signed.
  std::string stream =
      pkgtest::image({{PART_BUNDLE_HEADER, pkgtest::header("suite", v1, 50)},
                      {PART_BUNDLE_MEMBERS, pkgtest::entries({{"one", 0, 0, 0}, {"two", 0, 0, 0}})},
                      {PART_PACKAGE_HEADER, pkgtest::header("one", v1, 51)},
                      {PART_FILES, filesPart({{"/etc/one", "1"}})}});
  // The first member is signed before the second is appended, and the stream is signed again
  // afterwards, so each member is followed by its own signature.
  ASSERT_TRUE(signImage(stream));
  appendParts(stream, {{PART_PACKAGE_HEADER, pkgtest::header("two", v1, 52)},
                       {PART_FILES, filesPart({{"/etc/two", "2"}})}});
  ASSERT_TRUE(signImage(stream));
  inScratchRoot({}, [&] {
    Manager m;
    SCRATCH_CHECK(m.install(plain("base", v1)) == STREAM_INSTALLED);
    // "one" was chosen on the old system; "two" was not and is held back disabled.
    SCRATCH_CHECK(m.install(stream, 1, selectionOf("one", false)) == STREAM_INSTALLED);
    SCRATCH_EQ("1", readFile("/flash/etc/one"));
    // two is missing from a selection that names one, so it is installed out of the way under
    // /flash/x/two.
    SCRATCH_EQ("2", readFile("/flash/x/two/etc/two"));
    SCRATCH_EQ("suite\n", readFile("/flash/var/pdb/one/bundle"));
    SCRATCH_EQ("suite\n", readFile("/flash/var/pdb/two/bundle"));
    // The selection's false for one is recorded as an explicit user choice.
    SCRATCH_EQ("user\n", readFile("/flash/var/pdb/one/enabled"));
    SCRATCH_CHECK(exists("/flash/var/pdb/two/disabled"));
    // Build 50 comes from the bundle's own header; the members carry 51 and 52, so a mix-up would
    // show.
    SCRATCH_EQ(std::to_string(v1) + " 50\n", readFile("/flash/var/pdb/suite/version"));
    SCRATCH_CHECK(!exists("/flash/var/pdb/suite/files"));  // a bundle has no files record
    SCRATCH_CHECK(m.text().find("installed suite-1.0") != std::string::npos);
    return 0;
  });
}
