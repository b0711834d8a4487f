// The map layout against graphviz neato on networkx grids and trees: each graph is laid out the
// way the layout dialog does it (random starts, the reduced graphs from the smallest back to the
// full one, each pass quality x 100 force steps), and a Python crossing counter compares the
// result with neato's layout of the same graph.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawingTesting.h"
#include "base/Rand.h"
#include "common/tests/ScratchDir.h"
#include "drawing/map/MapLayout.h"
#include "runtime/tests/ShellWord.h"

namespace {

std::string const yardstick =
    "python3 " + testing_shell::shellWord(std::string(ZORV_TEST_DATA) + "/layout_yardstick.py");

struct TestGraph {
  std::string name;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  uint32_t nodes = 0;
};

std::vector<TestGraph> readGraphs(std::string const& text) {
  std::vector<TestGraph> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "graph") {
      out.emplace_back();
      in >> out.back().name;
    } else if (word == "edge" && !out.empty()) {
      uint32_t a = 0, b = 0;
      in >> a >> b;
      out.back().edges.emplace_back(a, b);
      out.back().nodes = std::max(out.back().nodes, std::max(a, b) + 1);
    }
  }
  return out;
}

// The dialog's passes with its defaults (density 40, quality 20); node ids offset like element ids.
std::map<uint32_t, std::pair<int32_t, int32_t>> layOut(TestGraph const& g, uint32_t density,
                                                       uint32_t quality) {
  constexpr uint32_t base = 0x80000010u;
  ref_ptr<MapLayout> full = new MapLayout;
  for (uint32_t n = 0; n < g.nodes; ++n)
    full->addNode(base + n, -1, -1, false);
  uint32_t edgeId = base + g.nodes;
  for (auto [a, b] : g.edges)
    full->addEdge(edgeId++, base + a, base + b);
  full->setSteps(30);
  full->setRepulsion(100, density * 10);
  full->setAttraction(200, density * 10);
  std::vector<ref_ptr<MapLayout>> graphs{full};
  while (ref_ptr<MapLayout> reduced = graphs.back()->reduce())
    graphs.push_back(reduced);
  uint32_t const budget = quality * 100;
  while (!graphs.empty()) {
    ref_ptr<MapLayout> pass = graphs.back();
    for (uint32_t i = 0; i < budget; ++i)
      (void)pass->relax();
    pass->normalize(budget);
    graphs.pop_back();
    if (!graphs.empty())
      graphs.back()->expandFrom(pass);
  }
  std::map<uint32_t, std::pair<int32_t, int32_t>> out;
  for (uint32_t n = 0; n < g.nodes; ++n) {
    int32_t x = 0, y = 0;
    full->getPosition(base + n, &x, &y);
    out[n] = {x, y};
  }
  return out;
}

TEST(MapLayoutQualityTest, CrossingsBesideNeato) {
  if (testing_files::runCommand("command -v neato && python3 -c 'import networkx'").status != 0)
    GTEST_SKIP() << "graphviz or python3-networkx is missing";
  testing_files::CommandResult graphs = testing_files::runCommand(yardstick + " graphs");
  ASSERT_EQ(graphs.status, 0) << graphs.output;
  std::vector<TestGraph> all = readGraphs(graphs.output);
  ASSERT_EQ(all.size(), 6u);
  testing_files::ScratchDir dir;
  std::string const file = dir / "layouts.txt";
  {
    std::ofstream out(file);
    crt::srand(1);
    for (TestGraph const& g : all) {
      out << "graph " << g.name << "\n";
      for (auto const& [n, p] : layOut(g, 40, 20))
        out << "node " << n << " " << p.first << " " << p.second << "\n";
    }
  }
  testing_files::CommandResult judged =
      testing_files::runCommand(yardstick + " judge " + testing_shell::shellWord(file));
  ASSERT_EQ(judged.status, 0) << judged.output;
  std::istringstream in(judged.output);
  std::string name;
  int ours = 0, neato = 0, spread = 0, seen = 0;
  // Trees and stars lay out without crossings, as neato's do; a grid may fold a little more than
  // neato's (its layout starts from random places and has no stress model), but not much.
  std::map<std::string, int> const slack = {{"grid4x4", 4}, {"grid5x6", 8}};
  while (in >> name >> ours >> neato >> spread) {
    ++seen;
    // No crossings because everything sits in one place is no layout: the closest two nodes
    // are at least a quarter of the median edge apart.
    EXPECT_GE(spread, 25) << name;
    auto s = slack.find(name);
    int const allowed = neato + (s == slack.end() ? 0 : s->second);
    EXPECT_LE(ours, allowed) << name << ": " << ours << " crossings, neato " << neato;
    std::printf("%s: %d crossings, neato %d, spread %d%%\n", name.c_str(), ours, neato, spread);
  }
  EXPECT_EQ(seen, 6) << judged.output;
}

}  // namespace
