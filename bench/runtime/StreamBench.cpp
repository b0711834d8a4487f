// Formatted output: 1,000,000 integers through an ostream into one buffer against snprintf into
// the same kind of buffer; and through an ostringstream, whose string grows as it goes.
#include "runtime/StringBuf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int count = 1000000;

int valueAt(int i) {
  return static_cast<int>((i * 2654435761u) >> 3) - (1 << 28);
}

// A put area over a caller's array, as snprintf writes into one.
class ArrayBuf : public streambuf {
 public:
  ArrayBuf(char* begin, char* end) { setp(begin, end); }
  void rewind() { setp(pbase(), epptr()); }
  size_t used() const { return static_cast<size_t>(pptr() - pbase()); }
};

void IntegersThroughStream(benchmark::State& state) {
  std::vector<char> buffer(static_cast<size_t>(count) * 12 + 1);
  ArrayBuf buf(buffer.data(), buffer.data() + buffer.size());
  ostream os(&buf);
  for (auto _ : state) {
    buf.rewind();
    for (int i = 0; i < count; ++i)
      os << valueAt(i) << ' ';
    benchmark::DoNotOptimize(buffer.data());
  }
  if (!os.good())
    state.SkipWithError("buffer too small");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(IntegersThroughStream)->Unit(benchmark::kMillisecond);

void IntegersThroughStringStream(benchmark::State& state) {
  for (auto _ : state) {
    ostringstream os;
    for (int i = 0; i < count; ++i)
      os << valueAt(i) << ' ';
    string s = os.str();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(IntegersThroughStringStream)->Unit(benchmark::kMillisecond);

void IntegersThroughSnprintf(benchmark::State& state) {
  std::vector<char> buffer(static_cast<size_t>(count) * 12 + 1);
  for (auto _ : state) {
    char* p = buffer.data();
    char* end = p + buffer.size();
    for (int i = 0; i < count; ++i)
      p += std::snprintf(p, static_cast<size_t>(end - p), "%d ", valueAt(i));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(IntegersThroughSnprintf)->Unit(benchmark::kMillisecond);

// Hexadecimal and padded output, the other common diagnostic forms.
void PaddedHexThroughStream(benchmark::State& state) {
  for (auto _ : state) {
    ostringstream os;
    os << hex;
    for (int i = 0; i < count; ++i) {
      os.width(8);
      os.fill('0');
      os << static_cast<unsigned>(valueAt(i)) << ' ';
    }
    string s = os.str();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PaddedHexThroughStream)->Unit(benchmark::kMillisecond);

}  // namespace
