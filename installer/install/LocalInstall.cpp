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

// The child's end. A package the install check refused (the child has said why) is skipped
// and the others install: the disk is already prepared, and on the hard-disk medium the medium
// itself is gone, so ending the run here would leave an empty system and nothing to retry
// with. A package that is broken or could not be written ends the installation.
ChildOutcome childOutcome(InstallChildStream* child, const Package& package) {
  const ChildOutcome outcome = installChildOutcome(waitInstallChild(child));
  if (outcome == ChildOutcome::failed)
    consolePrint("\nFATAL ERROR: could not install %s\n", package.nameVersion().c_str());
  return outcome;
}

// A child that stops reading before its package is sent has either refused it or failed.
ChildOutcome childStoppedReading(InstallChildStream* child, const Package& package) {
  consoleWrite("\n");
  return childOutcome(child, package);
}

ChildOutcome installImage(InstallContext& context, const PackageImage& image, const Package& package) {
  InstallChildStream* child = startInstallChild(context.previousPackageStates, true, false);
  if (!child) {
    consoleWrite("\nFATAL ERROR: Couldn't start install\n");
    return ChildOutcome::failed;
  }
  for (int at = 0; at < image.size; at += int(pipePiece)) {
    const size_t piece = size_t(image.size - at) < pipePiece ? size_t(image.size - at) : pipePiece;
    if (!child->send(image.data + at, piece))
      return childStoppedReading(child, package);
  }
  return childOutcome(child, package);
}

ChildOutcome installFile(InstallContext& context, const PackageFile& package) {
  InstallChildStream* child = startInstallChild(context.previousPackageStates, true, false);
  if (!child) {
    consoleWrite("\nFATAL ERROR: couldn't start install\n");
    return ChildOutcome::failed;
  }
  sys::ISystem& os = sys::os();
  const int fd = os.open(package.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    (void)waitInstallChild(child);
    consoleWrite("\nFATAL ERROR: corrupted CD-ROM\n");
    return ChildOutcome::failed;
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
      return ChildOutcome::failed;
    }
    if (got == 0)
      break;
    if (!child->send(block, size_t(got))) {
      (void)os.close(fd);
      return childStoppedReading(child, package);
    }
  }
  (void)os.close(fd);
  return childOutcome(child, package);
}

// The packages the install check refused, named once all others are in; false (after the
// FATAL line) when none was installed at all, since that is no system.
bool reportSkipped(const vector<Package*>& skipped, unsigned installed) {
  if (skipped.empty())
    return true;
  string names;
  for (const Package* package : skipped) {
    if (!names.empty())
      names += ", ";
    names += package->nameVersion();
  }
  consolePrint("\nNot installed (refused by the install check): %s\n", names.c_str());
  if (installed == 0) {
    consoleWrite("\nFATAL ERROR: no package could be installed\n");
    return false;
  }
  return true;
}

// Says before the disk is prepared which packages the install check will refuse; in the menu
// modes asks whether to go on without them. False (after its line) when the user declines or
// nothing would be installed at all.
bool checkSelection(const vector<Package*>& ordered, bool ask) {
  vector<Package*> refused;
  vector<string> reasons;
  predictRefusals(ordered, refused, reasons);
  if (refused.empty())
    return true;
  for (const string& reason : reasons)
    consolePrint("%s\n", reason.c_str());
  string names;
  for (const Package* package : refused) {
    if (!names.empty())
      names += ", ";
    names += package->nameVersion();
  }
  consolePrint("\nThe install check refuses: %s\n", names.c_str());
  if (refused.size() == ordered.size()) {
    consoleWrite("\nFATAL ERROR: no package could be installed\n");
    return false;
  }
  if (ask && !promptYesNo("Install the others?")) {
    consoleWrite("Installation canceled\n");
    return false;
  }
  return true;
}

void selectAll(PackageMenu& menu) {
  for (MenuPackage* entry : menu.entries)
    entry->selected = true;
}

}  // namespace

void predictRefusals(const vector<Package*>& ordered, vector<Package*>& refused, vector<string>& reasons) {
  refused.clear();
  reasons.clear();
  for (const Package* package : ordered)
    if (package->isBundle)
      return;
  // A manager of its own, quiet, so that the process's manager and the console stay untouched;
  // its log keeps the reason lines.
  PackageManager judge;
  judge.setQuiet(true);
  judge.setArchitecture(PackageManager::instance().architecture());
  // As the image child installs a stream: upgrades accepted, a conflict installs disabled.
  const unsigned flags = CHOOSE_ACCEPT_UPGRADE | CHOOSE_QUIET_CONFLICT;
  for (Package* package : ordered) {
    const unsigned logged = judge.log().size();
    const unsigned result = judge.choosePackages(*package, flags);
    const unsigned deciding = result & ~unsigned(CHOSEN_CONFLICT);
    if ((deciding & (~flags | CHOSEN_SAME)) && deciding != CHOSEN_SAME) {
      refused.push_back(package);
      for (unsigned i = logged; i < judge.log().size(); ++i)
        reasons.push_back(judge.log()[i]);
      continue;
    }
    InstalledPackage* standIn = new InstalledPackage;
    standIn->name = package->name;
    standIn->version = package->version;
    standIn->buildTime = package->buildTime;
    standIn->architecture = package->architecture;
    standIn->depends = package->depends;
    standIn->provides = package->provides;
    standIn->conflicts = package->conflicts;
    standIn->disabled = (result & CHOSEN_CONFLICT) != 0;
    judge.addInstalled(standIn);
  }
}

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
  if (!checkSelection(ordered, medium.choose))
    return false;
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
  vector<Package*> skipped;
  for (unsigned i = 0; i < ordered.size(); ++i) {
    const ChildOutcome outcome = installImage(context, images[i], *ordered[i]);
    if (outcome == ChildOutcome::failed)
      return false;
    if (outcome == ChildOutcome::refused)
      skipped.push_back(ordered[i]);
    images[i].release();
  }
  if (!reportSkipped(skipped, ordered.size() - skipped.size()))
    return false;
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
  vector<Package*> ordered;
  collectSelectedPackages(menu, PackageManager::instance(), ordered);
  if (!checkSelection(ordered, true))
    return false;
  const bool keep = promptYesNo("Do you want to keep old configuration? ");
  consoleWrite("\nWarning: all data on the disk will be erased!\n\n");
  if (!promptYesNo("Continue?"))
    return false;
  consoleWrite("\n");
  if (!prepareDisk(context, keep))
    return false;
  consoleWrite("\n");
  vector<Package*> skipped;
  for (Package* package : ordered) {
    const ChildOutcome outcome = installFile(context, *static_cast<PackageFile*>(package));
    if (outcome == ChildOutcome::failed)
      return false;
    if (outcome == ChildOutcome::refused)
      skipped.push_back(package);
  }
  if (!reportSkipped(skipped, ordered.size() - skipped.size()))
    return false;
  postInstall(context);
  consoleWrite("\nSoftware installed.\n");
  return true;
}

}  // namespace installer
