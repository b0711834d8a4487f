// State kept between runs: a widget that has any (column widths, split positions, the active
// tab) implements IPersistent and registers it for its window by holding a
// PersistentDependence; any container then finds it with getPersistent and stores the state under
// a key of its own, as a nested message. The registry counts neither side.
#pragma once

#include "base/IBase.h"
#include "base/OldMessage.h"
#include "base/RefCounted.h"
#include "gui/window/IWindow.h"

class IPersistent {
 public:
  virtual ~IPersistent() = default;
  // A missing key leaves its value at the default.
  virtual void load(OldMessage const& message) = 0;
  virtual void save(OldMessage& message) = 0;
};

// One registration (the owner's window, its IPersistent), for exactly as long as this lives.
class PersistentDependence : public RefCounted {
 public:
  PersistentDependence(IWindow* window, IPersistent* persistent) : window_(window), persistent_(persistent) {}

 protected:
  // Unregisters; a window not registered, or registered with another IPersistent, is a broken
  // invariant (warning, then assertion).
  ~PersistentDependence() override;

 private:
  IWindow* window_;
  IPersistent* persistent_;
};

// Registers the owner's window (the owner must answer interface 1); a window registered already
// is a broken invariant (warning, then assertion).
[[nodiscard]] PersistentDependence* createPersistentDependence(IBase* owner, IPersistent* persistent);
// What is registered for the object's window (it must have one), or null.
IPersistent* getPersistent(IBase* object);
