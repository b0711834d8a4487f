// ob::Looper: connecting to the loader, hello and CTRL_READY, handler registration, saved state,
// control messages, notification levels and the run marker.
#include "service/Looper.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/Ostream.h"

namespace ob {

// Brings up a service's link to the loader, keeps the table of registered handlers and carries
// their state across a stop and restart. The constructor connects, says hello and takes the saved
// state from the answer; states whose handlers do not exist yet wait until registerHandler claims
// them. writeRunFile then announces the running loop, replays restored subscriptions and enters
// the loop. A stop request passes through handleControl, which either reports busy or sends the
// collected state back and ends the loop. The notification level and its suspend counter decide
// which of the two happens.
Looper* Looper::instance_ = nullptr;

Looper::Looper(int mode, uint32_t const (&identity)[IDENTITY_VALUES]) : input_(INPUT_BUFFER) {
  instance_ = this;
  std::memcpy(identityValues_, identity, sizeof identityValues_);
  if (char const* v = std::getenv("LOOPER_VERBOSE"))
    verbose_ = std::atoi(v);
  connectLink(mode);

  message hello;
  hello.set<U32Array>(SYS_TO, Path{1});
  hello.set<U32>(SYS_CTRL, CTRL_HELLO);
  hello.set<U32Array>(1, Path(identityValues_, identityValues_ + IDENTITY_VALUES));
  queueFrame(hello);
  // Waits until hello is written, since waitForReady below only reads.
  writeFlush(true);
  waitForReady();
  addDeferred([this] { firstTurn(); });
}

Looper::~Looper() {
  if (fd_ >= 0) {
    // Frames still queued get their chance to leave before the descriptor closes.
    writeFlush(true);
    (void)removeSocket(fd_);
    ::close(fd_);
    fd_ = -1;
  }
  for (OutFrame& f : output_) {
    if (f.fd >= 0)
      ::close(f.fd);  // the link's copy of a descriptor that never went
  }
  output_.clear();
  spill_.clear();
  for (unsigned i = 0; i < pendingCount_; ++i)
    ::close(pendingFds_[i].fd);
  instance_ = nullptr;
}

void Looper::connectLink(int mode) {
  if (mode != 2) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // Descriptor 3 counts as the inherited link only if it is a Unix-domain socket; a closed or
    // unrelated descriptor falls through to the checks below.
    if (::getsockname(3, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.ss_family == AF_UNIX) {
      fd_ = 3;
      ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    } else if (mode == 1) {
      cerr << "LOOPER: didn't get connection to loader\n" << flush;
      std::abort();
    }
  }
  if (fd_ < 0) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      cerr << "socket failed (errno=" << errno << ")\n" << flush;
      std::abort();
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/ram/oblusock");
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      cerr << "connect failed (errno=" << errno << ")\n" << flush;
      std::abort();
    }
  }
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
    cerr << "fcntl: " << std::strerror(errno) << "\n" << flush;
  addSocket(fd_, POLLIN, [this](int fd, int events) { onSocket(fd, events); });
}

void Looper::waitForReady() {
  uint64_t deadline = now() + 2000;
  message answer;
  bool got = false;
  for (;;) {
    // Buffered input is tried before reading, because one frame may need several reads.
    if (takeFrame(answer)) {
      got = true;
      break;
    }
    uint64_t t = now();
    // Leaving here also keeps the remaining time above zero, which read_raw would take as no
    // limit.
    if (t >= deadline)
      break;
    read_raw(true, uint32_t(deadline - t));
  }
  // The first complete frame must be CTRL_READY; a timeout or a different frame ends the process.
  if (!got || answer.get<U32>(SYS_CTRL) != CTRL_READY) {
    cerr << "could not receive confirmation to "
         << "CTRL_READY from loader\n"
         << flush;
    if (got)
      answer.dump(cout);
    cout << flush;
    std::abort();
  }
  loader_.value1 = answer.get<U32>(1);
  loader_.value2 = answer.get<U32>(2);
  loader_.value3 = answer.get<U32>(3);
  loader_.value6 = answer.get<U32>(6);
  loader_.value7 = answer.get<U64>(7);
  loader_.value8 = answer.get<U32>(8);
  // This runs inside the constructor, before handlers can register, so their states are parked in
  // restoredStates_.
  if (answer.has<Message>(4))
    restoreState(answer.getMessage(4));
  if (answer.has<Message>(5)) {
    identity_ = answer.getMessage(5);
    Path const& ids = identity_.get<U32Array>(1);
    if (!ids.empty()) {
      // The key joins the first identity value, the first id from the loader and the last identity
      // value.
      uint32_t const key[3] = {identityValues_[0], ids[0], identityValues_[IDENTITY_VALUES - 1]};
      identity_.set<Raw>(2, identityState(key));
    }
  }
}

