// PackageManager's planner: turns the states the caller scheduled (uninstall, enable, disable)
// into a consistent plan over the installed set, in database order.
#include "installer/package/PackageManager.h"
#include "installer/package/PackageRelations.h"

namespace {

bool anyActive(const vector<InstalledPackage*>& packages) {
  for (const InstalledPackage* package : packages)
    if (package->isActive())
      return true;
  return false;
}

// Membership goes by name alone; the version in the reference plays no part. The test for an empty
// name keeps packages outside any bundle from matching.
bool isMemberOf(const InstalledPackage& package, const InstalledPackage& bundle) {
  return !package.bundleRef.name.empty() && package.bundleRef.name == bundle.name;
}

}  // namespace

// The caller runs this for packages that are to be enabled. Because conflictsWith is not
// symmetric, both directions are asked: first whether this package refuses the other, then, only
// for a package with a pending enable, whether the other refuses it. A package that is already
// running is therefore not challenged by the second question.
void PackageManager::checkConflicts(InstalledPackage& package, bool report) {
  for (InstalledPackage* other : installed_) {
    if (other == &package || !other->isActive())
      continue;
    if (conflictsWith(package, *other)) {
      // An enable asked for by the caller stands; what merely runs gives way.
      if (!other->disabled && other->state == ACTION_NONE)
        other->state = ACTION_DISABLE;
    } else if (package.state == ACTION_ENABLE && conflictsWith(*other, package)) {
      // The other package refuses this one. If it merely runs, it is disabled in favour of the
      // requested enable; if its own enable is pending too, this package gives up its enable
      // instead.
      if (other->state == ACTION_NONE) {
        other->state = ACTION_DISABLE;
      } else if (other->state == ACTION_ENABLE) {
        if (report)
          warning("can not enable %s: %s conflicts with it", package.name.c_str(),
                  other->nameVersion().c_str());
        package.state = ACTION_NONE;
        return;
      }
    }
  }
}

// For each dependency that no active package meets, picks one candidate, cancels its removal or
// schedules its enable, and then does the same for that candidate's own dependencies. States are
// changed in place, so later steps of the plan see the rescued packages as staying.
void PackageManager::keepDependencies(InstalledPackage& package, bool report, unsigned depth) {
  vector<InstalledPackage*> candidates;
  for (const PackageEntry& entry : package.depends) {
    collectCandidates(entry, candidates, true);
    if (anyActive(candidates))
      continue;
    if (candidates.empty())
      return;
    vector<Package*> ordered;
    for (InstalledPackage* candidate : candidates)
      ordered.push_back(candidate);
    // Only the first package after ordering is rescued; the other candidates keep the state they
    // were given.
    orderPackages(ordered, false, false);
    if (ordered.empty())
      continue;
    // Every package in the list came from the installed set.
    InstalledPackage& rescued = *static_cast<InstalledPackage*>(ordered[0]);
    // The removal is cancelled before the disabled flag is looked at, so a disabled package
    // scheduled for uninstall goes from uninstall to none and then to enable, while one that was
    // running simply stays.
    if (rescued.state == ACTION_UNINSTALL || rescued.state == ACTION_DISABLE) {
      if (report)
        warning("can not %s %s: %s depends on it", packageActionName(rescued.state),
                rescued.nameVersion().c_str(), package.name.c_str());
      rescued.state = ACTION_NONE;
    }
    if (rescued.disabled)
      rescued.state = ACTION_ENABLE;
    // A rescued package is active from now on, so a cycle of dependencies ends here; the depth
    // only guards against what that reasoning misses.
    if (depth > 0)
      keepDependencies(rescued, report, depth - 1);
  }
}

// Makes at most one state change per call and answers true when it did. The caller starts over
// after each change, because a package that now leaves can break a dependency of one already
// passed in database order. False means that a whole pass found nothing left to change.
bool PackageManager::spreadRemovals() {
  vector<InstalledPackage*> candidates;
  for (InstalledPackage* package : installed_) {
    for (const PackageEntry& entry : package->depends) {
      collectCandidates(entry, candidates, true);
      if (anyActive(candidates))
        continue;
      bool allLeaving = true;  // every candidate is being uninstalled or is enabled with an enable pending
      bool someOff = false;    // some candidate is disabled or being disabled
      for (const InstalledPackage* candidate : candidates) {
        // A disabled candidate clears allLeaving even when it is itself being uninstalled, so its
        // dependents are disabled rather than uninstalled.
        if (candidate->disabled) {
          allLeaving = false;
          if (candidate->state != ACTION_ENABLE)
            someOff = true;
        } else {
          if (candidate->state != ACTION_UNINSTALL && candidate->state != ACTION_ENABLE)
            allLeaving = false;
          if (candidate->state == ACTION_DISABLE)
            someOff = true;
        }
      }
      // If there are no candidates at all, the loop above leaves allLeaving true and the dependent
      // is uninstalled.
      if (allLeaving) {
        if (package->state != ACTION_UNINSTALL) {
          package->state = ACTION_UNINSTALL;
          return true;
        }
      } else if (someOff) {
        // A package that is already leaving, or is off with nothing pending, needs no change.
        // Without this test the same package would be set to disable on each pass and the caller's
        // loop would not end.
        const bool settled = package->state == ACTION_UNINSTALL || package->state == ACTION_DISABLE ||
                             (package->disabled && package->state == ACTION_NONE);
        if (!settled) {
          package->state = ACTION_DISABLE;
          return true;
        }
      }
    }
  }
  return false;
}

