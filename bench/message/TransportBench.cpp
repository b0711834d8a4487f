// Transport speed over loopback TCP: 10 MB each way through plain and TLS connections, as bare
// frames and as messenger records, and request/reply round trips, against an echo end built
// from the same classes on the same thread. Each round also moves the same bytes (or makes the
// same round trips) over a raw TCP socket pair, the two taking turns to go first:
// "raw_MBps" / "raw_rtps" is the physical limit here and "ratio" ours / raw (a speed ratio:
// higher is better). In the streams both sides keep one connection for all rounds, set
// TCP_NODELAY, send in CHUNK-sized writes and keep up to WINDOW bytes in flight; their ratio is
// the median of the rounds' ratios (each round's two sides run back to back, so a slow spell of
// the machine mostly hits both), the speeds are those of the median rounds. Before the timing,
// one checked round of each side must bring back exactly the bytes that were sent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "base/BaseContext.h"
#include "bench/support/ContextHold.h"
#include "message/Medium.h"
#include "message/PlainConn.h"
#include "message/SecConn.h"
#include "message/ZorvMessenger.h"
#include "platform/Loop.h"
#include "platform/Win32.h"

using namespace ob;

namespace {

constexpr unsigned CHUNK = 16000;              // one send of the frame path; one record's payload
constexpr size_t TOTAL = 655 * size_t(CHUNK);  // each way: about 10 MB in whole chunks
constexpr size_t WINDOW = 1u << 20;            // bytes in flight at most
constexpr int ROUND_TRIPS = 5000;
// Rounds of a stream benchmark: enough that the median round is not a slow spell's.
constexpr int STREAM_ROUNDS = 21;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The payload of every stream: not one repeated byte, so that the check sees order and content.
std::vector<unsigned char> payload() {
  std::vector<unsigned char> out(CHUNK);
  for (unsigned i = 0; i < CHUNK; ++i)
    out[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  return out;
}

// What came back in a checked round: the byte count, and whether every byte was the one sent at
// its place in the stream (the payload repeated, chunk after chunk).
struct Echo {
  std::vector<unsigned char> expected = payload();
  size_t bytes = 0;
  bool same = true;
  void add(unsigned char const* data, size_t n) {
    while (n) {
      size_t at = bytes % CHUNK, run = std::min<size_t>(n, CHUNK - at);
      same = same && std::memcmp(data, expected.data() + at, run) == 0;
      data += run;
      n -= run;
      bytes += run;
    }
  }
  bool whole() const { return same && bytes == TOTAL; }
};

// TCP_NODELAY, which the medium sets on its sockets too.
void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A connected loopback pair: the connecting end and the accepted end.
struct SocketPair {
  int client = -1, server = -1;
  SocketPair() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
  }
  ~SocketPair() {
    if (client >= 0)
      ::close(client);
    if (server >= 0)
      ::close(server);
  }
  SocketPair(SocketPair const&) = delete;
  SocketPair& operator=(SocketPair const&) = delete;
};

// ---- raw sockets: the same traffic with nothing in between ------------------------------------

// Sets both ends of a stream pair as the medium sets its sockets: the sides differ in what lies
// between, not in TCP.
void streamOptions(SocketPair const& p) {
  noDelay(p.client);
  noDelay(p.server);
  fcntl(p.client, F_SETFL, O_NONBLOCK);
  fcntl(p.server, F_SETFL, O_NONBLOCK);
}

// One thread, both ends non-blocking: the client writes TOTAL bytes, topping up to WINDOW in
// flight whenever it can (as our client does), the server writes back what it reads, the client
// reads TOTAL bytes. The pair is drained again at the end.
double rawStream(SocketPair const& p, Echo* check = nullptr) {
  std::vector<unsigned char> out = payload(), back, in(65536);
  size_t sent = 0, received = 0;
  auto t0 = Clock::now();
  while (received < TOTAL) {
    pollfd fds[2] = {{p.client, short(POLLIN | (sent < TOTAL && sent - received < WINDOW ? POLLOUT : 0)), 0},
                     {p.server, short(POLLIN | (back.empty() ? 0 : POLLOUT)), 0}};
    poll(fds, 2, -1);
    // A chunk goes from where the last one stopped, so the stream is the payload repeated.
    while ((fds[0].revents & POLLOUT) && sent < TOTAL && sent - received < WINDOW) {
      size_t at = sent % CHUNK;
      ssize_t n = ::send(p.client, out.data() + at, std::min<size_t>(CHUNK - at, TOTAL - sent), 0);
      if (n <= 0)
        break;
      sent += size_t(n);
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = ::recv(p.server, in.data(), in.size(), 0);
      if (n > 0)
        back.insert(back.end(), in.data(), in.data() + n);
    }
    if (!back.empty()) {
      ssize_t n = ::send(p.server, back.data(), back.size(), 0);
      if (n > 0)
        back.erase(back.begin(), back.begin() + n);
    }
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::recv(p.client, in.data(), in.size(), 0);
      if (n > 0) {
        received += size_t(n);
        if (check)
          check->add(in.data(), size_t(n));
      }
    }
  }
  return seconds(t0);
}

