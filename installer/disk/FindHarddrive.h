// The search for the disk to install onto and the mounting of its file systems on "/flash".
#pragma once

#include "installer/init/InstallContext.h"

namespace installer {

// Walks the disk table for up to 20 seconds; the first device that opens and is no CD-ROM drive
// becomes the context's disk. Prints what it found or "FATAL ERROR: no harddrives found".
[[nodiscard]] bool findHarddrive(InstallContext& context);

// Mounts partition 2 of disk on "/flash" as `type` and, with `boot`, partition 1 as ext2 on
// "/flash/boot". A disk whose partition 2 does not mount has one partition: partition 1 goes on
// "/flash" instead, without a boot mount.
[[nodiscard]] bool mountFlash(const char* disk, const char* type, bool boot);
// mountFlash of the context's disk as ext3, else as ext2.
[[nodiscard]] bool mountFlashFs(InstallContext& context, bool boot);

}  // namespace installer
