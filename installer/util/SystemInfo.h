// System-information queries of the router system's shared library, as they answer inside the
// installer, which runs without the system's service loop.
#pragma once

#include "runtime/String.h"

namespace installer {

// "x86": the platform name comes from the service loop's system flags, and the installer
// starts no service loop.
string getPlatformName();

// The device description from the system's service; without a service loop there is no
// answer, which reads as "N/A".
string queryDeviceInfo();

// The environment variable "board", or the empty text.
string getBoardName();

// The packed version of the installed system: none is installed under the installer, so 0
// (printed as "0.0").
unsigned getInstalledVersion();

}  // namespace installer
