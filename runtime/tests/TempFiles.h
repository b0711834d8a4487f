// The temporary directory of the file tests (TempDir.h) and whole-file helpers that go through the
// C++ library rather than the streams under test.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/tests/TempDir.h"

inline std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
