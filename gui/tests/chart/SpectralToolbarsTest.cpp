// The waterfall and density panels: the zoom scale and setScale's clamp, the settings loaded
// with missing or out-of-range values, the 100 ms tick on the virtual clock handing the controls'
// values to the drawer, and a density selection that follows the data end only while it ends
// there.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControlBench.h"
#include "drawing/TimeAxisLabelLayout.h"
#include "drawing/tests/SpectralTesting.h"
#include "gui/chart/SpectralToolbars.h"

namespace spectral_toolbars_test {

class SpectralToolbarsTest : public guitest::ControlTest {};

TEST_F(SpectralToolbarsTest, ZoomScaleAndSetScale) {
  EXPECT_DOUBLE_EQ(WaterfallToolbar::scaleOf(0), 0.01);
  EXPECT_DOUBLE_EQ(WaterfallToolbar::scaleOf(500), 1);
  EXPECT_DOUBLE_EQ(WaterfallToolbar::scaleOf(1000), 100);
  ref_ptr<WaterfallToolbar> bar = new WaterfallToolbar(nullptr, frame->window);
  struct Case {
    double scale;
    uint32_t zoom;
    double secondsPerRow;
  };
  std::vector<Case> const cases = {{1000, 1000, 100}, {1, 500, 1},    {100, 1000, 100},
                                   {0.001, 0, 0.01},  {NAN, 0, 0.01}, {10, 750, std::pow(10.0, 1)}};
  for (Case const& c : cases) {
    bar->setScale(c.scale);
    EXPECT_EQ(bar->zoom(), c.zoom) << c.scale;
    EXPECT_DOUBLE_EQ(bar->pane()->drawer()->secondsPerRow(), c.secondsPerRow) << c.scale;
  }
}

TEST_F(SpectralToolbarsTest, PanelsWhoseWindowsCouldNotBeMadeKeepGoing) {
  // No parent window to make the panels in: no windows, no crash, the values still kept.
  ref_ptr<WaterfallToolbar> bar = new WaterfallToolbar(nullptr, nullptr);
  EXPECT_FALSE(bar->border());
  EXPECT_FALSE(bar->pane());
  bar->setScale(1);
  EXPECT_EQ(bar->zoom(), 500u);
  bar->tick();
  OldMessage kept;
  kept.setU32("scale", 700);
  kept.setU32("detail", 3);
  bar->load(kept);
  OldMessage saved;
  bar->save(saved);
  EXPECT_EQ(saved.getU32("scale"), 700u);
  EXPECT_EQ(saved.getU32("detail"), 3u);
  ref_ptr<DensityToolbar> density = new DensityToolbar(nullptr, nullptr);
  EXPECT_FALSE(density->border());
  EXPECT_FALSE(density->pane());
  density->tick();
  density->selectTimes(1, 2);
  OldMessage rep;
  rep.setU32("timeRep", 2);
  density->load(rep);
  EXPECT_EQ(density->timeRepresentation(), 2u);
}

TEST_F(SpectralToolbarsTest, TickHandsTheControlsToTheDrawer) {
  ref_ptr<WaterfallToolbar> bar = new WaterfallToolbar(nullptr, frame->window);
  WaterfallDrawer* d = bar->pane()->drawer();
  EXPECT_EQ(d->detail(), 1);
  clock_->advanceMs(100);
  settle();
  // Zoom 0, detail 10 (drawer detail 1), relative to the end.
  EXPECT_DOUBLE_EQ(d->secondsPerRow(), 0.01);
  EXPECT_EQ(d->detail(), 1);
  EXPECT_EQ(d->timeRepresentation(), 2);
  OldMessage m;
  m.setU32("scale", 500);
  m.setU32("timeRep", 1);
  // No "detail": 0, which gives the drawer detail 11.
  bar->load(m);
  EXPECT_EQ(bar->detail(), 0u);
  clock_->advanceMs(100);
  settle();
  EXPECT_EQ(d->detail(), 11);
  EXPECT_DOUBLE_EQ(d->secondsPerRow(), 1);
  EXPECT_EQ(d->timeRepresentation(), 1);
  // It keeps ticking.
  bar->setScale(100);
  d->setSecondsPerRow(3);
  clock_->advanceMs(100);
  settle();
  EXPECT_DOUBLE_EQ(d->secondsPerRow(), 100);
}

TEST_F(SpectralToolbarsTest, SettingsKeptAndBroughtIntoRange) {
  ref_ptr<WaterfallToolbar> bar = new WaterfallToolbar(nullptr, frame->window);
  bar->setScale(1);
  OldMessage saved;
  bar->save(saved);
  EXPECT_EQ(saved.getU32("scale"), 500u);
  EXPECT_EQ(saved.getU32("detail"), 10u);
  EXPECT_EQ(saved.getU32("timeRep"), 2u);
  OldMessage wild;
  wild.setU32("scale", 5000);
  wild.setU32("detail", 99);
  wild.setU32("timeRep", 7);
  bar->load(wild);
  EXPECT_EQ(bar->zoom(), 1000u);
  EXPECT_EQ(bar->detail(), 10u);
  EXPECT_EQ(bar->timeRepresentation(), 2u);
  bar->load(saved);
  EXPECT_EQ(bar->zoom(), 500u);

  ref_ptr<DensityToolbar> density = new DensityToolbar(nullptr, frame->window);
  OldMessage rep;
  rep.setU32("timeRep", 9);
  density->load(rep);
  EXPECT_EQ(density->timeRepresentation(), 2u);
  OldMessage out;
  density->save(out);
  EXPECT_EQ(out.getU32("timeRep"), 2u);
}

TEST_F(SpectralToolbarsTest, DensitySelectionFollowsTheDataEndOnlyWhileEndingThere) {
  ref_ptr<DensityToolbar> bar = new DensityToolbar(nullptr, frame->window);
  ref_ptr<spectral_testing::Density> data = new spectral_testing::Density;
  data->span = ChartRange{1000, 2000};
  bar->pane()->drawer()->setData(data);
  bar->tick();
  EXPECT_EQ(bar->timeWindow()[0], 1000);
  EXPECT_EQ(bar->timeWindow()[1], 2000);
  bar->selectTimes(1500, 2000);
  bar->tick();
  EXPECT_EQ(bar->pane()->drawer()->view(), (ChartRange{1500, 2000}));
  // New data: the selection ending at the end moves along, its length kept.
  data->span = ChartRange{1000, 2100};
  bar->tick();
  EXPECT_EQ(bar->timeWindow()[2], 1600);
  EXPECT_EQ(bar->timeWindow()[3], 2100);
  EXPECT_EQ(bar->pane()->drawer()->view(), (ChartRange{1600, 2100}));
  // A selection from the data begin keeps its begin.
  bar->selectTimes(1000, 2100);
  bar->tick();
  data->span = ChartRange{1000, 2200};
  bar->tick();
  EXPECT_EQ(bar->timeWindow()[2], 1000);
  EXPECT_EQ(bar->timeWindow()[3], 2200);
  // One that ended earlier stays where it is.
  bar->selectTimes(1600, 1900);
  bar->tick();
  data->span = ChartRange{1000, 2300};
  bar->tick();
  EXPECT_EQ(bar->timeWindow()[2], 1600);
  EXPECT_EQ(bar->timeWindow()[3], 1900);
  EXPECT_EQ(bar->pane()->drawer()->view(), (ChartRange{1600, 1900}));
  // Relative to the end: the time labels count from the data end.
  OldMessage m;
  m.setU32("timeRep", 2);
  bar->load(m);
  bar->tick();
  EXPECT_NE(dynamic_cast<AbsoluteTimeAxisLabelLayout*>(
                static_cast<ProxyAxisLabelLayout*>(bar->timeLabels())->getLayout()),
            nullptr);
}

}  // namespace spectral_toolbars_test
