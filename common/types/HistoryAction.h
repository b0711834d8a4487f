// HistoryAction: one edit in the server's undo queue ("History Action"), marked in lists by
// whether it can be undone or redone.
#pragma once

#include <cstdint>

#include "common/object/gen/TypeClasses.h"

class HistoryAction : public HistoryActionFields {
 public:
  HistoryAction() = default;

  // Status 0 (can be undone) adds 'U' "undoable", status 1 (can be redone) 'R' "redoable"; any
  // other status adds no mark of its own.
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};
