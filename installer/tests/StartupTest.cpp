// Start-up of the installer on a recording system layer: the program-name rule, the system's
// mounts, the console fallback, signals, boot switches, mode dispatch and the reboot.
#include "FakeSystem.h"

#include "installer/init/Modules.h"
#include "installer/init/Startup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using namespace installer;

namespace {

// Runs the installer's start-up against a fake system layer and a mode object that just notes
// which modes were called. A test sets the fake's files, devices, input and results, calls
// runInstaller or one of its parts, and then compares the recorded calls, console output and
// unread input. The code under test keeps globals such as installFinished and lcdDescriptor, so
// the fixture resets the process state before each test. Tests that loop over cases install a
// local fake for each round and clear the shared mode record where they use it.
class RecordingModes : public IInstallModes {
 public:
  std::vector<std::string> ran;
  // Answer of the three install modes. With the default false a run takes the failure path, which
  // asks for Enter before the reboot.
  bool result = false;
  bool diskFound = false;

  bool hardDiskInstall(InstallContext&) override { return record("hardDisk"); }
  bool cdromInstall(InstallContext&) override { return record("cdrom"); }
  bool remoteInstall(InstallContext&) override { return record("remote"); }
  // Answers with diskFound instead of result, so a test can let the disk search succeed and the
  // installation fail, or the reverse.
  bool findHarddrive(InstallContext&) override {
    ran.push_back("findHarddrive");
    return diskFound;
  }

 private:
  bool record(const char* mode) {
    ran.push_back(mode);
    return result;
  }
};

class StartupTest : public ::testing::Test {
 protected:
  FakeSystem fake;
  // Declared after fake, so it is destroyed first and the fake outlives its use as the current
  // system.
  installer::sys::ScopedSystem scoped{fake};
  RecordingModes modes;

  void SetUp() override {
    resetProcessState();
    // The default machine has a video console; tests of the serial or silent console replace the
    // device set.
    fake.devices.insert("/dev/tty0");
  }

  // Takes the arguments by value because argv needs writable characters, which also leaves the
  // callers' case tables unchanged. The closing null pointer is not counted in argc, as for a real
  // main.
  int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    return runInstaller(static_cast<int>(arguments.size()), argv.data(), modes);
  }
};

TEST_F(StartupTest, OnlyTheNameInitOrTheFirstProcessInstallsWithoutForking) {
  struct Case {
    const char* name;
    pid_t pid;
    bool forks;
  } cases[] = {
      {"init", 1, false},
      {"init", 4321, false},
      {"/init", 1, false},  // the first process never forks:
                            // its end would stop the kernel
      {"installer", 1, false},
      {"/init", 4321, true},
      {"/sbin/init", 4321, true},
      {"init ", 4321, true},
      {"", 4321, true},
  };
  // The name is compared whole: with process id 4321, "init" goes on while "/init" and "init "
  // with its trailing space fork. With process id 1 the name does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem local;
    local.pid = c.pid;
    // A positive result makes this process the parent, so forkUnlessInit must return false in just
    // the cases that fork.
    local.forkResult = 77;
    local.waitStatus = 0x0300;
    installer::sys::ScopedSystem guard(local);
    int status = 0;
    bool goesOn = forkUnlessInit(c.name, status);
    EXPECT_EQ(goesOn, !c.forks);
    EXPECT_EQ(local.callsStartingWith({"fork"}).size(), c.forks ? 1u : 0u);
  }
}

TEST_F(StartupTest, ForkingParentOnlyWaitsAndReturnsTheRawStatus) {
  fake.pid = 500;
  fake.forkResult = 501;
  // Two interruptions and one success make the three waitpid calls expected below.
  fake.interruptedWaits = 2;
  fake.waitStatus = 0x0a00;
  // The status is passed on unshifted: a child that exits with 10 gives 0x0a00, not 10.
  EXPECT_EQ(run({"/sbin/installer", "-hdd-install"}), 0x0a00);
  // The complete list of calls, so a mount, open or reboot made by the parent would fail here.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"fork", "waitpid 501", "waitpid 501", "waitpid 501"}));
  EXPECT_TRUE(modes.ran.empty());
  EXPECT_EQ(fake.output, "");
}

