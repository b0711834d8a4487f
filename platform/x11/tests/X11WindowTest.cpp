// The X11 display's windows against a real server: the frame rule (a captioned window is the X
// window of its client area, placed by the frame's insets; others are override-redirect), first
// paint and re-presenting after a remap without WM_PAINT, the window manager's moves, the close
// box, focus and iconify as message tables, and the properties xprop reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "MessageTrace.h"
#include "XvfbFixture.h"
#include "platform/Display.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace x11test {
namespace {

// Drives real windows on an X server and compares what the server holds with what the Win32 calls
// report. Tests create windows through the fixture, change them either through the Win32 calls or
// from outside with xdotool, xprop or a second X connection, and call settle() before looking at
// the outcome. Picture tests use paintingProc and compare the X window with the surface pixel by
// pixel, while message tests use a traced class whose log is narrowed and cleared just before the
// step under test. This counter is raised at each WM_PAINT of the painting class and lets a test
// show that none came.
int paints = 0;

// Two coloured halves and a mark, so that a shifted or partial image shows.
LRESULT CALLBACK paintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    ++paints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // The halves meet at half the client width, so the picture depends on the size: an image left
    // from an earlier size shows the seam in the wrong place. The mark near the top left gives
    // away a vertical shift, which the two halves alone would hide.
    RECT left{0, 0, r.right / 2, r.bottom}, right{r.right / 2, 0, r.right, r.bottom}, mark{10, 10, 30, 20};
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 40)), blue = CreateSolidBrush(RGB(20, 60, 220)),
           green = CreateSolidBrush(RGB(10, 180, 10));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    FillRect(dc, &mark, green);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(green);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class X11WindowTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    registerTestClass(u"x11painting", paintingProc);
    trace::registerClass(u"x11traced", reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1)));
    Log::get().reset();
    paints = 0;
  }
  void TearDown() override {
    // Some tests close their windows themselves, and destroying an owner takes its owned windows
    // along, so a handle in the list may already be dead.
    for (HWND h : made_)
      if (IsWindow(h))
        DestroyWindow(h);
    Log::get().reset();
    X11Test::TearDown();
  }
  HWND frame(const char16_t* title, DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0,
             HWND owner = nullptr) {
    // Position and size are those of the whole frame, (100, 80) and 400 by 300; tests rely on
    // these numbers.
    HWND h = CreateWindowExW(exStyle, u"x11painting", title, style, 100, 80, 400, 300, owner, nullptr,
                             nullptr, nullptr);
    made_.push_back(h);
    return h;
  }
  // The X window's geometry on the root.
  RECT xGeometry(unsigned long window) {
    XWindowAttributes a{};
    // The x and y found here are relative to the parent, which need not be the root, so only width
    // and height are used and the position is translated separately.
    XGetWindowAttributes(display_->connection(), window, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_->connection(), window, DefaultRootWindow(display_->connection()), 0, 0, &x,
                          &y, &child);
    return RECT{x, y, x + a.width, y + a.height};
  }
  // Every pixel of the X window equals the window system's surface under it.
  void expectSameImage(HWND hwnd) {
    unsigned long xid = xWindow(hwnd);
    ASSERT_NE(xid, 0u);
    // The window has to be viewable and its events settled by now; XGetImage fails on an unmapped
    // window, and an unread move would make the two rectangles disagree.
    RECT r = xGeometry(xid);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    XImage* image = XGetImage(display_->connection(), xid, 0, 0, unsigned(r.right - r.left),
                              unsigned(r.bottom - r.top), AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    int differ = 0;
    // Stops at five differing pixels, so that a wholly wrong image does not flood the output.
    for (int y = 0; y < r.bottom - r.top && differ < 5; ++y)
      for (int x = 0; x < r.right - r.left && differ < 5; ++x) {
        // The surface is addressed from the corner of the whole window, the X image from the
        // corner of the X window. If the window starts at 100 and the X window at 104, image
        // column 0 is compared with surface column 4.
        COLORREF want = platform::headless::pixel(hwnd, x + r.left - wr.left, y + r.top - wr.top);
        // COLORREF keeps red in its lowest byte, the X pixel in its third. The left half, RGB(200,
        // 30, 40), is 0x281EC8 as a COLORREF and becomes 0xC81E28 here.
        std::uint32_t rgb = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
        // The byte above the colour carries nothing to compare and is masked off.
        std::uint32_t got = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        if (got != rgb) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", surface " << rgb;
          ++differ;
        }
      }
    XDestroyImage(image);
  }
  std::vector<HWND> made_;
};

