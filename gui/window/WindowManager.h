// WindowManager: the top-level windows of one owner (the main window, a session's workspace). It
// places each new window (where it was last time, else centred, cascaded from windows of the
// same name), restores and records its placement and state by name, and gives the focus back to
// the most recently used window of the same main window when one closes. A window is recorded
// when it is destroyed; the owner closes the windows (closeAll) before it saves the manager when
// it wants their latest state. Releasing the manager closes them too.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/window/IWindow.h"
#include "gui/window/Persistent.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class WindowManager : public RefCounted, public IPersistent {
 public:
  WindowManager();

  // Registers, places, restores and shows the widget's top-level window under the name (the
  // window's trimmed title when empty); the id tells apart windows of one name, the data is what
  // find answers. A widget without a window is ignored. A window without a name is shown but
  // neither restored nor recorded.
  virtual void add(IBase* widget, string const& name, uint32_t id, void* data);
  // Whether the window exists; with show, it is also brought up and given the focus.
  virtual bool raise(string const& name, uint32_t id, bool show);
  // Destroys every registered window (each records itself), then hides the tooltip shown.
  virtual void closeAll();
  virtual void* find(string const& name, uint32_t id) const;
  // "window-placement" and "window-settings"; a placement of another length than 44 bytes is
  // ignored when used.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // The listeners' work: a focused window becomes the most recent; a destroyed one is recorded
  // and the focus goes back to the most recent window of the same main window.
  void onFocus(IEvent* event);
  void onWindowDestroyed(IEvent* event);

 protected:
  ~WindowManager() override;

 private:
  struct Entry {
    ref_ptr<IBase> widget;
    ref_ptr<IWindow> window;
    string name;
    uint32_t id;
    void* data;
  };

  // Records the entry's placement and state under its name.
  void savePlacement(Entry const& entry);
  // Moves r by the caption height while a window of the same key sits at its corner.
  void cascade(Rect& r, string const& key, Rect const& desktop) const;
  int indexOf(IWindow* window) const;

  vector<Entry> entries_;
  ref_ptr<EventListener> destroyListener_;
  ref_ptr<EventListener> focusListener_;
  OldMessage placements_;
  OldMessage settings_;
};

[[nodiscard]] WindowManager* createWindowManager();

// The stored form of a WINDOWPLACEMENT: 44 bytes, eleven little-endian 32-bit fields in the
// structure's order. decode answers false for any other length.
string encodePlacement(WINDOWPLACEMENT const& placement);
[[nodiscard]] bool decodePlacement(string const& bytes, WINDOWPLACEMENT* placement);
