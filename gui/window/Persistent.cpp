// The program-wide registry of IPersistent by window.
#include "gui/window/Persistent.h"

#include "base/Assert.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"

namespace {

// Maps each registered window to its IPersistent for the whole process. Owners and lookups are
// both reduced to an IWindow pointer through interface iid::window, so whichever object answers
// with the same window reaches the same entry. createPersistentDependence puts the entry in just
// before it makes the PersistentDependence, and that object's destructor takes it out again.
map<IWindow*, IPersistent*>& registry() {
  // Never destroyed: registrations held by statics may end while the program ends.
  static auto* registered = new map<IWindow*, IPersistent*>;
  return *registered;
}

IWindow* windowOfObject(IBase* object) {
  return object ? static_cast<IWindow*>(object->getInterface(iid::window)) : nullptr;
}

}  // namespace

PersistentDependence::~PersistentDependence() {
  auto& registered = registry();
  auto it = registered.find(window_);
  // Both halves must match: an entry for this window that names another IPersistent belongs to
  // another registration.
  bool known = it != registered.end() && it->value == persistent_;
  if (!known)
    cout << "WARNING unregistering unregisterded persitent" << endl;
  ZORV_ASSERT(known);
  registered.erase(it);
}

PersistentDependence* createPersistentDependence(IBase* owner, IPersistent* persistent) {
  IWindow* win = windowOfObject(owner);
  ZORV_ASSERT(win);
  auto& registered = registry();
  bool fresh = registered.find(win) == registered.end();
  if (!fresh)
    cout << "WARNING registering registerded persitent" << endl;
  ZORV_ASSERT(fresh);
  registered.insert(win, persistent);
  return new PersistentDependence(win, persistent);
}

IPersistent* getPersistent(IBase* object) {
  IWindow* x = windowOfObject(object);
  ZORV_ASSERT(x);
  auto& registered = registry();
  auto it = registered.find(x);
  return it != registered.end() ? it->value : nullptr;
}
