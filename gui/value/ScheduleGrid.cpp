// The schedule grid: geometry, painting and the mouse.
#include "gui/value/ScheduleGrid.h"

#include <algorithm>
#include <cstdio>

#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

namespace {

// The order is that of the masks in the value: the index of a name is the index of its day.
char const* const dayNames[ScheduleGrid::dayCount] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

Icon* programCursor(uint32_t id) {
  return loadCursor(GetModuleHandleW(nullptr), id);
}

}  // namespace

ScheduleGrid::ScheduleGrid(IBase* parent) : value_(dayCount, 0u), snapshot_(dayCount, 0u) {
  arrow_ = loadSystemCursor(IDC_ARROW);
  dayCursor_ = programCursor(dayHeadingCursor);
  hourCursor_ = programCursor(hourHeadingCursor);
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, false);
}

void ScheduleGrid::setValue(void const* value) {
  auto const& masks = *static_cast<vector<uint32_t> const*>(value);
  value_.clear();
  // Keeps value_ at exactly dayCount masks, which the loops that index it by day rely on. Five
  // masks leave Friday and Saturday at 0; masks past the seventh are dropped.
  for (int d = 0; d < dayCount; ++d)
    value_.push_back(unsigned(d) < masks.size() ? masks[unsigned(d)] : 0u);
  if (window_)
    window_->invalidate(false);
}

void ScheduleGrid::getValue(void* value) {
  *static_cast<vector<uint32_t>*>(value) = value_;
}

Point ScheduleGrid::getPreferredSize(int, int) {
  ref_ptr<DC> dc = createMeasureDC(window_);
  if (!dc)
    return Point{};
  Point w = dc->getTextExtent("WWW");
  // Eight columns are the hour labels and seven days; 26 rows are the day names, the hours and the
  // legend. The constants cover lines and edge: a "WWW" of 30 by 13 gives 251 by 368. The hints
  // are ignored.
  return Point{8 * w.x + 11, 26 * w.y + 30};
}

// Fills the geometry that painting, hit testing and partial repaints share. A cell is the extent
// of "WWW" plus one pixel for its grid line; 30 by 13 stands in when no drawing context can be
// had.
void ScheduleGrid::measure() {
  if (!window_)
    return;
  Rect client = window_->getClientRect();
  ref_ptr<DC> dc = createMeasureDC(window_);
  Point w = dc ? dc->getTextExtent("WWW") : Point{30, 13};
  // The sunken edge takes two pixels on each side.
  grid_ = Rect(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2);
  cellWidth_ = w.x + 1;
  cellHeight_ = w.y + 1;
  textHeight_ = w.y;
  // Room for the legend. A client area of 251 by 368 with text 13 high gives a grid from 2, 2 to
  // 249, 351.
  grid_.bottom -= w.y + 2;
}

Rect ScheduleGrid::gridRect() {
  // A width of 0 means not measured yet, so a call before the first paint still gets real
  // geometry. Later paints refresh it.
  if (cellWidth_ == 0)
    measure();
  return grid_;
}

Point ScheduleGrid::cellSize() {
  if (cellWidth_ == 0)
    measure();
  return Point{cellWidth_, cellHeight_};
}

// With the grid at 2, 2 and cells of 31 by 14, the point 40, 50 gives day 38 / 31 - 1 = 0 and hour
// 48 / 14 - 1 = 2. An index of -1 is a heading, and points beyond the last cell give indexes past
// the range, so callers must check or clamp.
ScheduleCell ScheduleGrid::cellAt(Point p) {
  if (cellWidth_ == 0)
    measure();
  if (cellWidth_ <= 0 || cellHeight_ <= 0)
    return ScheduleCell{};
  // Division truncates towards zero: a point just left of or above the grid counts as heading.
  return ScheduleCell{(p.x - grid_.left) / cellWidth_ - 1, (p.y - grid_.top) / cellHeight_ - 1};
}

// Clamping keeps a drag that leaves the grid on its nearest edge cell. The heading modes then pin
// one end to the last day or hour; as start_ holds 0 there, the range spans the full row or
// column.
ScheduleCell ScheduleGrid::dragCell(Point p) {
  ScheduleCell cell = cellAt(p);
  cell.day = std::clamp(cell.day, 0, dayCount - 1);
  cell.hour = std::clamp(cell.hour, 0, hourCount - 1);
  if (rowMode_)
    cell.day = dayCount - 1;
  if (columnMode_)
    cell.hour = hourCount - 1;
  return cell;
}

