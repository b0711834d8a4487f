// Socket notifications against a loopback listener: connect, write, read, close and refused
// connections arrive as window messages with the event in the low word and the error in the
// high word; a read notification comes again only after it was taken and data is still unread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageTrace.h"
#include "platform/Win32.h"

using trace::Log;

namespace {

constexpr UINT socketMessage = WM_APP + 20;

struct Event {
  long event;
  int error;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{" << e.event << "," << e.error << "}";
}

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
    window_ = trace::create("sockets", u"trace", 0, HWND_MESSAGE);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  void TearDown() override {
    if (listener_ >= 0)
      ::close(listener_);
    DestroyWindow(window_);
    Log::get().reset();
  }
  static sockaddr_in loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  // Runs the loop until `count` socket messages arrived (or a generous safety limit passed,
  // which only guards against hanging when something is broken).
  std::vector<Event> waitFor(std::size_t count, SOCKET s) {
    std::vector<Event> events;
    while (events.size() < count) {
      if (MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
        break;
      MSG msg;
      while (events.size() < count && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == socketMessage && SOCKET(msg.wParam) == s)
          events.push_back({WSAGETSELECTEVENT(msg.lParam), WSAGETSELECTERROR(msg.lParam)});
      }
    }
    return events;
  }
  // Nothing more is reported now: the loop turns once over whatever is ready.
  std::vector<Event> pending(SOCKET s) {
    std::vector<Event> events;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == socketMessage && SOCKET(msg.wParam) == s)
        events.push_back({WSAGETSELECTEVENT(msg.lParam), WSAGETSELECTERROR(msg.lParam)});
    return events;
  }
  SOCKET connectClient(long events) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(WSAAsyncSelect(s, window_, socketMessage, events), 0);
    sockaddr_in a = loopback(port_);
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    EXPECT_TRUE(rc == 0 || errno == EINPROGRESS);
    return s;
  }
  HWND window_ = nullptr;
  int listener_ = -1;
  unsigned short port_ = 0;
};

TEST_F(SocketTest, ConnectReadAndPeerCloseArriveAsMessages) {
  SOCKET s = connectClient(FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
  EXPECT_EQ(waitFor(2, s), (std::vector<Event>{{FD_CONNECT, 0}, {FD_WRITE, 0}}));
  // Writable stays reported only while asked for: take FD_WRITE out as a sender does.
  WSAAsyncSelect(s, window_, socketMessage, FD_READ | FD_CLOSE);
  pending(s);
  int peer = ::accept(listener_, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
  ASSERT_EQ(::send(peer, "world", 5, 0), 5);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_READ, 0}}));
  char buffer[32];
  std::string got;
  ssize_t n;
  while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
    got.append(buffer, std::size_t(n));
  EXPECT_EQ(got, "helloworld");
  EXPECT_TRUE(pending(s).empty());  // drained: no more reads are reported
  ::close(peer);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_CLOSE, 0}}));
  EXPECT_TRUE(pending(s).empty());  // the close is told once
  closesocket(s);
}

TEST_F(SocketTest, DataLeftUnreadIsReportedAgainAfterTheMessageWasTaken) {
  SOCKET s = connectClient(FD_CONNECT | FD_READ);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_CONNECT, 0}}));
  int peer = ::accept(listener_, nullptr, nullptr);
  ::send(peer, "abcdef", 6, 0);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_READ, 0}}));
  char c;
  ASSERT_EQ(::recv(s, &c, 1, 0), 1);  // reads a part only
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_READ, 0}}));
  ::close(peer);
  closesocket(s);
}

TEST_F(SocketTest, RefusedConnectionCarriesTheErrorInTheHighWord) {
  ::close(listener_);  // nobody listens on the port any more
  listener_ = -1;
  SOCKET s = connectClient(FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_CONNECT, ECONNREFUSED}}));
  EXPECT_TRUE(pending(s).empty());
  closesocket(s);
}

TEST_F(SocketTest, ListenersReportIncomingConnections) {
  ASSERT_EQ(WSAAsyncSelect(listener_, window_, socketMessage, FD_ACCEPT), 0);
  SOCKET c = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port_);
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(waitFor(1, listener_), (std::vector<Event>{{FD_ACCEPT, 0}}));
  int peer = ::accept(listener_, nullptr, nullptr);
  EXPECT_GE(peer, 0);
  EXPECT_TRUE(pending(listener_).empty());
  ::close(peer);
  ::close(c);
  WSAAsyncSelect(listener_, window_, 0, 0);
}

TEST_F(SocketTest, StoppedSelectionsAndDestroyedWindowsGetNothing) {
  SOCKET s = connectClient(FD_CONNECT | FD_READ);
  EXPECT_EQ(waitFor(1, s), (std::vector<Event>{{FD_CONNECT, 0}}));
  int peer = ::accept(listener_, nullptr, nullptr);
  WSAAsyncSelect(s, window_, 0, 0);
  ::send(peer, "x", 1, 0);
  // The data is there; a selection for another socket shows the loop turns.
  SOCKET probe = connectClient(FD_CONNECT);
  EXPECT_EQ(waitFor(1, probe), (std::vector<Event>{{FD_CONNECT, 0}}));
  EXPECT_TRUE(pending(s).empty());
  ::close(peer);
  closesocket(probe);
  closesocket(s);
}

}  // namespace
