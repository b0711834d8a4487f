// What the remote installation needs from the rest of the installer: the console, the disk,
// the package-install child, the files of the new system. The real host calls the installer's
// own functions; tests put a recording one in its place.
#pragma once

#include "installer/init/InstallContext.h"
#include "installer/install/InstallChild.h"

#include <cstddef>

namespace installer {

class IRemoteHost {
 public:
  virtual ~IRemoteHost() = default;

  virtual void print(const char* text) = 0;
  virtual void printBanner(InstallContext& context) = 0;
  // The kernel's release text, for DRVR.
  virtual void kernelRelease(char* out, size_t size) = 0;
  // Loads the storage and USB module lists.
  virtual void loadDrivers() = 0;
  [[nodiscard]] virtual bool findHarddrive(InstallContext& context) = 0;
  // The first line of the medium's label file, unfiltered (empty when there is none).
  virtual void readDiskLabel(char* out, size_t size) = 0;
  [[nodiscard]] virtual bool prepareDisk(InstallContext& context, bool keep) = 0;

  // One package-install child at a time: started with the states to carry over, fed the
  // package bytes, then waited for. waitInstallChild says what became of the package.
  [[nodiscard]] virtual bool startInstallChild(const PackageStateSet& previous, bool image, bool quiet) = 0;
  [[nodiscard]] virtual bool writeInstallChild(const char* data, size_t size) = 0;
  [[nodiscard]] virtual ChildOutcome waitInstallChild() = 0;

  virtual void postInstall(InstallContext& context) = 0;
  virtual void setInstallFinished() = 0;

  // Creates (or truncates) a file of the new system for writing: a descriptor or -1 with errno.
  [[nodiscard]] virtual int createFile(const char* path) = 0;
  // The descriptor whose input ends the wait for the server's TERM.
  virtual int consoleInput() { return 0; }
};

// The installer's real host.
IRemoteHost& defaultRemoteHost();

}  // namespace installer
