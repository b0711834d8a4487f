// The map layout graph without windows: the force step on small graphs against moves worked out
// by hand, the grid of cells against the loop over every pair, and the graph operations' edge
// cases (odd inputs, empty graphs, ids above 2^31).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/Rand.h"
#include "drawing/map/MapLayout.h"

namespace {

struct Placed {
  uint32_t id;
  double x, y;
  bool fixed;
};

struct Joined {
  uint32_t id, a, b;
};

struct RelaxCase {
  char const* name;
  vector<Placed> nodes;
  vector<Joined> edges;
  uint32_t repulsionStrength, repulsionRange;
  uint32_t attractionStrength, attractionLength;
  uint32_t gravity;
  bool centre;  // normalize first, for the centroid the gravity pulls toward
  vector<Placed> after;
  double largest;
};

// Builds the graph with exact coordinates: addNode takes whole numbers only.
ref_ptr<MapLayout> build(vector<Placed> const& nodes, vector<Joined> const& edges) {
  ref_ptr<MapLayout> layout = new MapLayout;
  for (Placed const& p : nodes) {
    layout->addNode(p.id, 0, 0, p.fixed);
    MapLayout::Node* n = layout->findNode(p.id);
    n->x = p.x;
    n->y = p.y;
  }
  for (Joined const& j : edges)
    layout->addEdge(j.id, j.a, j.b);
  return layout;
}

TEST(MapLayoutTest, RelaxMovesSmallGraphsAsWorkedOutByHand) {
  double const third = 200.0 / 3;
  RelaxCase const cases[] = {
      // k = (50 - 10) x 100 / 50 = 80 along the unit direction, g = 1; a node's own term is 0.
      {"repulsion alone",
       {{1, 0, 0, false}, {2, 10, 0, false}},
       {},
       100,
       50,
       0,
       20,
       0,
       false,
       {{1, -80, 0, false}, {2, 90, 0, false}},
       80},
      // Beyond the range nothing pushes.
      {"repulsion out of range",
       {{1, 0, 0, false}, {2, 30, 31, false}},
       {},
       100,
       60,
       0,
       20,
       0,
       false,
       {{1, 0, 0, false}, {2, 30, 31, false}},
       0},
      // Within the length: k = 10 x 200 / 20 = 100.
      {"attraction within length",
       {{1, 0, 0, false}, {2, 10, 0, false}},
       {{5, 1, 2}},
       0,
       0,
       200,
       20,
       0,
       false,
       {{1, 100, 0, false}, {2, -90, 0, false}},
       100},
      // Beyond the length: k = strength = 5 over the Manhattan distance 40.
      {"attraction beyond length",
       {{1, 0, 0, false}, {2, 30, 10, false}},
       {{5, 1, 2}},
       0,
       0,
       5,
       20,
       0,
       false,
       {{1, 3.75, 1.25, false}, {2, 26.25, 8.75, false}},
       5},
      // Centroid (10, 10) with a fixed node (so no shift); d = 20, g = 2/3: 30 x (10, 10) / 20
      // x 2/3 = (10, 10).
      {"gravity alone",
       {{1, 0, 0, false}, {2, 20, 0, false}, {3, 10, 30, true}},
       {},
       0,
       0,
       0,
       20,
       30,
       true,
       {{1, 10, 10, false}, {2, 10, 10, false}, {3, 10, 30, true}},
       20},
      // A fixed node pushes but does not move: k = (10 - 7) x 100 / 10 = 30 along (-4, -3) / 7.
      {"fixed node",
       {{1, 0, 0, false}, {2, 4, 3, true}},
       {},
       100,
       10,
       0,
       20,
       0,
       false,
       {{1, -120.0 / 7, -90.0 / 7, false}, {2, 4, 3, true}},
       30},
      // A chain: every move comes from the old positions (the middle one stays, pulled both ways).
      {"nodes move together",
       {{1, 0, 0, false}, {2, 10, 0, false}, {3, 20, 0, false}},
       {{7, 1, 2}, {8, 2, 3}},
       0,
       0,
       200,
       20,
       0,
       false,
       {{1, third, 0, false}, {2, 10, 0, false}, {3, 20 - third, 0, false}},
       third},
      // A zero range or length is no force at all, even for coincident nodes.
      {"zero range and length",
       {{1, 5, 5, false}, {2, 5, 5, false}},
       {{9, 1, 2}},
       100,
       0,
       200,
       0,
       0,
       false,
       {{1, 5, 5, false}, {2, 5, 5, false}},
       0},
  };
  for (RelaxCase const& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool grid : {true, false}) {
      ref_ptr<MapLayout> layout = build(c.nodes, c.edges);
      layout->setRepulsion(c.repulsionStrength, c.repulsionRange);
      layout->setAttraction(c.attractionStrength, c.attractionLength);
      layout->setSteps(c.gravity);
      if (c.centre)
        layout->normalize(1);
      double const largest = grid ? layout->relax() : layout->relaxAllPairs();
      EXPECT_NEAR(largest, c.largest, 1e-9);
      for (Placed const& p : c.after) {
        MapLayout::Node const* n = layout->findNode(p.id);
        EXPECT_NEAR(n->x, p.x, 1e-9) << "node " << p.id << (grid ? " grid" : " all pairs");
        EXPECT_NEAR(n->y, p.y, 1e-9) << "node " << p.id << (grid ? " grid" : " all pairs");
        EXPECT_TRUE(std::isfinite(n->x) && std::isfinite(n->y));
        EXPECT_EQ(layout->isFixed(p.id), p.fixed);
      }
    }
  }
}

