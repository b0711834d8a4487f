// The server-backed series: which times each level serves, find's choice of level and row (also
// near the ends of the 32-bit time), the walk against an independent Python walk over generated
// tables, empty and missing data, gaps, and the change notifier.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ChartTesting.h"
#include "base/MemberListener.h"
#include "message/tests/TransportFakes.h"

using chart_testing::loadLevel;
using chart_testing::OfflineSession;
using chart_testing::walkFrom;

namespace {

using Levels = std::vector<std::vector<std::pair<uint32_t, double>>>;
constexpr uint64_t unused = DBChartData::unusedStart;

class DBChartDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = new OfflineSession;
    data = createDBChartData(session, 5);
  }
  void load(Levels const& levels) {
    for (int i = 0; i < 4; ++i)
      loadLevel(data, i, levels[i]);
  }
  std::vector<double> times(double from) {
    std::vector<double> out;
    for (ChartSample const& s : walkFrom(data, from))
      out.push_back(s.x);
    return out;
  }
  testing_transport::CoutCapture log;
  ref_ptr<Session> session;
  ref_ptr<DBChartData> data;
};

// One row a level at the time given (0: no rows).
Levels oneRowEach(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3) {
  Levels l(4);
  uint32_t const ts[4] = {t0, t1, t2, t3};
  for (int i = 0; i < 4; ++i) {
    if (ts[i])
      l[i].push_back({ts[i], double(i)});
  }
  return l;
}

TEST_F(DBChartDataTest, LevelStartsFollowTheFinerLevelInUse) {
  struct Case {
    char const* what;
    Levels levels;
    uint64_t starts[4];
  } const cases[] = {
      {"all empty", oneRowEach(0, 0, 0, 0), {unused, unused, unused, unused}},
      {"raw only", oneRowEach(36000, 0, 0, 0), {36000, unused, unused, unused}},
      {"10-minute only", oneRowEach(0, 28800, 0, 0), {unused, 29100, unused, unused}},
      {"10-minute a period before raw", oneRowEach(36000, 28800, 0, 0), {36000, 29100, unused, unused}},
      {"10-minute exactly a period before", oneRowEach(36000, 35100, 0, 0), {36000, 35400, unused, unused}},
      {"10-minute less than a period before",
       oneRowEach(36000, 35101, 0, 0),
       {36000, unused, unused, unused}},
      {"2-hour measured against raw when 10-minute is unused",
       oneRowEach(36000, 35500, 20000, 0),
       {36000, unused, 23600, unused}},
      {"every level", oneRowEach(1000000, 900000, 800000, 600000), {1000000, 900300, 803600, 643200}},
      {"1-day too near the 2-hour start", oneRowEach(0, 0, 800000, 760000), {unused, unused, 803600, unused}},
      // Near 0: "one period before" a start of 100 lies before 1970 and admits no coarse row.
      {"raw near 0", oneRowEach(100, 1, 0, 0), {100, unused, unused, unused}},
      {"coarse rows without a finer level near the end of time",
       oneRowEach(0, 0, 0, 0xFFFFFF00),
       {unused, unused, unused, 0xFFFFFF00ull + 43200}},
      {"raw at the end of time",
       oneRowEach(0xFFFFFFFF, 0xFFFF0000, 0, 0),
       {0xFFFFFFFF, 0xFFFF0000ull + 300, unused, unused}},
  };
  for (Case const& c : cases) {
    load(c.levels);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(data->levelStart(i), c.starts[i]) << c.what << ", level " << i;
  }
}