void ScheduleGrid::toggleRange() {
  // Each step starts again from the masks saved at the press, so cells the drag has left get their
  // old state back. Dragging from hour 2 to 5 and back to 3 leaves only 2 and 3 inverted.
  value_ = snapshot_;
  int d0 = std::min(start_.day, current_.day), d1 = std::max(start_.day, current_.day);
  int h0 = std::min(start_.hour, current_.hour), h1 = std::max(start_.hour, current_.hour);
  for (int d = d0; d <= d1; ++d) {
    for (int h = h0; h <= h1; ++h)
      value_[unsigned(d)] ^= 1u << h;
  }
  // Fires for each new cell during a drag, not once at its end. A listener may set another value
  // or release the grid, so callers hold a reference and compare masks afterwards.
  fireChange();
}

void ScheduleGrid::onLButtonDown(Point p) {
  if (!enabled_ || !window_)
    return;
  window_->setFocus();
  // Clears the end cell of the last drag. Left in place, it would equal the pressed cell on a
  // second click there, and onMouseMove would return without toggling.
  current_ = ScheduleCell{};
  start_ = cellAt(p);
  rowMode_ = false;
  columnMode_ = false;
  // The corner between the two headings belongs to no day or hour.
  if (start_.day == -1 && start_.hour == -1)
    return;
  // A press on an hour label takes that hour on all days; a press on a day name, below, takes all
  // hours of that day.
  if (start_.day == -1) {
    rowMode_ = true;
    start_.day = 0;
  } else if (start_.hour == -1) {
    columnMode_ = true;
    start_.hour = 0;
  }
  // A press right of or below the cells, the legend included, counts for the nearest cell.
  start_.day = std::clamp(start_.day, 0, dayCount - 1);
  start_.hour = std::clamp(start_.hour, 0, hourCount - 1);
  cout << "cell: " << start_.day << "," << start_.hour << endl;
  // Capture and snapshot must both precede the onMouseMove call: without capture it would only set
  // the cursor, and toggleRange starts from the snapshot.
  window_->setCapture();
  snapshot_ = value_;
  onMouseMove(p);
}

void ScheduleGrid::onMouseMove(Point p) {
  if (!window_)
    return;
  // Capture marks a running drag. Without it the move only picks the cursor, with the arrow for
  // ordinary cells and for a heading cursor that did not load.
  if (!window_->hasCapture()) {
    ScheduleCell cell = cellAt(p);
    bool dayHeading = cell.hour == -1 && cell.day >= 0 && cell.day < dayCount;
    bool hourHeading = cell.day == -1 && cell.hour >= 0 && cell.hour < hourCount;
    Icon* cursor = dayHeading ? dayCursor_.get() : hourHeading ? hourCursor_.get() : nullptr;
    window_->setCursor(cursor ? cursor : arrow_.get());
    return;
  }
  ScheduleCell cell = dragCell(p);
  // Moves inside one cell change nothing, so they neither fire nor repaint.
  if (cell == current_)
    return;
  current_ = cell;
  ref_ptr<ScheduleGrid> keep = this;
  // Copied before the toggle so that the comparison also finds cells the shrinking range has given
  // back.
  vector<uint32_t> before = value_;
  toggleRange();
  invalidateChanged(before);
}

void ScheduleGrid::onLButtonUp(Point p) {
  if (!window_ || !window_->hasCapture())
    return;
  window_->releaseCapture();
  // The release inverts again only when it ends on another cell than the last move: a click
  // toggles its cell once and fires once.
  ScheduleCell cell = dragCell(p);
  if (cell == current_)
    return;
  current_ = cell;
  ref_ptr<ScheduleGrid> keep = this;
  vector<uint32_t> before = value_;
  toggleRange();
  invalidateChanged(before);
}

void ScheduleGrid::invalidateChanged(vector<uint32_t> const& before) {
  if (!window_)
    return;
  // Without the geometry of a paint (or when a listener replaced the value) all is repainted.
  if (cellWidth_ <= 0 || cellHeight_ <= 0 || before.size() != value_.size()) {
    window_->invalidate(false);
    return;
  }
  // Only the toggled cells: a drag repaints a row or a column of cells per move, not the whole
  // grid with its 31 headings.
  for (unsigned d = 0; d < value_.size() && d < unsigned(dayCount); ++d) {
    // Bits that differ are the cells to repaint: 0110 before and 0011 now give 0101, hours 0 and
    // 2.
    uint32_t changed = before[d] ^ value_[d];
    for (int h = 0; h < hourCount; ++h) {
      if (changed & (1u << h))
        window_->invalidateRect(cellRect(int(d), h), false);
    }
  }
}

// The +1 on day and hour skips the headings, and the one on x and y leaves out the grid lines.
// With the grid at 2, 2 and cells of 31 by 14, day 0 and hour 0 give 34, 17 to 64, 30.
Rect ScheduleGrid::cellRect(int day, int hour) const {
  int x = grid_.left + cellWidth_ * (day + 1), y = grid_.top + cellHeight_ * (hour + 1);
  return Rect(x + 1, y + 1, x + cellWidth_, y + cellHeight_);
}

