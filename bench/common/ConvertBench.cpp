// Convertor texts of 1,000,000 values each, beside the C library doing the same job in the same
// run: IPv4 addresses to text and back (inet_ntop, inet_pton), MAC addresses with the
// manufacturer's name looked up (snprintf of the bare address) and byte sizes (snprintf).
// A table of 10,000 rows sorts and repaints through these calls.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/NameTables.h"
#include "common/convert/NumberConvertors.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace {

// Times each convertor and its C library counterpart over the same million inputs, as separate
// benchmarks whose items per second can be compared. The inputs come from lists built once, on
// first use, by fixed arithmetic, so both sides work on equal values; the byte sizes are derived
// from the address list. Every pass adds up text lengths or parsed values and hands the sum to
// DoNotOptimize, since otherwise the unused results could let the compiler drop the work.
constexpr unsigned count = 1000000;

std::vector<uint32_t> const& addresses() {
  static std::vector<uint32_t> list = [] {
    std::vector<uint32_t> v(count);
    // A xorshift generator: the fixed seed makes the list repeatable, and it must not be zero,
    // because zero would stay zero through all three shifts.
    uint32_t x = 2463534242u;
    for (auto& a : v) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      a = x;
    }
    return v;
  }();
  return list;
}

std::vector<string> const& addressTexts() {
  static std::vector<string> list = [] {
    std::vector<string> v;
    v.reserve(count);
    char buffer[INET_ADDRSTRLEN];
    for (uint32_t a : addresses()) {
      inet_ntop(AF_INET, &a, buffer, sizeof buffer);
      v.emplace_back(buffer);
    }
    return v;
  }();
  return list;
}

