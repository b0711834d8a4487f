// The session field cells, the icon cell, the notes-and-flags cell, and the tooltip registry.
#include "gui/table/ObjectColumnValues.h"

#include "base/Dependee.h"
#include "common/convert/text/TimeText.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/control/Control.h"
#include "gui/draw/DC.h"
#include "gui/window/Tooltip.h"
#include "platform/WinResource.h"

namespace object_columns {

// Indexed by kind and zero-initialized, so a kind nobody registered reads as null.
ObjectTooltipFunction registered[uint32_t(ObjectTooltipKind::count)] = {};

// The "info" marker's image and width.
constexpr uint32_t infoImageId = 2105;
constexpr int infoMarkWidth = 12;

}  // namespace object_columns

using namespace object_columns;

// A later registration for the same kind replaces the earlier one, and a null function removes it.
// A kind at or past count is ignored, which keeps the index inside the array.
void registerObjectTooltip(ObjectTooltipKind kind, ObjectTooltipFunction function) {
  if (kind < ObjectTooltipKind::count)
    registered[uint32_t(kind)] = function;
}

// Null means either an unregistered kind or one out of range, so callers need just one check.
ObjectTooltipFunction objectTooltip(ObjectTooltipKind kind) {
  return kind < ObjectTooltipKind::count ? registered[uint32_t(kind)] : nullptr;
}

SessionFieldColumnValue::SessionFieldColumnValue(bool leftAligned, bool optional, MemberAccess field,
                                                 IConvertor* convertor, IConvertor* fullConvertor,
                                                 Session* session, ObjectTooltipKind tooltipKind)
    : FieldColumnValue(leftAligned, field, convertor, fullConvertor),
      optional_(optional),
      session_(session),
      tooltipKind_(tooltipKind) {}

int SessionFieldColumnValue::paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) {
  // A cell that is not shown reports a width of 0, the same as an empty text.
  return shown(row) ? FieldColumnValue::paint(dc, row, rowIndex, cell) : 0;
}

void SessionFieldColumnValue::printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) {
  if (shown(row))
    FieldColumnValue::printPaint(cr, row, rowIndex, cell);
}

IWindow* SessionFieldColumnValue::tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p,
                                          Rect const& cell) {
  // An empty optional cell describes nothing: its full text would be the placeholder of a
  // missing value ("XX:XX:XX:XX:XX:XX - unknown").
  if (!shown(row))
    return nullptr;
  // Looked up at each call and not stored in the column, so a function registered after the column
  // was made still takes effect. When it returns null, the default text tooltip answers.
  if (ObjectTooltipFunction own = objectTooltip(tooltipKind_)) {
    if (IWindow* window = own(owner, fieldOf(field_, row), session_.get()))
      return window;
  }
  return FieldColumnValue::tooltip(owner, dc, row, p, cell);
}

string SessionFieldColumnValue::text(BaseObject* row) {
  return shown(row) ? FieldColumnValue::text(row) : string();
}

int IconColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  uintptr_t icon = rows_->getIcon(row);
  // The icon is drawn 16 pixels wide and not scaled down, so a cell of 15 or less stays empty.
  if (!icon || cell.width() <= 15)
    return 0;
  DrawIconEx(dc->getHandle(), cell.left, cell.top, HICON(icon), 16, 16, 0, nullptr, DI_NORMAL);
  return 16;
}

bool IconColumnValue::less(BaseObject* a, BaseObject* b) {
  // Orders by the row's text color, not by its icon. The cast makes the comparison signed:
  // 0x80000000 becomes negative and orders before 0, where an unsigned comparison would put it
  // last.
  return int32_t(rows_->getTextColor(a).value) < int32_t(rows_->getTextColor(b).value);
}

IDependee* IconColumnValue::changeEvent() {
  return nullDependee();
}

// The extra reference is not released here, so the marker outlives the columns that hold it.
// Sharing one object also matters for less, which compares marks by address.
FlagIcon* infoFlagIcon() {
  // One for the program; a failed image load still gives a marker with its name.
  static FlagIcon* info = [] {
    FlagIcon* made = createFlagIcon(programImage(infoImageId), infoMarkWidth, "info");
    made->addRef();
    return made;
  }();
  return info;
}

