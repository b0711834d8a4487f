// The settings windows the opener can make, registered by the type name of the object they edit.
// The windows themselves belong to the object views, which sit above the client shell: they
// register their factories at start-up, so the shell never includes their headers. A type name
// without a factory opens nothing. Event-loop thread only.
#pragma once

#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefPtr.h"
#include "client/object/ObjectArray.h"
#include "runtime/String.h"

class IWindow;
class Session;

// Builds and shows the window of the objects; context is the mirror (or other source) they came
// from. The widget whose window the opener registers with the window manager, or null when none
// was made.
using SettingsWindowFactory =
    function<ref_ptr<IBase>(IWindow* parent, Session* session, IBase* context, ObjectArray* objects)>;

// Type names are compared exactly. Registering a name again replaces its factory; an empty
// factory removes it.
void registerSettingsWindow(string const& typeName, SettingsWindowFactory const& factory);
// The factory of the type name, or null when none is registered.
SettingsWindowFactory const* findSettingsWindow(string const& typeName);
