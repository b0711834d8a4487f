// The notes window of an object, opened from lists and settings windows. The window class comes
// with the object views, which register its factory at start-up: this layer never includes them.
// One window per object: a second request raises the open one.
#pragma once

#include "base/IBase.h"
#include "common/object/BaseObject.h"

class IWindow;
class Session;
class WindowManager;

// A new notes window (count 0) for the object's notes, owned by the parent window, or null.
using NotesWindowFactory = IBase* (*)(Session* session, IWindow* parent, BaseObject* object);

// Replaces the factory; null forgets it.
void registerNotesWindow(NotesWindowFactory factory);

// Raises the window registered as ("notes", the object's id) in the manager, or makes one with
// the registered factory and adds it there. False, and nothing opens, for a null object, an
// object without an id, no manager or no factory.
bool openNotesWindow(Session* session, WindowManager* manager, IWindow* parent, BaseObject* object);
