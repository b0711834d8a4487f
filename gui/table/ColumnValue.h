// IColumnValue: everything a table column knows about its cells (drawing on screen and in print,
// text, tooltip, sort order, change event), and ColumnValue, the base every kind derives from,
// with the text cell's drawing and tooltip. Row objects are passed as BaseObject pointers; a kind
// that shows one field reaches it through a typed member accessor, never a byte offset.
#pragma once

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "common/object/BaseObject.h"
#include "common/object/ObjectProperty.h"
#include "gui/draw/Geometry.h"
#include "runtime/String.h"

class DC;
class IWindow;
typedef struct _cairo cairo_t;

class IColumnValue : public IBase {
 public:
  // Draws the cell; the width used.
  virtual int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) = 0;
  virtual void printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) = 0;
  // A tooltip window for the point in the cell (counted for the caller), or null.
  virtual IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) = 0;
  virtual string text(BaseObject* row) = 0;
  virtual string fullText(BaseObject* row) = 0;
  // True when a orders before b.
  virtual bool less(BaseObject* a, BaseObject* b) = 0;
  // Fires when texts may have changed; not counted for the caller.
  virtual IDependee* changeEvent() = 0;
  // The accessor of the one field shown, or null for kinds without a single field.
  virtual MemberAccess fieldAccess() = 0;
  // The cell's look as bytes that differ whenever its drawing would (a text cell's text), or
  // false when the kind cannot tell. A table keeps the keys of the cells it shows and repaints a
  // changed row's cell only when its key changed.
  virtual bool lookKey(BaseObject* row, int rowIndex, string& key) = 0;
  // Draws the cell whose look key is `key`, as paint would; the width used.
  virtual int paintLook(DC* dc, string const& key, BaseObject* row, int rowIndex, Rect const& cell) = 0;
};

class ColumnValue : public RefCountedAs<IColumnValue> {
 public:
  explicit ColumnValue(bool leftAligned) : leftAligned_(leftAligned) {}

  // Text cells: right-aligned text that fits is drawn flush right, anything else from the left
  // edge, cut with "..." when it does not fit.
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t* cr, BaseObject* row, int rowIndex, Rect const& cell) override;
  // The full text when the cell cuts the text or the full text differs from it; else none.
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) override;
  string fullText(BaseObject* row) override { return text(row); }
  MemberAccess fieldAccess() override { return nullptr; }
  bool lookKey(BaseObject*, int, string&) override { return false; }
  int paintLook(DC* dc, string const&, BaseObject* row, int rowIndex, Rect const& cell) override {
    return paint(dc, row, rowIndex, cell);
  }

  bool leftAligned() const { return leftAligned_; }

 protected:
  ~ColumnValue() override = default;
  // The text as the cells draw it; the width used.
  int paintText(DC* dc, string const& t, Rect const& cell);

  bool leftAligned_;
};

// The storage a field accessor picks in the row, or the row itself without one.
inline void* fieldOf(MemberAccess access, BaseObject* row) {
  return access ? access(row) : row;
}
