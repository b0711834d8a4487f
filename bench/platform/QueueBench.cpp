// The message queue against a bare poll() loop doing the same work in the same run: posted
// messages per second, and a socket readiness round trip on loopback TCP.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "platform/Win32.h"

namespace {

// Two pairs of benchmarks set the window queue beside a hand-written loop: one pair passes
// messages in batches, the other sends a single byte over loopback TCP per pass. In the message
// pair both sides end in countingProc, so the difference lies in how a message reaches it. The
// shared counter handled also tells the queue's socket loop that its byte has been read.
constexpr int batch = 64;
constexpr UINT socketMessage = WM_APP + 1;
long handled = 0;

LRESULT CALLBACK countingProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    ++handled;
    return 0;
  }
  // For a socket message wParam holds the socket and the low word of lParam the event. Reading the
  // byte also lets the next FD_READ be posted.
  if (m == socketMessage && WSAGETSELECTEVENT(l) == FD_READ) {
    char c;
    if (recv(SOCKET(w), &c, 1, 0) == 1)
      ++handled;
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

HWND makeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = u"bench";
    RegisterClassW(&wc);
    registered = true;
  }
  // A message-only window is enough here: it receives posted messages but is not shown.
  return CreateWindowExW(0, u"bench", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void BM_QueuePostedMessages(benchmark::State& state) {
  HWND w = makeWindow();
  MSG msg;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      PostMessageW(w, WM_USER, WPARAM(i), 0);
    // Takes exactly as many messages as were posted, since GetMessageW would wait on an empty
    // queue.
    for (int i = 0; i < batch; ++i) {
      GetMessageW(&msg, nullptr, 0, 0);
      DispatchMessageW(&msg);
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  DestroyWindow(w);
}
BENCHMARK(BM_QueuePostedMessages);

// The least a loop over a shared queue does: a locked deque, a poll() of its wake-up
// descriptor per turn, and a call per message.
void BM_BarePollLoopMessages(benchmark::State& state) {
  std::mutex mutex;
  std::deque<MSG> queue;
  int wake = eventfd(0, EFD_NONBLOCK);
  LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM) = countingProc;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      std::lock_guard lock(mutex);
      queue.push_back(MSG{nullptr, WM_USER, WPARAM(i), 0, 0, {}});
    }
    pollfd p{wake, POLLIN, 0};
    // Nothing writes to wake and the timeout is 0, so this returns at once and adds one system
    // call per 64 messages.
    poll(&p, 1, 0);
    for (int i = 0; i < batch; ++i) {
      MSG m;
      {
        // The lock covers only the copy and the pop; the procedure is called after it is released.
        std::lock_guard lock(mutex);
        m = queue.front();
        queue.pop_front();
      }
      proc(m.hwnd, m.message, m.wParam, m.lParam);
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  close(wake);
}
BENCHMARK(BM_BarePollLoopMessages);

// A connected loopback TCP pair: `client` is ours, `server` the peer that writes.
bool loopbackPair(int* client, int* server) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in a is 0, so bind lets the system choose one, and getsockname writes it back into a
  // for the connect below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return false;
  *client = socket(AF_INET, SOCK_STREAM, 0);
  // One thread can do both ends: the connection completes in the listener's backlog before accept
  // takes it.
  if (connect(*client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    return false;
  *server = accept(listener, nullptr, nullptr);
  close(listener);
  int one = 1;
  // Sends each single byte at once instead of holding it back to join later data.
  setsockopt(*server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return *server >= 0;
}

void BM_QueueSocketRoundTrip(benchmark::State& state) {
  int client, server;
  if (!loopbackPair(&client, &server)) {
    state.SkipWithError("no loopback");
    return;
  }
  HWND w = makeWindow();
  WSAAsyncSelect(client, w, socketMessage, FD_READ);
  MSG msg;
  for (auto _ : state) {
    long before = handled;
    if (write(server, "x", 1) != 1)
      break;
    // Other messages may arrive first, so dispatching goes on until the counter moves, not for a
    // fixed number of messages.
    while (handled == before && GetMessageW(&msg, nullptr, 0, 0) > 0)
      DispatchMessageW(&msg);
  }
  closesocket(client);
  close(server);
  DestroyWindow(w);
}
BENCHMARK(BM_QueueSocketRoundTrip);

void BM_BarePollSocketRoundTrip(benchmark::State& state) {
  int client, server;
  if (!loopbackPair(&client, &server)) {
    state.SkipWithError("no loopback");
    return;
  }
  fcntl(client, F_SETFL, O_NONBLOCK);
  for (auto _ : state) {
    if (write(server, "x", 1) != 1)
      break;
    pollfd p{client, POLLIN, 0};
    // Waits without a time limit until the byte is there, so the non-blocking recv below finds it.
    poll(&p, 1, -1);
    char c;
    benchmark::DoNotOptimize(recv(client, &c, 1, 0));
  }
  close(client);
  close(server);
}
BENCHMARK(BM_BarePollSocketRoundTrip);

}  // namespace