// Runs after the removals have spread, since a bundle's fate depends on the final states of its
// members. Members are found by scanning the installed set, and placeholders do not count as
// members here.
void PackageManager::settleBundles() {
  for (InstalledPackage* bundle : installed_) {
    if (!bundle->isBundle || bundle->state == ACTION_UNINSTALL)
      continue;
    bool active = false;
    bool remaining = false;
    for (const InstalledPackage* member : installed_) {
      if (!isMemberOf(*member, *bundle) || isPlaceholder(*member))
        continue;
      if (member->isActive())
        active = true;
      const bool leaving = member->disabled
                               ? member->state == ACTION_UNINSTALL
                               : member->state == ACTION_UNINSTALL || member->state == ACTION_ENABLE;
      if (!leaving)
        remaining = true;
    }
    // One active member is enough to leave the bundle's own state as it is.
    if (active)
      continue;
    if (!remaining || !bundle->disabled)
      bundle->state = ACTION_UNINSTALL;
    else if (bundle->state == ACTION_ENABLE)
      bundle->state = ACTION_NONE;
  }
}

// The order of the steps matters: bundle states reach the members first, then dependencies are
// rescued, then conflicts are settled, and only then do removals spread to dependents. False means
// the plan was refused; both lists are then empty and no state is left pending.
bool PackageManager::checkDependents(vector<InstalledPackage*>& removals, vector<InstalledPackage*>& enables,
                                     bool report) {
  removals.clear();
  enables.clear();
  // A bundle's state reaches its members.
  for (InstalledPackage* member : installed_) {
    if (member->bundleRef.name.empty())
      continue;
    InstalledPackage* bundle = findInstalled(member->bundleRef.name);
    if (!bundle)
      continue;
    // A member with its own uninstall pending keeps it when the bundle is only disabled, because
    // uninstall is the stronger request.
    if (bundle->state == ACTION_DISABLE && member->state != ACTION_UNINSTALL)
      member->state = ACTION_DISABLE;
    else if (bundle->state == ACTION_UNINSTALL)
      member->state = ACTION_UNINSTALL;
    else if (bundle->state == ACTION_ENABLE && member->disabled)
      member->state = ACTION_ENABLE;
  }
  // Rescues come before the conflict pass so that a package enabled here to meet a dependency is
  // also checked for conflicts.
  for (InstalledPackage* package : installed_)
    if (package->willBeEnabled())
      keepDependencies(*package, report, installed_.size());
  // The condition is asked afresh for each package, so one that an earlier package has just pushed
  // out no longer pushes out others. Database order thus decides between two packages that refuse
  // each other.
  for (InstalledPackage* package : installed_)
    if (package->willBeEnabled())
      checkConflicts(*package, report);
  // Each package changes at most twice (to disable, then to uninstall), so this ends.
  while (spreadRemovals()) {
  }
  settleBundles();

  bool anyEnabled = false;
  for (const InstalledPackage* package : installed_)
    anyEnabled = anyEnabled || package->willBeEnabled();
  // An empty installed set is not an error: it falls through and gives two empty lists.
  if (!anyEnabled && !installed_.empty()) {
    // The refused plan is wiped so that a later schedule does not start from its leftovers.
    for (InstalledPackage* package : installed_)
      package->state = ACTION_NONE;
    if (report)
      error("can not uninstall or disable all packages");
    return false;
  }
  // Removals are listed in reverse database order, whereas enables get their order from
  // orderPackages.
  for (unsigned i = installed_.size(); i > 0; --i) {
    InstalledPackage* package = installed_[i - 1];
    if (package->state == ACTION_UNINSTALL || package->state == ACTION_DISABLE)
      removals.push_back(package);
  }
  vector<Package*> ordered;
  for (InstalledPackage* package : installed_)
    if (package->state == ACTION_ENABLE)
      ordered.push_back(package);
  orderPackages(ordered, false, false);
  for (Package* package : ordered)
    enables.push_back(static_cast<InstalledPackage*>(package));
  return true;
}