NotesFlagsColumnValue::NotesFlagsColumnValue(Session* session, IEnum* collection, NoteClassifier* notes)
    : ColumnValue(true),
      session_(session),
      collection_(collection),
      notes_(notes),
      infoMark_(infoFlagIcon()) {
  // The classifier may be null; the column then shows the letters' marks alone.
  if (notes_)
    group_ = notes_->group(collection);
}

// Appends to marks without clearing it, so callers pass an empty vector. The letters come first
// and the info marker last; drawing, tooltip and sorting all rely on this one order. The pointers
// are not counted: the letters' marks are held by the map behind markOf, the info marker by this
// object.
void NotesFlagsColumnValue::collectMarks(BaseObject* row, vector<IFlagMark*>& marks) {
  vector<FlagLetter*> letters;
  row->getFlagMarks(letters);
  for (FlagLetter* letter : letters)
    marks.push_back(markOf(letter));
  if (notes_ && notes_->hasNotes(row->getId()))
    marks.push_back(infoMark_.get());
}

int NotesFlagsColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  vector<IFlagMark*> marks;
  collectMarks(row, marks);
  int x = cell.left;
  // Stops at the first mark that would start at or past the right edge; the marks after it are not
  // drawn.
  for (uint32_t i = 0; i < marks.size() && x < cell.right; ++i) {
    dc->setTextColor(marks[i]->getColor());
    x += marks[i]->paint(dc, Rect(x, cell.top, cell.right, cell.bottom));
  }
  return x - cell.left;
}

string NotesFlagsColumnValue::notesText(uint32_t objectId) {
  if (!notes_)
    return string();
  // The session may be null as well as its configuration, and both cases end in the stored time.
  Config* config = session_ ? session_->getConfig() : nullptr;
  string out;
  // One line per note, made of the time added, " - " and the name, with line breaks only between
  // notes.
  for (Note* note : notes_->notesOf(objectId)) {
    if (!out.empty())
      out += "\r\n";
    // Without a configuration (disconnected) the time is shown as it is stored, in full.
    out += config ? formatDateTime(config->toServerLocalTime(note->timeAdded), config->getServerLocalTime())
                  : formatDateTime(note->timeAdded, 0);
    out += " - ";
    out += note->name();
  }
  return out;
}

string NotesFlagsColumnValue::tooltipText(BaseObject* row) {
  vector<IFlagMark*> marks;
  collectMarks(row, marks);
  string out;
  for (IFlagMark* mark : marks) {
    // The info marker is recognized by identity and replaced by the notes themselves, so its own
    // text does not appear in the tooltip.
    string t = mark == infoMark_.get() ? notesText(row->getId()) : mark->getText();
    // Skipped before the line break is added, so a mark without text leaves no blank line.
    if (t.empty())
      continue;
    if (!out.empty())
      out += "\r\n";
    out += t;
  }
  return out;
}

IWindow* NotesFlagsColumnValue::tooltip(IWindow*, DC*, BaseObject* row, Point, Rect const&) {
  string t = tooltipText(row);
  return t.empty() ? nullptr : createTooltipWindow(t);
}

// Uses the letters only: the info marker and the notes are left out, and the parts are joined with
// ", " where the tooltip uses line breaks.
string NotesFlagsColumnValue::text(BaseObject* row) {
  vector<FlagLetter*> letters;
  row->getFlagMarks(letters);
  string out;
  for (FlagLetter* letter : letters) {
    string t = markOf(letter)->getText();
    if (t.empty())
      continue;
    if (!out.empty())
      out += ", ";
    out += t;
  }
  return out;
}

// Compares mark by mark by address, so the order is stable within a run but carries no meaning. As
// the info marker comes last, a row with notes orders after a row with the same letters and no
// notes: one mark against two gives 1 < 2.
bool NotesFlagsColumnValue::less(BaseObject* a, BaseObject* b) {
  vector<IFlagMark*> first;
  vector<IFlagMark*> second;
  collectMarks(a, first);
  collectMarks(b, second);
  for (uint32_t i = 0; i < first.size() && i < second.size(); ++i) {
    if (first[i] != second[i])
      return uintptr_t(first[i]) < uintptr_t(second[i]);
  }
  return first.size() < second.size();
}
