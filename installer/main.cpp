// The installer program: the first process of the installation medium.
#include "installer/init/Modes.h"
#include "installer/init/Startup.h"

int main(int argc, char** argv) {
  return installer::runInstaller(argc, argv, installer::defaultModes());
}