// Ping-pong of `size`-byte records, one at a time.
double rawRoundTrips(size_t size) {
  SocketPair p;
  noDelay(p.client);
  noDelay(p.server);
  std::vector<unsigned char> buf(size, 1);
  auto exact = [&](int fd, bool write) {
    size_t done = 0;
    while (done < size) {
      ssize_t n = write ? ::send(fd, buf.data() + done, size - done, 0)
                        : ::recv(fd, buf.data() + done, size - done, 0);
      if (n <= 0)
        return;
      done += size_t(n);
    }
  };
  auto t0 = Clock::now();
  for (int i = 0; i < ROUND_TRIPS; ++i) {
    exact(p.client, true);
    exact(p.server, false);
    exact(p.server, true);
    exact(p.client, false);
  }
  return seconds(t0);
}

// ---- ours -------------------------------------------------------------------------------------

template <class Pred>
void runUntil(Pred done) {
  platform::pumpUntilIdle();
  while (!done()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    platform::pumpUntilIdle();
  }
}

// A client connection and its echo end over loopback, both on this thread.
struct Link {
  ref_ptr<Conn> client, server;
  bool closed = false;
  ref_ptr<IBase> subClient, subServer;

  explicit Link(bool tls) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    (void)::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    (void)::listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ref_ptr<Medium> near = new Medium, far = new Medium;
    near->connect(a.sin_addr.s_addr, ntohs(a.sin_port));
    far->adopt(::accept(listener, nullptr, nullptr));
    ::close(listener);
    if (tls) {
      client = new SecConn(near, false);
      server = new SecConn(far, true);
    } else {
      client = new PlainConn(near);
      server = new PlainConn(far);
    }
    subClient = client->closedCallbacks().connect([this](string) { closed = true; });
    subServer = server->closedCallbacks().connect([this](string) { closed = true; });
  }
};

// Bare frames: the echo end sends back every chunk it receives.
double ourStream(Link& link, Echo* check = nullptr) {
  std::vector<unsigned char> out = payload();
  size_t sent = 0, received = 0;
  Conn* server = link.server.get();
  link.server->setReceiveCallback([server](unsigned char const* d, unsigned n) { server->send(d, n); });
  auto topUp = [&] {
    while (sent < TOTAL && sent - received < WINDOW) {
      unsigned n = unsigned(std::min<size_t>(CHUNK, TOTAL - sent));
      link.client->send(out.data(), n);
      sent += n;
    }
  };
  link.client->setReceiveCallback([&](unsigned char const* d, unsigned n) {
    received += n;
    if (check)
      check->add(d, n);
    topUp();
  });
  auto t0 = Clock::now();
  topUp();
  runUntil([&] { return received >= TOTAL || link.closed; });
  return seconds(t0);
}

// Messenger records: each carries CHUNK raw bytes to the echo end's handler, which sends it
// back to the client's handler.
struct Messengers {
  ref_ptr<ZorvMessenger> client, server;
  ref_ptr<MessengerHandler> clientHandler, serverHandler;
  uint32_t echoTo = 0;  // the client's handler that the echo end answers
  explicit Messengers(Link& link) {
    client = new ZorvMessenger(link.client);
    server = new ZorvMessenger(link.server);
  }
};

double ourRecords(Link& link, Messengers& m, Echo* check = nullptr) {
  size_t sent = 0, received = 0;
  ZorvMessenger* server = m.server.get();
  uint32_t const* echoTo = &m.echoTo;
  m.serverHandler = m.server->addHandler([server, echoTo](message const& msg) {
    message back = msg;
    back.setPath1(SYS_TO, *echoTo);
    server->send(back);
  });
  message proto;
  proto.setPath1(SYS_TO, m.serverHandler->id());
  std::vector<unsigned char> out = payload();
  proto.set<Raw>(1, bytes(out.data(), out.data() + CHUNK));
  auto topUp = [&] {
    while (sent < TOTAL && sent - received < WINDOW) {
      message msg = proto;
      m.client->send(msg);
      sent += CHUNK;
    }
  };
  m.clientHandler = m.client->addHandler([&](message const& msg) {
    bytes const& data = msg.get<Raw>(1);
    received += data.size();
    if (check)
      check->add(data.data(), data.size());
    topUp();
  });
  m.echoTo = m.clientHandler->id();
  auto t0 = Clock::now();
  topUp();
  runUntil([&] { return received >= TOTAL || link.closed; });
  return seconds(t0);
}