TEST_F(DBChartDataTest, FindChoosesTheLevelAndTheRow) {
  // Raw values from 10:00 on, 10-minute values from 08:00 on (one day in).
  uint32_t const day = 86400;
  Levels levels(4);
  for (uint32_t t = day + 36000; t <= day + 39600; t += 60)
    levels[0].push_back({t, 1});
  for (uint32_t t = day + 28800; t <= day + 39000; t += 600)
    levels[1].push_back({t, 2});
  load(levels);
  struct Case {
    double t;
    int level;
    double first;  // the first sample's time; -1 for the end marker
  } const cases[] = {
      {day + 32400.0, 1, day + 32100.0},  // 09:00: the 10-minute row whose middle is 08:55
      {day + 32399.5, 1, day + 32100.0},  // truncated to the second
      {day + 36000.0, 0, day + 36000.0},  // 10:00: raw
      {day + 36030.0, 0, day + 36000.0},  // between two raw values: the older
      {-1, 1, day + 29100.0},             // before everything: the oldest of the coarsest level
      {-DBL_MAX, 1, day + 29100.0},
      {NAN, 1, day + 29100.0},
      {0, 1, day + 29100.0},
      {DBL_MAX, 0, day + 39600.0},  // the newest of the finest level
      {4294967296.0, 0, day + 39600.0},
      {day + 29099.0, 1, day + 29100.0},  // just before level 1's start
  };
  for (Case const& c : cases) {
    data->find(c.t);
    EXPECT_EQ(data->currentLevel(), c.level) << c.t;
    ChartSample s = data->getNext();
    EXPECT_EQ(s.x, c.first) << c.t;
  }
  // From 09:00 the walk switches to raw values at the first one it reaches and never repeats or
  // goes back.
  std::vector<double> walk = times(day + 32400.0);
  ASSERT_GE(walk.size(), 60u);
  for (unsigned i = 1; i < walk.size(); ++i)
    ASSERT_LT(walk[i - 1], walk[i]) << i;
  EXPECT_EQ(walk[0], day + 32100.0);
  EXPECT_EQ(walk.back(), day + 39600.0);
}

TEST_F(DBChartDataTest, TimesNearBothEndsOfTheClockNeverWrap) {
  Levels levels(4);
  levels[3] = {{0, 1}, {86400, 2}};
  load(levels);
  // Middle times 43200 and 129600: a find at 100 lies before the start and reads from the oldest.
  EXPECT_EQ(times(100), (std::vector<double>{43200, 129600}));
  EXPECT_EQ(times(50000), (std::vector<double>{43200, 129600}));

  Levels late(4);
  late[0] = {{0xFFFFFFF0u, 1}, {0xFFFFFFFFu, 2}};
  late[1] = {{0xFFFF0000u, 3}};
  late[3] = {{0xFFF00000u, 4}};
  load(late);
  // The 1-day row's middle lies past 2^32 - 1 would wrap to the 1970s as a u32; it stays late.
  EXPECT_EQ(data->levelStart(3), 0xFFF00000ull + 43200);
  EXPECT_EQ(times(-1), (std::vector<double>{double(0xFFF00000ull + 43200), double(0xFFFF0000ull + 300),
                                            double(0xFFFFFFF0u), double(0xFFFFFFFFu)}));
  EXPECT_EQ(times(DBL_MAX), (std::vector<double>{double(0xFFFFFFFFu)}));
}

TEST_F(DBChartDataTest, EmptyAndMissingData) {
  EXPECT_EQ(data->getTimeSpan(), noChartRange);
  EXPECT_EQ(data->getValueRange(0, 1e10), noChartRange);
  EXPECT_EQ(data->getTitle(), "");
  EXPECT_EQ(data->getUnit(), "");
  EXPECT_EQ(data->getXUnit(), "s");
  data->find(12345);
  EXPECT_EQ(data->currentLevel(), -1);
  EXPECT_TRUE(data->getNext().isEnd());
  EXPECT_EQ(data->valueAt(12345), chartGap);
}

TEST_F(DBChartDataTest, NotANumberAndInfinitiesAreGaps) {
  Levels levels(4);
  levels[0] = {{100, 1}, {200, NAN}, {300, INFINITY}, {400, -INFINITY}, {500, 5}};
  load(levels);
  std::vector<ChartSample> walk = walkFrom(data, 0);
  ASSERT_EQ(walk.size(), 5u);
  EXPECT_EQ(walk[1].value, chartGap);
  EXPECT_EQ(walk[2].value, chartGap);
  EXPECT_EQ(walk[3].value, chartGap);
  EXPECT_EQ(data->getValueRange(0, 1000), (ChartRange{1, 5}));
  EXPECT_EQ(data->getTimeSpan(), (ChartRange{100, 500}));
  EXPECT_EQ(data->valueAt(150), chartGap);
  EXPECT_EQ(data->valueAt(450), chartGap);
  EXPECT_EQ(data->valueAt(500), 5);
}

