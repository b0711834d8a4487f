// UTF-16 scans eight units at a time where the processor has 16-byte vectors, one at a time
// elsewhere.
#include "platform/text/UnitScan.h"

#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

#if defined(__x86_64__)

// Aligned 16-byte loads never cross a page, so reading the whole block that holds the terminator
// is safe; the sanitizer does not know that and would flag the units read after it.
template <bool lines>
__attribute__((no_sanitize("address"))) std::size_t scan(const char16_t* text, std::vector<int>* lineEnds) {
  auto lineEnd = [](char16_t u) { return u == u'\r' || u == u'\n'; };
  const char16_t* p = text;
  // Units one by one up to a 16-byte boundary (a text is at least 2-byte aligned).
  for (; reinterpret_cast<std::uintptr_t>(p) % 16 != 0; ++p) {
    if (*p == 0)
      return std::size_t(p - text);
    if (lines && lineEnd(*p))
      lineEnds->push_back(int(p - text));
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (;; p += 8) {
    __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_cmpeq_epi16(block, zero);
    if (lines)
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)));
    unsigned mask = unsigned(_mm_movemask_epi8(found));
    // Two bits a unit: each unit found in turn, up to the terminator.
    while (mask) {
      int k = __builtin_ctz(mask) / 2;
      if (p[k] == 0)
        return std::size_t(p + k - text);
      lineEnds->push_back(int(p + k - text));
      mask &= ~(3u << (2 * k));
    }
  }
}

std::size_t unitLength(const char16_t* text) {
  return scan<false>(text, nullptr);
}

std::size_t unitLength(const char16_t* text, std::vector<int>* lineEnds) {
  lineEnds->clear();
  return scan<true>(text, lineEnds);
}

int findLineEnd(const char16_t* text, int from, int to) {
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  int i = from;
  for (; i + 8 <= to; i += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)));
    if (mask)
      return i + __builtin_ctz(unsigned(mask)) / 2;
  }
  for (; i < to; ++i)
    if (text[i] == u'\r' || text[i] == u'\n')
      return i;
  return to;
}

#else

std::size_t unitLength(const char16_t* text) {
  const char16_t* p = text;
  while (*p)
    ++p;
  return std::size_t(p - text);
}

std::size_t unitLength(const char16_t* text, std::vector<int>* lineEnds) {
  lineEnds->clear();
  const char16_t* p = text;
  for (; *p; ++p)
    if (*p == u'\r' || *p == u'\n')
      lineEnds->push_back(int(p - text));
  return std::size_t(p - text);
}

int findLineEnd(const char16_t* text, int from, int to) {
  int i = from;
  while (i < to && text[i] != u'\r' && text[i] != u'\n')
    ++i;
  return i;
}

#endif

}  // namespace platform
