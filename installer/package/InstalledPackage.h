// A package as the package database on the target knows it: what it installed, whether it is
// disabled, and the action a schedule plans for it. The package manager owns these.
#pragma once

#include "installer/package/Package.h"
#include "runtime/Set.h"

// The action scheduled for an installed package.
enum PackageAction : int {
  ACTION_NONE = 0,
  ACTION_UNINSTALL = 1,
  ACTION_ENABLE = 2,
  ACTION_DISABLE = 3,
};

// "", "uninstall", "enable", "disable"; "" for anything else.
const char* packageActionName(int state);

class InstalledPackage : public Package {
 public:
  set<string> files;  // installed paths
  // The bundle this package came with: name, minimum = maximum = the bundle's version; an empty
  // name when it came alone.
  PackageEntry bundleRef;
  bool disabled = false;
  bool userForced = false;  // the enabled or disabled state was the user's choice
  int state = ACTION_NONE;

  // Enabled after the schedule: asked to be enabled, or left alone and not disabled.
  bool willBeEnabled() const { return state == ACTION_ENABLE || (state == ACTION_NONE && !disabled); }
  // Running now and staying so: disabled but to be enabled, or enabled and left alone.
  bool isActive() const { return disabled ? state == ACTION_ENABLE : state == ACTION_NONE; }
};
