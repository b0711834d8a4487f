// The hard-disk and CD-ROM installations (see LocalInstall.h).
#include "installer/install/LocalInstall.h"

#include "installer/console/ConsoleUi.h"
#include "installer/console/PackageMenu.h"
#include "installer/disk/DiskTable.h"
#include "installer/disk/HardDiskMedium.h"
#include "installer/disk/InstallMedia.h"
#include "installer/disk/PrepareDisk.h"
#include "installer/disk/Progress.h"
#include "installer/init/Console.h"
#include "installer/init/Modules.h"
#include "installer/install/InstallChild.h"
#include "installer/install/PostInstall.h"
#include "installer/package/PackageManager.h"
#include "installer/sys/System.h"

#include <fcntl.h>
#include <cerrno>

namespace installer {

namespace {

constexpr size_t pipePiece = 4096;

// Images read from the medium; a growable list, so any number of packages fits.
class ImageList {
 public:
  ImageList() = default;
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;
  ~ImageList() {
    for (PackageImage* image : images_)
      delete image;
  }
  PackageImage& add() {
    images_.push_back(new PackageImage);
    return *images_[images_.size() - 1];
  }
  unsigned size() const { return images_.size(); }
  PackageImage& operator[](unsigned i) { return *images_[i]; }

 private:
  vector<PackageImage*> images_;
};

// The child's end: a child that could not install its package stops the flow, instead of the
// flow going on to report a finished installation.
bool childInstalled(InstallChildStream* child, const Package& package) {
  const int status = waitInstallChild(child);
  if (installChildSucceeded(status))
    return true;
  consolePrint("\nFATAL ERROR: could not install %s\n", package.nameVersion().c_str());
  return false;
}

bool installImage(InstallContext& context, const PackageImage& image, const Package& package) {
  InstallChildStream* child = startInstallChild(context.previousPackageStates, true, false);
  if (!child) {
    consoleWrite("\nFATAL ERROR: Couldn't start install\n");
    return false;
  }
  for (int at = 0; at < image.size; at += int(pipePiece)) {
    const size_t piece = size_t(image.size - at) < pipePiece ? size_t(image.size - at) : pipePiece;
    if (!child->send(image.data + at, piece)) {
      consoleWrite("\n");
      (void)waitInstallChild(child);
      return false;
    }
  }
  return childInstalled(child, package);
}

bool installFile(InstallContext& context, const PackageFile& package) {
  InstallChildStream* child = startInstallChild(context.previousPackageStates, true, false);
  if (!child) {
    consoleWrite("\nFATAL ERROR: couldn't start install\n");
    return false;
  }
  sys::ISystem& os = sys::os();
  const int fd = os.open(package.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    (void)waitInstallChild(child);
    consoleWrite("\nFATAL ERROR: corrupted CD-ROM\n");
    return false;
  }
  char block[pipePiece];
  for (;;) {
    const ssize_t got = os.read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      (void)waitInstallChild(child);
      (void)os.close(fd);
      consoleWrite("\nFATAL ERROR: corrupted CD-ROM\n");
      return false;
    }
    if (got == 0)
      break;
    if (!child->send(block, size_t(got))) {
      consoleWrite("\n");
      (void)waitInstallChild(child);
      (void)os.close(fd);
      return false;
    }
  }
  (void)os.close(fd);
  return childInstalled(child, package);
}

void selectAll(PackageMenu& menu) {
  for (MenuPackage* entry : menu.entries)
    entry->selected = true;
}

}  // namespace

bool hardDiskInstall(InstallContext& context) {
  printBanner(context, "hard disk installation");
  consoleWrite("\nLoading drivers\n");
  loadModules(storageModules);
  loadModules(usbModules);
  loadModules(fatModules);
  if (!findHardDiskMedium(context))
    return false;
  HardDiskMedium medium;
  noteMediumMarkers(medium);
  PackageMenu menu;
  if (!loadPackageList(menu))
    return false;
  if (medium.choose) {
    if (!packageMenu(menu)) {
      consoleWrite("Installation canceled\n");
      return false;
    }
  } else {
    selectAll(menu);
  }
  vector<Package*> ordered;
  collectSelectedPackages(menu, PackageManager::instance(), ordered);
  // Everything comes into memory first: the medium is the disk that is about to be rewritten.
  ImageList images;
  for (Package* package : ordered) {
    const PackageFile& file = *static_cast<PackageFile*>(package);
    consolePrint("Reading: %s...", package->nameVersion().c_str());
    printProgress("");
    const bool read = readWholeFile(images.add(), file.path.c_str());
    stopProgressDots();
    if (!read) {
      consolePrint("\nFATAL ERROR: could not read file %s\n", file.path.c_str());
      return false;
    }
  }
  if (!readMediumFiles(medium))
    return false;
  (void)sys::os().umount("/floppy");
  if (medium.usesOwnBootRecord() && !writeMediumBootRecord(context.disk->device, medium))
    return false;
  consoleWrite("\n");
  if (!prepareDisk(context, false))
    return false;
  consoleWrite("\n");
  for (unsigned i = 0; i < ordered.size(); ++i) {
    if (!installImage(context, images[i], *ordered[i]))
      return false;
    images[i].release();
  }
  if (!writeMediumScript(medium))
    return false;
  postInstall(context);
  consoleWrite("\nSoftware installed.\n");
  (void)sys::os().sleep(2);
  return true;
}

bool cdromInstall(InstallContext& context) {
  if (!mountCdrom())
    return false;
  PackageMenu menu;
  if (!loadPackageList(menu))
    return false;
  if (!packageMenu(menu)) {
    consoleWrite("Installation canceled\n");
    return false;
  }
  const bool keep = promptYesNo("Do you want to keep old configuration? ");
  consoleWrite("\nWarning: all data on the disk will be erased!\n\n");
  if (!promptYesNo("Continue?"))
    return false;
  consoleWrite("\n");
  if (!prepareDisk(context, keep))
    return false;
  consoleWrite("\n");
  vector<Package*> ordered;
  collectSelectedPackages(menu, PackageManager::instance(), ordered);
  for (Package* package : ordered)
    if (!installFile(context, *static_cast<PackageFile*>(package)))
      return false;
  postInstall(context);
  consoleWrite("\nSoftware installed.\n");
  return true;
}

}  // namespace installer
