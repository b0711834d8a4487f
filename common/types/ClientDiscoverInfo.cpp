// The scan entry's flag marks.
#include "common/types/ClientDiscoverInfo.h"

FlagLetter* discoverScanningFlag() {
  static FlagLetter* scanning = [] {
    FlagLetter* made = createFlagLetter(0, "scanning", 0);
    // The static is a plain pointer that holds no reference itself, so this one, never released
    // here, keeps the mark alive for later callers.
    made->addRef();
    return made;
  }();
  return scanning;
}

FlagLetter* discoverDynamicFlag() {
  static FlagLetter* dynamic = [] {
    FlagLetter* made = createFlagLetter('D', "dynamic", 0);
    made->addRef();
    return made;
  }();
  return dynamic;
}

void ClientDiscoverInfo::getFlagMarks(vector<FlagLetter*>& marks) const {
  DiscoverInfo::getFlagMarks(marks);
  // The two tests are independent: a single-time entry under scan gets both marks, scanning first.
  if (scanning)
    marks.push_back(discoverScanningFlag());
  if (singleTime)
    marks.push_back(discoverDynamicFlag());
}