TEST_F(StartupTest, ForkingParentReturnsMinusOneWhenTheWaitFails) {
  fake.pid = 500;
  fake.forkResult = 501;
  // Unlike an interruption, this error ends the waiting.
  fake.waitError = ECHILD;
  EXPECT_EQ(run({"installer"}), -1);
  EXPECT_TRUE(modes.ran.empty());
}

TEST_F(StartupTest, TheChildAndAFailedForkGoOnToInstall) {
  // 0 is what fork returns in the child, -1 means that there is no child. In both cases this
  // process has to do the work itself.
  for (pid_t forkResult : {0, -1}) {
    FakeSystem local;
    local.pid = 500;
    local.forkResult = forkResult;
    installer::sys::ScopedSystem guard(local);
    modes.ran.clear();
    // The mode reports failure and the input is empty: the prompt ends at the end of input, and
    // the run still returns 0.
    EXPECT_EQ(run({"installer", "-hdd-install"}), 0);
    EXPECT_EQ(modes.ran, std::vector<std::string>{"hardDisk"});
    EXPECT_EQ(local.callsStartingWith({"reboot"}), std::vector<std::string>{"reboot 0x1234567"});
  }
}

TEST_F(StartupTest, MountsTheSystemFileSystemsInOrder) {
  (void)run({"init"});
  // Each directory must exist before something is mounted on it, hence mkdir before the mount for
  // /sys. The filter includes umount so that an unexpected unmount shows up as well.
  EXPECT_EQ(fake.callsStartingWith({"mount", "mkdir", "umount"}), (std::vector<std::string>{
                                                                      "mount proc /proc proc",
                                                                      "mount devtmpfs /dev devtmpfs",
                                                                      "mkdir /sys 0755",
                                                                      "mount sysfs /sys sysfs",
                                                                      "mkdir /flash 0755",
                                                                      "mkdir /ram 0755",
                                                                  }));
}

TEST_F(StartupTest, AVideoConsoleKeepsTheInheritedStreams) {
  (void)run({"init"});
  EXPECT_STREQ(consoleLogDevice, "/dev/tty9");
  EXPECT_EQ(fake.fds[0].path, "<stdin>");
  EXPECT_EQ(fake.fds[1].path, "<stdout>");
  EXPECT_EQ(fake.fds[2].path, "<stderr>");
  // The video console is opened just to see whether it is there, then closed again; finding it
  // means that the serial port is not tried.
  EXPECT_EQ(fake.callsStartingWith({"close /dev/tty0"}).size(), 1u);
  EXPECT_EQ(fake.callsStartingWith({"open /dev/ttyS0"}).size(), 0u);
}

TEST_F(StartupTest, WithoutAVideoConsoleTheStreamsMoveToTheSerialPort) {
  fake.devices = {"/dev/ttyS0"};
  // Without a "/TYPE" file the run ends in the internal error and its prompt, which this line end
  // answers.
  fake.input = "\n";
  (void)run({"init"});
  EXPECT_STREQ(consoleLogDevice, "/dev/null");
  EXPECT_EQ(fake.fds[0].path, "/dev/ttyS0");
  // Input and output are separate opens of the same port, one for reading and one for writing.
  EXPECT_EQ(fake.fds[0].accessMode, O_RDONLY);
  EXPECT_EQ(fake.fds[1].path, "/dev/ttyS0");
  EXPECT_EQ(fake.fds[1].accessMode, O_WRONLY);
  EXPECT_EQ(fake.fds[2].path, "/dev/ttyS0");
  EXPECT_EQ(fake.fds.count(3), 0u);  // no descriptor left behind
  EXPECT_EQ(fake.written["/dev/ttyS0"],
            "FATAL ERROR: internal error\nPress ENTER to reboot\n\033[?25h\nRebooting...\n");
}

TEST_F(StartupTest, NoConsoleAtAllStillInstalls) {
  fake.devices.clear();
  fake.files["/TYPE"] = "net\n";
  // Success skips the prompt, so this run needs no input.
  modes.result = true;
  EXPECT_EQ(run({"init"}), 0);
  EXPECT_STREQ(consoleLogDevice, "/dev/null");
  EXPECT_EQ(modes.ran, std::vector<std::string>{"remote"});
  EXPECT_EQ(fake.callsStartingWith({"reboot"}).size(), 1u);
}

