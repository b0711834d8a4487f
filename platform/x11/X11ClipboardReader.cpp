// The reader of other programs' clipboard text: a worker thread with an X connection of its own
// runs the bounded transfer (X11Clipboard.cpp) and wakes the loop with a message to our
// selection window when the text is there. The loop never waits for another program: an owner
// that answered slowly or never held it for seconds at each change of owner, and a hostile one
// could take the clipboard again and again.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/x11/X11Internal.h"

namespace platform::x11 {
namespace {

// Connections of readers whose server went away: they cannot be closed safely, and stay here,
// reachable, until the process ends.
std::vector<::Display*>& lostReaderConnections() {
  static auto* list = new std::vector<::Display*>;
  return *list;
}

}  // namespace

class ClipboardReader {
 public:
  ClipboardReader(::Display* dpy, Window mainWindow, Atom ready, int wake[2])
      : mainWindow_(mainWindow), ready_(ready), wakeWrite_(wake[1]) {
    s_.dpy = dpy;
    s_.screen = DefaultScreen(dpy);
    s_.root = RootWindow(dpy, s_.screen);
    s_.wakeFd = wake[0];
    s_.atoms.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    s_.atoms.targets = XInternAtom(dpy, "TARGETS", False);
    s_.atoms.incr = XInternAtom(dpy, "INCR", False);
    s_.atoms.text = XInternAtom(dpy, "TEXT", False);
    s_.atoms.utf8String = XInternAtom(dpy, "UTF8_STRING", False);
    s_.atoms.zorvClip = XInternAtom(dpy, "ZORV_CLIPBOARD", False);
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    a.override_redirect = True;
    s_.clipWindow = XCreateWindow(dpy, s_.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                  CWEventMask | CWOverrideRedirect, &a);
    // A broken connection ends the reader's work instead of the process (Xlib's default).
    XSetIOErrorExitHandler(
        dpy, [](::Display*, void* self) { static_cast<ClipboardReader*>(self)->lost_ = true; }, this);
    XSync(dpy, False);
    thread_ = std::thread([this] { run(); });
  }

  ~ClipboardReader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // A transfer under way ends at once: its waits watch the wake pipe as well.
    char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);
    changed_.notify_all();
    thread_.join();
    if (lost_) {
      lostReaderConnections().push_back(s_.dpy);
    } else {
      XDestroyWindow(s_.dpy, s_.clipWindow);
      XCloseDisplay(s_.dpy);
    }
    ::close(s_.wakeFd);
    ::close(wakeWrite_);
  }

  void request(unsigned long generation, std::size_t maxBytes, int maxMs) {
    {
      std::lock_guard lock(mutex_);
      wanted_ = generation;
      maxBytes_ = maxBytes;
      maxMs_ = maxMs;
    }
    changed_.notify_all();
  }

  bool take(ForeignText& out) {
    std::lock_guard lock(mutex_);
    if (!answered_)
      return false;
    answered_ = false;
    out = std::move(result_);
    return true;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || wanted_ != begun_; });
      if (stop_)
        return;
      begun_ = wanted_;
      ForeignText found;
      found.generation = begun_;
      s_.clipboardMaxBytes = maxBytes_;
      s_.clipboardMaxMs = maxMs_;
      lock.unlock();
      found.got = !lost_ && readForeignText(s_, &found.text);
      // The loop hears of it through our selection window; the message carries nothing but
      // the news (a forged one finds no answer to take).
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = mainWindow_;
      e.xclient.message_type = ready_;
      e.xclient.format = 32;
      lock.lock();
      if (stop_)
        return;
      result_ = std::move(found);
      answered_ = true;
      if (!lost_) {
        XSendEvent(s_.dpy, mainWindow_, False, NoEventMask, &e);
        XFlush(s_.dpy);
      }
    }
  }

  State s_;
  Window mainWindow_;
  Atom ready_;
  int wakeWrite_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  unsigned long wanted_ = 0, begun_ = 0;
  std::size_t maxBytes_ = 0;
  int maxMs_ = 0;
  bool answered_ = false;
  std::atomic<bool> lost_{false};
  ForeignText result_;
  std::thread thread_;
};

ClipboardReader* startClipboardReader(State& s) {
  ::Display* dpy = XOpenDisplay(DisplayString(s.dpy));
  if (!dpy)
    return nullptr;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  return new ClipboardReader(dpy, s.clipWindow, s.atoms.zorvReady, wake);
}

void stopClipboardReader(ClipboardReader* reader) {
  delete reader;
}

void requestForeignText(ClipboardReader* reader, unsigned long generation, std::size_t maxBytes, int maxMs) {
  reader->request(generation, maxBytes, maxMs);
}

bool takeForeignText(ClipboardReader* reader, ForeignText& out) {
  return reader->take(out);
}

}  // namespace platform::x11
