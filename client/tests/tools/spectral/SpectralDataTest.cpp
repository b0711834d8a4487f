// The spectral scan's data: a spectrum line read as a series over frequency (runs of bins
// without value, values below -100, interpolation up to the last bin, ranges, empty lines,
// frequencies past 2^32 Hz), the interferer list, the six-level history (emission, range and
// bin-count changes, level selection, drop oldest, memory accounting) and its notifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "MainTesting.h"
#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/tools/spectral/InterferenceList.h"
#include "client/tools/spectral/NamedSpectrumLine.h"
#include "client/tools/spectral/SpectralHistory.h"
#include "client/tools/spectral/SpectrumLineProxy.h"

namespace spectraldatatest {

using namespace spectral;

vector<int8_t> bins(std::vector<int> const& v) {
  vector<int8_t> out;
  for (int x : v)
    out.push_back(int8_t(x));
  return out;
}

ref_ptr<SpectrumLine> line(double from, double to, std::vector<int> const& v) {
  return ref_ptr<SpectrumLine>(new SpectrumLine("max", from, to, bins(v)));
}

std::vector<ChartSample> readAll(ChartData* d) {
  std::vector<ChartSample> out;
  d->find(0);
  for (int guard = 0; guard < 1000; ++guard) {
    ChartSample s = d->getNext();
    out.push_back(s);
    if (s.isEnd())
      break;
  }
  return out;
}

class SpectralDataTest : public ::testing::Test {
 protected:
  testing_main::MainWorld world;
};

TEST_F(SpectralDataTest, LineReadsBinsWithOneGapPerRunWithoutValue) {
  struct Case {
    std::vector<int> bins;
    std::vector<ChartSample> samples;  // x in bin centres of a 0..100 Hz line
  };
  double const g = DBL_MAX;
  std::vector<Case> cases = {
      {{-50, -60}, {{25, -50}, {75, -60}, chartEnd}},
      {{127, 127, -40, -41}, {{62.5, -40}, {87.5, -41}, chartEnd}},  // leading run skipped by find
      {{-10, 127, 127, 127, -120}, {{10, -10}, {g, g}, {90, -100}, chartEnd}},
      {{-10, 127, -20, 127}, {{12.5, -10}, {g, g}, {62.5, -20}, {g, g}, chartEnd}},
      {{127, 127}, {chartEnd}},
      {{}, {chartEnd}},
  };
  for (Case const& c : cases) {
    ref_ptr<SpectrumLine> l = line(0, 100, c.bins);
    std::vector<ChartSample> got = readAll(l.get());
    ASSERT_EQ(got.size(), c.samples.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, c.samples[i].x) << i;
      EXPECT_DOUBLE_EQ(got[i].value, c.samples[i].value) << i;
    }
  }
  ref_ptr<SpectrumLine> l = line(0, 100, {-10});
  EXPECT_EQ(l->getXUnit(), "hz");
  EXPECT_EQ(l->getUnit(), "dbm");
  EXPECT_EQ(l->getTitle(), "max");
  EXPECT_EQ(l->getTimeSpan(), (ChartRange{0, 100}));
}

