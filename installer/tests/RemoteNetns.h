// Two network namespaces joined by a veth pair for the remote installation's protocol tests: the
// test process moves into the first (end "zr0"), the test installation server (Python) runs in
// the second (end "zr1"). Nothing of the host's network is visible to the code under test.
#pragma once

#include "ShellQuote.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace remotetest {

// One line of the server's traffic log (JSON objects with flat fields).
struct Traffic {
  std::string dir, tag, src, dst, note;
  long seq = -1, ack = -1, len = -1;
};

inline std::string jsonField(const std::string& line, const char* key) {
  std::string k = std::string("\"") + key + "\": ";
  size_t at = line.find(k);
  if (at == std::string::npos)
    return "";
  at += k.size();
  if (line[at] == '"') {
    size_t end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  size_t end = line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

inline int run(const std::string& command) {
  return system((command + " >/dev/null 2>&1").c_str());
}

// Moves the process into a private network namespace; with `pair`, gives it a veth pair "zr0"
// and "zr9" of its own. False with a reason when namespaces or the ip tool are refused here.
inline bool privateNetwork(std::string& why, bool pair) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare(CLONE_NEWNET): ") + strerror(errno);
    return false;
  }
  if (pair && run("ip link add zr0 type veth peer name zr9") != 0) {
    why = "ip link add ... type veth failed";
    return false;
  }
  return true;
}

class ServerNamespace {
 public:
  ServerNamespace() {
    char pattern[] = "/tmp/zorv-remote-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~ServerNamespace() {
    stop();
    run("rm -rf " + testshell::quote(dir));
  }
  ServerNamespace(const ServerNamespace&) = delete;
  ServerNamespace& operator=(const ServerNamespace&) = delete;

  std::string path(const std::string& name) const { return dir + "/" + name; }
  void writeFile(const std::string& name, const std::string& data) const {
    std::ofstream(path(name), std::ios::binary) << data;
  }

  enum Start { started, refused, failed };

  // Moves this process into a fresh namespace joined to the server's; `refused` where this
  // machine allows no network namespaces, `failed` when the server did not start.
  Start start(const std::vector<std::string>& options, std::string& why) {
    if (!privateNetwork(why, false))
      return refused;
    int toParent[2], toChild[2];
    if (pipe(toParent) != 0 || pipe(toChild) != 0) {
      why = "pipe";
      return failed;
    }
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args = {python,
                                     "-B",
                                     std::string(ZORV_SOURCE_DIR) + "/tools/installserver",
                                     "--device",
                                     "zr1",
                                     "--traffic-log",
                                     path("traffic.jsonl"),
                                     "--ready-file",
                                     path("ready.json")};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      // A test process that dies must not leave its server running.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      char go;
      bool ok = unshare(CLONE_NEWNET) == 0;
      (void)!write(toParent[1], ok ? "y" : "n", 1);
      if (!ok || read(toChild[0], &go, 1) != 1 || go != 'y' || run("ip link set zr1 up") != 0 ||
          run("ip link set lo up") != 0)
        _exit(3);
      std::vector<char*> argv;
      for (std::string& a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(toParent[1]);
    close(toChild[0]);
    char answer = 'n';
    bool ok = read(toParent[0], &answer, 1) == 1 && answer == 'y' &&
              run("ip link add zr0 type veth peer name zr1 netns " + std::to_string(pid_)) == 0;
    (void)!write(toChild[1], ok ? "y" : "n", 1);
    close(toParent[0]);
    close(toChild[1]);
    if (!ok) {
      why = "could not join the namespaces with a veth pair";
      return refused;
    }
    // Python starts slowly on a loaded machine: wait for its ready file, not for a time. Then for
    // both ends of the pair to carry frames: a veth end drops what it is given until the kernel
    // has taken note of its carrier, a moment after the installer's end comes up (longer on a
    // loaded machine), and a lost first answer followed by a forged one read as a fault of the
    // installer. Bringing the installer's end up first changes nothing for it: it sets the same
    // flags itself.
    bool serving = false;
    for (int i = 0; i < 600; ++i) {
      if (!serving && access(path("ready.json").c_str(), F_OK) == 0) {
        serving = true;
        run("ip link set zr0 up");
      }
      if (serving && linkUp("") && linkUp("nsenter --net=/proc/" + std::to_string(pid_) + "/ns/net "))
        return started;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "the installation server ended before it was ready";
        return failed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    why = serving ? "the link to the installation server did not come up"
                  : "the installation server did not get ready";
    return failed;
  }

  // Whether the end of the pair in the namespace that `prefix` runs the ip tool in (ours when
  // empty) is up and passes frames: its state is up and its queue no longer the one that drops.
  static bool linkUp(const std::string& prefix) {
    return run(prefix + "ip -o link show up | grep 'zr[01][@:]' | grep 'state UP' | grep -qv 'qdisc noop'") ==
           0;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  // The server's process (stopped and continued by tests that stall it).
  pid_t pid() const { return pid_; }

  std::vector<Traffic> traffic() const {
    std::vector<Traffic> out;
    std::ifstream in(path("traffic.jsonl"));
    for (std::string line; std::getline(in, line);) {
      Traffic t;
      t.dir = jsonField(line, "dir");
      t.tag = jsonField(line, "tag");
      t.src = jsonField(line, "src");
      t.dst = jsonField(line, "dst");
      t.note = jsonField(line, "note");
      std::string n;
      if (!(n = jsonField(line, "seq")).empty())
        t.seq = std::stol(n);
      if (!(n = jsonField(line, "ack")).empty())
        t.ack = std::stol(n);
      if (!(n = jsonField(line, "len")).empty())
        t.len = std::stol(n);
      out.push_back(t);
    }
    return out;
  }

  std::string dir;

 private:
  pid_t pid_ = -1;
};

}  // namespace remotetest
