// Presenting on the X11 display against the bare Xlib call it is made of, in one run and on a
// private Xvfb: a full 1920x1080 damaged surface put out by the display's loop turn (shared
// memory when offered) beside one XPutImage of the same pixels. Real time: the server's work
// is part of both. Skipped when Xvfb cannot start.
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int width = 1920, height = 1080;

struct Server {
  pid_t pid = -1;
  std::string name;
  Server() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 10);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "10", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    close(null);
    pollfd p{fds[0], POLLIN, 0};
    char c;
    std::string number;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
      name = ":" + number;
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

LRESULT CALLBACK fillProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT)
    return DefWindowProcW(hwnd, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EndPaint(hwnd, &ps);
  return 0;
}

// One window the size of the screen, shown and painted once; the display in use answers it.
struct Scene {
  Server server;
  platform::x11::X11Display* display = nullptr;
  HWND window = nullptr;
  bool ready() const { return window != nullptr; }
  Scene() {
    if (server.name.empty())
      return;
    std::string error;
    auto d = platform::x11::X11Display::open(server.name.c_str(), &error);
    if (!d)
      return;
    display = d.get();
    platform::setDisplay(std::move(d));
    WNDCLASSW wc{};
    wc.lpfnWndProc = fillProc;
    wc.lpszClassName = u"x11bench";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"x11bench", u"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                             nullptr);
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    for (int i = 0; i < 4; ++i) {
      platform::pumpUntilIdle();
      XSync(display->connection(), False);
      display->turn();
    }
  }
  ~Scene() {
    if (window)
      DestroyWindow(window);
    platform::headless::install();
  }
};

void X11PresentFullRepaint(benchmark::State& state) {
  Scene scene;
  if (!scene.ready()) {
    state.SkipWithError("Xvfb cannot start");
    return;
  }
  RECT all{0, 0, width, height};
  for (auto _ : state) {
    scene.display->present(scene.window, all);
    scene.display->turn();
    XSync(scene.display->connection(), False);
  }
  state.counters["shm"] = scene.display->usesSharedMemory() ? 1 : 0;
}
BENCHMARK(X11PresentFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void X11BarePutImage(benchmark::State& state) {
  Scene scene;
  if (!scene.ready()) {
    state.SkipWithError("Xvfb cannot start");
    return;
  }
  ::Display* dpy = scene.display->connection();
  Window xid = scene.display->windowOf(scene.window);
  GC gc = XCreateGC(dpy, xid, 0, nullptr);
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0x808080);
  XImage* image = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), width, height, 32, width * 4);
  for (auto _ : state) {
    XPutImage(dpy, xid, gc, image, 0, 0, 0, 0, width, height);
    XSync(dpy, False);
  }
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(dpy, gc);
}
BENCHMARK(X11BarePutImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