void ScheduleGrid::paint() {
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    // Measured at every paint, so the geometry follows a resized window.
    measure();
    // What lies wholly outside the part being repainted is skipped: a drag repaints only the
    // cells it toggled, and their headings and lines need not be drawn again.
    Rect clip = dc->getClipBox();
    Rect edge = client;
    // The sunken edge is the two pixels around the grid.
    if (clip.left < client.left + 2 || clip.top < client.top + 2 || clip.right > client.right - 2 ||
        clip.bottom > client.bottom - 2)
      dc->drawEdge(edge, EDGE_SUNKEN, BF_RECT);
    dc->selectFont(getDefaultFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(Color(COLOR_BTNTEXT));
    Rect const& g = grid_;
    // The order is from back to front: the window colour, the heading bands over it, then lines
    // and labels, then the active cells.
    fillWithColor(dc, g, Color(COLOR_WINDOW));
    Color heading = Color(COLOR_BTNFACE).scaled(115);
    Rect headingColumn(g.left, g.top, std::min(g.left + cellWidth_, g.right), g.bottom);
    Rect headingRow(g.left, g.top, g.right, std::min(g.top + cellHeight_, g.bottom));
    if (dc->isRectVisible(headingColumn))
      fillWithColor(dc, headingColumn, heading);
    if (dc->isRectVisible(headingRow))
      fillWithColor(dc, headingRow, heading);
    ref_ptr<Pen> black = createSolidPen(Color::rgb(0, 0, 0));
    dc->selectPen(black);
    // Each line is drawn over the clip box's span only: the pixels inside the clip are the same.
    int top = std::max(g.top, clip.top), bottom = std::min(g.bottom, clip.bottom);
    int left = std::max(g.left, clip.left), right = std::min(g.right, clip.right);
    for (int i = 1; i <= dayCount; ++i) {
      int x = g.left + cellWidth_ * i;
      if (x >= clip.left && x < clip.right && top < bottom)
        dc->line(x, top, x, bottom);
      Rect name(x, g.top, x + cellWidth_, g.top + cellHeight_);
      if (dc->isRectVisible(name))
        dc->drawText(name, dayNames[i - 1], DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    for (int j = 1; j <= hourCount; ++j) {
      int y = g.top + cellHeight_ * j;
      if (y >= clip.top && y < clip.bottom && left < right)
        dc->line(left, y, right, y);
      Rect hour(g.left, y, g.left + cellWidth_, y + cellHeight_);
      if (!dc->isRectVisible(hour))
        continue;
      char text[8];
      // Row 0 holds the day names, so row j is labelled with hour j - 1, starting at "00:00".
      std::snprintf(text, sizeof text, "%02u:00", unsigned(j - 1));
      dc->drawText(hour, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ref_ptr<Brush> active = createSolidBrush(activeColor);
    for (int d = 0; d < dayCount; ++d) {
      for (int h = 0; h < hourCount; ++h) {
        // Only bits below hourCount are drawn; higher ones stay in the value unseen.
        if (!(value_[unsigned(d)] & (1u << h)))
          continue;
        Rect cell = cellRect(d, h);
        if (dc->isRectVisible(cell))
          dc->fillRect(cell, active);
      }
    }
    // The legend below the grid.
    int h = textHeight_;
    Rect band(client.left, g.bottom, client.right, client.bottom);
    if (!dc->isRectVisible(band))
      return;
    fillWithColor(dc, band, Color(COLOR_BTNFACE));
    // Active goes in the left half, inactive at the middle. Text 13 high gives a swatch of 20 by
    // 9, and the lower bounds of 0 keep tiny text from turning it inside out.
    for (int k = 0; k < 2; ++k) {
      int left = band.left + 2 + k * (band.width() / 2);
      Rect swatch(left, band.top + 4, left + std::max(2 * h - 6, 0), band.top + 4 + std::max(h - 4, 0));
      fillWithColor(dc, swatch, k == 0 ? activeColor : Color(COLOR_WINDOW));
      dc->drawRectLines(swatch);
      dc->textOut(swatch.right, swatch.top - 2, k == 0 ? " - Active hours" : " - Inactive hours");
    }
  });
}

bool ScheduleGrid::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  // The macros keep the sign: during capture a point left of the window is negative, and an
  // unsigned low word would turn -5 into 65531.
  Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_PAINT:
      paint();
      break;
    case WM_LBUTTONDOWN:
      onLButtonDown(p);
      break;
    case WM_LBUTTONUP:
      onLButtonUp(p);
      break;
    case WM_MOUSEMOVE:
      onMouseMove(p);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (window_)
        window_->invalidate(false);
      break;
    default:
      return false;
  }
  *result = 0;
  return true;
}

ScheduleGrid* createScheduleGrid(IBase* parent) {
  return controlOrNull(new ScheduleGrid(parent));
}