struct RandomGraph {
  uint32_t nodes, edges, range, spread, fixedEvery;
};

TEST(MapLayoutTest, GridRepulsionEqualsAllPairsOnRandomGraphs) {
  RandomGraph const graphs[] = {
      {2, 1, 1, 3, 0},         {50, 80, 7, 60, 0},        {300, 500, 50, 1000, 5},
      {400, 600, 300, 900, 0}, {200, 300, 5000, 2000, 3}, {150, 0, 1, 10, 0},
  };
  uint32_t seed = 11;
  for (RandomGraph const& r : graphs) {
    SCOPED_TRACE(::testing::Message() << r.nodes << " nodes, range " << r.range);
    std::mt19937 gen(seed++);
    vector<Placed> nodes;
    vector<Joined> edges;
    // Ids from the top of the unsigned range down too, to keep those above 2^31 in play.
    for (uint32_t i = 0; i < r.nodes; ++i) {
      uint32_t const id = (i % 2) ? 0xFFFFFFFFu - i : i + 1;
      // Around zero: cells on both sides of it, as before the first centring.
      double const half = r.spread / 2.0;
      nodes.push_back({id, double(gen() % r.spread) - half, double(gen() % r.spread) - half,
                       r.fixedEvery && i % r.fixedEvery == 0});
    }
    for (uint32_t i = 0; i < r.edges; ++i)
      edges.push_back({i, nodes[gen() % r.nodes].id, nodes[gen() % r.nodes].id});
    ref_ptr<MapLayout> grid = build(nodes, edges);
    ref_ptr<MapLayout> pairs = build(nodes, edges);
    for (MapLayout* l : {grid.get(), pairs.get()}) {
      l->setRepulsion(100, r.range);
      l->setAttraction(200, 40);
      l->setSteps(30);
    }
    for (int step = 0; step < 20; ++step) {
      // Centred now and then only, so that steps also run on coordinates below zero.
      if (step % 5 == 4) {
        grid->normalize(1);
        pairs->normalize(1);
      }
      EXPECT_NEAR(grid->relax(), pairs->relaxAllPairs(), 1e-3);
    }
    for (Placed const& p : nodes) {
      MapLayout::Node const* a = grid->findNode(p.id);
      MapLayout::Node const* b = pairs->findNode(p.id);
      ASSERT_TRUE(std::isfinite(a->x) && std::isfinite(a->y));
      EXPECT_NEAR(a->x, b->x, 1e-3);
      EXPECT_NEAR(a->y, b->y, 1e-3);
    }
  }
}