TEST_F(X11WindowTest, ACaptionedWindowIsTheXWindowOfItsClientAreaAndShowsItsFirstPaint) {
  HWND h = frame(u"first");
  ShowWindow(h, SW_SHOW);
  UpdateWindow(h);
  settle();
  unsigned long xid = xWindow(h);
  ASSERT_NE(xid, 0u);
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // The geometry calls answer as on the headless display: the frame model's rectangle.
  EXPECT_EQ(wr.left, 100);
  // The 100 and 400 are the values frame() passed in: the Win32 rectangle includes the caption and
  // borders, although the X window covers just the client area.
  EXPECT_EQ(wr.right - wr.left, 400);
  RECT g = xGeometry(xid);
  EXPECT_EQ(g.left, origin.x);
  EXPECT_EQ(g.top, origin.y);
  EXPECT_EQ(g.right - g.left, cr.right);
  EXPECT_EQ(g.bottom - g.top, cr.bottom);
  // xwininfo, an independent client, sees the same window.
  std::string info = output("xwininfo -id " + std::to_string(xid));
  EXPECT_NE(info.find("Absolute upper-left X:  " + std::to_string(origin.x)), std::string::npos) << info;
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos) << info;
  expectSameImage(h);
}

TEST_F(X11WindowTest, ARemapIsPresentedFromTheSurfaceWithoutWmPaint) {
  HWND h = frame(u"remap");
  ShowWindow(h, SW_SHOW);
  UpdateWindow(h);
  settle();
  unsigned long xid = xWindow(h);
  ASSERT_NE(xid, 0u);
  // Both counters are taken after the first show has settled, so what they record later comes from
  // the unmap and remap alone.
  long before = display_->imagesPut();
  paints = 0;
  ASSERT_EQ(run("xdotool windowunmap --sync " + std::to_string(xid)), 0);
  settle();
  ASSERT_EQ(run("xdotool windowmap --sync " + std::to_string(xid)), 0);
  settle();
  EXPECT_EQ(paints, 0);
  // An image was sent again though the window procedure was not asked to paint, so the picture
  // came from the kept surface.
  EXPECT_GT(display_->imagesPut(), before);
  expectSameImage(h);
}

