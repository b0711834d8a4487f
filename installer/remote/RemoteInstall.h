// The remote installation mode: drivers, disk, offer and the package streams and configuration
// scripts all come from an installation server on the local network.
#pragma once

#include "installer/init/InstallContext.h"
#include "installer/remote/RemoteHost.h"
#include "installer/remote/RemoteSession.h"

namespace installer {

// The two text lines of DSCV after the tag: what asks, and how it speaks.
extern const char* const discoveryLine2;
extern const char* const discoveryLine3;

// Streams the session's current file into a package-install child. A package the install
// check refused is read to its end (so that the next request is for the next file) and answered
// as refused; every failure prints its FATAL line.
[[nodiscard]] ChildOutcome installRemotePackage(InstallContext& context, RemoteSession& session,
                                                IRemoteHost& host, bool image, bool progress);

// Whether an announced name may become a file of the new system: a plain file name.
[[nodiscard]] bool isPlainFileName(const char* name);

// The whole mode; false after printing its failure line. `session` is for tests that point
// the interface scan elsewhere; it is released at every end.
[[nodiscard]] bool remoteInstall(InstallContext& context, IRemoteHost& host, RemoteSession& session);
[[nodiscard]] bool remoteInstall(InstallContext& context);

}  // namespace installer
