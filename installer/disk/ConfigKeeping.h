// Carrying the old system's configuration and package states across a reinstallation: read from
// the old file systems before the disk is partitioned, written back once the new ones are mounted.
#pragma once

#include "installer/disk/ConfigBuffer.h"
#include "installer/init/InstallContext.h"

namespace installer {

// With the old file systems mounted on "/flash": reads the configuration store into buffer
// (left empty when there is none) and, when a store exists, the old package states into the
// context. Entries that cannot be read are left out and named in a WARNING line each. False,
// after an ERROR line that says why, when the buffer itself could not be built: the caller
// must then leave the disk alone.
[[nodiscard]] bool keepOldConfiguration(InstallContext& context, ConfigBuffer& buffer);

// The enabled and user-disabled packages of the package database under "/flash/var/pdb".
void readPackageStates(PackageStateSet& states);

// Recreates the kept files and directories with their modes, owners and times. False when the
// buffer is damaged or a file cannot be written; what was written stays.
[[nodiscard]] bool writeBackConfig(ConfigBuffer& buffer);

}  // namespace installer