// A window's first present at a new size goes over the connection, the next ones through the
// shared segment made for them: after each, the X window shows the surface, as the window grows
// past the segment and shrinks back into it.
TEST_F(X11WindowTest, AResizedWindowShowsItsSurfaceAtEveryPresent) {
  HWND h = frame(u"resized");
  ShowWindow(h, SW_SHOW);
  UpdateWindow(h);
  settle();
  expectSameImage(h);
  // Starting from 400 by 300, the sizes grow, shrink, grow past the largest so far, shrink again
  // and return to that largest size.
  const SIZE sizes[] = {{600, 450}, {300, 200}, {900, 700}, {500, 400}, {900, 700}};
  for (const SIZE& z : sizes) {
    SetWindowPos(h, nullptr, 0, 0, z.cx, z.cy, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(h);
    settle();
    {
      SCOPED_TRACE("first present at " + std::to_string(z.cx) + "x" + std::to_string(z.cy));
      expectSameImage(h);
    }
    // The size stays the same for this second present, and the count proves that an image was
    // really sent; otherwise the comparison below could pass on the first one.
    long before = display_->imagesPut();
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    settle();
    EXPECT_GT(display_->imagesPut(), before);
    SCOPED_TRACE("next present at " + std::to_string(z.cx) + "x" + std::to_string(z.cy));
    expectSameImage(h);
  }
}

TEST_F(X11WindowTest, PopupsAreOverrideRedirectWholeAndNeverFocused) {
  HWND owner = frame(u"owner");
  ShowWindow(owner, SW_SHOW);
  HWND popup = CreateWindowExW(0, u"x11painting", u"", WS_POPUP | WS_BORDER, 300, 200, 120, 60, owner,
                               nullptr, nullptr, nullptr);
  made_.push_back(popup);
  // Shows the popup without activating it, as a menu or tooltip would be shown.
  ShowWindow(popup, SW_SHOWNA);
  UpdateWindow(popup);
  settle();
  unsigned long xid = xWindow(popup);
  ASSERT_NE(xid, 0u);
  XWindowAttributes a{};
  XGetWindowAttributes(display_->connection(), xid, &a);
  EXPECT_TRUE(a.override_redirect);
  EXPECT_EQ(xGeometry(xid).left, 300);
  // The full size given at creation, border included: a popup has no caption for a window manager
  // to draw, so its X window covers the whole window.
  EXPECT_EQ(a.width, 120);
  EXPECT_EQ(a.height, 60);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_->connection(), &focus, &revert);
  // The X focus is still with the owner after the popup has appeared.
  EXPECT_EQ(focus, xWindow(owner));
  expectSameImage(popup);
}

TEST_F(X11WindowTest, TheWindowManagersMovesAndSizesGoThroughSetWindowPos) {
  HWND h = frame(u"moved");
  ShowWindow(h, SW_SHOW);
  settle();
  unsigned long xid = xWindow(h);
  RECT wr, cr;
  GetWindowRect(h, &wr);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // The distance from the frame's corner to the client's corner, measured instead of assumed, so
  // the test holds for any caption and border size.
  int insetX = origin.x - wr.left, insetY = origin.y - wr.top;
  ASSERT_EQ(run("xdotool windowmove --sync " + std::to_string(xid) + " 300 200"), 0);
  ASSERT_EQ(run("xdotool windowsize --sync " + std::to_string(xid) + " 500 250"), 0);
  settle();
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  // xdotool places the X window, which is the client area, so the frame starts one inset further
  // left and up. With an inset of 4, a client at 300 means a frame at 296.
  EXPECT_EQ(wr.left, 300 - insetX);
  EXPECT_EQ(wr.top, 200 - insetY);
  EXPECT_EQ(cr.right, 500);
  EXPECT_EQ(cr.bottom, 250);
  expectSameImage(h);
}

