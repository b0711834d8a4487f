// Small builders of packages and entries for the relation, planner and menu tests.
#pragma once

#include "installer/package/InstalledPackage.h"

#include <initializer_list>

namespace pkgobj {

// Packed versions: 1.0, 2.0, 3.0 and 3.22 (final).
constexpr uint32_t v1 = 0x01006600;
constexpr uint32_t v2 = 0x02006600;
constexpr uint32_t v3 = 0x03006600;
constexpr uint32_t v3_22 = 0x03166600;

inline PackageEntry entry(const char* name, uint32_t minVersion = 0, uint32_t maxVersion = 0,
                          int32_t preference = 0) {
  PackageEntry e;
  e.name = name;
  e.minVersion = minVersion;
  e.maxVersion = maxVersion;
  e.preference = preference;
  return e;
}

inline vector<PackageEntry> entries(std::initializer_list<PackageEntry> list) {
  vector<PackageEntry> out;
  for (const PackageEntry& e : list)
    out.push_back(e);
  return out;
}

template <class P>
void fill(P& p, const char* name, uint32_t version, uint32_t buildTime = 1000) {
  p.name = name;
  p.version = version;
  p.buildTime = buildTime;
  p.architecture = "i386";
}

// A heap package with members, for the bundle cases; the bundle owns the members.
inline Package* member(const char* name, uint32_t version, uint32_t buildTime = 1000) {
  Package* p = new Package;
  fill(*p, name, version, buildTime);
  return p;
}

struct InstalledSpec {
  const char* name;
  uint32_t version = v1;
  vector<PackageEntry> depends = {};
  bool disabled = false;
  int state = ACTION_NONE;
  const char* bundle = "";  // the bundle it came with
  bool isBundle = false;
  vector<PackageEntry> conflicts = {};
  vector<PackageEntry> provides = {};
};

inline InstalledPackage* installed(const InstalledSpec& spec) {
  InstalledPackage* p = new InstalledPackage;
  fill(*p, spec.name, spec.version);
  p->depends = spec.depends;
  p->conflicts = spec.conflicts;
  p->provides = spec.provides;
  p->disabled = spec.disabled;
  p->state = spec.state;
  p->isBundle = spec.isBundle;
  p->bundleRef.name = spec.bundle;
  return p;
}

}  // namespace pkgobj
