// A stand-in for the picture helper in the drawing tests: a Python script put in the helper's
// place (replacePictureHelper) that answers as a test needs, waits for the test's word before it
// answers a rendering, lingers or announces a size it was not asked for, and writes down each run.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawingTesting.h"
#include "drawing/PictureJobs.h"
#include "drawing/PictureProcess.h"

namespace picture_testing {

// The script in the helper's place. Each run appends "run PID WIDTH HEIGHT" to the folder's
// `runs`; a rendering (a size asked for) in mode "slow" waits until the file `open` is there; the
// modes "say-..." write their words to standard error and exit unanswered (say-signal ends by
// SIGSEGV). A picture that holds "mode=NAME" takes that mode instead of the script's.
inline char const fakeHelperScript[] = R"py(#!/usr/bin/python3
import os, re, struct, sys, time
FOLDER = "@FOLDER@"
MODE = "@MODE@"

def read(n):
    data = b""
    while len(data) < n:
        part = os.read(0, n - len(data))
        if not part:
            sys.exit(3)
        data += part
    return data

def write(data):
    view = memoryview(data)
    while len(view):
        view = view[os.write(1, view):]

def answer(status, width, height, own=100.0, pixels=True):
    write(struct.pack("=IIddII", 0x5A504941, status, own, own, width, height))
    if pixels and width and height:
        write(b"\x00\x00\xff\xff" * (width * height))

def linger():
    for fd in (0, 1, 2):
        os.close(fd)
    time.sleep(30)
    sys.exit(0)

magic, kind, width, height, length = struct.unpack("=5I", read(20))
named = re.search(rb"mode=([a-z-]+)", read(length))
if named:
    MODE = named.group(1).decode()
with open(os.path.join(FOLDER, "runs"), "a") as log:
    log.write("run %d %d %d\n" % (os.getpid(), width, height))
sized = width > 0
if MODE == "slow" and sized:
    waited = 0
    while not os.path.exists(os.path.join(FOLDER, "open")) and waited < 12000:
        time.sleep(0.01)
        waited += 1
WORDS = {
    "say-refused": b"zorv-picture: no seccomp filter: Operation not permitted\nzorv-picture: more\n",
    "say-controls": b"\x1b]0;owned\x07 refused\tfilter  \r\nrest\n",
    "say-long": ("\u00e9" * 400 + "\n").encode(),
    "say-nothing": b"",
    "say-signal": b"zorv-picture: broken here\n",
}
if MODE in WORDS:
    os.write(2, WORDS[MODE])
    if MODE == "say-signal":
        os.kill(os.getpid(), 11)
    sys.exit(2)
if MODE == "silent" or MODE == "linger-silent":
    if MODE == "linger-silent":
        linger()
    sys.exit(0)
if MODE == "refuse":
    answer(2, 0, 0, own=40000.0)
elif MODE == "other-size" and sized:
    answer(0, 32768, 32768, pixels=False)
else:
    answer(0, width, height)
if MODE == "linger-size" or (MODE == "linger-rendering" and sized):
    linger()
)py";

// The stand-in for the life of a test: its runs, the word that lets slow renderings answer.
class FakeHelper {
 public:
  explicit FakeHelper(std::string const& mode) {
    std::string script = fakeHelperScript;
    for (auto [key, value] : {std::pair<std::string, std::string>{"@FOLDER@", dir_ / ""},
                              std::pair<std::string, std::string>{"@MODE@", mode}}) {
      script.replace(script.find(key), key.size(), value);
    }
    testing_files::writeFile(dir_ / "helper", script);
    ::chmod((dir_ / "helper").c_str(), 0700);
    testing_files::writeFile(dir_ / "runs", "");
    replacePictureHelper(dir_.z("helper"));
  }
  ~FakeHelper() {
    // Nothing waits for the word any longer, whatever the row left behind.
    open();
    settlePictures();
    replacePictureHelper(string());
  }

  void open() { testing_files::writeFile(dir_ / "open", ""); }

  struct Run {
    int pid;
    int width;
    int height;
  };
  std::vector<Run> runs() const {
    std::vector<Run> out;
    std::istringstream in(testing_files::readFile(dir_ / "runs"));
    std::string word;
    Run r{};
    while (in >> word >> r.pid >> r.width >> r.height)
      out.push_back(r);
    return out;
  }
  // The renderings run so far (size requests left out).
  std::vector<Run> renderings() const {
    std::vector<Run> out;
    for (Run const& r : runs()) {
      if (r.width > 0)
        out.push_back(r);
    }
    return out;
  }
  // The pid of the rendering of the size, once it runs; 0 before.
  int runningAt(int width, int height) const {
    for (Run const& r : runs()) {
      if (r.width == width && r.height == height)
        return r.pid;
    }
    return 0;
  }
  std::string file(std::string const& name, std::string const& bytes) const {
    testing_files::writeFile(dir_ / name, bytes);
    return dir_ / name;
  }

 private:
  drawing_testing::ScratchDir dir_;
};

// Gone and reaped: a zombie still answers.
inline bool reaped(int pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A deadline of the helper's runs for one test, the earlier one restored afterwards.
class PictureDeadline {
 public:
  explicit PictureDeadline(unsigned deadlineMilliseconds) : old_(pictureLimits()) {
    PictureLimits limits = old_;
    limits.deadlineMilliseconds = deadlineMilliseconds;
    setPictureLimits(limits);
  }
  ~PictureDeadline() { setPictureLimits(old_); }

 private:
  PictureLimits old_;
};

inline std::string const smallSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
    "<rect width=\"100\" height=\"100\" fill=\"#ff0000\"/></svg>";

}  // namespace picture_testing
