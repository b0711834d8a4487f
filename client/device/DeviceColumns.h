// Columns of the device lists that no field convertor gives: a text worked out from the row by a
// function (the probe names of a device's services that are down), and a column that paints one
// of the program's bitmaps chosen per row.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "gui/table/ColumnValue.h"
#include "runtime/String.h"

class Icon;
class Session;

// Left-aligned text from the function; sorted by that text.
class FunctionColumnValue final : public ColumnValue {
 public:
  // The change event is the given enumeration's (cells change when it does); none without one.
  FunctionColumnValue(function<string(BaseObject*)> text, IEnum* watched);
  string text(BaseObject* row) override { return text_(row); }
  bool less(BaseObject* a, BaseObject* b) override { return text_(a) < text_(b); }
  IDependee* changeEvent() override;

 private:
  ~FunctionColumnValue() override;
  function<string(BaseObject*)> text_;
  ref_ptr<IEnum> watched_;
  ref_ptr<class Dependee> changed_;
  ref_ptr<IBase> subscription_;
};

// The bitmap the function names for the row (0 for none), painted at the cell's left; no text.
class BitmapColumnValue final : public ColumnValue {
 public:
  explicit BitmapColumnValue(function<uint32_t(BaseObject*)> bitmap);
  int paint(DC* dc, BaseObject* row, int rowIndex, Rect const& cell) override;
  void printPaint(cairo_t*, BaseObject*, int, Rect const&) override {}
  IWindow* tooltip(IWindow*, DC*, BaseObject*, Point, Rect const&) override { return nullptr; }
  string text(BaseObject*) override { return string(); }
  string fullText(BaseObject*) override { return string(); }
  bool less(BaseObject* a, BaseObject* b) override { return bitmap_(a) < bitmap_(b); }
  IDependee* changeEvent() override;
  uint32_t bitmapOf(BaseObject* row) { return bitmap_(row); }

 private:
  ~BitmapColumnValue() override = default;
  function<uint32_t(BaseObject*)> bitmap_;
};

// The program's image of the id as an icon, loaded once; null when there is none.
Icon* deviceIcon(uint32_t id);
