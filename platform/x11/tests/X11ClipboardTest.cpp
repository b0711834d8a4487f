// The clipboard on X11 against xclip, a second X client: text both ways as UTF-8 (with
// WM_DRAWCLIPBOARD when another program takes the clipboard), large text in INCR pieces both
// ways, a program that owns nothing giving no text, requests naming our windows or the root
// refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "MessageTrace.h"
#include "XvfbFixture.h"
#include "platform/Loop.h"
#include "platform/system/Text.h"

#include <X11/Xlib.h>

using trace::CheckW;
using trace::expectSequence;
using trace::Log;

namespace x11test {
namespace {

class X11ClipboardTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    trace::registerClass(u"x11clip");
    Log::get().reset();
    window_ = trace::create("viewer", u"x11clip", WS_OVERLAPPEDWINDOW, nullptr, 10, 10, 200, 100);
    Log::get().only({WM_DRAWCLIPBOARD});
    next_ = SetClipboardViewer(window_);
    Log::get().clear();
  }
  void TearDown() override {
    if (window_) {
      ChangeClipboardChain(window_, next_);
      DestroyWindow(window_);
    }
    Log::get().reset();
    X11Test::TearDown();
  }
  // xclip reads its input from a file: a pipe would hold large text back.
  void theirs(const std::string& text) {
    char path[] = "/tmp/zorv-x11-clip-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    ::Display* dpy = display_->connection();
    Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    Window before = XGetSelectionOwner(dpy, clipboard);
    ASSERT_EQ(run(std::string("xclip -selection clipboard -i ") + path), 0);
    // xclip serves from a child of its own, which takes the selection after xclip returns.
    for (int i = 0; i < 12000 && XGetSelectionOwner(dpy, clipboard) == before; ++i)
      usleep(10000);
    unlink(path);
    ASSERT_TRUE(settleUntilClipboardRead());
  }
  void ours(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(window_));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    ASSERT_TRUE(CloseClipboard());
    settle();
  }
  std::u16string read(UINT format = CF_UNICODETEXT) {
    if (!OpenClipboard(window_))
      return u"(cannot open)";
    HANDLE h = GetClipboardData(format);
    std::u16string out = u"(none)";
    if (h && format == CF_UNICODETEXT)
      out = static_cast<const char16_t*>(GlobalLock(h));
    else if (h)
      out = platform::toU16(static_cast<const char*>(GlobalLock(h)));
    if (h)
      GlobalUnlock(h);
    CloseClipboard();
    return out;
  }
  HWND window_ = nullptr;
  HWND next_ = nullptr;
};

TEST_F(X11ClipboardTest, TheirTextComesInWithWmDrawClipboard) {
  theirs("Grüße ✓");
  // The change at once, and again once the reader has their text.
  expectSequence("their change",
                 {{"viewer", WM_DRAWCLIPBOARD, CheckW, 0}, {"viewer", WM_DRAWCLIPBOARD, CheckW, 0}});
  OpenClipboard(window_);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
  EXPECT_EQ(read(), u"Grüße ✓");
  EXPECT_EQ(read(CF_TEXT), u"Grüße ✓");
  // Absent formats give null.
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(GetClipboardData(RegisterClipboardFormatW(u"zorv private")), nullptr);
  CloseClipboard();
}

TEST_F(X11ClipboardTest, OurTextGoesOutAsUtf8AndOurChangeIsAnnouncedToo) {
  ours(u"Grüße ✓");
  expectSequence("our change", {{"viewer", WM_DRAWCLIPBOARD, CheckW, WPARAM(window_)}});
  EXPECT_EQ(outputWhileRunning("xclip -selection clipboard -o -target UTF8_STRING"), "Grüße ✓");
  std::string targets = outputWhileRunning("xclip -selection clipboard -o -target TARGETS");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_EQ(outputWhileRunning("xclip -selection clipboard -o -target STRING"),
            "Gr\xFC\xDF"
            "e ?");
  // Theirs again: ours is gone, and they are told.
  theirs("next");
  EXPECT_EQ(read(), u"next");
}

TEST_F(X11ClipboardTest, LargeTextGoesInIncrPiecesBothWays) {
  std::string big;
  for (int i = 0; big.size() < 1200 * 1024; ++i)
    big += "line " + std::to_string(i) + " ✓\n";
  theirs(big);
  std::string in = platform::toU8(read());
  EXPECT_EQ(in.size(), big.size());
  EXPECT_TRUE(in == big);
  ours(platform::toU16(big.c_str()));
  std::string out = outputWhileRunning("xclip -selection clipboard -o -target UTF8_STRING");
  EXPECT_EQ(out.size(), big.size());
  EXPECT_TRUE(out == big);
}

TEST_F(X11ClipboardTest, NoOwnerGivesNoText) {
  EXPECT_EQ(read(), u"(none)");
  HWND other = trace::create("other", u"x11clip", WS_OVERLAPPEDWINDOW, nullptr, 10, 10, 200, 100);
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_FALSE(OpenClipboard(other));
  CloseClipboard();
  DestroyWindow(other);
}

// Another client asks for our large text (INCR) naming our own top window, and then the root, as
// requestor: both are refused, nothing is written there, and our event masks on them stay (an
// INCR answer once selected property events there, replacing our keys, buttons and Expose).
TEST_F(X11ClipboardTest, RequestsNamingOurWindowsOrTheRootAreRefused) {
  std::string big(400 * 1024, 'x');
  ours(platform::toU16(big.c_str()));
  ShowWindow(window_, SW_SHOW);
  settle();
  ::Display* dpy = display_->connection();
  Window top = xWindow(window_);
  ASSERT_NE(top, 0ul);
  Window root = DefaultRootWindow(dpy);
  auto maskOn = [&](Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    return a.your_event_mask;
  };
  long topMask = maskOn(top), rootMask = maskOn(root);
  ASSERT_NE(topMask & KeyPressMask, 0);

  ::Display* other = XOpenDisplay(server_.name().c_str());
  ASSERT_TRUE(other);
  Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
  Atom property = XInternAtom(other, "FORGED_TARGET", False);
  for (Window requestor : {top, root}) {
    XConvertSelection(other, clipboard, utf8, property, requestor, CurrentTime);
    XSync(other, False);
    settle();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, requestor, property, 0, 16, False, AnyPropertyType, &type, &format,
                                 &count, &after, &data),
              Success);
    EXPECT_EQ(type, Atom(None)) << "written onto " << requestor;
    if (data)
      XFree(data);
  }
  XCloseDisplay(other);
  EXPECT_EQ(maskOn(top), topMask);
  EXPECT_EQ(maskOn(root), rootMask);
  // Others still get the text.
  std::string out = outputWhileRunning("xclip -selection clipboard -o -target UTF8_STRING");
  EXPECT_TRUE(out == big);
}

}  // namespace
}  // namespace x11test
