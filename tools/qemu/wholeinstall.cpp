// Test scaffolding for qemu boots: the installer program as it stands, except that its package
// manager checks signatures with the published test key of the package tests, so that a whole
// installation of test packages can run under the real kernel. Never part of a medium.
#include "installer/init/Modes.h"
#include "installer/init/Startup.h"
#include "installer/package/PackageManager.h"

#include <cstdio>

int main(int argc, char** argv) {
  static const char testKeyHex[] = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f";
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) {
    unsigned value = 0;
    std::sscanf(testKeyHex + 2 * i, "%2x", &value);
    key[i] = uint8_t(value);
  }
  PackageManager::instance().setVerificationKey(key);
  return installer::runInstaller(argc, argv, installer::defaultModes());
}
