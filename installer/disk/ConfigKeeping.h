// Carrying the old system's configuration and package states across a reinstallation: read from
// the old file systems before the disk is partitioned, written back once the new ones are mounted.
#pragma once

#include "installer/disk/ConfigBuffer.h"
#include "installer/init/InstallContext.h"

namespace installer {

// With the old file systems mounted on "/flash": reads the configuration store into buffer
// (left empty when there is none or it could not be read whole) and, when a store exists, the
// old package states into the context. Prints the reading progress and its error line.
void keepOldConfiguration(InstallContext& context, ConfigBuffer& buffer);

// The enabled and user-disabled packages of the package database under "/flash/var/pdb".
void readPackageStates(PackageStateSet& states);

// Recreates the kept files and directories with their modes, owners and times. False when the
// buffer is damaged or a file cannot be written; what was written stays.
[[nodiscard]] bool writeBackConfig(ConfigBuffer& buffer);

}  // namespace installer
