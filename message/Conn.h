// Conn: a message connection as the messenger sees it, bytes out through send and bytes in through
// the receive callback; its end reaches every subscriber of the closed callbacks once.
#pragma once

#include <cstdint>

#include "base/CallbackList.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "message/ByteMedium.h"
#include "runtime/String.h"

namespace ob {

class Conn : public RefCounted {
 public:
  using ReceiveCallback = function<void(unsigned char const*, unsigned)>;
  using ClosedCallbacks = Callbacks<void(string)>;

  virtual string describe() const = 0;
  virtual void send(unsigned char const* data, unsigned length) = 0;

  void setReceiveCallback(ReceiveCallback callback) { receive_ = static_cast<ReceiveCallback&&>(callback); }
  ReceiveCallback const& receiveCallback() const { return receive_; }
  // Subscribers keep the returned entry; dropping it unsubscribes.
  ClosedCallbacks& closedCallbacks() { return closed_; }

  // Calls every subscriber once with the reason and forgets them; callbacks may release the
  // connection (the list is held while firing).
  void reportClosed(string reason);
  // The same from the event loop, for failures found while the connection is being built.
  void reportClosedLater(string const& reason);

 protected:
  Conn();
  ~Conn() override;

  ref_ptr<Timer> deferred_;
  ReceiveCallback receive_;
  ClosedCallbacks closed_;
};

}  // namespace ob
