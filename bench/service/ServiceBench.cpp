// The service loop beside bare system calls, in one run: timer firings and descriptor events
// through ob::ThinRunner against a plain poll() loop, and request/reply round trips through
// ob::Looper against raw length-prefixed writes on a socket pair. Goals: at most 1 microsecond
// per event over the bare loop; at least half the raw round-trip rate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "service/Looper.h"

namespace {

// ---- timers -------------------------------------------------------------------------------------

void BM_BareLoopTimer(benchmark::State& state) {
  // A due-time check and an indirect call per turn, with the same poll that a loop turn makes.
  uint64_t fired = 0;
  void (*volatile callback)(uint64_t&) = [](uint64_t& n) { ++n; };
  for (auto _ : state) {
    ::poll(nullptr, 0, 0);
    callback(fired);
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLoopTimer);

void BM_ThinRunnerTimer(benchmark::State& state) {
  ob::ThinRunner runner;
  uint64_t fired = 0;
  for (auto _ : state) {
    ob::TimerPtr t = runner.addTimer(0, [&fired] { ++fired; });
    runner.runOnce(false);
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThinRunnerTimer);

// ---- descriptor events ----------------------------------------------------------------------------

void BM_BareLoopSocket(benchmark::State& state) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  char c = 'x';
  pollfd p{sv[0], POLLIN, 0};
  for (auto _ : state) {
    (void)!write(sv[1], &c, 1);
    ::poll(&p, 1, 0);
    if (p.revents & POLLIN)
      (void)!read(sv[0], &c, 1);
  }
  close(sv[0]);
  close(sv[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLoopSocket);

void BM_ThinRunnerSocket(benchmark::State& state) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  ob::ThinRunner runner;
  char c = 'x';
  runner.addSocket(sv[0], POLLIN, [&c](int fd, int) { (void)!read(fd, &c, 1); });
  for (auto _ : state) {
    (void)!write(sv[1], &c, 1);
    runner.runOnce(false);
  }
  (void)runner.removeSocket(sv[0]);
  close(sv[0]);
  close(sv[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThinRunnerSocket);

// ---- round trips ----------------------------------------------------------------------------------

// Reads whole frames and answers each: `answer` turns the request's flat bytes into the reply's.
template <class Answer>
void echoPeer(int fd, Answer answer) {
  std::vector<unsigned char> buf;
  unsigned char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0)
      return;
    buf.insert(buf.end(), chunk, chunk + n);
    std::vector<unsigned char> out;
    size_t pos = 0;
    while (buf.size() - pos >= 4) {
      uint32_t len;
      std::memcpy(&len, buf.data() + pos, 4);
      if (buf.size() - pos - 4 < len)
        break;
      answer(buf.data() + pos + 4, len, out);
      pos += 4 + len;
    }
    buf.erase(buf.begin(), buf.begin() + pos);
    if (!out.empty() && write(fd, out.data(), out.size()) != ssize_t(out.size()))
      return;
  }
}

void appendFrame(std::vector<unsigned char>& out, unsigned char const* data, uint32_t len) {
  size_t at = out.size();
  out.resize(at + 4 + len);
  std::memcpy(out.data() + at, &len, 4);
  std::memcpy(out.data() + at + 4, data, len);
}

void BM_RawRoundTrip(benchmark::State& state) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  std::thread peer([fd = sv[1]] {
    echoPeer(fd, [](unsigned char const* d, uint32_t n, std::vector<unsigned char>& out) {
      appendFrame(out, d, n);
    });
  });
  // A request of the same size as the Looper's.
  unsigned char frame[4 + 48];
  uint32_t len = 48;
  std::memcpy(frame, &len, 4);
  std::memset(frame + 4, 0x11, 48);
  unsigned char reply[4 + 48];
  for (auto _ : state) {
    (void)!write(sv[0], frame, sizeof frame);
    size_t got = 0;
    while (got < sizeof reply) {
      ssize_t n = read(sv[0], reply + got, sizeof reply - got);
      if (n <= 0)
        break;
      got += size_t(n);
    }
  }
  shutdown(sv[0], SHUT_WR);
  peer.join();
  close(sv[0]);
  close(sv[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawRoundTrip)->UseRealTime();

void BM_LooperRoundTrip(benchmark::State& state) {
  int saved3 = fcntl(3, F_GETFD) >= 0 ? dup(3) : -1;
  // Descriptor 3 taken first, so that the pair is made above it.
  if (saved3 < 0 && open("/dev/null", O_RDONLY) != 3)
    state.SkipWithError("descriptor 3 not free");
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  dup2(sv[1], 3);
  close(sv[1]);
  // CTRL_READY waits in the socket before the Looper says hello.
  ob::message ready;
  ready.set<ob::U32>(ob::SYS_CTRL, ob::CTRL_READY);
  ob::bytes flat = ready.flatten();
  std::vector<unsigned char> first;
  appendFrame(first, flat.data(), flat.size());
  (void)!write(sv[0], first.data(), first.size());
  uint32_t const ids[12] = {};
  {
    ob::Looper looper(1, ids);
    // The loader's side answers every request from a reply made once, with the request id put
    // in place: the peer's own message work is not the Looper's cost. Ids follow each other from
    // the first request's.
    std::thread peer([fd = sv[0]] {
      ob::message r;
      r.set<ob::U32Array>(ob::SYS_TO, ob::Path{});
      r.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REPLY);
      r.set<ob::U32>(ob::SYS_REQID, 0xA5A5A5A5u);  // long form: four bytes to patch
      r.set<ob::U32>(1, 5);
      ob::bytes reply = r.flatten();
      uint32_t marker = 0xA5A5A5A5u;
      size_t at = 0;
      while (std::memcmp(reply.data() + at, &marker, 4) != 0)
        ++at;
      bool first = true;
      uint32_t next = 0;
      echoPeer(fd, [&](unsigned char const* d, uint32_t n, std::vector<unsigned char>& out) {
        if (first) {
          ob::message m(d, n);
          if (m.has<ob::U32>(ob::SYS_CTRL))
            return;
          next = m.get<ob::U32>(ob::SYS_REQID);
          first = false;
        }
        size_t start = out.size();
        appendFrame(out, reply.data(), reply.size());
        std::memcpy(out.data() + start + 4 + at, &next, 4);
        ++next;
      });
    });
    ob::message request;
    request.set<ob::U32Array>(ob::SYS_TO, ob::Path{1, 40});
    request.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
    request.set<ob::U32>(1, 5);
    for (auto _ : state) {
      ob::message m = request;
      ob::message reply = looper.exchangeMessage(m, 0);
      benchmark::DoNotOptimize(reply);
    }
    shutdown(sv[0], SHUT_RD);
    peer.join();
    state.counters["request_bytes"] = double(request.flatten().size());
  }
  close(sv[0]);
  if (saved3 >= 0) {
    dup2(saved3, 3);
    close(saved3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LooperRoundTrip)->UseRealTime();

}  // namespace
