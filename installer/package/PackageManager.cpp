// PackageManager: the installed set, its look-ups, the install check and the ordering of a set
// of packages. The planner and the console functions live in files of their own.
#include "installer/package/PackageManager.h"

#include "installer/package/PackageRelations.h"

// Answers questions about the installed set and filters a set of new packages. The look-ups walk
// installed_ from front to back, so its order decides which match wins, and the pointers they
// return belong to installed_. choosePackages compares versions by name, then tests architecture,
// dependencies through collectCandidates and conflicts through findConflicting, gathering the
// findings as bits. orderPackages leaves installed_ alone: it drops superseded entries of the
// given list, then inserts the others one by one where dependencies and conflicts put them.
bool PackageManager::postlogReserved = false;

PackageManager::PackageManager(ostream& out) : out_(out) {}

PackageManager::~PackageManager() {
  clearInstalled();
}

void PackageManager::clearInstalled() {
  for (InstalledPackage* package : installed_)
    delete package;
  // The manager can outlive this call, so the deleted pointers must go, or the destructor would
  // delete them again. Pointers handed out earlier by the look-ups are dangling from here on.
  installed_.clear();
}

// Disabled packages are found too; a caller that needs an active one must test the flag itself.
InstalledPackage* PackageManager::findInstalled(const string& name) const {
  for (InstalledPackage* package : installed_)
    if (package->name == name)
      return package;
  return nullptr;
}

void PackageManager::collectCandidates(const PackageEntry& entry, vector<InstalledPackage*>& out,
                                       bool includeDisabled) const {
  out.clear();
  for (InstalledPackage* package : installed_) {
    if (isPlaceholder(*package) || (package->disabled && !includeDisabled))
      continue;
    if (satisfies(*package, entry) || providesFor(*package, entry))
      out.push_back(package);
  }
}

InstalledPackage* PackageManager::findConflicting(const Package& package) const {
  for (InstalledPackage* installed : installed_)
    if (!installed->disabled && conflictsWith(*installed, package))
      return installed;
  return nullptr;
}

InstalledPackage* PackageManager::findProvider(const string& name) const {
  PackageEntry wanted;
  wanted.name = name;
  InstalledPackage* lastDisabled = nullptr;
  for (InstalledPackage* package : installed_) {
    if (package->name != name && !providesFor(*package, wanted))
      continue;
    if (!package->disabled)
      return package;
    // The search goes on after a disabled match, because an enabled one may still follow and takes
    // precedence.
    lastDisabled = package;
  }
  return lastDisabled;
}

unsigned PackageManager::choosePackages(const Package& package, unsigned flags) {
  unsigned result = 0;
  bool told = false;  // one message per package at most
  const string nameVersion = package.nameVersion();
  // A disabled package of the same name still counts as installed for this comparison.
  if (InstalledPackage* installed = findInstalled(package.name)) {
    const int order = compareVersions(package, *installed);
    if (order < 0) {
      result = CHOSEN_OLDER;
      if (!(flags & CHOOSE_DOWNGRADE)) {
        warning("omitting package %s: newer package %s is already installed", nameVersion.c_str(),
                installed->nameVersion().c_str());
        told = true;
      }
    } else if (order == 0) {
      result = CHOSEN_SAME;
      if (!(flags & CHOOSE_QUIET_SAME)) {
        warning("omitting package %s: it is already installed", nameVersion.c_str());
        told = true;
      }
    } else {
      result = CHOSEN_UPGRADE;
      // The warning is for a caller that asked for downgrades but not upgrades. With neither flag
      // the upgrade bit is set silently, and the caller's mask decides.
      if (!(flags & CHOOSE_ACCEPT_UPGRADE) && (flags & CHOOSE_DOWNGRADE)) {
        warning("omitting package %s: older package is already installed", nameVersion.c_str());
        told = true;
      }
    }
  }
  // An empty architecture fits any system.
  if (!package.architecture.empty() && package.architecture != architecture_) {
    result |= CHOSEN_UNMET;
    if (!told && !(flags & CHOOSE_QUIET_UNMET)) {
      error("can not install %s: it is not made for %s, but for %s", nameVersion.c_str(),
            architecture_.c_str(), package.architecture.c_str());
      told = true;
    }
  }
  vector<InstalledPackage*> candidates;
  for (const PackageEntry& entry : package.depends) {
    // Disabled packages are left out here, so a dependency that only a disabled package could meet
    // counts as unmet.
    collectCandidates(entry, candidates, false);
    if (!candidates.empty())
      continue;
    result |= CHOSEN_UNMET;
    if (!told && !(flags & CHOOSE_QUIET_UNMET)) {
      error("can not install %s: %s is not installed, but is required", nameVersion.c_str(),
            entryText(entry).c_str());
      told = true;
    }
    // One missing dependency settles the bit, so the remaining entries are not looked at.
    break;
  }
  // This runs even after earlier findings, so the bits add up: an older package that also
  // conflicts gives 0x02 | 0x10 = 0x12, while only the first message is printed.
  if (InstalledPackage* other = findConflicting(package)) {
    result |= CHOSEN_CONFLICT;
    if (!told && !(flags & CHOOSE_QUIET_CONFLICT))
      error("can not install %s: it conflicts with %s", nameVersion.c_str(), other->nameVersion().c_str());
  }
  return result;
}

void PackageManager::orderPackages(vector<Package*>& list, bool preferOlder, bool report) {
  // Every package is judged against the whole list as given, dropped ones included.
  vector<Package*> survivors;
  for (unsigned x = 0; x < list.size(); ++x) {
    Package& candidate = *list[x];
    bool dropped = false;
    for (unsigned y = 0; y < list.size() && !dropped; ++y) {
      if (y == x)
        continue;
      const Package& other = *list[y];
      // A relation in either direction is enough for the two to compete.
      if (!isRelated(candidate, other.name) && !isRelated(other, candidate.name))
        continue;
      int order = compareVersions(other, candidate);
      // Swapping the sign lets one test serve both modes. For related versions 1.0 and 2.0,
      // normally 1.0 sees order > 0 and is dropped; when preferring older, 2.0 is.
      if (preferOlder)
        order = -order;
      if (order > 0) {
        if (report)
          warning(preferOlder ? "omitting package %s: older package is already provided"
                              : "omitting package %s: newer package is already provided",
                  candidate.nameVersion().c_str());
        dropped = true;
      } else if (order == 0 && (!candidate.isBundle || other.isBundle)) {
        // At equal versions a bundle stays and the plain package goes, without a message.
        dropped = true;
      }
    }
    if (!dropped)
      survivors.push_back(&candidate);
  }
  vector<Package*> placed;
  for (Package* package : survivors) {
    unsigned at = 0;
    // Searching from the back finds the last package this one must follow; with none it goes to
    // the front, ahead of packages that may need it. Survivors A, B, C with C depending on A give
    // [A], [B, A], then [B, A, C].
    for (unsigned i = placed.size(); i > 0; --i) {
      if (dependsOn(*package, *placed[i - 1]) || conflictsWith(*placed[i - 1], *package)) {
        at = i;
        break;
      }
    }
    placed.insert(placed.begin() + at, package);
  }
  // Dropped packages only leave the list; they are not deleted here.
  list.swap(placed);
}
