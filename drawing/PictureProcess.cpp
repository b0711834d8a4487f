// The picture helper's runs (PictureProcess.h).
#include "drawing/PictureProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "drawing/PictureWire.h"
#include "platform/Program.h"

extern char** environ;

namespace {

namespace wire = picture_wire;

std::atomic<unsigned> limitCpu{PictureLimits().cpuSeconds};
std::atomic<unsigned> limitMemory{PictureLimits().memoryMegabytes};
std::atomic<unsigned> limitDeadline{PictureLimits().deadlineMilliseconds};

// What the helper writes to its standard error is kept only to tell a failed allocation from
// another crash; the rest is dropped.
constexpr size_t keptErrorBytes = 4096;

// The helper a program run from the build names (useBuildPictureHelper), null for zorv itself.
std::atomic<char const*> buildHelper{nullptr};

// The program's folder, ending in "/".
string programFolder() {
  string folder = string(platform::programDirectory().c_str());
  if (!folder.empty() && folder.c_str()[folder.size() - 1] != '/')
    folder += "/";
  return folder;
}

// Beside the program only: an installed zorv brings its helper in its own folder. A folder
// without it (an update package that lacks it, a copied program) once made the program run
// whatever stood at the build machine's path of the helper, compiled into it.
string findHelper() {
  string beside = programFolder() + "zorv-picture";
  if (access(beside.c_str(), X_OK) != 0)
    return string();
  return beside;
}

// The environment the helper starts with: what fontconfig and the decoders' content types need
// to find the user's fonts, caches and the system's type database, nothing else (the program's
// own environment holds what a decoder taken over by a picture has no business seeing).
bool passedToHelper(char const* entry) {
  static char const* const names[] = {"HOME",
                                      "XDG_CONFIG_HOME",
                                      "XDG_CACHE_HOME",
                                      "XDG_DATA_HOME",
                                      "XDG_DATA_DIRS",
                                      "FONTCONFIG_FILE",
                                      "FONTCONFIG_PATH",
                                      "GDK_PIXBUF_MODULE_FILE",
                                      "GDK_PIXBUF_MODULEDIR"};
  for (char const* name : names) {
    size_t n = std::strlen(name);
    if (std::strncmp(entry, name, n) == 0 && entry[n] == '=')
      return true;
  }
  return false;
}

void closeFd(int& fd) {
  if (fd >= 0)
    close(fd);
  fd = -1;
}

string signalText(int sig) {
  char text[64];
  std::snprintf(text, sizeof text, "the picture helper ended by signal %d", sig);
  return string(text);
}

}  // namespace

PictureLimits pictureLimits() {
  PictureLimits limits;
  limits.cpuSeconds = limitCpu.load();
  limits.memoryMegabytes = limitMemory.load();
  limits.deadlineMilliseconds = limitDeadline.load();
  return limits;
}

void setPictureLimits(PictureLimits const& limits) {
  limitCpu = limits.cpuSeconds;
  limitMemory = limits.memoryMegabytes;
  limitDeadline = limits.deadlineMilliseconds;
}

string pictureHelperPath() {
  if (char const* named = buildHelper.load())
    return string(named);
  static string const beside = findHelper();
  return beside;
}

char const* useBuildPictureHelper(char const* path) {
  return buildHelper.exchange(path);
}

