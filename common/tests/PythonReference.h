// Runs the Python reference script of the convertor tests over a list of requests and answers
// its lines, one per request; an empty list when python3 cannot be run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/tests/ShellWord.h"

inline std::vector<std::string> askPython(std::vector<std::string> const& requests) {
  char path[] = "/tmp/zorv-convert-reference-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return {};
  std::string input;
  for (auto const& r : requests)
    input += r + "\n";
  bool written = write(fd, input.data(), input.size()) == ssize_t(input.size());
  close(fd);
  std::vector<std::string> lines;
  if (written) {
    std::string command = "python3 " +
                          testing_shell::shellWord(std::string(ZORV_TEST_DATA) + "/convert_reference.py") +
                          " < " + testing_shell::shellWord(path);
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
          line.pop_back();
        lines.push_back(line);
      }
      pclose(pipe);
    }
  }
  unlink(path);
  return lines;
}
