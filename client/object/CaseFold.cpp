// Simple case folding over the generated table of runs.
#include "client/object/CaseFold.h"

#include "runtime/UtfCodec.h"

namespace {

// Code points first to last, every stride-th, fold to themselves plus offset.
struct FoldRun {
  uint32_t first;
  uint32_t last;
  // With stride 2 a run covers every other code point: first 0x100, last 0x12E and offset 1 would
  // take 0x102 to 0x103 and leave 0x101 as it is.
  uint32_t stride;
  int32_t offset;
};

// The runs must ascend by last, because foldCodePoint finds its run by halving.
constexpr FoldRun foldRuns[] = {
#include "client/object/CaseFoldTable.inc"
};

}  // namespace

uint32_t foldCodePoint(uint32_t c) {
  if (c < 0x80)
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
  uint32_t lo = 0;
  uint32_t hi = sizeof(foldRuns) / sizeof(foldRuns[0]);
  // Ends at the first run whose last is not below c, or at the run count when c lies past them
  // all.
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (foldRuns[mid].last < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == sizeof(foldRuns) / sizeof(foldRuns[0]))
    return c;
  FoldRun const& run = foldRuns[lo];
  if (c < run.first || (c - run.first) % run.stride != 0)
    return c;
  return uint32_t(int32_t(c) + run.offset);
}

void foldCase(char const* text, uint32_t size, string& out) {
  out.clear();
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  auto const* end = p + size;
  while (p != end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(char(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++p;
      continue;
    }
    // A fold can change the length in UTF-8, so the code point is encoded anew.
    uint32_t c = foldCodePoint(utf::decodeUtf8(p, end));
    char bytes[4];
    unsigned n = utf::encodeUtf8(c, bytes);
    out.append(bytes, n);
  }
}