bytes Looper::identityState(uint32_t const (&key)[3]) {
  unsigned char k[12];
  std::memcpy(k, key, sizeof k);  // the words' bytes in host order
  bytes s(259);
  for (unsigned i = 0; i < 256; ++i)
    s[i] = (unsigned char)i;
  unsigned i = 0, j = 0, p = 0;
  // Since 1024 is a multiple of 256, i ends equal to the low byte of key[1]. A low byte of 5 gives
  // 1029 steps, leaving i at 5 and p at 9.
  unsigned steps = 1024 + (key[1] & 0xFF);
  for (unsigned n = 0; n < steps; ++n) {
    j = (j + s[i] + k[p]) & 0xFF;
    unsigned char t = s[i];
    s[i] = s[j];
    s[j] = t;
    i = (i + 1) & 0xFF;
    p = (p + 1) % 12;
  }
  // The two indexes and the key position follow the 256 table bytes, which makes up the 259 bytes
  // allocated above.
  s[256] = (unsigned char)i;
  s[257] = (unsigned char)j;
  s[258] = (unsigned char)p;
  return s;
}

// ---- handlers and state ---------------------------------------------------------------------------

void Looper::registerHandler(Handler* handler, uint32_t id) {
  handler->setId(int(id));
  // A handler already registered under this id is replaced.
  handlers_[id] = handler;
  auto it = restoredStates_.find(id);
  if (it != restoredStates_.end()) {
    handler->restoreState(it->value);
    // A saved state is used once; registering the id again later restores nothing.
    restoredStates_.erase(it);
  }
}

void Looper::unregisterHandler(Handler* handler) {
  auto it = handlers_.find(uint32_t(handler->id()));
  // Another handler may have taken the id since, and its entry must stay.
  if (it != handlers_.end() && it->value == handler)
    handlers_.erase(it);
  handler->setId(-1);
}

Handler* Looper::handler(uint32_t id) const {
  Handler* const* h = handlers_.get(id);
  return h ? *h : nullptr;
}

void Looper::restoreState(message const& state) {
  Handler::restoreState(state);
  Path const& ids = state.get<U32Array>(2);
  vector<bytes> const& states = state.get<MessageArray>(3);
  // Fields 2 and 3 run in parallel, id beside state; entries beyond the shorter list are ignored.
  for (unsigned i = 0; i < ids.size() && i < states.size(); ++i) {
    message s(states[i]);
    if (Handler* h = handler(ids[i]))
      h->restoreState(s);
    else
      restoredStates_[ids[i]] = s;
  }
  // Restoring fills the lists without calling onSubscribe; this flag makes writeRunFile do it
  // later.
  restoredSubscribers_ = true;
}

message Looper::saveState() {
  // The base call, like each handler's saveState below, first flushes pending changes, so those
  // notifications are sent before the state is complete.
  message state = Handler::saveState();
  Path ids;
  vector<bytes> states;
  for (auto const& entry : handlers_) {
    ids.push_back(entry.key);
    states.push_back(entry.value->saveState().flatten());
  }
  state.set<U32Array>(2, ids);
  state.set<MessageArray>(3, states);
  return state;
}

void Looper::onDisconnected(Path const& path) {
  Handler::onDisconnected(path);
  // A copy of the ids: a handler may unregister itself on the way.
  Path ids;
  for (auto const& entry : handlers_)
    ids.push_back(entry.key);
  for (uint32_t id : ids) {
    // Looked up afresh for each id, so a handler that has left meanwhile is skipped.
    if (Handler* h = handler(id))
      h->dropSubscribers(path);
  }
}

// ---- control and notification level ---------------------------------------------------------------

