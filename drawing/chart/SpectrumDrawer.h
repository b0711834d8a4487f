// SpectrumDrawer: another chart drawer's picture with labelled bands laid over its plot (the
// spectral scan marks frequency ranges with it). Every chart operation goes to the inner drawer.
#pragma once

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "drawing/chart/ChartDrawer.h"
#include "drawing/chart/ChartLineStyle.h"

// A source of bands over the inner chart's x axis.
class ChartBandSource : public RefCounted {
 public:
  virtual IDependee* changed() = 0;
  // Before the first band.
  virtual void rewind() = 0;
  virtual void next() = 0;
  // The current band (start, end); noChartRange after the last.
  virtual ChartRange band() = 0;
  virtual string text() = 0;

 protected:
  ~ChartBandSource() override = default;
};

class SpectrumDrawer final : public ChartDrawer {
 public:
  SpectrumDrawer(Session* session, ChartDrawer* inner);

  // Appends the source with the look of its bands, follows it, and fires.
  void addBands(ChartBandSource* source, ChartLineStyle* style);
  ChartDrawer* inner() const { return inner_; }

  void draw(cairo_t* cr, Point size) override;

  void setLegendPosition(int position) override { inner_->setLegendPosition(position); }
  ChartRange getDataTimeSpan() override { return inner_->getDataTimeSpan(); }
  ChartRange getDataValueRange(double from, double to) override {
    return inner_->getDataValueRange(from, to);
  }
  void setTimeRange(double from, double to) override { inner_->setTimeRange(from, to); }
  void setValueRange(double min, double max) override { inner_->setValueRange(min, max); }
  int getLegendPosition() override { return inner_->getLegendPosition(); }
  ChartRange getFixedTimeRange() override { return inner_->getFixedTimeRange(); }
  ChartRange getFixedValueRange() override { return inner_->getFixedValueRange(); }
  ChartRange getShownTimeRange() override { return inner_->getShownTimeRange(); }
  ChartRange getShownValueRange() override { return inner_->getShownValueRange(); }
  Rect getPlotRect() override { return inner_->getPlotRect(); }
  void setCursor(int x, int y) override { inner_->setCursor(x, y); }

 private:
  struct Bands {
    ref_ptr<ChartBandSource> source;
    ref_ptr<ChartLineStyle> style;
    ref_ptr<Subscription> subscription;
  };
  ~SpectrumDrawer() override;
  void onChanged(IEvent*) { fireChanged(); }

  ref_ptr<MemberListener<SpectrumDrawer>> listener_;
  ref_ptr<ChartDrawer> inner_;
  ref_ptr<Subscription> innerSubscription_;
  vector<Bands> bands_;
};
