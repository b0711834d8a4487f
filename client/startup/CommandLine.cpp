// The start options and "--connect" of the zorv program.
#include "client/startup/CommandLine.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Text.h"

bool hasOption(vector<string> const& args, char const* option) {
  for (string const& a : args) {
    if (a == option)
      return true;
  }
  return false;
}

StartOptions readStartOptions(vector<string> const& args) {
  StartOptions o;
  o.finishUpdate = hasOption(args, "--finish-update");
  o.connect = hasOption(args, "--connect");
  if (hasOption(args, "--crashed"))
    o.path = StartPath::crash;
  else if (hasOption(args, "--do-update"))
    o.path = StartPath::doUpdate;
  else if (!o.connect && (hasOption(args, "--stop-server") || hasOption(args, "--server")))
    o.path = StartPath::quickExit;
  return o;
}

namespace {

// At most this many arguments after "--connect" are looked at (the option itself made the
// ninth); only the first three carry meaning.
constexpr unsigned connectTokenLimit = 8;
// Each text is kept to this many bytes, as a fixed field of the server entry would hold.
constexpr unsigned connectTextLimit = 127;

bool resolveWithSystem(string const& name, string& dotted) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
    return false;
  uint32_t address = reinterpret_cast<sockaddr_in const*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  dotted = inetToString(address);
  return true;
}

// The environment's password is taken once and removed, so that programs this one starts do
// not inherit it by accident; a terminal asks without echoing.
bool passwordFromSystem(string& password) {
  if (char* env = std::getenv("ZORV_PASSWORD")) {
    password = string(env);
    // Unsetting only drops the pointer: the bytes stayed in the environment block, which
    // /proc/<pid>/environ shows for the whole run.
    explicit_bzero(env, std::strlen(env));
    unsetenv("ZORV_PASSWORD");
    return true;
  }
  if (!isatty(STDIN_FILENO))
    return false;
  std::fputs("password: ", stderr);
  std::fflush(stderr);
  termios old{};
  bool quiet = tcgetattr(STDIN_FILENO, &old) == 0;
  if (quiet) {
    termios silent = old;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  char line[1024];
  bool got = std::fgets(line, sizeof line, stdin) != nullptr;
  if (quiet)
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  std::fputs("\n", stderr);
  if (!got)
    return false;
  size_t n = std::strcspn(line, "\r\n");
  password = string(line, unsigned(n));
  std::memset(line, 0, sizeof line);
  return true;
}

}  // namespace

bool readPort(string const& text, uint16_t& port) {
  if (text.empty() || text.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value < 1 || value > 65535)
    return false;
  port = uint16_t(value);
  return true;
}

ConnectSources systemConnectSources() {
  return ConnectSources{resolveWithSystem, passwordFromSystem};
}

bool readConnectRequest(vector<string> const& args, ConnectSources const& sources, ConnectRequest& request,
                        vector<string>& log) {
  request = ConnectRequest{};
  unsigned at = 0;
  while (at < args.size() && args[at] != "--connect")
    ++at;
  if (at == args.size())
    return false;
  // "--secure" and "--zorv" may stand anywhere; every other argument after the option is a
  // token in order, the two-quote token standing for an empty text.
  vector<string> tokens;
  for (unsigned i = at + 1; i < args.size(); ++i) {
    string const& a = args[i];
    if (a == "--zorv")
      continue;
    if (a == "--secure") {
      request.secure = true;
      continue;
    }
    if (a == "--finish-update")
      continue;
    if (tokens.size() == connectTokenLimit)
      continue;
    string t = a == "\"\"" ? string() : a;
    if (t.size() > connectTextLimit)
      t.resize(connectTextLimit);
    tokens.push_back(t);
  }
  for (unsigned i = 0; i < at; ++i) {
    if (args[i] == "--secure")
      request.secure = true;
  }
  string address = tokens.size() > 0 ? tokens[0] : string();
  request.user = tokens.size() > 1 ? tokens[1] : string();
  log.push_back("addr: " + address);
  unsigned colon = address.find(':');
  if (colon != string::npos) {
    string portText = address.substr(colon + 1);
    if (!readPort(portText, request.port)) {
      log.push_back("invalid port: " + portText);
      return false;
    }
    address.resize(colon);
  }
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
    request.address = inetToString(parsed.s_addr);
  } else if (address.empty() || !sources.resolve || !sources.resolve(address, request.address)) {
    // A name that does not resolve used to become the broadcast address, and the client tried
    // to log in there without a word.
    log.push_back("cannot resolve: \"" + address + "\", no server preferred");
    return false;
  }
  if (tokens.size() > 2) {
    request.password = tokens[2];
    log.push_back(
        "warning: a password on the command line can be read by other users; set ZORV_PASSWORD instead");
  } else if (sources.password) {
    string password;
    if (sources.password(password))
      request.password = password;
  }
  char port[8];
  std::snprintf(port, sizeof port, "%u", unsigned(request.port));
  log.push_back("prefer: " + request.user + "@" + request.address + ":" + port);
  return true;
}
