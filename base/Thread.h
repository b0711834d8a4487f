// Thread: runs a callable on a new thread, records the thread in the base context's thread map
// and with the crash capture while it runs, and waits for it when destroyed.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCounted.h"

class Thread : public RefCounted {
 public:
  // Starts the thread at once; the function receives the id of the creating thread and its
  // result is the thread's exit code. On failure the object stays without a thread (logged).
  explicit Thread(function<int(unsigned)> const& fn);
  // Blocks until the function has returned; on the thread itself (its function let go of the
  // last reference) it only closes the handle.
  ~Thread() override;

  bool started() const { return handle_ != nullptr; }
  uint32_t id() const { return id_; }
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
  uint32_t id_ = 0;
};