TEST_F(SpectralDataTest, LineValueRangeValueAtAndRange) {
  struct RangeCase {
    std::vector<int> bins;
    ChartRange range;
  };
  for (RangeCase const& c : std::vector<RangeCase>{{{-50, -20, 127}, {-50, -20}},
                                                   {{-99, -120}, {-100, -99}},  // below -99 reads -100
                                                   {{-128, 5}, {-100, 5}},
                                                   {{127}, {-100, -100}},
                                                   {{-120, -110}, {-100, -100}}}) {
    EXPECT_EQ(line(0, 100, c.bins)->getValueRange(0, 0), c.range);
  }

  // Four bins of 25 Hz: centres 12.5, 37.5, 62.5, 87.5.
  ref_ptr<SpectrumLine> l = line(0, 100, {-40, -20, 127, -128});
  struct AtCase {
    double f;
    double v;
  };
  for (AtCase const& c : std::vector<AtCase>{{12.5, -40},
                                             {25, -30},
                                             {31.25, -25},
                                             {37.5, -DBL_MAX},  // the next bin has no value
                                             {50, -DBL_MAX},    // next to a bin without value
                                             {87.5, -100},      // the last centre reads nothing past the end
                                             {10, -DBL_MAX},
                                             {90, -DBL_MAX}}) {
    EXPECT_DOUBLE_EQ(l->valueAt(c.f), c.v) << c.f;
  }

  struct GetCase {
    double a, b, v;
  };
  for (GetCase const& c : std::vector<GetCase>{{0, 100, -20},
                                               {0, 25, -40},
                                               {0, 40, -20},
                                               {50, 100, -100},
                                               {-50, -10, -DBL_MAX},
                                               {110, 200, -DBL_MAX},
                                               {20, 30, -30},  // narrower than a bin: the middle
                                               {95, 180, -100},
                                               {55, 80, -DBL_MAX}}) {
    EXPECT_DOUBLE_EQ(l->getRange(c.a, c.b), c.v) << c.a << " " << c.b;
  }

  // Five gigahertz and more as Hz in doubles, past 32 bits.
  ref_ptr<SpectrumLine> high = line(5150e6, 5850e6, {-70, -60});
  EXPECT_DOUBLE_EQ(high->valueAt(5325e6), -70);
  EXPECT_DOUBLE_EQ(high->valueAt(5675e6), -60);
  EXPECT_DOUBLE_EQ(high->valueAt(5500e6), -65);
}

TEST_F(SpectralDataTest, EmptyLinesReadNothing) {
  std::vector<ref_ptr<SpectrumLine>> lines = {
      line(0, 100, {}), line(100, 100, {-10, -20}), line(200, 100, {-10, -20}),
      ref_ptr<SpectrumLine>(new SpectrumLine("x", -DBL_MAX, -DBL_MAX))};
  for (auto& l : lines) {
    EXPECT_TRUE(l->isEmpty());
    l->find(0);
    EXPECT_TRUE(l->getNext().isEnd());
    EXPECT_EQ(l->valueAt(100), -DBL_MAX);
    EXPECT_EQ(l->getRange(0, 1000), -DBL_MAX);
  }
  // setData recomputes the width from the range and the new count.
  ref_ptr<SpectrumLine> l = line(0, 100, {});
  l->setData(bins({-30, -40}));
  EXPECT_DOUBLE_EQ(l->valueAt(25), -30);
  EXPECT_DOUBLE_EQ(l->valueAt(75), -40);
}

TEST_F(SpectralDataTest, ProxyAndNamedLineNotify) {
  ref_ptr<SpectrumLineProxy> proxy(new SpectrumLineProxy);
  EXPECT_EQ(proxy->getTitle(), "max at cursor position");
  EXPECT_TRUE(proxy->getNext().isEnd());
  EXPECT_EQ(proxy->valueAt(1), -DBL_MAX);
  int proxyFired = 0;
  struct Count {
    int* n;
    void onEvent(IEvent*) { ++*n; }
  } pc{&proxyFired};
  ref_ptr<Subscription> s1(subscribe(proxy->changed(), makeListener(&pc, &Count::onEvent)));
  ref_ptr<SpectrumLine> l = line(0, 100, {-10, -30});
  proxy->setInner(l.get());
  EXPECT_EQ(proxyFired, 1);
  EXPECT_DOUBLE_EQ(proxy->getRange(0, 100), -10);
  EXPECT_EQ(proxy->getTimeSpan(), (ChartRange{0, 100}));

  ref_ptr<NamedSpectrumLine> named(new NamedSpectrumLine("peak"));
  int namedFired = 0;
  Count nc{&namedFired};
  ref_ptr<Subscription> s2(subscribe(named->changed(), makeListener(&nc, &Count::onEvent)));
  for (int i = 0; i < 5; ++i)
    named->update(0, 100, bins({-10 - i}));
  EXPECT_EQ(namedFired, 0);
  world.advance(29);
  EXPECT_EQ(namedFired, 0);
  world.advance(1);
  EXPECT_EQ(namedFired, 1);  // a burst fires once, 30 ms after its first change
  EXPECT_DOUBLE_EQ(named->valueAt(50), -14);
  named->setTitle("current max");
  EXPECT_EQ(named->getTitle(), "current max");
}

