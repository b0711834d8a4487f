// The text cell's drawing and tooltip, and the value kinds of ColumnValues.h.
#include "gui/table/ColumnValues.h"

#include <cairo.h>

#include "base/Dependee.h"
#include "gui/draw/DC.h"
#include "gui/draw/FlagMarks.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/Tooltip.h"
#include "runtime/Map.h"
#include "runtime/Vector.h"

// Draws, prints, compares and describes table cells for several kinds of value. A plain cell goes
// from paint through the virtual text to paintText, so a kind that overrides only text changes its
// drawing, its printing and its default tooltip together. Field kinds get their text by handing
// the row's field storage to a convertor, while the flag kind turns letters into marks through one
// map shared by the whole program. The gated and joined kinds wrap other column values and forward
// to them. Where a cell is redrawn from its look key alone, the key must carry everything the
// drawing depends on.
int ColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  return paintText(dc, text(row), cell);
}

int ColumnValue::paintText(DC* dc, string const& t, Rect const& cell) {
  // A width of 0 for empty text makes paintLook with an empty key agree with the paint of an
  // optional cell that is not set.
  if (t.empty())
    return 0;
  int w = cell.width();
  if (!leftAligned_) {
    int textWidth = dc->getTextExtent(t).x;
    // Text exactly as wide as the cell takes the path below: at 50 pixels each, flush right and
    // flush left are the same position.
    if (textWidth < w) {
      dc->textOut(cell.right - textWidth, cell.top, t);
      return w;
    }
  }
  return dc->textOutEllipsized(cell.left, cell.top, t, w);
}

// Prints the text at full length, without the cut that paintText makes on screen.
void ColumnValue::printPaint(cairo_t* cr, BaseObject* row, int, Rect const& cell) {
  string t = text(row);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  double x = cell.left;
  if (!leftAligned_) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, t.c_str(), &extents);
    x = cell.right - extents.x_advance;
  }
  // Cairo places text by its baseline, so the ascent is added to the top: a cell at 100 with an
  // ascent of 9 draws at 109.
  cairo_move_to(cr, x, cell.top + font.ascent);
  cairo_show_text(cr, t.c_str());
}

IWindow* ColumnValue::tooltip(IWindow*, DC* dc, BaseObject* row, Point, Rect const& cell) {
  string t = text(row);
  string full = fullText(row);
  // Measured at each call, so the answer follows the current column width. A 40 pixel text in a 40
  // pixel cell counts as fitting, and then only a different full text brings up a tooltip.
  if (cell.width() >= dc->getTextExtent(t).x && t == full)
    return nullptr;
  return createTooltipWindow(full);
}

// Falling back to the display convertor here spares fullText a null check.
FieldColumnValue::FieldColumnValue(bool leftAligned, MemberAccess field, IConvertor* convertor,
                                   IConvertor* fullConvertor, FieldTooltip tooltipFunction,
                                   void* tooltipArgument)
    : ColumnValue(leftAligned),
      field_(field),
      convertor_(convertor),
      fullConvertor_(fullConvertor ? fullConvertor : convertor),
      tooltipFunction_(tooltipFunction),
      tooltipArgument_(tooltipArgument) {}

IWindow* FieldColumnValue::tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) {
  if (tooltipFunction_) {
    if (IWindow* own = tooltipFunction_(owner, fieldOf(field_, row), tooltipArgument_))
      return own;
  }
  return ColumnValue::tooltip(owner, dc, row, p, cell);
}

string FieldColumnValue::text(BaseObject* row) {
  return convertor_->toString(fieldOf(field_, row));
}

string FieldColumnValue::fullText(BaseObject* row) {
  return fullConvertor_->toString(fieldOf(field_, row));
}

bool FieldColumnValue::lookKey(BaseObject* row, int, string& key) {
  // The call is virtual: a derived kind that empties the text for some rows gets an empty key for
  // them, and paintLook then draws nothing.
  key = text(row);
  return true;
}

bool FieldColumnValue::less(BaseObject* a, BaseObject* b) {
  return convertor_->compare(fieldOf(field_, a), fieldOf(field_, b));
}

IDependee* FieldColumnValue::changeEvent() {
  return convertor_->changeEvent();
}

int OptionalFieldColumnValue::paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) {
  return isSet(row) ? FieldColumnValue::paint(dc, row, rowIndex, cell) : 0;
}

void OptionalFieldColumnValue::printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) {
  if (isSet(row))
    FieldColumnValue::printPaint(cr, row, rowIndex, cell);
}

string OptionalFieldColumnValue::text(BaseObject* row) {
  return isSet(row) ? FieldColumnValue::text(row) : string();
}

