// Time axes: calendar times on the server's wall clock (labels at whole minutes, hours, days,
// months or years), and times relative to an origin ("-1:00:00" and so on). Both pick the first
// step of one table that leaves enough room between labels, and both label from the newest
// value back, blanking the texts of labels too near an axis end (their grid lines stay).
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "drawing/AxisLabelLayout.h"

class IServerSettings;
class Session;

// The label steps in seconds; a month here is 28 days and a year twelve of them. Ends with 0.
extern uint32_t const timeAxisSteps[30];

class TimeAxisLabelLayout final : public AxisLabelLayout {
 public:
  // The server's clock and time zone come from the session's configuration.
  explicit TimeAxisLabelLayout(Session* session);
  // ... or from these settings (kept counted).
  explicit TimeAxisLabelLayout(IServerSettings* settings);

  // formatTime at precision 0.
  string formatValue(double value) override;
  [[nodiscard]] bool layout(double min, double max, int before, int length, int after, ScaledFont* font,
                            bool horizontal) override;

 private:
  ~TimeAxisLabelLayout() override;
  IServerSettings const* settings() const;
  string format(double time, uint32_t precision) const;

  ref_ptr<Session> session_;
  ref_ptr<IServerSettings> settings_;
};

class AbsoluteTimeAxisLabelLayout final : public AxisLabelLayout {
 public:
  explicit AbsoluteTimeAxisLabelLayout(double origin) : origin_(origin) {}

  // The signed interval from the origin in whole seconds.
  string formatValue(double value) override;
  [[nodiscard]] bool layout(double min, double max, int before, int length, int after, ScaledFont* font,
                            bool horizontal) override;

 private:
  double origin_;
};
