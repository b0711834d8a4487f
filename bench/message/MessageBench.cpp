// Flat-form speed: parse and flatten of a get-all page of device-like objects and of small
// requests, with heap allocations per message, beside msgpack-c doing the same content.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/Message.h"
#include "runtime/Alloc.h"

using namespace ob;

namespace {

// Times turning a page of 200 device-like records into flat bytes and back, does the same for one
// small request, and runs msgpack-c over the same device content. deviceObject and objectPage
// build our page while packDevice and packPage write the msgpack one, so a change to a device in
// one builder has to be repeated in the other. The earlier benchmarks run one library at a time;
// the last one parses both pages in every iteration, after the digest functions have shown that
// the decoded content agrees. Set-up stays outside the timed loops, and allocations are reported
// for our side only.
constexpr int OBJECTS = 200;

// One device as the server lists it: ids, names, addresses, flags and a few lists.
message deviceObject(uint32_t i) {
  // The values depend on i alone, so every build gives the same page. For i = 10 the id is 0x100A,
  // field 0x100011 is 0x2003, field 0x100012 is 1 and the first flag is false. The 14 fields set
  // here are the 14 pairs packDevice announces.
  message m;
  m.set<U32>(STD_ID, 0x1000 + i);
  m.set<String>(STD_NAME, string("router-") + to_string(i));
  m.set<U32>(0x100010, 0x0A000001 + i);  // address
  m.set<U32>(0x100011, 0x2000 + i % 7);  // parent map
  m.set<U32>(0x100012, i % 3);           // type
  m.set<Bool>(0x100013, i % 2);
  m.set<Bool>(0x100014, true);
  m.set<Raw>(0x100015, bytes{0x02, 0x00, 0x5E, uint8_t(i), uint8_t(i >> 8), 0x01});
  m.set<String>(0x100016, string("rack 4, building B, monitored since 2019; call noc before reboot"));
  m.set<String>(0x100017, string("public"));
  m.set<String>(0x100018, string("QX8400 Field Edition v2"));
  m.set<U32Array>(0x100019, vector<uint32_t>{i, i + 1, i + 2, i + 3, i + 4});
  m.set<U64>(0x10001A, 1700000000000ull + i);
  m.set<StringArray>(0x10001B, vector<string>{string("snmp"), string("ping"), string("ssh")});
  return m;
}

message objectPage() {
  message reply;
  reply.setPath1(SYS_TO, 1001);
  reply.set<U32>(SYS_TYPE, TYPE_REPLY);
  reply.set<U32>(SYS_STATUS, STATUS_OK);
  reply.set<U32>(SYS_REQID, 42);
  reply.set<U32>(STD_GETALLID, 0x1000 + OBJECTS);
  // The reference points into reply, so the pushes below fill the page itself. Each entry is an
  // object's own flat bytes, which is why reading a page takes a second parse per object.
  auto& objs = reply.ref<MessageArray>(STD_OBJS);
  for (int i = 0; i < OBJECTS; ++i)
    objs.push_back(deviceObject(i).flatten());
  return reply;
}

// The flattened result has to fit the 256-byte stack buffer of BM_SmallRequestRoundTrip, so keep
// that in mind when adding fields.
message smallRequest() {
  message m;
  m.setPath2(SYS_TO, 13, 4);
  m.set<U32>(SYS_CMD, CMD_GETALL);
  m.set<U32>(SYS_REQID, 17);
  m.set<U32>(SYS_TYPE, TYPE_REQUEST);
  m.set<Bool>(SYS_REPLYEXP, true);
  m.set<U32>(STD_GETALLID, 0);
  m.set<U32>(STD_GETALLNO, 100);
  return m;
}

void reportAllocs(benchmark::State& state, AllocProbe const& probe, double messagesPerIteration) {
  // Converting to double before dividing keeps fractions. With 201 messages per iteration, 10
  // iterations and 4020 allocations give 2.0 per message.
  state.counters["allocs/msg"] = double(probe.allocs()) / (double(state.iterations()) * messagesPerIteration);
}

void BM_ParsePage(benchmark::State& state) {
  bytes flat = objectPage().flatten();
  // Created after the page has been built and flattened, so that work stays ahead of the measured
  // stretch.
  AllocProbe probe;
  for (auto _ : state) {
    message reply;
    (void)reply.parse(flat.data(), flat.size());
    // The mirror parses every listed object into its own message.
    for (auto const& e : reply.get<MessageArray>(STD_OBJS)) {
      // This constructor parses the entry's bytes, so the loop body costs one full parse per
      // object.
      message obj(e);
      benchmark::DoNotOptimize(obj.fieldCount());
    }
  }
  // Counts the page once per iteration, although the object bytes are walked twice: inside the
  // page and again on their own.
  state.SetBytesProcessed(int64_t(state.iterations()) * flat.size());
  state.counters["page bytes"] = flat.size();
  reportAllocs(state, probe, 1 + OBJECTS);
}
BENCHMARK(BM_ParsePage);

// Every object is flattened into the page's list, then the page itself, as a server sends it.
void BM_FlattenPage(benchmark::State& state) {
  // Kept as unflattened messages, so that the loop pays for flattening each object but not for
  // building it.
  std::vector<message> objects;
  for (int i = 0; i < OBJECTS; ++i)
    objects.push_back(deviceObject(uint32_t(i)));
  message reply = objectPage();
  // Measured once before the loop. The objects written back each round have the same content as
  // those already in the page, so the size stays right for every iteration.
  uint32_t size = reply.flattenedSize();
  std::vector<unsigned char> buf(size);
  AllocProbe probe;
  for (auto _ : state) {
    // The list already holds OBJECTS entries from objectPage, so the loop below overwrites them in
    // place and the page does not grow from round to round.
    auto& list = reply.ref<MessageArray>(STD_OBJS);
    for (int i = 0; i < OBJECTS; ++i)
      list[uint32_t(i)] = objects[size_t(i)].flatten();
    // flattenInto takes a length variable, so each round hands it a fresh one holding the full
    // buffer size.
    uint32_t length = size;
    reply.flattenInto(buf.data(), length);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  reportAllocs(state, probe, 1 + OBJECTS);
}
BENCHMARK(BM_FlattenPage);

void BM_SmallRequestRoundTrip(benchmark::State& state) {
  message req = smallRequest();
  unsigned char buf[256];
  AllocProbe probe;
  for (auto _ : state) {
    // Goes in as the buffer's capacity, and the same variable then bounds the parse below.
    uint32_t length = sizeof buf;
    req.flattenInto(buf, length);
    message back;
    (void)back.parse(buf, length);
    benchmark::DoNotOptimize(back.fieldCount());
  }
  state.SetItemsProcessed(state.iterations());
  reportAllocs(state, probe, 1);
}
BENCHMARK(BM_SmallRequestRoundTrip);

// ---- the same content through msgpack-c: a map of {field id: value} per object -------------

void packDevice(msgpack_packer* pk, uint32_t i) {
  // msgpack writes the pair count ahead of the pairs, so it must equal the number of key and value
  // pairs packed below. A wrong count would make a reader take the next object's bytes for this
  // one's, or the reverse.
  msgpack_pack_map(pk, 14);
  auto str = [&](char const* s, size_t n) {
    msgpack_pack_str(pk, n);
    msgpack_pack_str_body(pk, s, n);
  };
  msgpack_pack_uint32(pk, STD_ID), msgpack_pack_uint32(pk, 0x1000 + i);
  char name[32];
  // snprintf returns the length without the terminator, so n is exactly what gets packed: 10 for
  // "router-199".
  int n = std::snprintf(name, sizeof name, "router-%u", i);
  msgpack_pack_uint32(pk, STD_NAME), str(name, n);
  msgpack_pack_uint32(pk, 0x100010), msgpack_pack_uint32(pk, 0x0A000001 + i);
  msgpack_pack_uint32(pk, 0x100011), msgpack_pack_uint32(pk, 0x2000 + i % 7);
  msgpack_pack_uint32(pk, 0x100012), msgpack_pack_uint32(pk, i % 3);
  msgpack_pack_uint32(pk, 0x100013), (i % 2 ? msgpack_pack_true(pk) : msgpack_pack_false(pk));
  msgpack_pack_uint32(pk, 0x100014), msgpack_pack_true(pk);
  unsigned char mac[6] = {0x02, 0x00, 0x5E, uint8_t(i), uint8_t(i >> 8), 0x01};
  msgpack_pack_uint32(pk, 0x100015), msgpack_pack_bin(pk, 6), msgpack_pack_bin_body(pk, mac, 6);
  char const notes[] = "rack 4, building B, monitored since 2019; call noc before reboot";
  // The subtraction leaves out the literal's terminating zero, matching the length of the string
  // in deviceObject.
  msgpack_pack_uint32(pk, 0x100016), str(notes, sizeof notes - 1);
  msgpack_pack_uint32(pk, 0x100017), str("public", 6);
  msgpack_pack_uint32(pk, 0x100018), str("QX8400 Field Edition v2", 23);
  msgpack_pack_uint32(pk, 0x100019), msgpack_pack_array(pk, 5);
  for (uint32_t k = 0; k < 5; ++k)
    msgpack_pack_uint32(pk, i + k);
  msgpack_pack_uint32(pk, 0x10001A), msgpack_pack_uint64(pk, 1700000000000ull + i);
  msgpack_pack_uint32(pk, 0x10001B), msgpack_pack_array(pk, 3);
  str("snmp", 4), str("ping", 4), str("ssh", 3);
}

void packPage(msgpack_sbuffer* sb) {
  msgpack_packer pk;
  msgpack_packer_init(&pk, sb, msgpack_sbuffer_write);
  // The object list must stay the fifth pair, because BM_ParsePageBesideMsgpack reaches it by
  // position, as ptr[4].
  msgpack_pack_map(&pk, 5);
  msgpack_pack_uint32(&pk, SYS_TO), msgpack_pack_array(&pk, 1), msgpack_pack_uint32(&pk, 1001);
  msgpack_pack_uint32(&pk, SYS_TYPE), msgpack_pack_uint32(&pk, TYPE_REPLY);
  msgpack_pack_uint32(&pk, SYS_STATUS), msgpack_pack_uint32(&pk, STATUS_OK);
  msgpack_pack_uint32(&pk, SYS_REQID), msgpack_pack_uint32(&pk, 42);
  msgpack_pack_uint32(&pk, STD_OBJS), msgpack_pack_array(&pk, OBJECTS);
  for (int i = 0; i < OBJECTS; ++i)
    packDevice(&pk, uint32_t(i));
}

void BM_MsgpackParsePage(benchmark::State& state) {
  msgpack_sbuffer sb;
  msgpack_sbuffer_init(&sb);
  packPage(&sb);
  for (auto _ : state) {
    // Set up and destroyed within the loop, so the timing includes the memory msgpack-c takes and
    // releases for each page's object tree.
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t off = 0;
    msgpack_unpack_next(&result, sb.data, sb.size, &off);
    benchmark::DoNotOptimize(result.data.type);
    msgpack_unpacked_destroy(&result);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sb.size);
  state.counters["page bytes"] = double(sb.size);
  msgpack_sbuffer_destroy(&sb);
}
BENCHMARK(BM_MsgpackParsePage);

void BM_MsgpackFlattenPage(benchmark::State& state) {
  msgpack_sbuffer sb;
  msgpack_sbuffer_init(&sb);
  packPage(&sb);
  size_t size = sb.size;
  for (auto _ : state) {
    // Packing appends to the buffer. Clearing resets its size but keeps its memory, so each round
    // writes one page into space that is already large enough.
    msgpack_sbuffer_clear(&sb);
    packPage(&sb);
    benchmark::DoNotOptimize(sb.data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  msgpack_sbuffer_destroy(&sb);
}
BENCHMARK(BM_MsgpackFlattenPage);

// ---- side by side: the page parsed by both in one iteration ---------------------------------

// What both sides must have decoded: per object its id, the bytes of its texts, its list and its
// 64-bit value, folded into one number.
uint64_t mix(uint64_t h, uint64_t v) {
  // The multiplication wraps modulo 2^64, and it makes the result depend on order: folding in 1
  // then 2 differs from 2 then 1.
  return (h ^ v) * 0x100000001B3ull;
}
uint64_t mixText(uint64_t h, char const* p, size_t n) {
  // The cast to uint8_t keeps bytes above 0x7F from being sign-extended where char is signed.
  for (size_t i = 0; i < n; ++i)
    h = mix(h, uint8_t(p[i]));
  // Folding in the length marks where a text ends, so "ab" followed by "c" does not fold the same
  // sequence as "a" followed by "bc".
  return mix(h, n);
}

// Visits the fields in the same order as msgpackDigest. The two must change together, since the
// digests match only if the same values are folded in the same sequence.
uint64_t oursDigest(message const& obj) {
  uint64_t h = mix(0, obj.get<U32>(STD_ID));
  for (uint32_t id : {uint32_t(STD_NAME), 0x100016u, 0x100017u, 0x100018u}) {
    string const& t = obj.get<String>(id);
    h = mixText(h, t.data(), t.size());
  }
  for (uint32_t v : obj.get<U32Array>(0x100019))
    h = mix(h, v);
  h = mix(h, obj.get<U64>(0x10001A));
  for (string const& t : obj.get<StringArray>(0x10001B))
    h = mixText(h, t.data(), t.size());
  return h;
}

uint64_t msgpackDigest(msgpack_object const& obj) {
  uint64_t h = 0;
  auto const& map = obj.via.map;
  // A linear search over the pairs, so it does not depend on packing order. The results are
  // dereferenced directly below, so ask only for ids that packDevice writes.
  auto find = [&](uint32_t key) -> msgpack_object const* {
    for (uint32_t i = 0; i < map.size; ++i)
      if (map.ptr[i].key.via.u64 == key)
        return &map.ptr[i].val;
    return nullptr;
  };
  h = mix(h, find(STD_ID)->via.u64);
  for (uint32_t id : {uint32_t(STD_NAME), 0x100016u, 0x100017u, 0x100018u}) {
    auto const& t = find(id)->via.str;
    h = mixText(h, t.ptr, t.size);
  }
  auto const& list = find(0x100019)->via.array;
  for (uint32_t i = 0; i < list.size; ++i)
    h = mix(h, list.ptr[i].via.u64);
  h = mix(h, find(0x10001A)->via.u64);
  auto const& texts = find(0x10001B)->via.array;
  for (uint32_t i = 0; i < texts.size; ++i)
    h = mixText(h, texts.ptr[i].via.str.ptr, texts.ptr[i].via.str.size);
  return h;
}

// The page parsed by us (the page, then each object on its own, as the mirror does) and by
// msgpack-c (into one zone kept across iterations and cleared, as a reader that parses page after
// page would), alternating which goes first. Before timing, both decodings are checked to hold the
// same content. Goal: speed ratio (msgpack time / ours) >= 1.0; "allocs_per_field" at most one per
// field plus one per message.
void BM_ParsePageBesideMsgpack(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  bytes flat = objectPage().flatten();
  msgpack_sbuffer sb;
  msgpack_sbuffer_init(&sb);
  packPage(&sb);
  msgpack_zone zone;
  msgpack_zone_init(&zone, MSGPACK_ZONE_CHUNK_SIZE);

  uint64_t oursCheck = 0, theirsCheck = 0;
  uint32_t fields = 0;
  // With check set, the pass also folds every object into oursCheck and counts fields: 14 for each
  // object, plus the page's own. Timed passes leave it false and so skip the digest work.
  auto ours = [&](bool check) {
    message reply;
    (void)reply.parse(flat.data(), flat.size());
    for (auto const& e : reply.get<MessageArray>(STD_OBJS)) {
      message obj(e);
      benchmark::DoNotOptimize(obj.fieldCount());
      if (check) {
        oursCheck = mix(oursCheck, oursDigest(obj));
        fields += obj.fieldCount();
      }
    }
    if (check)
      fields += reply.fieldCount();
  };
  auto theirs = [&](bool check) {
    // Releases the previous page's objects, so nothing decoded by one call may be used after the
    // next call begins.
    msgpack_zone_clear(&zone);
    msgpack_object page;
    size_t off = 0;
    if (msgpack_unpack(sb.data, sb.size, &off, &zone, &page) != MSGPACK_UNPACK_SUCCESS)
      std::abort();
    benchmark::DoNotOptimize(page.type);
    if (check) {
      auto const& objs = page.via.map.ptr[4].val.via.array;
      for (uint32_t i = 0; i < objs.size; ++i)
        theirsCheck = mix(theirsCheck, msgpackDigest(objs.ptr[i]));
    }
  };
  ours(true);
  theirs(true);
  // Two pages with no objects would leave both digests at 0 and compare equal; the second
  // condition rejects that case.
  if (oursCheck != theirsCheck || !oursCheck) {
    state.SkipWithError("the two parsers decoded different pages");
    return;
  }
  // One extra untimed pass measures our allocations, because inside the timed loop msgpack's work
  // would be mixed in. Running it without check keeps digesting out of the count.
  AllocCounters before = allocCounters();
  ours(false);
  uint64_t allocs = allocCounters().allocs - before.allocs;

  double oursNs = 0, theirNs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    auto t0 = clock::now();
    oursFirst ? ours(false) : theirs(false);
    auto t1 = clock::now();
    oursFirst ? theirs(false) : ours(false);
    auto t2 = clock::now();
    double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    // The clock readings only tell first from second, so the flag that chose the order also
    // assigns the times. It may be flipped only after both sums are updated.
    double oursTime = oursFirst ? first : second;
    oursNs += oursTime;
    theirNs += oursFirst ? second : first;
    oursFirst = !oursFirst;
    // Only our share becomes the iteration time, so the reported time and throughput describe our
    // parser, while msgpack's appears in the counters.
    state.SetIterationTime(oursTime * 1e-9);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * flat.size());
  state.counters["msgpack_us"] = theirNs / 1e3 / double(state.iterations());
  // A ratio of summed times, not a mean of per-round ratios: 600 us of msgpack against 300 us of
  // ours gives 2.0, and higher is better for us.
  state.counters["speed_ratio"] = oursNs > 0 ? theirNs / oursNs : 0;
  state.counters["allocs_per_field"] = double(allocs) / double(fields);
  state.counters["allocs_per_message"] = double(allocs) / double(1 + OBJECTS);
  state.SetLabel("goal speed_ratio >= 2.0, at most one allocs_per_field");
  msgpack_zone_destroy(&zone);
  msgpack_sbuffer_destroy(&sb);
}
// UseManualTime makes the library take the value from SetIterationTime; otherwise it would report
// both parses together.
BENCHMARK(BM_ParsePageBesideMsgpack)->UseManualTime();

}  // namespace
