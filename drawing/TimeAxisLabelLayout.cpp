// Calendar and relative time axes (TimeAxisLabelLayout.h).
#include "drawing/TimeAxisLabelLayout.h"

#include <cmath>
#include <cstdint>

#include "common/convert/ServerSettings.h"
#include "common/convert/text/TimeText.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "drawing/FontFace.h"
#include "drawing/ValueText.h"

// Places time labels by walking back from the newest value to the oldest, one table step at a
// time. Each layout first clears the labels and rejects an unusable range or font, then sets the
// range, because the step search needs the scale that results. The calendar axis finds each label
// by aligning wall-clock seconds, while the relative axis subtracts whole steps from a multiple of
// the step. When no step fits, both still succeed, with a range but no labels.
uint32_t const timeAxisSteps[30] = {
    1,      2,       5,       10,      15,      30,       60,       120,      300,       600,
    900,    1800,    3600,    7200,    10800,   21600,    43200,    86400,    172800,    345600,
    604800, 2419200, 4838400, 7257600, 9676800, 14515200, 29030400, 58060800, 145152000, 0};

namespace {

// A time as the u32 seconds the calendar functions take; false outside their range.
bool toSeconds(double t, uint32_t& out) {
  // Written as a negated test so that NaN fails too; converting a double outside the 32-bit range
  // would be undefined.
  if (!(t >= 0 && t <= 4294967295.0))
    return false;
  out = uint32_t(t);
  return true;
}

// The first step of the table not less than `wanted` seconds; 0 when none is.
uint32_t pickStep(double wanted) {
  // The closing 0 of the table ends the search. A wanted 45 gives 60; a NaN compares false with
  // each step and gives 0.
  for (unsigned i = 0; timeAxisSteps[i]; ++i)
    if (timeAxisSteps[i] >= wanted)
      return timeAxisSteps[i];
  return 0;
}

int32_t clampToInt32(double v) {
  // The negated test sends NaN to INT32_MIN as well, so the cast below sees only values that fit.
  if (!(v > -2147483648.0))
    return INT32_MIN;
  if (v > 2147483647.0)
    return INT32_MAX;
  return int32_t(v);
}

// Labels nearer than half a label to an axis end keep their grid position without a text.
bool tooNearAnEnd(int x, int size, int before, int length, int after) {
  // x is the distance from the newest end. With size 60, after 10, before 0 and length 400, texts
  // below x 20 or above x 370 are blanked.
  return x < size / 2 - after || x > before + length - size / 2;
}

}  // namespace

TimeAxisLabelLayout::TimeAxisLabelLayout(Session* session) : session_(session) {}

TimeAxisLabelLayout::TimeAxisLabelLayout(IServerSettings* settings) : settings_(settings) {}

TimeAxisLabelLayout::~TimeAxisLabelLayout() = default;

IServerSettings const* TimeAxisLabelLayout::settings() const {
  // Settings given directly win over the session's.
  if (settings_)
    return settings_;
  return session_ ? static_cast<IServerSettings const*>(session_->getConfig()) : nullptr;
}

string TimeAxisLabelLayout::format(double time, uint32_t precision) const {
  uint32_t t;
  return toSeconds(time, t) ? formatTime(t, precision, settings()) : string();
}

string TimeAxisLabelLayout::formatValue(double value) {
  return format(value, 0);
}

bool TimeAxisLabelLayout::layout(double min, double max, int before, int length, int after, ScaledFont* font,
                                 bool horizontal) {
  labels_.clear();
  if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max) || !font)
    return false;
  setRange(min, max, length);
  IServerSettings const* clock = settings();
  uint32_t step = 0;
  int size = 1;
  for (unsigned i = 0; timeAxisSteps[i] && !step; ++i) {
    // Measured again for each candidate, since the step is also the text precision and a coarser
    // step can give a shorter text.
    size = labelSize(font, horizontal, format(max, timeAxisSteps[i]), format(min, timeAxisSteps[i]));
    // The spacing grows more slowly than the axis: length 600 and size 60 give 600 / (2 + 8^0.7),
    // about 95 pixels, which at one pixel a second picks 120. An axis shorter than two labels
    // makes the power NaN, so that candidate is passed over.
    double wanted = length / (2 + std::pow(double(length) / size - 2, 0.7)) / scale_;
    if (timeAxisSteps[i] >= wanted)
      step = timeAxisSteps[i];
  }
  uint32_t maxSeconds;
  if (!step || !clock || !toSeconds(max, maxSeconds))
    return true;
  // One offset, taken at max, serves the whole walk. It is a double because a zone behind UTC
  // makes it negative.
  double offset = double(clock->toServerLocalTime(maxSeconds)) - maxSeconds;
  // alignDownTime answers strictly before its argument, so starting one second later lets a max
  // that is itself a boundary get a label.
  double t = std::trunc(max) + 1;
  for (;;) {
    uint32_t local;
    if (!toSeconds(t + offset, local))
      break;
    // Alignment happens in wall-clock seconds, so that days and months start at the server's
    // midnight; the offset is taken off again below.
    uint32_t aligned = alignDownTime(step, local);
    if (aligned == 0xFFFFFFFF)
      break;
    double a = aligned - offset;
    // Each label lies strictly before the last: the walk always ends.
    if (a < min || a >= t)
      break;
    double x = std::trunc((max - a) * scale_);
    if (x > length)
      break;
    AxisLabel label{a, format(a, step)};
    if (tooNearAnEnd(int(x), size, before, length, after))
      label.text = string();
    labels_.push_back(label);
    t = a;
  }
  return true;
}

string AbsoluteTimeAxisLabelLayout::formatValue(double value) {
  return formatSignedTimeInterval(clampToInt32(value - origin_), 1);
}

bool AbsoluteTimeAxisLabelLayout::layout(double min, double max, int before, int length, int after,
                                         ScaledFont* font, bool horizontal) {
  labels_.clear();
  if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max) || !font)
    return false;
  double rel = max - origin_;
  // One measurement is enough here, as the interval texts do not depend on the step.
  int size = labelSize(font, horizontal, formatSignedTimeInterval(clampToInt32(std::trunc(rel)), 1),
                       formatSignedTimeInterval(clampToInt32(std::trunc(min - origin_)), 1));
  setRange(min, max, length);
  double wanted = length / (2 + std::pow(double(length) / size - 2, 0.5)) / scale_;
  uint32_t step = pickStep(wanted);
  // Without a positive scale the walk below would never leave the axis.
  if (!step || !(scale_ > 0))
    return true;
  // floor rounds towards older values on both sides of the origin: with step 60, 130.5 starts at
  // 120 and -30 at -60, never past max.
  double k = std::floor(std::floor(rel) / step) * step;
  for (;;) {
    double x = std::trunc((rel - k) * scale_);
    if (!(x <= length))
      break;
    AxisLabel label{k + origin_, formatSignedTimeInterval(clampToInt32(k), 1)};
    if (tooNearAnEnd(int(x), size, before, length, after))
      label.text = string();
    labels_.push_back(label);
    k -= step;
  }
  return true;
}