void Ipv4ToStringConvertor(benchmark::State& state) {
  ref_ptr<IConvertor> c = newIpAddressConvertor(true);
  for (auto _ : state) {
    size_t total = 0;
    for (uint32_t a : addresses())
      total += c->toString(&a).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Ipv4ToStringConvertor)->Unit(benchmark::kMillisecond);

// inet_ntop into a buffer, then the same string the convertor hands back.
void Ipv4ToStringInetNtop(benchmark::State& state) {
  for (auto _ : state) {
    size_t total = 0;
    char buffer[INET_ADDRSTRLEN];
    for (uint32_t a : addresses()) {
      inet_ntop(AF_INET, &a, buffer, sizeof buffer);
      // Building the string belongs to the measured work: without it this side would skip a cost
      // the convertor's returned string carries.
      total += string(buffer).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Ipv4ToStringInetNtop)->Unit(benchmark::kMillisecond);

void Ipv4FromStringConvertor(benchmark::State& state) {
  ref_ptr<IConvertor> c = newIpAddressConvertor(true);
  // Fetched before the loop, so that making the texts is not timed.
  auto const& texts = addressTexts();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (string const& t : texts) {
      uint32_t a = 0;
      c->fromString(&a, t);
      // Unsigned, so the sum may wrap without harm; it only keeps the parsed values in use.
      sum += a;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Ipv4FromStringConvertor)->Unit(benchmark::kMillisecond);

void Ipv4FromStringInetPton(benchmark::State& state) {
  auto const& texts = addressTexts();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (string const& t : texts) {
      // Needs no starting value: every text was written by inet_ntop, so inet_pton accepts it and
      // fills the address.
      in_addr a;
      inet_pton(AF_INET, t.c_str(), &a);
      sum += a.s_addr;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Ipv4FromStringInetPton)->Unit(benchmark::kMillisecond);

class Settings final : public RefCountedAs<IServerSettings> {
 public:
  uint32_t getServerTime() const override { return 0; }
  uint32_t getServerLocalTime() const override { return 0; }
  uint32_t toServerLocalTime(uint32_t utc) const override { return utc; }
  uint32_t fromServerLocalTime(uint32_t local) const override { return local; }
  // Answers yes so that the name lookup is part of what is timed.
  bool resolveMacManufacturer() const override { return true; }
};

// MACs whose first halves are registry rows (every 16th row) and local ones, mixed.
std::vector<vector<uint8_t>> const& macs() {
  static std::vector<vector<uint8_t>> list = [] {
    std::vector<vector<uint8_t>> v(count);
    NameEntry const* rows = manufacturerTable();
    unsigned n = manufacturerTableSize();
    for (unsigned i = 0; i < count; ++i) {
      // Every fourth MAC gets a prefix from FEFF00 to FEFFFF, whose first byte has the locally
      // administered bit set. The low three bytes carry i, which stays below 2^24, so no two MACs
      // are equal: i = 7 gives FE:FF:07:00:00:07. The table must not be empty, as its size is the
      // divisor.
      uint32_t oui = i % 4 == 3 ? 0xFEFF00 + (i & 0xFF) : rows[(i * 16) % n].id;
      uint8_t b[6] = {uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui),
                      uint8_t(i >> 16),   uint8_t(i >> 8),   uint8_t(i)};
      v[i].assign(b, b + 6);
    }
    return v;
  }();
  return list;
}

void MacWithManufacturerConvertor(benchmark::State& state) {
  // Declared before the convertor, so it is destroyed after it and the raw pointer passed below
  // stays valid throughout.
  ref_ptr<Settings> settings = new Settings;
  ref_ptr<IConvertor> c = newMacManufacturerConvertor(settings.get());
  auto const& list = macs();
  for (auto _ : state) {
    size_t total = 0;
    for (auto const& m : list)
      total += c->toString(&m).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(MacWithManufacturerConvertor)->Unit(benchmark::kMillisecond);

void MacSnprintf(benchmark::State& state) {
  auto const& list = macs();
  for (auto _ : state) {
    size_t total = 0;
    char buffer[24];
    for (auto const& m : list) {
      // Always 17 characters, so the buffer suffices and n can serve as the string's length.
      int n = std::snprintf(buffer, sizeof buffer, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", m[0], m[1], m[2],
                            m[3], m[4], m[5]);
      total += string(buffer, unsigned(n)).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(MacSnprintf)->Unit(benchmark::kMillisecond);

void ByteSizeConvertor(benchmark::State& state) {
  ref_ptr<IConvertor> c = newByteSizeConvertor();
  for (auto _ : state) {
    size_t total = 0;
    for (uint32_t a : addresses()) {
      // Shifting by the value's own low five bits (0 to 31) spreads the sizes over many
      // magnitudes, so that bytes, kB and MB all occur. For example 0x80000005 is shifted by 5 to
      // 67108864. ByteSizeSnprintf must derive its sizes the same way.
      uint32_t v = a >> (a & 31);
      total += c->toString(&v).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ByteSizeConvertor)->Unit(benchmark::kMillisecond);

// The bare snprintf of the same three forms.
void ByteSizeSnprintf(benchmark::State& state) {
  for (auto _ : state) {
    size_t total = 0;
    char buffer[32];
    for (uint32_t a : addresses()) {
      uint32_t v = a >> (a & 31);
      int n;
      // The unit changes at 5000 and 5000000, while the whole part is a shift by 10 or 20 bits:
      // 4999 gives "4999 B", 5000 gives "4.9 kB" and 5000000 gives "4.7 MB".
      if (v <= 4999)
        n = std::snprintf(buffer, sizeof buffer, "%u B", v);
      else if (v <= 4999999)
        n = std::snprintf(buffer, sizeof buffer, "%u.%1u kB", v >> 10, (v / 102) % 10);
      else
        n = std::snprintf(buffer, sizeof buffer, "%u.%1u MB", v >> 20, (v / 104857) % 10);
      total += string(buffer, unsigned(n)).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ByteSizeSnprintf)->Unit(benchmark::kMillisecond);

}  // namespace
