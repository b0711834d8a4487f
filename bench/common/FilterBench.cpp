// Filtered views: a regular-expression-and-equals filter over a 10,000-device mirror while
// 10,000 status changes arrive, beside the naive view that filters the whole list again after
// every change. Goal: the counter naive_over_filtered (time per change) stays >= 100. The changes
// carry the status only; the same changes as whole devices give whole_ms beside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/mirror/Mirror.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "message/Message.h"

namespace {

constexpr unsigned DEVICES = 10000;
constexpr unsigned PAGE = 100;
// The naive view costs a whole walk per change: a sample of the changes is enough to know it.
constexpr unsigned NAIVE_CHANGES = 200;

// Device i as the server sends it, with the given status.
ob::message device(unsigned i, uint32_t status) {
  ref_ptr<Device> d = new Device;
  d->setId(0x1000 + i);
  d->setName(string("router-") + to_string(i));
  d->status = status;
  ob::message msg;
  d->writeFields(msg, field::maskRead);
  return msg;
}

ref_ptr<Mirror<Device>> loadedMirror() {
  registerObjectTypes();
  ref_ptr<Mirror<Device>> m = new Mirror<Device>;
  m->start(vector<uint32_t>{103, 15}, false);
  for (unsigned first = 0; first < DEVICES; first += PAGE) {
    vector<ob::bytes> objs;
    for (unsigned i = first; i < first + PAGE; ++i)
      objs.push_back(device(i, i % 3).flatten());
    ob::message reply;
    reply.set<ob::MessageArray>(ob::STD_OBJS, objs);
    if (first + PAGE < DEVICES)
      reply.set<ob::U32>(ob::STD_GETALLID, first + PAGE);
    m->onGetall(reply);
  }
  if (m->count() != DEVICES)
    std::abort();
  return m;
}

// One notification per device, moving its status between 1 and 2: the status only, or with
// `whole` the whole device with it.
vector<ob::message> makeChanges(bool whole) {
  vector<ob::message> result;
  for (unsigned i = 0; i < DEVICES; ++i) {
    unsigned which = (i * 7919) % DEVICES;
    ob::message obj;
    if (whole)
      obj = device(which, 1 + (i & 1));
    obj.set<ob::U32>(ob::STD_ID, 0x1000 + which);
    obj.set<ob::U32>(0x101F5B, 1 + (i & 1));  // the device's status
    ob::message n;
    n.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
    n.set<ob::MessageArray>(ob::STD_OBJS, vector<ob::bytes>{obj.flatten()});
    result.push_back(n);
  }
  return result;
}

vector<ob::message> const& changes(bool whole = false) {
  static vector<ob::message> single = makeChanges(false);
  static vector<ob::message> entire = makeChanges(true);
  return whole ? entire : single;
}

IObjectFilter* makeFilter() {
  return filterAnd(filterRegexp(&BaseObject::nameMember, string("^router-[0-9]*7$")),
                   filterEquals(memberAccess<&DeviceFields::status>(), 2));
}

double applySeconds(Mirror<Device>* m, unsigned count, bool whole = false) {
  auto start = std::chrono::steady_clock::now();
  for (unsigned i = 0; i < count; ++i)
    m->onNotify(changes(whole)[i]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FilteredViewFollowsChanges(benchmark::State& state) {
  ref_ptr<Mirror<Device>> m = loadedMirror();
  ref_ptr<IObjectFilter> filter = makeFilter();
  changes();
  double filtered = 0, naive = 0, whole = 0;
  uint64_t events = 0;
  for (auto _ : state) {
    double t;
    {
      ref_ptr<FilteredEnum> view = new FilteredEnum(m, filter);
      ref_ptr<IBase> sub = view->subscribe([&](unsigned, BaseObject*) { ++events; });
      t = applySeconds(m, DEVICES);
      // The same changes as whole devices: their own figure, outside the iteration time and the
      // event count. They end on the statuses the single-field ones left, so the next round
      // starts the same.
      uint64_t counted = events;
      whole += applySeconds(m, DEVICES, true);
      events = counted;
    }
    filtered += t / DEVICES;
    state.SetIterationTime(t);
    {
      // The naive view: every change walks the whole list again.
      vector<uint32_t> ids;
      ref_ptr<IBase> sub = m->subscribe([&](unsigned, BaseObject*) {
        ids.clear();
        for (BaseObject* o = m->next(nullptr); o; o = m->next(o)) {
          if (filter->matches(o))
            ids.push_back(o->getId());
        }
      });
      naive += applySeconds(m, NAIVE_CHANGES) / NAIVE_CHANGES;
      benchmark::DoNotOptimize(ids.size());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * DEVICES);
  state.counters["view_events"] = double(events) / double(state.iterations());
  state.counters["naive_over_filtered"] = filtered > 0 ? naive / filtered : 0;
  state.counters["whole_ms"] = whole * 1000 / double(state.iterations());
}
BENCHMARK(BM_FilteredViewFollowsChanges)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
