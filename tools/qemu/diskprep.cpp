// Test scaffolding for qemu boots: a first process that runs the installer's disk search and disk
// preparation alone ("keep" as an argument keeps the old configuration), reports on the console
// and reboots, so that a test can check the disk image the real kernel left behind.
#include "installer/disk/FindHarddrive.h"
#include "installer/disk/PrepareDisk.h"
#include "installer/init/Console.h"
#include "installer/init/Startup.h"
#include "installer/sys/System.h"

#include <sys/reboot.h>
#include <unistd.h>
#include <cstring>

int main(int argc, char** argv) {
  installer::resetProcessState();
  installer::mountSystemFileSystems();
  bool keep = false;
  for (int i = 1; i < argc; ++i)
    keep = keep || std::strcmp(argv[i], "keep") == 0;

  installer::InstallContext context;
  bool prepared = installer::findHarddrive(context) && installer::prepareDisk(context, keep);
  for (const installer::PackageState& state : context.previousPackageStates)
    installer::consolePrint("diskprep: state %s %d\n", state.name.c_str(), state.userDisabled ? 1 : 0);
  (void)installer::sys::os().umount("/flash/boot");
  (void)installer::sys::os().umount("/flash");
  ::sync();
  installer::consoleWrite(prepared ? "diskprep: prepared\n" : "diskprep: failed\n");
  (void)installer::sys::os().reboot(RB_AUTOBOOT);
  return 1;
}
