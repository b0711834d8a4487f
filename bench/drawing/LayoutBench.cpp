// The map layout's force step in one run: 500 steps on a 1,500-node, 2,500-edge graph with
// repulsion through the grid of range-sized cells beside the loop over every pair
// (allpairs_over_grid, goal >= 5), and how far the grid's positions stray from the loop's after
// the first step (grid_position_error, goal <= 1e-3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "base/Rand.h"
#include "base/RefPtr.h"
#include "drawing/map/MapLayout.h"

namespace {

constexpr uint32_t layoutNodes = 1500;
constexpr uint32_t layoutEdges = 2500;
constexpr int layoutSteps = 500;

// The graph as the layout dialog sets it up for the default density of 40: random starts, gravity 30,
// repulsion (100, 400), attraction (200, 400). The same seed gives the same graph twice.
ref_ptr<MapLayout> benchGraph() {
  crt::srand(7);
  std::mt19937 gen(7);
  ref_ptr<MapLayout> layout = new MapLayout;
  for (uint32_t i = 1; i <= layoutNodes; ++i)
    layout->addNode(i, -1, -1, false);
  for (uint32_t i = 0; i < layoutEdges; ++i)
    layout->addEdge(i, 1 + gen() % layoutNodes, 1 + gen() % layoutNodes);
  layout->setSteps(30);
  layout->setRepulsion(100, 400);
  layout->setAttraction(200, 400);
  layout->normalize(1);
  return layout;
}

double positionError(MapLayout* a, MapLayout* b) {
  double worst = 0;
  for (uint32_t i = 1; i <= layoutNodes; ++i) {
    MapLayout::Node const* p = a->findNode(i);
    MapLayout::Node const* q = b->findNode(i);
    worst = std::max({worst, std::fabs(p->x - q->x), std::fabs(p->y - q->y)});
  }
  return worst;
}

// Each step relaxes, then centres, as a layout tick does.
double runSteps(MapLayout* layout, bool grid, double* error, MapLayout* reference) {
  auto const t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < layoutSteps; ++i) {
    double const moved = grid ? layout->relax() : layout->relaxAllPairs();
    benchmark::DoNotOptimize(moved);
    if (i == 0 && error)
      *error = positionError(layout, reference);
    layout->normalize(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void LayoutRelax(benchmark::State& state) {
  double ratio = 0, error = 0;
  for (auto _ : state) {
    ref_ptr<MapLayout> grid = benchGraph();
    ref_ptr<MapLayout> pairs = benchGraph();
    ref_ptr<MapLayout> firstStep = benchGraph();
    (void)firstStep->relaxAllPairs();
    double const allPairsTime = runSteps(pairs, false, nullptr, nullptr);
    double const gridTime = runSteps(grid, true, &error, firstStep);
    ratio = allPairsTime / gridTime;
    state.SetIterationTime(gridTime);
  }
  state.counters["allpairs_over_grid"] = ratio;
  state.counters["grid_position_error"] = error;
  state.SetLabel("goal allpairs_over_grid >= 5");
  if (error > 1e-3)
    state.SkipWithError("the grid's positions differ from the loop over every pair");
}
BENCHMARK(LayoutRelax)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
