// A helper program run by a test: started with its standard output on a pipe that a reader
// thread drains (so a chatty program never blocks), lines looked up by a marker (servers print
// their ports), ended with SIGTERM when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_transport {

class ChildProcess {
 public:
  // argv[0] is looked up in PATH; its standard input is /dev/null.
  explicit ChildProcess(std::vector<std::string> const& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      int devnull = open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
      std::vector<char*> args;
      for (auto const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    int fd = out[0];
    reader_ = std::thread([this, fd] {
      char chunk[4096];
      ssize_t n;
      while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        std::lock_guard lock(mutex_);
        if (text_.size() < (1u << 20))
          text_.append(chunk, size_t(n));
        changed_.notify_all();
      }
      close(fd);
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (reader_.joinable())
      reader_.join();
  }
  ChildProcess(ChildProcess const&) = delete;
  ChildProcess& operator=(ChildProcess const&) = delete;

  // The first line of its output that contains `marker` (without the newline); empty when the
  // program ends first or `boundSeconds` pass (a guard against hangs, not a timing).
  std::string lineWith(std::string const& marker, int boundSeconds = 60) {
    std::unique_lock lock(mutex_);
    std::string line;
    auto found = [&] {
      size_t at = text_.find(marker);
      if (at == std::string::npos)
        return false;
      size_t start = text_.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      size_t end = text_.find('\n', at);
      if (end == std::string::npos)
        return false;
      line = text_.substr(start, end - start);
      return true;
    };
    changed_.wait_for(lock, std::chrono::seconds(boundSeconds), [&] { return found() || ended_; });
    return line;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool ended_ = false;
};

}  // namespace testing_transport
