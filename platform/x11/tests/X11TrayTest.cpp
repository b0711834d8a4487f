// The notification area on X11 against a tray manager played by a second X client: no tray
// without a manager, a dock request naming the icon's window, the XEmbed mapped flag following
// the hidden state, presses on the docked icon coming back as its callback message (two quick
// ones as a double click), and the window gone with the icon. Another client's forged presses
// do nothing, and its sizing of the icon's window costs no more than the icon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MessageTrace.h"
#include "XvfbFixture.h"
#include "platform/Loop.h"
#include "platform/WinShell.h"
#include "platform/x11/X11Internal.h"

#include <X11/Xlib.h>

using trace::Log;

namespace x11test {
namespace {

class X11TrayTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    trace::registerClass(u"x11tray");
    Log::get().reset();
    owner_ = trace::create("owner", u"x11tray", WS_OVERLAPPEDWINDOW, nullptr, 10, 10, 100, 80);
    manager_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(manager_);
  }
  void TearDown() override {
    NOTIFYICONDATAW d = record();
    (void)Shell_NotifyIconW(NIM_DELETE, &d);
    if (owner_)
      DestroyWindow(owner_);
    if (manager_)
      XCloseDisplay(manager_);
    Log::get().reset();
    X11Test::TearDown();
  }
  NOTIFYICONDATAW record() {
    NOTIFYICONDATAW d;
    std::memset(&d, 0, sizeof d);
    d.cbSize = NOTIFYICONDATAW_V2_SIZE;
    d.hWnd = owner_;
    d.uID = 5;
    return d;
  }
  // The second client takes the screen's tray selection, as a tray manager does.
  void becomeTrayManager() {
    trayWindow_ = XCreateSimpleWindow(manager_, DefaultRootWindow(manager_), 0, 0, 100, 30, 0, 0, 0);
    XSetSelectionOwner(manager_, XInternAtom(manager_, "_NET_SYSTEM_TRAY_S0", False), trayWindow_,
                       CurrentTime);
    XSync(manager_, False);
  }
  // The dock requests the manager has received: the windows they name.
  std::vector<Window> dockRequests() {
    std::vector<Window> out;
    Atom opcode = XInternAtom(manager_, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSync(manager_, False);
    while (XPending(manager_)) {
      XEvent e;
      XNextEvent(manager_, &e);
      if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0)
        out.push_back(Window(e.xclient.data.l[2]));
    }
    return out;
  }
  unsigned long mappedFlag(Window icon) {
    Atom info = XInternAtom(manager_, "_XEMBED_INFO", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long flags = ~0ul;
    if (XGetWindowProperty(manager_, icon, info, 0, 2, False, info, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 2)
      flags = reinterpret_cast<unsigned long*>(data)[1];
    if (data)
      XFree(data);
    return flags;
  }
  // Three clicks of the real pointer (XTEST) on the icon, the first two a double click: key and
  // button events a client sends are no input.
  void clickThrice(Window icon) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(manager_, icon, DefaultRootWindow(manager_), 4, 4, &x, &y, &child);
    ASSERT_EQ(run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                  " click --repeat 3 --delay 20 1"),
              0);
  }
  // The icon's window as the manager embeds it, shown.
  void embed(Window icon) {
    XReparentWindow(manager_, icon, trayWindow_, 0, 0);
    XMapWindow(manager_, icon);
    XMapRaised(manager_, trayWindow_);
    XSync(manager_, False);
    settle();
  }

  HWND owner_ = nullptr;
  ::Display* manager_ = nullptr;
  Window trayWindow_ = 0;
};

TEST_F(X11TrayTest, WithoutAManagerThereIsNoTray) {
  EXPECT_FALSE(platform::trayAvailable());
  NOTIFYICONDATAW d = record();
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &d)) << "recorded all the same";
  becomeTrayManager();
  EXPECT_TRUE(platform::trayAvailable());
}

