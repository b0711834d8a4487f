// Object layer speed: 10,000 device messages decoded into Device objects and written back,
// beside the bare parse and flatten of the same bytes in the same run (the limit). The goal is
// that the object layer costs at most as much again as the bare parse and flatten: the
// counter bare_over_object (bare time / object time, from the same run) stays >= 0.5.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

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

// The bare side: each message parsed and flattened again.
ob::bytes bareRound(ob::bytes const& flat) {
  ob::message m;
  if (!m.parse(flat.data(), flat.size()))
    std::abort();
  return m.flatten();
}

// The object side: each message decoded into a new device and written back.
ob::bytes objectRound(ob::bytes const& flat) {
  ob::message in;
  if (!in.parse(flat.data(), flat.size()))
    std::abort();
  ref_ptr<Device> d = new Device;
  // As a mirror applies a reply: through the class's own read (which drops the password
  // copy), taking the texts and lists of the message it drops next.
  d->takeFields(in, field::maskRead);
  ob::message out;
  d->writeFields(out, field::maskRead);
  return out.flatten();
}

double bareSeconds(vector<ob::bytes> const& flats) {
  double start = cpuSeconds();
  for (ob::bytes const& flat : flats) {
    ob::bytes again = bareRound(flat);
    benchmark::DoNotOptimize(again.data());
  }
  return cpuSeconds() - start;
}

double objectSeconds(vector<ob::bytes> const& flats) {
  double start = cpuSeconds();
  for (ob::bytes const& flat : flats) {
    ob::bytes again = objectRound(flat);
    benchmark::DoNotOptimize(again.data());
  }
  return cpuSeconds() - start;
}

// Both sides must come back with the same fields and values (their byte orders may differ: a
// parsed table is laid out in wire order, a written one in field order).
void checkSidesAgree(vector<ob::bytes> const& flats) {
  for (ob::bytes const& flat : flats) {
    ob::message original(flat), bare(bareRound(flat)), object(objectRound(flat));
    if (!(bare == original) || !(object == original)) {
      std::fprintf(stderr, "the object round trip changed a device message\n");
      std::abort();
    }
  }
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
  checkSidesAgree(flats);
  state.SetLabel("goal bare_over_object >= 0.5");
  double bare = 0, object = 0;
  bool bareFirst = true;
  for (auto _ : state) {
    // The limit is measured in the same iteration, so both see the same machine load; which
    // side goes first alternates, so that neither always finds the caches the other left.
    double t;
    if (bareFirst) {
      bare += bareSeconds(flats);
      t = objectSeconds(flats);
    } else {
      t = objectSeconds(flats);
      bare += bareSeconds(flats);
    }
    bareFirst = !bareFirst;
    object += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["bare_over_object"] = object > 0 ? bare / object : 0;
}
// Several seconds of rounds: the ratio is summed over them, which evens out a shared machine.
BENCHMARK(BM_DeviceObjectsDecodeWrite)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
