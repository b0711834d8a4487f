// ClientDiscoverInfo: the client's scan entry. Besides the fields of "Discover Info" it shows its
// state in the lists' flag column: "scanning" while a scan of it runs and the letter D
// ("dynamic") for a single-time entry. Answers the "Discover Info" descriptor.
#pragma once

#include "common/object/ToolkitFakes.h"
#include "common/object/gen/TypeClasses.h"
#include "runtime/Vector.h"

class ClientDiscoverInfo : public DiscoverInfo {
 public:
  ClientDiscoverInfo() = default;

  // The base's marks, then "scanning" and "dynamic" as they apply.
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};

// The shared marks, made on first use and kept for the program: the table cells compare marks
// by identity. The toolkit binds "scanning" to its picture.
FlagLetter* discoverScanningFlag();
FlagLetter* discoverDynamicFlag();
