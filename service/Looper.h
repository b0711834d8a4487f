// ob::Looper: a service process's end of its link to the loader. It connects (descriptor 3 or
// "/ram/oblusock"), says hello and waits for CTRL_READY, frames and queues messages both ways,
// routes incoming ones to the registered handlers and offers blocking request/reply exchanges.
// One per process, created before the handlers; everything runs in its own Runner loop.
#pragma once

#include "runtime/List.h"
#include "service/Handler.h"
#include "service/Runner.h"

namespace ob {

// A file descriptor travelling with a message (u32).
inline constexpr uint32_t SYS_FD = 0xFF0015;
// Path heads: several destinations; inside this process; to the loader and inside this process.
inline constexpr uint32_t PATH_MULTI = 0xFF0002;
inline constexpr uint32_t PATH_LOCAL = 0xFF0003;
inline constexpr uint32_t PATH_BOTH = 0xFF0001;

// Control codes on the loader link.
enum LooperControl : uint32_t {
  CTRL_STOP = 1,      // loader → service: please stop
  CTRL_STOPPING = 2,  // service → loader: stopping, with the saved state
  CTRL_BUSY = 3,      // service → loader: cannot stop now
  CTRL_HELLO = 5,     // service → loader
  CTRL_RUNNING = 6,   // service → loader: the loop runs
  CTRL_NOTIFYLEVEL = 7,
  CTRL_READY = 8,  // loader → service: the answer to hello
};

// The loader's answer to hello, as the Looper keeps it.
struct LoaderValues {
  uint32_t value1 = 0, value2 = 0, value3 = 0, value6 = 0;
  uint64_t value7 = 0;
  uint32_t value8 = 0;
};

class Looper : public Handler, public Runner {
 public:
  static constexpr unsigned IDENTITY_VALUES = 12;
  static constexpr unsigned MAX_SPILLED = 1000;
  static constexpr uint32_t INPUT_BUFFER = 1024;

  // Connects, sends hello with the twelve identity values and waits for CTRL_READY; a link that
  // cannot be made or answered ends the process. Mode 1 requires descriptor 3; mode 2 always
  // connects to "/ram/oblusock"; other modes try descriptor 3 first.
  Looper(int mode, uint32_t const (&identity)[IDENTITY_VALUES]);
  ~Looper() override;

  static Looper* instance() { return instance_; }

  // ---- handler overrides ------------------------------------------------------------------------
  void restoreState(message const& state) override;
  message saveState() override;
  void onDisconnected(Path const& path) override;
  // The Looper's own sends go out as given: no id is put in front of SYS_FROM.
  void sendMessage(message& msg) override;
  // Sends msg as a request and reads until its reply comes or `limit` ticks pass (0: no limit);
  // other messages meanwhile are kept and dispatched afterwards.
  message exchangeMessage(message& msg, uint32_t limit) override;

  // ---- Looper slots -----------------------------------------------------------------------------
  virtual void closeLink();
  virtual void onIdle();
  // May take a message before it is queued or dispatched; true when it did.
  virtual bool acceptLocal(message& msg);
  virtual void dispatchMessage(message& msg);
  virtual bool isBlocked();
  // Creates the run marker, announces the running loop and runs it.
  virtual void writeRunFile();

  // ---- handlers ---------------------------------------------------------------------------------
  // The handler gets `id`; a state saved for that id by an earlier instance is restored into it.
  void registerHandler(Handler* handler, uint32_t id);
  void unregisterHandler(Handler* handler);
  Handler* handler(uint32_t id) const;

  // ---- link -------------------------------------------------------------------------------------
  // Reads what the socket has; with `wait`, waits for input up to `limit` ticks (0: no limit).
  // False when nothing was read.
  bool read_raw(bool wait, uint32_t limit);
  // Writes queued frames; on a full socket waits for room (`wait`) or returns.
  void writeFlush(bool wait);
  // Control message to the loader, flushed at once.
  void sendControl(uint32_t code, bool hasArgument = false, uint32_t argument = 0,
                   message const* extra = nullptr);

  // ---- notification level -----------------------------------------------------------------------
  void setNotificationLevel(uint32_t level);
  void blockNotifications();
  void unblock();
  uint32_t notificationLevel() const { return notifyLevel_; }

  // ---- state from the loader ---------------------------------------------------------------------
  LoaderValues const& loaderValues() const { return loader_; }
  message const& identity() const { return identity_; }
  bool stopping() const { return stopping_; }
  int linkFd() const { return fd_; }
  unsigned spilledCount() const { return spill_.size(); }
  unsigned queuedBytes() const { return queuedBytes_; }
  unsigned queuedFrames() const { return queuedFrames_; }
  int verbosity() const { return verbose_; }

  // The identity state: S of an RC4-style key schedule over the 12-byte key, run for 1024 plus
  // the low byte of key word 1 steps, followed by i, j and the key position.
  static bytes identityState(uint32_t const (&key)[3]);

 private:
  struct OutFrame {
    bytes data;
    uint32_t sent = 0;
    int fd = -1;  // the link's own copy, passed with the frame and closed once it has gone
  };
  // A received descriptor and the input position just past the read that brought it: the kernel
  // ends that read with the segment that carries it, so it belongs to the frame holding the byte
  // before that position.
  struct PendingFd {
    int fd;
    uint32_t end;
  };
  static constexpr unsigned MAX_PENDING_FDS = 16;

  void connectLink(int mode);
  void waitForReady();
  void processFrames();
  bool hasCompleteFrame() const;
  void brokenPath(message const& msg);
  bool spillQuietly(message const& msg);
  void scheduleSpilled();
  void onSocket(int fd, int events);
  // Takes one complete frame from the input buffer; false when none is complete.
  bool takeFrame(message& out);
  // Moves the unread input to the buffer's start (the pending descriptors' positions with it).
  void compactInput();
  void receivedFd(int fd, uint32_t end);
  // The descriptor of the frame that ends at `frameEnd`, or -1.
  int takeFdOfFrame(uint32_t frameEnd);
  void readFromLoader();
  void handleControl(message const& msg);
  void queueFrame(message const& msg);
  void deliverLocal(message msg);
  void spill(message const& msg);
  void dispatchSpilled();
  void firstTurn();
  void scheduleFlush();
  [[noreturn]] void linkFailed();

  static Looper* instance_;

  int fd_ = -1;
  PendingFd pendingFds_[MAX_PENDING_FDS];  // oldest first
  unsigned pendingCount_ = 0;
  uint32_t notifyLevel_ = 0;
  int notifySuspend_ = 1;
  map<uint32_t, Handler*> handlers_;
  map<uint32_t, message> restoredStates_;  // saved handler states waiting for their handlers
  list<message> spill_;
  unsigned spillCount_ = 0;
  int verbose_ = 0;

  bytes input_;  // read position .. write position hold unread bytes
  uint32_t readPos_ = 0;
  uint32_t writePos_ = 0;

  list<OutFrame> output_;
  unsigned queuedFrames_ = 0;
  unsigned queuedBytes_ = 0;
  bool flushScheduled_ = false;
  bool readScheduled_ = false;
  bool spillScheduled_ = false;
  bool wantWrite_ = false;

  LoaderValues loader_;
  message identity_;
  uint32_t identityValues_[IDENTITY_VALUES] = {};
  bool stopping_ = false;
  bool restoredSubscribers_ = false;
};

}  // namespace ob
