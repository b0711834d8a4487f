// Small text helpers the common tests share: the runtime's string as a std::string, for
// comparisons and failure messages, bytes as lower-case hex (the test server's control requests
// carry file data so), a dotted IPv4 text as its address in network byte order, and
// counting the lines (traffic log records) that hold every one of some texts.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/String.h"

namespace testing_text {

inline std::string str(string const& s) {
  return std::string(s.data(), s.size());
}

inline std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The test text must be a valid address: a typo fails the test rather than giving 0.
inline uint32_t ip(char const* dotted) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
  return a.s_addr;
}

inline int countContaining(std::vector<std::string> const& lines, std::vector<std::string> const& texts) {
  int n = 0;
  for (auto const& line : lines) {
    bool all = true;
    for (auto const& t : texts)
      all = all && line.find(t) != std::string::npos;
    n += all;
  }
  return n;
}

}  // namespace testing_text
