// Socket readiness as window messages. Each socket with a selection has a watch in the wait of
// its window's thread; readiness becomes one posted message per event, and that event is
// watched again only once its message has been taken from the queue.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "platform/WinSock.h"
#include "platform/net/Net.h"
#include "platform/queue/Queue.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Turns poll results into window messages through a table keyed by socket. WSAAsyncSelect records
// the selection and sets a watch, whose callback, onReady, works out what happened and posts it.
// Read, write and accept events then stay marked as outstanding until socketMessageTaken clears
// them, while connect and close are reported once through their done flags. After each change
// eventsFor recomputes what to poll for. One mutex guards the table.
struct SocketState {
  HWND hwnd = nullptr;
  UINT message = 0;
  long mask = 0;
  long outstanding = 0;  // events posted and not yet taken
  bool connectDone = false;
  bool closeDone = false;
  std::shared_ptr<ThreadQueue> queue;
};

struct SocketTable {
  std::mutex mutex;
  std::map<SOCKET, SocketState> sockets;
};

SocketTable& table() {
  static SocketTable* t = new SocketTable;
  return *t;
}

// With FD_READ and FD_CLOSE selected this gives POLLIN and POLLRDHUP. Once FD_READ is posted it
// gives 0, so unread data does not wake the thread again, and taking the message restores both. A
// pending connect is watched alone, through POLLOUT.
short eventsFor(const SocketState& st) {
  if (st.closeDone)
    return 0;
  if ((st.mask & FD_CONNECT) && !st.connectDone)
    return POLLOUT;
  short ev = 0;
  if ((st.mask & (FD_READ | FD_ACCEPT)) && !(st.outstanding & (FD_READ | FD_ACCEPT)))
    ev |= POLLIN;
  if ((st.mask & FD_CLOSE) && !(st.outstanding & FD_READ))
    ev |= POLLIN | POLLRDHUP;
  if ((st.mask & FD_WRITE) && !(st.outstanding & FD_WRITE))
    ev |= POLLOUT;
  return ev;
}

// Reading SO_ERROR also clears it, so the value must be kept from this one call.
int socketError(SOCKET s) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
    return errno;
  return err;
}

void post(SOCKET s, SocketState& st, long event, int error) {
  MSG m{st.hwnd, st.message, WPARAM(s), WSAMAKESELECTREPLY(WORD(event), WORD(error)), GetTickCount(), {}};
  // An event counts as outstanding only if its message was queued; otherwise no taken message
  // would ever re-arm it.
  if (postToQueue(*st.queue, m, QueuedKind::Socket, false) && (event & (FD_READ | FD_WRITE | FD_ACCEPT)))
    st.outstanding |= event;
}

void onReady(SOCKET s, short revents) {
  SocketTable& t = table();
  // The lock is held through the posting and watch calls below, so they must not call back into
  // this table: the mutex is not recursive.
  std::lock_guard lock(t.mutex);
  auto it = t.sockets.find(s);
  if (it == t.sockets.end())
    return;
  SocketState& st = it->second;
  if (revents & POLLNVAL) {  // closed behind our back
    clearWatch(*st.queue, s);
    t.sockets.erase(it);
    return;
  }
  if ((st.mask & FD_CONNECT) && !st.connectDone) {
    // The error is checked first, then the peer. With neither an error nor a peer the connect is
    // still open, and POLLOUT stays watched.
    int err = socketError(s);
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    if (err) {
      st.connectDone = st.closeDone = true;  // a failed connection reports nothing more
      post(s, st, FD_CONNECT, err);
    } else if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
      st.connectDone = true;
      post(s, st, FD_CONNECT, 0);
    }
    setWatchEvents(*st.queue, s, eventsFor(st));
    return;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP)) {
    // A listening socket must be told apart first: recv fails on it, which the branch below would
    // take for a broken connection.
    int listening = 0;
    socklen_t len = sizeof listening;
    getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len);
    if (listening) {
      if ((st.mask & FD_ACCEPT) && !(st.outstanding & FD_ACCEPT))
        post(s, st, FD_ACCEPT, 0);
    } else {
      char c;
      // Peeking leaves the byte for the program. While data remains n is positive, so FD_CLOSE
      // waits until everything has been read.
      ssize_t n = recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        if ((st.mask & FD_READ) && !(st.outstanding & FD_READ))
          post(s, st, FD_READ, 0);
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The end of the stream (after all data was read), or a broken connection.
        int err = n == 0 ? 0 : errno;
        if (!st.closeDone) {
          st.closeDone = true;
          if (st.mask & FD_CLOSE)
            post(s, st, FD_CLOSE, err);
        }
      }
    }
  }
  // closeDone is tested again because the step above may just have set it; no FD_WRITE follows a
  // close.
  if ((revents & POLLOUT) && (st.mask & FD_WRITE) && !(st.outstanding & FD_WRITE) && !st.closeDone)
    post(s, st, FD_WRITE, 0);
  setWatchEvents(*st.queue, s, eventsFor(st));
}

}  // namespace

