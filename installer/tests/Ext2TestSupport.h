// Shared by the ext2 tests: private temporary directories, running e2fsprogs and reading
// their output, and driving a formatter to its end.
#pragma once

#include "ShellQuote.h"
#include "installer/ext2/Ext2Formatter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ext2test {

// A directory of its own below $TMPDIR, else /dev/shm, else /tmp; removed with everything in it.
// Memory-backed space is preferred: the formatter syncs every 16 blocks, which on a busy disk
// costs far more than the format itself.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    if (!base || !*base)
      base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/ext2test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()))
      path_ = buffer.data();
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] bool ok() const { return !path_.empty(); }
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

using testshell::quote;

inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// e2fsprogs live in sbin, which a plain user's PATH may lack.
inline std::string tool(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    std::string path = std::string(dir) + name;
    if (access(path.c_str(), X_OK) == 0)
      return path;
  }
  return name;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    result.push_back(line);
  return result;
}

// e2fsck -fn on a sound file system prints its banner, the five passes and the summary; any
// other line is a problem it found.
inline std::vector<std::string> fsckProblems(const std::string& output) {
  std::vector<std::string> problems;
  for (const std::string& line : lines(output)) {
    if (line.empty() || line.rfind("e2fsck ", 0) == 0 || line.rfind("Pass ", 0) == 0)
      continue;
    if (line.find(" files (") != std::string::npos && line.find(" blocks") != std::string::npos)
      continue;
    problems.push_back(line);
  }
  return problems;
}

// "Key:   value" lines of dumpe2fs -h.
inline std::map<std::string, std::string> dumpFields(const std::string& output) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : lines(output)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    size_t value = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

// e2fsck -fn over an image; options (such as "-B 4096 -b 32768") go before the file.
inline CommandResult fsck(const std::string& image, const std::string& options = "") {
  return run(tool("e2fsck") + " -fn " + (options.empty() ? "" : options + " ") + quote(image));
}

// Success when e2fsck -fn exits 0 and reports no problem; else what it printed.
inline ::testing::AssertionResult fsckClean(const std::string& image, const std::string& options = "") {
  CommandResult r = fsck(image, options);
  if (r.exitCode != 0)
    return ::testing::AssertionFailure() << "e2fsck exited " << r.exitCode << "\n" << r.output;
  if (!fsckProblems(r.output).empty())
    return ::testing::AssertionFailure() << "e2fsck found problems\n" << r.output;
  return ::testing::AssertionSuccess();
}

// The superblock's fields as dumpe2fs -h shows them.
inline std::map<std::string, std::string> superblockFields(const std::string& image) {
  return dumpFields(run(tool("dumpe2fs") + " -h " + quote(image)).output);
}

// Steps a formatter until it answers 101 or -1 (or runs far past its block count) and gives
// every answer.
inline std::vector<int> drive(Ext2Formatter& formatter) {
  std::vector<int> answers;
  uint64_t limit = uint64_t(formatter.geometry().usedBlocks) + 10;
  while (answers.size() < limit) {
    int answer = formatter.step();
    answers.push_back(answer);
    if (answer == 101 || answer == -1)
      break;
  }
  return answers;
}

// Creates (or truncates) a sparse file of size bytes and formats it; true when it reached 101.
inline bool formatFile(const std::string& path, uint64_t size, bool journal, const char* label = "system",
                       uint8_t* uuidOut = nullptr) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
    return false;
  Ext2Formatter formatter(fd, size, label, 0, journal);
  std::vector<int> answers = drive(formatter);
  if (uuidOut)
    memcpy(uuidOut, formatter.uuid(), 16);
  return !answers.empty() && answers.back() == 101;
}

}  // namespace ext2test
