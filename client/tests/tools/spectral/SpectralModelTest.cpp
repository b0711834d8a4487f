// Peak hold and the density counts against an independent Python model (spectral_model.py):
// random lines inserted out of order, at times already held and dropped oldest first, windows
// moving both ways, past each other and inverted, and random scans held and forgotten.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "MainTesting.h"
#include "client/tools/spectral/PeakHold.h"
#include "client/tools/spectral/SpectralDensityCounts.h"
#include "runtime/tests/ShellWord.h"

namespace spectralmodeltest {

using namespace spectral;

std::string runModel(int seed) {
  std::string command = "python3 " +
                        testing_shell::shellWord(std::string(ZORV_SOURCE_DIR) +
                                                 "/client/tests/tools/spectral/spectral_model.py") +
                        " " + std::to_string(seed);
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
  }
  return out;
}

vector<int8_t> readBins(std::istringstream& in) {
  unsigned n = 0;
  in >> n;
  vector<int8_t> b;
  for (unsigned i = 0; i < n; ++i) {
    int v;
    in >> v;
    b.push_back(int8_t(v));
  }
  return b;
}

class SpectralModelTest : public ::testing::Test {
 protected:
  testing_main::MainWorld world;
};

TEST_F(SpectralModelTest, DensityAndPeakHoldMatchTheModel) {
  for (int seed = 1; seed <= 12; ++seed) {
    std::string script = runModel(seed);
    ASSERT_FALSE(script.empty());
    ref_ptr<SpectralLineMap> map(new SpectralLineMap);
    ref_ptr<SpectralDensityCounts> density(new SpectralDensityCounts(map.get()));
    PeakHold peak;
    std::istringstream lines(script);
    std::string text;
    int lineNo = 0;
    while (std::getline(lines, text)) {
      ++lineNo;
      std::istringstream in(text);
      std::string op;
      in >> op;
      SCOPED_TRACE("seed " + std::to_string(seed) + " line " + std::to_string(lineNo));
      if (op == "init") {
        unsigned w;
        double from, to;
        in >> w >> from >> to;
        density->init(w, from, to);
      } else if (op == "line") {
        double t, from, to;
        in >> t >> from >> to;
        ref_ptr<SpectrumLine> l(new SpectrumLine("max", from, to, readBins(in)));
        (void)map->insert(t, l.get());
      } else if (op == "drop") {
        map->dropOldest();
      } else if (op == "window") {
        double a, b;
        in >> a >> b;
        density->setWindow(a, b);
      } else if (op == "expect") {
        unsigned count, cells;
        in >> count >> cells;
        ASSERT_EQ(density->getScanCount(), count);
        std::vector<uint32_t> want(density->getColumns() * density->getRows(), 0);
        for (unsigned i = 0; i < cells; ++i) {
          unsigned c, r, n;
          in >> c >> r >> n;
          want[c + r * density->getColumns()] = n;
        }
        std::vector<uint32_t> got(density->getGrid(), density->getGrid() + want.size());
        ASSERT_EQ(got, want);
      } else if (op == "hold") {
        uint64_t us;
        in >> us;
        peak.setHoldTime(us);
      } else if (op == "padd") {
        uint64_t now;
        in >> now;
        peak.add(now, readBins(in));
      } else if (op == "pupdate") {
        uint64_t now;
        in >> now;
        peak.update(now);
      } else if (op == "pexpect") {
        vector<int8_t> want = readBins(in);
        ASSERT_EQ(std::vector<int8_t>(peak.peak().begin(), peak.peak().end()),
                  std::vector<int8_t>(want.begin(), want.end()));
      }
    }
  }
}

TEST_F(SpectralModelTest, DensityEdges) {
  ref_ptr<SpectralLineMap> map(new SpectralLineMap);
  ref_ptr<SpectralDensityCounts> density(new SpectralDensityCounts(map.get()));
  // Before any line: no frequency range, no counts.
  EXPECT_EQ(density->getFrequencyRange(), (ChartRange{DBL_MAX, -DBL_MAX}));
  density->init(4, 0, 100);
  EXPECT_EQ(density->getRows(), 100u);
  EXPECT_EQ(density->getLevelRange(), (ChartRange{-100, 0}));
  vector<int8_t> b;
  for (int v : {-1, -100, 0, -50})
    b.push_back(int8_t(v));
  for (double t : {10.0, 11.0, 12.0}) {
    ref_ptr<SpectrumLine> l(new SpectrumLine("max", 0, 100, b));
    ASSERT_TRUE(map->insert(t, l.get()));
  }
  EXPECT_EQ(density->getFrequencyRange(), (ChartRange{0, 100}));
  // A window ending before the first line counts nothing; an inverted one neither.
  density->setWindow(1, 5);
  EXPECT_EQ(density->getScanCount(), 0u);
  density->setWindow(12, 10);
  EXPECT_EQ(density->getScanCount(), 0u);
  density->setWindow(0, 100);
  EXPECT_EQ(density->getScanCount(), 3u);
  // Column 0 (0 Hz) lies before the first bin centre: no row. Columns 1 to 3 (25, 50, 75 Hz)
  // read -50.5, -50 and -25 dBm: rows 50, 49 and 24.
  uint32_t const* g = density->getGrid();
  unsigned total = 0;
  for (unsigned i = 0; i < 400; ++i)
    total += g[i];
  EXPECT_EQ(total, 9u);
  EXPECT_EQ(g[1 + 50 * 4], 3u);
  EXPECT_EQ(g[2 + 49 * 4], 3u);
  EXPECT_EQ(g[3 + 24 * 4], 3u);
  // Dropping counted lines never takes a count below zero, and the count follows.
  map->dropOldest();
  map->dropOldest();
  map->dropOldest();
  EXPECT_EQ(density->getScanCount(), 0u);
  for (unsigned i = 0; i < 400; ++i)
    EXPECT_EQ(density->getGrid()[i], 0u);
}

}  // namespace spectralmodeltest
