// A private temporary directory ("zorv-<tag>-XXXXXX" under $TMPDIR, else /tmp) removed with
// everything in it when the object goes: the scratch space of tests, fuzzers and benchmarks,
// which must leave nothing behind on a shared machine. A directory a whole program uses is a
// function-local static, so that it goes at the program's normal end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

class TempDir {
 public:
  explicit TempDir(char const* tag = "files") {
    char const* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorv-" + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    char* made = mkdtemp(buf.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    if (path_.empty())
      return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  // Empty when the directory could not be made.
  std::string const& path() const { return path_; }
  std::string file(char const* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