TEST_F(StartupTest, SignalActions) {
  (void)run({"init"});
  ASSERT_EQ(fake.actions.size(), 3u);
  EXPECT_EQ(fake.actions[SIGINT].sa_handler, &abortInstall);
  // No SA_RESTART here, so a blocking call interrupted by SIGINT may fail with EINTR, while
  // SIGCHLD below asks for restarts.
  EXPECT_EQ(fake.actions[SIGINT].sa_flags, 0);
  // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the process.
  EXPECT_EQ(fake.actions[SIGPIPE].sa_handler, SIG_IGN);
  // If SIGCHLD were left ignored, the kernel would reap children by itself and waitpid would have
  // no status to return.
  EXPECT_EQ(fake.actions[SIGCHLD].sa_handler, SIG_DFL);
  EXPECT_EQ(fake.actions[SIGCHLD].sa_flags, SA_RESTART);
  for (auto& [signal, action] : fake.actions)
    for (int member = 1; member < NSIG; ++member)
      EXPECT_FALSE(sigismember(&action.sa_mask, member)) << signal << " masks " << member;
}

TEST_F(StartupTest, LoadsTheNetworkDriverAndOpensTheDisplay) {
  // The path contains the kernel release, so it has to match the release the fake system reports.
  fake.files["/lib/modules/6.1.0-test/drivers/net/atl1c.ko"] = "atl1c image";
  fake.devices.insert("/dev/lcd");
  (void)run({"init"});
  EXPECT_EQ(fake.callsStartingWith({"init_module"}),
            std::vector<std::string>{"init_module atl1c image params=''"});
  EXPECT_GE(lcdDescriptor, 0);
  EXPECT_EQ(fake.fds[lcdDescriptor].path, "/dev/lcd");
  EXPECT_EQ(fake.fds[lcdDescriptor].accessMode, O_RDWR);
  // Kept open for the whole run, so every started tool would otherwise inherit it.
  EXPECT_TRUE(fake.fds[lcdDescriptor].closeOnExec);
}

TEST_F(StartupTest, WithoutTheDisplayItsDescriptorIsMinusOne) {
  (void)run({"init"});
  EXPECT_EQ(lcdDescriptor, -1);
  // A missing display costs one failed open and is not retried.
  EXPECT_EQ(fake.callsStartingWith({"open /dev/lcd"}), std::vector<std::string>{"open /dev/lcd rw"});
}

TEST_F(StartupTest, InstallTypeFileSelectsTheMode) {
  struct Case {
    const char* type;  // null: no "/TYPE" file
    std::vector<std::string> arguments;
    std::vector<std::string> ran;
    bool internalError;
  } cases[] = {
      {"net\n", {"init"}, {"remote"}, false},
      {"net", {"init"}, {"remote"}, false},
      {"net\nsecond line", {"init"}, {"remote"}, false},
      {"net \n", {"init"}, {}, true},
      {"net\r\n", {"init"}, {}, true},
      {"NET\n", {"init"}, {}, true},
      {"", {"init"}, {}, true},
      {"\nnet\n", {"init"}, {}, true},
      {nullptr, {"init"}, {}, true},
      {"cdrom\n", {"init"}, {"findHarddrive"}, false},
      {"net\n", {"init", "-hdd-install"}, {"hardDisk"}, false},
      {"cdrom\n", {"init", "x", "-hdd-install", "y"}, {"hardDisk"}, false},
      {nullptr, {"init", "-hdd-install"}, {"hardDisk"}, false},
      {"net\n", {"init", "-hdd-installer"}, {"remote"}, false},
      {"net\n", {"init", "--hdd-install"}, {"remote"}, false},
  };
  // The first line must match exactly: a trailing space, a carriage return or capitals lead to the
  // internal error. The "-hdd-install" argument is also matched whole, may stand anywhere after
  // the name, and wins over the file, even a missing one. The cdrom row stops after findHarddrive
  // because diskFound is false.
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.type ? c.type : "(missing)") + " / " + std::to_string(c.arguments.size()) +
                 " arguments");
    FakeSystem local;
    local.devices.insert("/dev/tty0");
    if (c.type)
      local.files["/TYPE"] = c.type;
    local.input = "\n";
    installer::sys::ScopedSystem guard(local);
    modes.ran.clear();
    (void)run(c.arguments);
    EXPECT_EQ(modes.ran, c.ran);
    EXPECT_EQ(local.output.find("FATAL ERROR: internal error\n") != std::string::npos, c.internalError);
  }
}

