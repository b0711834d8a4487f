// The "execute" tool: the command's argument vector in three passes per argument, the question on
// a command's first start, and the start without a shell.
#include "client/tools/ExecuteTool.h"

#include <utility>

#include "base/Debug.h"
#include "base/RefCountedAs.h"
#include "base/Text.h"
#include "client/exec/Exec.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/files/FileTool.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/template/ExpandTemplate.h"
#include "common/template/TemplateText.h"
#include "common/template/TemplateVariables.h"
#include "runtime/Set.h"

namespace {

// The commands allowed in this program run, as their templates.
set<string>& allowedCommands() {
  static set<string>* allowed = new set<string>;
  return *allowed;
}

class StartAnswer final : public RefCountedAs<EventListener> {
 public:
  explicit StartAnswer(function<void()> start) : start_(std::move(start)) {}
  void onEvent(IEvent* event) override {
    auto* answer = static_cast<AnswerEvent*>(event);
    if (!answer || answer->getValue() != 1 || !start_)
      return;
    function<void()> start = std::move(start_);
    start_ = function<void()>();
    start();
  }

 private:
  function<void()> start_;
};

void showExecuteFailure(string const& command, string const& why) {
  [[maybe_unused]] ref_ptr<IDialog> box =
      showMessageBox(getTopWindow(), "Error",
                     formatString("Execute failed (command: %s): %s", command.c_str(), why.c_str()), nullptr);
}

void startToolCommand(vector<string> const& argv, string const& shown) {
  debugLog("current dir: " + currentDirectory());
  if (shellOpenVector(argv) != 0)
    showExecuteFailure(shown, getLastErrorText());
}

}  // namespace

bool buildToolCommand(Session* session, DeviceFields* device, string const& command, vector<string>& argv,
                      string& shown, string& error) {
  argv.clear();
  vector<string> parts;
  if (!splitCommand(command, parts, error))
    return false;
  ref_ptr<BaseObject> type;
  AMirror* types = session ? session->getMirror<DeviceType>() : nullptr;
  if (types && device)
    type = types->find(device->typeID);
  if (!type)
    type = new DeviceType;
  TemplateVariableSet* vars = session ? session->getTemplateVars() : nullptr;
  TemplateVariables* typeVars = vars ? vars->at(TemplateVariableSet::deviceType) : nullptr;
  TemplateVariables* deviceVars = vars ? vars->at(TemplateVariableSet::device) : nullptr;
  TemplateVariables* loginVars = vars ? vars->at(TemplateVariableSet::admin) : nullptr;
  vector<string> done;
  vector<string> seen;
  for (uint32_t i = 0; i < parts.size(); ++i) {
    // The environment is the operator's: it is expanded in the tool's own text only, before the
    // server's values go in. Expanded after them, a device named "%SOME_SECRET%" handed the
    // operator's secret to the started program (in an address the server chose, say).
    string const own = expandEnvironment(parts[i]);
    string afterType, afterDevice, afterLogin, shownType, shownDevice;
    if (!expandArgument(typeVars, own, type, afterType, error) ||
        !expandArgument(deviceVars, afterType, device, afterDevice, error) ||
        !expandArgument(loginVars, afterDevice, nullptr, afterLogin, error) ||
        !expandArgument(typeVars, parts[i], type, shownType, error) ||
        !expandArgument(deviceVars, shownType, device, shownDevice, error))
      return false;
    // What the failure box shows: the template's own text with the device's values, without
    // environment values or the login's.
    seen.push_back(shownDevice);
    done.push_back(afterLogin);
  }
  argv = std::move(done);
  shown = quotedArguments(seen);
  return true;
}

string startQuestion(vector<string> const& argv) {
  return "Start this program?\n" + quotedArguments(argv);
}

void askToStart(vector<string> const& argv, function<void()> start) {
  ref_ptr<StartAnswer> answer = new StartAnswer(std::move(start));
  [[maybe_unused]] ref_ptr<IDialog> question =
      askYesNo(getTopWindow(), "Execute", startQuestion(argv), answer);
}

void runExecuteTool(Session* session, DeviceFields* device, Tool* tool) {
  if (!tool)
    return;
  vector<string> argv;
  string shown, error;
  if (!buildToolCommand(session, device, tool->command, argv, shown, error)) {
    debugLog("execute: refused: " + error);
    showExecuteFailure(tool->command, error);
    return;
  }
  string const key = tool->command;
  if (allowedCommands().find(key) != allowedCommands().end()) {
    startToolCommand(argv, shown);
    return;
  }
  askToStart(argv, [argv, shown, key] {
    allowedCommands().insert(key);
    startToolCommand(argv, shown);
  });
}

void forgetAllowedCommands() {
  allowedCommands().clear();
}