TEST_F(X11TrayTest, TheIconDocksFollowsItsHiddenStateAndAnswersPresses) {
  becomeTrayManager();
  NOTIFYICONDATAW d = record();
  d.uFlags = NIF_ICON | NIF_MESSAGE;
  d.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200));
  d.uCallbackMessage = 0x8001;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  settle();
  Window icon = display_->trayWindowOf(owner_, 5);
  ASSERT_NE(icon, 0ul);
  EXPECT_EQ(dockRequests(), std::vector<Window>{icon});
  EXPECT_EQ(mappedFlag(icon), 1ul);

  d.uFlags = NIF_STATE;
  d.dwStateMask = d.dwState = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
  settle();
  EXPECT_EQ(mappedFlag(icon), 0ul);
  d.dwState = 0;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
  settle();
  EXPECT_EQ(mappedFlag(icon), 1ul);
  EXPECT_TRUE(dockRequests().empty()) << "docked once";

  // The manager shows the icon inside its own window, as an embedder does.
  embed(icon);
  Log::get().clear();
  clickThrice(icon);
  settle();
  std::vector<LPARAM> heard;
  for (const trace::Seen& s : Log::get().seen()) {
    if (s.message == 0x8001 && s.wParam == 5)
      heard.push_back(s.lParam);
  }
  EXPECT_EQ(heard, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                        WM_LBUTTONDOWN, WM_LBUTTONUP}));

  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
  settle();
  EXPECT_EQ(display_->trayWindowOf(owner_, 5), 0ul);
  XWindowAttributes a;
  XSync(manager_, False);
  int (*old)(::Display*, XErrorEvent*) = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  EXPECT_FALSE(XGetWindowAttributes(manager_, icon, &a)) << "the icon's window is gone";
  XSync(manager_, False);
  XSetErrorHandler(old);
}

// Another client on the display sends the icon presses, makes its window huge and sends it
// Expose after Expose: the presses are dropped, and each paint builds the icon's pixels only
// (the whole window's once took seconds and gigabytes at every Expose); the icon still answers.
TEST_F(X11TrayTest, AnotherClientNeitherPressesNorBloatsTheIcon) {
  becomeTrayManager();
  NOTIFYICONDATAW d = record();
  d.uFlags = NIF_ICON | NIF_MESSAGE;
  d.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200));
  d.uCallbackMessage = 0x8001;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
  settle();
  Window icon = display_->trayWindowOf(owner_, 5);
  ASSERT_NE(icon, 0ul);
  embed(icon);
  auto heard = [] {
    std::vector<LPARAM> out;
    for (const trace::Seen& s : Log::get().seen()) {
      if (s.message == 0x8001 && s.wParam == 5)
        out.push_back(s.lParam);
    }
    return out;
  };

  Log::get().clear();
  for (unsigned button : {Button1, Button3, Button1}) {
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.window = icon;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(manager_, icon, False, ButtonPressMask, &e);
    e.xbutton.type = ButtonRelease;
    XSendEvent(manager_, icon, False, ButtonReleaseMask, &e);
  }
  XSync(manager_, False);
  settle();
  EXPECT_TRUE(heard().empty());

  platform::x11::State& state = display_->state();
  long before = state.trayPixelsBuilt;
  XResizeWindow(manager_, icon, 6000, 6000);
  constexpr int exposures = 5;
  for (int i = 0; i < exposures; ++i) {
    XEvent e{};
    e.xexpose.type = Expose;
    e.xexpose.window = icon;
    e.xexpose.width = e.xexpose.height = 6000;
    XSendEvent(manager_, icon, False, ExposureMask, &e);
  }
  XSync(manager_, False);
  settle();
  long built = state.trayPixelsBuilt - before;
  EXPECT_GT(built, 0) << "the icon is painted";
  // The server's own Expose of the resize may add one paint to those sent.
  EXPECT_LE(built, long(exposures + 2) * 64 * 64);
  EXPECT_EQ(xPixel(icon, 3, 3), 0xC0C0C0u) << "the ground around the icon";

  Log::get().clear();
  XResizeWindow(manager_, icon, 22, 22);
  XSync(manager_, False);
  settle();
  clickThrice(icon);
  settle();
  EXPECT_EQ(heard(), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                          WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

}  // namespace
}  // namespace x11test
