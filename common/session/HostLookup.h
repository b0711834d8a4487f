// HostLookup: one host-name lookup for the session, off the event-loop thread. The platform runs
// the resolver on a helper thread and posts its answer to the shared message window, so the
// answer reaches the callback from the event loop. Releasing the lookup cancels it: a late
// answer touches neither the lookup nor its owner. Event-loop thread only.
#pragma once

#include <netdb.h>

#include <cstdint>

#include "base/Function.h"
#include "base/MessageWindow.h"
#include "base/MsgEvent.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "platform/WinSock.h"
#include "runtime/String.h"

class HostLookup final : public RefCounted {
 public:
  // found: the name has an IPv4 address; address: the first one, in network order.
  using Callback = function<void(bool found, uint32_t address)>;

  // Starts the lookup. One that cannot start answers "not found", from the loop like any other.
  HostLookup(string const& name, Callback const& callback);

 private:
  ~HostLookup() override;
  void onAnswer(IMsgEvent* event);
  void answer(bool found, uint32_t address);

  Callback callback_;
  ref_ptr<MessageWindow> window_;
  int messageId_ = -1;
  HANDLE task_ = nullptr;
  ref_ptr<Timer> failLater_;
  // The helper thread lays the answer out here (a hostent whose pointers point into it), under
  // the platform's lock and only while the task is not cancelled.
  alignas(hostent) char buffer_[MAXGETHOSTSTRUCT];
};