TEST_F(SpectralDataTest, InterferersRecordsTextsAndWidening) {
  ref_ptr<InterferenceList> list(new InterferenceList);
  EXPECT_TRUE(list->range().isNone());
  // Unequal arrays: the records present in all four.
  list->setFromScan({3, 6, 9, 1}, {70, 5, 1}, {2400000, 2412000, 0, 7}, {2401000, 2432000, 1000, 8});
  ASSERT_EQ(list->records().size(), 3u);
  struct Want {
    double from, to;
    char const* text;
  };
  std::vector<Want> want = {{2398000e3, 2403000e3, "Microwave oven (70)"},
                            {2412000e3, 2432000e3, "WiFi (5)"},
                            {0, 3000e3, "none (1)"}};  // widening stops at 0
  list->first();
  for (Want const& w : want) {
    EXPECT_EQ(list->range(), (ChartRange{w.from, w.to}));
    EXPECT_EQ(list->text(), w.text);
    list->next();
  }
  EXPECT_TRUE(list->range().isNone());
  list->next();  // from the end back to the first
  EXPECT_EQ(list->text(), "Microwave oven (70)");
  // A scan without records keeps the list.
  list->setFromScan({}, {}, {}, {});
  EXPECT_EQ(list->records().size(), 3u);
  // Near the top of 32 bits the widening stops there too.
  list->setFromScan({0}, {0}, {UINT32_MAX - 100}, {UINT32_MAX - 50});
  EXPECT_EQ(list->records()[0].to, UINT32_MAX);
  EXPECT_EQ(list->records()[0].from, UINT32_MAX - 100 - 2475);
  char const* names[] = {"Bluetooth headset",
                         "Bluetooth stereo",
                         "Cordless phone",
                         "Microwave oven",
                         "CWA",
                         "Video bridge",
                         "WiFi",
                         "none"};
  for (uint32_t t = 0; t < 8; ++t)
    EXPECT_EQ(InterferenceList::typeName(t), names[t]);
}

TEST_F(SpectralDataTest, HistoryEmitsMaximaPerLevel) {
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  // 9 scans: level 0 gets 9 lines, level 1 three, level 2 one.
  for (int i = 0; i < 9; ++i)
    h->addScan(10 + i, 2400e6, 2500e6, bins({-90 + i, i == 4 ? 5 : -100, 127}));
  unsigned const want[historyLevels] = {9, 3, 1, 0, 0, 0};
  for (unsigned k = 0; k < historyLevels; ++k)
    EXPECT_EQ(h->levelMap(k)->size(), want[k]) << k;
  // Level 2's line: maximum of each bin, 0 dBm and more winning, 127 kept without value.
  SpectralLineMap* m2 = h->levelMap(2);
  m2->find(0);
  SpectralLineMap::Entry e = m2->next();
  ASSERT_NE(e.line, nullptr);
  EXPECT_EQ(e.line->bins()[0], -82);
  EXPECT_EQ(e.line->bins()[1], 5);
  EXPECT_EQ(e.line->bins()[2], 127);
  // Its time is the mean of the scans' times on the map's offset.
  EXPECT_DOUBLE_EQ(e.time - m2->offset(), 14);
  EXPECT_EQ(h->linesProduced(0), 9u);
  EXPECT_DOUBLE_EQ(h->averageInterval(0), 8.0 / 9);
  EXPECT_DOUBLE_EQ(h->averageInterval(1), 6.0 / 3);
  EXPECT_EQ(h->averageInterval(2), DBL_MAX);
}

