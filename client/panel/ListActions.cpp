// The list panel's actions as data.
#include "client/panel/ListActions.h"

#include "platform/WinUser.h"

namespace listactions {

namespace {

// NoCopyPaste overrides the other bits. Both the buttons and the keys ask here, so the two lists
// agree on whether "Copy" and "Paste" exist.
bool copyPaste(uint32_t features, bool hasCollection) {
  return (features & CanAdd) && (features & CanRemove) && !(features & NoCopyPaste) && hasCollection;
}

}  // namespace

// The default features with a collection give 100, 101, 102, 103, 107, 109: the notes separator
// follows four buttons, and no enable group appears. With CanEnable alone the list starts at 105,
// without a separator.
vector<Button> buttons(uint32_t features, bool hasCollection) {
  vector<Button> out;
  if (features & CanAdd)
    out.push_back({AddCommand, "Add", 2003, 2020, false});
  if (features & CanRemove)
    out.push_back({RemoveCommand, "Remove", 2004, 2021, true});
  if (copyPaste(features, hasCollection)) {
    out.push_back({CopyCommand, "Copy", 2121, 0, true});
    out.push_back({PasteCommand, "Paste", 2122, 0, false});
  }
  if (features & CanEnable) {
    if (!out.empty())
      out.push_back({EnableSeparator, "", 0, 0, false});
    out.push_back({EnableCommand, "Enable", 2005, 2022, true});
    out.push_back({DisableCommand, "Disable", 2006, 2023, true});
  }
  if (features & HasNotes) {
    if (!out.empty())
      out.push_back({NotesSeparator, "", 0, 0, false});
    out.push_back({NotesCommand, "Notes", 2007, 2024, true});
  }
  return out;
}

vector<Key> keys(uint32_t features, bool hasCollection) {
  vector<Key> out;
  if (features & CanAdd)
    out.push_back({VK_INSERT, AddCommand, false, false});
  if (features & CanRemove) {
    // Delete and Ctrl+R lead to the same command, but only Delete carries the always-ask mark.
    out.push_back({VK_DELETE, RemoveCommand, false, true});
    out.push_back({'R', RemoveCommand, true, false});
  }
  if (copyPaste(features, hasCollection)) {
    out.push_back({'C', CopyCommand, true, false});
    out.push_back({'V', PasteCommand, true, false});
  }
  if (features & CanEnable) {
    // The plus and minus of the numeric keypad act without Ctrl; the letters for the same commands
    // need it.
    out.push_back({VK_ADD, EnableCommand, false, false});
    out.push_back({'E', EnableCommand, true, false});
    out.push_back({VK_SUBTRACT, DisableCommand, false, false});
    out.push_back({'D', DisableCommand, true, false});
  }
  if (features & HasNotes)
    out.push_back({'N', NotesCommand, false, false});
  return out;
}

vector<int> rowMenu(uint32_t features, bool hasRowObject, bool rowEnabled) {
  vector<int> out;
  if (hasRowObject && (features & HasNotes))
    out.push_back(NotesCommand);
  if (features & CanAdd)
    out.push_back(AddCommand);
  // Below the rows there is no object to act on, so the menu holds at most "Add".
  if (!hasRowObject)
    return out;
  if (features & CanOpen)
    out.push_back(SettingsCommand);
  if (features & CanRemove)
    out.push_back(RemoveCommand);
  // Only the change that would have an effect on this row is offered.
  if (features & CanEnable)
    out.push_back(rowEnabled ? DisableCommand : EnableCommand);
  return out;
}

char const* commandText(int command) {
  switch (command) {
    case AddCommand:
      return "Add";
    case RemoveCommand:
      return "Remove";
    case CopyCommand:
      return "Copy";
    case PasteCommand:
      return "Paste";
    case EnableCommand:
      return "Enable";
    case DisableCommand:
      return "Disable";
    case SettingsCommand:
      return "Settings";
    case NotesCommand:
      return "Notes";
    default:
      return "";
  }
}

int commandBitmap(int command) {
  switch (command) {
    case NotesCommand:
      return 2007;
    case AddCommand:
      return 2003;
    case SettingsCommand:
      return 2014;
    case RemoveCommand:
      return 2004;
    case EnableCommand:
      return 2005;
    case DisableCommand:
      return 2006;
    default:
      return 0;
  }
}

vector<Move> dropMoves(vector<uint32_t> const& selected, uint32_t target) {
  vector<Move> out;
  uint32_t before = target;
  // Counting down inside the condition keeps the unsigned index from wrapping, also for an empty
  // selection. Selected 3, 5, 7 on target 9 gives 7 before 9, 5 before 7, 3 before 5, so the rows
  // end as 3, 5, 7, 9. With 3, 9, 7 selected, 9 is skipped and the moves are 7 before 9 and 3
  // before 7.
  for (uint32_t i = selected.size(); i-- > 0;) {
    // Placing the target before itself is no move: the server would refuse it.
    if (selected[i] == target)
      continue;
    out.push_back({selected[i], before});
    before = selected[i];
  }
  return out;
}

}  // namespace listactions