// Letters are shared objects that live as long as the program, so their marks are kept too.
namespace {

// Made on first use and never deleted, so no static destructor releases the marks while the
// program exits.
map<FlagLetter*, ref_ptr<IFlagMark>>* flagMarks() {
  static map<FlagLetter*, ref_ptr<IFlagMark>>* marks = new map<FlagLetter*, ref_ptr<IFlagMark>>;
  return marks;
}

}  // namespace

// Replacing an entry drops the map's reference to the earlier mark, so a pointer that markOf
// returned before may no longer be valid. Bind a letter before its mark is first used.
void bindFlagMark(FlagLetter* letter, IFlagMark* mark) {
  (*flagMarks())[letter] = mark;
}

IFlagMark* markOf(FlagLetter* letter) {
  map<FlagLetter*, ref_ptr<IFlagMark>>* marks = flagMarks();
  auto found = marks->find(letter);
  if (found != marks->end())
    return found->value.get();
  ref_ptr<IFlagMark> mark = createFlagLetterMark(letter);
  (*marks)[letter] = mark;
  // The map holds its own reference by now, so the plain pointer outlives the local one.
  return mark.get();
}

int FlagsColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  vector<FlagLetter*> letters;
  source_->getFlagMarks(row, letters);
  int x = cell.left;
  // Each mark gets the rest of the cell and reports the width it used. In a cell from 10 to 40
  // with marks of 12, they start at 10, 22 and 34; a fourth would start at 46 and is skipped.
  for (uint32_t i = 0; i < letters.size() && x < cell.right; ++i) {
    IFlagMark* mark = markOf(letters[i]);
    dc->setTextColor(mark->getColor());
    x += mark->paint(dc, Rect(x, cell.top, cell.right, cell.bottom));
  }
  return x - cell.left;
}

IWindow* FlagsColumnValue::tooltip(IWindow*, DC*, BaseObject* row, Point, Rect const&) {
  vector<FlagLetter*> letters;
  source_->getFlagMarks(row, letters);
  string joined;
  for (FlagLetter* letter : letters) {
    string t = markOf(letter)->getText();
    if (t.empty())
      continue;
    if (!joined.empty())
      joined += ", ";
    joined += t;
  }
  return joined.empty() ? nullptr : createTooltipWindow(joined);
}

bool FlagsColumnValue::less(BaseObject* a, BaseObject* b) {
  vector<FlagLetter*> first;
  vector<FlagLetter*> second;
  source_->getFlagMarks(a, first);
  source_->getFlagMarks(b, second);
  // The first differing position decides. std::less gives a total order even for pointers to
  // unrelated objects, which plain < does not promise. Equal lists give false both ways, as
  // sorting requires.
  for (uint32_t i = 0; i < first.size() && i < second.size(); ++i) {
    if (first[i] != second[i])
      return std::less<FlagLetter*>()(first[i], second[i]);
  }
  return first.size() < second.size();
}

bool FlagsColumnValue::lookKey(BaseObject* row, int, string& key) {
  vector<FlagLetter*> letters;
  source_->getFlagMarks(row, letters);
  key.clear();
  // The pointers' raw bytes are the key, so it may contain zero bytes and must be compared by
  // length, not as a C string. Two letters with 8-byte pointers give 16 bytes.
  for (FlagLetter* letter : letters)
    key.append(reinterpret_cast<char const*>(&letter), unsigned(sizeof letter));
  return true;
}

IDependee* FlagsColumnValue::changeEvent() {
  return nullDependee();
}

BarColumnValue::BarColumnValue(MemberAccess field, IConvertor* convertor, int addend, uint32_t maximum)
    : ColumnValue(false), field_(field), convertor_(convertor), addend_(addend), maximum_(maximum) {
  pen_ = createSolidPen(Color(COLOR_WINDOWTEXT));
  fill_ = createSolidBrush(fillColor);
}

int BarColumnValue::barWidth(int areaWidth, uint32_t raw, int addend, uint32_t maximum) {
  if (maximum == 0 || areaWidth <= 0)
    return 0;
  // Widened before adding, so a large raw value cannot wrap and a negative addend can bring the
  // sum below zero, which gives no bar.
  int64_t v = int64_t(raw) + addend;
  if (v <= 0)
    return 0;
  if (v > int64_t(maximum))
    v = maximum;
  int64_t w = int64_t(areaWidth) * v / int64_t(maximum);
  // With an area of 200 and a maximum of 100, raw 30 and addend 20 give 200 * 50 / 100 = 100
  // pixels. A value of 1 of 1000 in the same area divides down to 0 and is raised to 2.
  return w <= 1 ? 2 : int(w);
}