// Each level folds every one of its scans itself, as the history is described: the reference the
// history's levels, which pass their lines up instead, must equal on random scans with gaps, range
// changes and bin count changes.
TEST_F(SpectralDataTest, HistoryLevelsEqualFoldingEveryScanPerLevel) {
  struct Pending {
    std::vector<int> bins;
    unsigned count = 0;
    double timeSum = 0;
  };
  struct RefLine {
    double time;
    std::vector<int> bins;
  };
  // Scans without bins now and then. With the oldest lines dropped each level keeps its newest line only, and
  // the lines that go lend their storage to the next ones: a line still held elsewhere keeps its bins.
  for (unsigned run = 0; run < 12; ++run) {
    unsigned const seed = 1 + run % 6;
    bool const drop = run >= 6;
    ref_ptr<SpectralHistory> h(new SpectralHistory);
    h->setDropOldest(drop);
    struct Kept {
      ref_ptr<SpectrumLine> line;
      std::vector<int> bins;
    };
    std::vector<Kept> kept;
    Pending pending[historyLevels];
    std::vector<RefLine> lines[historyLevels];
    unsigned state = seed * 2654435761u;
    auto rnd = [&](unsigned n) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % n;
    };
    auto emit = [&](unsigned k) {
      Pending& p = pending[k];
      if (p.count == 0)
        return;
      lines[k].push_back(RefLine{p.timeSum / p.count, p.bins});
      p = Pending();
    };
    double from = 2400e6, to = 2500e6;
    unsigned width = 5;
    for (unsigned i = 0; i < 400; ++i) {
      double const nextFrom = rnd(40) == 0 ? from + 1e6 : from;
      unsigned const nextWidth = rnd(50) == 0 ? (rnd(4) == 0 ? 0 : 3 + rnd(5)) : width;
      std::vector<int> b;
      for (unsigned k = 0; k < nextWidth; ++k)
        b.push_back(rnd(5) == 0 ? 127 : -100 + int(rnd(90)));
      double const t = 100 + 0.25 * i;
      bool flush = nextFrom != from;
      for (Pending const& p : pending)
        flush = flush || (!p.bins.empty() && p.bins.size() != b.size());
      if (flush)
        for (unsigned k = 0; k < historyLevels; ++k)
          emit(k);
      from = nextFrom;
      width = nextWidth;
      unsigned factor = 1;
      for (unsigned k = 0; k < historyLevels; ++k, factor *= 3) {
        Pending& p = pending[k];
        if (p.bins.empty()) {
          p.bins = b;
        } else {
          for (unsigned j = 0; j < b.size(); ++j)
            if (b[j] != 127 && (p.bins[j] == 127 || p.bins[j] <= b[j]))
              p.bins[j] = b[j];
        }
        ++p.count;
        p.timeSum += t;
        if (p.count >= factor)
          emit(k);
      }
      h->addScan(t, from, to, bins(b));
      if (rnd(7) == 0) {
        SpectralLineMap* m = h->levelMap(rnd(3));
        m->find(0);
        if (SpectrumLine* l = m->next().line)
          kept.push_back(
              Kept{ref_ptr<SpectrumLine>(l), std::vector<int>(l->bins().begin(), l->bins().end())});
      }
    }
    for (Kept const& k : kept)
      EXPECT_EQ(std::vector<int>(k.line->bins().begin(), k.line->bins().end()), k.bins) << "seed " << seed;
    for (unsigned k = 0; k < historyLevels; ++k) {
      SpectralLineMap* m = h->levelMap(k);
      if (drop && lines[k].size() > 1)
        lines[k].erase(lines[k].begin(), lines[k].end() - 1);
      ASSERT_EQ(m->size(), lines[k].size()) << "seed " << seed << " level " << k;
      m->find(0);
      for (RefLine const& want : lines[k]) {
        SpectralLineMap::Entry e = m->next();
        ASSERT_NE(e.line, nullptr);
        EXPECT_NEAR(e.time - m->offset(), want.time, 1e-9) << "seed " << seed << " level " << k;
        std::vector<int> got(e.line->bins().begin(), e.line->bins().end());
        EXPECT_EQ(got, want.bins) << "seed " << seed << " level " << k;
      }
    }
  }
}

