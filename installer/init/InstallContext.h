// The state that start-up creates for one installation run and hands to the mode it runs.
#pragma once

#include "runtime/Set.h"
#include "runtime/String.h"

namespace installer {

struct DiskEntry;  // the target disk, from the disk table

// A package of the old system and whether its user had disabled it.
struct PackageState {
  string name;
  bool userDisabled = false;
};

// Ordered by name alone: a second state for the same name is not kept.
struct PackageStateLess {
  bool operator()(const PackageState& a, const PackageState& b) const { return a.name.compare(b.name) < 0; }
};

using PackageStateSet = set<PackageState, PackageStateLess>;

struct InstallContext {
  const DiskEntry* disk = nullptr;  // an entry of the disk table; null until a disk is found
  // Filled when the old configuration is carried over; handed to every package-install child.
  PackageStateSet previousPackageStates;
};

}  // namespace installer
