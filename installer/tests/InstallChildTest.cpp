// The package-install child in a scratch root: a signed stream lands its files and exact
// database records under "/flash", a tampered or escaping one changes nothing, the image copy
// is kept or dropped, a second child is refused, and post-install runs chrooted.
#include "installer/init/Startup.h"
#include "installer/install/InstallChild.h"
#include "installer/install/PostInstall.h"
#include "installer/package/PackageManager.h"

#include "ScratchRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>

using namespace scratch;
using pkgtest::Part;
using pkgtest::version;

namespace {

// The tests build packages in memory, send them through an install child inside a scratch root and
// compare what is left: the wait status, the files, the database records and the printed lines. A
// body first sets the test key and redirects the output, since both must be in place when the
// child starts. It returns 0 when all is well and something else after a failure. Tests that
// expect no change take snapshots of the file systems before and after the child and compare them.
// This version shows up as "1.2" in the messages.
const uint32_t v12 = version(1, 2, 'f', 0);

void useTestKey() {
  const std::vector<uint8_t> key = pkgtest::testPublic();
  PackageManager::instance().setVerificationKey(key.data());
}

// Sends the bytes through a child; its wait status (-2 when none started).
int throughChild(const std::string& bytes, bool image, const installer::PackageStateSet& states = {}) {
  // The last argument asks for a quiet child. It is false here because callers look for the
  // child's messages.
  installer::InstallChildStream* pipe = installer::startInstallChild(states, image, false);
  if (!pipe)
    return -2;
  for (size_t at = 0; at < bytes.size(); at += 4096) {
    // The last piece may be shorter: 5000 bytes go out as 4096 and then 904.
    const size_t n = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
    if (!pipe->send(bytes.data() + at, n))
      break;
  }
  // Reached after a failed send as well. A child that gives up early stops reading, and its wait
  // status is then the result the caller needs.
  return installer::waitInstallChild(pipe);
}

// Standard output of the body goes to a file, so the child's messages can be read back.
void captureOutput() {
  const int fd = open("/ram/out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Redirecting descriptor 1 itself, not the stdio stream, is what a child process inherits. The
  // extra descriptor can be closed afterwards because 1 keeps the file open.
  dup2(fd, 1);
  close(fd);
}

std::string alphaPackage() {
  // One entry for each kind of record: a plain file, a set-user-ID program, a directory, a link, a
  // held file (the trailing 1) and an empty file. Some names start with a slash and one does not,
  // yet the database has to list them all alike. The modes carry the file type bits, as in 0100640
  // for a regular file.
  return simplePackage("alpha", v12, 1700000000,
                       {{"/etc/alpha.conf", "name=alpha\n", 0100640},
                        {"bin/alpha", std::string(40000, 'x'), 0104755},
                        {"/etc/alpha.d", "", 0040755},
                        {"/etc/alpha.link", "/etc/alpha.conf", 0120777},
                        {"/etc/held", "not written", 0100644, 1},
                        {"/etc/empty", "", 0100600}},
                       {{PART_DEPENDS, pkgtest::entries({{"base", version(3, 0, 'f', 0), 0, 0}})},
                        {PART_PROVIDES, pkgtest::entries({{"alpha-api", 0, 7, -3}})},
                        {PART_CONFLICTS, pkgtest::entries({{"beta", 0, version(2, 0, 'f', 0), 0}})}});
}

std::string basePackage() {
  // Version 3.1 meets alpha's dependency on 3.0 or later, and it is newer than the base 3.0 that
  // another test offers.
  return simplePackage("base", version(3, 1, 'f', 0), 1600000000, {{"/etc/base", "base\n"}});
}

std::string modeOf(const std::string& path) {
  struct stat status;
  // Uses lstat so that a link would show its own mode and not that of its target. The octal text
  // includes the type bits, so a regular file with mode 0640 reads "100640".
  if (lstat(path.c_str(), &status) != 0)
    return "missing";
  char text[16];
  snprintf(text, sizeof text, "%o", unsigned(status.st_mode));
  return text;
}

// Temporaries ("tmp" + six characters) left anywhere in the two file systems.
bool noTemporaries() {
  for (const char* dir : {"/flash", "/ram"}) {
    for (const auto& [path, content] : snapshotOf(dir)) {
      // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
      // taken as the name.
      const std::string name = path.substr(path.rfind('/') + 1);
      // The length must be exactly 9, so an installed file with a longer name that merely starts
      // with "tmp" is not reported.
      if (name.size() == 9 && name.compare(0, 3, "tmp") == 0) {
        fprintf(stderr, "temporary left: %s\n", path.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace

TEST(InstallChild, SignedStreamLandsFilesAndExactRecords) {
  inScratchRoot({}, [] {
    useTestKey();
    captureOutput();
    // The disk preparation makes the database directory; the base package comes first.
    mkdir("/flash/var", 0755);
    mkdir("/flash/var/pdb", 0755);
    SCRATCH_CHECK(installer::installChildSucceeded(throughChild(basePackage(), true)));
    // Works only after the base package is recorded, because alpha depends on it.
    const int status = throughChild(alphaPackage(), true);
    SCRATCH_CHECK(installer::installChildSucceeded(status));
    SCRATCH_EQ("name=alpha\n", readFile("/flash/etc/alpha.conf"));
    SCRATCH_EQ("100640", modeOf("/flash/etc/alpha.conf"));
    SCRATCH_EQ(std::string(40000, 'x'), readFile("/flash/bin/alpha"));
    SCRATCH_EQ("104755", modeOf("/flash/bin/alpha"));
    SCRATCH_EQ("", readFile("/flash/etc/empty"));
    // Directories, links and held records write nothing, and the next record still reads.
    SCRATCH_CHECK(!exists("/flash/etc/alpha.d") && !exists("/flash/etc/alpha.link") &&
                  !exists("/flash/etc/held"));
    const std::string db = "/flash/var/pdb/alpha/";
    // The version is written as its packed number in decimal, followed by the build time.
    SCRATCH_EQ(std::to_string(v12) + " 1700000000\n", readFile(db + "version"));
    // A dependency or conflict line is the name, the lowest and the highest version, with 0 for an
    // open end. Only a "provides" line carries the fourth value, here -3.
    SCRATCH_EQ("base " + std::to_string(version(3, 0, 'f', 0)) + " 0\n", readFile(db + "deps"));
    SCRATCH_EQ("alpha-api 0 7 -3\n", readFile(db + "provides"));
    SCRATCH_EQ("beta 0 " + std::to_string(version(2, 0, 'f', 0)) + "\n", readFile(db + "conflicts"));
    // Only files that were written are listed, sorted and without the leading slash. That is why
    // "bin/alpha" comes first although the package holds it second.
    SCRATCH_EQ("bin/alpha\netc/alpha.conf\netc/empty\n", readFile(db + "files"));
    for (const char* absent : {"bundle", "disabled", "enabled", "image"})
      SCRATCH_CHECK(!exists(db + absent));
    // Without a database directory of its own the copy of the stream has no place to stay.
    SCRATCH_CHECK(!exists("/flash/image"));
    SCRATCH_CHECK(noTemporaries());
    SCRATCH_CHECK(readFile("/ram/out").find("installed alpha-1.2") != std::string::npos);
    return 0;
  });
}

TEST(InstallChild, BrokenOrEscapingStreamsChangeNothing) {
  // The intact package that the damaged variants are made from. Each differs from it in one
  // respect, so a refusal can be put down to that change.
  const std::string good =
      simplePackage("gamma", v12, 3, {{"/etc/gamma", std::string(3000, 'g')}, {"/bin/gamma", "run"}});
  std::string tamperedData = good;
  tamperedData[tamperedData.size() - 100] ^= 0x01;  // inside the compressed files
  std::string badSignature = good;
  // The signature comes last in the stream, so flipping a bit of the final byte damages only the
  // signature.
  badSignature[badSignature.size() - 1] ^= 0x80;
  // The harmless "/etc/ok" comes before the escaping path. It must not stay behind either, so a
  // check made file by file during the writing would not be enough.
  const std::string escaping =
      simplePackage("evil", v12, 1, {{"/etc/ok", "ok"}, {"/../../ram/owned", "owned"}});
  // The name becomes a directory below "/flash/var/pdb", so ".." would put the records into
  // "/flash/var" itself.
  const std::string badName = simplePackage("..", v12, 1, {{"/etc/ok", "ok"}});
  // The "files" record has one path per line, so this single path would read back as two, the
  // second being "/bin/sh".
  const std::string lineEnd = simplePackage("evil", v12, 1, {{"/etc/a\n/bin/sh", "x"}});
  // Put together by hand from a header and a files part, because simplePackage would add the
  // signature.
  const std::string unsignedStream = pkgtest::image({{PART_PACKAGE_HEADER, pkgtest::header("plain", v12, 1)},
                                                     {PART_FILES, filesPart({{"/etc/plain", "p"}})}});
  const std::string cut = good.substr(0, good.size() / 2);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases{{"tampered file data", tamperedData},
                                {"bad signature", badSignature},
                                {"path leaving the root", escaping},
                                {"name ..", badName},
                                {"line end in a path", lineEnd},
                                {"no signature part", unsignedStream},
                                {"cut in half", cut},
                                {"not a package", "garbage that is no package at all"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inScratchRoot({}, [&] {
      useTestKey();
      captureOutput();
      // An earlier installation that must stay as it is.
      mkdir("/flash/etc", 0755);
      // No broken package contains this path, so a changed or vanished file here means that the
      // child touched something it had no business with.
      SCRATCH_CHECK(writeFile("/flash/etc/alpha.conf", "old\n"));
      const auto before = snapshotOf("/flash");
      auto ramBefore = snapshotOf("/ram");
      // The captured output grows while the child runs, so it is left out of both snapshots.
      ramBefore.erase("/ram/out");
      const int status = throughChild(c.bytes, true);
      // The -2 is excluded by itself. Without that, a child that never started would pass as a
      // refusal, and the unchanged file system would prove nothing.
      SCRATCH_CHECK(status != -2 && !installer::installChildSucceeded(status));
      SCRATCH_CHECK(before == snapshotOf("/flash"));
      auto ramAfter = snapshotOf("/ram");
      ramAfter.erase("/ram/out");
      if (ramBefore != ramAfter) {
        // Lists what "/ram" holds now, since the bare comparison would not tell which file was
        // left over.
        for (const auto& [path, content] : ramAfter)
          fprintf(stderr, "in /ram: %s\n", path.c_str());
        return 1;
      }
      const std::string out = readFile("/ram/out");
      // Leaving the system unchanged is not enough: the user must also be told that the
      // installation failed.
      if (out.find("failed") == std::string::npos) {
        fprintf(stderr, "no failure line in: %s\n", out.c_str());
        return 1;
      }
      return 0;
    });
  }
}

// What the install check refuses is told apart from what is broken: the flows skip the first
// and go on, and stop at the second. Neither leaves anything behind.
TEST(InstallChild, RefusedAndBrokenPackagesEndDifferently) {
  const std::string good = simplePackage("gamma", v12, 3, {{"/etc/gamma", std::string(3000, 'g')}});
  std::string badSignature = good;
  badSignature[badSignature.size() - 1] ^= 0x80;
  // `says` is looked for within the output, so it may be just the start of a line, as for the
  // truncated stream, where the rest of the reason is left open.
  struct Case {
    const char* what;
    std::string bytes;
    installer::ChildOutcome outcome;
    const char* says;
  };
  // The first three packages are intact and correctly signed, and only the state of the system or
  // the architecture speaks against them. The last two cannot be accepted on any system.
  const std::vector<Case> cases{
      {"missing dependency",
       simplePackage("needy", v12, 3, {{"/etc/needy", "n"}},
                     {{PART_DEPENDS, pkgtest::entries({{"absent", 0, 0, 0}})}}),
       installer::ChildOutcome::refused, "ERROR: can not install needy-1.2: absent"},
      {"wrong architecture",
       simplePackage("other", v12, 3, {{"/etc/other", "o"}}, {{PART_ARCHITECTURE, "mips"}}),
       installer::ChildOutcome::refused, "ERROR: can not install other-1.2: it is not made for i386"},
      {"older than the installed one",
       simplePackage("base", version(3, 0, 'f', 0), 1, {{"/etc/base", "old\n"}}),
       installer::ChildOutcome::refused, "WARNING: omitting package base-3.0"},
      {"bad signature", badSignature, installer::ChildOutcome::failed,
       "ERROR: installation of gamma-1.2 failed: broken package (bad signature)"},
      {"truncated stream", good.substr(0, good.size() / 2), installer::ChildOutcome::failed,
       "ERROR: installation of gamma-1.2 failed: broken package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inScratchRoot({}, [&] {
      useTestKey();
      captureOutput();
      mkdir("/flash/var", 0755);
      mkdir("/flash/var/pdb", 0755);
      // Gives the older base 3.0 an installed 3.1 to be compared with. It has to come before the
      // snapshot, or its own files would count as a change.
      SCRATCH_CHECK(installer::installChildSucceeded(throughChild(basePackage(), true)));
      const auto before = snapshotOf("/flash");
      const int status = throughChild(c.bytes, true);
      // Compares the outcome and not just success, because both groups fail and only the outcome
      // tells the flows whether to go on.
      SCRATCH_CHECK(installer::installChildOutcome(status) == c.outcome);
      SCRATCH_CHECK(before == snapshotOf("/flash"));
      const std::string out = readFile("/ram/out");
      // A search and not a comparison, because the messages of the base package stand in the same
      // output.
      if (out.find(c.says) == std::string::npos) {
        fprintf(stderr, "no %s in: %s\n", c.says, out.c_str());
        return 1;
      }
      return 0;
    });
  }
}

// The remote driver package is installed quietly; when it fails, its reason line still comes.
TEST(InstallChild, QuietChildStillSaysWhyItFailed) {
  const std::string driver = simplePackage("drivers", v12, 9, {{"/lib/modules/net.ko", "module"}});
  std::string badSignature = driver;
  badSignature[badSignature.size() - 1] ^= 0x80;
  inScratchRoot({}, [&] {
    useTestKey();
    captureOutput();
    // Started directly because throughChild never asks for a quiet child. No copy of the stream is
    // wanted either, as for the real driver package.
    installer::InstallChildStream* pipe = installer::startInstallChild({}, false, true);
    SCRATCH_CHECK(pipe && pipe->send(badSignature.data(), badSignature.size()));
    SCRATCH_CHECK(installer::installChildOutcome(installer::waitInstallChild(pipe)) ==
                  installer::ChildOutcome::failed);
    // The whole output is compared, so any progress line from a quiet child would fail the test
    // too.
    SCRATCH_EQ("ERROR: installation of drivers-1.2 failed: broken package (bad signature)\n",
               readFile("/ram/out"));
    return 0;
  });
}

TEST(InstallChild, KeptImageAndBootImage) {
  // Part 21 marks a package whose record keeps only its state; its stream is kept as "image".
  const std::string opaque = simplePackage("kernel", v12, 5, {{"/boot/kernel", "kernel bytes"}},
                                           {{PART_OPAQUE, std::string(5000, 'o')}}, true, 1);
  // First run, without a boot image: the package is unpacked and its stream is kept next to its
  // record. No database directory is prepared beforehand, so the child has to create it.
  inScratchRoot({}, [&] {
    useTestKey();
    captureOutput();
    SCRATCH_CHECK(installer::installChildSucceeded(throughChild(opaque, true)));
    // Compared with the complete stream as sent, signature included, so the copy can be used as a
    // package again.
    SCRATCH_EQ(opaque, readFile("/flash/var/pdb/kernel/image"));
    SCRATCH_CHECK(!exists("/flash/var/pdb/kernel/version") && !exists("/flash/var/pdb/kernel/files"));
    SCRATCH_EQ("kernel bytes", readFile("/flash/boot/kernel"));
    // The copy must have moved to the record, with nothing left under "/flash/image".
    SCRATCH_CHECK(exists("/flash/UPGRADED") && !exists("/flash/image"));
    return 0;
  });
  inScratchRoot({}, [&] {
    useTestKey();
    captureOutput();
    // The only difference from the first run. The stream now stays whole as "/flash/bootimage",
    // and the record's "image" is a link to it. It has to be set before the child starts, because
    // a running process does not see later changes to its parent's environment.
    setenv("bootimage", "1", 1);
    SCRATCH_CHECK(installer::installChildSucceeded(throughChild(opaque, true)));
    SCRATCH_EQ(opaque, readFile("/flash/bootimage"));
    // readlink adds no terminating zero. The buffer starts zeroed and is far longer than the
    // expected target, so the text ends properly.
    char link[256] = {};
    SCRATCH_CHECK(readlink("/flash/var/pdb/kernel/image", link, sizeof link) > 0);
    SCRATCH_EQ("/flash/bootimage", link);
    // With the boot image kept whole, the package's files are not unpacked.
    SCRATCH_CHECK(!exists("/flash/boot/kernel") && !exists("/flash/image"));
    return 0;
  });
}

TEST(InstallChild, PackageFileInstallsRelativeToTheWorkingRoot) {
  const std::string driver = simplePackage("drivers", v12, 9, {{"/lib/modules/net.ko", "module"}});
  inScratchRoot({}, [&] {
    useTestKey();
    captureOutput();
    // Without the image copy, the files go below the current root and not below "/flash", so a
    // driver is usable by the running installer. The database record still goes to
    // "/flash/var/pdb".
    SCRATCH_CHECK(installer::installChildSucceeded(throughChild(driver, false)));
    SCRATCH_EQ("module", readFile("/lib/modules/net.ko"));
    SCRATCH_EQ("lib/modules/net.ko\n", readFile("/flash/var/pdb/drivers/files"));
    SCRATCH_CHECK(!exists("/flash/lib"));
    return 0;
  });
}

TEST(InstallChild, SecondChildRefusedWhileOneRuns) {
  inScratchRoot({}, [] {
    useTestKey();
    captureOutput();
    // With nothing sent yet, this child is still waiting for its input, so it is sure to be
    // running when the second start is tried.
    installer::InstallChildStream* first = installer::startInstallChild({}, true, true);
    SCRATCH_CHECK(first != nullptr);
    SCRATCH_CHECK(installer::startInstallChild({}, true, true) == nullptr);
    const int status = installer::waitInstallChild(first);
    // Nothing was sent: an empty stream is no package.
    SCRATCH_CHECK(status != -1 && !installer::installChildSucceeded(status));
    // A refused start gives null, and waiting for that is allowed: it returns -1 and waits for
    // nothing.
    SCRATCH_CHECK(installer::waitInstallChild(nullptr) == -1);
    // Shows that the wait frees the place for another child, even when the one before it failed.
    installer::InstallChildStream* next = installer::startInstallChild({}, true, true);
    SCRATCH_CHECK(next != nullptr);
    (void)installer::waitInstallChild(next);
    return 0;
  });
}

TEST(InstallChild, PostInstallRunsChrootedWithItsDescriptors) {
  inScratchRoot({}, [] {
    // The program's output goes to the device named here. A plain file in its place lets the test
    // read it, and it must be set before the first program runs.
    strcpy(installer::consoleLogDevice, "/ram/console");
    SCRATCH_CHECK(writeFile("/ram/console", ""));
    mkdir("/flash/bin", 0755);
    SCRATCH_CHECK(putStandin("/flash/bin/milo"));
    SCRATCH_CHECK(putStandin("/flash/bin/bash"));
    SCRATCH_CHECK(writeFile("/flash/root-marker", ""));
    const int spare = open("/ram/spare", O_WRONLY | O_CREAT, 0644);  // must not reach the program
    // Puts an open file on descriptor 3, so that "fd3: closed" in the record proves that the
    // descriptor was closed on purpose. If open already returned 3, dup2 changes nothing and the
    // check still holds.
    SCRATCH_CHECK(spare >= 0 && dup2(spare, 3) == 3);
    // The path becomes argument 0 and the list follows it, so "milo" appears as argument 1.
    const int status = installer::runProgram("/bin/milo", {"milo", "second"});
    SCRATCH_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat console;
    // The inode number identifies the console file in the record, where both output descriptors
    // must show it. The input is character device 1:3, which is "/dev/null" on Linux.
    SCRATCH_CHECK(stat("/ram/console", &console) == 0);
    const std::string expected =
        "arg0: /bin/milo\narg1: milo\narg2: second\nroot: new system\ncwd: /\n"
        "fd0: char 1:3\nfd1: file " +
        std::to_string(console.st_ino) + "\nfd2: file " + std::to_string(console.st_ino) + "\nfd3: closed\n";
    SCRATCH_EQ(expected, readFile("/flash/record"));
    SCRATCH_EQ("stand-in ran\n", readFile("/ram/console"));
    // A program the new system lacks, or a root that is not there: exit 127.
    const int missing = installer::runProgram("/bin/none", {});
    // 127 is the exit status shells use for a command that was not found. It must be a normal exit
    // and not death by a signal.
    SCRATCH_CHECK(WIFEXITED(missing) && WEXITSTATUS(missing) == 127);
    // Otherwise the record of the first program could be taken for that of bash further down.
    unlink("/flash/record");
    // With the post-install script, bash runs it.
    mkdir("/flash/etc", 0755);
    mkdir("/flash/etc/rc.d", 0755);
    SCRATCH_CHECK(writeFile("/flash/etc/rc.d/rc.postinstall", "true\n"));
    // A second mount of the new system over the first: post-install's unmount takes it away
    // and leaves the files to look at.
    SCRATCH_CHECK(mount("/flash", "/flash", nullptr, MS_BIND, nullptr) == 0);
    SCRATCH_CHECK(writeFile("/flash/on-top", ""));
    installer::InstallContext context;
    installer::postInstall(context);
    SCRATCH_CHECK(exists("/flash/on-top"));  // same file system below (a bind mount)
    const std::string record = readFile("/flash/record");
    // Only the start is compared. The root and the descriptors were checked with the first
    // program.
    SCRATCH_CHECK(record.find("arg0: /bin/bash\narg1: -c\narg2: /etc/rc.d/rc.postinstall\n") == 0);
    return 0;
  });
}
