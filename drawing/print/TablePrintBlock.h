// TablePrintBlock: the rows of an enumeration printed as a table: a header row of column titles
// on every page, a rule under it, one line per object and vertical separators between columns.
// Rows that do not fit continue on the next page.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "drawing/print/PrintBlock.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class TablePrintBlock final : public RefCountedAs<IPrintBlock> {
 public:
  // Paints the object's cell (row index counted from 0) into the cell rectangle.
  using CellPainter = function<void(cairo_t* cr, BaseObject* object, int rowIndex, Rect const& cell)>;

  // The first object of the enumeration becomes the next row to print.
  explicit TablePrintBlock(IEnum* objects);

  // A column of the width in points.
  void addColumn(CellPainter const& paint, string const& title, int width);
  bool print(cairo_t* cr, ScaledFont* font, Rect& area) override;

  uint32_t rowsPrinted() const { return rowCounter_; }

 private:
  struct Column {
    CellPainter paint;
    string title;
    int width;
  };

  ~TablePrintBlock() override = default;
  // The left edge of column i relative to the area: the widths before it and a gap of one font
  // height between columns.
  int columnOffset(uint32_t i, int h) const;

  ref_ptr<IEnum> objects_;
  vector<Column> columns_;
  ref_ptr<BaseObject> current_;
  uint32_t rowCounter_ = 0;
};
