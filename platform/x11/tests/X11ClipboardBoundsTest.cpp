// The clipboard against other programs' INCR transfers on a second X connection: an answer that
// never ends (too much, or too slowly) is cut off and gives no text, a quick sender's pieces all
// arrive, and our answer to a requestor that ends, or stops asking, before it is whole is dropped.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "XvfbFixture.h"
#include "platform/Loop.h"
#include "platform/system/Text.h"
#include "platform/x11/X11Internal.h"

namespace x11test {
namespace {

// Another program owning CLIPBOARD: it answers requests for UTF8_STRING in INCR pieces of
// `piece` bytes, waiting `pauseMs` before each, from a thread of its own. It ends the transfer
// properly only after `stopAfter` bytes, so that a reader without bounds gets the text (and its
// test fails) instead of waiting for ever.
class IncrSender {
 public:
  IncrSender(const std::string& display, std::size_t piece, int pauseMs, std::size_t stopAfter)
      : piece_(piece), pauseMs_(pauseMs), stopAfter_(stopAfter) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_)
      return;
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    targets_ = XInternAtom(dpy_, "TARGETS", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    incr_ = XInternAtom(dpy_, "INCR", False);
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy_, clipboard_, window_, CurrentTime);
    XSync(dpy_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~IncrSender() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (dpy_)
      XCloseDisplay(dpy_);
  }
  bool started() const { return dpy_ && thread_.joinable(); }
  unsigned long window() const { return window_; }
  std::size_t sent() const { return sent_; }

