// LeftStarts: the start requests of a router job (traffic monitor, bandwidth test) that Stop, a
// new start or a close left behind before their reply came. The router starts the job all the
// same; the reply's id is what the window must stop, so the requests are kept until then.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Function.h"
#include "base/IBase.h"
#include "base/RefPtr.h"
#include "message/Message.h"
#include "runtime/Vector.h"

class LeftStarts {
 public:
  // Keeps the request of the start numbered `start`, sent for the device.
  void keep(uint32_t start, uint32_t device, ref_ptr<IBase> request);
  // The reply to a start kept here: its request goes, and a good reply's job id gets `stop` with
  // the device. False when the start is not one of those kept.
  bool answer(uint32_t start, ob::message const& reply,
              function<void(uint32_t device, uint32_t job)> const& stop);
  size_t size() const { return starts_.size(); }

 private:
  struct Start {
    uint32_t start;
    uint32_t device;
    ref_ptr<IBase> request;
  };
  vector<Start> starts_;
};
