// The zorv program's command line: which of its start paths runs (crash report, the two halves
// of a self-update, the normal start, the quick exits) and the server named after "--connect".
// Options are whole arguments: a user name or password that happens to contain "--do-update"
// must never start the update path, which replaces the program's files.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

enum class StartPath {
  crash,      // "--crashed": the crash report window
  doUpdate,   // "--do-update": the downloaded copy installs itself
  normal,     // the main window
  quickExit,  // "--stop-server" or "--server" without "--connect"
};

struct StartOptions {
  StartPath path = StartPath::normal;
  bool finishUpdate = false;  // "--finish-update": remove the staging folder first
  bool connect = false;       // "--connect" is present
};

// A port text, as "--connect" and the settings file take it: decimal digits only, 1 to 65535.
bool readPort(string const& text, uint16_t& port);

// True when one argument equals the option exactly.
bool hasOption(vector<string> const& args, char const* option);

// The path the arguments (without the program name) choose: "--crashed" before "--do-update",
// then the normal start with or without "--connect"; "--stop-server" and "--server" end the
// process only when "--connect" is absent.
StartOptions readStartOptions(vector<string> const& args);

// The preferred server of "--connect ADDRESS[:PORT] [USER [PASSWORD]]", with "--secure" and
// "--zorv" anywhere among the arguments after it.
struct ConnectRequest {
  string address;  // dotted quad
  uint16_t port = 8291;
  string user;
  string password;
  bool secure = false;
};

// How "--connect" finds what it needs from outside the argument list, replaceable by tests:
// name resolution (found: the first IPv4 address in dotted form) and the password when no
// argument gives one.
struct ConnectSources {
  // A host name to its first IPv4 address; false when it has none.
  function<bool(string const& name, string& dotted)> resolve;
  // The password read from the environment variable ZORV_PASSWORD (which is then cleared) or,
  // on a terminal, asked for; false when neither gives one.
  function<bool(string& password)> password;
};

// The real sources: getaddrinfo, and ZORV_PASSWORD or a prompt on the terminal without echo.
ConnectSources systemConnectSources();

// Reads the server from the arguments following "--connect". Writes the log lines ("addr: ",
// "invalid port: ", "prefer: ", and the warnings for a refused host name or a password given
// on the command line, which other local users can read) to `log`. False when no preferred
// server results (no "--connect", a bad port, a name that does not resolve).
[[nodiscard]] bool readConnectRequest(vector<string> const& args, ConnectSources const& sources,
                                      ConnectRequest& request, vector<string>& log);
