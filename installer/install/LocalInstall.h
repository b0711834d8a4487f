// The installations from local media: the self-installing FAT disk ("-hdd-install"), which reads
// everything it needs into memory before it repartitions itself, and the CD, whose packages the
// user chooses in the menu. Both end with the new system's post-install step.
#pragma once

#include "installer/init/InstallContext.h"
#include "installer/package/Package.h"

namespace installer {

// The install check over the whole ordered selection, before the disk is touched: each package
// judged as its install child will judge it, beside the packages before it in the order (the
// new system starts empty). Answers the packages it would refuse and the check's reason lines.
// A selection with a bundle is not judged (its members are known only from the stream).
void predictRefusals(const vector<Package*>& ordered, vector<Package*>& refused, vector<string>& reasons);

// True after a complete installation; on failure the flow has printed its "FATAL ERROR" line
// (or the line of the step that failed).
[[nodiscard]] bool hardDiskInstall(InstallContext& context);
[[nodiscard]] bool cdromInstall(InstallContext& context);

}  // namespace installer