TEST_F(StartupTest, InstallTypeIsTheFirstLineCutAt79Characters) {
  struct Case {
    std::string content;
    std::string expected;
  } cases[] = {
      {"cdrom\n", "cdrom"},
      {"net \n", "net "},
      {"a\nb\n", "a"},
      {std::string(100, 'x') + "\n", std::string(79, 'x')},
      {std::string(79, 'y') + "\nrest", std::string(79, 'y')},
      {std::string(78, 'z') + "\n", std::string(78, 'z')},
      {"", ""},
  };
  for (const Case& c : cases) {
    fake.files["/TYPE"] = c.content;
    char type[installTypeSize];
    // Filled with a visible character, so a missing terminator would leave '#' in the string
    // compared below.
    std::memset(type, '#', sizeof type);
    readInstallType(type);
    EXPECT_EQ(std::string(type), c.expected);
  }
  fake.files.erase("/TYPE");
  // Old content shows that a missing file empties the buffer instead of leaving it alone.
  char type[installTypeSize] = "stale";
  readInstallType(type);
  EXPECT_STREQ(type, "");
}

TEST_F(StartupTest, ASuccessfulModeRebootsWithoutAsking) {
  fake.files["/TYPE"] = "net\n";
  modes.result = true;
  EXPECT_EQ(run({"init"}), 0);
  EXPECT_EQ(fake.output, "\033[?25h\nRebooting...\n");
  EXPECT_EQ(fake.callsStartingWith({"reboot"}), std::vector<std::string>{"reboot 0x1234567"});
  EXPECT_TRUE(installFinished);
}

TEST_F(StartupTest, AFailedModeWaitsForEnterThenReboots) {
  fake.files["/TYPE"] = "net\n";
  // 'a' and 'b' each ring the bell, the line end is accepted, and "cd" must stay unread.
  fake.input = "ab\ncd";
  (void)run({"init"});
  EXPECT_EQ(fake.output, "Press ENTER to reboot\n\a\a\033[?25h\nRebooting...\n");
  EXPECT_EQ(fake.input, "cd");  // nothing read past the line end
  // What the failed installation wrote reaches the disk before the reboot.
  EXPECT_EQ(fake.callsStartingWith({"sync", "reboot"}),
            (std::vector<std::string>{"sync", "reboot 0x1234567"}));
}

