// The modes start-up runs on a real medium. A flow not written yet stops with a clear failure
// line, and `main` then asks for ENTER and reboots.
#include "installer/init/Modes.h"

#include "installer/disk/FindHarddrive.h"
#include "installer/init/Console.h"
#include "installer/install/LocalInstall.h"
#include "installer/remote/RemoteInstall.h"

namespace installer {
namespace {

class DefaultModes final : public IInstallModes {
 public:
  bool hardDiskInstall(InstallContext& context) override { return installer::hardDiskInstall(context); }
  bool cdromInstall(InstallContext& context) override { return installer::cdromInstall(context); }
  bool remoteInstall(InstallContext& context) override { return installer::remoteInstall(context); }
  bool findHarddrive(InstallContext& context) override { return installer::findHarddrive(context); }
};

}  // namespace

IInstallModes& defaultModes() {
  static DefaultModes modes;
  return modes;
}

}  // namespace installer
