// For death tests: makes a fatal stop visible on stderr as "fatalMessage=<text>\n" before the
// process dies of SIGABRT, so a test can match the text. Call it inside the dying statement.
#pragma once

#include <unistd.h>
#include <csignal>
#include <cstring>

#include "runtime/Fatal.h"

inline void reportFatalMessageOnAbort() {
  struct sigaction action {};
  action.sa_handler = [](int) {
    char const* text = fatalMessage;
    char const prefix[] = "fatalMessage=";
    ssize_t ignored = ::write(2, prefix, sizeof prefix - 1);
    if (text)
      ignored = ::write(2, text, std::strlen(text));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
  };
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
}
