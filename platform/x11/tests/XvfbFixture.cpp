// Xvfb for the X11 display's tests, and the fixture that runs each test on its own server.
#include "XvfbFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Loop.h"
#include "platform/headless/Headless.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11test {

bool registerTestClass(const char16_t* name, WNDPROC proc, int systemColour) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  if (systemColour >= 0)
    wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(systemColour + 1));
  // Classes outlive the test that registered them, and two tests may use one name with their own
  // procedures: the test's own replaces whatever an earlier test left, in any order of tests.
  (void)UnregisterClassW(name, nullptr);
  return RegisterClassW(&wc) != 0;
}

bool Xvfb::start(std::string* why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = "pipe failed";
    return false;
  }
  // Everything the child needs is made before the fork.
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  std::string fd = "10";
  pid_ = fork();
  if (pid_ < 0) {
    *why = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    dup2(fds[1], 10);  // without close-on-exec
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", nullptr);
    _exit(127);
  }
  close(fds[1]);
  close(null);
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes the number once it listens; a server that never does is broken here.
    if (poll(&p, 1, 20000) <= 0)
      break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start (is the xvfb package installed?)";
    stop();
    return false;
  }
  name_ = ":" + number;
  return true;
}

void Xvfb::stop() {
  if (pid_ <= 0)
    return;
  // Xvfb misses a SIGTERM that lands between its last look at the flag and its wait for the
  // next event, and then sleeps until its next timer (the screen saver's, ten minutes on): the
  // signal is sent again until the server is gone, and a server still there after five seconds
  // is killed.
  int status;
  for (int ms = 0; ms < 5000; ms += 5) {
    if (ms % 100 == 0)
      kill(pid_, SIGTERM);
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(5000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void X11Test::SetUp() {
  std::string why;
  if (!server_.start(&why))
    GTEST_SKIP() << why;
  setenv("DISPLAY", server_.name().c_str(), 1);
  std::unique_ptr<platform::x11::X11Display> d =
      platform::x11::X11Display::open(server_.name().c_str(), &why);
  ASSERT_TRUE(d) << why;
  display_ = d.get();
  platform::setDisplay(std::move(d));
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void X11Test::TearDown() {
  // Windows of the test are destroyed by its own teardown; the display goes before the server.
  if (display_)
    platform::headless::install();
  display_ = nullptr;
  if (manager_ > 0) {
    kill(manager_, SIGKILL);
    int status;
    waitpid(manager_, &status, 0);
    manager_ = -1;
  }
  server_.stop();
}

namespace {

bool refused = false;

int noteRefusal(::Display*, XErrorEvent* e) {
  refused = refused || e->error_code == BadAccess;
  return 0;
}

// Whether a window manager holds the root's substructure: asking for it too is refused then.
bool managerRuns(::Display* dpy) {
  refused = false;
  XErrorHandler before = XSetErrorHandler(noteRefusal);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
  XSync(dpy, False);
  XSelectInput(dpy, DefaultRootWindow(dpy), 0);
  XSync(dpy, False);
  XSetErrorHandler(before);
  return refused;
}

}  // namespace

bool X11Test::settleUntilFramed(HWND hwnd) {
  for (int i = 0; i < 12000; ++i) {
    settle();
    ::Display* dpy = display_->connection();
    Window window = xWindow(hwnd), root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XWindowAttributes a{};
    if (window && XQueryTree(dpy, window, &root, &parent, &children, &count)) {
      if (children)
        XFree(children);
      if (parent != root && XGetWindowAttributes(dpy, window, &a) && a.map_state == IsViewable)
        return true;
    }
    usleep(10000);
  }
  return false;
}

bool X11Test::startWindowManager(std::string* why) {
  if (std::system("command -v twm >/dev/null 2>&1") != 0) {
    *why = "twm is not installed";
    return false;
  }
  std::string display = server_.name();
  manager_ = fork();
  if (manager_ < 0) {
    *why = "fork failed";
    return false;
  }
  if (manager_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    execlp("twm", "twm", nullptr);
    _exit(127);
  }
  ::Display* probe = XOpenDisplay(display.c_str());
  if (!probe) {
    *why = "cannot open the display";
    return false;
  }
  bool running = false;
  for (int i = 0; i < 12000 && !running; ++i) {
    running = managerRuns(probe);
    int status;
    if (!running && waitpid(manager_, &status, WNOHANG) == manager_) {
      manager_ = -1;
      break;
    }
    if (!running)
      usleep(10000);
  }
  XCloseDisplay(probe);
  if (!running)
    *why = "twm did not take the screen";
  return running;
}

void X11Test::settle() {
  for (int i = 0; i < 4; ++i) {
    platform::pumpUntilIdle();
    if (display_->lost())
      return;
    XSync(display_->connection(), False);
    display_->turn();
  }
  platform::pumpUntilIdle();
}

bool X11Test::settleUntilClipboardRead() {
  for (int i = 0; i < 12000; ++i) {
    settle();
    if (display_->foreignClipboardAnswered())
      return true;
    usleep(10000);
  }
  return false;
}

namespace {

// A screen point as text, or nothing for an argument that is not one.
bool readInt(const std::string& word, int* value) {
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end)
    return false;
  *value = int(v);
  return true;
}

}  // namespace

std::string X11Test::withoutIdleSyncs(const std::string& command) {
  // xdotool's `mousemove --sync` to where the pointer already stands waits some fifteen seconds
  // for a move that never comes: a test that moved there before lost that much at each such
  // command, and under a loaded machine ran past its own bounds. Such a move is left unsynced.
  std::vector<std::string> words;
  for (std::size_t at = 0; at < command.size();) {
    std::size_t end = command.find(' ', at);
    if (end == std::string::npos)
      end = command.size();
    if (end > at)
      words.push_back(command.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty() || words[0] != "xdotool" || !display_ || display_->lost())
    return command;
  ::Display* dpy = display_->connection();
  Window root = DefaultRootWindow(dpy);
  bool known = false;
  int hereX = 0, hereY = 0;
  {
    Window r, child;
    int wx, wy;
    unsigned mask;
    known = XQueryPointer(dpy, root, &r, &child, &hereX, &hereY, &wx, &wy, &mask);
  }
  std::string out = "xdotool";
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "mousemove_relative")
      known = false;
    if (words[i] != "mousemove") {
      out += " " + words[i];
      continue;
    }
    std::size_t j = i + 1;
    bool sync = false;
    std::string options;
    unsigned long window = 0;
    while (j < words.size() && words[j].rfind("--", 0) == 0) {
      if (words[j] == "--sync") {
        sync = true;
      } else if (words[j] == "--window" && j + 1 < words.size()) {
        window = std::strtoul(words[j + 1].c_str(), nullptr, 0);
        options += " " + words[j] + " " + words[j + 1];
        ++j;
      } else {
        options += " " + words[j];
      }
      ++j;
    }
    int x = 0, y = 0;
    if (j + 1 >= words.size() || !readInt(words[j], &x) || !readInt(words[j + 1], &y)) {
      for (; i < words.size(); ++i)
        out += " " + words[i];
      return out;
    }
    bool targetKnown = true;
    if (window) {
      Window child;
      int rootX = 0, rootY = 0;
      targetKnown = XTranslateCoordinates(dpy, window, root, x, y, &rootX, &rootY, &child);
      x = rootX;
      y = rootY;
    }
    bool there = known && targetKnown && x == hereX && y == hereY;
    out += std::string(" mousemove") + (sync && !there ? " --sync" : "") + options + " " + words[j] + " " +
           words[j + 1];
    known = targetKnown;
    hereX = x;
    hereY = y;
    i = j + 1;
  }
  return out;
}

int X11Test::run(const std::string& command) {
  std::string line = "DISPLAY=" + server_.name() + " " + withoutIdleSyncs(command) + " >/dev/null 2>&1";
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string X11Test::output(const std::string& command) {
  std::string line = "DISPLAY=" + server_.name() + " " + withoutIdleSyncs(command) + " 2>/dev/null";
  std::string out;
  if (FILE* f = popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      out.append(buffer, n);
    pclose(f);
  }
  return out;
}

std::string X11Test::outputWhileRunning(const std::string& command) {
  char path[] = "/tmp/zorv-x11-output-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return std::string();
  close(fd);
  std::string line = "DISPLAY=" + server_.name() + " " + command + " >" + path + " 2>/dev/null";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", line.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
    platform::pumpUntilIdle();
    display_->turn();
    pollfd p{ConnectionNumber(display_->connection()), POLLIN, 0};
    poll(&p, 1, 10);
  }
  std::string out;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      out.append(buffer, n);
    std::fclose(f);
  }
  unlink(path);
  return out;
}

std::uint32_t X11Test::xPixel(unsigned long window, int x, int y) {
  XImage* image = XGetImage(display_->connection(), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0xFFFFFFFF;
  std::uint32_t v = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return v;
}

}  // namespace x11test
