// Signed order of two ranges by their first differing byte. On x86-64 the search compares 256
// bytes a step with AVX-512 or 128 with AVX2 where the processor has them (decided once, without
// building the program for them) and 64 with SSE2 otherwise; the rest is compared in overlapping
// vectors, so no load leaves the ranges. Other machines compare a word at a time.
#include "runtime/SignedCompare.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Named apart from the string compares' word loader: the two files may share a unity batch.
inline uint64_t wordAt(char const* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Words, then bytes: short ranges, and machines without the vector paths.
size_t firstDifferenceByWords(char const* a, char const* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t diff = wordAt(a + i) ^ wordAt(b + i);
    if (diff) {
      if constexpr (std::endian::native == std::endian::little)
        return i + size_t(std::countr_zero(diff)) / 8;
      else
        return i + size_t(std::countl_zero(diff)) / 8;
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i])
      return i;
  return n;
}

// The order of the byte at i (< n), or tie when i == n.
inline int orderAt(char const* a, char const* b, size_t i, size_t n, int tie) {
  if (i == n)
    return tie;
  return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]) ? -1 : 1;
}

#if defined(__x86_64__)

// Bit k set where byte k of the two 16-byte vectors differs.
inline unsigned differing16(char const* a, char const* b) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a));
  __m128i y = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b));
  return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}

// After the first vector the steps start where `a` is aligned, so its loads never straddle two
// cache lines (nor do b's when both ranges lie alike, as two strings' texts do).
size_t firstDifferenceSse2(char const* a, char const* b, size_t n) {
  if (n < 16)
    return firstDifferenceByWords(a, b, n);
  if (unsigned d = differing16(a, b))
    return size_t(std::countr_zero(d));
  if (n <= 32) {
    size_t j = n - 16;
    unsigned d = differing16(a + j, b + j);
    return d ? j + size_t(std::countr_zero(d)) : n;
  }
  size_t i = 16 - (reinterpret_cast<uintptr_t>(a) & 15);
  for (; i + 64 <= n; i += 64) {
    __m128i e = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(a + i)),
                               _mm_loadu_si128(reinterpret_cast<__m128i const*>(b + i)));
    for (size_t k = 16; k < 64; k += 16)
      e = _mm_and_si128(e, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(a + i + k)),
                                          _mm_loadu_si128(reinterpret_cast<__m128i const*>(b + i + k))));
    if (_mm_movemask_epi8(e) != 0xFFFF)
      break;
  }
  for (; i + 16 <= n; i += 16)
    if (unsigned d = differing16(a + i, b + i))
      return i + size_t(std::countr_zero(d));
  if (i < n) {
    size_t j = n - 16;
    if (unsigned d = differing16(a + j, b + j))
      return j + size_t(std::countr_zero(d));
  }
  return n;
}

// 0xFF in each byte where the two 32-byte vectors agree.
__attribute__((target("avx2"))) inline __m256i equal32(char const* a, char const* b) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<__m256i const*>(a)),
                           _mm256_loadu_si256(reinterpret_cast<__m256i const*>(b)));
}

// Bit k set where byte k of the two 32-byte vectors differs.
__attribute__((target("avx2"))) inline unsigned differing32(char const* a, char const* b) {
  return ~unsigned(_mm256_movemask_epi8(equal32(a, b)));
}

// The first differing byte of the 128 bytes at a and b, or 128 when they agree: four vectors and
// one test while they agree, the masks of each only to place a difference.
__attribute__((target("avx2"))) inline size_t differenceIn128(char const* a, char const* b) {
  __m256i e0 = equal32(a, b), e1 = equal32(a + 32, b + 32);
  __m256i e2 = equal32(a + 64, b + 64), e3 = equal32(a + 96, b + 96);
  __m256i e = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
  if (unsigned(_mm256_movemask_epi8(e)) == 0xFFFFFFFFu) [[likely]]
    return 128;
  uint64_t low = uint64_t(unsigned(_mm256_movemask_epi8(e0))) | uint64_t(unsigned(_mm256_movemask_epi8(e1)))
                                                                    << 32;
  if (~low)
    return size_t(std::countr_zero(~low));
  uint64_t high = uint64_t(unsigned(_mm256_movemask_epi8(e2))) | uint64_t(unsigned(_mm256_movemask_epi8(e3)))
                                                                     << 32;
  return 64 + size_t(std::countr_zero(~high));
}

