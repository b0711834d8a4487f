// The spectral scan's two panels. WaterfallToolbar: a waterfall pane under the controls "Zoom"
// (seconds per row, 0.01 to 100 on a log scale), "Detail" and "Time Representation", kept as
// "scale", "detail" and "timeRep". DensityToolbar: a density pane under a "Time" range control,
// whose selection follows the newest data while it ends there, and "Time Representation", kept
// as "timeRep". Each applies what the user changed at a 100 ms tick. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/Timer.h"
#include "common/session/Session.h"
#include "drawing/AxisLabelLayout.h"
#include "gui/chart/WaterfallPane.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/IView.h"
#include "gui/window/Persistent.h"
#include "runtime/Vector.h"

class WaterfallToolbar final : public RefCounted, public IPersistent {
 public:
  static constexpr uint32_t zoomMaximum = 1000;

  WaterfallToolbar(Session* session, IBase* parent);

  // 10^(-2 + 4 p / 1000) seconds per row, and back (truncated).
  static double scaleOf(uint32_t position);
  static uint32_t positionOf(double secondsPerRow);
  // Clamps to 0.01 .. 100, moves "Zoom" there and gives the drawer that scale.
  void setScale(double secondsPerRow);
  // The timer's work: takes what the user changed and hands it to the drawer.
  void tick();

  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  BorderPane* border() const { return border_; }
  WaterfallPane* pane() const { return pane_; }
  uint32_t zoom() const { return zoom_; }
  uint32_t detail() const { return detail_; }
  uint32_t timeRepresentation() const { return timeRep_; }

 private:
  ~WaterfallToolbar() override;
  void arm();

  ref_ptr<BorderPane> border_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<FlowPane> row_;
  vector<ref_ptr<IView>> views_;
  ref_ptr<WaterfallPane> pane_;
  ref_ptr<Timer> timer_;
  uint32_t zoom_ = 0;
  uint32_t detail_ = 10;
  uint32_t timeRep_ = 2;
};

class DensityToolbar final : public RefCounted, public IPersistent {
 public:
  DensityToolbar(Session* session, IBase* parent);

  void tick();
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  BorderPane* border() const { return border_; }
  DensityPane* pane() const { return pane_; }
  // Data begin, data end, selection begin, selection end, 1.
  vector<double> const& timeWindow() const { return window_; }
  // Sets the selection as the user would with the "Time" control.
  void selectTimes(double from, double to);
  AxisLabelLayout* timeLabels() const { return labels_; }
  uint32_t timeRepresentation() const { return timeRep_; }

 private:
  ~DensityToolbar() override;
  void arm();
  void exchangeLabels();

  ref_ptr<Session> session_;
  ref_ptr<BorderPane> border_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<FlowPane> row_;
  vector<double> window_;
  ref_ptr<ProxyAxisLabelLayout> labels_;
  ref_ptr<IView> timeView_;
  ref_ptr<IView> repView_;
  ref_ptr<DensityPane> pane_;
  ref_ptr<Timer> timer_;
  uint32_t timeRep_ = 0;
  uint32_t shownRep_ = 0;
};
