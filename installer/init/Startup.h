// Start-up of the installer as the first process of the installation medium: prepares the bare
// system, reads how the medium was booted, runs one installation mode and reboots.
#pragma once

#include "installer/init/InstallContext.h"
#include "installer/init/Modes.h"
#include "installer/init/Tty.h"

#include <csignal>
#include <cstddef>

namespace installer {

// Process-wide state, one instance each.
extern char consoleLogDevice[16];  // where started programs write; "/dev/null" without a video console
extern int lcdDescriptor;          // "/dev/lcd", or -1
extern volatile sig_atomic_t installFinished;  // once set, an interrupt no longer aborts
extern TtyState* ttyState;                     // the console's saved settings

constexpr size_t installTypeSize = 80;  // "/TYPE" buffer: one line of at most 79 characters
constexpr int rebootRestart = 0x01234567;

// The whole program: returns only in the parent of a fork (the child's raw wait status) or when
// the reboot call itself returns (0); the installing process otherwise ends in a reboot.
int runInstaller(int argc, char** argv, IInstallModes& modes);

// Puts the process-wide state above back to its state at program start (the console's saved
// settings freshly allocated with the saved flag cleared).
void resetProcessState();

// The steps of start-up, in the order runInstaller takes them.

// Under any name but "init" the program forks and the parent only waits for the child. Returns
// true in the process that goes on; in the parent, false with the exit status in `status`.
// The first process never forks: its end would stop the kernel.
[[nodiscard]] bool forkUnlessInit(const char* programName, int& status);
void mountSystemFileSystems();
void setUpConsole();
void installSignalHandlers();
[[nodiscard]] bool hasHardDiskSwitch(int argc, char** argv);
// The first line of "/TYPE", without its line end; empty when the file is missing.
void readInstallType(char (&type)[installTypeSize]);
// Runs the mode the switches select; false when the installation is to be treated as failed.
[[nodiscard]] bool runSelectedMode(InstallContext& context, IInstallModes& modes, bool hardDisk,
                                   const char* installType);
// The common end: the ENTER prompt after a failure, the console back to normal, the reboot.
void finishAndReboot(bool failed);

// Reads console characters until a newline or end of input; every other character rings the bell.
void waitForEnter();

// The SIGINT handler. Uses only async-signal-safe calls, since it runs at any point of a flow.
void abortInstall(int signalNumber);

}  // namespace installer