// n >= 32.
__attribute__((target("avx2"))) size_t firstDifferenceAvx2(char const* a, char const* b, size_t n) {
  if (unsigned d = differing32(a, b))
    return size_t(std::countr_zero(d));
  if (n <= 64) {
    size_t j = n - 32;
    unsigned d = differing32(a + j, b + j);
    return d ? j + size_t(std::countr_zero(d)) : n;
  }
  size_t i = 32 - (reinterpret_cast<uintptr_t>(a) & 31);
  for (; i + 128 <= n; i += 128)
    if (size_t d = differenceIn128(a + i, b + i); d < 128)
      return i + d;
  if (i < n && n >= 128) {
    // The rest in one step over the last 128 bytes, overlapping what was compared.
    size_t j = n - 128;
    size_t d = differenceIn128(a + j, b + j);
    return d < 128 ? j + d : n;
  }
  for (; i + 32 <= n; i += 32)
    if (unsigned d = differing32(a + i, b + i))
      return i + size_t(std::countr_zero(d));
  if (i < n) {
    size_t j = n - 32;
    if (unsigned d = differing32(a + j, b + j))
      return j + size_t(std::countr_zero(d));
  }
  return n;
}

#define ZORV_AVX512 __attribute__((target("avx512f,avx512bw")))

// Bit k set where byte k of the two 64-byte vectors differs.
ZORV_AVX512 inline uint64_t differing64(char const* a, char const* b) {
  return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
}