void Looper::sendControl(uint32_t code, bool hasArgument, uint32_t argument, message const* extra) {
  message m;
  m.set<U32Array>(SYS_TO, Path{1});
  m.set<U32>(SYS_CTRL, code);
  if (hasArgument)
    m.set<U32>(SYS_CTRL_ARG, argument);
  if (extra)
    m.setMessage(4, *extra);
  queueFrame(m);
  writeFlush(true);
}

void Looper::handleControl(message const& msg) {
  uint32_t code = msg.get<U32>(SYS_CTRL);
  if (code != CTRL_STOP)
    return;
  // A refused stop changes nothing here, so the loader may ask again once the level is zero or
  // suspended.
  if (isBlocked()) {
    sendControl(CTRL_BUSY);
    return;
  }
  // Saved before CTRL_STOPPING goes out, because that message carries the state in field 4, the
  // field from which waitForReady restores it.
  message state = saveState();
  sendControl(CTRL_STOPPING, true, 1, &state);
  stopping_ = true;
  stop();
}

bool Looper::isBlocked() {
  // The suspend counter starts at 1, so a level set during startup does not block a stop until
  // writeRunFile calls unblock.
  return notifyLevel_ != 0 && notifySuspend_ == 0;
}

void Looper::setNotificationLevel(uint32_t level) {
  if (level == notifyLevel_)
    return;
  notifyLevel_ = level;
  // While suspended the level is only recorded; the unblock that ends the suspension announces it.
  if (notifySuspend_ == 0)
    sendControl(CTRL_NOTIFYLEVEL, true, level);
}

void Looper::blockNotifications() {
  // Calls nest. At level 2, two blocks send a single 0, and only the second unblock sends 2 again.
  if (notifySuspend_++ == 0 && notifyLevel_ != 0)
    sendControl(CTRL_NOTIFYLEVEL, true, 0);
}

void Looper::unblock() {
  // A surplus call is ignored, which keeps the counter from going negative.
  if (notifySuspend_ == 0)
    return;
  if (--notifySuspend_ == 0 && notifyLevel_ != 0)
    sendControl(CTRL_NOTIFYLEVEL, true, notifyLevel_);
}

// ---- life -----------------------------------------------------------------------------------------

void Looper::closeLink() {
  stop();
  if (fd_ >= 0) {
    (void)removeSocket(fd_);
    ::close(fd_);
    // Marks the link as closed, so the destructor neither flushes nor closes it again.
    fd_ = -1;
  }
}

void Looper::onIdle() {}

bool Looper::acceptLocal(message&) {
  return false;
}

void Looper::writeRunFile() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(::getpid()));
  char line[80] = {};
  int f = ::open(path, O_RDONLY | O_CLOEXEC);
  if (f >= 0) {
    // Reading at most 79 bytes keeps the zeroed last byte as terminator. Arguments in cmdline are
    // separated by NUL, so the string ends after the program's own path.
    ssize_t n = ::read(f, line, 79);
    (void)n;
    ::close(f);
  }
  char const* name = std::strrchr(line, '/');
  // A path such as /bin/foo gives the marker /ram/run/foo.
  name = name ? name + 1 : line;
  char runFile[128];
  std::snprintf(runFile, sizeof runFile, "/ram/run/%s", name);
  // onIdle runs only while the marker is absent, and before it is created.
  if (::access(runFile, F_OK) != 0) {
    onIdle();
    // O_EXCL makes the open fail if the name has appeared meanwhile, even as a symbolic link. A
    // failure is tolerated and startup goes on.
    int fd = ::open(runFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
      ::close(fd);
  }
  sendControl(CTRL_RUNNING);
  if (restoredSubscribers_) {
    restoredSubscribers_ = false;
    // By now handlers registered since construction have their restored lists, so each subscriber
    // can be announced to its owner.
    for (message const& s : subscribers())
      onSubscribe(s);
    for (auto const& entry : handlers_) {
      for (message const& s : entry.value->subscribers())
        entry.value->onSubscribe(s);
    }
  }
  // Releases the initial suspension, so a level set earlier reaches the loader after CTRL_RUNNING.
  // It must precede run, which holds control while the loop lasts.
  unblock();
  run();
}

}  // namespace ob
