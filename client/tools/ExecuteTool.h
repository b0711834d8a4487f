// Tools of kind "execute" and every other start of a program from a server-held command: the
// template is split once into an argument vector, each argument expanded on its own, and the
// vector started without a shell, so that no value (a device name, a type name, an environment
// variable) can add, split or quote an argument. The login password is no template variable and
// never reaches a command line. The first start of each command in a program run asks first,
// showing the vector. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class DeviceFields;
class Session;
class Tool;

// The vector of the tool's command for the device: each argument of the split template expanded
// with the device type's variables (against the device's type, or a default type when the session
// has none of its id), then the device's, then the login's, then the environment's %NAME%s.
// `shown` is the vector after the first two passes, as an error quotes it. False with `error`
// naming the refused value (or the template's fault); argv is empty then.
[[nodiscard]] bool buildToolCommand(Session* session, DeviceFields* device, string const& command,
                                    vector<string>& argv, string& shown, string& error);

// Runs the tool's command on the device: asks on the first start of its command in this program
// run ("No" starts nothing), then starts it; a refusal or a failed start shows the "Execute
// failed" box.
void runExecuteTool(Session* session, DeviceFields* device, Tool* tool);

// Asks whether the vector may start (the question shows it) and calls `start` after "Yes".
void askToStart(vector<string> const& argv, function<void()> start);
// The text of that question.
string startQuestion(vector<string> const& argv);

// Forgets which commands were allowed in this run (tests).
void forgetAllowedCommands();