void socketMessageTaken(const MSG& msg) {
  SocketTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.sockets.find(SOCKET(msg.wParam));
  if (it == t.sockets.end())
    return;
  SocketState& st = it->second;
  // Poll reports a state, not a change, so data left unread brings another FD_READ after this.
  st.outstanding &= ~long(WSAGETSELECTEVENT(msg.lParam));
  setWatchEvents(*st.queue, SOCKET(msg.wParam), eventsFor(st));
}

void forgetSocketsOf(HWND hwnd) {
  SocketTable& t = table();
  std::lock_guard lock(t.mutex);
  for (auto it = t.sockets.begin(); it != t.sockets.end();) {
    if (it->second.hwnd == hwnd) {
      // The watch goes first, while the entry still holds its queue.
      clearWatch(*it->second.queue, it->first);
      it = t.sockets.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform

using namespace platform;

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  SocketTable& t = table();
  if (events == 0) {
    std::lock_guard lock(t.mutex);
    auto it = t.sockets.find(s);
    if (it != t.sockets.end()) {
      clearWatch(*it->second.queue, s);
      t.sockets.erase(it);
    }
    return 0;
  }
  WndPtr w = find(hwnd);
  if (!w || !w->queue) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  if (fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
    WSASetLastError(errno);
    return SOCKET_ERROR;
  }
  std::lock_guard lock(t.mutex);
  // A repeated selection replaces the mask rather than adding to it: FD_READ, then FD_WRITE,
  // leaves FD_WRITE alone. Outstanding events and done flags carry over.
  SocketState& st = t.sockets[s];
  // When the new window belongs to another thread, the old thread's watch must go, or both would
  // report the socket.
  if (st.queue && st.queue != w->queue)
    clearWatch(*st.queue, s);
  st.hwnd = hwnd;
  st.message = message;
  st.mask = events;
  st.queue = w->queue;
  if (!(events & FD_CONNECT)) {
    // Selecting without FD_CONNECT on a connected socket: the connect is behind us.
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
      st.connectDone = true;
  }
  setWatch(*st.queue, s, eventsFor(st), [](int fd, short revents) { onReady(fd, revents); });
  return 0;
}

int closesocket(SOCKET s) {
  // The selection is dropped before the close, since the system may give the same descriptor
  // number to a new socket, which would then find the old entry.
  WSAAsyncSelect(s, nullptr, 0, 0);
  if (::close(s) != 0) {
    WSASetLastError(errno);
    return SOCKET_ERROR;
  }
  return 0;
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
  if (command != long(FIONBIO) || !argument) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  int flags = fcntl(s, F_GETFL);
  // Changes just the O_NONBLOCK bit and keeps the other flags; a nonzero argument turns
  // nonblocking mode on.
  if (flags < 0 || fcntl(s, F_SETFL, *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
    WSASetLastError(errno);
    return SOCKET_ERROR;
  }
  return 0;
}
