// The installations from local media: the self-installing FAT disk ("-hdd-install"), which reads
// everything it needs into memory before it repartitions itself, and the CD, whose packages the
// user chooses in the menu. Both end with the new system's post-install step.
#pragma once

#include "installer/init/InstallContext.h"

namespace installer {

// True after a complete installation; on failure the flow has printed its "FATAL ERROR" line
// (or the line of the step that failed).
[[nodiscard]] bool hardDiskInstall(InstallContext& context);
[[nodiscard]] bool cdromInstall(InstallContext& context);

}  // namespace installer
