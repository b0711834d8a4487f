// The undo and redo marks of history actions.
#include "common/types/HistoryAction.h"

#include "common/object/ToolkitFakes.h"

namespace {

// Made once and kept for the program: table flag cells compare marks by identity.
FlagLetter* historyMark(bool redo) {
  static FlagLetter* const undoable = [] {
    FlagLetter* mark = createFlagLetter('U', "undoable", 0);
    mark->addRef();
    return mark;
  }();
  static FlagLetter* const redoable = [] {
    FlagLetter* mark = createFlagLetter('R', "redoable", 0);
    mark->addRef();
    return mark;
  }();
  return redo ? redoable : undoable;
}

}  // namespace

void HistoryAction::getFlagMarks(vector<FlagLetter*>& marks) const {
  HistoryActionFields::getFlagMarks(marks);
  if (status == 0 || status == 1)
    marks.push_back(historyMark(status == 1));
}
