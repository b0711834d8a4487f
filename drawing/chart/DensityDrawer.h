// DensityDrawer: a spectral scan's density picture: for every frequency and level, the share of
// the scans in a time window that reached it, coloured through a gradient, with the colour
// scale in percent at the left, the level axis beside it and the frequency axis below. The
// picture is kept in a pixel buffer and recomputed when the window or the data change. GUI
// thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/Drawer.h"
#include "drawing/chart/ChartDrawer.h"
#include "drawing/chart/Gradient.h"
#include "drawing/chart/PixelBuffer.h"
#include "drawing/chart/SpectralDensity.h"

class Session;

class DensityDrawer : public Drawer {
 public:
  explicit DensityDrawer(Session* session);

  // Takes the data, follows its changes, and starts afresh (no buffer, window (0, 0)).
  void setData(SpectralDensity* data);
  void setGradient(Gradient const& gradient);
  // The time window whose scans are counted; recomputes a present buffer.
  void setView(double from, double to);

  void draw(cairo_t* cr, Point size) override;
  // Called after the data, the gradient or the window changed; panes repaint.
  virtual void onChange() {}
  virtual ChartLook look();

  SpectralDensity* data() const { return data_; }
  ChartRange view() const { return ChartRange{viewFrom_, viewTo_}; }
  PixelBuffer* buffer() const { return buffer_; }
  // Where the last drawing put the picture.
  Rect plot() const { return plot_; }

 protected:
  ~DensityDrawer() override;

 private:
  void onDataChanged(IEvent*);
  // Counts the grid cells into the buffer's pixels and colours them.
  void compute();

  Session* session_;
  Gradient gradient_;
  ref_ptr<MemberListener<DensityDrawer>> listener_;
  ref_ptr<Subscription> subscription_;
  int scaleLabelWidth_ = 0;
  int levelLabelWidth_ = 0;
  ref_ptr<PixelBuffer> buffer_;
  double viewFrom_ = 0;
  double viewTo_ = 0;
  Rect plot_;
  ref_ptr<SpectralDensity> data_;
};
