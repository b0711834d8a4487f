// SHA-1 compression with the x86 SHA extensions, chosen at run time; other machines use the
// portable function.
#include "installer/crypto/Sha1.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace {

#define ZORV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One group of four rounds. The message words rotate through msg[0..3]; groups 1..16 start the
// schedule of a later group (msg1), groups 2..17 fold in the middle term, groups 3..18 finish it
// (msg2); the E value alternates between e[0] and e[1].
template <int G>
ZORV_SHA_TARGET inline void group(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4]) {
  __m128i& cur = e[G & 1];
  __m128i& other = e[(G + 1) & 1];
  if constexpr (G == 0)
    cur = _mm_add_epi32(cur, msg[0]);
  else
    cur = _mm_sha1nexte_epu32(cur, msg[G & 3]);
  other = abcd;
  if constexpr (G >= 3 && G <= 18)
    msg[(G + 1) & 3] = _mm_sha1msg2_epu32(msg[(G + 1) & 3], msg[G & 3]);
  abcd = _mm_sha1rnds4_epu32(abcd, cur, G / 5);
  if constexpr (G >= 1 && G <= 16)
    msg[(G + 3) & 3] = _mm_sha1msg1_epu32(msg[(G + 3) & 3], msg[G & 3]);
  if constexpr (G >= 2 && G <= 17)
    msg[(G + 2) & 3] = _mm_xor_si128(msg[(G + 2) & 3], msg[G & 3]);
}

template <int... G>
ZORV_SHA_TARGET inline void allGroups(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                      std::integer_sequence<int, G...>) {
  (group<G>(abcd, e, msg), ...);
}

ZORV_SHA_TARGET void compressSha(uint32_t state[5], const uint8_t* data, size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  abcd = _mm_shuffle_epi32(abcd, 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks != 0; --blocks, data += 64) {
    const __m128i abcdSaved = abcd;
    const __m128i eSaved = e0;
    __m128i msg[4];
    for (int i = 0; i < 4; ++i)
      msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
    __m128i e[2] = {e0, _mm_setzero_si128()};
    allGroups(abcd, e, msg, std::make_integer_sequence<int, 20>{});
    // After group 19, e[0] holds A of the block's last-but-one group: it yields the new E.
    e0 = _mm_sha1nexte_epu32(e[0], eSaved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  abcd = _mm_shuffle_epi32(abcd, 0x1B);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

// CPUID leaf 1: SSSE3 (ECX bit 9), SSE4.1 (ECX bit 19); leaf 7: SHA (EBX bit 29).
bool detectSha() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 9)) || !(c & (1u << 19)))
    return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
    return false;
  return b & (1u << 29);
}

const bool hasSha = detectSha();

}  // namespace

bool sha1HasHardwarePath() {
  return hasSha;
}

void sha1Compress(uint32_t state[5], const uint8_t* data, size_t blocks) {
  if (hasSha)
    compressSha(state, data, blocks);
  else
    sha1CompressPortable(state, data, blocks);
}

#else

bool sha1HasHardwarePath() {
  return false;
}

void sha1Compress(uint32_t state[5], const uint8_t* data, size_t blocks) {
  sha1CompressPortable(state, data, blocks);
}

#endif