// The first differing byte of the 256 bytes at a and b, or 256 when they agree: four vectors
// folded into one test while they agree, each one's mask only to place a difference.
ZORV_AVX512 inline size_t differenceIn256(char const* a, char const* b) {
  __m512i x0 = _mm512_xor_si512(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
  __m512i x1 = _mm512_xor_si512(_mm512_loadu_si512(a + 64), _mm512_loadu_si512(b + 64));
  __m512i x2 = _mm512_xor_si512(_mm512_loadu_si512(a + 128), _mm512_loadu_si512(b + 128));
  __m512i x3 = _mm512_xor_si512(_mm512_loadu_si512(a + 192), _mm512_loadu_si512(b + 192));
  // 0xFE: the OR of the three operands.
  __m512i any = _mm512_ternarylogic_epi64(x0, x1, _mm512_or_si512(x2, x3), 0xFE);
  if (!_mm512_test_epi64_mask(any, any)) [[likely]]
    return 256;
  if (uint64_t m = _mm512_test_epi8_mask(x0, x0))
    return size_t(std::countr_zero(m));
  if (uint64_t m = _mm512_test_epi8_mask(x1, x1))
    return 64 + size_t(std::countr_zero(m));
  if (uint64_t m = _mm512_test_epi8_mask(x2, x2))
    return 128 + size_t(std::countr_zero(m));
  return 192 + size_t(std::countr_zero(uint64_t(_mm512_test_epi8_mask(x3, x3))));
}

// Bit k set where byte k of the 64 bytes at a and b differs, for the bytes whose bit is set in
// `keep` only: the loads are masked, and masked bytes are never read (nor can they fault).
ZORV_AVX512 inline uint64_t differingKept(char const* a, char const* b, uint64_t keep) {
  return _mm512_mask_cmpneq_epi8_mask(keep, _mm512_maskz_loadu_epi8(keep, a),
                                      _mm512_maskz_loadu_epi8(keep, b));
}

// n >= 64. As the AVX2 search with 64-byte vectors and 256-byte steps, but every load of `a`
// lies within one cache line: the first vector is the aligned one holding a's first byte,
// masked below it, the steps follow aligned, and the last bytes are one masked aligned vector,
// so that a long compare reads each line of `a` once (against overlapping unaligned first and
// last vectors: 6 % faster at 1 KB, 13 % when the two ranges lie alike within their lines). b's
// loads straddle lines when the two ranges lie differently; measured against realigning b
// through byte permutes, the straddling loads are the faster.
ZORV_AVX512 size_t firstDifferenceAvx512(char const* a, char const* b, size_t n) {
  if (n <= 128) {
    if (uint64_t m = differing64(a, b))
      return size_t(std::countr_zero(m));
    size_t j = n - 64;
    uint64_t m = differing64(a + j, b + j);
    return m ? j + size_t(std::countr_zero(m)) : n;
  }
  // The masked bytes before the ranges are addressed, never read.
  size_t r = reinterpret_cast<uintptr_t>(a) & 63;
  if (uint64_t m =
          differingKept(reinterpret_cast<char const*>(reinterpret_cast<uintptr_t>(a) - r),
                        reinterpret_cast<char const*>(reinterpret_cast<uintptr_t>(b) - r), ~uint64_t(0) << r))
    return size_t(std::countr_zero(m)) - r;
  size_t i = 64 - r;
  for (; i + 256 <= n; i += 256)
    if (size_t d = differenceIn256(a + i, b + i); d < 256)
      return i + d;
  for (; i + 64 <= n; i += 64)
    if (uint64_t m = differing64(a + i, b + i))
      return i + size_t(std::countr_zero(m));
  if (i < n)
    if (uint64_t m = differingKept(a + i, b + i, (uint64_t(1) << (n - i)) - 1))
      return i + size_t(std::countr_zero(m));
  return n;
}

// Not inlined into the wider compares, which then reach it by a jump and keep no frame.
[[gnu::noinline]] int compareSse2(char const* a, char const* b, size_t n, int tie) {
  return orderAt(a, b, firstDifferenceSse2(a, b, n), n, tie);
}

[[gnu::noinline]] __attribute__((target("avx2"))) int compareAvx2(char const* a, char const* b, size_t n,
                                                                  int tie) {
  if (n < 32)
    return compareSse2(a, b, n, tie);
  return orderAt(a, b, firstDifferenceAvx2(a, b, n), n, tie);
}

ZORV_AVX512 int compareAvx512(char const* a, char const* b, size_t n, int tie) {
  if (n < 64)
    return compareAvx2(a, b, n, tie);
  return orderAt(a, b, firstDifferenceAvx512(a, b, n), n, tie);
}

constexpr compare_signed_fn baseline = compareSse2;
#else
int compareByWords(char const* a, char const* b, size_t n, int tie) {
  return orderAt(a, b, firstDifferenceByWords(a, b, n), n, tie);
}

constexpr compare_signed_fn baseline = compareByWords;
#endif

}  // namespace

constinit compare_signed_fn compareSigned = baseline;
compare_signed_fn const compareSignedBaseline = baseline;

unsigned compareSignedSearches(compare_signed_search (&out)[3]) {
  unsigned count = 0;
  out[count++] = {"baseline", baseline};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2"))
    out[count++] = {"avx2", compareAvx2};
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512bw"))
    out[count++] = {"avx512", compareAvx512};
#endif
  return count;
}

#if defined(__x86_64__)
namespace {

// Chosen before main: the baseline search until then (compares made by other start-up code are
// correct either way), AVX-512 or AVX2 from then on where the processor has it.
struct Chooser {
  Chooser() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
      compareSigned = compareAvx2;
      if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        compareSigned = compareAvx512;
    }
  }
} const chooser;

}  // namespace
#endif
