// The series a tool fills itself, and the operations every series shares (valueAt,
// getValueRange, getTimeSpan, getRange's broken invariant), read through it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "ChartTesting.h"
#include "base/AssertTesting.h"
#include "drawing/chart/LocalChartData.h"
#include "message/tests/TransportFakes.h"

using chart_testing::walkFrom;

namespace {

TEST(LocalChartData, AddReplacesEqualTimesAndLogs) {
  testing_transport::CoutCapture log;
  // The last two arguments are a value range hint, and -DBL_MAX for both means none: an empty
  // series made this way reports noChartRange, while one made with 0 and 1000 reports those.
  ref_ptr<LocalChartData> data = new LocalChartData("Rx", "bit/s", -DBL_MAX, -DBL_MAX);
  EXPECT_EQ(data->getTitle(), "Rx (bit/s)");
  EXPECT_EQ(data->getUnit(), "bit/s");
  data->add(10, 1);
  data->add(20, 2);
  // Time 10 is already held, so its value changes from 1 to 5 and the count stays at 2, though a
  // later sample at 20 exists. The log line ends in that count.
  data->add(10, 5);
  // NAN is stored as chartGap, which compares equal to itself, so the walk below can check it with
  // EXPECT_EQ.
  data->add(30, NAN);
  EXPECT_EQ(data->size(), 3u);
  data->addGap();  // the last is a gap already
  EXPECT_EQ(data->size(), 3u);
  data->add(40, 4);
  data->addGap();
  data->addGap();
  EXPECT_EQ(data->size(), 5u);
  std::vector<ChartSample> walk = walkFrom(data, 0);
  ASSERT_EQ(walk.size(), 5u);
  EXPECT_EQ(walk[0].value, 5);
  EXPECT_EQ(walk[2].value, chartGap);
  // A gap needs a time of its own, so addGap puts it 0.00001 after the last sample, here the one
  // at 40.
  EXPECT_EQ(walk[4].x, 40.00001);
  EXPECT_EQ(walk[4].value, chartGap);
  std::string text = log.text();
  EXPECT_NE(text.find("LocalChartData(Rx:bit/s): add 10 1 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LocalChartData(Rx:bit/s): add 10 5 2\n"), std::string::npos);
  EXPECT_NE(text.find("LocalChartData(Rx:bit/s): find 0\n"), std::string::npos);
  EXPECT_NE(text.find("LocalChartData(Rx:bit/s): getNext <10,5>\n"), std::string::npos);
  EXPECT_NE(text.find("LocalChartData(Rx:bit/s): getNext end\n"), std::string::npos);
  // find past every sample positions on the last one.
  data->find(1000);
  EXPECT_EQ(data->getNext().x, 40.00001);
  // An empty series.
  ref_ptr<LocalChartData> empty = new LocalChartData("a", "b", -DBL_MAX, -DBL_MAX);
  // With no sample to follow, a gap adds nothing.
  empty->addGap();
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->getTimeSpan(), noChartRange);
  EXPECT_EQ(empty->getValueRange(0, 10), noChartRange);
}

TEST(LocalChartData, ValueAtInterpolatesBetweenRealSamples) {
  testing_transport::CoutCapture quiet;
  ref_ptr<LocalChartData> data = new LocalChartData("v", "", -DBL_MAX, -DBL_MAX);
  for (auto [t, v] : {std::pair{10.0, 100.0}, {20.0, 200.0}, {30.0, chartGap}, {40.0, 400.0}})
    data->add(t, v);
  struct Case {
    double t;
    // At 12.5 the value is 100 + 2.5 / 10 * 100 = 125. Beside a gap nothing is interpolated, yet
    // 40 itself still gives its own 400; times before the first or after the last sample give
    // chartGap.
    double expected;
  } const cases[] = {
      {10, 100}, {15, 150},      {20, 200},     {12.5, 125},        {25, chartGap},    {35, chartGap},
      {40, 400}, {45, chartGap}, {5, chartGap}, {-1e300, chartGap}, {1e300, chartGap},
  };
  for (Case const& c : cases)
    EXPECT_EQ(data->valueAt(c.t), c.expected) << c.t;
}

TEST(LocalChartData, ValueRangeFollowsTheWalkRules) {
  testing_transport::CoutCapture quiet;
  ref_ptr<LocalChartData> data = new LocalChartData("v", "", -DBL_MAX, -DBL_MAX);
  for (auto [t, v] :
       {std::pair{10.0, 5.0}, {20.0, -3.0}, {30.0, 8.0}, {40.0, chartGap}, {50.0, 100.0}, {60.0, 1.0}})
    data->add(t, v);
  struct Case {
    double from, to;
    // For 15..25 the 8 comes from the sample at 30. In 35..45 the only sample is the gap, and
    // neither the 8 before it nor the 100 after it counts. A range wholly outside the data takes
    // the nearest end sample.
    ChartRange expected;
  } const cases[] = {
      {10, 30, {-3, 8}},  {0, 1000, {-3, 100}}, {15, 25, {-3, 8}},  // the samples around the range count
      {20, 20, {-3, -3}}, {45, 55, {1, 100}},   {35, 45, noChartRange},
      {60, 70, {1, 1}},   {100, 200, {1, 1}},   {-100, 5, {5, 5}},
  };
  for (Case const& c : cases)
    EXPECT_EQ(data->getValueRange(c.from, c.to), c.expected) << c.from << ".." << c.to;
  EXPECT_EQ(data->getTimeSpan(), (ChartRange{10, 60}));
  // The hint widens every range.
  ref_ptr<LocalChartData> hinted = new LocalChartData("v", "", 0, 1000);
  EXPECT_EQ(hinted->getValueRange(0, 1), (ChartRange{0, 1000}));
  // 2000 lifts the maximum above the hint, while the minimum stays at the hinted 0 although no
  // sample is that low.
  hinted->add(5, 2000);
  EXPECT_EQ(hinted->getValueRange(0, 10), (ChartRange{0, 2000}));
}

TEST(LocalChartDataDeathTest, GetRangeIsABrokenInvariantForTimeSeries) {
  ref_ptr<LocalChartData> data = new LocalChartData("v", "", -DBL_MAX, -DBL_MAX);
  // The statement runs in a child process and its stderr is matched as a regular expression, hence
  // the redirected assertions and the escaped parentheses.
  EXPECT_DEATH(
      {
        reportAssertionsOnStderr();
        (void)data->getRange(0, 1);
      },
      "ASSERT 0 failed in virtual double ChartData::getRange\\(double, double\\) at client/chartdata");
}

}  // namespace