TEST_F(StartupTest, CdromModeLoadsDriversAndAlwaysAsksForEnter) {
  fake.files["/TYPE"] = "cdrom\n";
  fake.files["/lib/modules/6.1.0-test/kernel/drivers/scsi/sd_mod.ko"] = "sd_mod";
  fake.files["/lib/modules/6.1.0-test/kernel/drivers/usb/storage/usb-storage.ko"] = "usb-storage";
  fake.input = "\n";
  modes.diskFound = true;
  modes.result = true;  // a complete installation still ends at the prompt
  (void)run({"init"});
  EXPECT_EQ(modes.ran, (std::vector<std::string>{"findHarddrive", "cdrom"}));
  EXPECT_EQ(fake.output, "Loading drivers\nPress ENTER to reboot\n\033[?25h\nRebooting...\n");
  // Just these two images exist; the other modules fail to open, and the loading goes on past
  // them.
  EXPECT_EQ(fake.callsStartingWith({"init_module"}),
            (std::vector<std::string>{"init_module sd_mod params=''", "init_module usb-storage params=''"}));
  // Every module of both lists was tried, storage first.
  std::vector<std::string> opened = fake.callsStartingWith({"open /lib/modules/"});
  // Index 0 is an open made before the two lists; the 16 storage modules take 1 to 16 and the 7
  // USB modules 17 to 23.
  ASSERT_EQ(opened.size(), 1u + 16u + 7u);
  EXPECT_EQ(opened[1], "open /lib/modules/6.1.0-test/kernel/fs/ext2/ext2.ko r");
  EXPECT_EQ(opened[17], "open /lib/modules/6.1.0-test/kernel/drivers/usb/usb-common.ko r");
  // Raw mode on before the drivers, restored before the reboot.
  EXPECT_EQ(fake.callsStartingWith({"tc", "reboot"}),
            (std::vector<std::string>{"tcgetattr 0", "tcsetattr 0 flush", "tcsetattr 0 flush",
                                      "reboot 0x1234567"}));
  EXPECT_EQ(fake.terminal.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

TEST_F(StartupTest, CdromModeWithoutADiskSkipsTheInstallation) {
  fake.files["/TYPE"] = "cdrom";
  fake.input = "\n";
  (void)run({"init"});
  EXPECT_EQ(modes.ran, std::vector<std::string>{"findHarddrive"});
  EXPECT_NE(fake.output.find("Press ENTER to reboot\n"), std::string::npos);
}

TEST_F(StartupTest, WaitForEnterRingsForOtherCharactersAndStopsAtEndOfInput) {
  struct Case {
    std::string input;
    int interrupted;
    std::string output;
    std::string left;
  } cases[] = {
      {"\n", 0, "", ""},     {"xyz\nq", 0, "\a\a\a", "q"},
      {"\r\n", 0, "\a", ""}, {"abc", 0, "\a\a\a", ""},  // end of input
      {"", 0, "", ""},       {"k\n", 3, "\a", ""},      // interrupted reads are repeated
  };
  for (const Case& c : cases) {
    FakeSystem local;
    local.input = c.input;
    // Interrupted reads are not characters: three of them before "k\n" still give a single bell.
    local.interruptedReads = c.interrupted;
    installer::sys::ScopedSystem guard(local);
    waitForEnter();
    EXPECT_EQ(local.output, c.output);
    EXPECT_EQ(local.input, c.left);
  }
}

TEST_F(StartupTest, AbortPrintsUnmountsWaitsAndReboots) {
  // Pretends that raw mode is on, so the abort has a terminal state to restore; without it no
  // tcsetattr would be recorded.
  ttyState->savedFlag = 1;
  fake.input = "x\n";
  abortInstall(SIGINT);
  EXPECT_EQ(fake.output, "\n\nInstallation aborted\nPress ENTER to reboot\n\a\033[?25h");
  // "/flash/boot" lies inside "/flash", so it has to be unmounted first, or the outer mount would
  // still be busy. The sync comes after the unmounts and right before the reboot.
  EXPECT_EQ(fake.callsStartingWith({"umount", "tcsetattr", "sync", "reboot"}),
            (std::vector<std::string>{"umount /flash/boot", "umount /flash", "umount /floppy",
                                      "tcsetattr 0 flush", "sync", "reboot 0x1234567"}));
  EXPECT_EQ(ttyState->savedFlag, 0);
}

TEST_F(StartupTest, AbortAfterTheModeReturnedDoesNothing) {
  // With this flag set the handler must return at once, since the normal path is already on its
  // way to the reboot; a second prompt would compete for the same input.
  installFinished = 1;
  fake.input = "\n";
  abortInstall(SIGINT);
  EXPECT_EQ(fake.output, "");
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(fake.input, "\n");
}

TEST_F(StartupTest, AbortKeepsTheInterruptedCallsErrno) {
  fake.input = "\n";
  // A signal can arrive between a failed call and the caller's look at errno, so the handler has
  // to put the old value back.
  errno = EAGAIN;
  abortInstall(SIGINT);
  EXPECT_EQ(errno, EAGAIN);
}

TEST_F(StartupTest, FailedRebootCallReturnsZeroFromTheProgram) {
  fake.files["/TYPE"] = "net\n";
  modes.result = true;
  // The run comes back at all because the fake's reboot returns, unlike a real restart.
  EXPECT_EQ(run({"init"}), 0);
}

}  // namespace

namespace {

TEST(InstallContextTest, PackageStatesAreOrderedByNameAndKeepTheFirstOfEachName) {
  InstallContext context;
  EXPECT_EQ(context.disk, nullptr);
  EXPECT_TRUE(context.previousPackageStates.insert({string("system"), false}).inserted);
  EXPECT_TRUE(context.previousPackageStates.insert({string("dhcp"), true}).inserted);
  // Same name but a different flag: the insertion is still refused, so the flag plays no part in
  // the comparison.
  EXPECT_FALSE(context.previousPackageStates.insert({string("system"), true}).inserted);
  EXPECT_TRUE(context.previousPackageStates.insert({string("ppp"), false}).inserted);
  std::vector<std::pair<std::string, bool>> seen;
  for (const PackageState& state : context.previousPackageStates)
    seen.emplace_back(state.name.c_str(), state.userDisabled);
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, bool>>{{"dhcp", true}, {"ppp", false}, {"system", false}}));
}

}  // namespace
