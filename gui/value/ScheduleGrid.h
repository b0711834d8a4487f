// ScheduleGrid: a weekly table of 24 hours by 7 days in which the user marks active hours by
// clicking or dragging over cells, whole days (the day headings) or whole hours (the hour
// headings). The value is seven 32-bit masks, Sunday first; bit h set is hour h active, and
// bits above 23 are carried as they are. A drag inverts the rectangle between the press and the
// mouse relative to the masks at the press, so moving back restores the cells it leaves.
#pragma once

#include <cstdint>

#include "gui/draw/Icon.h"
#include "gui/value/ValueControl.h"
#include "runtime/Vector.h"

// A (day, hour) of the grid; -1 stands for the heading column or row.
struct ScheduleCell {
  int day = -1;
  int hour = -1;
  bool operator==(ScheduleCell const&) const = default;
};

class ScheduleGrid final : public ValueControl {
 public:
  static constexpr int dayCount = 7;
  static constexpr int hourCount = 24;
  static constexpr uint32_t dayHeadingCursor = 2028;
  static constexpr uint32_t hourHeadingCursor = 2029;
  static constexpr Color activeColor = Color::rgb(157, 192, 234);

  explicit ScheduleGrid(IBase* parent);

  // The value is a vector<uint32_t>; setValue brings it to seven masks (missing ones 0).
  void setEnabled(bool on) override { enabled_ = on; }
  void setValue(void const* value) override;
  void getValue(void* value) override;

  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The cell under a client point, headings as -1, not cut to the grid.
  ScheduleCell cellAt(Point p);
  // The headings and cells, as the last paint (or a measure now) placed them.
  Rect gridRect();
  Point cellSize();
  vector<uint32_t> const& masks() const { return value_; }
  bool isEnabled() const { return enabled_; }

  void onLButtonDown(Point p);
  void onMouseMove(Point p);
  void onLButtonUp(Point p);
  // value = snapshot with the rectangle between start and current inverted; fires the change.
  void toggleRange();

 private:
  ~ScheduleGrid() override = default;
  // The grid rectangle, cell size and legend height from the client size and the font.
  void measure();
  void paint();
  // Invalidates the cells whose bit differs between before and the value.
  void invalidateChanged(vector<uint32_t> const& before);
  // The inside of a cell, within its grid lines, from the last geometry.
  Rect cellRect(int day, int hour) const;
  // The cell under the point cut into the grid, with the row or column mode applied.
  ScheduleCell dragCell(Point p);

  ref_ptr<Icon> arrow_;
  ref_ptr<Icon> dayCursor_;
  ref_ptr<Icon> hourCursor_;
  bool enabled_ = true;
  vector<uint32_t> value_;
  vector<uint32_t> snapshot_;
  Rect grid_;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  // The height of "WWW" in the default font.
  int textHeight_ = 0;
  ScheduleCell start_;
  ScheduleCell current_;
  bool rowMode_ = false;
  bool columnMode_ = false;
};

[[nodiscard]] ScheduleGrid* createScheduleGrid(IBase* parent);
