// Kernel-module lists and loading (see Modules.h).
#include "installer/init/Modules.h"

#include "installer/init/Console.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <cstdio>

namespace installer {

// Lists driver files and loads them by mapping each one and handing its image to the kernel.
// loadModules walks a list to its null end, and loadModule completes each path with the running
// kernel's release. The order of entries matters, since the kernel does not fetch what a module
// depends on: usbcore has to come before the host drivers.
const char* const storageModules[] = {
    "kernel/fs/ext2/ext2.ko",
    "kernel/fs/ext3/ext3.ko",
    "kernel/drivers/ide/ide-core.ko",
    "kernel/drivers/ide/ide-generic.ko",
    "kernel/drivers/ide/ide-gd_mod.ko",
    "kernel/drivers/ide/cmd64x.ko",
    "kernel/drivers/ide/rz1000.ko",
    "kernel/drivers/ide/via82cxxx.ko",
    "kernel/drivers/ide/cs5530.ko",
    "kernel/drivers/ide/piix.ko",
    "kernel/drivers/ide/sc1200.ko",
    "kernel/drivers/cdrom/cdrom.ko",
    "kernel/drivers/ide/ide-cd_mod.ko",
    "kernel/drivers/scsi/scsi_mod.ko",
    "kernel/drivers/scsi/scsi_wait_scan.ko",
    "kernel/drivers/scsi/sd_mod.ko",
    nullptr,
};

const char* const usbModules[] = {
    "kernel/drivers/usb/usb-common.ko",          "kernel/drivers/usb/core/usbcore.ko",
    "kernel/drivers/usb/host/ehci-hcd.ko",       "kernel/drivers/usb/host/uhci-hcd.ko",
    "kernel/drivers/usb/host/ohci-hcd.ko",       "kernel/drivers/hid/usbhid/usbhid.ko",
    "kernel/drivers/usb/storage/usb-storage.ko", nullptr,
};

const char* const fatModules[] = {
    "kernel/fs/fat/fat.ko",
    "kernel/fs/fat/vfat.ko",
    "kernel/fs/nls/nls_cp437.ko",
    "kernel/fs/nls/nls_iso8859-1.ko",
    nullptr,
};

// The media ship this driver at this path, without the "kernel/" of the lists above.
const char* const startupNetworkModule = "drivers/net/atl1c.ko";

int loadModule(const char* relativePath) {
  sys::ISystem& os = sys::os();
  struct utsname name {};
  if (os.uname(&name) != 0)
    return -1;
  char path[512];
  int length = std::snprintf(path, sizeof path, "/lib/modules/%s/%s", name.release, relativePath);
  // snprintf returns the length it needed, so 512 or more means the path was cut; it is refused
  // rather than opened under a wrong name.
  if (length < 0 || static_cast<size_t>(length) >= sizeof path)
    return -1;

  int fd = os.open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat status {};
  // Starting from MAP_FAILED lets a failed fstat, an empty file and a failed mmap share one error
  // exit.
  void* image = MAP_FAILED;
  if (os.fstat(fd, &status) == 0 && status.st_size > 0)
    image = os.mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
  if (image == MAP_FAILED) {
    consolePrint("ERROR: could not load module %s\n", relativePath);
    (void)os.close(fd);
    return -1;
  }
  // The result is kept while the mapping and descriptor are released; the kernel has its own copy
  // of the image by then.
  int result = os.initModule(image, static_cast<unsigned long>(status.st_size), "");
  (void)os.munmap(image, static_cast<size_t>(status.st_size));
  (void)os.close(fd);
  return result;
}

void loadModules(const char* const* list) {
  // A list without its closing nullptr would be read past its end.
  for (; *list; ++list)
    (void)loadModule(*list);
}

}  // namespace installer
