// The column values of object lists that need more than a field and a convertor: a field shown
// through a session's convertors with a tooltip describing what lies behind it, the row's icon,
// and the row's flag marks followed by the "info" marker of its notes.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/notes/NoteClassifier.h"
#include "common/notes/NoteGroup.h"
#include "gui/draw/FlagMarks.h"
#include "gui/table/ColumnValues.h"
#include "gui/table/ObjectTooltips.h"

class Session;

// A field through a convertor, with the session's tooltip of its kind; an optional one leaves the
// cell empty while the field holds no value. Holds the session.
class SessionFieldColumnValue final : public FieldColumnValue {
 public:
  SessionFieldColumnValue(bool leftAligned, bool optional, MemberAccess field, IConvertor* convertor,
                          IConvertor* fullConvertor, Session* session, ObjectTooltipKind tooltipKind);

  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) override;
  // The registered tooltip of the kind when it answers one, else the default text tooltip; none
  // for an empty optional cell.
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string text(BaseObject* row) override;

  bool optional() const { return optional_; }
  ObjectTooltipKind tooltipKind() const { return tooltipKind_; }

 private:
  bool shown(BaseObject* row) const { return !optional_ || convertor_->isSet(fieldOf(field_, row)); }

  bool optional_;
  ref_ptr<Session> session_;
  ObjectTooltipKind tooltipKind_;
};

// The row's icon, as its enumeration gives it; sorting groups rows by their text colour.
class IconColumnValue final : public ColumnValue {
 public:
  explicit IconColumnValue(IEnum* rows) : ColumnValue(true), rows_(rows) {}
  // The icon at the cell's top left; nothing without an icon or in a cell of 15 pixels or less.
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  IWindow* tooltip(IWindow*, DC*, BaseObject*, Point, Rect const&) override { return nullptr; }
  string text(BaseObject*) override { return string(); }
  string fullText(BaseObject*) override { return string(); }
  // The text colours compared as signed 32-bit numbers.
  bool less(BaseObject* a, BaseObject* b) override;
  IDependee* changeEvent() override;

 private:
  ref_ptr<IEnum> rows_;
};

// The program's one "info" marker of rows with notes, made on first use.
FlagIcon* infoFlagIcon();

// The row's own flag marks, then the "info" marker when notes are attached to it. Its text holds
// the marks' texts only, never the notes; the tooltip lists the notes with the server's dates.
class NotesFlagsColumnValue final : public ColumnValue {
 public:
  // The notes come from the index; its group of the collection tells when they change.
  NotesFlagsColumnValue(Session* session, IEnum* collection, NoteClassifier* notes);

  // The row's marks: its own flag marks, then the info marker when it has notes.
  void collectMarks(BaseObject* row, vector<IFlagMark*>& marks);

  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  // The marks' texts, the info marker's being the notes, one per line; none when all are empty.
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  // The non-empty texts of the row's own marks joined with ", ".
  string text(BaseObject* row) override;
  string fullText(BaseObject*) override { return string(); }
  // Mark by mark by identity; a prefix orders first.
  bool less(BaseObject* a, BaseObject* b) override;
  // Fires when a note of the collection's objects changes.
  IDependee* changeEvent() override { return group_.get(); }

  // The tooltip's text: per note "<server-local date> - <text>", lines joined with CR LF.
  string notesText(uint32_t objectId);
  string tooltipText(BaseObject* row);

 private:
  ref_ptr<Session> session_;
  ref_ptr<IEnum> collection_;
  ref_ptr<NoteClassifier> notes_;
  ref_ptr<NoteGroup> group_;
  ref_ptr<FlagIcon> infoMark_;
};