TEST(MapLayoutTest, GraphOperationsHandleTheEdgeCases) {
  // A random start lies within 0..100 and replays with the seed.
  crt::srand(42);
  ref_ptr<MapLayout> random = new MapLayout;
  random->addNode(7, -1, -1, false);
  MapLayout::Node const* seven = random->findNode(7);
  EXPECT_GE(seven->x, 0);
  EXPECT_LE(seven->x, 100);
  EXPECT_GE(seven->y, 0);
  EXPECT_LE(seven->y, 100);
  crt::srand(42);
  double const expectX = double(crt::rand()) * 100 / crt::randMax;
  double const expectY = double(crt::rand()) * 100 / crt::randMax;
  EXPECT_EQ(seven->x, expectX);
  EXPECT_EQ(seven->y, expectY);
  EXPECT_FALSE(random->isFixed(7));
  EXPECT_TRUE(random->isFixed(8));  // absent

  // An edge to an id never added is dropped and leaves both lists empty.
  ref_ptr<MapLayout> dangling = new MapLayout;
  dangling->addNode(1, 10, 10, false);
  dangling->addEdge(3, 1, 99);
  dangling->addEdge(4, 99, 1);
  EXPECT_EQ(dangling->edgeCount(), 0u);
  EXPECT_EQ(dangling->findNode(1)->edges.size(), 0u);

  // A chain reduces to its middle without edges, keeping the fixed flag and the parameters but
  // not the gravity; a cycle (nothing is a leaf) reduces to none.
  ref_ptr<MapLayout> chain =
      build({{1, 1, 2, false}, {2, 30.7, 40.2, true}, {3, 5, 6, false}}, {{10, 1, 2}, {11, 2, 3}});
  chain->setSteps(30);
  chain->setRepulsion(100, 250);
  chain->setAttraction(200, 90);
  ref_ptr<MapLayout> middle = chain->reduce();
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->nodeCount(), 1u);
  EXPECT_EQ(middle->edgeCount(), 0u);
  EXPECT_TRUE(middle->isFixed(2));
  EXPECT_EQ(middle->gravity(), 0);
  int32_t x = -1, y = -1;
  middle->getPosition(2, &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  ref_ptr<MapLayout> cycle =
      build({{1, 0, 0, false}, {2, 5, 0, false}, {3, 0, 5, false}}, {{1, 1, 2}, {2, 2, 3}, {3, 3, 1}});
  EXPECT_FALSE(cycle->reduce());

  // A leaf whose neighbour is at (200, 100) and itself at (10, 20) ends within 5 of (210, 120);
  // positions come back from the reduced graph.
  ref_ptr<MapLayout> star = build({{1, 10, 20, false}, {2, 0, 0, false}, {3, 0, 0, false}, {4, 0, 0, false}},
                                  {{1, 1, 2}, {2, 2, 3}, {3, 3, 4}, {4, 4, 2}});
  ref_ptr<MapLayout> core = star->reduce();
  ASSERT_TRUE(core);
  EXPECT_EQ(core->nodeCount(), 3u);
  core->findNode(2)->x = 200;
  core->findNode(2)->y = 100;
  core->findNode(3)->x = 300;
  star->expandFrom(core.get());
  MapLayout::Node const* leaf = star->findNode(1);
  EXPECT_NEAR(leaf->x, 210, 5);
  EXPECT_NEAR(leaf->y, 120, 5);
  EXPECT_EQ(star->findNode(3)->x, 300);
  star->expandFrom(nullptr);

  // Leaves go beside their neighbours in both runs of the layout dialog: the whole map, whose
  // nodes start at 0..100, and the selection, whose nodes start at their places (the others
  // fixed). A hub (node 2, two edges) comes back from the reduced graph at `hubAfter`.
  struct LeafCase {
    char const* what;
    Placed leaf, hub, other;
    Placed hubAfter;
    double nearX, nearY, within;
  };
  LeafCase const leafCases[] = {
      {"whole map: random starts",
       {1, -1, -1, false},
       {2, -1, -1, false},
       {3, -1, -1, false},
       {2, 2000, 1500, false},
       2000,
       1500,
       105},
      {"selected leaf beside a fixed hub",
       {1, 3000, 3000, false},
       {2, 3100, 3100, true},
       {3, 3200, 3100, true},
       {2, 3100, 3100, true},
       3000,
       3000,
       5},
      {"selected leaf of a selected hub that moved",
       {1, 3000, 3000, false},
       {2, 3100, 3100, false},
       {3, 3200, 3100, true},
       {2, 3500, 3200, false},
       3400,
       3100,
       5},
      {"fixed leaf of a hub that moved",
       {1, 50, 60, true},
       {2, 3100, 3100, false},
       {3, 3200, 3100, true},
       {2, 3500, 3200, false},
       50,
       60,
       0},
  };
  for (LeafCase const& c : leafCases) {
    ref_ptr<MapLayout> g = new MapLayout;
    for (Placed const& p : {c.leaf, c.hub, c.other})
      g->addNode(p.id, int32_t(p.x), int32_t(p.y), p.fixed);
    g->addEdge(1, 1, 2);
    g->addEdge(2, 2, 3);
    g->addEdge(3, 3, 2);
    ref_ptr<MapLayout> inner = g->reduce();
    ASSERT_TRUE(inner) << c.what;
    inner->findNode(2)->x = c.hubAfter.x;
    inner->findNode(2)->y = c.hubAfter.y;
    g->expandFrom(inner.get());
    MapLayout::Node const* leaf = g->findNode(1);
    EXPECT_NEAR(leaf->x, c.nearX, c.within) << c.what;
    EXPECT_NEAR(leaf->y, c.nearY, c.within) << c.what;
    EXPECT_EQ(g->findNode(2)->x, c.hubAfter.x) << c.what;
  }

  // Centring: with every node movable the smallest x becomes 75 and y 50; with a fixed node only
  // clamping happens.
  ref_ptr<MapLayout> free = build({{1, 300, 400, false}, {2, 500, 250, false}}, {});
  free->normalize(500);
  EXPECT_EQ(free->centroidX(), 400);
  EXPECT_EQ(free->centroidY(), 325);
  EXPECT_EQ(free->findNode(1)->x, 75);
  EXPECT_EQ(free->findNode(2)->y, 50);
  EXPECT_EQ(free->findNode(2)->x, 275);
  ref_ptr<MapLayout> pinned = build({{1, 70000, -3, false}, {2, -3, 70000, true}, {3, 300, 400, false}}, {});
  pinned->normalize(1);
  EXPECT_EQ(pinned->findNode(1)->x, 65535);
  EXPECT_EQ(pinned->findNode(1)->y, 0);
  EXPECT_EQ(pinned->findNode(2)->x, 0);
  EXPECT_EQ(pinned->findNode(2)->y, 65535);
  EXPECT_EQ(pinned->findNode(3)->x, 300);

  // A graph lying wholly beyond 1e8 still has its smallest coordinates brought to (75, 50).
  ref_ptr<MapLayout> far = new MapLayout;
  far->addNode(1, -2, -5, false);
  far->addNode(2, -10, -3, false);
  far->normalize(1);
  EXPECT_EQ(far->findNode(2)->x, 75);
  EXPECT_EQ(far->findNode(1)->x, 83);
  EXPECT_EQ(far->findNode(1)->y, 50);
  EXPECT_EQ(far->findNode(2)->y, 52);

  // Positions truncate toward zero; an absent id is (0, 0).
  ref_ptr<MapLayout> truncated = build({{5, 12.9, -0.7, false}}, {});
  truncated->getPosition(5, &x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 0);
  truncated->getPosition(6, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // No items at all: nothing moves, nothing reduces, the centroid is (0, 0).
  ref_ptr<MapLayout> empty = new MapLayout;
  EXPECT_EQ(empty->relax(), 0);
  EXPECT_EQ(empty->relaxAllPairs(), 0);
  empty->normalize(1);
  EXPECT_EQ(empty->centroidX(), 0);
  EXPECT_FALSE(empty->reduce());
  // Only fixed nodes: no move either.
  ref_ptr<MapLayout> still = build({{1, 3, 4, true}, {2, 3, 4, true}}, {{1, 1, 2}});
  still->setRepulsion(100, 10);
  EXPECT_EQ(still->relax(), 0);

  // Ids above 2^31 order as unsigned and join like any other; coordinates read as unsigned
  // (above 2^31) saturate when read back and are clamped by the step.
  ref_ptr<MapLayout> high = new MapLayout;
  high->addNode(0xFFFFFFFFu, -2, 20, false);
  high->addNode(0x80000001u, 30, 40, true);
  high->addNode(1, 5, 6, false);
  high->addEdge(0x80000000u, 0xFFFFFFFFu, 0x80000001u);
  high->addEdge(0x80000002u, 0x80000001u, 1);
  EXPECT_EQ(high->edgeCount(), 2u);
  EXPECT_FALSE(high->isFixed(0xFFFFFFFFu));
  EXPECT_TRUE(high->isFixed(0x80000001u));
  high->getPosition(0xFFFFFFFFu, &x, &y);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, 20);
  ref_ptr<MapLayout> highCore = high->reduce();
  ASSERT_TRUE(highCore);
  highCore->getPosition(0x80000001u, &x, &y);
  EXPECT_EQ(x, 30);
  high->normalize(1);
  high->getPosition(0xFFFFFFFFu, &x, &y);
  EXPECT_EQ(x, 65535);

  // A repeated id moves the node it names and keeps its edges and the count.
  high->addNode(1, 9, 8, true);
  EXPECT_EQ(high->nodeCount(), 3u);
  EXPECT_TRUE(high->isFixed(1));
  EXPECT_EQ(high->findNode(1)->edges.size(), 1u);
  EXPECT_EQ(high->findNode(1)->x, 9);
}

}  // namespace
