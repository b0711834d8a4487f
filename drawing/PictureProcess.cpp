// The picture helper's runs (PictureProcess.h).
#include "drawing/PictureProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "drawing/PictureWire.h"
#include "platform/Program.h"
#include "runtime/Alloc.h"

extern char** environ;

namespace {

namespace wire = picture_wire;

std::atomic<unsigned> limitCpu{PictureLimits().cpuSeconds};
std::atomic<unsigned> limitMemory{PictureLimits().memoryMegabytes};
std::atomic<unsigned> limitDeadline{PictureLimits().deadlineMilliseconds};

// What the helper writes to its standard error tells a failed allocation from another crash, and
// its first line goes into the reason of a run that ended without an answer; the rest is dropped.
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

std::mutex helperReplacementLock;
string helperReplacement;

// How a run was cut short from here.
enum class RunCut { none, dropped, deadline, noMemory, failed };

// The pixels of an answer, allocated once its header has said that they follow, then handed to a
// cairo surface as they are: rows of width * 4 bytes are cairo's own stride for ARGB32.
struct AnswerPixels {
  uint8_t* data = nullptr;
  size_t size = 0;

  AnswerPixels() = default;
  AnswerPixels(AnswerPixels const&) = delete;
  AnswerPixels& operator=(AnswerPixels const&) = delete;
  ~AnswerPixels() { rt_free(data); }

  [[nodiscard]] bool allocate(int width, int height) {
    data = static_cast<uint8_t*>(rt_alloc(size_t(width) * size_t(height) * 4));
    size = data ? size_t(width) * size_t(height) * 4 : 0;
    return data != nullptr;
  }

  // The surface that owns the pixels from now on, or null (the pixels stay here).
  cairo_surface_t* surface(int width, int height) {
    static cairo_user_data_key_t owner;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
      return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &owner, data, rt_free) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    data = nullptr;
    size = 0;
    return s;
  }
};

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

// The most of the helper's own words a log line carries.
constexpr unsigned reasonBytes = 200;

