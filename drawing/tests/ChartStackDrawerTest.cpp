// Stacks of charts and spectrum bands: children share the height, settings reach every child,
// getters answer the first child's, unions cover all; bands fill their part of the plot in one
// colour a source, clipped to the shown range, with their texts.
#include <gtest/gtest.h>

#include <vector>

#include "ChartDrawTesting.h"
#include "base/MemberListener.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "drawing/chart/SpectrumDrawer.h"

using namespace chart_draw_testing;

namespace {

struct StackCounter {
  int n = 0;
  void onEvent(IEvent*) { ++n; }
};

class GreyStack final : public ChartStackDrawer {
 public:
  GreyStack() : ChartStackDrawer(nullptr) {}
  ChartLook look() override {
    ChartLook l;
    l.background = 0x808080;
    return l;
  }
};

ref_ptr<TestLineChart> chartOf(std::vector<ChartSample> samples) {
  ref_ptr<TestLineChart> c = new TestLineChart;
  c->setLegendPosition(legend_position::hidden);
  c->addLine(new ArraySeries(std::move(samples)), new LineStyle(0xFF0000, 0, 100, 0xFF0000, 100, 0xFF0000));
  return c;
}

TEST(ChartStackDrawer, ChildrenShareTheHeightAndTheSettings) {
  ref_ptr<GreyStack> stack = new GreyStack;
  Picture empty(stack, 40, 30);
  EXPECT_EQ(empty.countNot(0x808080), 0);
  EXPECT_EQ(stack->getLegendPosition(), 0);
  EXPECT_EQ(stack->getShownTimeRange(), noChartRange);
  EXPECT_TRUE(stack->getPlotRect().isEmpty());
  EXPECT_EQ(stack->getDataValueRange(0, 1), noChartRange);

  ref_ptr<TestLineChart> a = chartOf({{0, 1}, {100, 2}}), b = chartOf({{50, 10}, {300, 20}});
  stack->add(a);
  stack->add(b);
  StackCounter counter;
  ref_ptr<Subscription> sub =
      subscribe(stack->changedEvent(), makeListener(&counter, &StackCounter::onEvent));
  stack->setTimeRange(0, 200);
  stack->setValueRange(0, 30);
  stack->setLegendPosition(legend_position::top);
  EXPECT_EQ(a->getFixedTimeRange(), (ChartRange{0, 200}));
  EXPECT_EQ(b->getFixedValueRange(), (ChartRange{0, 30}));
  EXPECT_EQ(b->getLegendPosition(), legend_position::top);
  EXPECT_EQ(counter.n, 6);  // each child fired for each of the three
  EXPECT_EQ(stack->getDataTimeSpan(), (ChartRange{0, 300}));
  EXPECT_EQ(stack->getDataValueRange(0, 300), (ChartRange{1, 20}));
  stack->setLegendPosition(legend_position::hidden);

  Picture pic(stack, 300, 400);
  // Each child plotted in its own half; the stack answers the first one's rectangle.
  Rect pa = a->getPlotRect(), pb = b->getPlotRect();
  EXPECT_FALSE(pa.isEmpty());
  EXPECT_EQ(pa, pb);
  EXPECT_LE(pa.bottom, 200);
  EXPECT_EQ(stack->getPlotRect(), pa);
  EXPECT_EQ(stack->getShownTimeRange(), a->getShownTimeRange());
  // The second chart's area (value 10 to 20 of 0..30) lies in the lower half.
  int x = pb.left + (pb.right - pb.left) * 3 / 4;
  EXPECT_EQ(pic.at(x, 200 + pb.bottom - 3), 0x0000FF);
  EXPECT_NE(pic.at(x, pa.bottom - 3), 0x0000FF);  // the first ends at 100
  stack->setCursor(1, 2);
  EXPECT_EQ(a->cursor(), (Point{0, 0}));
  stack->remove(a);
  EXPECT_EQ(stack->count(), 1u);
  EXPECT_EQ(stack->child(0), b.get());
  stack->remove(a);
  EXPECT_EQ(stack->count(), 1u);
}

class Bands final : public ChartBandSource {
 public:
  explicit Bands(std::vector<ChartRange> bands) : bands_(std::move(bands)), changed_(new Dependee) {}
  IDependee* changed() override { return changed_; }
  void rewind() override { at_ = -1; }
  void next() override { ++at_; }
  ChartRange band() override { return at_ >= 0 && at_ < int(bands_.size()) ? bands_[at_] : noChartRange; }
  string text() override { return "B"; }
  void fire() { changed_->fire(nullptr); }

 private:
  std::vector<ChartRange> bands_;
  int at_ = -1;
  ref_ptr<Dependee> changed_;
};

TEST(SpectrumDrawer, BandsFillTheirPartOfThePlot) {
  ref_ptr<TestLineChart> inner = chartOf({{0, 1}, {100, 1}});
  inner->setTimeRange(0, 100);
  inner->setValueRange(0, 10);
  ref_ptr<SpectrumDrawer> spectrum = new SpectrumDrawer(nullptr, inner);
  StackCounter counter;
  ref_ptr<Subscription> sub =
      subscribe(spectrum->changedEvent(), makeListener(&counter, &StackCounter::onEvent));
  ref_ptr<Bands> bands = new Bands({{10, 20}, {90, 500}, {-50, -10}});
  spectrum->addBands(bands, new LineStyle(0xFF0000, 0, 100, 0xFF0000, 100, 0xFF0000));
  EXPECT_EQ(counter.n, 1);
  bands->fire();
  EXPECT_EQ(counter.n, 2);
  spectrum->setTimeRange(0, 100);  // reaches the inner chart, which fires
  EXPECT_EQ(counter.n, 3);
  EXPECT_EQ(spectrum->getFixedTimeRange(), (ChartRange{0, 100}));
  Picture pic(spectrum, 400, 300);
  Rect p = spectrum->getPlotRect();
  ASSERT_FALSE(p.isEmpty());
  auto xOf = [&](double t) { return int(p.left + t * (p.right - p.left) / 100.0); };
  int const mid = (p.top + p.bottom) / 2;
  EXPECT_EQ(pic.at(xOf(15), mid), 0x0000FF);
  EXPECT_NE(pic.at(xOf(50), mid), 0x0000FF);
  EXPECT_EQ(pic.at(xOf(95), mid), 0x0000FF);
  // Clipped at the plot's right edge, and the band before the range draws nothing.
  EXPECT_NE(pic.at(p.right + 3, mid), 0x0000FF);
  EXPECT_NE(pic.at(p.left - 3, mid), 0x0000FF);
  spectrum->setCursor(4, 5);
  EXPECT_EQ(inner->cursor(), (Point{4, 5}));
}

}  // namespace