// A second client, as a window manager would, for messages no tool sends.
class SecondClient {
 public:
  // Has a connection of its own, so its requests reach the server independently of ours.
  // XOpenDisplay answers null on failure, which is why tests assert dpy() before using it.
  explicit SecondClient(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {}
  ~SecondClient() {
    if (dpy_)
      XCloseDisplay(dpy_);
  }
  ::Display* dpy() { return dpy_; }
  // Sends the WM_PROTOCOLS message by which a window manager asks a window to close. With an empty
  // event mask the server delivers it to the client that created the window.
  void sendDelete(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    // Waits until the server has processed the request, so the event is already on its way when
    // the test goes on to settle.
    XSync(dpy_, False);
  }
  // Writes the state a window manager would record after iconifying or restoring; only the
  // property changes, and the window itself is neither mapped nor unmapped here.
  void setWmState(Window w, long state) {
    Atom a = XInternAtom(dpy_, "WM_STATE", False);
    long value[2] = {state, 0};
    XChangeProperty(dpy_, w, a, a, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 2);
    XSync(dpy_, False);
  }

 private:
  ::Display* dpy_;
};

TEST_F(X11WindowTest, WmDeleteWindowIsTheCloseCommand) {
  Log::get().nameNext("frame");
  HWND h = trace::create("frame", u"x11traced", WS_OVERLAPPEDWINDOW, nullptr, 50, 50, 300, 200);
  made_.push_back(h);
  ShowWindow(h, SW_SHOW);
  settle();
  unsigned long xid = xWindow(h);
  ASSERT_NE(xid, 0u);
  // Narrowed and cleared after the show, so the table below holds just the closing.
  Log::get().only({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY});
  Log::get().clear();
  SecondClient other(server_.name());
  ASSERT_TRUE(other.dpy());
  other.sendDelete(xid);
  settle();
  // The close arrives as a posted SC_CLOSE command, and default handling leads from there through
  // WM_CLOSE to destruction, just as with a close box on a captioned Win32 window.
  expectSequence("close box", {{"frame", WM_SYSCOMMAND, Posted | CheckW, SC_CLOSE},
                               {"frame", WM_CLOSE, DefProc},
                               {"frame", WM_DESTROY, DefProc},
                               {"frame", WM_NCDESTROY, DefProc}});
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(xWindow(h), 0u);
  // The X window is gone from the server too.
  EXPECT_EQ(output("xwininfo -id " + std::to_string(xid)).find("IsViewable"), std::string::npos);
}

// Another client moves the window (the user through a window manager, or a tool with none) and
// we resize it before its notice is read: the window keeps the new place and takes the new size.
TEST_F(X11WindowTest, AMoveWeHaveNotHeardOfYetOutlastsOurResize) {
  HWND h = frame(u"crossed");
  ShowWindow(h, SW_SHOW);
  settle();
  unsigned long xid = xWindow(h);
  ASSERT_NE(xid, 0u);
  RECT wr;
  GetWindowRect(h, &wr);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  int insetX = origin.x - wr.left, insetY = origin.y - wr.top;
  SecondClient other(server_.name());
  ASSERT_TRUE(other.dpy());
  XMoveWindow(other.dpy(), xid, 300, 200);
  // The server must have carried out the move before our resize goes out; otherwise the two
  // requests would not cross in the intended order.
  XSync(other.dpy(), False);
  // SWP_NOMOVE keeps the position this side knows, which is still the old one. If the resize sent
  // that position along, the window would jump back from 300, 200.
  SetWindowPos(h, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  platform::displayTurn();  // the resize goes out ahead of the move's notice
  settle();
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 300 - insetX);
  EXPECT_EQ(wr.top, 200 - insetY);
  // This size is the whole frame's, as SetWindowPos takes it, while the position above follows
  // from the client corner that the other client moved.
  EXPECT_EQ(wr.right - wr.left, 500);
  EXPECT_EQ(wr.bottom - wr.top, 350);
  RECT x = xGeometry(xid);
  EXPECT_EQ(x.left, 300);
  EXPECT_EQ(x.top, 200);
  expectSameImage(h);
}

// A "save changes?" question: the close box of a window opens a modal loop that shows another
// window and waits until it is closed through its own close box.
struct Asking {
  // Both pointers are borrowed from the running test, and other names a local of its body, so
  // askingProc may use them only until that test returns.
  platform::x11::X11Display* display = nullptr;
  SecondClient* other = nullptr;
  bool asked = false;
  bool questionShown = false;   // its X window was mapped while the loop ran
  bool questionClosed = false;  // the window manager's close reached it inside the loop
} asking;

// Handles WM_CLOSE by showing a question and pumping messages by hand until it is gone, and only
// then lets default handling close the asking window. The test thus covers a plain PeekMessageW
// loop that sits inside a handler.
LRESULT CALLBACK askingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CLOSE)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  asking.asked = true;
  HWND question = CreateWindowExW(0, u"x11painting", u"question", WS_OVERLAPPEDWINDOW, 150, 120, 200, 100,
                                  hwnd, nullptr, nullptr, nullptr);
  ShowWindow(question, SW_SHOW);
  // Bounded so that a loop starved of X events fails instead of hanging the suite.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (IsWindow(question) && std::chrono::steady_clock::now() < giveUp) {
    unsigned long xid = asking.display->windowOf(question);
    XWindowAttributes a{};
    // The state is read over the second connection, so it is the server's own answer.
    // questionShown also keeps the close from being sent more than once.
    if (xid && !asking.questionShown && XGetWindowAttributes(asking.other->dpy(), xid, &a) &&
        a.map_state == IsViewable) {
      asking.questionShown = true;
      asking.other->sendDelete(xid);
    }
    // Waits at most 20 ms, so the map state and the deadline are looked at again even when no
    // message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Recorded before the cleanup below, so that a question destroyed by force after the deadline
  // does not count as closed.
  asking.questionClosed = !IsWindow(question);
  if (IsWindow(question))
    DestroyWindow(question);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(X11WindowTest, AModalLoopOpenedByTheCloseBoxGetsItsXEvents) {
  registerTestClass(u"x11asking", askingProc);
  HWND h = CreateWindowExW(0, u"x11asking", u"asking", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  made_.push_back(h);
  ShowWindow(h, SW_SHOW);
  settle();
  SecondClient other(server_.name());
  ASSERT_TRUE(other.dpy());
  // The flags not listed fall back to false, which clears whatever an earlier run left in the
  // global.
  asking = Asking{display_, &other};
  other.sendDelete(xWindow(h));
  // The close is handled while settling, and the whole question loop runs nested inside it.
  settle();
  EXPECT_TRUE(asking.asked);
  EXPECT_TRUE(asking.questionShown);
  EXPECT_TRUE(asking.questionClosed);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(X11WindowTest, FocusLeavingAndComingBackIsActivation) {
  Log::get().nameNext("frame");
  HWND h = trace::create("frame", u"x11traced", WS_OVERLAPPEDWINDOW, nullptr, 50, 50, 300, 200);
  made_.push_back(h);
  ShowWindow(h, SW_SHOW);
  settle();
  EXPECT_EQ(GetActiveWindow(), h);
  SecondClient other(server_.name());
  ASSERT_TRUE(other.dpy());
  Window theirs = XCreateSimpleWindow(other.dpy(), DefaultRootWindow(other.dpy()), 600, 600, 50, 50, 0, 0, 0);
  XMapWindow(other.dpy(), theirs);
  // XSetInputFocus is an error on a window that is not viewable, so the mapping has to be complete
  // first.
  XSync(other.dpy(), False);
  Log::get().only({WM_ACTIVATE, WM_ACTIVATEAPP});
  Log::get().clear();
  XSetInputFocus(other.dpy(), theirs, RevertToParent, CurrentTime);
  XSync(other.dpy(), False);
  settle();
  // The focus now belongs to another client's window, for which there is no HWND to report.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  expectSequence("focus to another client",
                 {{"frame", WM_ACTIVATE, CheckW, WA_INACTIVE}, {"frame", WM_ACTIVATEAPP, CheckW, FALSE}});
  XSetInputFocus(other.dpy(), xWindow(h), RevertToParent, CurrentTime);
  XSync(other.dpy(), False);
  settle();
  EXPECT_EQ(GetActiveWindow(), h);
  // Coming back, the application message precedes the window's, the reverse of the order on
  // leaving.
  expectSequence("focus back",
                 {{"frame", WM_ACTIVATEAPP, CheckW, TRUE}, {"frame", WM_ACTIVATE, CheckW, WA_ACTIVE}});
}

TEST_F(X11WindowTest, IconifyByTheWindowManagerMinimisesAndNormalRestores) {
  Log::get().nameNext("frame");
  HWND h = trace::create("frame", u"x11traced", WS_OVERLAPPEDWINDOW, nullptr, 50, 50, 300, 200);
  made_.push_back(h);
  ShowWindow(h, SW_SHOW);
  settle();
  unsigned long xid = xWindow(h);
  SecondClient other(server_.name());
  ASSERT_TRUE(other.dpy());
  Log::get().only({WM_ACTIVATE, WM_SIZE});
  Log::get().clear();
  other.setWmState(xid, IconicState);
  settle();
  EXPECT_TRUE(IsIconic(h));
  // The high word of WM_ACTIVATE says that the window is minimised, so the expected value is
  // 0x10000 with WA_INACTIVE, which is 0, in the low word. Deactivation comes before the size
  // message.
  expectSequence("iconified", {{"frame", WM_ACTIVATE, CheckW, MAKEWPARAM(WA_INACTIVE, 1)},
                               {"frame", WM_SIZE, CheckW | DefProc, SIZE_MINIMIZED}});
  other.setWmState(xid, NormalState);
  settle();
  EXPECT_FALSE(IsIconic(h));
  // Minimising and restoring keep the same X window; an id held by the window manager stays valid.
  EXPECT_EQ(xWindow(h), xid);
}

TEST_F(X11WindowTest, PropertiesTellTheWindowManagerTitleClassOwnerIconHintsAndTopmost) {
  HWND owner = frame(u"owner");
  // The style has a caption but no WS_THICKFRAME, which is what makes the size fixed. The title
  // goes beyond ASCII to show that it arrives as UTF-8.
  HWND h = frame(u"Grüße ✓", WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST, owner);
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(200));
  SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ShowWindow(owner, SW_SHOW);
  ShowWindow(h, SW_SHOW);
  settle();
  unsigned long xid = xWindow(h);
  ASSERT_NE(xid, 0u);
  std::string id = std::to_string(xid);
  std::string props = output("xprop -id " + id);
  EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Grüße ✓\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"platform_x11_tests\", \"Zorv\""), std::string::npos) << props;
  char owned[64];
  // xprop prints window ids in lower-case hexadecimal, hence the format.
  std::snprintf(owned, sizeof owned, "WM_TRANSIENT_FOR(WINDOW): window id # 0x%lx", xWindow(owner));
  EXPECT_NE(props.find(owned), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE"), std::string::npos) << props;
  EXPECT_NE(props.find("WM_DELETE_WINDOW"), std::string::npos) << props;
  // Without a sizing border the hints fix the client size.
  RECT cr;
  GetClientRect(h, &cr);
  std::string size = std::to_string(cr.right) + " by " + std::to_string(cr.bottom);
  // Minimum and maximum are the same client size, which leaves a window manager no room to resize.
  EXPECT_NE(props.find("program specified minimum size: " + size), std::string::npos) << props;
  EXPECT_NE(props.find("program specified maximum size: " + size), std::string::npos) << props;
  ASSERT_TRUE(icon);
  std::string iconProp = output("xprop -id " + id + " -notype 32c _NET_WM_ICON");
  // Searching backwards from position 0 makes this a prefix test. An icon in this property starts
  // with its width and height, so the text must open with 32, 32.
  EXPECT_EQ(iconProp.rfind("_NET_WM_ICON = 32, 32,", 0), 0u) << iconProp.substr(0, 200);
}

TEST_F(X11WindowTest, MonitorsComeFromTheServerAndTheWorkAreaFromTheWindowManager) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(info.rcMonitor.right, 1280);
  EXPECT_EQ(info.rcMonitor.bottom, 1024);
  // With no work area published on the root window, the work area reaches the bottom of the
  // monitor.
  EXPECT_EQ(info.rcWork.bottom, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  // A work area set by a window manager narrows it.
  ASSERT_EQ(run("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 30, 1280, 994'"), 0);
  // The changed root property reaches us as an event, which must be handled before the work area
  // is asked for again.
  settle();
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTOPRIMARY), &info));
  // The property holds x, y, width and height, while rcWork holds edges: the top is 30 and the
  // bottom 30 + 994 = 1024.
  EXPECT_EQ(info.rcWork.top, 30);
  EXPECT_EQ(info.rcWork.bottom, 1024);
}

}  // namespace
}  // namespace x11test
