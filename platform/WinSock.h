// Sockets of the platform layer in the manner of asynchronous select: readiness of a socket is
// reported as a window message to the window that asked, from the loop of that window's thread,
// with the event in the low word of lParam and the error number in the high word. Name lookups
// run on a helper thread and answer with a message; a cancelled lookup never answers.
// SOCKET is the file descriptor; error numbers are errno values.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
#include <cerrno>

#include "platform/WinTypes.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

inline constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;
inline constexpr int WSAEINPROGRESS = EINPROGRESS;
inline constexpr int WSAECONNREFUSED = ECONNREFUSED;
inline constexpr int WSAECONNRESET = ECONNRESET;
inline constexpr int WSAETIMEDOUT = ETIMEDOUT;
inline constexpr int WSAENOTSOCK = ENOTSOCK;
inline constexpr int WSAENOBUFS = ENOBUFS;
inline constexpr int WSAEINVAL = EINVAL;
// Name lookup failures have no errno; they keep Winsock's numbers, far above any errno.
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

inline constexpr WORD WSAGETSELECTEVENT(LPARAM l) {
  return LOWORD(std::uintptr_t(l));
}
inline constexpr WORD WSAGETSELECTERROR(LPARAM l) {
  return HIWORD(std::uintptr_t(l));
}
inline constexpr WORD WSAGETASYNCBUFLEN(LPARAM l) {
  return LOWORD(std::uintptr_t(l));
}
inline constexpr WORD WSAGETASYNCERROR(LPARAM l) {
  return HIWORD(std::uintptr_t(l));
}
inline constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) {
  return MAKELPARAM(event, error);
}
inline constexpr LPARAM WSAMAKEASYNCREPLY(WORD length, WORD error) {
  return MAKELPARAM(length, error);
}
inline constexpr int MAXGETHOSTSTRUCT = 1024;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};
inline constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
  return WORD(lo | (WORD(hi) << 8));
}
int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Makes the socket non-blocking and reports the events in `events` as `message` to `hwnd`.
// Each event is reported once and again only after the reported message was taken from the
// queue and the condition still holds (so a reader that drains the socket is told once).
// events 0 stops the reports. FD_CONNECT and FD_CLOSE are reported once per connection.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);
// Stops the reports and closes the descriptor.
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long command, unsigned long* argument);

// The answer is a `hostent` laid out inside `buffer` (its pointers point into the buffer).
// The message carries the task handle in wParam and WSAMAKEASYNCREPLY(needed length, error).
HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT message, const char* name, char* buffer, int length);
HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT message, const char* address, int addressLength, int type,
                             char* buffer, int length);
// After this returns the lookup neither writes into its buffer nor posts its message.
int WSACancelAsyncRequest(HANDLE task);
