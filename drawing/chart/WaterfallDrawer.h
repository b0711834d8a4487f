// WaterfallDrawer: a spectral scan's recording as a waterfall: one pixel row per time slot
// (seconds per row times the detail), one column per frequency bin, coloured by the largest
// level in the bin through a gradient; a colour scale at the left, the time axis beside it and
// the frequency axis below. The rows are kept in a pixel buffer between paints: new scans fill
// only the rows they reach, and scrolling moves the rows and fills the uncovered ones. GUI
// thread only.
#pragma once

#include <cairo.h>

#include <cfloat>
#include <cstdint>

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/Drawer.h"
#include "drawing/chart/ChartDrawer.h"
#include "drawing/chart/Gradient.h"
#include "drawing/chart/PixelBuffer.h"
#include "drawing/chart/SpectralScans.h"

class Session;

namespace time_representation {
inline constexpr int absolute = 0;
inline constexpr int fromStart = 1;
inline constexpr int fromEnd = 2;
}  // namespace time_representation

class WaterfallDrawer : public Drawer {
 public:
  struct FrequencyTime {
    double frequency;
    double time;
    bool operator==(FrequencyTime const& o) const { return frequency == o.frequency && time == o.time; }
  };

  explicit WaterfallDrawer(Session* session);

  // Takes the data, follows its changes, and starts afresh (no units, no frequency range, one
  // second per row, origin 0, detail 1, calendar times, no buffer).
  void setData(SpectralScans* data);
  // A value that is not a positive number is refused.
  void setSecondsPerRow(double seconds);
  // Each buffer row covers detail x seconds per row and is shown detail pixels high. Below 1
  // counts as 1.
  void setDetail(int detail);
  void setGradient(Gradient const& gradient);
  void setTimeRepresentation(int representation);
  // Moves the origin by n row periods, the rows with it, and fills the rows uncovered.
  void scrollRows(int n);
  // Scrolls by the whole row periods nearest to the time less the origin.
  void scrollToTime(double time);
  // Fills the buffer rows from .. to - 1 from the scans.
  void fill(int from, int to);
  // The frequency and time under the point of the last drawing, or (0, 0) outside the data.
  FrequencyTime pointAt(int x, int y);
  // The times a window of the height shows: (origin, origin + rows * seconds per row); (0, 0)
  // without the chart font.
  ChartRange getShownTimeRange(int height);

  void draw(cairo_t* cr, Point size) override;
  // Called after the data, the look or the settings changed (not by scrolling); panes repaint.
  virtual void onChange() {}
  virtual ChartLook look();

  SpectralScans* data() const { return data_; }
  double origin() const { return origin_; }
  double secondsPerRow() const { return secondsPerRow_; }
  double detail() const { return detail_; }
  int timeRepresentation() const { return timeRepresentation_; }
  PixelBuffer* buffer() const { return buffer_; }
  int lastFilledRow() const { return lastFilledRow_; }
  ChartRange frequencyRange() const { return frequencyRange_; }
  Point pictureOrigin() const { return Point{pictureX_, pictureY_}; }
  Session* session() const { return session_; }

 protected:
  ~WaterfallDrawer() override;

 private:
  void onDataChanged(IEvent*);
  double rowPeriod() const { return secondsPerRow_ * detail_; }
  void reset();

  Session* session_;
  Gradient gradient_;
  ref_ptr<MemberListener<WaterfallDrawer>> listener_;
  ref_ptr<Subscription> subscription_;
  string xUnit_;
  string valueUnit_;
  ChartRange frequencyRange_{DBL_MAX, -DBL_MAX};
  int scaleLabelWidth_ = 0;
  int timeLabelWidth_ = 0;
  ref_ptr<PixelBuffer> buffer_;
  vector<double> rowValues_;
  uint8_t firstRow_ = 1;
  double secondsPerRow_ = 1;
  double origin_ = 0;
  double detail_ = 1;
  int timeRepresentation_ = time_representation::absolute;
  int pictureX_ = 0;
  int pictureY_ = 0;
  int lastFilledRow_ = 0;
  ref_ptr<SpectralScans> data_;
};
