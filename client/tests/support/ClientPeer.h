// The client shell's test bench against the simulated monitoring server: the headless display
// with pinned fonts and the toolkit's services (dialogs left to common's recording stand-ins, so
// that a test answers questions itself), a connected session with the device list fresh, a
// Confirmer and a window manager in the session's slots, and the server's edit journal and
// objects read through its control channel.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "common/confirm/Confirmer.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/object/TypeRegistry.h"
#include "common/tests/SessionPeer.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowManager.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "platform/text/FontMatch.h"

namespace clientpeer {

// One object command the server received.
struct Edit {
  std::string cmd;  // "SETOBJ", "ADDOBJ", "REMOVEOBJ", "MOVEOBJ", "PASTE"
  long id;          // -1 for none
  long next;        // STD_NEXTID, -1 for none
  bool batch;       // an operation of a transaction
  bool operator==(Edit const& o) const {
    return cmd == o.cmd && id == o.id && next == o.next && batch == o.batch;
  }
};

inline std::ostream& operator<<(std::ostream& os, Edit const& e) {
  return os << "{" << e.cmd << " " << e.id << " next " << e.next << (e.batch ? " batch" : "") << "}";
}

class ClientPeer {
 public:
  ClientPeer() {
    platform::headless::install();
    std::string error;
    fontsPinned = platform::pinTestFonts(&error);
    installToolkitServices();
    // Questions and message boxes go to the recording stand-ins.
    installDialogService(nullptr);
    toolkit_fakes::reset();
    registerObjectTypes();
    peer.emplace();
  }
  ~ClientPeer() {
    if (manager)
      manager->closeAll();
    platform::pumpUntilIdle();
    if (peer && peer->session) {
      peer->session->disconnect();
      peer->session->setWindowManager(nullptr);
    }
    manager = nullptr;
    platform::pumpUntilIdle();
    peer.reset();
    toolkit_fakes::reset();
  }

  // Connects and waits for the devices, mirrored as objects of class D (the client's own device
  // class, say); false when something did not come.
  template <class D = Device>
  bool start() {
    if (!fontsPinned || !peer->ready())
      return false;
    peer->connect();
    if (!peer->runUntilState(2))
      return false;
    session = peer->session.get();
    devices = session->getListMirror<D>(15, false);
    if (!devices || !testing_transport::runUntil([&] { return devices->isFresh(); }))
      return false;
    session->setConfirmer(new Confirmer(session));
    manager = createWindowManager();
    session->setWindowManager(manager);
    return true;
  }

  // A copy of a mirrored device to edit, as the opener makes one.
  ref_ptr<BaseObject> copyOf(uint32_t id) {
    ref_ptr<BaseObject> copy = devices->createObject();
    if (BaseObject* found = devices->find(id))
      devices->copyObject(copy, found);
    return copy;
  }

  // The commands received since the last call of mark() (all, before it).
  std::vector<Edit> edits() {
    std::string answer =
        peer->controlAnswer("{\"op\": \"edits\", \"since\": " + std::to_string(since_) + "}");
    std::vector<Edit> out;
    static std::regex const entry(
        "\"cmd\": \"(\\w+)\", \"list\": (\\d+|null), \"id\": (\\d+|null), \"next\": (\\d+|null), "
        "\"name\": (?:null|\"(?:[^\"\\\\]|\\\\.)*\"), \"batch\": (true|false)");
    for (std::sregex_iterator it(answer.begin(), answer.end(), entry), end; it != end; ++it) {
      auto number = [](std::string const& s) { return s == "null" ? -1L : long(std::stoul(s)); };
      long id = number((*it)[3]);
      long next = number((*it)[4]);
      out.push_back(
          {(*it)[1], id == 0xFFFFFFFFL ? -1 : id, next == 0xFFFFFFFFL ? -1 : next, (*it)[5] == "true"});
    }
    return out;
  }
  // Later calls of edits() report only what comes after this.
  void mark() {
    std::string answer = peer->controlAnswer("{\"op\": \"edits\", \"since\": 0}");
    size_t at = answer.rfind("\"next\": ");
    since_ = at == std::string::npos ? 0 : std::stoul(answer.substr(at + 8));
  }
  // Runs the loop until the server answered a request sent now, so that it has seen everything
  // sent before.
  bool settle() { return peer->settle(); }

  // A field of the server's object ("name" or one of its type's fields), as the control channel
  // writes it; the fallback when there is no such object or field.
  std::string field(uint32_t id, std::string const& name, std::string const& fallback = std::string()) {
    std::string o = peer->controlAnswer("{\"op\": \"get\", \"id\": " + std::to_string(id) + "}");
    std::smatch m;
    std::regex const value("\"" + name + "\": (\"((?:[^\"\\\\]|\\\\.)*)\"|true|false|-?\\d+)");
    if (!std::regex_search(o, m, value))
      return fallback;
    return m[2].matched ? m[2].str() : m[1].str();
  }
  bool exists(uint32_t id) {
    return peer->controlAnswer("{\"op\": \"get\", \"id\": " + std::to_string(id) + "}")
               .find("\"object\": null") == std::string::npos;
  }
  // Sets fields of the server's object: `json` is the "fields" object of the control request.
  bool set(uint32_t id, std::string const& json) {
    return peer->control("{\"op\": \"set\", \"id\": " + std::to_string(id) + ", \"fields\": " + json + "}");
  }
  bool confirmRemovals(bool on) {
    Config* config = session->getConfig();
    return config &&
           set(config->getId(),
               std::string("{\"fields\": {\"confirmRemove\": ") + (on ? "true" : "false") + "}}") &&
           testing_transport::runUntil([&] { return config->confirmRemove == on; });
  }
  // The dialogs the stand-ins were asked to show since the last reset.
  static vector<ref_ptr<toolkit_fakes::FakeDialog>>& dialogs() { return toolkit_fakes::dialogs(); }

  bool fontsPinned = false;
  std::optional<testing_session::SessionPeer> peer;
  Session* session = nullptr;
  AMirror* devices = nullptr;
  ref_ptr<WindowManager> manager;

 private:
  unsigned long since_ = 0;
};

}  // namespace clientpeer
