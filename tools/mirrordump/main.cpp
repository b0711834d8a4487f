// mirrordump: logs in to a monitoring server, mirrors the object lists named on the command line
// (every list by default), prints each object with its field names and values, and then every
// change the server announces, until interrupted or, with --once, right after the first dump.
// The server and the account come from the environment, the password never from the command
// line (where other users of the machine could read it).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ListPrinter.h"
#include "base/BaseContext.h"
#include "base/HandleManager.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "platform/Loop.h"
#include "platform/WinUser.h"
#include "runtime/Ostream.h"

namespace {

// Mirrors the chosen lists inside one event loop. main reads the options and environment, connects
// a Dump and turns the loop until a quit code is posted. When the session reports that it is
// connected, Dump looks up the lists in the root mirror, gives each a mirror and a printer, and
// leaves it to the refresher to call back for the first dump and to pass changes to the printers.
// Once the loop runs, failures, signals and --once all end it through PostQuitMessage, whose code
// becomes the exit status, except that 130 becomes 0.
char const usage[] =
    "usage: mirrordump [--plain | --tls] [--once] [--summary] [LIST...]\n"
    "  LIST      a type name (\"Device\", \"Device Type\" or \"DeviceType\") or a list id;\n"
    "            every list of the server when none is given\n"
    "  --plain   log in over plain TCP (the password travels unencrypted)\n"
    "  --tls     log in over anonymous TLS (the default)\n"
    "  --once    end after the first complete dump instead of printing changes\n"
    "  --summary one line per object instead of every field\n"
    "environment: ZORV_ADDRESS (127.0.0.1), ZORV_PORT (8291), ZORV_USER (admin), ZORV_PASSWORD\n";

// Carries a signal into the event loop: the handler writes to end 1, and the loop watches end 0.
int stopPipe[2] = {-1, -1};

// Does no more than write one byte, since write may be called in a signal handler while printing
// or posting a quit message may not. The watcher set up in main does the rest.
void onSignal(int) {
  char c = 1;
  ssize_t ignored = write(stopPipe[1], &c, 1);
  (void)ignored;
}

// The fallback stands in only for an unset variable. One that is set but empty comes back empty,
// so an empty ZORV_PORT is refused rather than read as 8291.
std::string env(char const* name, char const* fallback) {
  char const* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback);
}

struct Options {
  uint32_t mode = ServerInfo::modeTls;
  bool once = false;
  bool summary = false;
  std::vector<std::string> lists;
};

class Dump {
 public:
  explicit Dump(Options const& options) : options_(options) {}

  void connect(ServerInfo const& info) {
    session_ = new Session;
    // session_ is assigned before this call because onState reads it.
    session_->connect(info, [this](int state) { onState(state); });
  }
  // Drops the refresher before the printers, because its listeners hold plain pointers to them.
  void release() {
    refresher_ = nullptr;
    session_ = nullptr;
    printers_.clear();
  }

 private:
  void onState(int state) {
    std::string text = session_->stateText().c_str();
    if (state == int(SessionState::Connecting)) {
      std::fprintf(stderr, "mirrordump: %s\n", text.c_str());
      return;
    }
    // A version mismatch is only reported and the dump goes ahead. Connecting just waits, and a
    // state not named here ends the program with code 1.
    if (state == int(SessionState::Connected) || state == int(SessionState::VersionMismatch)) {
      if (state == int(SessionState::VersionMismatch))
        std::fprintf(stderr, "mirrordump: server version %s differs from ours (%s); going on\n", text.c_str(),
                     Session::clientVersion);
      std::fprintf(stderr, "mirrordump: connected to %s:%u (%s), server version %s\n",
                   session_->serverInfo().address.c_str(), session_->serverInfo().port,
                   session_->serverInfo().mode == ServerInfo::modePlain ? "plain" : "tls",
                   session_->serverVersion().c_str());
      startMirrors();
      return;
    }
    std::fprintf(stderr, "mirrordump: %s\n", text.c_str());
    PostQuitMessage(1);
  }

  // Finds the root list's entry for one command line word, or null. A word that is a number
  // throughout is looked up as an id and never tried as a name: "20" asks for id 20, while "Device
  // Type" stops the number parser at its first letter and is compared with the type names, full
  // and stripped.
  ObjectList* entryFor(std::string const& wanted) {
    AMirror* root = session_->rootMirror();
    char* end = nullptr;
    unsigned long id = std::strtoul(wanted.c_str(), &end, 10);
    if (!wanted.empty() && *end == 0)
      return dynamic_cast<ObjectList*>(root->find(uint32_t(id)));
    for (BaseObject* o = root->next(nullptr); o; o = root->next(o)) {
      auto* entry = static_cast<ObjectList*>(o);
      ObjectInterface* iface = TypeRegistry::instance().findType(entry->type);
      if (entry->type == wanted.c_str() || (iface && iface->strippedTypeName == wanted.c_str()))
        return entry;
    }
    return nullptr;
  }

