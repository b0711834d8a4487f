// Asynchronous name lookups: each runs on a helper thread and answers with a message whose
// wParam is the task handle. The answer is written into the caller's buffer only while the
// task is still wanted, under the same lock that cancelling takes, so that after
// WSACancelAsyncRequest returns the buffer is never touched and no message comes.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

#include "platform/NameLookup.h"
#include "platform/WinSock.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Runs host lookups off the calling thread. A request is recorded as a task under a fresh id, and
// a detached helper resolves it without holding the lock. The helper then locks again and looks
// the id up: if the task is still there, it fills the buffer, posts the reply and erases the task.
// Cancelling erases the task first, so the helper finds nothing and drops its answer. The task
// table, the resolver and the count of helpers share one mutex.
struct Task {
  HWND hwnd;
  UINT message;
  char* buffer;
  int length;
  bool reverse;
  std::string query;
};

struct Lookups {
  std::mutex mutex;
  std::condition_variable idle;
  std::map<std::uintptr_t, Task> tasks;
  // Ids double as task handles, so they start above zero: a null handle means that the request
  // failed.
  std::uintptr_t next = 0x5000;
  // Counts helper threads, not tasks: a cancelled lookup stays counted until its thread has
  // finished.
  int running = 0;
  NameResolver resolver;
};

Lookups& lookups() {
  static Lookups* l = new Lookups;  // helper threads may still finish during exit
  return *l;
}

int systemResolve(const std::string& query, bool reverse, LookupAnswer& answer) {
  if (reverse) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // For a reverse lookup the query is four raw address bytes in network order, not text.
    std::memcpy(&sa.sin_addr, query.data(), 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name an error; otherwise its numeric text would come
    // back as the name.
    int rc =
        getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0)
      return rc == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
    answer.name = host;
    answer.addresses.push_back(sa.sin_addr.s_addr);
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(query.c_str(), nullptr, &hints, &list);
  if (rc != 0) {
    switch (rc) {
      case EAI_AGAIN:
        return WSATRY_AGAIN;
      case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
      case EAI_NODATA:
        return WSANO_DATA;
#endif
      default:
        return WSANO_RECOVERY;
    }
  }
  answer.name = list->ai_canonname ? list->ai_canonname : query;
  // Repeated addresses are dropped and the resolver's order is kept. The values stay in network
  // order, so layOut can copy their bytes unchanged.
  for (addrinfo* a = list; a; a = a->ai_next) {
    std::uint32_t addr = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (std::uint32_t x : answer.addresses)
      seen = seen || x == addr;
    if (!seen)
      answer.addresses.push_back(addr);
  }
  freeaddrinfo(list);
  return answer.addresses.empty() ? WSANO_DATA : 0;
}

// Lays a hostent out in `buffer`: the record, the alias list (empty), the address pointers,
// the addresses, the name. Answers the bytes needed; writes only when they fit.
std::size_t layOut(const LookupAnswer& a, char* buffer, std::size_t length) {
  std::size_t n = a.addresses.size();
  std::size_t aliasesAt = sizeof(hostent);
  std::size_t listAt = aliasesAt + sizeof(char*);
  std::size_t addrAt = listAt + (n + 1) * sizeof(char*);
  std::size_t nameAt = addrAt + 4 * n;
  // With 8-byte pointers and a 32-byte hostent, two addresses and a 9-letter name put the aliases
  // at 32, the list at 40, the addresses at 64 and the name at 72, 82 bytes in all.
  std::size_t needed = nameAt + a.name.size() + 1;
  if (needed > length)
    return needed;
  hostent h{};
  h.h_name = buffer + nameAt;
  h.h_aliases = reinterpret_cast<char**>(buffer + aliasesAt);
  h.h_addrtype = AF_INET;
  h.h_length = 4;
  h.h_addr_list = reinterpret_cast<char**>(buffer + listAt);
  std::memcpy(buffer, &h, sizeof h);
  char* none = nullptr;
  std::memcpy(buffer + aliasesAt, &none, sizeof none);
  for (std::size_t i = 0; i < n; ++i) {
    char* p = buffer + addrAt + 4 * i;
    std::memcpy(p, &a.addresses[i], 4);
    std::memcpy(buffer + listAt + i * sizeof(char*), &p, sizeof p);
  }
  std::memcpy(buffer + listAt + n * sizeof(char*), &none, sizeof none);
  std::memcpy(buffer + nameAt, a.name.c_str(), a.name.size() + 1);
  return needed;
}