 private:
  void serve() {
    while (!stop_) {
      while (!stop_ && XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == SelectionRequest)
          answer(e.xselectionrequest);
        else if (e.type == PropertyNotify && e.xproperty.window == requestor_ &&
                 e.xproperty.atom == property_ && e.xproperty.state == PropertyDelete)
          nextPiece();
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
  void answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.target == targets_) {
      Atom list[] = {targets_, utf8_};
      XChangeProperty(dpy_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 2);
      reply.xselection.property = r.property;
    } else if (r.target == utf8_) {
      requestor_ = r.requestor;
      property_ = r.property;
      XSelectInput(dpy_, requestor_, PropertyChangeMask);
      long size = long(stopAfter_);
      XChangeProperty(dpy_, requestor_, property_, incr_, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      reply.xselection.property = r.property;
    }
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
    XFlush(dpy_);
  }
  void nextPiece() {
    if (pauseMs_)
      usleep(useconds_t(pauseMs_) * 1000);
    std::size_t n = std::min(piece_, stopAfter_ - sent_);
    std::string bytes(n, 'a');
    XChangeProperty(dpy_, requestor_, property_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(n));
    XFlush(dpy_);
    sent_ += n;
  }

  ::Display* dpy_ = nullptr;
  Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, incr_ = 0;
  Window window_ = 0;
  Window requestor_ = 0;
  Atom property_ = 0;
  std::size_t piece_;
  int pauseMs_;
  std::size_t stopAfter_;
  std::atomic<std::size_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class X11ClipboardBoundsTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    registerTestClass(u"x11clipbounds");
    window_ = CreateWindowExW(0, u"x11clipbounds", u"bounds", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_)
      DestroyWindow(window_);
    X11Test::TearDown();
  }
  platform::x11::State& state() { return display_->state(); }
  // Waits until the selection's owner is `owner` and our side has heard so, and read its text.
  void ownedBy(unsigned long owner) {
    Atom clipboard = XInternAtom(display_->connection(), "CLIPBOARD", False);
    for (int i = 0; i < 12000 && XGetSelectionOwner(display_->connection(), clipboard) != owner; ++i)
      usleep(10000);
    ASSERT_TRUE(settleUntilClipboardRead());
  }
  // The clipboard's text, or what stands for none; a long text is shown by its size.
  std::string read() {
    if (!OpenClipboard(window_))
      return "(cannot open)";
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    std::string out = "(none)";
    if (h) {
      out = platform::toU8(static_cast<const char16_t*>(GlobalLock(h)));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out.size() > 64 ? std::to_string(out.size()) + " bytes" : out;
  }
  void ours(const std::string& text) {
    std::u16string wide = platform::toU16(text.c_str());
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(h), wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    ASSERT_TRUE(CloseClipboard());
    settle();
  }
  HWND window_ = nullptr;
};

TEST_F(X11ClipboardBoundsTest, AnIncrSenderThatNeverEndsIsCutOffAndGivesNoText) {
  struct Case {
    const char* name;
    std::size_t maxBytes;
    int maxMs;
    std::size_t piece;
    int pauseMs;
    std::size_t stopAfter;
  };
  const std::size_t defaultBytes = state().clipboardMaxBytes;
  const int defaultMs = state().clipboardMaxMs;
  const Case cases[] = {
      // Far more than the bound, as fast as it goes: the size ends it.
      {"too much", 4 << 20, defaultMs, 256 << 10, 0, 12 << 20},
      // Little, but without end: the time ends it (the sender needs 250 pauses).
      {"too slowly", defaultBytes, 300, 16, 20, 250 * 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state().clipboardMaxBytes = c.maxBytes;
    state().clipboardMaxMs = c.maxMs;
    {
      IncrSender sender(server_.name(), c.piece, c.pauseMs, c.stopAfter);
      ASSERT_TRUE(sender.started());
      ownedBy(sender.window());
      EXPECT_EQ(read(), "(none)");
      EXPECT_LT(sender.sent(), c.stopAfter);
    }
    state().clipboardMaxBytes = defaultBytes;
    state().clipboardMaxMs = defaultMs;
    // A sender that ends within the bounds is heard whole afterwards.
    IncrSender finite(server_.name(), 100, 0, 1000);
    ASSERT_TRUE(finite.started());
    ownedBy(finite.window());
    EXPECT_EQ(read(), "1000 bytes");
  }
}

// A quick sender answers the deletion of the announcement before we look for pieces: its first
// piece's news was taken for the announcement's and thrown away, and the text never came.
TEST_F(X11ClipboardBoundsTest, AQuickIncrSendersFirstPieceIsKept) {
  struct Case {
    std::size_t piece;
    std::size_t total;
  };
  const Case cases[] = {{1, 3}, {100, 1000}, {4096, 3 * 4096 + 1}, {256 << 10, 1 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    IncrSender sender(server_.name(), c.piece, 0, c.total);
    ASSERT_TRUE(sender.started());
    ownedBy(sender.window());
    std::string want = c.total > 64 ? std::to_string(c.total) + " bytes" : std::string(c.total, 'a');
    EXPECT_EQ(read(), want);
  }
}

TEST_F(X11ClipboardBoundsTest, OurIncrAnswerToARequestorThatEndsIsDropped) {
  enum End { BeforeTheAnswer, AfterTheAnnouncement, AfterAPiece, ByClosingItsConnection };
  struct Case {
    const char* name;
    End end;
  };
  const Case cases[] = {
      {"window destroyed before our answer", BeforeTheAnswer},
      {"window destroyed after the announcement", AfterTheAnnouncement},
      {"window destroyed after a piece", AfterAPiece},
      {"connection closed after a piece", ByClosingItsConnection},
  };
  std::string big(600 * 1024, 'b');
  ours(big);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::Display* other = XOpenDisplay(server_.name().c_str());
    ASSERT_NE(other, nullptr);
    Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    Atom property = XInternAtom(other, "TAKEN", False);
    Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(other, clipboard, utf8, property, w, CurrentTime);
    if (c.end == BeforeTheAnswer)
      XDestroyWindow(other, w);
    XSync(other, False);
    settle();
    if (c.end != BeforeTheAnswer) {
      ASSERT_EQ(state().transfers.size(), 1u);
      if (c.end != AfterTheAnnouncement) {
        // Taking the announcement asks for the first piece.
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(other, w, property, 0, 1, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        if (data)
          XFree(data);
        XSync(other, False);
        settle();
        ASSERT_EQ(state().transfers.size(), 1u);
        EXPECT_GT(state().transfers[0].offset, 0u);
      }
      if (c.end != ByClosingItsConnection) {
        XDestroyWindow(other, w);
        XSync(other, False);
      }
    }
    XCloseDisplay(other);
    settle();
    EXPECT_TRUE(state().transfers.empty());
  }
  // Our text is still given whole to a requestor that stays.
  EXPECT_EQ(outputWhileRunning("xclip -selection clipboard -o -target UTF8_STRING"), big);
}

// Requestors that take the INCR announcement and never ask for a piece: each holds a copy of our
// text, so they are given up once they have been silent for the time bound, and no more than the
// limit go at once (the one past it is refused). The silences are not waited out, which a busy
// machine stretched or cut short: before each round every transfer's last asking is dated back
// past the bound, and only the requestor that then asks for a piece must be dated anew.
TEST_F(X11ClipboardBoundsTest, OurIncrAnswersToRequestorsThatStopAskingAreBounded) {
  const int defaultMs = state().clipboardMaxMs;
  const std::size_t defaultTransfers = state().clipboardMaxTransfers;
  state().clipboardMaxMs = 60000;  // far beyond any stall of the machine running the test
  state().clipboardMaxTransfers = 3;
  ours(std::string(2 * 1024 * 1024, 's'));  // eight pieces: the asking requestor stays under way
  ::Display* other = XOpenDisplay(server_.name().c_str());
  ASSERT_NE(other, nullptr);
  Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
  Atom property = XInternAtom(other, "TAKEN", False);
  // Asks from a new window; answers the property our side named in its SelectionNotify. Once our
  // side has handled the request and synchronised, a round trip of the other connection brings
  // the answer; the loop only guards against a lost one.
  auto ask = [&](Window* w) {
    *w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(other, clipboard, utf8, property, *w, CurrentTime);
    XSync(other, False);
    XEvent e{};
    for (int i = 0; i < 1200 && e.type != SelectionNotify; ++i) {
      settle();
      XSync(other, False);
      if (!XCheckTypedWindowEvent(other, *w, SelectionNotify, &e)) {
        pollfd p{ConnectionNumber(other), POLLIN, 0};
        poll(&p, 1, 100);
      }
    }
    return e.type == SelectionNotify ? e.xselection.property : Atom(~0ul);
  };
  auto transferTo = [&](Window w) -> const platform::x11::Transfer* {
    for (const auto& t : state().transfers)
      if (t.requestor == w)
        return &t;
    return nullptr;
  };
  Window first, second, third, fourth;
  EXPECT_EQ(ask(&first), property);
  EXPECT_EQ(ask(&second), property);
  EXPECT_EQ(ask(&third), property);
  ASSERT_EQ(state().transfers.size(), 3u);
  EXPECT_EQ(ask(&fourth), Atom(None)) << "a fourth transfer at once was taken on";
  EXPECT_EQ(state().transfers.size(), 3u);

  // The second requestor keeps asking; the others stay silent past the bound.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    for (auto& t : state().transfers)
      t.asked -= std::chrono::milliseconds(2 * state().clipboardMaxMs);
    const platform::x11::Transfer* asking = transferTo(second);
    ASSERT_NE(asking, nullptr);
    const std::size_t offset = asking->offset;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Read whole (a property is deleted only when nothing is left after what was read).
    XGetWindowProperty(other, second, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data)
      XFree(data);
    // The deletion reaches our side before the answer to its own round trip.
    XSync(other, False);
    settle();
    asking = transferTo(second);
    ASSERT_NE(asking, nullptr);
    ASSERT_GT(asking->offset, offset) << "the asking requestor got no piece";
  }
  Window fifth;
  EXPECT_EQ(ask(&fifth), property);
  ASSERT_EQ(state().transfers.size(), 2u);
  for (const auto& t : state().transfers)
    EXPECT_TRUE(t.requestor == second || t.requestor == fifth) << "a silent requestor's transfer stayed";
  XCloseDisplay(other);
  settle();
  EXPECT_TRUE(state().transfers.empty());
  state().clipboardMaxMs = defaultMs;
  state().clipboardMaxTransfers = defaultTransfers;
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

std::atomic<bool> lateOwnerHeard{false};

LRESULT CALLBACK lateOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP + 5) {
    lateOwnerHeard = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Another program owning CLIPBOARD that answers the first request for text only once our loop
// has shown that it runs on (a message posted to our window was handled), and refuses every
// later request. It gives up waiting after half a minute, so that a loop held by the request
// makes the test fail rather than hang.
class LateOwner {
 public:
  LateOwner(const std::string& display, HWND window) : window_(window) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_)
      return;
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    owner_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy_, clipboard_, owner_, CurrentTime);
    XSync(dpy_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~LateOwner() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (dpy_)
      XCloseDisplay(dpy_);
  }
  bool started() const { return dpy_ && thread_.joinable(); }
  unsigned long window() const { return owner_; }
  // Whether the first answer went out because our loop ran on, not because the wait gave up.
  bool answeredAfterTheLoopRan() const { return answeredAfterTheLoopRan_; }

 private:
  void serve() {
    while (!stop_) {
      while (!stop_ && XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == SelectionRequest)
          answer(e.xselectionrequest);
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
  void answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.target == utf8_ && !answered_) {
      answered_ = true;
      PostMessageW(window_, WM_APP + 5, 0, 0);
      for (int i = 0; i < 12000 && !lateOwnerHeard && !stop_; ++i)
        usleep(10000);
      answeredAfterTheLoopRan_ = lateOwnerHeard.load();
      static const char text[] = "late text";
      XChangeProperty(dpy_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text), int(sizeof text - 1));
      reply.xselection.property = r.property;
    }
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
    XFlush(dpy_);
  }

  HWND window_;
  ::Display* dpy_ = nullptr;
  Atom clipboard_ = 0, utf8_ = 0;
  Window owner_ = 0;
  bool answered_ = false;
  std::atomic<bool> answeredAfterTheLoopRan_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An owner that is slow to answer (or never answers) holds no loop: its text is read beside the
// loop and announced when it is there. Reading it in the loop held the loop for seconds at each
// change of owner, and a hostile program could take the clipboard again and again.
TEST_F(X11ClipboardBoundsTest, AnOwnerThatIsSlowToAnswerHoldsNoLoop) {
  ASSERT_TRUE(registerTestClass(u"x11lateowner", lateOwnerProc));
  HWND window = CreateWindowExW(0, u"x11lateowner", u"late", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  lateOwnerHeard = false;
  {
    LateOwner owner(server_.name(), window);
    ASSERT_TRUE(owner.started());
    // While the owner keeps its answer back, the clipboard gives no text, at once.
    EXPECT_EQ(read(), "(none)");
    ownedBy(owner.window());
    EXPECT_TRUE(owner.answeredAfterTheLoopRan()) << "the loop waited for the owner";
    EXPECT_EQ(read(), "late text");
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace x11test
