// string's signed-byte order through the vector searches: every length up to 300 with a single
// difference at every position, bytes on both sides of 0x80, starts at every alignment, every
// search the processor runs held to the reference, none reading outside its ranges.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "runtime/SignedCompare.h"
#include "runtime/String.h"

namespace {

// The order of two ranges by an independent lexicographic compare over signed bytes.
int reference(char const* a, size_t na, char const* b, size_t nb) {
  std::vector<signed char> sa(a, a + na), sb(b, b + nb);
  if (sa == sb)
    return 0;
  return std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end()) ? -1 : 1;
}

struct BytePair {
  unsigned char x, y;
};
// Pairs whose signed and unsigned orders agree and pairs where they do not.
constexpr BytePair pairs[] = {{0x7F, 0x80}, {0x80, 0x7F}, {0x00, 0xFF},
                              {0xFF, 0x00}, {'a', 'b'},   {0x80, 0x81}};

// Start offsets of the two ranges inside their buffers: aligned, both moved alike (as two
// strings' texts are), and moved differently.
struct Starts {
  unsigned a, b;
} constexpr starts[] = {{0, 0}, {4, 4}, {1, 7}, {31, 0}, {13, 50}};

constexpr unsigned maxLength = 300;

TEST(SignedCompare, EveryLengthAndPositionAgreesWithTheReference) {
  std::vector<char> bufA(maxLength + 64), bufB(maxLength + 64);
  for (Starts s : starts) {
    char* a = bufA.data() + s.a;
    char* b = bufB.data() + s.b;
    for (unsigned n = 0; n <= maxLength; ++n) {
      for (unsigned i = 0; i < n; ++i)
        a[i] = b[i] = char(i % 3 == 0 ? 0x80 : i % 3 == 1 ? 0x7F : 'a' + int(i % 26));
      // Equal ranges: the lengths decide.
      ASSERT_EQ(string::compare(a, a + n, b, b + n), 0) << n;
      if (n) {
        ASSERT_EQ(string::compare(a, a + n - 1, b, b + n), -1) << n;
        ASSERT_EQ(string::compare(a, a + n, b, b + n - 1), 1) << n;
      }
      for (unsigned pos = 0; pos < n; ++pos)
        for (BytePair p : pairs) {
          char keepA = a[pos], keepB = b[pos];
          a[pos] = char(p.x);
          b[pos] = char(p.y);
          // A later difference ordered the other way must not decide.
          char nextA = 0, nextB = 0;
          if (pos + 1 < n) {
            nextA = a[pos + 1];
            nextB = b[pos + 1];
            a[pos + 1] = char(0x80);
            b[pos + 1] = char(0x7F);
            if (static_cast<signed char>(p.x) > static_cast<signed char>(p.y))
              std::swap(a[pos + 1], b[pos + 1]);
          }
          int expected = static_cast<signed char>(p.x) < static_cast<signed char>(p.y) ? -1 : 1;
          ASSERT_EQ(string::compare(a, a + n, b, b + n), expected) << "length " << n << " position " << pos;
          ASSERT_EQ(string::compare(b, b + n, a, a + n), -expected) << "length " << n << " position " << pos;
          // The difference decides over the lengths too.
          if (n > 1) {
            ASSERT_EQ(string::compare(a, a + n, b, b + n - 1), pos + 1 < n ? expected : 1);
          }
          ASSERT_EQ(compareSignedBaseline(a, b, n, 0), expected) << "length " << n << " position " << pos;
          a[pos] = keepA;
          b[pos] = keepB;
          if (pos + 1 < n) {
            a[pos + 1] = nextA;
            b[pos + 1] = nextB;
          }
        }
    }
  }
}

// The search chosen at start-up (the widest vectors) and the baseline give the same order and
// the tie when nothing differs, for ranges of every length with up to two differences.
TEST(SignedCompare, ChosenSearchMatchesTheBaseline) {
  std::vector<char> bufA(1100), bufB(1100);
  unsigned seed = 1;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (unsigned n : {0u,   1u,   15u,  16u,  17u,  31u,  32u,  33u,  63u,   64u,  65u,
                     127u, 128u, 129u, 160u, 255u, 256u, 257u, 511u, 1024u, 1025u})
    for (Starts s : starts)
      for (int round = 0; round < 40; ++round) {
        char* a = bufA.data() + s.a;
        char* b = bufB.data() + s.b;
        for (unsigned i = 0; i < n; ++i)
          a[i] = b[i] = char(next() >> 16);
        for (int d = int(next() % 3); d > 0 && n; --d)
          b[next() % n] = char(next() >> 16);
        for (int tie : {-1, 0, 1}) {
          int expected = reference(a, n, b, n);
          if (expected == 0)
            expected = tie;
          ASSERT_EQ(compareSigned(a, b, n, tie), expected) << "length " << n;
          ASSERT_EQ(compareSignedBaseline(a, b, n, tie), expected) << "length " << n;
        }
      }
}

