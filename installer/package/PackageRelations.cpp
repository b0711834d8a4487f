// The package relations (see PackageRelations.h).
#include "installer/package/PackageRelations.h"

#include "base/Version.h"

namespace {

const Package* findMember(const Package& package, const string& name) {
  for (const Package* member : package.members)
    if (member->name == name)
      return member;
  return nullptr;
}

// The first provides entry of the package that carries the name, or null.
const PackageEntry* findProvides(const Package& package, const string& name) {
  for (const PackageEntry& entry : package.provides)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

// Direct means without looking into bundle members; dependsOn adds those.
bool dependsDirectly(const Package& a, const Package& b) {
  for (const PackageEntry& entry : a.depends)
    if (satisfies(b, entry) || providesFor(b, entry))
      return true;
  return false;
}

// Compares instead of subtracting, so large unsigned values cannot wrap. Build time counts only
// between equal versions: version 5 built at 100 is newer than version 4 built at 200.
int compareSameName(const Package& a, const Package& b) {
  if (a.version != b.version)
    return a.version > b.version ? 1 : -1;
  if (a.buildTime != b.buildTime)
    return a.buildTime > b.buildTime ? 1 : -1;
  return 0;
}

}  // namespace

bool isPlaceholder(const Package& package) {
  return package.version == 0xFFFFFFFFu && package.buildTime == 0xFFFFFFFFu;
}

string entryText(const PackageEntry& entry) {
  string text(entry.name);
  if (entry.minVersion != 0) {
    text += "-";
    text += versionToString(entry.minVersion);
  }
  return text;
}

bool entriesOverlap(const PackageEntry& a, const PackageEntry& b) {
  if (a.name != b.name)
    return false;
  // The bounds are inclusive and 0 means unset. A minimum of 5 against a maximum of 4 does not
  // meet, while 5 against 5 does.
  if (a.minVersion != 0 && b.maxVersion != 0 && b.maxVersion < a.minVersion)
    return false;
  if (a.maxVersion != 0 && b.minVersion != 0 && a.maxVersion < b.minVersion)
    return false;
  return true;
}

// An unset minimum of 0 passes by itself, but an unset maximum of 0 needs its own test, or it
// would shut out versions above 0.
bool satisfies(const Package& package, const PackageEntry& entry) {
  return package.name == entry.name && package.version >= entry.minVersion &&
         (entry.maxVersion == 0 || entry.maxVersion >= package.version);
}

bool providesFor(const Package& package, const PackageEntry& entry) {
  for (const PackageEntry& provided : package.provides)
    if (entriesOverlap(provided, entry))
      return true;
  return false;
}

bool isRelated(const Package& package, const string& name) {
  return package.name == name || findMember(package, name) != nullptr;
}

bool hasDependencyOn(const Package& package, const PackageEntry& entry) {
  for (const PackageEntry& depends : package.depends)
    if (depends.name == entry.name)
      return true;
  return false;
}

// Recurses through the members of both sides, so any pair of a member of a and a member of b can
// establish the dependency.
bool dependsOn(const Package& a, const Package& b) {
  if (dependsDirectly(a, b))
    return true;
  for (const Package* member : b.members)
    if (dependsOn(a, *member))
      return true;
  for (const Package* member : a.members)
    if (dependsOn(*member, b))
      return true;
  return false;
}

// Callers that care about either direction must ask twice, as PackageManager::checkConflicts does.
// An explicit conflicts entry met by b's own name and version is tried before the provides rules,
// so no preference can override it.
bool conflictsWith(const Package& a, const Package& b) {
  if (isPlaceholder(a) || isPlaceholder(b))
    return false;
  for (const PackageEntry& entry : a.conflicts)
    if (satisfies(b, entry))
      return true;
  // b stands in for a: only a negative preference lets them live side by side.
  if (const PackageEntry* provided = findProvides(b, a.name))
    return provided->preference >= 0;
  // Both stand in for the same thing: the stronger preference pushes the other out.
  for (const PackageEntry& provided : a.provides) {
    // This returns even when the answer is false, so a negative preference here also skips the
    // remaining rules, including conflicts entries that b merely provides for.
    if (provided.name == b.name)
      return provided.preference >= 0;
    // If a has preference 2 and b has 1 for a shared name, this rule lets a push out b but not the
    // reverse; with equal preferences neither pushes.
    if (const PackageEntry* other = findProvides(b, provided.name))
      return provided.preference > other->preference;
  }
  for (const PackageEntry& entry : a.conflicts)
    if (providesFor(b, entry))
      return true;
  // A bundle that already carries a package of a's name stands in its way.
  if (findMember(b, a.name))
    return true;
  for (const Package* member : a.members)
    if (conflictsWith(*member, b))
      return true;
  return false;
}

int compareVersions(const Package& a, const Package& b) {
  if (a.name == b.name)
    return compareSameName(a, b);
  // The member stands in for its bundle, so the bundle's own version is not used.
  if (const Package* member = findMember(a, b.name))
    return compareSameName(*member, b);
  // The call compares b's member with a, the reverse of what was asked, hence the sign change.
  if (const Package* member = findMember(b, a.name))
    return -compareSameName(*member, a);
  // An answer of 0 can therefore also mean that the two packages have nothing to compare.
  return 0;
}
