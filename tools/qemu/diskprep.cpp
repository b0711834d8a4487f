// Test scaffolding for qemu boots: a first process that runs the installer's disk search and disk
// preparation alone, reports on the console and reboots, so that a test can check the disk image
// the real kernel left behind. Arguments: "keep" keeps the old configuration; "medium" takes the
// disk from the self-installing FAT medium with its script and boot record, as the hard-disk
// installation does before its packages; "cdrom" only mounts the CD and shows "/floppy/hello.txt".
#include "installer/disk/DiskTable.h"
#include "installer/disk/FindHarddrive.h"
#include "installer/disk/HardDiskMedium.h"
#include "installer/disk/PrepareDisk.h"
#include "installer/init/Console.h"
#include "installer/init/Modules.h"
#include "installer/init/Startup.h"
#include "installer/sys/System.h"

#include <sys/reboot.h>
#include <unistd.h>
#include <cstring>

int main(int argc, char** argv) {
  installer::resetProcessState();
  installer::mountSystemFileSystems();
  bool keep = false, medium = false, cdrom = false;
  for (int i = 1; i < argc; ++i) {
    keep = keep || std::strcmp(argv[i], "keep") == 0;
    medium = medium || std::strcmp(argv[i], "medium") == 0;
    cdrom = cdrom || std::strcmp(argv[i], "cdrom") == 0;
  }

  installer::InstallContext context;
  bool prepared;
  if (cdrom) {
    installer::PackageImage hello;
    prepared = installer::mountCdrom() && installer::readWholeFile(hello, "/floppy/hello.txt");
    if (prepared)
      installer::consolePrint("diskprep: cd says %.*s", hello.size,
                              reinterpret_cast<const char*>(hello.data));
  } else if (medium) {
    installer::loadModules(installer::fatModules);
    installer::HardDiskMedium files;
    prepared = installer::findHardDiskMedium(context);
    if (prepared) {
      installer::noteMediumMarkers(files);
      prepared = installer::readMediumFiles(files);
      (void)installer::sys::os().umount("/floppy");
    }
    if (prepared && files.usesOwnBootRecord())
      prepared = installer::writeMediumBootRecord(context.disk->device, files);
    prepared = prepared && installer::prepareDisk(context, false) && installer::writeMediumScript(files);
  } else {
    prepared = installer::findHarddrive(context) && installer::prepareDisk(context, keep);
  }
  for (const installer::PackageState& state : context.previousPackageStates)
    installer::consolePrint("diskprep: state %s %d\n", state.name.c_str(), state.userDisabled ? 1 : 0);
  (void)installer::sys::os().umount("/flash/boot");
  (void)installer::sys::os().umount("/flash");
  ::sync();
  installer::consoleWrite(prepared ? "diskprep: prepared\n" : "diskprep: failed\n");
  (void)installer::sys::os().reboot(RB_AUTOBOOT);
  return 1;
}
