// The tool tests' bench: the client peer with the tool services installed, objects added on the
// server and awaited in the session's mirrors, and the opened tool windows found by name.
#pragma once

#include <string>

#include <vector>

#include "client/tests/views/FormRowTyping.h"
#include "client/tools/DeviceTools.h"
#include "common/object/gen/TypeClasses.h"
#include "support/ClientPeer.h"

namespace toolstesting {

// The label texts of a form's rows in order, headings included ("General", not "General:").
inline std::vector<std::string> rowLabels(Form* form) {
  std::vector<std::string> out;
  FormPane* pane = form ? form->getFormPane() : nullptr;
  if (!pane)
    return out;
  for (FormRow const& row : pane->rows()) {
    // A heading is a wide row of its label alone.
    IWindow* label = row.label ? row.label.get() : (row.control ? nullptr : row.extra.get());
    std::string name = label ? formtyping::labelText(label) : std::string();
    if (!name.empty())
      out.push_back(name);
  }
  return out;
}

using testing_transport::runUntil;

class ToolPeer : public clientpeer::ClientPeer {
 public:
  bool startTools() {
    if (!start())
      return false;
    tools::registerToolServices();
    // The lists a connected program has loaded by the time a menu runs a tool.
    tools_ = session->getMirror<Tool>();
    AMirror* types = session->getMirror<DeviceType>();
    return tools_ && types && runUntil([&] { return tools_->isFresh() && types->isFresh(); });
  }
  // Adds the object on the server ("fields" as JSON) and waits until the mirror of T holds it.
  template <class T>
  uint32_t add(std::string const& type, std::string const& name, std::string const& fields) {
    AMirror* mirror = session->getMirror<T>();
    if (!mirror)
      return BaseObject::noId;
    std::string answer = peer->controlAnswer("{\"op\": \"add\", \"object\": {\"type\": \"" + type +
                                             "\", \"name\": \"" + name + "\", \"fields\": " + fields + "}}");
    size_t at = answer.find("\"id\": ");
    if (at == std::string::npos)
      return BaseObject::noId;
    auto id = uint32_t(std::stoul(answer.substr(at + 6)));
    if (!runUntil([&] { return mirror->find(id) != nullptr; }))
      return BaseObject::noId;
    return id;
  }
  uint32_t addTool(uint32_t kind, std::string const& command, long deviceId) {
    return add<Tool>("Tool", "tool " + std::to_string(kind),
                     "{\"type\": " + std::to_string(kind) + ", \"command\": \"" + command +
                         "\", \"deviceID\": " + std::to_string(deviceId) + "}");
  }
  DeviceFields* device(uint32_t id) { return dynamic_cast<DeviceFields*>(devices->find(id)); }
  // The tool window registered under the name and key, or null.
  template <class W>
  W* window(char const* name, uint32_t key) {
    return static_cast<W*>(manager->find(name, key));
  }

 private:
  AMirror* tools_ = nullptr;
};

}  // namespace toolstesting