// The query and the resolver come by value: the thread outlives start, and setNameResolver may
// replace the shared resolver meanwhile.
void runLookup(std::uintptr_t id, std::string query, bool reverse, NameResolver resolver) {
  LookupAnswer answer;
  int error = resolver ? resolver(query, reverse, answer) : systemResolve(query, reverse, answer);
  Lookups& l = lookups();
  std::lock_guard lock(l.mutex);
  auto it = l.tasks.find(id);
  if (it != l.tasks.end()) {
    Task& t = it->second;
    std::size_t needed = 0;
    if (error == 0) {
      needed = layOut(answer, t.buffer, std::size_t(t.length));
      if (needed > std::size_t(t.length))
        error = WSAENOBUFS;
    }
    // The reply carries the size in its low word and the error in its high word. With WSAENOBUFS
    // the size tells the caller how much to offer next time; it is capped to fit 16 bits.
    PostMessageW(t.hwnd, t.message, WPARAM(id),
                 WSAMAKEASYNCREPLY(WORD(std::min<std::size_t>(needed, 0xFFFF)), WORD(error)));
    l.tasks.erase(it);
  }
  if (--l.running == 0)
    l.idle.notify_all();
}

HANDLE start(HWND hwnd, UINT message, std::string query, bool reverse, char* buffer, int length) {
  // A length of zero or less must stop here, because runLookup casts it to an unsigned size.
  if (!IsWindow(hwnd) || !buffer || length <= 0) {
    WSASetLastError(WSAEINVAL);
    return nullptr;
  }
  Lookups& l = lookups();
  std::lock_guard lock(l.mutex);
  std::uintptr_t id = l.next++;
  l.tasks.emplace(id, Task{hwnd, message, buffer, length, reverse, query});
  ++l.running;
  std::thread(runLookup, id, std::move(query), reverse, l.resolver).detach();
  return reinterpret_cast<HANDLE>(id);
}

}  // namespace

void setNameResolver(NameResolver resolver) {
  Lookups& l = lookups();
  std::lock_guard lock(l.mutex);
  l.resolver = std::move(resolver);
}

// Waits for cancelled lookups too. A resolver must not call this, since its own thread is still
// counted.
void waitForNameLookups() {
  Lookups& l = lookups();
  std::unique_lock lock(l.mutex);
  l.idle.wait(lock, [&] { return l.running == 0; });
}

}  // namespace platform

HANDLE WSAAsyncGetHostByName(HWND hwnd, UINT message, const char* name, char* buffer, int length) {
  if (!name) {
    WSASetLastError(WSAEINVAL);
    return nullptr;
  }
  return platform::start(hwnd, message, name, false, buffer, length);
}

HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT message, const char* address, int addressLength, int type,
                             char* buffer, int length) {
  if (!address || addressLength != 4 || type != AF_INET) {
    WSASetLastError(WSAEINVAL);
    return nullptr;
  }
  return platform::start(hwnd, message, std::string(address, 4), true, buffer, length);
}

int WSACancelAsyncRequest(HANDLE task) {
  platform::Lookups& l = platform::lookups();
  std::lock_guard lock(l.mutex);
  if (l.tasks.erase(reinterpret_cast<std::uintptr_t>(task)) == 0) {
    WSASetLastError(WSAEINVAL);  // unknown, or already answered
    return SOCKET_ERROR;
  }
  return 0;
}
