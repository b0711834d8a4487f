// The remote installation's host on a real medium: the installer's console, disk, module and
// file calls, and the package-install child of the package installer.
#include "installer/remote/RemoteHost.h"

#include "installer/console/ConsoleUi.h"
#include "installer/disk/FindHarddrive.h"
#include "installer/disk/PrepareDisk.h"
#include "installer/init/Console.h"
#include "installer/init/Modules.h"
#include "installer/init/Startup.h"
#include "installer/install/InstallChild.h"
#include "installer/install/PostInstall.h"
#include "installer/sys/System.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

namespace installer {
namespace {

// Carries the remote installation's host calls over to the installer's console, disk, module and
// system functions. Most calls pass straight through; what lasts between them is the stream of the
// running install child. The start sets it, the writes feed it and the wait gives it up, so a
// package needs them in that order, one child at a time.
class DefaultRemoteHost final : public IRemoteHost {
 public:
  void print(const char* text) override { consoleWrite(text); }
  void printBanner(InstallContext& context) override {
    installer::printBanner(context, "remote installation");
  }
  void kernelRelease(char* out, size_t size) override {
    struct utsname name {};
    // A failed uname still leaves a terminated, empty text; a release longer than the buffer is
    // cut.
    if (sys::os().uname(&name) == 0)
      snprintf(out, size, "%s", name.release);
    else
      snprintf(out, size, "%s", "");
  }
  void loadDrivers() override {
    loadModules(storageModules);
    loadModules(usbModules);
  }
  bool findHarddrive(InstallContext& context) override { return installer::findHarddrive(context); }
  void readDiskLabel(char* out, size_t size) override {
    // Emptied first, so that a failed mount or a missing label file reads as no label.
    out[0] = 0;
    sys::ISystem& os = sys::os();
    if (os.mount("/dev/fd0", "/floppy", "vfat", 0, nullptr) != 0)
      return;
    int fd = os.open("/floppy/label.txt", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ssize_t n = os.read(fd, out, size - 1);
      // A read error (-1) or an empty file puts the terminator at index 0, never before the
      // buffer.
      out[n > 0 ? n : 0] = 0;
      // "disk1\r\n" becomes "disk1"; without a line end this only rewrites the terminator.
      out[strcspn(out, "\r\n")] = 0;
      (void)os.close(fd);
    }
    (void)os.umount("/floppy");
  }
  bool prepareDisk(InstallContext& context, bool keep) override {
    return installer::prepareDisk(context, keep);
  }
  bool startInstallChild(const PackageStateSet& previous, bool image, bool quiet) override {
    child_ = installer::startInstallChild(previous, image, quiet);
    return child_ != nullptr;
  }
  bool writeInstallChild(const char* data, size_t size) override {
    return child_ && child_->send(data, size);
  }
  ChildOutcome waitInstallChild() override {
    // The stream is deleted by the wait, whatever its outcome.
    int status = installer::waitInstallChild(child_);
    // Forgetting the deleted stream makes a later write return false instead of using freed
    // memory.
    child_ = nullptr;
    return installChildOutcome(status);
  }
  void postInstall(InstallContext& context) override { installer::postInstall(context); }
  void setInstallFinished() override { installFinished = 1; }
  int createFile(const char* path) override {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    return sys::os().open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  }

 private:
  InstallChildStream* child_ = nullptr;
};

}  // namespace

IRemoteHost& defaultRemoteHost() {
  static DefaultRemoteHost host;
  return host;
}

}  // namespace installer
