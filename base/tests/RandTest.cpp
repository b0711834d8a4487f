// The seedable rand: its range, its replay after a seed, and the sequence against an independent
// computation of the same generator in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Rand.h"

namespace {

std::vector<int> draw(unsigned seed, int n) {
  crt::srand(seed);
  std::vector<int> out;
  for (int i = 0; i < n; ++i)
    out.push_back(crt::rand());
  return out;
}

TEST(Rand, SequenceMatchesPythonAndReplaysAfterASeed) {
  for (unsigned seed : {1u, 0u, 42u, 0xFFFFFFFFu}) {
    std::string script = "python3 -c \"s=" + std::to_string(seed) +
                         "\nfor i in range(1000):\n s=(s*214013+2531011)%2**32\n print((s>>16)&0x7FFF)\"";
    std::vector<int> expected;
    if (FILE* p = popen(script.c_str(), "r")) {
      int v;
      while (fscanf(p, "%d", &v) == 1)
        expected.push_back(v);
      pclose(p);
    }
    ASSERT_EQ(expected.size(), 1000u) << "python3 did not run";
    EXPECT_EQ(draw(seed, 1000), expected) << "seed " << seed;
    EXPECT_EQ(draw(seed, 1000), expected) << "replay of seed " << seed;
  }
}

TEST(Rand, StaysWithinRandMaxAndReachesBothEnds) {
  crt::srand(7);
  int low = crt::randMax, high = 0;
  for (int i = 0; i < 200000; ++i) {
    int v = crt::rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt::randMax);
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, crt::randMax);
}

TEST(Rand, EachThreadHasItsOwnSequence) {
  std::vector<int> fromOne = draw(1, 5);
  crt::srand(99);
  std::vector<int> fresh;
  std::thread t([&] {
    for (int i = 0; i < 5; ++i)
      fresh.push_back(crt::rand());
  });
  t.join();
  // A thread that never seeded starts as if seeded with 1, whatever this thread did.
  EXPECT_EQ(fresh, fromOne);
}

}  // namespace
