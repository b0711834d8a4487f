// The notes window's factory and the one-window-per-object rule.
#include "client/object/NotesWindows.h"

#include "base/RefPtr.h"
#include "gui/window/WindowManager.h"

namespace {

// Holds one process-wide factory and keeps to one notes window per object id in a manager by
// trying to raise an open window before making another.
NotesWindowFactory& notesFactory() {
  static NotesWindowFactory factory = nullptr;
  return factory;
}

}  // namespace

void registerNotesWindow(NotesWindowFactory factory) {
  notesFactory() = factory;
}

bool openNotesWindow(Session* session, WindowManager* manager, IWindow* parent, BaseObject* object) {
  if (!object || object->getId() == BaseObject::noId || !manager)
    return false;
  uint32_t id = object->getId();
  // Raising comes before the factory check, so an open window still comes up after the factory has
  // been forgotten.
  if (manager->raise("notes", id, true))
    return true;
  NotesWindowFactory factory = notesFactory();
  if (!factory)
    return false;
  ref_ptr<IBase> window = factory(session, parent, object);
  if (!window)
    return false;
  manager->add(window, "notes", id, nullptr);
  return true;
}
