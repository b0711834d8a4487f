// Start-up and mode dispatch of the installer (see Startup.h).
#include "installer/init/Startup.h"

#include "installer/init/Console.h"
#include "installer/init/Modules.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>

namespace installer {

char consoleLogDevice[16] = "/dev/tty9";
int lcdDescriptor = -1;
volatile sig_atomic_t installFinished = 0;
TtyState* ttyState = nullptr;

namespace {

// Lives for the whole process: the abort handler may use it at any time.
TtyState consoleTtyState;

}  // namespace

bool forkUnlessInit(const char* programName, int& status) {
  sys::ISystem& os = sys::os();
  if ((programName && std::strcmp(programName, "init") == 0) || os.getpid() == 1)
    return true;
  pid_t child = os.fork();
  if (child <= 0)
    return true;  // the child, or no child at all: install in this process
  int raw = 0;
  pid_t waited;
  do {
    waited = os.waitpid(child, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  status = waited < 0 ? -1 : raw;
  return false;
}

void mountSystemFileSystems() {
  sys::ISystem& os = sys::os();
  // A boot image without these still gets as far as it can; nothing here is reported.
  (void)os.mount("proc", "/proc", "proc", 0, nullptr);
  (void)os.mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
  (void)os.mkdir("/sys", 0755);
  (void)os.mount("sysfs", "/sys", "sysfs", 0, nullptr);
  (void)os.mkdir("/flash", 0755);
  (void)os.mkdir("/ram", 0755);
}

void setUpConsole() {
  sys::ISystem& os = sys::os();
  int video = os.open("/dev/tty0", O_WRONLY | O_CLOEXEC);
  if (video >= 0) {
    (void)os.close(video);  // a video console: the inherited streams already reach it
    return;
  }
  std::strcpy(consoleLogDevice, "/dev/null");
  int input = os.open("/dev/ttyS0", O_RDONLY);
  if (input >= 0 && input != 0) {
    (void)os.dup2(input, 0);
    (void)os.close(input);
  }
  int output = os.open("/dev/ttyS0", O_WRONLY);
  if (output >= 0) {
    if (output != 1)
      (void)os.dup2(output, 1);
    if (output != 2)
      (void)os.dup2(output, 2);
    if (output > 2)
      (void)os.close(output);
  }
}

void resetProcessState() {
  std::strcpy(consoleLogDevice, "/dev/tty9");
  lcdDescriptor = -1;
  installFinished = 0;
  consoleTtyState = TtyState{};
  ttyState = &consoleTtyState;
}

void installSignalHandlers() {
  sys::ISystem& os = sys::os();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = abortInstall;
  action.sa_flags = 0;
  (void)os.sigaction(SIGINT, &action, nullptr);
  action.sa_handler = SIG_IGN;
  (void)os.sigaction(SIGPIPE, &action, nullptr);
  action.sa_handler = SIG_DFL;
  action.sa_flags = SA_RESTART;
  (void)os.sigaction(SIGCHLD, &action, nullptr);
}

bool hasHardDiskSwitch(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-hdd-install") == 0)
      return true;
  return false;
}

void readInstallType(char (&type)[installTypeSize]) {
  sys::ISystem& os = sys::os();
  type[0] = '\0';
  int fd = os.open("/TYPE", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  size_t length = 0;
  while (length < installTypeSize - 1) {
    ssize_t got = os.read(fd, type + length, installTypeSize - 1 - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    void* end = std::memchr(type + length, '\n', static_cast<size_t>(got));
    if (end) {
      length = static_cast<size_t>(static_cast<char*>(end) - type);
      break;
    }
    length += static_cast<size_t>(got);
  }
  type[length] = '\0';
  (void)os.close(fd);
}

bool runSelectedMode(InstallContext& context, IInstallModes& modes, bool hardDisk, const char* installType) {
  if (hardDisk)
    return modes.hardDiskInstall(context);
  if (std::strcmp(installType, "cdrom") == 0) {
    setRawTty(*ttyState);
    consoleWrite("Loading drivers\n");
    loadModules(storageModules);
    loadModules(usbModules);
    if (modes.findHarddrive(context))
      (void)modes.cdromInstall(context);
    return false;  // the CD-ROM flow ends at the ENTER prompt whatever happened
  }
  if (std::strcmp(installType, "net") == 0)
    return modes.remoteInstall(context);
  consoleWrite("FATAL ERROR: internal error\n");
  return false;
}

void waitForEnter() {
  for (;;) {
    char c;
    ssize_t got = sys::os().read(0, &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || c == '\n')
      return;
    consoleBell();
  }
}

void finishAndReboot(bool failed) {
  installFinished = 1;
  if (failed) {
    consoleWrite("Press ENTER to reboot\n");
    waitForEnter();
  }
  restoreTty(*ttyState);
  consoleWrite("\nRebooting...\n");
  // A failed installation may leave an ext2 journal or a kept configuration half written.
  sys::os().sync();
  (void)sys::os().reboot(rebootRestart);
}

void abortInstall(int) {
  if (installFinished)
    return;
  int savedErrno = errno;  // the interrupted flow may be about to read errno
  consoleWrite("\n\nInstallation aborted\n");
  consoleWrite("Press ENTER to reboot\n");
  sys::ISystem& os = sys::os();
  (void)os.umount("/flash/boot");
  (void)os.umount("/flash");
  (void)os.umount("/floppy");
  waitForEnter();
  if (ttyState)
    restoreTty(*ttyState);
  os.sync();
  (void)os.reboot(rebootRestart);
  errno = savedErrno;
}

int runInstaller(int argc, char** argv, IInstallModes& modes) {
  int status = 0;
  if (!forkUnlessInit(argc > 0 ? argv[0] : nullptr, status))
    return status;

  resetProcessState();
  mountSystemFileSystems();
  setUpConsole();
  installSignalHandlers();
  (void)loadModule(startupNetworkModule);
  // Kept for the whole run: started tools must not inherit it.
  lcdDescriptor = sys::os().open("/dev/lcd", O_RDWR | O_CLOEXEC);

  InstallContext context;
  bool hardDisk = hasHardDiskSwitch(argc, argv);
  char installType[installTypeSize];
  readInstallType(installType);

  bool succeeded = runSelectedMode(context, modes, hardDisk, installType);
  finishAndReboot(!succeeded);
  return 0;  // only when the reboot call itself came back
}

}  // namespace installer
