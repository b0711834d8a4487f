// Preparing the context's disk for a new system: optionally keeping the old configuration, a new
// boot record and partition table, fresh file systems, mounted on "/flash" and "/flash/boot".
#pragma once

#include "installer/init/InstallContext.h"

namespace installer {

// The directories every new system starts with, created in this order after mounting.
extern const char* const systemDirectories[];

// False after printing its "ERROR: " line when the disk could not be partitioned, formatted or
// mounted; keeping and writing back the configuration only warn. On success the new file
// systems stay mounted.
[[nodiscard]] bool prepareDisk(InstallContext& context, bool keep);

}  // namespace installer