TEST_F(SpectralDataTest, LineTakesBytesInPlaceAndSwapsItsStorage) {
  struct Case {
    std::vector<int> before;
    std::vector<int> bytes;
  };
  for (Case const& c : std::vector<Case>{{{-50, -60, -70}, {-10, -20, 127}},
                                         {{-50}, {-10, -20, -30, -40}},
                                         {{-50, -60, -70, -80}, {-10}},
                                         {{}, {-10, -20}},
                                         {{-50, -60}, {}}}) {
    ref_ptr<NamedSpectrumLine> l(new NamedSpectrumLine("current max"));
    l->update(0, 100, bins(c.before));
    vector<int8_t> const b = bins(c.bytes);
    l->update(10, 110, b.data(), b.size());
    EXPECT_EQ(std::vector<int>(l->bins().begin(), l->bins().end()), c.bytes);
    EXPECT_EQ(l->getTimeSpan(), (ChartRange{10, 110}));
    EXPECT_EQ(l->isEmpty(), c.bytes.empty());
    if (!c.bytes.empty()) {
      EXPECT_DOUBLE_EQ(l->valueAt(10 + 50.0 / c.bytes.size()), c.bytes[0]);
    }
  }
  // Bytes from the line's own storage: all of it, its tail, its head.
  ref_ptr<SpectrumLine> l = line(0, 100, {-10, -20, -30, -40});
  l->setData(l->bins().data(), 4);
  EXPECT_EQ(std::vector<int>(l->bins().begin(), l->bins().end()), (std::vector<int>{-10, -20, -30, -40}));
  l->setData(l->bins().data() + 1, 3);
  EXPECT_EQ(std::vector<int>(l->bins().begin(), l->bins().end()), (std::vector<int>{-20, -30, -40}));
  l->setData(l->bins().data(), 2);
  EXPECT_EQ(std::vector<int>(l->bins().begin(), l->bins().end()), (std::vector<int>{-20, -30}));
  vector<int8_t> other;
  l->swapBins(other);
  EXPECT_EQ(std::vector<int>(other.begin(), other.end()), (std::vector<int>{-20, -30}));
  EXPECT_TRUE(l->isEmpty());
  EXPECT_EQ(l->valueAt(50), -DBL_MAX);
  EXPECT_TRUE(readAll(l.get()).front().isEnd());
  other = bins({-70, -80, -90, -95});
  l->swapBins(other);
  EXPECT_TRUE(other.empty());
  EXPECT_DOUBLE_EQ(l->valueAt(12.5), -70);
  EXPECT_EQ(readAll(l.get()).size(), 5u);
}

TEST_F(SpectralDataTest, LineMapKeepsTimeOrderAndAnswersTheDroppedLine) {
  ref_ptr<SpectralLineMap> m(new SpectralLineMap);
  // Mostly in order, some before the newest and some at a time already held.
  std::vector<double> const times{5, 6, 7, 3, 8, 6, 1, 9, 7.5, 9};
  std::vector<double> want;
  for (double t : times) {
    bool const fresh = std::find(want.begin(), want.end(), t) == want.end();
    EXPECT_EQ(m->insert(t, line(0, 100, {-50}).get()), fresh) << t;
    if (fresh)
      want.push_back(t);
  }
  std::sort(want.begin(), want.end());
  std::vector<double> got;
  m->find(0);
  for (SpectralLineMap::Entry e = m->next(); e.line; e = m->next())
    got.push_back(e.time);
  EXPECT_EQ(got, want);
  SpectrumLine* oldest = m->lines().begin()->value.get();
  ref_ptr<SpectrumLine> gone = m->dropOldest();
  EXPECT_EQ(gone.get(), oldest);
  EXPECT_EQ(gone->refCount(), 1);
  EXPECT_EQ(m->size(), want.size() - 1);
  while (m->size() > 0)
    m->dropOldest();
  EXPECT_EQ(m->dropOldest().get(), nullptr);
}

