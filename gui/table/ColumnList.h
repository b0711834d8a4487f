// ColumnList: a table's columns in display order and the header drawn over them. Column 0 is the
// table's own "#" column; user column n is list index n + 1, and every widths or order vector
// exchanged with callers covers user columns only. x and y are content coordinates: the
// horizontal scroll position is already added to x.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/table/TableColumn.h"
#include "runtime/Vector.h"

class Icon;

// A sort key: the absolute column index and the direction.
struct SortKey {
  int column;
  bool ascending;
  bool operator==(SortKey const&) const = default;
};

class ColumnList final : public RefCounted {
 public:
  static constexpr int internalCount = 1;
  static constexpr int defaultHeaderHeight = 17;

  ColumnList();

  // 17, or 0 while the list is empty.
  int headerHeight() const { return columns_.empty() ? 0 : defaultHeaderHeight; }
  int size() const { return int(columns_.size()); }
  int userCount() const { return columns_.size() > internalCount ? int(columns_.size()) - internalCount : 0; }
  TableColumn* at(int index) const { return columns_[uint32_t(index)].get(); }
  void add(TableColumn* column) { columns_.push_back(column); }
  void clear() { columns_.clear(); }

  // The absolute index of the visible column under x; -1 when none.
  int columnAtX(Point p) const;
  // -1 outside the header band, else columnAtX.
  int headerColumnAt(Point p) const;
  // The visible column whose right edge lies from 3 pixels left to 2 pixels right of x; -1 when none.
  int headerBorderAt(Point p) const;
  // The user column under x; -1 for none and for the internal columns.
  int userColumnAt(Point p) const;
  // The sum of the widths of the visible columns before the index.
  int widthBefore(int index) const;
  // The sum of all visible widths.
  int totalWidth() const { return widthBefore(size()); }
  // Assigns widths to the user columns from the first; the number assigned.
  int setWidths(vector<uint32_t> const& widths);
  void getWidths(vector<uint32_t>& widths) const;

  // The header: button face, shadow and highlight lines, titles cut to their space and the sort
  // arrows of up to two keys (not in strict ordering). pressed is an absolute index or -1.
  void paintHeader(DC* dc, Rect const& header, vector<SortKey> const& keys, bool strict, int pressed);

  // The four sort arrows (bitmaps 300 to 303: primary descending, primary ascending, secondary
  // descending, secondary ascending), loaded once for the program.
  static Icon* sortArrow(int index);

 private:
  vector<ref_ptr<TableColumn>> columns_;
};
