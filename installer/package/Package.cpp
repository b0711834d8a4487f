// Package: owns its bundle members.
#include "installer/package/Package.h"

Package::~Package() {
  for (Package* member : members)
    delete member;
}