int BarColumnValue::paint(DC* dc, BaseObject* row, int, Rect const& cell) {
  if (cell.width() <= 5)
    return 0;
  // The number is right-aligned in a space as wide as "100", so the bars of all rows start at the
  // same x. With the cell at 10, that space 20 wide and a text of 6, the text starts at 24 and the
  // bar at 31.
  int w100 = dc->getTextExtent("100").x;
  Rect area(cell.left + w100 + 1, cell.top + 1, cell.right, cell.bottom - 1);
  string t = text(row);
  dc->textOut(cell.left + w100 - dc->getTextExtent(t).x, cell.top, t);
  // The bar reads the field directly, not through the convertor, so the accessor must lead to a
  // uint32_t.
  uint32_t raw = *static_cast<uint32_t const*>(fieldOf(field_, row));
  // A cell too narrow for the number's space gives an area width of 0 or less, for which barWidth
  // returns 0.
  int width = barWidth(area.width(), raw, addend_, maximum_);
  if (width > 0)
    dc->fillRect(Rect(area.left, area.top, area.left + width, area.bottom), fill_);
  return cell.width();
}

IWindow* BarColumnValue::tooltip(IWindow*, DC*, BaseObject* row, Point, Rect const&) {
  return createTooltipWindow(text(row));
}

string BarColumnValue::text(BaseObject* row) {
  return convertor_->toString(fieldOf(field_, row));
}

bool BarColumnValue::less(BaseObject* a, BaseObject* b) {
  return *static_cast<uint32_t const*>(fieldOf(field_, a)) <
         *static_cast<uint32_t const*>(fieldOf(field_, b));
}

IDependee* BarColumnValue::changeEvent() {
  return nullDependee();
}

string SortModeButton::label(int rowIndex) const {
  // Read through the pointer at each call, so a mode switch shows at the next paint; the bool must
  // outlive this object.
  return *strictOrder_ ? to_string(rowIndex + 1) : string("...");
}

bool SortModeButton::lookKey(BaseObject*, int rowIndex, string& key) {
  // In strict ordering a row that moves gets a new key, because the label depends on its position:
  // index 4 gives "5".
  key = label(rowIndex);
  return true;
}

int SortModeButton::paint(DC* dc, BaseObject*, int rowIndex, Rect const& cell) {
  string t = label(rowIndex);
  int textWidth = dc->getTextExtent(t).x;
  if (textWidth < cell.width()) {
    dc->textOut(cell.right - textWidth, cell.top, t);
    return cell.width();
  }
  dc->textOut(cell.left, cell.top, t);
  // Text that does not fit is not cut here, so the width returned can exceed the cell's.
  return textWidth;
}

IWindow* SortModeButton::tooltip(IWindow*, DC*, BaseObject*, Point, Rect const&) {
  return createTooltipWindow(*strictOrder_ ? "strict ordering mode" : "sorting mode");
}

IDependee* SortModeButton::changeEvent() {
  return nullDependee();
}

int GatedColumnValue::paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) {
  return gateOpen(row) ? inner_->paint(dc, row, rowIndex, cell) : 0;
}

void GatedColumnValue::printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) {
  if (gateOpen(row))
    inner_->printPaint(cr, row, rowIndex, cell);
}

IWindow* GatedColumnValue::tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) {
  return gateOpen(row) ? inner_->tooltip(owner, dc, row, p, cell) : nullptr;
}

string GatedColumnValue::text(BaseObject* row) {
  return gateOpen(row) ? inner_->text(row) : string();
}

bool GatedColumnValue::less(BaseObject* a, BaseObject* b) {
  if (!gateOpen(a) || !gateOpen(b))
    return std::less<BaseObject*>()(a, b);
  return inner_->less(a, b);
}

JoinedColumnValue::JoinedColumnValue(IColumnValue* first, IColumnValue* second, string const& separator)
    : ColumnValue(true), first_(first), second_(second), separator_(separator) {
  // Combined once and held by this object; changeEvent hands out the pointer uncounted, so it is
  // good only while the column value lives.
  changes_ = combineDependees(first_->changeEvent(), second_->changeEvent());
}

string JoinedColumnValue::text(BaseObject* row) {
  string a = first_->text(row);
  string b = second_->text(row);
  // The separator appears only between two texts that are both present.
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  return a + separator_ + b;
}

bool JoinedColumnValue::lookKey(BaseObject* row, int, string& key) {
  key = text(row);
  return true;
}

bool JoinedColumnValue::less(BaseObject* a, BaseObject* b) {
  if (first_->less(a, b))
    return true;
  // Asking in both directions tells a tie from "orders after"; without this test the second value
  // could overrule the first.
  if (first_->less(b, a))
    return false;
  return second_->less(a, b);
}

IDependee* JoinedColumnValue::changeEvent() {
  return changes_.get();
}
