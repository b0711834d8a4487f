// TableColumn: one column of a table: its value, title, width and visibility, and the event that
// fires whenever the value says its cells may have changed.
#pragma once

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/table/ColumnValue.h"

class TableColumn final : public RefCounted {
 public:
  TableColumn(IColumnValue* value, string const& title, int width);
  ~TableColumn() override;

  IColumnValue* value() const { return value_.get(); }
  string const& title() const { return title_; }
  int width() const { return width_; }
  void setWidth(int width) { width_ = width; }
  bool visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }
  // Fires (with a null event) whenever the value's change event fires.
  Dependee* changed() const { return changed_.get(); }

  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) {
    return value_->paint(dc, row, rowIndex, cell);
  }
  IWindow* tooltip(IWindow* owner, DC* dc, BaseObject* row, Point p, Rect const& cell) {
    return value_->tooltip(owner, dc, row, p, cell);
  }
  bool less(BaseObject* a, BaseObject* b) { return value_->less(a, b); }

 private:
  void onValueChanged(IEvent*);

  ref_ptr<IColumnValue> value_;
  string title_;
  int width_;
  bool visible_ = true;
  ref_ptr<Dependee> changed_;
  ref_ptr<Subscription> valueChanges_;
};
