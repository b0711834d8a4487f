// Preparing the context's disk for a new system: optionally keeping the old configuration, a new
// boot record and partition table, fresh file systems, mounted on "/flash" and "/flash/boot".
#pragma once

#include "installer/init/InstallContext.h"

namespace installer {

// The directories every new system starts with, created in this order after mounting.
extern const char* const systemDirectories[];

// False after printing its "ERROR: " line when the disk could not be partitioned, formatted or
// mounted, or when the configuration to keep could not be held in memory (then before the disk
// is changed); entries of the configuration that cannot be read and a failed write-back only
// warn. On success the new file systems stay mounted.
[[nodiscard]] bool prepareDisk(InstallContext& context, bool keep);

}  // namespace installer
