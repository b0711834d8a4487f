// SNMP texts of 1,000,000 values: OIDs read and printed, and values shaped by display hints (a
// MAC-like "1x:" octet string and a "d-2" integer), each beside a plain strtoul/snprintf loop over
// the same numbers in the same iteration (the limit). The goal is within 2x of the limit: the
// counter limit_over_ours (limit time / our time) stays >= 0.5.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/snmp/Oid.h"
#include "common/snmp/text/DisplayHint.h"

namespace {

constexpr unsigned count = 1000000;

// This thread's CPU time: the machine is shared, and the time other programs take the processor
// away would otherwise fall unevenly on the two loops being compared.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double since(double start) {
  return cpuSeconds() - start;
}

// Interface counter OIDs of many rows: 1.3.6.1.2.1.2.2.1.<column>.<row>.
std::vector<string> const& oidTexts() {
  static std::vector<string> list = [] {
    std::vector<string> v;
    v.reserve(count);
    char buffer[64];
    for (unsigned i = 0; i < count; ++i) {
      std::snprintf(buffer, sizeof buffer, "1.3.6.1.2.1.2.2.1.%u.%u", 1 + i % 22, i * 7919u);
      v.emplace_back(buffer);
    }
    return v;
  }();
  return list;
}

double oursOids() {
  double start = cpuSeconds();
  size_t total = 0;
  for (string const& t : oidTexts())
    total += Oid::parse(t).toString().size();
  benchmark::DoNotOptimize(total);
  return since(start);
}

// The same parts read with strtoul into a vector and printed back with snprintf.
double limitOids() {
  double start = cpuSeconds();
  size_t total = 0;
  for (string const& t : oidTexts()) {
    vector<uint32_t> parts;
    char const* p = t.c_str();
    char* end = nullptr;
    for (;;) {
      parts.push_back(uint32_t(std::strtoul(p, &end, 10)));
      if (*end != '.')
        break;
      p = end + 1;
    }
    char buffer[160];
    int n = 0;
    for (unsigned i = 0; i < parts.size(); ++i)
      n += std::snprintf(buffer + n, sizeof buffer - unsigned(n), i ? ".%u" : "%u", parts[i]);
    total += string(buffer, unsigned(n)).size();
  }
  benchmark::DoNotOptimize(total);
  return since(start);
}

double oursHints() {
  string mac("1x:"), temperature("d-2");
  double start = cpuSeconds();
  size_t total = 0;
  for (unsigned i = 0; i < count; ++i) {
    unsigned char octets[6] = {0x00, 0x1A, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0x42};
    total += formatOctetsByHint(mac, octets, 6).size();
    total += formatIntegerByHint(temperature, i, false).size();
  }
  benchmark::DoNotOptimize(total);
  return since(start);
}

double limitHints() {
  double start = cpuSeconds();
  size_t total = 0;
  char buffer[32];
  for (unsigned i = 0; i < count; ++i) {
    unsigned char octets[6] = {0x00, 0x1A, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0x42};
    int n = std::snprintf(buffer, sizeof buffer, "%x:%x:%x:%x:%x:%x", octets[0], octets[1], octets[2],
                          octets[3], octets[4], octets[5]);
    total += string(buffer, unsigned(n)).size();
    n = std::snprintf(buffer, sizeof buffer, "%u.%02u", i / 100, i % 100);
    total += string(buffer, unsigned(n)).size();
  }
  benchmark::DoNotOptimize(total);
  return since(start);
}

template <double (*Ours)(), double (*Limit)()>
void sideBySide(benchmark::State& state) {
  double ours = 0, limit = 0;
  for (auto _ : state) {
    limit += Limit();
    double t = Ours();
    ours += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  state.counters["limit_over_ours"] = ours > 0 ? limit / ours : 0;
}

void OidParseAndPrint(benchmark::State& state) {
  sideBySide<oursOids, limitOids>(state);
}
BENCHMARK(OidParseAndPrint)->UseManualTime()->Unit(benchmark::kMillisecond);

void SnmpValuesByDisplayHint(benchmark::State& state) {
  sideBySide<oursHints, limitHints>(state);
}
BENCHMARK(SnmpValuesByDisplayHint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
