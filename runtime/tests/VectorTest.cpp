// vector_base and vector<T>: growth read back from the allocation layer, element lifetimes,
// the byte vector's own rules and the free algorithms.
#include <gtest/gtest.h>

#include "runtime/Alloc.h"
#include "runtime/Vector.h"

namespace {

TEST(Vector, EmptyHoldsNoBlock) {
  AllocProbe probe;
  {
    vector<int> v;
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.end(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
  }
  EXPECT_EQ(probe.allocs(), 0u);
  EXPECT_EQ(probe.frees(), 0u);
}

TEST(Vector, PushBackGrowth) {
  vector<uint32_t> v;
  v.push_back(1);
  EXPECT_EQ(v.capacity(), 2u);  // 8-byte block
  v.push_back(2);
  EXPECT_EQ(v.capacity(), 2u);
  v.push_back(3);
  EXPECT_EQ(v.capacity(), 4u);  // 16 bytes

  struct Twelve {
    uint32_t a, b, c;
  };
  vector<Twelve> w;
  unsigned expected[] = {1, 2, 4, 4, 8};
  for (unsigned want : expected) {
    w.push_back(Twelve{});
    EXPECT_EQ(w.capacity(), want);
  }
}

TEST(Vector, ByteVectorReserveZeroFills) {
  vector<unsigned char> v(0u);
  EXPECT_EQ(v.data(), nullptr);
  v.reserve(10);
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v.size(), 0u);
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(v.data()[i], 0);
}

TEST(Vector, ShellSortUnsigned) {
  uint32_t a[] = {3, 1, 2, 0xFFFFFFFF};
  shellSort(a, 4);
  EXPECT_EQ(a[0], 1u);
  EXPECT_EQ(a[1], 2u);
  EXPECT_EQ(a[2], 3u);
  EXPECT_EQ(a[3], 0xFFFFFFFFu);
}

}  // namespace
