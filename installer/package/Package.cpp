// Package: owns its bundle members.
#include "installer/package/Package.h"

#include "base/Version.h"

Package::~Package() {
  // Members are deleted through the virtual destructor, so a bundle nested in a bundle frees its
  // own too.
  for (Package* member : members)
    delete member;
}

string Package::nameVersion() const {
  string text(name);
  text += "-";
  text += versionToString(version);
  return text;
}
