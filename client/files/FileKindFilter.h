// The file list's base filter for one kind: a file of that type, or a directory that holds one,
// directly or further down. Which directories hold one is worked out in one bottom-up pass over
// the files (each file of the kind marks its ancestors, stopping at one already marked), redone
// after the file list changed. A cycle in parentID ends the pass at the first directory met
// again, so broken server data hides directories instead of looping. The pass and the filter ask
// "is this directory marked?" once per file, so the marks are an open-addressing hash of the ids;
// the ordered set is made from it only when asked for.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/filter/ObjectFilter.h"
#include "runtime/Set.h"
#include "runtime/Vector.h"

class FileKindFilter final : public RefCountedAs<IObjectFilter> {
 public:
  FileKindFilter(IEnum* files, uint32_t kind);

  bool matches(BaseObject const* object) override;
  // The directories that hold a file of the kind (a new pass when the list changed).
  set<uint32_t> const& keptDirectories();
  // Whether the directories kept differ from those at the previous call (a new pass first when
  // the list changed): a list over the filter must then look at its directories again, since it
  // only looks at the objects that changed.
  [[nodiscard]] bool refresh();

 private:
  ~FileKindFilter() override = default;
  void rebuild();
  [[nodiscard]] bool isKept(uint32_t id) const;
  void keep(uint32_t id);

  ref_ptr<IEnum> files_;
  uint32_t kind_;
  ref_ptr<IBase> subscription_;
  // The marked ids, noId in the free slots; a power of two long, at most half full.
  vector<uint32_t> slots_;
  uint32_t keptCount_ = 0;
  set<uint32_t> kept_;
  bool keptSorted_ = false;
  vector<uint32_t> reported_;
  bool stale_ = true;
};
