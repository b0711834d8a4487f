// The package description that every package path shares: what the descriptive parts of a
// package file say (header, texts, entry lists, bundle members). The relations between packages
// and the install decisions build on it elsewhere.
#pragma once

#include "runtime/String.h"
#include "runtime/Vector.h"

#include <cstdint>

// One entry of a depends, provides, conflicts or bundle-member list.
struct PackageEntry {
  string name;
  uint32_t minVersion = 0;  // 0: no lower bound
  uint32_t maxVersion = 0;  // 0: no upper bound
  int32_t preference = 0;   // used by provides entries
};

class Package {
 public:
  Package() = default;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  virtual ~Package();

  // name + "-" + the version as text.
  string nameVersion() const;

  string name;
  uint32_t version = 0;  // packed: major, minor, kind letter, build
  uint32_t buildTime = 0;
  uint32_t headerFlags = 0;  // bit 0: boot image; bit 1: database keeps only the enabled state
  string textA;
  string description;
  string architecture;
  string note;
  bool opaque = false;
  vector<PackageEntry> depends;
  vector<PackageEntry> provides;
  vector<PackageEntry> conflicts;
  bool isBundle = false;
  // Members of a bundle read from a package file; owned.
  vector<Package*> members;
};

// A package read from a file on disk.
class PackageFile : public Package {
 public:
  string path;
  string pathCopy;
  uint64_t totalSize = 0;
  bool newForm = false;
};
