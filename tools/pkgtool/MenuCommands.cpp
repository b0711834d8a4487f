// pkgtool menu and pkgtool order: the installer's package menu and install order on real files.
#include "installer/console/PackageMenu.h"
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageManager.h"

#include "Commands.h"

#include <cstdio>

int menuCommand(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: pkgtool menu DIR\n");
    return 2;
  }
  installer::PackageMenu menu;
  if (!installer::loadPackageList(menu, argv[2]))
    return 1;
  // Leaving the menu this way exits with 1, which sets it apart from a confirmed but empty
  // selection: that prints no names and exits with 0.
  if (!installer::packageMenu(menu)) {
    printf("\n");
    return 1;
  }
  PackageManager manager;
  vector<Package*> selection;
  installer::collectSelectedPackages(menu, manager, selection);
  printf("\n");
  for (Package* package : selection)
    printf("%s\n", package->nameVersion().c_str());
  return 0;
}

int orderCommand(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: pkgtool order FILE...\n");
    return 2;
  }
  vector<PackageFile*> files;
  int status = 0;
  // The first file that fails to load ends the loop, and then nothing is ordered or printed.
  for (int i = 2; i < argc && status == 0; ++i) {
    PackageFile* file = new PackageFile;
    // Stored before loading, so the cleanup loop also frees a file that failed to load.
    files.push_back(file);
    const char* why = "";
    if (!loadPackageFile(*file, argv[i], &why)) {
      fprintf(stderr, "pkgtool: %s: %s\n", argv[i], why);
      status = 1;
    }
  }
  if (status == 0) {
    // Ordering works on this second list, while files keeps the ownership for the cleanup below.
    vector<Package*> list;
    for (PackageFile* file : files)
      list.push_back(file);
    PackageManager manager;
    manager.orderPackages(list, false, true);
    // Sends out what cout still buffers before printf writes the names.
    cout.flush();
    for (Package* package : list)
      printf("%s\n", package->nameVersion().c_str());
  }
  for (PackageFile* file : files)
    delete file;
  return status;
}
