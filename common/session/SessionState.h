// The states a session reports to its owner, with the texts that go with them.
#pragma once

#include <cstdint>

enum class SessionState : uint32_t {
  Disconnected = 0,     // "disconnected", or the text of the failure
  Connecting = 1,       // "connecting", then "getting stuff"
  Connected = 2,        // "connected"
  LoginFailed = 3,      // "login failed: " and the server's error text
  VersionMismatch = 4,  // the server's version text
};