TEST_F(SpectralDataTest, HistoryFlushesOnRangeOrBinCountChange) {
  struct Case {
    double from2, to2;
    unsigned bins2;
  };
  for (Case const& c : std::vector<Case>{{2400e6, 2500e6, 5}, {5150e6, 5850e6, 3}, {2400e6, 2483e6, 3}}) {
    ref_ptr<SpectralHistory> h(new SpectralHistory);
    h->addScan(1, 2400e6, 2500e6, bins({-50, -50, -50}));
    h->addScan(2, 2400e6, 2500e6, bins({-40, -40, -40}));
    // Level 1 holds two scans; the change sends them out as a line before the new scan.
    h->addScan(3, c.from2, c.to2, vector<int8_t>(c.bins2, int8_t(-30)));
    EXPECT_EQ(h->levelMap(1)->size(), 1u);
    SpectralLineMap* m = h->levelMap(1);
    m->find(0);
    SpectralLineMap::Entry e = m->next();
    ASSERT_NE(e.line, nullptr);
    EXPECT_EQ(e.line->bins().size(), 3u);
    EXPECT_EQ(e.line->bins()[0], -40);
    EXPECT_DOUBLE_EQ(e.time - m->offset(), 1.5);
    EXPECT_EQ(e.line->getTimeSpan(), (ChartRange{2400e6, 2500e6}));
    EXPECT_EQ(h->levelMap(0)->size(), 3u);
  }
  // A scan at a time already held adds no line.
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  h->addScan(1, 0, 100, bins({-50}));
  h->addScan(1, 0, 100, bins({-40}));
  EXPECT_EQ(h->levelMap(0)->size(), 1u);
}

TEST_F(SpectralDataTest, LevelSelectionFollowsSecondsPerRow) {
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  // A scan every 0.1 s: level k's lines come about 0.1 * 3^k apart.
  for (int i = 0; i < 2000; ++i)
    h->addScan(i * 0.1, 0, 100, bins({-50}));
  struct Case {
    double secondsPerRow;
    unsigned level;
  };
  for (Case const& c :
       std::vector<Case>{{0.01, 0}, {0.2, 0}, {0.31, 1}, {0.8, 1}, {0.91, 2}, {3, 3}, {100, 5}}) {
    EXPECT_EQ(h->levelFor(c.secondsPerRow), c.level) << c.secondsPerRow;
    h->seek(0, c.secondsPerRow);
    EXPECT_EQ(h->selectedLevel(), c.level);
  }
  // The reader starts at the latest line at or before the time.
  h->seek(0, 0.01);
  SpectralScans::Scan s = h->next();
  ASSERT_TRUE(s.data);
  double const offset = h->levelMap(0)->offset();
  h->seek(offset + 5.05, 0.01);
  EXPECT_NEAR(h->next().time - offset, 5.0, 1e-6);
  EXPECT_NEAR(h->next().time - offset, 5.1, 1e-6);
}

