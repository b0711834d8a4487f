// Kernel-module loading of the installer: modules are files under the running kernel's module
// directory, "/lib/modules/<release>/", named by paths relative to it.
#pragma once

namespace installer {

// Null-terminated lists of module paths relative to the kernel's module directory.
extern const char* const storageModules[];
extern const char* const usbModules[];
extern const char* const fatModules[];

// The one network driver loaded at start-up.
extern const char* const startupNetworkModule;

// Loads one module. 0 on success, -1 when the file is missing (silently) or cannot be mapped
// ("ERROR: could not load module ..."); otherwise the kernel's answer, which is not reported.
int loadModule(const char* relativePath);

// Loads every module of a null-terminated list in order; results are ignored because a list
// names drivers for hardware that may not be there.
void loadModules(const char* const* list);

}  // namespace installer