struct SeriesCounter {
  void onEvent(IEvent*) { ++fired; }
  int fired = 0;
};

TEST_F(DBChartDataTest, EveryRowEventUpdatesTheStartsBeforeTheSeriesFires) {
  SeriesCounter counter;
  uint64_t seen = 0;
  struct Probe {
    DBChartData* data;
    uint64_t* seen;
    void onEvent(IEvent*) { *seen = data->levelStart(0); }
  } probe{data, &seen};
  ref_ptr<Subscription> a = subscribe(data->changed(), makeListener(&counter, &SeriesCounter::onEvent));
  ref_ptr<Subscription> b = subscribe(data->changed(), makeListener(&probe, &Probe::onEvent));
  loadLevel(data, 0, {{1000, 1}});
  EXPECT_EQ(counter.fired, 1);
  EXPECT_EQ(seen, 1000u);
  data->levelRows(0)->onRowsAdded(chart_testing::pack({{5, 500, 1}}));
  EXPECT_EQ(counter.fired, 2);
  EXPECT_EQ(seen, 500u);
}

// Generated tables of four levels walked from many times, against the Python walk.
TEST_F(DBChartDataTest, WalksOfGeneratedTablesMatchTheBisectWalk) {
  std::mt19937 rng(20261216);
  std::vector<std::string> requests;
  std::vector<Levels> tables;
  std::vector<std::vector<double>> finds;
  for (int n = 0; n < 40; ++n) {
    Levels levels(4);
    uint32_t base = n % 5 == 0 ? 0u : (n % 5 == 1 ? 0xFFF00000u : 1700000000u);
    for (int i = 0; i < 4; ++i) {
      if (rng() % 5 == 0)
        continue;  // an empty level now and then
      uint32_t const period = DBChartData::periods[i] ? DBChartData::periods[i] : 10;
      uint32_t t = base + rng() % 200000;
      unsigned count = 1 + rng() % 60;
      for (unsigned k = 0; k < count && t <= 0xFFFFFFFFu - period * 3; ++k) {
        levels[i].push_back({t, double(rng() % 1000)});
        t += period * (1 + rng() % 3);
      }
    }
    std::vector<double> f = {-1, 0, DBL_MAX};
    for (int k = 0; k < 12; ++k)
      f.push_back(double(base) + double(rng() % 400000));
    std::string req = "{\"levels\": [";
    for (int i = 0; i < 4; ++i) {
      req += i ? ", [" : "[";
      for (unsigned k = 0; k < levels[i].size(); ++k)
        req += (k ? ", [" : "[") + std::to_string(levels[i][k].first) + ", 0]";
      req += "]";
    }
    req += "], \"finds\": [";
    for (unsigned k = 0; k < f.size(); ++k) {
      char num[40];
      std::snprintf(num, sizeof num, "%.17g", f[k] == DBL_MAX ? 1e300 : f[k]);
      req += (k ? ", " : "") + std::string(num);
    }
    requests.push_back(req + "]}");
    tables.push_back(levels);
    finds.push_back(f);
  }
  std::vector<std::string> answers = chart_testing::askScript("chart_walk_oracle.py", requests);
  size_t line = 0;
  for (size_t n = 0; n < tables.size(); ++n) {
    load(tables[n]);
    for (double t : finds[n]) {
      ASSERT_LT(line, answers.size()) << "python3 answered too few lines";
      std::string got;
      for (double x : times(t)) {
        char num[40];
        std::snprintf(num, sizeof num, "%.0f", x);
        got += (got.empty() ? "" : " ") + std::string(num);
      }
      EXPECT_EQ(got.empty() ? "-" : got, answers[line]) << "table " << n << " find " << t;
      ++line;
    }
  }
}

}  // namespace