TEST_F(SpectralDataTest, MemoryLimitBelowOneScanKeepsNewestLines) {
  EXPECT_EQ(SpectralHistory::scanCost(0), 96u + 32 + 10 + 3 + 1 + 0);
  EXPECT_EQ(SpectralHistory::scanCost(2000), 2096u + 698 + 232 + 77 + 25 + 8);
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  h->accountScan(100, 1 << 20);
  EXPECT_FALSE(h->dropOldest());
  EXPECT_EQ(h->memoryInUse(), SpectralHistory::scanCost(100));
  h->accountScan(100, 10);  // smaller than one scan's cost
  EXPECT_TRUE(h->dropOldest());
  EXPECT_EQ(h->memoryInUse(), 10u);
  for (int i = 0; i < 300; ++i)
    h->addScan(i, 0, 100, bins({-50, -60}));
  for (unsigned k = 0; k < historyLevels; ++k)
    EXPECT_EQ(h->levelMap(k)->size(), 1u) << k;
  SpectralLineMap* m = h->levelMap(0);
  m->find(0);
  EXPECT_DOUBLE_EQ(m->next().time - m->offset(), 299);
}

TEST_F(SpectralDataTest, HistoryNotifiesWhenTheSelectedLevelEmits) {
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  int fired = 0;
  struct Count {
    int* n;
    void onEvent(IEvent*) { ++*n; }
  } c{&fired};
  ref_ptr<Subscription> s(subscribe(h->changed(), makeListener(&c, &Count::onEvent)));
  EXPECT_EQ(h->getTimeSpan(), (ChartRange{0, 0}));
  h->addScan(1, 0, 100, bins({-50}));
  h->addScan(2, 0, 100, bins({-50}));
  world.advance(30);
  EXPECT_EQ(fired, 1);
  world.advance(100);
  EXPECT_EQ(fired, 1);
}

TEST_F(SpectralDataTest, EachReaderIsToldOfItsOwnLevel) {
  // Two waterfalls over one recording: one reads the finest level, the other, zoomed out, a
  // coarse one. New scans reach the fine reader whichever read last; the coarse one hears only
  // of its level's lines.
  ref_ptr<SpectralHistory> h(new SpectralHistory);
  for (int i = 0; i < 300; ++i)
    h->addScan(i * 0.1, 0, 100, bins({-50}));
  world.advance(100);
  ref_ptr<SpectralHistoryReader> fine = h->createReader();
  ref_ptr<SpectralHistoryReader> coarse = h->createReader();
  struct Count {
    int n = 0;
    void onEvent(IEvent*) { ++n; }
  } fineHeard, coarseHeard;
  ref_ptr<Subscription> a(subscribe(fine->changed(), makeListener(&fineHeard, &Count::onEvent)));
  ref_ptr<Subscription> b(subscribe(coarse->changed(), makeListener(&coarseHeard, &Count::onEvent)));
  fine->seek(0, 0.01);
  coarse->seek(0, 3);
  EXPECT_EQ(fine->selectedLevel(), 0u);
  EXPECT_EQ(coarse->selectedLevel(), 3u);
  // The coarse reader read last; one more scan is a line of level 0 only.
  h->addScan(300 * 0.1, 0, 100, bins({-50}));
  world.advance(30);
  EXPECT_EQ(fineHeard.n, 1);
  EXPECT_EQ(coarseHeard.n, 0);
  // Each reads its own level.
  SpectralScans::Scan s = fine->next();
  ASSERT_TRUE(s.data);
  coarse->seek(0, 3);
  fine->seek(h->levelMap(0)->getTimeSpan().max, 0.01);
  EXPECT_DOUBLE_EQ(fine->next().time, h->levelMap(0)->getTimeSpan().max);
  // Enough scans for a level-3 line (27 scans): the coarse reader hears of it.
  for (int i = 301; i < 301 + 27; ++i)
    h->addScan(i * 0.1, 0, 100, bins({-50}));
  world.advance(30);
  EXPECT_GE(coarseHeard.n, 1);
  // A reader that goes leaves the history.
  a = nullptr;
  fine = nullptr;
  h->addScan(400, 0, 100, bins({-50}));
}

}  // namespace spectraldatatest