// Every search the processor runs (the AVX-512 one reads the 64-byte line holding a's first byte
// masked below it, then steps from where `a` is 64-byte aligned and ends in a masked vector, so
// every start of `a` within a line and every placement of `b` relative to it lead to a different
// split), a single difference placed around every vector and step boundary, ordered the other
// way by a later difference that must not decide.
TEST(SignedCompare, EverySearchAtEveryRelativePlacement) {
  compare_signed_search searches[3];
  unsigned count = compareSignedSearches(searches);
  ASSERT_GE(count, 1u);
  // Line-aligned bases, so that the starts below are the offsets within a line.
  std::vector<char> storeA(1300 + 128), storeB(1300 + 192);
  char* bufA = storeA.data() + (-reinterpret_cast<uintptr_t>(storeA.data()) & 63);
  char* bufB = storeB.data() + (-reinterpret_cast<uintptr_t>(storeB.data()) & 63);
  unsigned const lengths[] = {0,   1,   31,  32,  63,  64,  65,  127, 128, 129, 191,  192,  193,  255, 256,
                              257, 300, 319, 320, 321, 383, 384, 385, 447, 448, 449,  511,  512,  513, 575,
                              576, 577, 639, 640, 700, 767, 768, 769, 831, 832, 1023, 1024, 1025, 1100};
  for (unsigned si = 0; si < count; ++si) {
    SCOPED_TRACE(searches[si].name);
    compare_signed_fn fn = searches[si].fn;
    for (unsigned startA : {0u, 1u, 4u, 20u, 33u, 60u, 63u})
      for (unsigned startB = 0; startB < 64; ++startB) {
        char* a = bufA + startA;
        char* b = bufB + startB;
        for (unsigned n : lengths) {
          for (unsigned i = 0; i < n; ++i)
            a[i] = b[i] = char(0x7B + int(i % 11));  // bytes on both sides of 0x80
          ASSERT_EQ(fn(a, b, n, -1), -1) << n;
          ASSERT_EQ(fn(a, b, n, 1), 1) << n;
          // Positions: the ends, and either side of every 64-byte boundary of a and of b.
          std::vector<unsigned> positions = {0, n / 2, n - 1};
          for (unsigned edge = 64; edge < n + 64; edge += 64)
            for (char const* base : {a, b}) {
              unsigned boundary = unsigned(edge - (reinterpret_cast<uintptr_t>(base) & 63));
              for (unsigned p : {boundary - 1, boundary})
                positions.push_back(p);
            }
          for (unsigned pos : positions) {
            if (pos >= n)
              continue;
            BytePair p = pairs[pos % std::size(pairs)];
            char keepA = a[pos], keepB = b[pos];
            a[pos] = char(p.x);
            b[pos] = char(p.y);
            int expected = static_cast<signed char>(p.x) < static_cast<signed char>(p.y) ? -1 : 1;
            if (pos + 1 < n) {
              a[pos + 1] = char(expected < 0 ? 0x7F : 0x80);
              b[pos + 1] = char(expected < 0 ? 0x80 : 0x7F);
            }
            ASSERT_EQ(fn(a, b, n, 0), expected)
                << "length " << n << " position " << pos << " starts " << startA << "/" << startB;
            ASSERT_EQ(fn(b, a, n, 0), -expected) << "length " << n << " position " << pos;
            a[pos] = keepA;
            b[pos] = keepB;
            if (pos + 1 < n)
              a[pos + 1] = b[pos + 1];
          }
        }
      }
  }
}

// Ranges that end right before an unmapped page or begin right after one: a search that loaded
// a byte outside its ranges would fault here (masked vectors reaching into the unmapped pages
// must leave those bytes unread).
TEST(SignedCompare, NoSearchReadsOutsideItsRanges) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  // guard | page A | guard | page B | guard
  char* map =
      static_cast<char*>(mmap(nullptr, 5 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  for (int g : {0, 2, 4})
    ASSERT_EQ(mprotect(map + size_t(g) * page, page, PROT_NONE), 0);
  char* pageA = map + page;
  char* pageB = map + 3 * page;
  std::fill(pageA, pageA + page, 'q');
  std::fill(pageB, pageB + page, 'q');
  compare_signed_search searches[3];
  unsigned count = compareSignedSearches(searches);
  for (unsigned si = 0; si < count; ++si) {
    SCOPED_TRACE(searches[si].name);
    for (size_t n = 0; n <= 1100; n += n < 300 ? 1 : 7)
      for (size_t shift : {size_t(0), size_t(1), size_t(17), size_t(40)}) {
        // a ends at its page's end, b starts at its page's start, and the other way round.
        char const* aEnd = pageA + page - shift - n;
        char const* bStart = pageB + shift;
        ASSERT_EQ(searches[si].fn(aEnd, bStart, n, 1), 1) << n;
        ASSERT_EQ(searches[si].fn(pageA + shift, pageB + page - n - shift, n, -1), -1) << n;
      }
  }
  ASSERT_EQ(munmap(map, 5 * page), 0);
}

}  // namespace
