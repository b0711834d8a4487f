// The relations between packages that every install decision rests on: version ranges of
// entries, what a package satisfies or provides, dependencies, conflicts and version order.
// All of them only read the packages; bundle members are followed one level per call.
#pragma once

#include "installer/package/Package.h"

// Version and build time both 0xFFFFFFFF: a stand-in that takes part in no conflict test.
bool isPlaceholder(const Package& package);

// The name, and "-" + the minimum version as text when the entry has one.
string entryText(const PackageEntry& entry);

// Same name, and the two version ranges meet (an unset bound is open).
bool entriesOverlap(const PackageEntry& a, const PackageEntry& b);

// Same name and the package's version lies inside the entry's range.
bool satisfies(const Package& package, const PackageEntry& entry);

// One of the package's provides entries overlaps the entry.
bool providesFor(const Package& package, const PackageEntry& entry);

// The package or one of its members carries the name.
bool isRelated(const Package& package, const string& name);

// One of the package's depends entries names the entry's package, whatever the versions.
bool hasDependencyOn(const Package& package, const PackageEntry& entry);

// A depends entry of a is satisfied or provided by b, or by one of b's members, or a member of
// a depends so on b.
bool dependsOn(const Package& a, const Package& b);

// Whether a refuses to stand beside b. Not symmetric: the rules are tried in a fixed order and
// the first that applies decides (see the source).
bool conflictsWith(const Package& a, const Package& b);

// -1, 0 or 1 as a is older, as old as, or newer than b (version, then build time). Packages of
// different names compare through a bundle member that carries the other's name; without one
// the answer is 0. Antisymmetric: compareVersions(b, a) == -compareVersions(a, b).
int compareVersions(const Package& a, const Package& b);
