// The package selection menu of the CD-ROM and hard-disk installations: the package files of
// the installation medium, a three-column screen of them driven by keys, and the rules that
// keep the selection consistent with the packages' dependencies.
#pragma once

#include "installer/package/Package.h"
#include "runtime/Vector.h"

class PackageManager;

namespace installer {

// A package file of the medium and whether the user chose it.
class MenuPackage : public PackageFile {
 public:
  bool selected = false;
};

struct PackageMenu {
  PackageMenu() = default;
  PackageMenu(const PackageMenu&) = delete;
  PackageMenu& operator=(const PackageMenu&) = delete;
  ~PackageMenu();

  vector<MenuPackage*> entries;  // owned
  int cursor = 0;                // the highlighted entry
  int rows = 0;                  // entries per column
};

// The ".ulm" files of the directory (the mounted medium, "/floppy" in the installer), sorted by
// name with "system", "ppp" and "dhcp" first, and the names of its "defpacks" file selected.
// False, with the "FATAL ERROR" line printed, when the directory cannot be read, holds no
// package, or a package does not read.
[[nodiscard]] bool loadPackageList(PackageMenu& menu, const char* directory = "/floppy");

// Runs the menu on the console until the user installs (true) or cancels (false). End of
// input cancels.
[[nodiscard]] bool packageMenu(PackageMenu& menu);

// The selected entries in install order (PackageManager::orderPackages); `out` is replaced.
void collectSelectedPackages(PackageMenu& menu, PackageManager& manager, vector<Package*>& out);

// The first entry of exactly that name, or -1.
int findPackageIndex(const PackageMenu& menu, const char* name);

// Space on an entry: a selected one (but "system") is deselected with the entries that depend
// on it; an unselected one is selected with what it depends on, to any depth.
void togglePackage(PackageMenu& menu, int index);

// Only "system" selected; redraws.
void selectMinimumPackages(PackageMenu& menu);

void drawMenuEntry(const PackageMenu& menu, int index);
void drawDependsLine(const PackageMenu& menu);
void redrawMenu(const PackageMenu& menu);

}  // namespace installer