// The first line the helper wrote to its standard error, at most reasonBytes long (cut before a
// UTF-8 sequence, and "..." added), as ": line" to append to a reason; empty when it wrote none.
// A helper that cannot confine itself (a kernel or sandbox that refuses its seccomp filter or
// Landlock rules) says so there and exits: without its words every picture was logged as "gave no
// answer" and nobody could tell why. The log line escapes what the text holds.
string helperWords(string const& errorText) {
  char const* text = errorText.c_str();
  size_t n = 0;
  while (n < errorText.size() && text[n] != '\n' && text[n] != '\r')
    ++n;
  bool cut = n > reasonBytes;
  if (cut) {
    n = reasonBytes;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
      --n;
  }
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
    --n;
  if (n == 0)
    return string();
  string words = ": ";
  words.append(text, unsigned(n));
  if (cut)
    words += "...";
  return words;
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

void replacePictureHelper(string const& program) {
  std::lock_guard<std::mutex> lock(helperReplacementLock);
  helperReplacement = program;
}

PictureAnswer runPictureHelper(vector<uint8_t> const& bytes, uint32_t kind, int width, int height, int drop) {
  PictureAnswer result;
  PictureLimits limits = pictureLimits();
  string helper;
  {
    std::lock_guard<std::mutex> lock(helperReplacementLock);
    helper = helperReplacement;
  }
  if (helper.empty())
    helper = pictureHelperPath();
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
  // The pixels of the answer are held here: no rendering larger than the largest picture.
  bool sized = width != 0 || height != 0;
  if (width < 0 || height < 0 || (sized && !wire::sizeOk(width, height))) {
    char text[96];
    std::snprintf(text, sizeof text, "a rendering of %dx%d is larger than any picture drawn", width, height);
    result.outcome = PictureOutcome::refused;
    result.why = text;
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
  // The helper's end is waited for under the deadline too: one that closes its output and lingers
  // held its worker for as long as it liked. Its process descriptor tells when it has ended (it
  // is the child of this process and not reaped yet, so the number is still its own).
  int ended = int(syscall(SYS_pidfd_open, pid, 0));
  fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
  fcntl(err, F_SETFL, fcntl(err, F_GETFL) | O_NONBLOCK);

  wire::Request request{wire::requestMagic, kind, uint32_t(width), uint32_t(height), uint32_t(bytes.size())};
  vector<uint8_t> out;
  out.resize(sizeof request + bytes.size(), uint8_t(0));
  std::memcpy(out.data(), &request, sizeof request);
  if (!bytes.empty())
    std::memcpy(out.data() + sizeof request, bytes.data(), bytes.size());
  size_t written = 0;
  // The answer: its header first, and only once the header says that the size asked for follows,
  // a buffer for the pixels (a size asked for is no promise that the helper draws it).
  wire::Answer answer{};
  size_t headerGot = 0;
  AnswerPixels pixels;
  size_t pixelsGot = 0;
  bool broken = false;  // no answer: a wrong magic, bytes past its end
  bool otherSize = false;
  RunCut cut = RunCut::none;
  string errorText;
  bool exited = false;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.deadlineMilliseconds);
  while (cut == RunCut::none && (sock >= 0 || err >= 0 || !exited)) {
    pollfd fds[4];
    nfds_t n = 0;
    if (sock >= 0)
      fds[n++] = pollfd{sock, short(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
    if (err >= 0)
      fds[n++] = pollfd{err, POLLIN, 0};
    if (ended >= 0 && !exited)
      fds[n++] = pollfd{ended, POLLIN, 0};
    if (drop >= 0)
      fds[n++] = pollfd{drop, POLLIN, 0};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      cut = RunCut::deadline;
      break;
    }
    // Without a process descriptor (an old kernel) the end is looked for now and then.
    bool looking = ended < 0 && !exited && sock < 0 && err < 0;
    int ready = poll(fds, n, looking && left.count() > 10 ? 10 : int(left.count()));
    if (ready < 0 && errno != EINTR) {
      cut = RunCut::failed;
      result.why = string("poll: ") + std::strerror(errno);
      break;
    }
    if (looking && waitpid(pid, &status, WNOHANG) == pid)
      exited = true;
    if (ready <= 0)
      continue;
    for (nfds_t i = 0; i < n && cut == RunCut::none; ++i) {
      short events = fds[i].revents;
      if (!events)
        continue;
      if (fds[i].fd == drop) {
        cut = RunCut::dropped;
      } else if (fds[i].fd == ended) {
        int got;
        while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        // Reaped here, or by nobody (an error: nothing is left to wait for).
        if (got != 0)
          exited = true;
      } else if (fds[i].fd == err) {
        char text[1024];
        ssize_t r = read(err, text, sizeof text);
        if (r > 0) {
          if (errorText.size() < keptErrorBytes)
            errorText.append(text, unsigned(r));
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(err);
        }
      } else {
        if ((events & POLLOUT) && written < out.size()) {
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
        if (!(events & (POLLIN | POLLHUP | POLLERR)))
          continue;
        uint8_t spill[4096];
        uint8_t* into = spill;
        size_t room = sizeof spill;
        if (headerGot < sizeof answer) {
          into = reinterpret_cast<uint8_t*>(&answer) + headerGot;
          room = sizeof answer - headerGot;
        } else if (pixelsGot < pixels.size) {
          into = pixels.data + pixelsGot;
          room = pixels.size - pixelsGot;
        }
        ssize_t r = recv(sock, into, room, 0);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
          closeFd(sock);
          continue;
        }
        if (r < 0)
          continue;
        if (into == spill) {
          // Past the end of the answer: what came before is no answer either.
          broken = true;
          closeFd(sock);
          continue;
        }
        if (headerGot < sizeof answer) {
          headerGot += size_t(r);
          if (headerGot < sizeof answer)
            continue;
          if (answer.magic != wire::answerMagic) {
            broken = true;
            closeFd(sock);
          } else if (answer.status == wire::drawn && sized) {
            if (answer.width != uint32_t(width) || answer.height != uint32_t(height)) {
              otherSize = true;
              closeFd(sock);
            } else if (!pixels.allocate(width, height)) {
              cut = RunCut::noMemory;
            }
          }
        } else {
          pixelsGot += size_t(r);
        }
      }
    }
  }
  closeFd(sock);
  closeFd(err);
  if (!exited) {
    // Cut short (dropped, at the deadline, out of memory) or ended by itself and not yet seen:
    // either way it is reaped here, and a process not yet reaped is still this one's child.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  closeFd(ended);
  char limitText[96];
  switch (cut) {
    case RunCut::none:
      break;
    case RunCut::dropped:
      result.outcome = PictureOutcome::dropped;
      result.why = "no longer wanted";
      return result;
    case RunCut::deadline:
      result.outcome = PictureOutcome::deadline;
      std::snprintf(limitText, sizeof limitText, "still running at its deadline of %u ms",
                    limits.deadlineMilliseconds);
      result.why = limitText;
      return result;
    case RunCut::noMemory:
      result.outcome = PictureOutcome::memoryLimit;
      result.why = "no memory for the drawn picture";
      return result;
    case RunCut::failed:
      result.outcome = PictureOutcome::crashed;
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
      result.why = signalText(sig) + helperWords(errorText);
    }
    return result;
  }
  if (headerGot < sizeof answer || broken) {
    result.outcome = PictureOutcome::crashed;
    result.why = "the picture helper gave no answer" + helperWords(errorText);
    return result;
  }
  result.ownWidth = answer.ownWidth;
  result.ownHeight = answer.ownHeight;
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
  if (!sized) {
    result.outcome = PictureOutcome::drawn;
    return result;
  }
  if (otherSize || pixelsGot != pixels.size) {
    result.outcome = PictureOutcome::crashed;
    result.why = "the picture helper broke off its answer";
    return result;
  }
  result.surface = pixels.surface(width, height);
  if (!result.surface) {
    result.outcome = PictureOutcome::memoryLimit;
    result.why = "no memory for the drawn picture";
    return result;
  }
  result.outcome = PictureOutcome::drawn;
  return result;
}
