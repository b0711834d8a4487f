// Mirror speed: 10,000 devices read in pages of 100 (as get-all replies) and then 10,000
// single-field notifications applied, beside the bare parse of the same records in the same run
// (the limit: what the messenger must do anyway). Goals: the counters bare_over_mirror stay
// >= 0.75 (the mirror costs at most a third as much again as parsing), and loading allocates at
// most a few runtime blocks per object (allocs_per_object). The notifications are also applied
// as whole devices (a server may send either), whose figures stand beside as whole_*.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/mirror/Mirror.h"
#include "common/object/TypeRegistry.h"
#include "common/object/ValueCodes.h"
#include "common/object/gen/TypeClasses.h"
#include "message/Message.h"
#include "runtime/Alloc.h"

namespace {

constexpr unsigned DEVICES = 10000;
constexpr unsigned PAGE = 100;

// Device i as the server sends it.
ob::message device(unsigned i) {
  ref_ptr<Device> d = new Device;
  d->setId(0x1000 + i);
  d->setName(string("router-") + to_string(i));
  d->dnsNames = {string("r") + to_string(i) + ".example"};
  d->addresses = {ipv4Address(10, uint8_t(i >> 8), uint8_t(i), 1)};
  d->customField1 = string("rack 4, building B");
  ob::message m;
  d->writeFields(m, field::maskRead);
  return m;
}

// The get-all replies: pages of 100 devices, each naming the next page's cursor.
vector<ob::bytes> const& pages() {
  static vector<ob::bytes> out = [] {
    registerObjectTypes();
    vector<ob::bytes> result;
    for (unsigned first = 0; first < DEVICES; first += PAGE) {
      vector<ob::bytes> objs;
      for (unsigned i = first; i < first + PAGE; ++i)
        objs.push_back(device(i).flatten());
      ob::message reply;
      reply.set<ob::MessageArray>(ob::STD_OBJS, objs);
      if (first + PAGE < DEVICES)
        reply.set<ob::U32>(ob::STD_GETALLID, first + PAGE);
      result.push_back(reply.flatten());
    }
    return result;
  }();
  return out;
}

// One notification per device, each changing its status: only the status, or with `whole` the
// whole device with the new status.
vector<ob::bytes> makeNotifications(bool whole) {
  vector<ob::bytes> result;
  for (unsigned i = 0; i < DEVICES; ++i) {
    ob::message obj;
    if (whole)
      obj = device(i);
    obj.set<ob::U32>(ob::STD_ID, 0x1000 + i);
    obj.set<ob::U32>(0x101F5B, 2);  // the device's status
    ob::message n;
    n.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
    n.set<ob::MessageArray>(ob::STD_OBJS, vector<ob::bytes>{obj.flatten()});
    result.push_back(n.flatten());
  }
  return result;
}

vector<ob::bytes> const& notifications(bool whole = false) {
  static vector<ob::bytes> single = makeNotifications(false);
  static vector<ob::bytes> entire = makeNotifications(true);
  return whole ? entire : single;
}

// The limit: each record parsed, and each object in it parsed on its own.
double bareSeconds(vector<ob::bytes> const& records) {
  auto start = std::chrono::steady_clock::now();
  for (ob::bytes const& r : records) {
    ob::message m;
    if (!m.parse(r.data(), r.size()))
      std::abort();
    auto const& objs = m.get<ob::MessageArray>(ob::STD_OBJS);
    for (uint32_t i = 0; i < objs.size(); ++i) {
      ob::message o;
      if (!o.parse(objs[i].data(), objs[i].size()))
        std::abort();
      benchmark::DoNotOptimize(o.fieldCount());
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double loadSeconds(Mirror<Device>* m) {
  auto start = std::chrono::steady_clock::now();
  for (ob::bytes const& r : pages()) {
    ob::message reply;
    if (!reply.parse(r.data(), r.size()))
      std::abort();
    m->onGetall(reply);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double notifySeconds(Mirror<Device>* m, bool whole = false) {
  auto start = std::chrono::steady_clock::now();
  for (ob::bytes const& r : notifications(whole)) {
    ob::message n;
    if (!n.parse(r.data(), r.size()))
      std::abort();
    m->onNotify(n);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ref_ptr<Mirror<Device>> newMirror() {
  ref_ptr<Mirror<Device>> m = new Mirror<Device>;
  // No messenger: the pages are handed in, as the messenger would hand them.
  m->start(vector<uint32_t>{103, 15}, false);
  return m;
}

// Both sides must agree before anything is timed: every object the bare side parses is in the
// mirror with the same fields, and after the notifications every device shows the new status and
// keeps every other field.
void checkLoadAgrees() {
  ref_ptr<Mirror<Device>> m = newMirror();
  loadSeconds(m);
  uint32_t seen = 0;
  for (ob::bytes const& r : pages()) {
    ob::message page(r);
    auto const& objs = page.get<ob::MessageArray>(ob::STD_OBJS);
    for (uint32_t i = 0; i < objs.size(); ++i) {
      ob::message parsed(objs[i]);
      Device* d = m->find(parsed.get<ob::U32>(ob::STD_ID));
      ob::message written;
      if (d)
        d->writeFields(written, field::maskRead);
      if (!d || !(written == parsed)) {
        std::fprintf(stderr, "the mirror does not hold what the pages carry\n");
        std::abort();
      }
      ++seen;
    }
  }
  for (ob::bytes const& r : notifications()) {
    ob::message n(r);
    m->onNotify(n);
  }
  for (Device* d = m->find(0x1000); d; d = static_cast<Device*>(m->next(d)))
    if (d->status != 2 || d->customField1 != "rack 4, building B" || d->addresses.size() != 1)
      std::abort();
  if (seen != DEVICES || m->count() != DEVICES)
    std::abort();
}

void BM_MirrorLoadDevicesInPages(benchmark::State& state) {
  pages();
  checkLoadAgrees();
  state.SetLabel("goal bare_over_mirror >= 0.75, a few allocs_per_object");
  double bare = 0, mirror = 0;
  uint64_t allocs = 0, bareAllocs = 0;
  bool bareFirst = true;
  for (auto _ : state) {
    ref_ptr<Mirror<Device>> m = newMirror();
    auto runBare = [&] {
      AllocProbe bareProbe;
      bare += bareSeconds(pages());
      bareAllocs += bareProbe.allocs();
    };
    // Which side goes first alternates, so that neither always finds the caches the other left.
    if (bareFirst)
      runBare();
    AllocProbe probe;
    double t = loadSeconds(m);
    allocs += probe.allocs();
    if (!bareFirst)
      runBare();
    bareFirst = !bareFirst;
    if (m->count() != DEVICES)
      std::abort();
    mirror += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["bare_over_mirror"] = mirror > 0 ? bare / mirror : 0;
  state.counters["allocs_per_object"] = double(allocs) / double(state.iterations()) / DEVICES;
  // What parsing the same records allocates by itself: the part of the above that is not the
  // mirror's.
  state.counters["bare_allocs_per_object"] = double(bareAllocs) / double(state.iterations()) / DEVICES;
}
BENCHMARK(BM_MirrorLoadDevicesInPages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MirrorApplyNotifications(benchmark::State& state) {
  ref_ptr<Mirror<Device>> m = newMirror();
  loadSeconds(m);
  notifications();
  state.SetLabel("goal bare_over_mirror >= 0.75");
  double bare = 0, mirror = 0, wholeBare = 0, wholeMirror = 0;
  bool bareFirst = true;
  for (auto _ : state) {
    if (bareFirst)
      bare += bareSeconds(notifications());
    double t = notifySeconds(m);
    if (!bareFirst)
      bare += bareSeconds(notifications());
    // The same changes as whole devices: their own figure, outside the iteration time.
    if (bareFirst)
      wholeBare += bareSeconds(notifications(true));
    wholeMirror += notifySeconds(m, true);
    if (!bareFirst)
      wholeBare += bareSeconds(notifications(true));
    bareFirst = !bareFirst;
    mirror += t;
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["bare_over_mirror"] = mirror > 0 ? bare / mirror : 0;
  state.counters["whole_bare_over_mirror"] = wholeMirror > 0 ? wholeBare / wholeMirror : 0;
  state.counters["whole_ms"] = wholeMirror * 1000 / double(state.iterations());
}
BENCHMARK(BM_MirrorApplyNotifications)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
