// PackageManager carrying out a schedule: the planner's removal and enable lists turned into
// file-set changes of the database records, and the removal of packages too old to stay.
#include "installer/fileset/FileSet.h"
#include "installer/package/PackageManager.h"

namespace {

constexpr uint32_t oldestSystemDependency = 0x031665FF;  // a dependency on system above 3.22 pre-releases

// The comparison is strict: a minimum of 0x031665FF does not count as new, 0x03166600 does. An
// entry without a minimum holds 0 and never counts.
bool dependsOnNewSystem(const Package& package) {
  for (const PackageEntry& entry : package.depends)
    if (entry.name == "system" && entry.minVersion > oldestSystemDependency)
      return true;
  return false;
}

}  // namespace

// Answers true only if something was scheduled. False covers both a refused plan and one with
// nothing to do, so callers cannot tell the two apart from the result.
bool PackageManager::applySchedule(FileSet& set, int reportLevel) {
  vector<InstalledPackage*> removals;
  vector<InstalledPackage*> enables;
  if (!checkDependents(removals, enables, reportLevel > 0))
    return false;
  // Must be worked out before the two calls below, since both empty the list they are given.
  const bool changes = !removals.empty() || !enables.empty();
  disableOrUninstall(removals, set, reportLevel);
  enablePackage(enables, set, reportLevel > 0);
  return changes;
}

void PackageManager::disableOrUninstall(vector<InstalledPackage*>& removals, FileSet& set, int reportLevel) {
  for (InstalledPackage* package : removals) {
    // The text is taken before the package is uninstalled, because the message afterwards still
    // needs it.
    const string nameVersion = package->nameVersion();
    const string directory = packageDbPath(package->name);
    if (package->state == ACTION_UNINSTALL) {
      if (reportLevel > 1)
        setStatus("uninstalling " + nameVersion + "...");
      uninstallInto(package, set);
      if (reportLevel > 1)
        info("uninstalled %s", nameVersion.c_str());
    } else if (package->state == ACTION_DISABLE) {
      if (reportLevel >= 1)
        setStatus("disabling " + nameVersion + "...");
      // The two marker files replace each other: the enabled one is marked for removal and a
      // disabled one is written, whose text records whether the user or the planner caused it.
      markRemove(set, directory + "enabled");
      package->disabled = true;
      package->state = ACTION_NONE;
      if (!writeDatabaseFile(set, directory + "disabled", string(package->userForced ? "user\n" : "auto\n"),
                             8, nameVersion, "meta/disabled"))
        continue;
      if (reportLevel >= 1)
        info("disabled %s", nameVersion.c_str());
    }
  }
  removals.clear();
}

// Works as the counterpart of the disable branch above. The in-memory flag and state are updated
// along with the file set, so a following schedule starts from the new situation.
void PackageManager::enablePackage(vector<InstalledPackage*>& enables, FileSet& set, bool report) {
  for (InstalledPackage* package : enables) {
    const string nameVersion = package->nameVersion();
    const string directory = packageDbPath(package->name);
    if (report)
      setStatus("enabling " + nameVersion + "...");
    markRemove(set, directory + "disabled");
    package->disabled = false;
    package->state = ACTION_NONE;
    // Only a choice forced by the user leaves an enabled marker. Otherwise neither marker remains,
    // and the package counts as enabled without one.
    if (package->userForced) {
      if (!writeDatabaseFile(set, directory + "enabled", string("user\n"), 8, nameVersion, "meta/enabled"))
        continue;
    } else {
      markRemove(set, directory + "enabled");
    }
    if (report)
      info("enabled %s", nameVersion.c_str());
  }
  enables.clear();
}

// States that are already pending are carried out first, silently, so that the uninstalls marked
// here form a plan of their own. That second plan passes through checkDependents as well: a
// package that a remaining one depends on can be rescued, and a plan that would leave nothing
// enabled is refused.
void PackageManager::pruneOldPackages(FileSet& set) {
  (void)applySchedule(set, 0);
  for (InstalledPackage* package : installed_) {
    if (package->name == "zorv" || package->name == "disk-drivers" || package->name == "system")
      continue;
    // A dependency on a recent enough system package is what marks a package as new enough to
    // stay.
    if (package->isBundle || dependsOnNewSystem(*package))
      continue;
    package->state = ACTION_UNINSTALL;
  }
  (void)applySchedule(set, 2);
}
