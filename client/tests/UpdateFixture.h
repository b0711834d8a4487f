// Packages for the update tests made by the outside tools a vendor would use: the files and
// their MANIFEST written by `sha256sum`, the archive by GNU tar, the detached signature by the
// `openssl` command with throwaway RSA keys made once per test program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/tests/TempDir.h"

namespace update_testing {

inline int run(std::string const& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string slurp(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(std::string const& path, std::string const& bytes) {
  std::string dir = path.substr(0, path.rfind('/'));
  run("mkdir -p '" + dir + "'");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool present(std::string const& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

inline std::string makeTempDir(char const* stem) {
  std::string pattern = std::string("/tmp/") + stem + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data()))
    return {};
  return name.data();
}

// Two throwaway RSA keys (the trusted one and a stranger's), made once and shared; their
// directory goes at the program's end (it used to stay in /tmp after every run).
struct Keys {
  TempDir dir{"update-keys"};
  std::string privateKey = dir.file("signer.pem"), publicKey = dir.file("signer.pub.pem"),
              otherPrivateKey = dir.file("other.pem");
  static Keys const& get() {
    static Keys const keys;
    return keys;
  }

 private:
  Keys() {
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + privateKey + " 2>/dev/null");
    run("openssl pkey -in " + privateKey + " -pubout -out " + publicKey + " 2>/dev/null");
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + otherPrivateKey +
        " 2>/dev/null");
  }
};

// Writes the files under work/pkg and their MANIFEST, made by sha256sum over `manifestNames`
// (all files when empty) and ended by the line "VERSION <version>" (none for an empty version).
inline void writePackageFiles(std::string const& work, std::map<std::string, std::string> const& files,
                              std::vector<std::string> manifestNames = {},
                              std::string const& version = "6.44") {
  std::string pkg = work + "/pkg";
  run("rm -rf '" + pkg + "'");
  run("mkdir -p '" + pkg + "'");
  for (auto const& f : files)
    spit(pkg + "/" + f.first, f.second);
  if (manifestNames.empty()) {
    for (auto const& f : files)
      manifestNames.push_back(f.first);
  }
  std::string names;
  for (auto const& n : manifestNames)
    names += " '" + n + "'";
  ASSERT_EQ(run("cd '" + pkg + "' && sha256sum" + names + " > MANIFEST"), 0);
  if (!version.empty()) {
    ASSERT_EQ(run("echo 'VERSION " + version + "' >> '" + pkg + "/MANIFEST'"), 0);
  }
}

// Packs everything in work/pkg into archive with GNU tar (members: `members`, all of the
// folder when empty) and signs it with key into archive + ".sig".
inline void packAndSign(std::string const& work, std::string const& archive, std::string const& key,
                        std::string const& members = ".") {
  run("mkdir -p '" + archive.substr(0, archive.rfind('/')) + "'");
  ASSERT_EQ(run("tar -czf '" + archive + "' -C '" + work + "/pkg' " + members + " 2>/dev/null"), 0);
  ASSERT_EQ(run("openssl dgst -sha256 -sign " + key + " -out '" + archive + ".sig' '" + archive + "'"), 0);
}

// tools/updateserver serving root on a free loopback port, with a fault or none; stopped by the
// destructor. Its output comes through a pipe: the first line says that it listens.
class UpdateServer {
 public:
  UpdateServer(std::string const& root, std::string const& fault) {
    std::string ready = root + "/../updateserver.ready";
    unlink(ready.c_str());
    std::string script = std::string(ZORV_SOURCE_DIR) + "/tools/updateserver/updateserver.py";
    std::vector<std::string> words = {"python3", "-B", script, "--root", root, "--ready-file", ready};
    if (!fault.empty()) {
      words.push_back("--fault");
      words.push_back(fault);
    }
    std::vector<char*> argv;
    for (auto& w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
    // Blocks until the server has written its first line (or ended).
    std::string first;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n')
      first += c;
    std::string json = slurp(ready);
    size_t colon = json.find(':');
    if (colon != std::string::npos)
      port_ = std::atoi(json.c_str() + colon + 1);
  }
  ~UpdateServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
      close(output_);
  }
  int port() const { return port_; }
  // The request lines written so far (the server writes each before it closes the connection).
  std::string log() {
    fcntl(output_, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_, buffer, sizeof buffer)) > 0)
      log_.append(buffer, size_t(n));
    return log_;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int output_ = -1;
  std::string log_;
};

}  // namespace update_testing