  void startMirrors() {
    std::vector<ObjectList*> entries;
    AMirror* root = session_->rootMirror();
    if (options_.lists.empty()) {
      for (BaseObject* o = root->next(nullptr); o; o = root->next(o))
        entries.push_back(static_cast<ObjectList*>(o));
    } else {
      // All names are resolved before the first mirror is made, so one unknown name ends the run
      // with code 2 and nothing dumped. A list named twice gets two entries, and with them two
      // mirrors and two printers.
      for (auto const& name : options_.lists) {
        ObjectList* entry = entryFor(name);
        if (!entry) {
          std::fprintf(stderr, "mirrordump: the server has no list \"%s\"\n", name.c_str());
          PostQuitMessage(2);
          return;
        }
        entries.push_back(entry);
      }
    }
    refresher_ = new MirrorRefresher;
    for (ObjectList* entry : entries) {
      ObjectInterface* iface = TypeRegistry::instance().findType(entry->type);
      // Without a registered type there are no properties to print and no factory for objects, so
      // the list is left out and the others go on.
      if (!iface) {
        std::fprintf(stderr, "mirrordump: list %u holds \"%s\", a type this program does not know\n",
                     entry->getId(), entry->type.c_str());
        continue;
      }
      ref_ptr<DumpMirror> mirror = new DumpMirror(iface);
      mirror->setMessenger(session_->messenger());
      mirror->setBudget(session_->mirrorBudget());
      mirror->setName(iface->typeName);
      mirror->type = iface->typeName;
      mirror->start(vector<uint32_t>{103, entry->getId()}, entry->ordered);
      printers_.push_back(std::make_unique<ListPrinter>(mirror, options_.summary, stdout));
      // The listener keeps this plain pointer. It stays valid while printers_ grows, because the
      // vector moves the unique_ptrs and not the printers they own.
      ListPrinter* printer = printers_.back().get();
      refresher_->add(mirror, [printer](unsigned kind, BaseObject* o) { printer->onChange(kind, o); });
    }
    // Started after the loop, when every mirror has been added, so that the first dump covers all
    // of them.
    refresher_->start([this] { onAllFresh(); });
  }

  void onAllFresh() {
    unsigned total = 0;
    for (auto& p : printers_) {
      p->printAll();
      total += p->mirror()->count();
    }
    // The bytes every mirror of the session counts, the root list's and the configuration's
    // included: what the session's bound on its mirrors compares.
    std::fprintf(stderr, "mirrordump: %u objects in %zu lists, %llu bytes of field values\n", total,
                 printers_.size(), (unsigned long long)session_->mirrorBudget()->held());
    // The quit message only ends the loop in main; the dump is already printed by then.
    if (options_.once) {
      PostQuitMessage(0);
      return;
    }
    std::fprintf(stderr, "mirrordump: printing changes as they come (Ctrl-C ends)\n");
  }

  Options options_;
  ref_ptr<Session> session_;
  // Printers outlive the refresher, whose listeners point at them.
  std::vector<std::unique_ptr<ListPrinter>> printers_;
  ref_ptr<MirrorRefresher> refresher_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--plain") {
      options.mode = ServerInfo::modePlain;
    } else if (a == "--tls") {
      options.mode = ServerInfo::modeTls;
    } else if (a == "--once") {
      options.once = true;
    } else if (a == "--summary") {
      options.summary = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "mirrordump: unknown option %s\n%s", a.c_str(), usage);
      return 2;
    } else {
      options.lists.push_back(a);
    }
  }
  char* end = nullptr;
  std::string portText = env("ZORV_PORT", "8291");
  unsigned long port = std::strtoul(portText.c_str(), &end, 10);
  // The whole text must be a number from 1 to 65535: "8291" passes, while "80x" stops at the x and
  // "65536" is too large.
  if (portText.empty() || *end != 0 || port == 0 || port > 65535) {
    std::fprintf(stderr, "mirrordump: ZORV_PORT is not a port: %s\n", portText.c_str());
    return 2;
  }

  BaseContext context;
  registerObjectTypes();
  // The library's diagnostic lines go to standard error: standard output holds the dump alone.
  streambuf* oldCout = cout.rdbuf(cerr.rdbuf());
  // The pipe exists before the handlers are installed, so the handler never writes to descriptor
  // -1. A signal that comes before the watch below leaves its byte in the pipe, where the watch
  // finds it.
  if (pipe2(stopPipe, O_CLOEXEC) != 0)
    return 1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  if (!platform::watchFd(stopPipe[0], POLLIN, [](int, short) { PostQuitMessage(130); }))
    return 1;

  ref_ptr<ServerInfo> info = new ServerInfo;
  info->mode = options.mode;
  info->address = env("ZORV_ADDRESS", "127.0.0.1").c_str();
  info->port = uint32_t(port);
  info->userName = env("ZORV_USER", "admin").c_str();
  info->password = env("ZORV_PASSWORD", "").c_str();

  Dump dump(options);
  dump.connect(*info);
  int code;
  // A negative result means that no quit code has come yet; zero or more is the posted code and
  // ends the loop.
  while ((code = HandleManager::instance()->runOnce()) < 0) {
  }
  // Runs while cout still points at standard error, so lines the library writes during the
  // teardown stay out of the dump.
  dump.release();
  platform::unwatchFd(stopPipe[0]);
  cout.rdbuf(oldCout);
  if (code == 130)
    std::fprintf(stderr, "mirrordump: stopped\n");
  // Stopping by signal is the normal end of a run that prints changes, so 130 counts as success.
  // Other codes pass through, such as 2 for an unknown list.
  return code == 130 ? 0 : code;
}