// Requests with replies, one at a time; answers the seconds and the record size on the wire.
double ourRoundTrips(Link& link, Messengers& m, size_t& recordSize) {
  ZorvMessenger* server = m.server.get();
  m.serverHandler = m.server->addHandler([server](message const& msg) {
    message reply;
    reply.set<U32>(SYS_REQID, msg.get<U32>(SYS_REQID));
    reply.set<U32>(SYS_TYPE, 2);
    reply.set<U32>(1, msg.get<U32>(1));
    server->send(reply);
  });
  int done = 0;
  ZorvMessenger* client = m.client.get();
  uint32_t to = m.serverHandler->id();
  function<void()> ask;
  ref_ptr<MessengerHandler> pending;  // dropping the handle would cancel the request
  MessengerHandler::Callback onReply = [&](message const&) {
    if (++done < ROUND_TRIPS)
      ask();
  };
  ask = [&] {
    message request;
    request.setPath1(SYS_TO, to);
    request.set<U32>(SYS_CMD, 1);
    request.set<U32>(1, uint32_t(done));
    pending = client->send(request, onReply);
    recordSize = request.flattenedSize() + 2;
  };
  auto t0 = Clock::now();
  ask();
  runUntil([&] { return done >= ROUND_TRIPS || link.closed; });
  return seconds(t0);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Setup {
  std::optional<bench_support::BaseHold> base;
  Setup() { base.emplace(); }
};

void report(benchmark::State& state, double ours, double raw, double work, char const* unit,
            char const* rawUnit) {
  state.counters[unit] = benchmark::Counter(ours > 0 ? work / ours : 0);
  state.counters[rawUnit] = benchmark::Counter(raw > 0 ? work / raw : 0);
  state.counters["ratio"] = benchmark::Counter(ours > 0 ? raw / ours : 0);
}

void BM_Stream(benchmark::State& state, bool tls, bool records) {
  Setup setup;
  Link link(tls);
  SocketPair pair;
  streamOptions(pair);
  std::optional<Messengers> m;
  if (records)
    m.emplace(link);
  auto ours = [&](Echo* check) { return records ? ourRecords(link, *m, check) : ourStream(link, check); };
  // The checked round also completes the TLS handshake before anything is timed.
  Echo ourEcho, rawEcho;
  ours(&ourEcho);
  rawStream(pair, &rawEcho);
  if (link.closed || !ourEcho.whole() || !rawEcho.whole()) {
    state.SkipWithError("the two sides did not bring back the bytes sent");
    return;
  }
  std::vector<double> ourTimes, rawTimes, ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    double our, raw;
    if (oursFirst) {
      our = ours(nullptr);
      raw = rawStream(pair);
    } else {
      raw = rawStream(pair);
      our = ours(nullptr);
    }
    oursFirst = !oursFirst;
    ourTimes.push_back(our);
    rawTimes.push_back(raw);
    ratios.push_back(our > 0 ? raw / our : 0);
    state.SetIterationTime(our);
    if (link.closed)
      state.SkipWithError("the connection closed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * TOTAL));
  report(state, median(ourTimes), median(rawTimes), 2 * TOTAL / 1e6, "MBps", "raw_MBps");
  state.counters["ratio"] = benchmark::Counter(median(ratios));
  if (tls)
    state.SetLabel("goal ratio >= 0.45");
}

void BM_RoundTrips(benchmark::State& state, bool tls) {
  Setup setup;
  Link link(tls);
  Messengers m(link);
  double oursTotal = 0, rawTotal = 0;
  for (auto _ : state) {
    size_t recordSize = 0;
    double ours = ourRoundTrips(link, m, recordSize);
    double raw = rawRoundTrips(recordSize + 2 * 2);  // the frame headers the record travels in
    oursTotal += ours;
    rawTotal += raw;
    state.SetIterationTime(ours);
  }
  report(state, oursTotal, rawTotal, double(state.iterations()) * ROUND_TRIPS, "rtps", "raw_rtps");
  state.SetLabel("goal ratio >= 0.5");
}

}  // namespace

BENCHMARK_CAPTURE(BM_Stream, plain_frames, false, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(STREAM_ROUNDS);
BENCHMARK_CAPTURE(BM_Stream, plain_records, false, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(STREAM_ROUNDS);
BENCHMARK_CAPTURE(BM_Stream, tls_frames, true, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(STREAM_ROUNDS);
BENCHMARK_CAPTURE(BM_Stream, tls_records, true, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(STREAM_ROUNDS);
BENCHMARK_CAPTURE(BM_RoundTrips, plain, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RoundTrips, tls, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
