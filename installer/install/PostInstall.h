// After the last package: the new system's post-install program runs inside "/flash", then
// everything is flushed and the new file systems are unmounted.
#pragma once

#include "installer/init/InstallContext.h"

#include <initializer_list>

namespace installer {

// Runs "/etc/rc.d/rc.postinstall" through "/bin/bash -c" when the new system has it, else
// "/bin/milo"; then sync and unmount "/flash/boot" and "/flash". The program's result is not
// looked at.
void postInstall(InstallContext& context);

// Runs a program of the new system, chrooted into "/flash", with standard input from
// "/dev/null" and its output on consoleLogDevice. Argument 0 is the path; at most 14 more are
// passed. The raw wait status (exit 127 when the chroot or exec failed), or -1.
int runProgram(const char* path, std::initializer_list<const char*> arguments);

}  // namespace installer
