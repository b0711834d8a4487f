// MessageWindow: a hidden window whose messages become IMsgEvents for an EventListener. Either
// one listener hears every message (optionally narrowed by a filter to one id), or messages go
// by id to listeners registered under that id; the private ids come from an Allocator.
// Event-loop thread only.
#pragma once

#include "base/MessageIds.h"
#include "base/MsgEvent.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "platform/WinTypes.h"
#include "runtime/Map.h"

class MessageWindow : public RefCounted {
 public:
  // Takes a free private id and registers the listener under it; -1 when none is free.
  virtual int allocMessageId(EventListener* listener);
  // Registers the listener under any id, replacing the one there; the allocator is not asked.
  virtual void setMessageListener(uint32_t id, EventListener* listener);
  // Drops the listener of the id; a private id in use goes back to the allocator. An id
  // without a listener is left alone.
  virtual void freeMessageId(uint32_t id);
  virtual HWND getHandle() { return handle_; }

  // Called by the window procedure: false for a message the filter keeps out; every other
  // message counts as handled, whether or not a listener took it.
  bool handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

  Allocator const& allocator() const { return allocator_; }

 protected:
  ~MessageWindow() override;

 private:
  friend MessageWindow* createMessageWindow(EventListener* listener, int filter);
  MessageWindow(HWND handle, EventListener* listener, int filter);

  HWND handle_;
  ref_ptr<EventListener> listener_;
  int filter_;
  Allocator allocator_;
  map<uint32_t, ref_ptr<EventListener>> listeners_;
};

// A new hidden window with count 0 (the listener may be null, filter -1 passes every id), or
// null when the window cannot be created (logged).
MessageWindow* createMessageWindow(EventListener* listener, int filter);

// The shared window of sockets, name lookups and the clipboard; made by the base context.
MessageWindow* sharedMessageWindow();
void setSharedMessageWindow(MessageWindow* window);
void releaseSharedMessageWindow();
