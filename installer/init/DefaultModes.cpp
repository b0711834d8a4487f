// The modes start-up runs on a real medium. Flows not written yet stop with a clear failure
// line, and `main` then asks for ENTER and reboots.
#include "installer/init/Modes.h"

#include "installer/disk/FindHarddrive.h"
#include "installer/init/Console.h"

namespace installer {
namespace {

class DefaultModes final : public IInstallModes {
 public:
  bool hardDiskInstall(InstallContext&) override {
    consoleWrite("FATAL ERROR: hard-disk installation is not yet built\n");
    return false;
  }
  bool cdromInstall(InstallContext&) override {
    consoleWrite("FATAL ERROR: CD-ROM installation is not yet built\n");
    return false;
  }
  bool remoteInstall(InstallContext&) override {
    consoleWrite("FATAL ERROR: remote installation is not yet built\n");
    return false;
  }
  bool findHarddrive(InstallContext& context) override { return installer::findHarddrive(context); }
};

}  // namespace

IInstallModes& defaultModes() {
  static DefaultModes modes;
  return modes;
}

}  // namespace installer