PictureAnswer runPictureHelper(vector<uint8_t> const& bytes, uint32_t kind, int width, int height) {
  PictureAnswer result;
  PictureLimits limits = pictureLimits();
  string helper = pictureHelperPath();
  if (helper.empty()) {
    result.why =
        "the picture helper zorv-picture is not installed beside the program (in " + programFolder() + ")";
    return result;
  }
  if (bytes.size() > wire::maxBytes) {
    result.outcome = PictureOutcome::refused;
    result.why = "the file is larger than any picture read";
    return result;
  }
  int pair[2];
  int errors[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    result.why = string("socketpair: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    result.why = string("pipe: ") + std::strerror(errno);
    close(pair[0]);
    close(pair[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  // In the root folder: nothing of the program's own folder is the helper's business.
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (passedToHelper(*entry))
      environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  char cpu[16], memory[16];
  std::snprintf(cpu, sizeof cpu, "%u", limits.cpuSeconds);
  std::snprintf(memory, sizeof memory, "%u", limits.memoryMegabytes);
  char* argv[] = {const_cast<char*>(helper.c_str()), cpu, memory, nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  close(errors[1]);
  int sock = pair[0];
  int err = errors[0];
  if (spawned != 0) {
    result.why = string("the picture helper did not start: ") + std::strerror(spawned);
    closeFd(sock);
    closeFd(err);
    return result;
  }
  fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
  fcntl(err, F_SETFL, fcntl(err, F_GETFL) | O_NONBLOCK);

  wire::Request request{wire::requestMagic, kind, uint32_t(width), uint32_t(height), uint32_t(bytes.size())};
  vector<uint8_t> out;
  out.resize(sizeof request + bytes.size(), uint8_t(0));
  std::memcpy(out.data(), &request, sizeof request);
  if (!bytes.empty())
    std::memcpy(out.data() + sizeof request, bytes.data(), bytes.size());
  size_t written = 0;
  // The answer: a header and the pixels of the size asked for, no more.
  size_t expected = sizeof(wire::Answer) + size_t(width) * size_t(height) * 4;
  vector<uint8_t> in;
  in.resize(expected, uint8_t(0));
  size_t got = 0;
  bool overlong = false;
  string errorText;
  bool killed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMilliseconds);
  while (sock >= 0 || err >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    if (sock >= 0)
      fds[n++] = pollfd{sock, short(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
    if (err >= 0)
      fds[n++] = pollfd{err, POLLIN, 0};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int ready = poll(fds, n, int(left.count()));
    if (ready < 0 && errno != EINTR)
      break;
    if (ready <= 0)
      continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].fd == sock && (fds[i].revents & POLLOUT) && written < out.size()) {
        ssize_t w = send(sock, out.data() + written, out.size() - written, MSG_NOSIGNAL);
        if (w > 0) {
          written += size_t(w);
          if (written == out.size())
            shutdown(sock, SHUT_WR);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          // The helper stopped reading (it refused or ended): its answer or end tells why.
          written = out.size();
        }
      }
      if (fds[i].fd == sock && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        uint8_t spill[4096];
        bool full = got == expected;
        ssize_t r =
            full ? recv(sock, spill, sizeof spill, 0) : recv(sock, in.data() + got, expected - got, 0);
        if (r > 0) {
          if (full)
            overlong = true;
          else
            got += size_t(r);
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(sock);
        }
      }
      if (fds[i].fd == err && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        char text[1024];
        ssize_t r = read(err, text, sizeof text);
        if (r > 0) {
          if (errorText.size() < keptErrorBytes)
            errorText.append(text, unsigned(r));
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(err);
        }
      }
    }
  }
  closeFd(sock);
  closeFd(err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  char limitText[96];
  if (killed) {
    result.outcome = PictureOutcome::deadline;
    std::snprintf(limitText, sizeof limitText, "still drawing at its deadline of %u ms",
                  limits.deadlineMilliseconds);
    result.why = limitText;
    return result;
  }
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    // Past the soft limit the kernel sends SIGXCPU, past the hard one a second later SIGKILL
    // (nothing here killed it).
    if (sig == SIGXCPU || sig == SIGKILL) {
      result.outcome = PictureOutcome::cpuLimit;
      std::snprintf(limitText, sizeof limitText, "over its limit of %u s of processor time",
                    limits.cpuSeconds);
      result.why = limitText;
    } else if (strstr(errorText.c_str(), "alloc")) {
      // The decoders end the process when an allocation fails (GLib and Rust both say so).
      result.outcome = PictureOutcome::memoryLimit;
      std::snprintf(limitText, sizeof limitText, "over its limit of %u MB of memory", limits.memoryMegabytes);
      result.why = limitText;
    } else {
      result.outcome = PictureOutcome::crashed;
      result.why = signalText(sig);
    }
    return result;
  }
  wire::Answer answer{};
  if (got < sizeof answer || overlong) {
    result.outcome = PictureOutcome::crashed;
    result.why = "the picture helper gave no answer";
    return result;
  }
  std::memcpy(&answer, in.data(), sizeof answer);
  result.ownWidth = answer.ownWidth;
  result.ownHeight = answer.ownHeight;
  if (answer.magic != wire::answerMagic) {
    result.outcome = PictureOutcome::crashed;
    result.why = "the picture helper gave no answer";
    return result;
  }
  if (answer.status == wire::unreadable) {
    result.outcome = PictureOutcome::unreadable;
    result.why = "not a picture that can be read";
    return result;
  }
  if (answer.status == wire::tooLarge) {
    result.outcome = PictureOutcome::refused;
    char text[96];
    std::snprintf(text, sizeof text, "picture of %.0fx%.0f refused", answer.ownWidth, answer.ownHeight);
    result.why = text;
    return result;
  }
  if (answer.status != wire::drawn) {
    result.outcome = PictureOutcome::refused;
    result.why = "not a kind of picture that is read";
    return result;
  }
  if (width == 0 || height == 0) {
    result.outcome = PictureOutcome::drawn;
    return result;
  }
  if (answer.width != uint32_t(width) || answer.height != uint32_t(height) || got != expected) {
    result.outcome = PictureOutcome::crashed;
    result.why = "the picture helper broke off its answer";
    return result;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    result.outcome = PictureOutcome::memoryLimit;
    result.why = "no memory for the drawn picture";
    return result;
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  size_t stride = size_t(cairo_image_surface_get_stride(surface));
  uint8_t const* src = in.data() + sizeof answer;
  for (int y = 0; y < height; ++y)
    std::memcpy(dst + size_t(y) * stride, src + size_t(y) * size_t(width) * 4, size_t(width) * 4);
  cairo_surface_mark_dirty(surface);
  result.outcome = PictureOutcome::drawn;
  result.surface = surface;
  return result;
}
