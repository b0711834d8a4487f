// Object layer speed: 10,000 device messages decoded into Device objects and written back,
// beside the bare parse and flatten of the same bytes in the same run (the limit). The goal is
// that the object layer costs at most as much again as the bare parse and flatten: the
// counter bare_over_object (bare time / object time, from the same run) stays >= 0.5.
#include <benchmark/benchmark.h>

#include <time.h>

#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "message/Message.h"

namespace {

constexpr unsigned DEVICES = 10000;

// This thread's CPU time: the machine is shared, and the time other programs take the processor
// away would otherwise fall unevenly on the two paths being compared.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Devices as the server sends them: every field, with names, addresses and lists that vary.
vector<ob::bytes> const& deviceMessages() {
  static vector<ob::bytes> flats = [] {
    registerObjectTypes();
    vector<ob::bytes> out;
    for (unsigned i = 0; i < DEVICES; ++i) {
      ref_ptr<Device> d = new Device;
      d->setId(0x1000 + i);
      d->setName(string("router-") + to_string(i));
      d->dnsNames = {string("r") + to_string(i) + ".example", string("mgmt.example")};
      d->addresses = {ipv4Address(10, uint8_t(i >> 8), uint8_t(i), 1)};
      d->customField1 = string("rack 4, building B, monitored since spring; call the desk before reboot");
      d->netMapIDs = {0x2000 + i % 7};
      d->qenVersion = string("7.1");
      ob::message m;
      d->writeFields(m, field::maskRead);
      out.push_back(m.flatten());
    }
    return out;
  }();
  return flats;
}

double bareSeconds(vector<ob::bytes> const& flats) {
  double start = cpuSeconds();
  for (ob::bytes const& flat : flats) {
    ob::message m;
    if (!m.parse(flat.data(), flat.size()))
      std::abort();
    ob::bytes again = m.flatten();
    benchmark::DoNotOptimize(again.data());
  }
  return cpuSeconds() - start;
}

double objectSeconds(vector<ob::bytes> const& flats) {
  double start = cpuSeconds();
  for (ob::bytes const& flat : flats) {
    ob::message in;
    if (!in.parse(flat.data(), flat.size()))
      std::abort();
    ref_ptr<Device> d = new Device;
    // As a mirror applies a reply: through the class's own read, which drops the password copy.
    d->readFields(in, field::maskRead);
    ob::message out;
    d->writeFields(out, field::maskRead);
    ob::bytes again = out.flatten();
    benchmark::DoNotOptimize(again.data());
  }
  return cpuSeconds() - start;
}

void BM_DeviceBareParseFlatten(benchmark::State& state) {
  auto const& flats = deviceMessages();
  for (auto _ : state)
    state.SetIterationTime(bareSeconds(flats));
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
}
BENCHMARK(BM_DeviceBareParseFlatten)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeviceObjectsDecodeWrite(benchmark::State& state) {
  auto const& flats = deviceMessages();
  double bare = 0, object = 0;
  for (auto _ : state) {
    // The limit is measured in the same iteration, so both see the same machine load.
    bare += bareSeconds(flats);
    double t = objectSeconds(flats);
    object += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["bare_over_object"] = object > 0 ? bare / object : 0;
}
// Several seconds of rounds: the ratio is summed over them, which evens out a shared machine.
BENCHMARK(BM_DeviceObjectsDecodeWrite)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
