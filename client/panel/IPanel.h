// IPanel: whatever a panel element, a panel window or a tab shows (a list of objects, a nested
// server panel, a map). Its container talks to it through these operations and hears from it
// through five hooks; ShowRequest is the event the hooks carry.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/IBase.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "runtime/String.h"

class IWindow;

class IPanel : public IBase {
 public:
  // The title-bar buttons of a panel element (bit n for button n) that one showing this panel
  // leaves out: by default the two split buttons.
  static constexpr uint32_t splitButtons = 0x30;

  // Interface 1 answers the panel's window.
  virtual string getTitle() { return "(unknown)"; }
  virtual uint32_t getHiddenButtons() { return splitButtons; }
  // The container says whether this is its current panel; panels that poll their data poll only
  // while it is.
  virtual void setActive(bool active) {}
  // Each hook replaces the one set before; null clears it. The panel keeps a reference.
  virtual void setDragHook(EventListener* hook) {}
  virtual void setOpenHook(EventListener* hook) {}
  virtual void setStateHook(EventListener* hook) {}
  virtual void setShowHook(EventListener* hook) {}
  virtual void setCompanionHook(EventListener* hook) {}
  // A new panel (count 0) that accompanies this one, made in the parent, or null.
  virtual IPanel* createCompanion(IWindow* parent) { return nullptr; }
};

// What the drag, open, show and companion hooks are fired with: made on the stack and fired at
// once; a listener that keeps the object or panel takes its own reference.
class ShowRequest final : public IEvent {
 public:
  ShowRequest(BaseObject* object, uint32_t elementId, IPanel* panel)
      : object(object), elementId(elementId), panel(panel) {}

  // The object or collection to show; null in a companion request.
  ref_ptr<BaseObject> object;
  // The panel element to show it in; noId for none.
  uint32_t elementId;
  // The panel whose element is meant, or null.
  ref_ptr<IPanel> panel;
};
