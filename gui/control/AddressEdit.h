// AddressEdit: an Edit for an IPv4 address or a host name. "Lookup Address" in its context menu
// resolves the typed name in the background and puts the address in its place; resting the mouse
// over an address shows it as a tooltip, which a reverse lookup then turns into the host's name.
// Replies come through a private message id of the shared message window.
#pragma once

#include "base/MsgEvent.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/Edit.h"
#include "gui/window/Tooltip.h"
#include "platform/WinSock.h"

class PopupRequest;
class MenuEvent;

class AddressEdit : public Edit {
 public:
  explicit AddressEdit(IBase* parent);

  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The address of the text as a tooltip (none for a name); starts its reverse lookup.
  IWindow* getTooltip(Point clientPoint) override;
  // Cancels what is pending and gives the message id back: no reply reaches a gone edit.
  void onDestroy() override;

  // Starts resolving the text as typed; a lookup still pending is cancelled first.
  virtual void lookupAddress();
  // A reply of the shared message window: WPARAM the task, the error in LPARAM's high word.
  void onLookupReply(IMsgEvent* event);
  // Opens the context menu at the cursor, with the items that apply enabled.
  void openContextMenu();
  // What the context menu's item does (0, a dismissed menu, nothing).
  void runMenuItem(unsigned item);

  HANDLE pendingForward() const { return forwardHandle_; }
  HANDLE pendingReverse() const { return reverseHandle_; }
  TooltipWindow* tooltip() const { return tooltip_; }
  int messageId() const { return messageId_; }

 protected:
  ~AddressEdit() override;

 private:
  bool ensureMessageId();
  void onTooltipDestroyed(IEvent* event);
  void cancelLookups();
  void onMenuEvent(MenuEvent* event);

  // Whole MAXGETHOSTSTRUCT blocks: a shorter buffer makes long answers fail with "no buffers".
  alignas(hostent) char forwardBuffer_[MAXGETHOSTSTRUCT] = {};
  alignas(hostent) char reverseBuffer_[MAXGETHOSTSTRUCT] = {};
  int messageId_ = -1;
  ref_ptr<EventListener> replyListener_;
  ref_ptr<TooltipWindow> tooltip_;
  ref_ptr<Window> tooltipWindow_;
  ref_ptr<Subscription> tooltipSubscription_;
  HANDLE forwardHandle_ = nullptr;
  HANDLE reverseHandle_ = nullptr;
  // The text the pending forward lookup resolves.
  string lookedUpName_;
  ref_ptr<PopupRequest> popup_;
};

[[nodiscard]] AddressEdit* createAddressEdit(IBase* parent);
