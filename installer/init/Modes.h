// The installation modes that start-up dispatches to. Behind an interface so that start-up can
// be tested without running a mode; `defaultModes` are the real ones.
#pragma once

#include "installer/init/InstallContext.h"

namespace installer {

class IInstallModes {
 public:
  virtual ~IInstallModes() = default;
  // Each returns true after a complete installation; on failure it has printed its own line.
  virtual bool hardDiskInstall(InstallContext& context) = 0;
  virtual bool cdromInstall(InstallContext& context) = 0;
  virtual bool remoteInstall(InstallContext& context) = 0;
  // Sets the context's disk; false when no disk was found.
  virtual bool findHarddrive(InstallContext& context) = 0;
};

IInstallModes& defaultModes();

}  // namespace installer
