// A scratch directory per test, removed with everything in it afterwards, and small helpers to
// make and read files and to run shell commands (GNU tar, gzip, Python) as references.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/String.h"
#include "runtime/tests/ShellWord.h"

namespace testing_files {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/zorv-files-test-XXXXXX";
    char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchDir() {
    std::error_code ec;
    // Permissions taken away by a test must not keep the tree.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(ScratchDir const&) = delete;
  ScratchDir& operator=(ScratchDir const&) = delete;

  // The directory with a trailing "/", then the relative name.
  std::string operator/(std::string const& name) const { return path_ + "/" + name; }
  std::string dir() const { return path_ + "/"; }
  string zdir() const { return string(dir().c_str()); }
  string z(std::string const& name) const { return string((*this / name).c_str()); }

 private:
  std::string path_;
};

// Points the temporary directory at a scratch directory for one test.
class TempRoot {
 public:
  TempRoot() {
    for (char const* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      char const* v = std::getenv(name);
      saved_[name == std::string("TMPDIR")] = v ? v : "";
      had_[name == std::string("TMPDIR")] = v != nullptr;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", base.dir().c_str(), 1);
  }
  ~TempRoot() {
    if (had_[0])
      ::setenv("XDG_RUNTIME_DIR", saved_[0].c_str(), 1);
    if (had_[1])
      ::setenv("TMPDIR", saved_[1].c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  std::string root() const { return base / ("zorv-" + std::to_string(::getuid())) + "/"; }

  ScratchDir base;

 private:
  std::string saved_[2];
  bool had_[2] = {false, false};
};

inline void writeFile(std::string const& path, std::string const& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline bool exists(std::string const& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Bytes of a given length in a pattern that compresses poorly.
inline std::string patternBytes(size_t n, unsigned seed = 1) {
  std::string out(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = char(x >> 16);
  }
  return out;
}

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command, its standard error joined to its output.
inline CommandResult runCommand(std::string const& command) {
  CommandResult r;
  std::string full = command + " 2>&1";
  if (FILE* pipe = ::popen(full.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      r.output.append(buffer, n);
    int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return r;
}

inline std::string shellQuoted(std::string const& s) {
  return testing_shell::shellWord(s);
}

}  // namespace testing_files
